// The display's requests for views and controls: made in their parent, placed, shown, named,
// focused, and a text control's text.

#include "Display.h"
#include "Requests.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolTip>

#include <algorithm>

namespace display {

namespace {

// A row whose text the list shows shortened, with "…", shows its whole text where the pointer
// rests on it; a row shown whole needs none.
class ElidedRowTips : public QObject
{
public:
	ElidedRowTips(QListView* list) : QObject(list), fList(list) {}

protected:
	bool eventFilter(QObject* watched, QEvent* event) override
	{
		if (event->type() != QEvent::ToolTip || watched != fList->viewport())
			return QObject::eventFilter(watched, event);
		QHelpEvent* help = static_cast<QHelpEvent*>(event);
		QModelIndex row = fList->indexAt(help->pos());
		if (row.isValid() && RowElided(row))
			QToolTip::showText(help->globalPos(), row.data().toString(), fList->viewport());
		else
			QToolTip::hideText();
		return true;
	}

private:
	bool RowElided(const QModelIndex& row) const
	{
		QRect rect = fList->visualRect(row);
		// The row's margins on either side of its text, as the style draws it.
		int margins =
		    2 * (fList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, fList) + 1);
		int shown = qMin(rect.width(), fList->viewport()->width() - rect.left()) - margins;
		return fList->fontMetrics().horizontalAdvance(row.data().toString()) > shown;
	}

	QListView* fList;
};

// With no row selected, Down selects the first row and Up the last, as the user expects; Qt
// would move on from its current row, which it keeps on the first row unselected.
class FirstArrowSelects : public QObject
{
public:
	FirstArrowSelects(QListView* list) : QObject(list), fList(list) {}

protected:
	bool eventFilter(QObject* watched, QEvent* event) override
	{
		if (watched != fList || event->type() != QEvent::KeyPress)
			return QObject::eventFilter(watched, event);
		QKeyEvent* key = static_cast<QKeyEvent*>(event);
		bool down = key->key() == Qt::Key_Down, up = key->key() == Qt::Key_Up;
		int rows = fList->model()->rowCount();
		if ((!down && !up) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier ||
		    rows == 0 || fList->selectionModel()->hasSelection())
			return QObject::eventFilter(watched, event);
		fList->selectionModel()->setCurrentIndex(fList->model()->index(down ? 0 : rows - 1, 0),
		                                         QItemSelectionModel::ClearAndSelect);
		return true;
	}

private:
	QListView* fList;
};

void ApplyColor(QWidget* widget, rgb_color color)
{
	QPalette palette = widget->palette();
	palette.setColor(QPalette::Window, QColor(color.red, color.green, color.blue));
	widget->setPalette(palette);
	widget->setAutoFillBackground(true);
}

void ApplyLabel(ViewKind kind, QWidget* widget, const std::string& label)
{
	switch (kind) {
	case VIEW_BUTTON:
		static_cast<QPushButton*>(widget)->setText(Literal(label));
		break;
	case VIEW_STRING:
		static_cast<QLabel*>(widget)->setText(FromUtf8(label));
		break;
	case VIEW_CHECK_BOX:
		static_cast<QCheckBox*>(widget)->setText(Literal(label));
		break;
	case VIEW_TEXT_CONTROL:
		static_cast<TextControlWidget*>(widget)->SetLabel(FromUtf8(label));
		break;
	default:
		break;
	}
}

void ApplyAccessible(ViewKind kind, QWidget* widget, const std::string& name,
                     const std::string& toolTip)
{
	// The widget a screen reader meets for the view: a text control's edit field.
	QWidget* target = widget;
	if (kind == VIEW_TEXT_CONTROL)
		target = static_cast<TextControlWidget*>(widget)->Edit();
	// An empty name lets Qt name the widget from what it shows (a button's text, a label's
	// text, a field's visible caption).
	target->setAccessibleName(FromUtf8(name));
	target->setToolTip(FromUtf8(toolTip));
	target->setAccessibleDescription(FromUtf8(toolTip));
}

QWidget* MakeWidget(Peer* peer, QWidget* parent, const ViewParams& params)
{
	int32 token = peer->token, id = params.id;
	switch (params.kind) {
	case VIEW_BUTTON: {
		QPushButton* button = new QPushButton(parent);
		button->setAutoDefault(false);
		QObject::connect(button, &QPushButton::clicked,
		                 [token, id] { PostEvent(token, KIT_INVOKED, id); });
		return button;
	}
	case VIEW_CHECK_BOX: {
		QCheckBox* box = new QCheckBox(parent);
		box->setChecked(params.checked);
		// The kit's value follows each click, which the box has shown already.
		QObject::connect(box, &QCheckBox::clicked,
		                 [token, id] { PostEvent(token, KIT_INVOKED, id); });
		return box;
	}
	case VIEW_TEXT_CONTROL: {
		TextControlWidget* control = new TextControlWidget(parent);
		control->Edit()->setText(FromUtf8(params.text));
		control->SetDivider(params.divider);
		control->SetHidden(params.hideTyping);
		// Only what the user types: the program's own setText() is no modification.
		QObject::connect(control->Edit(), &QLineEdit::textEdited,
		                 [token, id] { PostEvent(token, KIT_MODIFIED, id); });
		control->SetContextItem(FromUtf8(params.contextItem), token, id);
		return control;
	}
	case VIEW_STRING: {
		QLabel* label = new QLabel(parent);
		label->setTextFormat(Qt::PlainText);
		label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
		label->setContentsMargins(0, 0, 0, 0);
		return label;
	}
	case VIEW_LIST: {
		ListWidget* list = new ListWidget(peer, parent);
		list->setSelectionMode(QAbstractItemView::SingleSelection);
		list->setUniformItemSizes(true);
		list->setFrameStyle(QFrame::Box | QFrame::Plain);
		list->setLineWidth(kFrameLine);
		QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged,
		                 [token, id] { PostEvent(token, KIT_SELECTION, id); });
		QObject::connect(list, &QListView::activated,
		                 [token, id] { PostEvent(token, KIT_LIST_INVOKED, id); });
		list->viewport()->installEventFilter(new ElidedRowTips(list));
		list->installEventFilter(new FirstArrowSelects(list));
		return list;
	}
	case VIEW_SCROLL:
		return new ScrollFrame(peer, parent);
	case VIEW_MENU_BAR: {
		QMenuBar* bar = new QMenuBar(parent);
		bar->setNativeMenuBar(false);
		return bar;
	}
	case VIEW_PLAIN:
	default:
		return new ContainerWidget(peer, parent);
	}
}

