// Qt's messages on the display thread's watch: noise dropped, warnings of the start held back
// until it succeeds, and the words of a broken connection turned into the lost display's end.

#include "ServerState.h"
#include "Widgets.h"

#include <ProcessGuard.h>

#include <QString>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace display {

namespace {

// Noise that Qt prints in our set-up and that says nothing to the user. (The timer warning
// comes from Qt's global pixmap cache when a second application object runs in the same
// process, as in the kit's tests: the cache keeps working, unflushed.)
bool IsNoise(const QString& text)
{
	return text.contains(QLatin1String("was not created in the main() thread")) ||
	       text.contains(QLatin1String("XDG_RUNTIME_DIR")) ||
	       text.contains(QLatin1String("propagateSizeHints"));
}

// Warnings given while Qt starts are kept back: when the start fails, only our own line is
// printed.
std::string gHeldBack;

// What Qt's platform plugins print when the connection to the display breaks, just before they
// end the process themselves: exit() from the display thread would run the static destructors
// while the loopers' threads still run.
bool IsConnectionBroken(const QString& text)
{
	return text.startsWith(QLatin1String("The X11 connection broke")) ||
	       text.startsWith(QLatin1String("The Wayland connection broke")) ||
	       text.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

// The thread that Qt would end the process from goes no further; the loopers end it.
[[noreturn]] void Park()
{
	for (;;)
		pause();
}

} // namespace

void MessageHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
	// What Qt's checked allocations say before they abort.
	if (type == QtFatalMsg && text.startsWith(QLatin1String("Out of memory")))
		process_guard::OutOfMemory();
	// A thread Qt could not make: whatever waits for it (a paint in pieces, the D-Bus
	// connection of the accessibility bridge) would wait for ever.
	if (text.startsWith(QLatin1String("QThread::start: Thread creation error")))
		process_guard::OutOfMemory();
	bool broken = IsConnectionBroken(text);
	if (type == QtFatalMsg || broken) {
		if (gStarting.load()) {
			fprintf(stderr, "%s\n", NoDisplayLine().c_str());
			fflush(stderr);
			// Joined first, so that no thread of the kit is left running at the exit.
			AwaitFonts();
			_exit(1);
		}
		bool first;
		{
			std::lock_guard<std::mutex> lock(gState.mutex);
			first = !gState.lost;
		}
		// A fatal message of another kind says what went wrong; it is the last thing Qt says.
		if (first && !broken) {
			fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
			fflush(stderr);
		}
		LoseDisplay();
		Park();
	}
	{
		// Once the display is lost the loopers' end says it all.
		std::lock_guard<std::mutex> lock(gState.mutex);
		if (gState.lost)
			return;
	}
	if (IsNoise(text))
		return;
	std::string line = text.toLocal8Bit().toStdString() + "\n";
	if (gStarting.load()) {
		gHeldBack += line;
		return;
	}
	fputs(line.c_str(), stderr);
}

void ReleaseHeldBack()
{
	if (!gHeldBack.empty())
		fputs(gHeldBack.c_str(), stderr);
	gHeldBack.clear();
}

} // namespace display
