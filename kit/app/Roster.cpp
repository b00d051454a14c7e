#include "Roster.h"

#include "ExecLine.h"

#include <dlfcn.h>
#include <glib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

// The one type the program launches: a web address for the preferred browser. Any other type
// has no application here and fails with B_LAUNCH_FAILED.
static const char* URL_HTTP_TYPE = "application/x-vnd.Be.URL.http";

static BRoster sRoster;
const BRoster* be_roster = &sRoster;

// GIO is loaded by the first launch, not linked: it and the libraries it brings would cost
// every start time and memory, and only a launch needs them. Its GAppInfo is opaque here.
struct AppInfoFunctions
{
	void* (*defaultForUriScheme)(const char* scheme) = NULL;
	const char* (*commandline)(void* app) = NULL;
	const char* (*executable)(void* app) = NULL;
	void (*unref)(void* object) = NULL;
	bool loaded = false;
};

// Loaded once for the process and never closed (GIO registers types that stay registered).
// NULL when GIO or one of its functions cannot be had.
static const AppInfoFunctions* app_info_functions()
{
	static const AppInfoFunctions functions = [] {
		AppInfoFunctions found;
		void* gio = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
		if (gio == NULL)
			return found;
		found.defaultForUriScheme =
		    (void* (*)(const char*))dlsym(gio, "g_app_info_get_default_for_uri_scheme");
		found.commandline = (const char* (*)(void*))dlsym(gio, "g_app_info_get_commandline");
		found.executable = (const char* (*)(void*))dlsym(gio, "g_app_info_get_executable");
		// From GObject, which GIO brings with it.
		found.unref = (void (*)(void*))dlsym(gio, "g_object_unref");
		found.loaded = found.defaultForUriScheme != NULL && found.commandline != NULL &&
		               found.executable != NULL && found.unref != NULL;
		return found;
	}();
	return functions.loaded ? &functions : NULL;
}

// Runs in the started program before it is executed: a session of its own, so that a signal
// meant for our terminal's process group does not end the browser too.
static void new_session(gpointer)
{
	setsid();
}

BRoster::BRoster() {}

BRoster::~BRoster() {}

status_t BRoster::Launch(const char* mimeType, int argc, char** args, team_id* team) const
{
	if (mimeType == NULL || argc < 0 || (argc > 0 && args == NULL))
		return B_BAD_VALUE;
	for (int i = 0; i < argc; i++) {
		if (args[i] == NULL)
			return B_BAD_VALUE;
	}
	if (strcmp(mimeType, URL_HTTP_TYPE) != 0)
		return B_LAUNCH_FAILED;

	const AppInfoFunctions* gio = app_info_functions();
	if (gio == NULL)
		return B_LAUNCH_FAILED;
	void* app = gio->defaultForUriScheme("http");
	if (app == NULL)
		return B_LAUNCH_FAILED;
	// The handler's command line as an argument list, with the arguments in place of its file
	// or URL field code.
	std::vector<std::string> command;
	bool found =
	    exec_line_command(gio->commandline(app), gio->executable(app), argc, args, &command);
	gio->unref(app);
	if (!found)
		return B_LAUNCH_FAILED;

	std::vector<char*> argv;
	for (std::string& word : command)
		argv.push_back(&word[0]);
	argv.push_back(NULL);

	// Without G_SPAWN_DO_NOT_REAP_CHILD the program is started through an intermediate child
	// that is reaped at once: it is detached and leaves no zombie behind, and no main loop is
	// needed. No shell is involved at any point.
	GPid pid = 0;
	GError* error = NULL;
	if (!g_spawn_async(NULL, argv.data(), NULL, G_SPAWN_SEARCH_PATH, new_session, NULL, &pid,
	                   &error)) {
		g_error_free(error);
		return B_LAUNCH_FAILED;
	}
	if (team != NULL)
		*team = pid;
	return B_OK;
}
