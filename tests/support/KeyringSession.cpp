/*
 * Runs a D-Bus bus, a keyring and other services as child processes of the test, with their files
 * in a temporary folder and their output in one log there. The constructor points the environment
 * at that folder and at a bus address that leads nowhere. StartBus replaces the address with a
 * live one, so it has to come before StartKeyring and StartService, whose children inherit the
 * environment when they are forked. Those two then poll the bus through gdbus commands until the
 * daemon answers as wanted. The destructor stops the bus's clients before the bus, and puts the
 * environment back last.
 */
#include "KeyringSession.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// How long a start may take: the whole wait for the keyring or a service, but for the bus each
// single wait for more of its address.
const int kStartMilliseconds = 10000;

// A bus that listens in the session's folder and allows everything, like a desktop session's,
// but with no service folder: nothing is started on demand, so a test meets exactly the
// services it started itself.
const char* BUS_CONFIG =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Keeps unset apart from empty through had, so that Restore can remove a variable that was not
// there before instead of leaving it empty.
void Remember(const char* name, std::string* old, bool* had)
{
	const char* value = getenv(name);
	*had = value != nullptr;
	if (*had)
		*old = value;
}

void Restore(const char* name, const std::string& old, bool had)
{
	if (had)
		setenv(name, old.c_str(), 1);
	else
		unsetenv(name);
}

// Starts argv with stdin from inFd (or /dev/null), the write end outFd as descriptor 3 (when
// not -1), and standard output and error appended to log.
pid_t Spawn(const std::vector<std::string>& args, int inFd, int outFd, const std::string& log)
{
	// The pointers lead into the strings of args, which live until after the fork; the child execs
	// from its own copy of that memory.
	std::vector<char*> argv;
	for (const std::string& arg : args)
		argv.push_back(const_cast<char*>(arg.c_str()));
	argv.push_back(nullptr);
	// Appending lets several daemons share the log without overwriting each other's lines.
	// Close-on-exec keeps the original descriptor out of the daemons, while the copies dup2 makes
	// as 1 and 2 stay open.
	int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
	int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
	pid_t parent = getpid();
	pid_t pid = fork();
	if (pid == 0) {
		// A test that dies (a crash, a sanitizer's report) takes the daemons along.
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		// The death signal only covers a parent that dies after prctl. If it died between fork and
		// prctl, the child already has another parent, and ends here by itself.
		if (getppid() != parent)
			_exit(127);
		dup2(inFd >= 0 ? inFd : nullFd, 0);
		if (logFd >= 0) {
			dup2(logFd, 1);
			dup2(logFd, 2);
		}
		// dup2 clears close-on-exec, but not on a descriptor that already is 3.
		if (outFd == 3)
			fcntl(3, F_SETFD, 0);
		else if (outFd >= 0)
			dup2(outFd, 3);
		execvp(argv[0], argv.data());
		// Reached only when the program could not be run. _exit skips the exit handlers and the
		// stdio buffers copied from the test, which would otherwise run or be flushed twice. The
		// caller still gets a valid pid, so it notices only because the daemon never becomes
		// ready.
		_exit(127);
	}
	if (logFd >= 0)
		close(logFd);
	if (nullFd >= 0)
		close(nullFd);
	return pid;
}

// True once, when the process has ended, and this call also reaps it. After that the pid may
// belong to another process and must not be signalled; a second call returns false.
bool Exited(pid_t pid)
{
	int status;
	return waitpid(pid, &status, WNOHANG) == pid;
}

} // namespace

