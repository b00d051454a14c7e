// The web launch's command: a desktop entry's Exec line with the URL put in as one argument.
// The input is the Exec line, a NUL, the URL, a NUL and the executable the line falls back to;
// what follows a third NUL is not used.

#include "ExecLine.h"
#include "FuzzCheck.h"

#include <glib.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <string>
#include <vector>

typedef std::vector<std::string> Command;

static bool Run(const std::string& exec, const std::string& executable, const std::string& url,
                Command* command)
{
	char* args[] = {const_cast<char*>(url.c_str())};
	return exec_line_command(exec.c_str(), executable.c_str(), 1, args, command);
}

static bool IsFileCode(char code)
{
	return code == 'u' || code == 'U' || code == 'f' || code == 'F';
}

// How the line's words hold the file codes: whether the first of them is a word of its own,
// and whether there is any. False when the line does not split.
static bool FileCodes(const std::string& exec, bool* standalone, bool* any)
{
	*standalone = false;
	*any = false;
	gint count = 0;
	gchar** words = NULL;
	if (!g_shell_parse_argv(exec.c_str(), &count, &words, NULL))
		return false;
	for (gint w = 0; w < count; w++) {
		const char* word = words[w];
		if (!*any && word[0] == '%' && IsFileCode(word[1]) && word[2] == '\0')
			*standalone = true;
		for (const char* c = word; *c != '\0'; c++) {
			if (*c != '%')
				continue;
			if (*++c == '\0')
				break;
			if (IsFileCode(*c))
				*any = true;
		}
	}
	g_strfreev(words);
	return true;
}

// Whether a is b with the URL where b has the stand-in, the same text around them.
static bool SameAround(const std::string& a, const std::string& url, const std::string& b,
                       const std::string& standIn)
{
	if (a.size() < url.size() || b.size() < standIn.size() ||
	    a.size() - url.size() != b.size() - standIn.size())
		return false;
	size_t rest = a.size() - url.size();
	for (size_t p = 0; p <= rest; p++) {
		if (a.compare(0, p, b, 0, p) == 0 && a.compare(p, url.size(), url) == 0 &&
		    b.compare(p, standIn.size(), standIn) == 0 &&
		    a.compare(p + url.size(), std::string::npos, b, p + standIn.size()) == 0)
			return true;
	}
	return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string input(reinterpret_cast<const char*>(data), size);
	std::string parts[3] = {"", "https://example.com/a b", "browser"};
	size_t start = 0;
	for (int i = 0; i < 3; i++) {
		size_t end = input.find('\0', start);
		parts[i] = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	const std::string& exec = parts[0];
	const std::string& url = parts[1];
	const std::string& executable = parts[2];

	// The same line with a stand-in URL shows what the URL's own text changed.
	std::string standIn = url != "@stand-in@" ? "@stand-in@" : "@other-stand-in@";
	Command withUrl;
	Command withStandIn;
	bool started = Run(exec, executable, url, &withUrl);
	FUZZ_CHECK(Run(exec, executable, standIn, &withStandIn) == started);

	// Without arguments the line is taken apart all the same, with no fault.
	Command none;
	exec_line_command(exec.c_str(), executable.c_str(), 0, NULL, &none);
	if (!started)
		return 0;

	// No word of the URL, blank, quote, "%" or ";", makes an argument of its own, and the
	// program is the line's, never the URL.
	FUZZ_CHECK(withUrl.size() == withStandIn.size());
	FUZZ_CHECK(!withUrl[0].empty());
	FUZZ_CHECK(withUrl[0] == withStandIn[0]);

	// The URL goes in once, at one place, with the text around it the line's.
	size_t changed = withUrl.size();
	for (size_t i = 0; i < withUrl.size(); i++) {
		if (withUrl[i] == withStandIn[i])
			continue;
		FUZZ_CHECK(changed == withUrl.size());
		changed = i;
	}
	FUZZ_CHECK(changed < withUrl.size());
	FUZZ_CHECK(SameAround(withUrl[changed], url, withStandIn[changed], standIn));

	bool standalone;
	bool any;
	if (!FileCodes(exec, &standalone, &any)) {
		// A line that does not split: the executable and the URL.
		FUZZ_CHECK(withUrl.size() == 2 && withUrl[0] == executable && withUrl[1] == url);
		return 0;
	}
	// The first code takes the URL: a code word is replaced by it whole.
	if (standalone)
		FUZZ_CHECK(withUrl[changed] == url);
	if (!any)
		FUZZ_CHECK(changed == withUrl.size() - 1 && withUrl[changed] == url);
	return 0;
}
