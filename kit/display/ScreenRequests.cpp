// The display's requests about the desktop: its palette, text measured in the plain font, and
// the screen a window is on.

#include "Display.h"
#include "Requests.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QScreen>

namespace display {

// Each request runs its Qt calls on the display thread through QueryOr while the caller waits;
// when the display serves nothing, the caller gets false, zero, its own text or its last frame
// back.
bool PaletteColor(color_which which, rgb_color* color)
{
	return QueryOr(false, [which, color] {
		QPalette::ColorRole role;
		switch (which) {
		case B_PANEL_BACKGROUND_COLOR:
			role = QPalette::Window;
			break;
		case B_PANEL_TEXT_COLOR:
			role = QPalette::WindowText;
			break;
		case B_DOCUMENT_BACKGROUND_COLOR:
		case B_CONTROL_BACKGROUND_COLOR:
			role = QPalette::Base;
			break;
		default:
			// Leaves *color unwritten, so the caller must check the result before using it.
			return false;
		}
		QColor c = QApplication::palette().color(QPalette::Active, role);
		*color = {(uint8)c.red(), (uint8)c.green(), (uint8)c.blue(), 255};
		return true;
	});
}

float StringWidth(const char* text)
{
	if (text == nullptr)
		return 0;
	return QueryOr(0.0f, [text] {
		return (float)QFontMetricsF(QApplication::font())
		    .horizontalAdvance(QString::fromUtf8(text));
	});
}

std::string TruncateEnd(const std::string& text, float width)
{
	// Capturing text by reference works only because QueryOr returns after the lambda has ended.
	return QueryOr(text, [&text, width] {
		QFontMetricsF metrics(QApplication::font());
		QString full = FromUtf8(text);
		if (metrics.horizontalAdvance(full) <= width)
			return text; // fits: the bytes stay exactly as they were
		return metrics.elidedText(full, Qt::ElideRight, width).toUtf8().toStdString();
	});
}

BRect ScreenFrame(Peer* window, BRect last)
{
	return QueryOr(last, [window, last] {
		QWidget* widget = WidgetAs(window);
		QScreen* screen = widget != nullptr ? widget->screen() : nullptr;
		// A null or vanished window still gets an answer, from the primary screen.
		if (screen == nullptr)
			screen = QGuiApplication::primaryScreen();
		// The frame is inclusive: a 1920 by 1080 screen at the origin gives right 1919 and bottom
		// 1079.
		return screen != nullptr ? FromQt(screen->geometry()) : last;
	});
}

} // namespace display