// The widget that takes the focus for the view: a text control's edit field.
QWidget* FocusTarget(QWidget* widget)
{
	while (widget->focusProxy() != nullptr)
		widget = widget->focusProxy();
	return widget;
}

} // namespace

Peer* ViewCreate(Peer* parent, const ViewParams& params, std::vector<Row*>* rows)
{
	Peer* peer = new Peer;
	peer->kind = params.kind;
	peer->id = params.id;
	peer->token = parent->token;
	std::vector<Row*> newRows;
	for (size_t i = 0; i < params.rows.size(); i++)
		newRows.push_back(new Row);
	if (rows != nullptr)
		*rows = newRows;
	CommandOn(parent, [peer, parent, params, newRows](QWidget* parentWidget) {
		bool inScroll = parent->kind == VIEW_SCROLL && !parent->isWindow;
		QWidget* widget = MakeWidget(peer, parentWidget, params);
		peer->widget = widget;
		peer->parent = parent;
		parent->children.push_back(peer);
		if (params.kind == VIEW_LIST && inScroll) {
			peer->outside = ScrollMargins(params.scrollHorizontal, params.scrollVertical);
			ListWidget* list = static_cast<ListWidget*>(widget);
			list->setHorizontalScrollBarPolicy(params.scrollHorizontal ? Qt::ScrollBarAlwaysOn
			                                                           : Qt::ScrollBarAlwaysOff);
			list->setVerticalScrollBarPolicy(params.scrollVertical ? Qt::ScrollBarAlwaysOn
			                                                       : Qt::ScrollBarAlwaysOff);
		}
		QRect geometry = ToQt(params.frame).marginsAdded(peer->outside);
		widget->setGeometry(geometry);
		peer->frame = params.frame;
		peer->laidOut = geometry.size();
		// A scroll view's target always fills it.
		peer->resizingMode = inScroll ? (uint32)B_FOLLOW_ALL_SIDES : params.resizingMode;
		if (params.hasColor)
			ApplyColor(widget, params.color);
		ApplyLabel(peer->kind, widget, params.label);
		ApplyAccessible(peer->kind, widget, params.accessibleName, params.toolTip);
		widget->setEnabled(params.enabled);
		if (params.kind == VIEW_LIST) {
			for (size_t i = 0; i < params.rows.size(); i++) {
				if (i % 1024 == 1023)
					CheckHeadroom();
				newRows[i]->text = FromUtf8(params.rows[i]);
			}
			InsertRows(peer, 0, newRows);
		}
		widget->setHidden(params.hidden);
	});
	return peer;
}

