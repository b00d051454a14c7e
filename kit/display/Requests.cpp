// What the requests of the display API share: coordinates and keys as Qt has them.

#include "Requests.h"

#include "DisplayHook.h"

#include <cmath>

namespace display {

int Pixel(float coordinate)
{
	const float limit = QWIDGETSIZE_MAX;
	if (!(coordinate > -limit))
		return coordinate != coordinate ? 0 : -QWIDGETSIZE_MAX;
	if (coordinate > limit)
		return QWIDGETSIZE_MAX;
	return (int)std::floor(coordinate + 0.5f);
}

QRect ToQt(BRect frame)
{
	int left = Pixel(frame.left), top = Pixel(frame.top);
	return QRect(left, top, Pixel(frame.right) - left + 1, Pixel(frame.bottom) - top + 1);
}

BRect FromQt(const QRect& r)
{
	return BRect(r.x(), r.y(), r.x() + r.width() - 1, r.y() + r.height() - 1);
}

// A printable character with Ctrl (the command key) and the modifiers given; a key without a
// printable character (Escape, Delete, Enter) with exactly the modifiers given.
QKeySequence KeySequence(uint32 key, uint32 modifiers)
{
	int qtKey = 0;
	Qt::KeyboardModifiers qtModifiers;
	if (key == B_ESCAPE) {
		qtKey = Qt::Key_Escape;
	} else if (key == B_DELETE) {
		qtKey = Qt::Key_Delete;
	} else if (key == B_ENTER) {
		qtKey = Qt::Key_Return;
	} else if (key == B_UP_ARROW) {
		qtKey = Qt::Key_Up;
	} else if (key == B_DOWN_ARROW) {
		qtKey = Qt::Key_Down;
	} else if (key > ' ' && key < 127) {
		qtKey = QChar::fromLatin1((char)key).toUpper().unicode();
		qtModifiers |= Qt::ControlModifier;
	} else {
		return QKeySequence();
	}
	if (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY))
		qtModifiers |= Qt::ControlModifier;
	if (modifiers & B_SHIFT_KEY)
		qtModifiers |= Qt::ShiftModifier;
	if (modifiers & B_OPTION_KEY)
		qtModifiers |= Qt::AltModifier;
	return QKeySequence(QKeyCombination(qtModifiers, Qt::Key(qtKey)));
}

QWidget* WidgetOf(Peer* peer)
{
	return WidgetAs(peer);
}

} // namespace display
