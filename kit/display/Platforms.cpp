// Which displays Qt would try, whether one of them can work here, and the one line that says
// why none could.

#include "ServerState.h"

#include <ProcessGuard.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace display {

namespace {

// The displays Qt would try, from QT_QPA_PLATFORM ("xcb;wayland" when it is not set).
struct Platforms
{
	bool x11 = false;
	bool wayland = false;
	bool other = false; // one that needs no display server, such as offscreen
};

Platforms RequestedPlatforms()
{
	Platforms platforms;
	const char* requested = getenv("QT_QPA_PLATFORM");
	std::string names = requested != NULL && requested[0] != '\0' ? requested : "xcb;wayland";
	size_t start = 0;
	while (start <= names.size()) {
		size_t end = names.find(';', start);
		if (end == std::string::npos)
			end = names.size();
		std::string name = names.substr(start, end - start);
		name = name.substr(0, name.find(':'));
		if (name == "xcb")
			platforms.x11 = true;
		else if (name.compare(0, 7, "wayland") == 0)
			platforms.wayland = true;
		else if (!name.empty())
			platforms.other = true;
		start = end + 1;
	}
	return platforms;
}

bool IsSet(const char* variable)
{
	const char* value = getenv(variable);
	return value != NULL && value[0] != '\0';
}

} // namespace

// Whether one of the platforms Qt would try can work here. Qt's xcb plugin aborts the process
// by itself without DISPLAY; we say why instead.
bool PlatformAvailable()
{
	Platforms platforms = RequestedPlatforms();
	return platforms.other || (platforms.x11 && IsSet("DISPLAY")) ||
	       (platforms.wayland && IsSet("WAYLAND_DISPLAY"));
}

// One line that names the displays tried: "no X11 or Wayland display: DISPLAY and
// WAYLAND_DISPLAY are unset", or "cannot open an X11 display (DISPLAY=:5)".
std::string NoDisplayLine()
{
	Platforms platforms = RequestedPlatforms();
	if (!platforms.x11 && !platforms.wayland)
		return std::string(process_guard::ProgramName()) + ": cannot open the display";
	std::vector<std::pair<const char*, const char*>> tried; // kind, variable
	if (platforms.x11)
		tried.push_back({"X11", "DISPLAY"});
	if (platforms.wayland)
		tried.push_back({"Wayland", "WAYLAND_DISPLAY"});
	std::string kinds = tried[0].first;
	bool anySet = false;
	for (size_t i = 1; i < tried.size(); i++)
		kinds += std::string(" or ") + tried[i].first;
	for (const auto& one : tried)
		anySet = anySet || IsSet(one.second);
	if (!anySet) {
		std::string line = std::string(process_guard::ProgramName()) + ": no " + kinds +
		                   " display: " + tried[0].second;
		for (size_t i = 1; i < tried.size(); i++)
			line += std::string(" and ") + tried[i].second;
		return line + (tried.size() > 1 ? " are unset" : " is unset");
	}
	std::string line = std::string(process_guard::ProgramName()) + ": cannot open " +
	                   (platforms.x11 ? "an " : "a ") + kinds + " display (";
	for (size_t i = 0; i < tried.size(); i++) {
		if (i > 0)
			line += ", ";
		line += tried[i].second;
		line += IsSet(tried[i].second) ? std::string("=") + getenv(tried[i].second)
		                               : std::string(" is unset");
	}
	return line + ")";
}

} // namespace display