void ViewDestroy(Peer* view)
{
	Command([view] {
		delete view->widget.data();
		if (Peer* parent = view->parent) {
			std::vector<Peer*>& siblings = parent->children;
			siblings.erase(std::remove(siblings.begin(), siblings.end(), view), siblings.end());
		}
		for (Peer* child : view->children)
			child->parent = nullptr;
		for (Row* row : view->rows)
			delete row;
		delete view;
	});
}

void ViewSetFrame(Peer* view, BRect frame)
{
	CommandOn(view, [view, frame](QWidget* widget) {
		widget->setGeometry(ToQt(frame).marginsAdded(view->outside));
		view->frame = frame;
		FollowResize(view);
	});
}

BRect ViewFrame(Peer* view, BRect last)
{
	return QueryOn(view, last, [view](QWidget*) { return view->frame; });
}

void ViewSetHidden(Peer* view, bool hidden)
{
	CommandOn(view, [hidden](QWidget* widget) { widget->setHidden(hidden); });
}

void ViewSetColor(Peer* view, rgb_color color)
{
	CommandOn(view, [color](QWidget* widget) { ApplyColor(widget, color); });
}

void ViewSetLabel(Peer* view, const std::string& label)
{
	CommandOn(view, [view, label](QWidget* widget) { ApplyLabel(view->kind, widget, label); });
}

void ViewSetAccessible(Peer* view, const std::string& name, const std::string& toolTip)
{
	CommandOn(view, [view, name, toolTip](QWidget* widget) {
		ApplyAccessible(view->kind, widget, name, toolTip);
	});
}

void ViewSetEnabled(Peer* view, bool enabled)
{
	CommandOn(view, [enabled](QWidget* widget) { widget->setEnabled(enabled); });
}

void ViewSetChecked(Peer* view, bool checked)
{
	CommandOn(view,
	          [checked](QWidget* widget) { static_cast<QCheckBox*>(widget)->setChecked(checked); });
}

void ViewMakeFocus(Peer* view, bool focus)
{
	CommandOn(view, [focus](QWidget* widget) {
		QWidget* target = FocusTarget(widget);
		if (focus)
			target->setFocus(Qt::OtherFocusReason);
		else if (target->window()->focusWidget() == target)
			target->clearFocus();
	});
}

bool ViewIsFocus(Peer* view)
{
	return QueryOn(view, false, [](QWidget* widget) {
		QWidget* target = FocusTarget(widget);
		return target->window()->focusWidget() == target;
	});
}

void TextSet(Peer* control, const std::string& text)
{
	// setText() also clears the edit's modified flag: what TextEdited() reads.
	CommandOn<TextControlWidget>(
	    control, [text](TextControlWidget* widget) { widget->Edit()->setText(FromUtf8(text)); });
}

bool TextEdited(Peer* control, std::string* text)
{
	return QueryOn<TextControlWidget>(control, false, [text](TextControlWidget* widget) {
		QLineEdit* edit = widget->Edit();
		// Qt sets the flag on every change the user makes and clears it on setText(): it is
		// the display's record of whether the shown text is still the one that was set.
		bool edited = edit->isModified();
		if (edited)
			*text = edit->text().toUtf8().toStdString();
		return edited;
	});
}

void TextSetContextItem(Peer* control, const std::string& label)
{
	CommandOn<TextControlWidget>(control, [control, label](TextControlWidget* widget) {
		widget->SetContextItem(FromUtf8(label), control->token, control->id);
	});
}

void TextSetDivider(Peer* control, float divider)
{
	CommandOn<TextControlWidget>(
	    control, [divider](TextControlWidget* widget) { widget->SetDivider(divider); });
}

void TextSetHidden(Peer* control, bool hidden)
{
	CommandOn<TextControlWidget>(
	    control, [hidden](TextControlWidget* widget) { widget->SetHidden(hidden); });
}

} // namespace display
