#include "LaunchGuard.h"

#include <AppDefs.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>
#include <Window.h>

#include "Display.h"
#include "DisplayHook.h"
#include "LooperPrivate.h"
#include "WindowList.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// How long a later start keeps trying to reach the copy that holds the lock. A copy that has
// just taken the lock listens within milliseconds, and an answer takes less than that; the
// rest is room for a loaded machine.
const int kAnswerWaitMs = 3000;
const int kRetryMs = 20;
// How long the running copy waits for the bytes of a request it accepted.
const int kRequestWaitMs = 500;
const size_t kMaxRequest = 4096;
const size_t kMaxToken = 512;

// The request: this line, then "key=value" lines, then an empty line. The answer: "ok\n" once
// the request was posted to the application.
const char* const kRequestHead = "activate\n";
const char* const kAnswer = "ok\n";
const char* const kTokenKey = "activation_token";
const char* const kStartupKey = "startup_id";

int64 NowMs()
{
	using namespace std::chrono;
	return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

uint64 Fnv1a(const std::string& bytes)
{
	uint64 hash = 14695981039346656037ull;
	for (unsigned char c : bytes) {
		hash ^= c;
		hash *= 1099511628211ull;
	}
	return hash;
}

// Owned by the user, a folder itself (not a link to one), closed to group and others.
bool IsPrivateFolder(const std::string& path)
{
	struct stat info;
	if (lstat(path.c_str(), &info) != 0)
		return false;
	return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

// /tmp/wrennick-<uid>, made when missing. /tmp is sticky: nobody else can replace a folder
// the user owns there; one that someone else made is never used.
bool FallbackFolder(std::string* folder)
{
	char path[64];
	snprintf(path, sizeof(path), "/tmp/wrennick-%lu", (unsigned long)getuid());
	if (mkdir(path, 0700) != 0 && errno != EEXIST)
		return false;
	struct stat info;
	if (lstat(path, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
		return false;
	if ((info.st_mode & 077) != 0 && chmod(path, 0700) != 0)
		return false;
	*folder = path;
	return IsPrivateFolder(*folder);
}

// The settings folder as the program finds it, with links resolved, so that two spellings of
// one folder meet.
std::string SettingsFolder()
{
	BPath path;
	if (find_directory(B_USER_SETTINGS_DIRECTORY, &path) != B_OK || path.Path() == NULL)
		return std::string();
	char* real = realpath(path.Path(), NULL);
	std::string folder = real != NULL ? real : path.Path();
	free(real);
	return folder;
}

// A token is passed on only when it is plain printable ASCII of sane length: it ends up in a
// message to the display server.
bool IsCleanToken(const char* token)
{
	if (token == NULL)
		return false;
	size_t length = strlen(token);
	if (length == 0 || length > kMaxToken)
		return false;
	for (size_t i = 0; i < length; i++) {
		if (token[i] < 0x21 || token[i] > 0x7e)
			return false;
	}
	return true;
}

std::string Request()
{
	std::string request = kRequestHead;
	const char* token = getenv("XDG_ACTIVATION_TOKEN");
	if (IsCleanToken(token))
		request += std::string(kTokenKey) + "=" + token + "\n";
	const char* startup = getenv("DESKTOP_STARTUP_ID");
	if (IsCleanToken(startup))
		request += std::string(kStartupKey) + "=" + startup + "\n";
	return request + "\n";
}

bool FillAddress(const std::string& path, struct sockaddr_un* address)
{
	memset(address, 0, sizeof(*address));
	address->sun_family = AF_UNIX;
	if (path.size() >= sizeof(address->sun_path))
		return false;
	memcpy(address->sun_path, path.c_str(), path.size() + 1);
	return true;
}

bool PeerIsUser(int fd)
{
	struct ucred credentials;
	socklen_t length = sizeof(credentials);
	if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
		return false;
	return credentials.uid == getuid();
}

// Waits up to the deadline for fd to be readable; false when the time is up.
bool WaitReadable(int fd, int64 deadline)
{
	for (;;) {
		int64 left = deadline - NowMs();
		if (left <= 0)
			return false;
		struct pollfd p = {fd, POLLIN, 0};
		int ready = poll(&p, 1, (int)left);
		if (ready > 0)
			return true;
		if (ready < 0 && errno != EINTR)
			return false;
	}
}

// The socket the running copy listens on. Whatever is at the path was left by a copy that is
// gone: the caller holds the lock.
int ListenAt(const std::string& path)
{
	struct sockaddr_un address;
	if (!FillAddress(path, &address))
		return -1;
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (fd < 0)
		return -1;
	unlink(path.c_str());
	// The folder is closed to others already; the socket itself is the owner's only too.
	if (bind(fd, (struct sockaddr*)&address, sizeof(address)) != 0 ||
	    chmod(path.c_str(), 0600) != 0 || listen(fd, 16) != 0) {
		close(fd);
		unlink(path.c_str());
		return -1;
	}
	return fd;
}

// Hands the request to the copy listening at path: true when it answered before the deadline.
bool Ask(const std::string& path, const std::string& request, int64 deadline)
{
	struct sockaddr_un address;
	if (!FillAddress(path, &address))
		return false;
	// Non-blocking, so that a copy that is stopped with a full backlog cannot hold us.
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (fd < 0)
		return false;
	bool answered = false;
	if (connect(fd, (struct sockaddr*)&address, sizeof(address)) == 0 && PeerIsUser(fd) &&
	    send(fd, request.data(), request.size(), MSG_NOSIGNAL) == (ssize_t)request.size()) {
		std::string answer;
		while (answer.size() < strlen(kAnswer) && WaitReadable(fd, deadline)) {
			char buffer[16];
			ssize_t n = read(fd, buffer, sizeof(buffer));
			if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN)))
				break;
			if (n > 0)
				answer.append(buffer, n);
		}
		answered = answer == kAnswer;
	}
	close(fd);
	return answered;
}

// The value of "key=" in the request's lines, empty when absent or not clean.
std::string ValueOf(const std::string& request, const char* key)
{
	std::string prefix = "\n" + std::string(key) + "=";
	size_t start = request.find(prefix);
	if (start == std::string::npos)
		return std::string();
	start += prefix.size();
	size_t end = request.find('\n', start);
	if (end == std::string::npos)
		return std::string();
	std::string value = request.substr(start, end - start);
	return IsCleanToken(value.c_str()) ? value : std::string();
}

} // namespace

