// The alert dialog: built, shown and answered on the display thread. A press answers through
// the function it was given (a message posted by token, or a waiting thread woken), so the
// display never waits for a looper. Dialogs still open when the display closes are answered
// with -1 and deleted while Qt is still alive.

#include "Display.h"
#include "Server.h"
#include "Widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <new>

namespace display {

namespace {

// How the test driver tells an alert and its parts from other widgets.
const char* const kAlertProperty = "wnAlert";      // the dialog: its serial number
const char* const kTextObjectName = "wnAlertText"; // the label with the text

// The platform's buttons are 24 pixels high; a usual one is at least this wide.
const int kButtonHeight = 24;
const int kUsualButtonWidth = 75;
const int kButtonPadding = 10; // on each side of a label
// The text wraps at this width; a short one takes what it needs, but no less than the minimum.
const int kMinTextWidth = 200;
const int kMaxTextWidth = 360;
const int kMaxWordWidth = 640;
const int kIconSize = 32;

// The answer, given once. The last reference to an answer never given gives -1: the request
// was dropped with the display closed, or its dialog went with the display.
class Answer
{
public:
	explicit Answer(std::function<void(int32)> function) : fFunction(std::move(function)) {}
	~Answer() { Give(-1); }

	void Give(int32 which)
	{
		std::function<void(int32)> function;
		{
			std::lock_guard<std::mutex> lock(fMutex);
			function.swap(fFunction);
		}
		if (function)
			function(which);
	}

private:
	std::mutex fMutex;
	std::function<void(int32)> fFunction;
};

class AlertDialog;

// The open alerts of the running QApplication; display thread only.
struct Registry
{
	QPointer<QCoreApplication> app; // the one whose quit closes them
	bool closing = false;
	std::vector<AlertDialog*> open;
	uint serial = 0;
};

Registry& TheRegistry()
{
	// In storage of its own, never destroyed: nothing to allocate, nothing to fail.
	alignas(Registry) static unsigned char storage[sizeof(Registry)];
	static Registry* registry = new (storage) Registry;
	return *registry;
}

void CloseAll();

// Ties the alerts to the application that runs now: when its loop ends, they are answered
// and deleted. A later application (the tests start several) starts afresh.
void Attach()
{
	Registry& registry = TheRegistry();
	if (registry.app == QCoreApplication::instance())
		return;
	registry.app = QCoreApplication::instance();
	registry.closing = false;
	QObject::connect(registry.app, &QCoreApplication::aboutToQuit, [] { CloseAll(); });
}

class AlertDialog : public QDialog
{
public:
	AlertDialog(const AlertParams& params, std::shared_ptr<Answer> answer);
	~AlertDialog() override;

	void reject() override;

protected:
	bool eventFilter(QObject* watched, QEvent* event) override;
	void keyPressEvent(QKeyEvent* event) override;
	void closeEvent(QCloseEvent* event) override;

private:
	void Press(int32 index);
	void Click(int32 index);
	int32 ButtonFor(char key) const;
	bool HandleKey(QKeyEvent* event);

