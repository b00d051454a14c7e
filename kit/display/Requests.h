#ifndef WN_DISPLAY_REQUESTS_H
#define WN_DISPLAY_REQUESTS_H

// Kit-private, display side: what the requests of the display API share. A request reaches its
// widget through CommandOn or QueryOn, so that a widget that is gone (or a peer of another kind
// than the request is for) costs nothing: a command does nothing, a query answers the caller's
// default.

#include "Server.h"
#include "Widgets.h"

#include <QKeySequence>
#include <QRect>

#include <type_traits>
#include <utility>

namespace display {

// Coordinates to pixels, brought into range first: they come from files and arithmetic too.
int Pixel(float coordinate);
// An inclusive frame to the Qt rectangle of Width() + 1 by Height() + 1 pixels, and back.
QRect ToQt(BRect frame);
BRect FromQt(const QRect& rect);
// A shortcut's key as Qt has it (see WindowSetShortcut); empty for a key the kit does not know.
QKeySequence KeySequence(uint32 key, uint32 modifiers);

// The view kind whose widget is a W.
template <typename W> struct KindOf;
template <> struct KindOf<QPushButton>
{
	static constexpr ViewKind kind = VIEW_BUTTON;
};
template <> struct KindOf<TextControlWidget>
{
	static constexpr ViewKind kind = VIEW_TEXT_CONTROL;
};
template <> struct KindOf<ListWidget>
{
	static constexpr ViewKind kind = VIEW_LIST;
};
template <> struct KindOf<QMenuBar>
{
	static constexpr ViewKind kind = VIEW_MENU_BAR;
};

// On the display thread: the peer's widget as a W (any kind of view for QWidget), or NULL when
// it is gone or the peer is of another kind.
template <typename W = QWidget> W* WidgetAs(Peer* peer)
{
	if (peer == nullptr)
		return nullptr;
	if constexpr (!std::is_same_v<W, QWidget>) {
		if (peer->kind != KindOf<W>::kind)
			return nullptr;
	}
	return static_cast<W*>(peer->widget.data());
}

// Queues action(target) for the display thread, where find() gives the target; nothing runs
// when it gives NULL.
template <typename Find, typename Action> void CommandIfFound(Find find, Action action)
{
	Command([find = std::move(find), action = std::move(action)] {
		if (auto* target = find())
			action(target);
	});
}

// Waits for ask()'s answer from the display thread; fallback when the display serves nothing.
template <typename T, typename Ask> T QueryOr(T fallback, Ask ask)
{
	T result = std::move(fallback);
	Query([&result, &ask] { result = ask(); });
	return result;
}

// Waits for ask(target)'s answer, where find() gives the target; fallback when it gives NULL.
template <typename T, typename Find, typename Ask> T QueryIfFound(Find find, T fallback, Ask ask)
{
	return QueryOr(fallback, [&find, &fallback, &ask]() -> T {
		auto* target = find();
		return target != nullptr ? T(ask(target)) : fallback;
	});
}

// A command on the peer's widget (as a W: see WidgetAs).
template <typename W = QWidget, typename Action> void CommandOn(Peer* peer, Action action)
{
	CommandIfFound([peer] { return WidgetAs<W>(peer); }, std::move(action));
}


// A query of the peer's widget (as a W: see WidgetAs), with the answer for when it is gone.
template <typename W = QWidget, typename T, typename Ask> T QueryOn(Peer* peer, T fallback, Ask ask)
{
	return QueryIfFound([peer] { return WidgetAs<W>(peer); }, std::move(fallback), std::move(ask));
}


} // namespace display

#endif
