// The widgets behind windows and views, and the look that makes the platform's pixel layout
// fit: a small sans-serif plain font, narrow scroll bars outside a list's frame, a compact menu
// bar.

#include "Widgets.h"

#include "Server.h"

#include <AppDefs.h>
#include <Message.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIconEngine>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <dlfcn.h>
#include <limits>
#include <new>
#include <thread>

namespace display {

namespace {

// The platform's plain font is 10 points at 72 dpi; this is the closest sans-serif that
// fits the layout's 11-pixel string views, 17-pixel menu bar and 24-pixel buttons.
const int kPlainFontPixels = 11;
const int kMenuBarHeight = 17;
// The desktop text size the layout stands for: the usual 10 points. Larger text scales it.
const double kLayoutPoints = 10;
// The room the default window takes from the screen's corner (its place, its frame and the
// window manager's), which the scaled window must still find; and the largest scale.
const double kDefaultWindowWidth = 460, kDefaultWindowHeight = 420, kMostScale = 3;

// The menu bar's button for the menus that do not fit: two chevrons in the button text's colour,
// drawn when shown. The style's own icon is added from a file whose format Qt finds by asking
// every image format plugin, so each one is loaded as soon as a menu bar is made.
class ChevronIconEngine : public QIconEngine
{
public:
	explicit ChevronIconEngine(bool vertical) : fVertical(vertical) {}

	void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
	{
		QPalette::ColorGroup group =
		    mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
		qreal side = qMin(rect.width(), rect.height());
		painter->save();
		painter->setRenderHint(QPainter::Antialiasing);
		painter->translate(QRectF(rect).center());
		// Drawn pointing right, then turned to where the hidden menus are.
		if (fVertical)
			painter->rotate(90);
		else if (QGuiApplication::isRightToLeft())
			painter->scale(-1, 1);
		painter->setPen(QPen(QGuiApplication::palette().color(group, QPalette::ButtonText),
		                     qMax<qreal>(1, side / 10)));
		for (qreal left : {-0.3, 0.0}) {
			const QPointF chevron[3] = {QPointF(left * side, -0.25 * side),
			                            QPointF((left + 0.25) * side, 0),
			                            QPointF(left * side, 0.25 * side)};
			painter->drawPolyline(chevron, 3);
		}
		painter->restore();
	}

	// On a clear ground: Qt's own would leave the pixmap as it comes, uninitialized.
	QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
	{
		QPixmap pixmap(size);
		pixmap.fill(Qt::transparent);
		QPainter painter(&pixmap);
		paint(&painter, QRect(QPoint(0, 0), size), mode, state);
		return pixmap;
	}

	QIconEngine* clone() const override { return new ChevronIconEngine(fVertical); }

private:
	bool fVertical;
};

class LookStyle : public QProxyStyle
{
public:
	LookStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

	int pixelMetric(PixelMetric metric, const QStyleOption* option,
	                const QWidget* widget) const override
	{
		switch (metric) {
		case PM_ScrollBarExtent:
			return kScrollBarExtent;
		case PM_ScrollView_ScrollBarSpacing:
		case PM_ScrollView_ScrollBarOverlap:
		case PM_MenuBarVMargin:
		case PM_MenuBarPanelWidth:
			return 0;
		default:
			return QProxyStyle::pixelMetric(metric, option, widget);
		}
	}

	int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
	              QStyleHintReturn* data) const override
	{
		// Scroll bars outside the list's frame, as the platform draws them.
		if (hint == SH_ScrollView_FrameOnlyAroundContents)
			return true;
		return QProxyStyle::styleHint(hint, option, widget, data);
	}

	QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
	                   const QWidget* widget) const override
	{
		if (icon == SP_ToolBarHorizontalExtensionButton ||
		    icon == SP_ToolBarVerticalExtensionButton)
			return QIcon(new ChevronIconEngine(icon == SP_ToolBarVerticalExtensionButton));
		return QProxyStyle::standardIcon(icon, option, widget);
	}

	QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
	                       const QWidget* widget) const override
	{
		QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
		if (type == CT_MenuBarItem)
			result.setHeight(qMin(result.height(), kMenuBarHeight));
		return result;
	}
};

} // namespace

