#include "WnApplication.h"

#include <Path.h>

#include <stdio.h>
#include <string.h>

#include <Catalog.h>

#undef B_TRANSLATION_CONTEXT
#define B_TRANSLATION_CONTEXT "Main"

#ifndef WN_VERSION
#error "WN_VERSION is given by the build, from the project's version"
#endif

// What main does after reading the options.
static const int kGoOn = -1;

// Text that reached the terminal, or the status that says it did not.
static int Flushed()
{
	if (fflush(stdout) != 0 || ferror(stdout)) {
		fputs(B_TRANSLATE("wrennick: cannot write to standard output\n"), stderr);
		return 1;
	}
	return 0;
}

static int PrintUsage()
{
	BPath state;
	bool found = WnApplication::StateFilePath(&state) == B_OK;
	printf(
	    B_TRANSLATE("Usage: wrennick [OPTION]\n"
	                "Keeps your website logins at hand for pasting: a list of entries, each with "
	                "a name,\n"
	                "a URL and key/value pairs. A click opens the site or copies a value.\n"
	                "\n"
	                "  -h, --help     show this help and exit\n"
	                "      --version  show the version and exit\n"
	                "\n"
	                "The entries are kept, readable by you only, in\n"
	                "  %s\n"
	                "One copy runs for each settings folder: starting Wrennick again brings its "
	                "window\n"
	                "to the front.\n"),
	    found ? state.Path()
	          : B_TRANSLATE("$XDG_CONFIG_HOME/Hollowfen/Wrennick/state (neither it nor HOME is "
	                        "set now)"));
	return Flushed();
}

static int PrintVersion()
{
	printf("wrennick %s\n", WN_VERSION);
	return Flushed();
}

// Told on one line, whatever the option holds.
static int UnknownOption(const char* option)
{
	fputs(B_TRANSLATE("wrennick: unknown option '"), stderr);
	for (const char* c = option; *c != '\0'; c++)
		fputc((unsigned char)*c < ' ' || *c == 127 ? '?' : *c, stderr);
	fputs(B_TRANSLATE("' (wrennick --help lists the options)\n"), stderr);
	return 2;
}

// The options are read before the application exists, so that they need no display and are
// answered here even while a copy runs. Other arguments are not used.
static int ReadOptions(int argc, char** argv)
{
	for (int i = 1; i < argc; i++) {
		const char* argument = argv[i];
		if (strcmp(argument, "--") == 0)
			return kGoOn;
		if (strcmp(argument, "-h") == 0 || strcmp(argument, "--help") == 0)
			return PrintUsage();
		if (strcmp(argument, "--version") == 0)
			return PrintVersion();
		if (argument[0] == '-' && argument[1] != '\0')
			return UnknownOption(argument);
	}
	return kGoOn;
}

int main(int argc, char** argv)
{
	int status = ReadOptions(argc, argv);
	if (status != kGoOn)
		return status;
	WnApplication application;
	application.Run();
	// Not 0 only when a quit no one could answer could not save the state.
	return application.ExitStatus();
}
