// The display's requests for lists: rows added, removed and renamed, and the selection.

#include "Display.h"
#include "Requests.h"

#include <QSignalBlocker>

#include <algorithm>
#include <utility>

namespace display {

namespace {

bool HasRow(QListWidget* list, int32 index)
{
	return index >= 0 && index < list->count();
}

} // namespace

Row* ListInsert(Peer* list, int32 index, const std::string& text)
{
	Row* row = new Row;
	// The row belongs to the list even when its widget is gone, so that it goes with the list.
	Command([list, index, text, row] {
		if (QListWidget* widget = WidgetAs<QListWidget>(list)) {
			QListWidgetItem* item = new QListWidgetItem(FromUtf8(text));
			widget->insertItem(index, item);
			row->item = item;
		}
		list->rows.insert(list->rows.begin() + index, row);
	});
	return row;
}

void ListRemove(Peer* list, int32 index, Row* row)
{
	Command([list, index, row] {
		QListWidget* widget = WidgetAs<QListWidget>(list);
		if (widget != nullptr && HasRow(widget, index)) {
			// Qt would hand the selection on to a neighbour; the rows that were selected
			// stay so, and the selection goes with a removed row.
			QListWidgetItem* removed = widget->item(index);
			bool wasSelected = removed->isSelected();
			QList<QListWidgetItem*> selected = widget->selectedItems();
			selected.removeAll(removed);
			{
				QSignalBlocker blockList(widget);
				QSignalBlocker blockSelection(widget->selectionModel());
				delete widget->takeItem(index);
				widget->selectionModel()->clearSelection();
				for (QListWidgetItem* item : selected)
					item->setSelected(true);
			}
			widget->viewport()->update();
			if (wasSelected)
				PostEvent(list->token, KIT_SELECTION, list->id);
		}
		auto found = std::find(list->rows.begin(), list->rows.end(), row);
		if (found != list->rows.end())
			list->rows.erase(found);
		delete row;
	});
}

std::vector<Row*> ListInsertMany(Peer* list, int32 index, std::vector<std::string> texts)
{
	std::vector<Row*> rows;
	rows.reserve(texts.size());
	for (size_t i = 0; i < texts.size(); i++)
		rows.push_back(new Row);
	Command([list, index, texts = std::move(texts), rows] {
		if (QListWidget* widget = WidgetAs<QListWidget>(list)) {
			QStringList shown;
			shown.reserve((qsizetype)texts.size());
			for (const std::string& text : texts)
				shown.append(FromUtf8(text));
			widget->insertItems(index, shown);
			for (size_t i = 0; i < rows.size(); i++)
				rows[i]->item = widget->item(index + (int)i);
		}
		list->rows.insert(list->rows.begin() + index, rows.begin(), rows.end());
	});
	return rows;
}

void ListRemoveMany(Peer* list, int32 index, const std::vector<Row*>& rows)
{
	Command([list, index, rows] {
		QListWidget* widget = WidgetAs<QListWidget>(list);
		int count = (int)rows.size();
		if (widget != nullptr && count > 0 && HasRow(widget, index) &&
		    HasRow(widget, index + count - 1)) {
			// As for one row: the rows outside stay selected as they were, and the selection
			// goes with the removed rows.
			bool wasSelected = false;
			QList<QListWidgetItem*> selected = widget->selectedItems();
			for (qsizetype i = selected.size() - 1; i >= 0; i--) {
				int row = widget->row(selected[i]);
				if (row >= index && row < index + count) {
					wasSelected = true;
					selected.removeAt(i);
				}
			}
			{
				QSignalBlocker blockList(widget);
				QSignalBlocker blockSelection(widget->selectionModel());
				if (index + count == widget->count() && count > index) {
					// The model takes out row by row from the same place, moving every row
					// after it each time; when most go, all are cleared at once and the few
					// that stay are made again in one insertion, their handles following.
					QStringList kept;
					kept.reserve(index);
					for (int i = 0; i < index; i++)
						kept.append(widget->item(i)->text());
					std::vector<int> keptSelected;
					for (QListWidgetItem* item : selected)
						keptSelected.push_back(widget->row(item));
					selected.clear();
					widget->clear();
					widget->insertItems(0, kept);
					for (int i = 0; i < index && i < (int)list->rows.size(); i++)
						list->rows[i]->item = widget->item(i);
					for (int row : keptSelected)
						selected.append(widget->item(row));
				} else {
					widget->model()->removeRows(index, count);
				}
				widget->selectionModel()->clearSelection();
				for (QListWidgetItem* item : selected)
					item->setSelected(true);
			}
			widget->viewport()->update();
			if (wasSelected)
				PostEvent(list->token, KIT_SELECTION, list->id);
		}
		auto first = std::find(list->rows.begin(), list->rows.end(), rows.front());
		if (first != list->rows.end() && list->rows.end() - first >= count)
			list->rows.erase(first, first + count);
		for (Row* row : rows)
			delete row;
	});
}

void RowSetText(Row* row, const std::string& text)
{
	CommandOn(row, [text](QListWidgetItem* item) { item->setText(FromUtf8(text)); });
}

void ListSelect(Peer* list, int32 index, bool extend)
{
	CommandOn<QListWidget>(list, [index, extend](QListWidget* widget) {
		if (!HasRow(widget, index))
			return;
		QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select;
		if (!extend || widget->selectionMode() == QAbstractItemView::SingleSelection)
			flags |= QItemSelectionModel::Clear;
		widget->setCurrentRow(index, flags);
	});
}

void ListDeselectAll(Peer* list)
{
	CommandOn<QListWidget>(list, [](QListWidget* widget) { widget->clearSelection(); });
}

int32 ListSelection(Peer* list, int32 n)
{
	return QueryOn<QListWidget>(list, (int32)-1, [n](QListWidget* widget) -> int32 {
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
	return QueryOn(row, false, [](QListWidgetItem* item) { return item->isSelected(); });
}

} // namespace display