namespace {

// Windows are plain widgets to Qt, which would give every one the role of a frame.
QAccessibleInterface* WindowAccessible(const QString&, QObject* object)
{
	WindowWidget* window = dynamic_cast<WindowWidget*>(object);
	if (window == nullptr)
		return nullptr;
	return new QAccessibleWidget(window,
	                             window->IsDialog() ? QAccessible::Dialog : QAccessible::Window);
}

// The desktop's font family at the size the layout was drawn for.
QFont PlainFont(const QString& family)
{
	QFont font(family.isEmpty() ? QStringLiteral("DejaVu Sans") : family);
	font.setStyleHint(QFont::SansSerif);
	font.setPixelSize(kPlainFontPixels);
	return font;
}

// A platform theme may set its own application font once the application runs (qt6ct does),
// or again when the user changes it: the family is taken, the size stays the layout's.
class FontKeeper : public QObject
{
public:
	explicit FontKeeper(QObject* parent) : QObject(parent) {}

protected:
	bool eventFilter(QObject* watched, QEvent* event) override
	{
		if (watched == qApp && event->type() == QEvent::ApplicationFontChange) {
			QFont font = QApplication::font();
			if (font.pixelSize() != kPlainFontPixels)
				QApplication::setFont(PlainFont(font.family()));
		}
		return QObject::eventFilter(watched, event);
	}
};

} // namespace

double DesktopTextScale()
{
	QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
	double points = font.pointSizeF();
	if (points <= 0 && font.pixelSize() > 0)
		points = font.pixelSize() * 72.0 / 96.0;
	// Smaller text than the layout's keeps the layout: its texts stay readable and whole.
	if (!(points > kLayoutPoints))
		return 1;
	double scale = points / kLayoutPoints;
	// However large the text, the default window stays on the screen.
	double most = kMostScale;
	if (QScreen* screen = QGuiApplication::primaryScreen()) {
		QRect room = screen->availableGeometry();
		most = qMin(most,
		            qMin(room.width() / kDefaultWindowWidth, room.height() / kDefaultWindowHeight));
	}
	return qMax(1.0, qMin(scale, most));
}

void SetUpLook(QApplication* app)
{
	QAccessible::installFactory(WindowAccessible);
	// The desktop's font family at the size the layout was drawn for; its colours as they are
	// (setting the style keeps the platform theme's palette, a dark one included).
	QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
	app->setStyle(new LookStyle);
	QApplication::setFont(PlainFont(family));
	app->installEventFilter(new FontKeeper(app));
}

namespace {

std::thread gFontStart;

} // namespace

void StartFonts()
{
	if (gFontStart.joinable())
		return;
	// Fontconfig comes with Qt's GUI library; a Qt without it has nothing to start here.
	auto init = (int (*)())dlsym(RTLD_DEFAULT, "FcInit");
	if (init != nullptr)
		gFontStart = std::thread(init);
}

void AwaitFonts()
{
	if (gFontStart.joinable())
		gFontStart.join();
}

QIcon AppIcon()
{
	// Read as PNG, which Qt reads itself: a file whose format is left to be found is probed by
	// every image format plugin, each loaded for it.
	QIcon icon;
	for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
		QString path = QString(":/icons/%1.png").arg(size);
		if (!QFile::exists(path))
			continue;
		QImageReader reader(path, "png");
		reader.setAutoDetectImageFormat(false);
		QImage image = reader.read();
		if (!image.isNull())
			icon.addPixmap(QPixmap::fromImage(image));
	}
	return icon;
}

QMargins ScrollMargins(bool horizontal, bool vertical)
{
	int bar = kFrameLine + kScrollBarExtent;
	return QMargins(kFrameLine, kFrameLine, vertical ? bar : kFrameLine,
	                horizontal ? bar : kFrameLine);
}

void FollowResize(Peer* peer)
{
	QWidget* widget = peer->widget;
	if (widget == nullptr)
		return;
	QSize size = widget->size();
	QSize last = peer->laidOut;
	peer->laidOut = size;
	if (last.isEmpty() || last == size)
		return;
	int dw = size.width() - last.width();
	int dh = size.height() - last.height();
	for (Peer* child : peer->children) {
		QWidget* view = child->widget;
		if (view == nullptr)
			continue;
		uint32 mode = child->resizingMode;
		QRect r = view->geometry();
		bool left = mode & B_FOLLOW_LEFT, right = mode & B_FOLLOW_RIGHT;
		bool top = mode & B_FOLLOW_TOP, bottom = mode & B_FOLLOW_BOTTOM;
		if (left && right)
			r.setWidth(r.width() + dw);
		else if (right)
			r.translate(dw, 0);
		if (top && bottom)
			r.setHeight(r.height() + dh);
		else if (bottom)
			r.translate(0, dh);
		// The exact frame moves with the pixels, so fractions stay as the program set them.
		QPoint moved = r.topLeft() - view->geometry().topLeft();
		QSize grown = r.size() - view->geometry().size();
		child->frame.OffsetBy(moved.x(), moved.y());
		child->frame.right += grown.width();
		child->frame.bottom += grown.height();
		if (r != view->geometry())
			view->setGeometry(r);
		FollowResize(child);
	}
}

WindowWidget::WindowWidget(Peer* peer) : QWidget(nullptr), fPeer(peer)
{
	setAttribute(Qt::WA_DeleteOnClose, false);
}

