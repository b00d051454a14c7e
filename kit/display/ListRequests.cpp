// The display's requests for lists: rows added, removed and renamed, and the selection.

#include "Display.h"
#include "Requests.h"

#include <QSignalBlocker>

#include <algorithm>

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

void ListInsertRows(Peer* list, int32 index, std::vector<std::string>&& texts,
                    std::vector<Row*>* rows)
{
	rows->clear();
	rows->reserve(texts.size());
	for (size_t i = 0; i < texts.size(); i++)
		rows->push_back(new Row);
	Command([list, index, texts = std::move(texts), made = *rows] {
		if (QListWidget* widget = WidgetAs<QListWidget>(list)) {
			// One insertion for the model, so that the view lays its rows out once.
			QStringList strings;
			strings.reserve((qsizetype)texts.size());
			for (size_t i = 0; i < texts.size(); i++) {
				if (i % 1024 == 1023)
					CheckHeadroom();
				strings.append(FromUtf8(texts[i]));
			}
			int at = std::min(index, (int32)widget->count());
			widget->insertItems(at, strings);
			for (size_t i = 0; i < made.size(); i++)
				made[i]->item = widget->item(at + (int)i);
		}
		list->rows.insert(list->rows.begin() + std::min((size_t)index, list->rows.size()),
		                  made.begin(), made.end());
	});
}

void ListClear(Peer* list)
{
	Command([list] {
		QListWidget* widget = WidgetAs<QListWidget>(list);
		if (widget != nullptr) {
			bool selected = !widget->selectedItems().isEmpty();
			{
				QSignalBlocker blockList(widget);
				QSignalBlocker blockSelection(widget->selectionModel());
				widget->clear();
			}
			if (selected)
				PostEvent(list->token, KIT_SELECTION, list->id);
		}
		for (Row* row : list->rows)
			delete row;
		list->rows.clear();
	});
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
		// The row is where the looper side had it, unless an earlier request was lost; only
		// then is it looked for.
		auto found = index >= 0 && (size_t)index < list->rows.size() && list->rows[index] == row
		                 ? list->rows.begin() + index
		                 : std::find(list->rows.begin(), list->rows.end(), row);
		if (found != list->rows.end())
			list->rows.erase(found);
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
