// The web launch: the desktop's default http handler gets the text, unchanged, as one argument.
#include <SupportDefs.h>

#include "TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The type the launch accepts; the test for other types shows that a different one is refused.
const char* URL_TYPE = "application/x-vnd.Be.URL.http";

// The three numbers the probe prints, in this order. The defaults are what a caller sees when the
// probe could not be started.
struct ProbeResult
{
	status_t status = B_OK;
	int team = 0;
	int leftover = -1;
};

struct BrowserRecord
{
	int pid = 0;
	int session = 0;
	std::vector<std::string> args;
};

// A desktop of the test's own: its data and configuration folders, with no handler of the
// machine visible, and the browser stand-in installed under a folder name with a blank.
class LaunchWorld : public ::testing::Test
{
protected:
	void SetUp() override
	{
		fData = fWorld.Root() + "/data";
		fSystem = fWorld.Root() + "/system";
		fBin = fWorld.Root() + "/bin dir";
		fOut = fWorld.Root() + "/browser-record";
		// Parents come before their children, as mkdir() makes only one level at a time.
		for (const std::string& folder : {fData, fData + "/applications", fSystem,
		                                  fSystem + "/applications", fWorld.Root() + "/xdg", fBin})
			ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
		fBrowser = fBin + "/wn-test-browser";
		ASSERT_EQ(symlink(WN_TEST_BROWSER, fBrowser.c_str()), 0);
	}

	// Installs a desktop file for the stand-in handling scheme, and makes it the default.
	void Install(const std::string& exec, const std::string& scheme = "http")
	{
		ASSERT_TRUE(WriteWholeFile(fData + "/applications/wn-test-browser.desktop",
		                           "[Desktop Entry]\nType=Application\nName=Test Browser\nExec=" +
		                               exec + "\nMimeType=x-scheme-handler/" + scheme + ";\n"));
		ASSERT_TRUE(WriteWholeFile(fWorld.ConfigDir() + "/mimeapps.list",
		                           "[Default Applications]\nx-scheme-handler/" + scheme +
		                               "=wn-test-browser.desktop\n"));
	}

	// Runs the probe with the environment of the test's desktop and nothing else but `extra`.
	ProbeResult Launch(const std::vector<std::string>& words,
	                   const std::vector<std::string>& extra = {})
	{
		// This replaces the whole environment of the probe. The system-wide configuration and data
		// folders lead to empty ones, so no handler of the machine is found, and fBin comes first
		// in PATH for Exec lines that give only a command name.
		std::vector<std::string> environment = {"HOME=" + fWorld.HomeDir(),
		                                        "XDG_CONFIG_HOME=" + fWorld.ConfigDir(),
		                                        "XDG_CONFIG_DIRS=" + fWorld.Root() + "/xdg",
		                                        "XDG_DATA_HOME=" + fData,
		                                        "XDG_DATA_DIRS=" + fSystem,
		                                        "PATH=" + fBin + ":/usr/bin:/bin",
		                                        "GIO_USE_VFS=local",
		                                        "WN_TEST_BROWSER_OUT=" + fOut};
		environment.insert(environment.end(), extra.begin(), extra.end());
		std::vector<std::string> command = {WN_LAUNCH_PROBE};
		command.insert(command.end(), words.begin(), words.end());

		// posix_spawn() wants arrays of pointers that end in a null pointer. These point into the
		// strings above, so command and environment must not change from here on.
		std::vector<char*> argv, envp;
		for (std::string& word : command)
			argv.push_back(&word[0]);
		argv.push_back(nullptr);
		for (std::string& setting : environment)
			envp.push_back(&setting[0]);
		envp.push_back(nullptr);

		ProbeResult result;
		int pipeEnds[2];
		if (pipe(pipeEnds) != 0) {
			ADD_FAILURE() << "no pipe";
			return result;
		}
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		// The probe's standard output goes into the pipe, where the loop below collects it.
		posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
		posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
		// The working folder is the test's, so a command that a shell ran would show there.
		posix_spawn_file_actions_addchdir_np(&actions, fWorld.Root().c_str());
		pid_t pid;
		int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
		posix_spawn_file_actions_destroy(&actions);
		// This end must be closed before reading, as the loop ends only when no process holds the
		// writing end any more. A process left behind with the probe's output still open would
		// keep it waiting.
		close(pipeEnds[1]);
		std::string output;
		char chunk[256];
		ssize_t got;
		// Reads to the end before waiting for the probe, which could otherwise block on a full
		// pipe and never exit.
		while ((got = read(pipeEnds[0], chunk, sizeof(chunk))) > 0)
			output.append(chunk, got);
		close(pipeEnds[0]);
		if (spawned != 0) {
			ADD_FAILURE() << "the probe did not start";
			return result;
		}
		int status = 0;
		// Takes the exit status and leaves no zombie behind.
		waitpid(pid, &status, 0);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
		std::istringstream(output) >> result.status >> result.team >> result.leftover;
		return result;
	}