void WindowWidget::closeEvent(QCloseEvent* event)
{
	// The close box asks; the window's looper decides in QuitRequested().
	event->ignore();
	PostToLooper(fPeer->token, new (std::nothrow) BMessage(B_QUIT_REQUESTED));
}

void WindowWidget::resizeEvent(QResizeEvent* event)
{
	QWidget::resizeEvent(event);
	FollowResize(fPeer);
}

void WindowWidget::keyPressEvent(QKeyEvent* event)
{
	bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
	if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
		// Enter presses the button that has the keyboard focus, as on every desktop; only
		// elsewhere is it the default button's key.
		QPushButton* focused = qobject_cast<QPushButton*>(focusWidget());
		if (focused != nullptr && focused->isEnabled() && focused->isVisibleTo(this)) {
			focused->click();
			event->accept();
			return;
		}
	}
	if (enter) {
		QPushButton* button = fPeer->defaultButton;
		if (button != nullptr && button->isEnabled() && button->isVisibleTo(this)) {
			button->click();
			event->accept();
			return;
		}
	}
	QWidget::keyPressEvent(event);
}

ContainerWidget::ContainerWidget(Peer* peer, QWidget* parent) : QWidget(parent), fPeer(peer) {}

void ContainerWidget::resizeEvent(QResizeEvent* event)
{
	QWidget::resizeEvent(event);
	FollowResize(fPeer);
}

ScrollFrame::ScrollFrame(Peer* peer, QWidget* parent) : QFrame(parent), fPeer(peer)
{
	setFrameStyle(QFrame::NoFrame);
}

void ScrollFrame::resizeEvent(QResizeEvent* event)
{
	QFrame::resizeEvent(event);
	FollowResize(fPeer);
}

TextControlWidget::TextControlWidget(QWidget* parent)
    : QWidget(parent), fLabel(new QLabel(this)), fEdit(new QLineEdit(this)), fDivider(0)
{
	fLabel->setTextFormat(Qt::PlainText);
	fLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
	// A field holds a value of any length; Qt's default would cut it at 32767 characters.
	fEdit->setMaxLength(std::numeric_limits<int>::max());
	setFocusProxy(fEdit);
	fEdit->installEventFilter(this);
	Place();
}

bool TextControlWidget::eventFilter(QObject* watched, QEvent* event)
{
	if (watched == fEdit && event->type() == QEvent::ShortcutOverride) {
		QKeyEvent* key = static_cast<QKeyEvent*>(event);
		if ((key->matches(QKeySequence::Undo) && !fEdit->isUndoAvailable()) ||
		    (key->matches(QKeySequence::Redo) && !fEdit->isRedoAvailable())) {
			// Not taken by the field: the window's own Undo answers.
			event->ignore();
			return true;
		}
	}
	return QWidget::eventFilter(watched, event);
}

void TextControlWidget::SetDivider(float divider)
{
	fDivider = qMax(0, qRound(divider));
	Place();
}

void TextControlWidget::SetLabel(const QString& label)
{
	fLabelText = label;
	Place();
}

void TextControlWidget::SetHidden(bool hidden)
{
	// Qt's password echo also turns off copying, cutting and dragging the text, and tells input
	// methods and the accessibility bridge that the field is secret.
	fEdit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
}

void TextControlWidget::SetContextItem(const QString& label, int32 token, int32 id)
{
	fContextItem = label;
	fToken = token;
	fId = id;
	if (label.isEmpty()) {
		fEdit->setContextMenuPolicy(Qt::DefaultContextMenu);
		return;
	}
	fEdit->setContextMenuPolicy(Qt::CustomContextMenu);
	if (fContextConnected)
		return;
	fContextConnected = true;
	QObject::connect(fEdit, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
		QMenu* menu = fEdit->createStandardContextMenu();
		QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
		QAction* own = new QAction(fContextItem, menu);
		int32 token = fToken, id = fId;
		QObject::connect(own, &QAction::triggered,
		                 [token, id] { PostEvent(token, KIT_CONTEXT_ITEM, id); });
		menu->insertAction(first, own);
		if (first != nullptr)
			menu->insertSeparator(first);
		menu->setAttribute(Qt::WA_DeleteOnClose);
		// Not exec(): the display thread never waits in a loop of its own.
		menu->popup(fEdit->mapToGlobal(at));
	});
}

void TextControlWidget::resizeEvent(QResizeEvent* event)
{
	QWidget::resizeEvent(event);
	Place();
}

