#include "Roster.h"

#include "ExecLine.h"

#include <gio/gio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

// The one type the program launches: a web address for the preferred browser. Any other type
// has no application here and fails with B_LAUNCH_FAILED.
static const char* URL_HTTP_TYPE = "application/x-vnd.Be.URL.http";

static BRoster sRoster;
const BRoster* be_roster = &sRoster;

// The handler's command line as an argument list, with the arguments in place of its file or
// URL field code.
static bool command_for(GAppInfo* app, int argc, char** args, std::vector<std::string>* argv)
{
	return exec_line_command(g_app_info_get_commandline(app), g_app_info_get_executable(app), argc,
	                         args, argv);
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

	GAppInfo* app = g_app_info_get_default_for_uri_scheme("http");
	if (app == NULL)
		return B_LAUNCH_FAILED;
	std::vector<std::string> command;
	bool found = command_for(app, argc, args, &command);
	g_object_unref(app);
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