	// What the stand-in recorded, once it has; false when it has not within the time.
	bool Record(BrowserRecord* record, std::chrono::milliseconds wait)
	{
		auto end = std::chrono::steady_clock::now() + wait;
		std::string content;
		while (!ReadWholeFile(fOut, &content)) {
			if (std::chrono::steady_clock::now() > end)
				return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		std::vector<std::string> fields;
		size_t start = 0;
		// Each field ends in a zero byte, so blanks, quotes and line breaks within an argument
		// survive. A record of a process id, a session id and one text gives three fields, and the
		// text becomes args[0]. Bytes after the last zero byte are dropped.
		for (size_t zero; (zero = content.find('\0', start)) != std::string::npos; start = zero + 1)
			fields.push_back(content.substr(start, zero - start));
		// The process and the session always come first; a record without both is no use.
		if (fields.size() < 2)
			return false;
		record->pid = std::stoi(fields[0]);
		record->session = std::stoi(fields[1]);
		record->args.assign(fields.begin() + 2, fields.end());
		return true;
	}

	TempHome fWorld;
	std::string fData;
	// Serves as the system-wide data folder and never gets a desktop file.
	std::string fSystem;
	std::string fBin;
	std::string fBrowser;
	std::string fOut;
};

class LaunchText : public LaunchWorld, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(LaunchText, ReachesTheBrowserUnchangedAsItsOneArgument)
{
	Install("\"" + fBrowser + "\" %u");
	std::string text = GetParam();
	ProbeResult result = Launch({URL_TYPE, text});
	ASSERT_EQ(result.status, B_OK);