	std::shared_ptr<Answer> fAnswer;
	std::vector<QPushButton*> fButtons;
	std::vector<char> fShortcuts;
	bool fAnswered;
};

AlertDialog::AlertDialog(const AlertParams& params, std::shared_ptr<Answer> answer)
    : QDialog(nullptr), fAnswer(std::move(answer)), fShortcuts(params.shortcuts), fAnswered(false)
{
	setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
	               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
	setWindowModality(Qt::ApplicationModal);
	setWindowTitle(FromUtf8(params.title));
	setProperty(kAlertProperty, ++TheRegistry().serial);
	QString text = FromUtf8(params.text);
	// A screen reader names the dialog by its title and reads the text once, from the label;
	// named by its text as well, the text would be read twice. An alert without a title is
	// named by the application.
	setAccessibleName(params.title.empty() ? QGuiApplication::applicationDisplayName()
	                                       : FromUtf8(params.title));
	fShortcuts.resize(params.buttons.size(), 0);

	QHBoxLayout* top = new QHBoxLayout;
	top->setSpacing(12);
	QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
	switch (params.type) {
	case B_INFO_ALERT:
	case B_IDEA_ALERT:
		icon = QStyle::SP_MessageBoxInformation;
		break;
	case B_WARNING_ALERT:
		icon = QStyle::SP_MessageBoxWarning;
		break;
	case B_STOP_ALERT:
		icon = QStyle::SP_MessageBoxCritical;
		break;
	case B_EMPTY_ALERT:
	default:
		break;
	}
	if (icon != QStyle::SP_CustomBase) {
		QLabel* iconLabel = new QLabel(this);
		iconLabel->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(kIconSize));
		iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
		top->addWidget(iconLabel, 0, Qt::AlignTop);
	}
	QLabel* label = new QLabel(text, this);
	label->setObjectName(QLatin1String(kTextObjectName));
	label->setTextFormat(Qt::PlainText);
	label->setWordWrap(true);
	label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
	label->setTextInteractionFlags(Qt::NoTextInteraction);
	label->setAccessibleName(text);
	// As wide as its longest line, within bounds; a longer text wraps. It wraps between words
	// only, so a word that is longer (a path) widens it, up to a limit.
	QFontMetrics metrics(label->font());
	int natural = 0, longestWord = 0;
	for (const QString& line : text.split(QLatin1Char('\n'))) {
		natural = qMax(natural, metrics.horizontalAdvance(line));
		for (const QString& word : line.split(QLatin1Char(' ')))
			longestWord = qMax(longestWord, metrics.horizontalAdvance(word));
	}
	int width = qBound(kMinTextWidth, natural + 2, kMaxTextWidth);
	width = qMax(width, qMin(longestWord + 2, kMaxWordWidth));
	label->setFixedWidth(width);
	top->addWidget(label, 0, Qt::AlignTop);
	top->addStretch(1);

	QHBoxLayout* row = new QHBoxLayout;
	row->setSpacing(8);
	row->addStretch(1);
	// Widths from the labels, as the platform measures them; Qt's own hint would make every
	// button at least 80 pixels wide.
	QFontMetrics buttonMetrics(font());
	std::vector<int> widths;
	int widest = 0;
	for (size_t i = 0; i < params.buttons.size(); i++) {
		QPushButton* button = new QPushButton(Literal(params.buttons[i]), this);
		button->setAccessibleName(FromUtf8(params.buttons[i]));
		button->setAutoDefault(false);
		button->setFixedHeight(kButtonHeight);
		button->installEventFilter(this);
		int32 index = (int32)i;
		connect(button, &QPushButton::clicked, this, [this, index] { Press(index); });
		int width =
		    buttonMetrics.horizontalAdvance(FromUtf8(params.buttons[i])) + 2 * kButtonPadding;
		widths.push_back(width);
		widest = qMax(widest, width);
		fButtons.push_back(button);
		row->addWidget(button);
	}
	for (size_t i = 0; i < fButtons.size(); i++) {
		int width = widths[i];
		if (params.width == B_WIDTH_FROM_WIDEST)
			width = qMax(widest, kUsualButtonWidth);
		else if (params.width == B_WIDTH_AS_USUAL)
			width = qMax(width, kUsualButtonWidth);
		fButtons[i]->setFixedWidth(width);
	}
	if (!fButtons.empty()) {
		// The last one is the default: Enter presses it, and it has the focus at first.
		fButtons.back()->setDefault(true);
		fButtons.back()->setFocus(Qt::OtherFocusReason);
	}

	QVBoxLayout* outer = new QVBoxLayout(this);
	outer->setContentsMargins(12, 12, 12, 12);
	outer->setSpacing(16);
	outer->addLayout(top);
	outer->addLayout(row);
	outer->setSizeConstraint(QLayout::SetFixedSize);