void TextControlWidget::Place()
{
	int divider = qMin(fDivider, width());
	fLabel->setVisible(divider > 0);
	// The label names the field for a screen reader only where it shows: a hidden one is no
	// caption anyone sees, and its text is often an internal one.
	fLabel->setText(divider > 0 ? fLabelText : QString());
	fLabel->setBuddy(divider > 0 ? fEdit : nullptr);
	fLabel->setGeometry(0, 0, divider, height());
	fEdit->setGeometry(divider, 0, width() - divider, height());
}

RowModel::RowModel(Peer* list, QObject* parent) : QAbstractListModel(parent), fList(list) {}

QModelIndex RowModel::index(int row, int column, const QModelIndex& parent) const
{
	if (row < 0 || (size_t)row >= fList->rows.size() || column != 0 || parent.isValid())
		return QModelIndex();
	return createIndex(row, 0);
}

int RowModel::rowCount(const QModelIndex& parent) const
{
	return parent.isValid() ? 0 : (int)fList->rows.size();
}

QVariant RowModel::data(const QModelIndex& index, int role) const
{
	if (!index.isValid() || index.row() >= (int)fList->rows.size())
		return QVariant();
	if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::AccessibleTextRole)
		return fList->rows[index.row()]->text;
	return QVariant();
}

Qt::ItemFlags RowModel::flags(const QModelIndex& index) const
{
	if (!index.isValid())
		return Qt::NoItemFlags;
	return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void RowModel::Insert(size_t at, const std::vector<Row*>& rows)
{
	if (rows.empty())
		return;
	beginInsertRows(QModelIndex(), (int)at, (int)(at + rows.size() - 1));
	fList->rows.insert(fList->rows.begin() + at, rows.begin(), rows.end());
	endInsertRows();
}

void RowModel::Remove(size_t at)
{
	beginRemoveRows(QModelIndex(), (int)at, (int)at);
	fList->rows.erase(fList->rows.begin() + at);
	endRemoveRows();
}

void RowModel::Remove(size_t at, size_t count)
{
	beginRemoveRows(QModelIndex(), (int)at, (int)(at + count - 1));
	fList->rows.erase(fList->rows.begin() + at, fList->rows.begin() + at + count);
	endRemoveRows();
}

void RowModel::Clear()
{
	beginResetModel();
	fList->rows.clear();
	endResetModel();
}

void RowModel::Changed(size_t at)
{
	QModelIndex changed = index((int)at);
	emit dataChanged(changed, changed, {Qt::DisplayRole});
}

ListWidget::ListWidget(Peer* peer, QWidget* parent)
    : QListView(parent), fRows(new RowModel(peer, this))
{
	setModel(fRows);
}

long RowIndex(Row* row)
{
	if (row->list == nullptr)
		return -1;
	std::vector<Row*>& rows = row->list->rows;
	if (row->hint < rows.size() && rows[row->hint] == row)
		return (long)row->hint;
	auto found = std::find(rows.begin(), rows.end(), row);
	if (found == rows.end())
		return -1;
	row->hint = (size_t)(found - rows.begin());
	return (long)row->hint;
}

namespace {

RowModel* ModelOf(Peer* list)
{
	ListWidget* widget = dynamic_cast<ListWidget*>(list->widget.data());
	return widget != nullptr ? widget->Rows() : nullptr;
}

} // namespace

void InsertRows(Peer* list, size_t at, const std::vector<Row*>& rows)
{
	at = std::min(at, list->rows.size());
	for (size_t i = 0; i < rows.size(); i++) {
		rows[i]->list = list;
		rows[i]->hint = at + i;
	}
	if (RowModel* model = ModelOf(list))
		model->Insert(at, rows);
	else
		list->rows.insert(list->rows.begin() + at, rows.begin(), rows.end());
}

void RemoveRow(Peer* list, size_t at)
{
	if (at >= list->rows.size())
		return;
	list->rows[at]->list = nullptr;
	if (RowModel* model = ModelOf(list))
		model->Remove(at);
	else
		list->rows.erase(list->rows.begin() + at);
}

void RemoveRows(Peer* list, size_t at, size_t count)
{
	if (count == 0 || at >= list->rows.size() || count > list->rows.size() - at)
		return;
	for (size_t i = 0; i < count; i++)
		list->rows[at + i]->list = nullptr;
	if (RowModel* model = ModelOf(list))
		model->Remove(at, count);
	else
		list->rows.erase(list->rows.begin() + at, list->rows.begin() + at + count);
}

void ClearRows(Peer* list)
{
	for (Row* row : list->rows)
		row->list = nullptr;
	if (RowModel* model = ModelOf(list))
		model->Clear();
	else
		list->rows.clear();
}

QString FromUtf8(const std::string& text)
{
	return QString::fromUtf8(text.data(), (qsizetype)text.size());
}

QString Literal(const std::string& text)
{
	QString result = FromUtf8(text);
	result.replace(QLatin1Char('&'), QLatin1String("&&"));
	return result;
}

} // namespace display