void StopProcess(pid_t pid)
{
	// kill would take 0 as the whole process group and -1 as every process it may signal, so the
	// "not running" value must stop here.
	if (pid <= 0)
		return;
	kill(pid, SIGTERM);
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (!Exited(pid)) {
		if (std::chrono::steady_clock::now() > deadline) {
			// SIGKILL cannot be caught or ignored, so this wait without a time limit does end.
			kill(pid, SIGKILL);
			waitpid(pid, nullptr, 0);
			return;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
}

KeyringSession::KeyringSession() : fBus(-1), fKeyring(-1)
{
	Remember("XDG_DATA_HOME", &fOldData, &fHadData);
	Remember("XDG_RUNTIME_DIR", &fOldRuntime, &fHadRuntime);
	Remember("DBUS_SESSION_BUS_ADDRESS", &fOldAddress, &fHadAddress);
	std::string data = Root() + "/data", runtime = Root() + "/runtime";
	mkdir(data.c_str(), 0700);
	mkdir(runtime.c_str(), 0700);
	setenv("XDG_DATA_HOME", data.c_str(), 1);
	setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
	// Until the bus runs, one that leads nowhere: nothing may reach the real session's.
	std::string nowhere = "unix:path=" + Root() + "/no-bus";
	setenv("DBUS_SESSION_BUS_ADDRESS", nowhere.c_str(), 1);
}

KeyringSession::~KeyringSession()
{
	for (pid_t service : fServices)
		StopProcess(service);
	StopKeyring();
	StopBus();
	Restore("XDG_DATA_HOME", fOldData, fHadData);
	Restore("XDG_RUNTIME_DIR", fOldRuntime, fHadRuntime);
	Restore("DBUS_SESSION_BUS_ADDRESS", fOldAddress, fHadAddress);
}

// Always returns false, so a caller can record the reason and return in one statement. What the
// daemons logged is added to the reason.
bool KeyringSession::Fail(const std::string& why)
{
	fError = why;
	std::string log;
	if (ReadWholeFile(Root() + "/daemons.log", &log) && !log.empty())
		fError += "\n" + log;
	return false;
}

bool KeyringSession::StartBus()
{
	std::string config = Root() + "/bus.conf";
	// The text is a printf format whose two characters %s give way to the folder, so this size
	// leaves two bytes to spare beyond the terminating zero. A literal percent sign in the text
	// would have to be doubled.
	std::vector<char> text(strlen(BUS_CONFIG) + Root().size() + 1);
	snprintf(text.data(), text.size(), BUS_CONFIG, Root().c_str());
	if (!WriteWholeFile(config, text.data()))
		return Fail("cannot write " + config);

	int address[2];
	if (pipe2(address, O_CLOEXEC) != 0)
		return Fail("no pipe");
	fBus = Spawn({"dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=3"}, -1,
	             address[1], Root() + "/daemons.log");
	// With the test's own copy of the write end closed, a daemon that dies ends the pipe and read
	// returns 0 at once, rather than poll waiting out its time.
	close(address[1]);
	std::string line;
	struct pollfd p = {address[0], POLLIN, 0};
	// The address may come in pieces, so reading goes on until a newline is there. A timeout or a
	// closed pipe leaves the line without one, which counts as a failed start below.
	while (line.find('\n') == std::string::npos && poll(&p, 1, kStartMilliseconds) == 1) {
		char buffer[256];
		ssize_t got = read(address[0], buffer, sizeof(buffer));
		if (got <= 0)
			break;
		line.append(buffer, got);
	}
	close(address[0]);
	size_t end = line.find('\n');
	if (fBus <= 0 || end == std::string::npos)
		return Fail("the session bus did not start");
	fAddress = line.substr(0, end);
	setenv("DBUS_SESSION_BUS_ADDRESS", fAddress.c_str(), 1);
	return true;
}

bool KeyringSession::StartKeyring(const std::string& password)
{
	int input[2];
	// Close-on-exec matters for the write end: a daemon that inherited it would hold its own input
	// open and never see the end of the password.
	if (pipe2(input, O_CLOEXEC) != 0)
		return Fail("no pipe");
	// In the foreground, so that it stays this process's child and is stopped by its pid.
	fKeyring = Spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
	                 input[0], -1, Root() + "/daemons.log");
	close(input[0]);
	bool written = write(input[1], password.data(), password.size()) == (ssize_t)password.size();
	// The end of the input is what ends the password; no newline is sent.
	close(input[1]);
	if (fKeyring <= 0 || !written)
		return Fail("gnome-keyring-daemon did not start");

	auto deadline =
	    std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMilliseconds);
	std::string collection;
	while (std::chrono::steady_clock::now() < deadline) {
		if (Exited(fKeyring)) {
			// Exited has reaped the process, so the pid is forgotten before StopKeyring could
			// signal whatever has it by then.
			fKeyring = -1;
			return Fail("gnome-keyring-daemon ended");
		}
		collection = DefaultCollection();
		if (collection == "/org/freedesktop/secrets/collection/login" &&
		    CollectionUnlocked(collection))
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return Fail("no unlocked login keyring as the default collection (default: '" + collection +
	            "')");
}

void KeyringSession::StopKeyring()
{
	StopProcess(fKeyring);
	fKeyring = -1;
}

bool KeyringSession::StartService(const std::string& program, const std::string& name)
{
	pid_t pid = Spawn({program}, -1, -1, Root() + "/daemons.log");
	if (pid <= 0)
		return Fail(program + " did not start");
	// Kept before the wait, so that a program that never takes its name is still stopped by the
	// destructor.
	fServices.push_back(pid);
	auto deadline =
	    std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMilliseconds);
	while (std::chrono::steady_clock::now() < deadline) {
		if (NameOwned(name))
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return Fail(program + " did not take " + name);
}

void KeyringSession::StopBus()
{
	StopProcess(fBus);
	fBus = -1;
	// An address was stored only if the bus came up; otherwise the variable still holds the dead
	// one from the constructor.
	if (!fAddress.empty()) {
		std::string nowhere = "unix:path=" + Root() + "/no-bus";
		setenv("DBUS_SESSION_BUS_ADDRESS", nowhere.c_str(), 1);
	}
}

// Reads to the end of the output before pclose, so a long output cannot block the command on a
// full pipe. A command ended by a signal gives -1 too, and when popen fails, output is left as it
// was.
int KeyringSession::Run(const std::string& command, std::string* output) const
{
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return -1;
	output->clear();
	char buffer[4096];
	size_t got;
	while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		output->append(buffer, got);
	int status = pclose(pipe);
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string KeyringSession::DefaultCollection() const
{
	std::string out;
	if (Run("gdbus call --session -d org.freedesktop.secrets -o /org/freedesktop/secrets -m "
	        "org.freedesktop.Secret.Service.ReadAlias default 2>/dev/null",
	        &out) != 0)
		return "";
	// (objectpath '/org/freedesktop/secrets/collection/login',)
	size_t start = out.find('\'');
	// For "(objectpath '/a',)" start is 12 and end is 15, so two characters from 13 are taken.
	// Without any quote, start + 1 wraps round to 0, the search finds nothing again, and the check
	// below catches both.
	size_t end = out.find('\'', start + 1);
	if (start == std::string::npos || end == std::string::npos)
		return "";
	return out.substr(start + 1, end - start - 1);
}

// gdbus prints the property as a variant, "(<false>,)" when the collection is not locked. A failed
// call counts as locked, so the caller just asks again.
bool KeyringSession::CollectionUnlocked(const std::string& path) const
{
	std::string out;
	return Run("gdbus call --session -d org.freedesktop.secrets -o " + path +
	               " -m org.freedesktop.DBus.Properties.Get org.freedesktop.Secret.Collection "
	               "Locked 2>/dev/null",
	           &out) == 0 &&
	       out.find("<false>") != std::string::npos;
}

bool KeyringSession::NameOwned(const std::string& name) const
{
	std::string out;
	return Run("gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m "
	           "org.freedesktop.DBus.NameHasOwner " +
	               name + " 2>/dev/null",
	           &out) == 0 &&
	       out.find("true") != std::string::npos;
}