bool LaunchGuard::PathsFor(const char* signature, std::string* lockPath, std::string* socketPath)
{
	std::string key = std::string(signature != NULL ? signature : "");
	key += '\0';
	key += SettingsFolder();
	char name[64];
	snprintf(name, sizeof(name), "wrennick-%016llx", (unsigned long long)Fnv1a(key));

	std::vector<std::string> folders;
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime != NULL && runtime[0] == '/' && IsPrivateFolder(runtime))
		folders.push_back(runtime);
	std::string fallback;
	if (FallbackFolder(&fallback))
		folders.push_back(fallback);
	// A runtime folder whose path leaves no room for a socket name gives way to the fallback.
	struct sockaddr_un address;
	for (const std::string& folder : folders) {
		std::string base = folder + "/" + name;
		if (base.size() + strlen(".sock") >= sizeof(address.sun_path))
			continue;
		*lockPath = base + ".lock";
		*socketPath = base + ".sock";
		return true;
	}
	return false;
}

LaunchGuard::outcome LaunchGuard::Claim(const char* signature, int32 applicationToken,
                                        LaunchGuard** guard)
{
	*guard = NULL;
	std::string lockPath, socketPath;
	if (!PathsFor(signature, &lockPath, &socketPath)) {
		fprintf(stderr, "wrennick: no private folder for the launch lock; another copy may "
		                "start beside this one\n");
		return LAUNCH_RUN;
	}
	int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (lockFd < 0) {
		fprintf(stderr, "wrennick: cannot open the launch lock %s: %s\n", lockPath.c_str(),
		        strerror(errno));
		return LAUNCH_RUN;
	}
	fchmod(lockFd, 0600);

	std::string request = Request();
	int64 deadline = NowMs() + kAnswerWaitMs;
	for (;;) {
		if (flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
			int listenFd = ListenAt(socketPath);
			// Without a socket the lock is still kept: a second copy must not write the state
			// beside this one.
			if (listenFd < 0)
				fprintf(stderr, "wrennick: cannot listen at %s: %s\n", socketPath.c_str(),
				        strerror(errno));
			*guard = new (std::nothrow) LaunchGuard(lockFd, listenFd, socketPath, applicationToken);
			if (*guard == NULL) {
				if (listenFd >= 0) {
					close(listenFd);
					unlink(socketPath.c_str());
				}
				close(lockFd);
			}
			return LAUNCH_RUN;
		}
		if (errno != EWOULDBLOCK && errno != EINTR) {
			fprintf(stderr, "wrennick: cannot take the launch lock: %s\n", strerror(errno));
			close(lockFd);
			return LAUNCH_RUN;
		}
		if (Ask(socketPath, request, deadline)) {
			close(lockFd);
			return LAUNCH_HANDED_OVER;
		}
		if (NowMs() >= deadline) {
			close(lockFd);
			return LAUNCH_NO_ANSWER;
		}
		// The copy that holds the lock is starting, or is on its way out.
		usleep(kRetryMs * 1000);
	}
}

