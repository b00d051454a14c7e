// The display's requests for lists: rows added, removed and renamed, and the selection.

#include "Display.h"
#include "Requests.h"

#include <QItemSelectionModel>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

namespace display {

namespace {

bool HasRow(ListWidget* list, int32 index)
{
	return index >= 0 && index < list->Rows()->rowCount();
}

// Runs the row's own changes, with its list's widget when it has one: (widget or NULL, index).
template <typename Action> void CommandOnRow(Row* row, Action action)
{
	Command([row, action = std::move(action)] {
		long index = RowIndex(row);
		if (index < 0)
			return;
		action(WidgetAs<ListWidget>(row->list), (size_t)index);
	});
}

} // namespace

Row* ListInsert(Peer* list, int32 index, const std::string& text)
{
	Row* row = new Row;
	// The row belongs to the list even when its widget is gone, so that it goes with the list.
	Command([list, index, text, row] {
		row->text = FromUtf8(text);
		InsertRows(list, (size_t)std::max(index, (int32)0), {row});
	});
	return row;
}

void ListInsertRows(Peer* list, int32 index, std::vector<std::string>&& texts,
                    std::vector<Row*>* rows)
{
	rows->clear();
	rows->reserve(texts.size());
	for (size_t i = 0; i < texts.size(); i++)
		rows->push_back(new Row);
	Command([list, index, texts = std::move(texts), made = *rows] {
		for (size_t i = 0; i < texts.size(); i++) {
			if (i % 1024 == 1023)
				CheckHeadroom();
			made[i]->text = FromUtf8(texts[i]);
		}
		// One insertion for the view, so that it lays its rows out once.
		InsertRows(list, (size_t)std::max(index, (int32)0), made);
	});
}

void ListClear(Peer* list)
{
	Command([list] {
		ListWidget* widget = WidgetAs<ListWidget>(list);
		bool selected = widget != nullptr && widget->selectionModel()->hasSelection();
		std::vector<Row*> gone = list->rows;
		{
			QSignalBlocker blockSelection(widget != nullptr ? widget->selectionModel() : nullptr);
			ClearRows(list);
		}
		if (selected) {
			widget->viewport()->update();
			PostEvent(list->token, KIT_SELECTION, list->id);
		}
		for (Row* row : gone)
			delete row;
	});
}

void ListRemove(Peer* list, int32 index, Row* row)
{
	Command([list, index, row] {
		// The row is where the looper side had it, unless an earlier request was lost.
		row->hint = (size_t)std::max(index, (int32)0);
		long at = RowIndex(row);
		if (at >= 0) {
			ListWidget* widget = WidgetAs<ListWidget>(list);
			QItemSelectionModel* selection = widget != nullptr ? widget->selectionModel() : nullptr;
			bool wasSelected = false;
			std::vector<int> kept;
			if (selection != nullptr) {
				for (const QModelIndex& selected : selection->selectedRows()) {
					if (selected.row() == at)
						wasSelected = true;
					else
						kept.push_back(selected.row() > at ? selected.row() - 1 : selected.row());
				}
			}
			{
				// Qt would hand the current row, and with it the selection, on to a
				// neighbour; the rows that were selected stay so, and the selection goes with
				// a removed row.
				QSignalBlocker blockSelection(selection);
				RemoveRow(list, (size_t)at);
				if (selection != nullptr) {
					selection->clearSelection();
					for (int row : kept)
						selection->select(widget->Rows()->index(row), QItemSelectionModel::Select);
				}
			}
			if (widget != nullptr)
				widget->viewport()->update();
			if (wasSelected)
				PostEvent(list->token, KIT_SELECTION, list->id);
		}
		delete row;
	});
}

void ListRemoveMany(Peer* list, int32 index, const std::vector<Row*>& rows)
{
	Command([list, index, rows] {
		size_t count = rows.size();
		if (count > 0)
			rows.front()->hint = (size_t)std::max(index, (int32)0);
		long at = count > 0 ? RowIndex(rows.front()) : -1;
		// The rows are where the looper side had them, together; otherwise one by one.
		bool together = at >= 0 && (size_t)at + count <= list->rows.size();
		for (size_t i = 0; together && i < count; i++)
			together = list->rows[(size_t)at + i] == rows[i];
		ListWidget* widget = WidgetAs<ListWidget>(list);
		QItemSelectionModel* selection = widget != nullptr ? widget->selectionModel() : nullptr;
		bool wasSelected = false;
		std::vector<int> kept;
		if (together && selection != nullptr) {
			for (const QModelIndex& selected : selection->selectedRows()) {
				if (selected.row() >= at && selected.row() < at + (long)count)
					wasSelected = true;
				else
					kept.push_back(selected.row() >= at + (long)count ? selected.row() - (int)count
					                                                  : selected.row());
			}
		}
		if (together) {
			// As for one row: the rows outside stay selected as they were, and the selection
			// goes with the removed rows.
			QSignalBlocker blockSelection(selection);
			RemoveRows(list, (size_t)at, count);
			if (selection != nullptr) {
				selection->clearSelection();
				for (int row : kept)
					selection->select(widget->Rows()->index(row), QItemSelectionModel::Select);
			}
		} else {
			for (Row* row : rows) {
				long one = RowIndex(row);
				if (one >= 0)
					RemoveRow(list, (size_t)one);
			}
		}
		if (widget != nullptr)
			widget->viewport()->update();
		if (wasSelected)
			PostEvent(list->token, KIT_SELECTION, list->id);
		for (Row* row : rows)
			delete row;
	});
}

void RowSetText(Row* row, const std::string& text)
{
	CommandOnRow(row, [row, text](ListWidget* widget, size_t index) {
		row->text = FromUtf8(text);
		if (widget != nullptr)
			widget->Rows()->Changed(index);
	});
}

void ListSelect(Peer* list, int32 index, bool extend)
{
	CommandOn<ListWidget>(list, [index, extend](ListWidget* widget) {
		if (!HasRow(widget, index))
			return;
		QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select;
		if (!extend || widget->selectionMode() == QAbstractItemView::SingleSelection)
			flags |= QItemSelectionModel::Clear;
		widget->selectionModel()->setCurrentIndex(widget->Rows()->index(index), flags);
	});
}

void ListDeselectAll(Peer* list)
{
	CommandOn<ListWidget>(list, [](ListWidget* widget) { widget->clearSelection(); });
}

int32 ListSelection(Peer* list, int32 n)
{
	return QueryOn<ListWidget>(list, (int32)-1, [n](ListWidget* widget) -> int32 {
		if (n < 0)
			return -1;
		QModelIndexList selected = widget->selectionModel()->selectedRows();
		std::vector<int> rows;
		for (const QModelIndex& index : selected)
			rows.push_back(index.row());
		std::sort(rows.begin(), rows.end());
		return n < (int32)rows.size() ? rows[n] : -1;
	});
}

bool RowIsSelected(Row* row)
{
	return QueryOr(false, [row] {
		long index = RowIndex(row);
		ListWidget* widget = index >= 0 ? WidgetAs<ListWidget>(row->list) : nullptr;
		return widget != nullptr &&
		       widget->selectionModel()->isRowSelected((int)index, QModelIndex());
	});
}

} // namespace display