	TheRegistry().open.push_back(this);
}

AlertDialog::~AlertDialog()
{
	Registry& registry = TheRegistry();
	registry.open.erase(std::remove(registry.open.begin(), registry.open.end(), this),
	                    registry.open.end());
	if (!fAnswered)
		fAnswer->Give(-1);
}

void AlertDialog::Press(int32 index)
{
	if (fAnswered)
		return;
	fAnswered = true;
	hide();
	fAnswer->Give(index);
	// Not in the middle of the button's own signal.
	deleteLater();
}

void AlertDialog::Click(int32 index)
{
	QPushButton* button = fButtons[index];
	if (button->isEnabled())
		button->click();
}

int32 AlertDialog::ButtonFor(char key) const
{
	for (size_t i = 0; i < fShortcuts.size(); i++) {
		char shortcut = fShortcuts[i];
		if (shortcut == 0)
			continue;
		if (shortcut == key ||
		    (isalpha((unsigned char)key) && tolower((unsigned char)shortcut) == tolower(key)))
			return (int32)i;
	}
	return -1;
}

// Escape, Enter and shortcut characters, wherever the focus is; other keys (Space, Tab) are
// left to the buttons and the dialog.
bool AlertDialog::HandleKey(QKeyEvent* event)
{
	Qt::KeyboardModifiers modifiers =
	    event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
	if (modifiers != Qt::NoModifier)
		return false;
	char key = 0;
	switch (event->key()) {
	case Qt::Key_Escape:
		key = B_ESCAPE;
		break;
	case Qt::Key_Return:
	case Qt::Key_Enter:
		key = B_ENTER;
		break;
	default: {
		QString text = event->text();
		if (text.size() == 1 && text[0].unicode() > 0x20 && text[0].unicode() < 0x7f)
			key = text[0].toLatin1();
		break;
	}
	}
	if (key == 0)
		return false;
	int32 index = ButtonFor(key);
	if (index < 0 && key == B_ENTER && !fButtons.empty())
		index = (int32)fButtons.size() - 1;
	if (index < 0)
		return key == B_ESCAPE; // nothing to press, and nothing else may take it either
	Click(index);
	return true;
}

bool AlertDialog::eventFilter(QObject* watched, QEvent* event)
{
	if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)))
		return true;
	return QDialog::eventFilter(watched, event);
}

void AlertDialog::keyPressEvent(QKeyEvent* event)
{
	if (HandleKey(event)) {
		event->accept();
		return;
	}
	QDialog::keyPressEvent(event);
}

void AlertDialog::closeEvent(QCloseEvent* event)
{
	// The close box is Escape: it presses the button that Escape presses, if any.
	event->ignore();
	reject();
}

void AlertDialog::reject()
{
	int32 index = ButtonFor(B_ESCAPE);
	if (index >= 0)
		Click(index);
}

void CloseAll()
{
	Registry& registry = TheRegistry();
	registry.closing = true;
	std::vector<AlertDialog*> open = registry.open;
	for (AlertDialog* dialog : open)
		delete dialog;
}

// Over the window the user works in, so the window manager keeps it above that one; centred on
// the screen when there is none.
void PlaceAndShow(AlertDialog* dialog)
{
	QWidget* active = QApplication::activeWindow();
	if (active == dialog)
		active = nullptr;
	dialog->adjustSize();
	QRect area;
	if (active != nullptr && active->windowHandle() != nullptr) {
		dialog->winId();
		if (dialog->windowHandle() != nullptr)
			dialog->windowHandle()->setTransientParent(active->windowHandle());
		area = active->frameGeometry();
	} else if (QScreen* screen = QGuiApplication::primaryScreen()) {
		area = screen->availableGeometry();
	}
	if (area.isValid()) {
		QRect frame(QPoint(0, 0), dialog->size());
		frame.moveCenter(area.center());
		dialog->move(frame.topLeft());
	}
	dialog->show();
	dialog->activateWindow();
}

} // namespace

bool AlertShow(const AlertParams& params, std::function<void(int32)> answer)
{
	{
		std::shared_ptr<Answer> given = std::make_shared<Answer>(std::move(answer));
		// Dropped when the display is not open: the answer goes with the request, as -1.
		Command([params, given] {
			Attach();
			if (TheRegistry().closing)
				return;
			PlaceAndShow(new AlertDialog(params, given));
		});
	}
	return IsOpen();
}

} // namespace display