LaunchGuard* LaunchGuard::ClaimOrExit(const char* signature, int32 applicationToken)
{
	LaunchGuard* guard = NULL;
	switch (Claim(signature, applicationToken, &guard)) {
	case LAUNCH_RUN:
		return guard;
	case LAUNCH_HANDED_OVER:
		exit(0);
	case LAUNCH_NO_ANSWER:
		break;
	}
	fprintf(stderr, "wrennick: a running copy holds the launch lock but does not answer\n");
	display::Open();
	display::ShowNotice("Wrennick is already running, but it does not answer.\n\n"
	                    "End the running copy of Wrennick, then start it again.");
	display::Close();
	exit(1);
}

LaunchGuard::LaunchGuard(int lockFd, int listenFd, const std::string& socketPath,
                         int32 applicationToken)
    : fLockFd(lockFd), fListenFd(listenFd), fStopFd(-1), fSocketPath(socketPath),
      fApplicationToken(applicationToken)
{
	if (fListenFd < 0)
		return;
	fStopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	if (fStopFd < 0) {
		close(fListenFd);
		fListenFd = -1;
		unlink(fSocketPath.c_str());
		return;
	}
	fListener = std::thread([this] { Listen(); });
}

LaunchGuard::~LaunchGuard()
{
	if (fListener.joinable()) {
		uint64_t one = 1;
		ssize_t ignored = write(fStopFd, &one, sizeof(one));
		(void)ignored;
		fListener.join();
	}
	if (fStopFd >= 0)
		close(fStopFd);
	// The socket goes before the lock, so that whoever takes the lock next finds no socket of
	// ours to mistake for a live one.
	if (fListenFd >= 0) {
		close(fListenFd);
		unlink(fSocketPath.c_str());
	}
	close(fLockFd);
}

void LaunchGuard::Listen()
{
	for (;;) {
		struct pollfd fds[2] = {{fListenFd, POLLIN, 0}, {fStopFd, POLLIN, 0}};
		int ready = poll(fds, 2, -1);
		if (ready < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		if (fds[1].revents != 0)
			return;
		if (fds[0].revents == 0)
			continue;
		int connection = accept4(fListenFd, NULL, NULL, SOCK_CLOEXEC | SOCK_NONBLOCK);
		if (connection < 0)
			continue;
		Answer(connection);
		close(connection);
	}
}

void LaunchGuard::Answer(int connection)
{
	if (!PeerIsUser(connection))
		return;
	std::string request;
	int64 deadline = NowMs() + kRequestWaitMs;
	while (request.find("\n\n") == std::string::npos) {
		if (request.size() > kMaxRequest || !WaitReadable(connection, deadline))
			return;
		char buffer[512];
		ssize_t n = read(connection, buffer, sizeof(buffer));
		if (n == 0)
			return;
		if (n < 0) {
			if (errno == EINTR || errno == EAGAIN)
				continue;
			return;
		}
		request.append(buffer, n);
	}
	if (request.compare(0, strlen(kRequestHead), kRequestHead) != 0)
		return;
	BMessage* message = new (std::nothrow) BMessage(B_SILENT_RELAUNCH);
	if (message == NULL)
		return;
	// The request's own head line ends with the line feed the keys are searched after.
	std::string token = ValueOf(request, kTokenKey);
	std::string startup = ValueOf(request, kStartupKey);
	if (!token.empty())
		message->AddString(kTokenKey, token.c_str());
	if (!startup.empty())
		message->AddString(kStartupKey, startup.c_str());
	// An application that is going cannot take it: no answer, and the later start retries
	// until the lock is free.
	if (BLooperPrivate::Post(fApplicationToken, message) != B_OK)
		return;
	ssize_t ignored = send(connection, kAnswer, strlen(kAnswer), MSG_NOSIGNAL);
	(void)ignored;
}

void LaunchGuard::BringWindowsToFront(const BMessage* request)
{
	const char* token = NULL;
	const char* startup = NULL;
	if (request != NULL) {
		request->FindString(kTokenKey, &token);
		request->FindString(kStartupKey, &startup);
	}
	// The shown windows, the last-created first.
	std::vector<int32> shown;
	std::vector<int32> open = window_list::OpenTokens();
	for (size_t i = open.size(); i-- > 0;) {
		BLooper* looper = BLooperPrivate::LockLooper(open[i]);
		if (looper == NULL)
			continue;
		BWindow* window = dynamic_cast<BWindow*>(looper);
		if (window != NULL && !window->IsHidden())
			shown.push_back(open[i]);
		looper->Unlock();
	}
	for (size_t i = 0; i < shown.size(); i++) {
		BLooper* looper = BLooperPrivate::LockLooper(shown[i]);
		BWindow* window = dynamic_cast<BWindow*>(looper);
		if (window != NULL) {
			// The launcher's tokens let the desktop accept the activation of the window that
			// ends in front.
			bool last = i + 1 == shown.size();
			display::WindowRelaunchActivate(display::PeerOf(window),
			                                last && token != NULL ? token : "",
			                                last && startup != NULL ? startup : "");
		}
		if (looper != NULL)
			looper->Unlock();
	}
}