	BrowserRecord record;
	ASSERT_TRUE(Record(&record, std::chrono::seconds(10))) << "the browser was not started";
	// Compares the whole list, so a text split at its blanks or joined by an extra argument fails
	// too.
	EXPECT_EQ(record.args, std::vector<std::string>{text});
	EXPECT_EQ(result.team, record.pid) << "team is the browser's process";
	EXPECT_EQ(result.leftover, 0) << "the browser is detached and nothing is left to reap";
	EXPECT_EQ(record.session, record.pid) << "the browser runs in a session of its own";
	// The probe's working folder is the test's root, so a "touch pwned" run by a shell would leave
	// its file here.
	EXPECT_NE(access((fWorld.Root() + "/pwned").c_str(), F_OK), 0) << "a shell ran the text";
}

// The texts hold what a launch might interpret on the way: no scheme, blanks and shell syntax,
// leading dashes, field codes, and backslashes. In the last one the backslash and the n are two
// characters, not a line break.
INSTANTIATE_TEST_SUITE_P(
    Texts, LaunchText,
    ::testing::Values(
        "example.org",
        "http://example.org/a b?q='x' \"y\" $(touch pwned) `touch pwned`; touch pwned",
        "-remote=evil", "--version", "%u %% file:///etc/passwd", "http://example.org/\\n\\\"x"));

struct ExecCase
{
	const char* exec;                  // "@" stands for the stand-in's quoted path
	std::vector<std::string> expected; // "URL" stands for the launched text
};

void PrintTo(const ExecCase& c, std::ostream* os)
{
	*os << "Exec=" << c.exec;
}

class LaunchExec : public LaunchWorld, public ::testing::WithParamInterface<ExecCase>
{
};

TEST_P(LaunchExec, PutsTheTextInPlaceOfTheFieldCode)
{
	const ExecCase& c = GetParam();
	std::string exec = c.exec;
	// Only the first "@" is replaced. A line without one names the command alone, which is then
	// found through PATH.
	size_t at = exec.find('@');
	if (at != std::string::npos)
		exec.replace(at, 1, "\"" + fBrowser + "\"");
	Install(exec);
	const std::string url = "http://example.org/a b \"c\"";
	ProbeResult result = Launch({URL_TYPE, url});
	ASSERT_EQ(result.status, B_OK) << exec;

	BrowserRecord record;
	ASSERT_TRUE(Record(&record, std::chrono::seconds(10))) << exec;
	std::vector<std::string> expected;
	// Only a word that is exactly "URL" is replaced, so the row with --url= spells out its whole
	// argument.
	for (const std::string& word : c.expected)
		expected.push_back(word == "URL" ? url : word);
	EXPECT_EQ(record.args, expected) << exec;
}

// %U and %f take the text as %u does, %i, %c and %k leave no argument here, and a line without a
// field code gets the text at its end. In the last row the file holds two backslashes before
// $HOME: the desktop file's own escaping makes them one, and the quoting of Exec turns that one
// and the dollar sign into a plain $HOME, which is not expanded.
INSTANTIATE_TEST_SUITE_P(
    ExecLines, LaunchExec,
    ::testing::Values(ExecCase{"@ %U", {"URL"}}, ExecCase{"@ %f", {"URL"}},
                      ExecCase{"wn-test-browser --new-window %i %c %k %u", {"--new-window", "URL"}},
                      ExecCase{"@ --url=%u", {"--url=http://example.org/a b \"c\""}},
                      ExecCase{"@", {"URL"}},
                      ExecCase{"@ 100%% \"two words\" %u", {"100%", "two words", "URL"}},
                      ExecCase{"@ \"\\\\$HOME\" %u", {"$HOME", "URL"}}));

TEST_F(LaunchWorld, NoHandlerIsAnErrorAndStartsNothing)
{
	// The stand-in is installed, but for another scheme only.
	Install("\"" + fBrowser + "\" %u", "ftp");
	ProbeResult result = Launch({URL_TYPE, "example.org"});
	EXPECT_NE(result.status, B_OK);
	EXPECT_EQ(result.team, -1) << "no team is reported";
	BrowserRecord record;
	// That nothing started can only be seen by waiting, so half a second without a record counts
	// as proof.
	EXPECT_FALSE(Record(&record, std::chrono::milliseconds(500)));
}

TEST_F(LaunchWorld, AHandlerThatCannotStartIsAnError)
{
	// The handler is found and is the default, but its program does not exist, so the failure
	// comes from starting it.
	Install("\"" + fBin + "/no-such-browser\" %u");
	ProbeResult result = Launch({URL_TYPE, "example.org"});
	EXPECT_NE(result.status, B_OK);
	EXPECT_EQ(result.team, -1);
}

TEST_F(LaunchWorld, OtherTypesStartNothing)
{
	// A working http handler is installed, so the refusal below comes from the type and not from a
	// missing browser.
	Install("\"" + fBrowser + "\" %u");
	ProbeResult result = Launch({"application/x-vnd.Be.URL.ftp", "example.org"});
	EXPECT_EQ(result.status, B_LAUNCH_FAILED);
	EXPECT_EQ(result.team, -1);
	BrowserRecord record;
	EXPECT_FALSE(Record(&record, std::chrono::milliseconds(500)));
}

// GIO is loaded by the first launch, by its library name. Where what the loader finds under
// that name is no library, or one without GIO's functions, the launch fails and starts nothing.
class LaunchWithoutGio : public LaunchWorld, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LaunchWithoutGio, FailsAndStartsNothing)
{
	Install("\"" + fBrowser + "\" %u");
	std::string libraries = fWorld.Root() + "/lib";
	ASSERT_EQ(mkdir(libraries.c_str(), 0700), 0);
	// The loader searches LD_LIBRARY_PATH before the system's folders, so it meets this file
	// before any real GIO.
	std::string gio = libraries + "/libgio-2.0.so.0";
	if (GetParam())
		ASSERT_EQ(symlink(WN_TEST_NOT_GIO, gio.c_str()), 0);
	else
		ASSERT_TRUE(WriteWholeFile(gio, "not a library\n"));
	ProbeResult result = Launch({URL_TYPE, "example.org"}, {"LD_LIBRARY_PATH=" + libraries});
	EXPECT_EQ(result.status, B_LAUNCH_FAILED);
	EXPECT_EQ(result.team, -1);
	BrowserRecord record;
	EXPECT_FALSE(Record(&record, std::chrono::milliseconds(500)));
}

INSTANTIATE_TEST_SUITE_P(Libraries, LaunchWithoutGio, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
	                         // The parameter chooses between a library that lacks GIO's functions
	                         // (true) and a text file under the library's name (false).
	                         return info.param ? "ALibraryWithoutItsFunctions" : "NoLibrary";
                         });

} // namespace
