#include "ExecLine.h"

#include <glib.h>

static bool is_file_code(char code)
{
	return code == 'u' || code == 'U' || code == 'f' || code == 'F';
}

static void add_arguments(std::vector<std::string>* argv, int argc, char** args)
{
	for (int i = 0; i < argc; i++)
		argv->push_back(args[i]);
}

bool exec_line_command(const char* exec, const char* executable, int argc, char** args,
                       std::vector<std::string>* argv)
{
	gint count = 0;
	gchar** words = NULL;
	if (exec == NULL || !g_shell_parse_argv(exec, &count, &words, NULL)) {
		if (executable == NULL || executable[0] == '\0')
			return false;
		argv->push_back(executable);
		add_arguments(argv, argc, args);
		return true;
	}

	bool placed = false;
	// The program is the line's own, never made of an argument: such a line starts nothing.
	bool argumentAsProgram = false;
	for (gint w = 0; w < count && !argumentAsProgram; w++) {
		const char* word = words[w];
		if (word[0] == '%' && is_file_code(word[1]) && word[2] == '\0') {
			if (!placed) {
				argumentAsProgram = argc > 0 && argv->empty();
				add_arguments(argv, argc, args);
			}
			placed = true;
			continue;
		}
		std::string text;
		bool hadCode = false;
		bool placedHere = false;
		for (const char* c = word; *c != '\0'; c++) {
			if (*c != '%') {
				text += *c;
				continue;
			}
			char code = *++c;
			if (code == '\0')
				break;
			if (code == '%') {
				text += '%';
				continue;
			}
			hadCode = true;
			// A code inside a word ("--url=%u") takes the first argument's text in place.
			if (is_file_code(code) && !placed && argc > 0) {
				text += args[0];
				placed = true;
				placedHere = true;
			}
		}
		argumentAsProgram = placedHere && argv->empty();
		// A word of dropped codes only goes; one that took the argument stays, even empty.
		if (hadCode && text.empty() && !placedHere)
			continue;
		argv->push_back(text);
	}
	g_strfreev(words);
	// A line whose words were all dropped codes has no program either.
	if (argumentAsProgram || argv->empty())
		return false;
	if (!placed)
		add_arguments(argv, argc, args);
	return !argv->front().empty();
}
