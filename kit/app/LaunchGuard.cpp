#include "LaunchGuard.h"

#include <AppDefs.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>
#include <Window.h>

#include "Display.h"
#include "DisplayHook.h"
#include "LooperPrivate.h"
#include "ProcessGuard.h"
#include "WindowList.h"

#include <algorithm>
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
const int kAnswerWaitMs = 1500;
const int kRetryMs = 20;
// When a start whose running copy does not answer ends by itself, counted from its first try:
// its notice stays until then, but at least the shorter time, however slowly the display
// opened.
const int kNoAnswerEndMs = 4000;
const int kNoAnswerNoticeMinMs = 1500;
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

// Where the lock and the socket go: a folder of the application's own, open.
struct Place
{
	int folder = -1;
	std::string path;
	bool inRuntimeFolder = false;
};

// A folder nobody but the user and root can have made or changed.
bool TrustedOwner(const struct stat& info)
{
	return info.st_uid == getuid() || info.st_uid == 0;
}

// Whether users other than the folder's owner may rename or remove what is in it: it is open
// to their writing and not sticky (in a sticky folder only an entry's owner may).
bool OthersMayReplaceEntries(const struct stat& info)
{
	return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0;
}

// Opens the folder at an absolute path one name at a time from the root, never through a link,
// so that the handle leads where the checks looked: every folder on the way is the user's or
// root's, and none lets anyone else replace the next one, nor what the folder itself holds.
// -1 when it cannot be had so. The handle only leads (O_PATH): a folder on the way may be
// closed to reading.
int OpenTrusted(const std::string& path)
{
	if (path.empty() || path[0] != '/')
		return -1;
	int fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
	struct stat above;
	if (fd < 0 || fstat(fd, &above) != 0 || !TrustedOwner(above)) {
		if (fd >= 0)
			close(fd);
		return -1;
	}
	size_t start = 1;
	while (start < path.size()) {
		size_t end = path.find('/', start);
		if (end == std::string::npos)
			end = path.size();
		std::string name = path.substr(start, end - start);
		start = end + 1;
		if (name.empty() || name == ".")
			continue;
		int next = name == ".."
		               ? -1
		               : openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		close(fd);
		fd = next;
		struct stat info;
		if (fd < 0 || fstat(fd, &info) != 0 || !TrustedOwner(info) ||
		    OthersMayReplaceEntries(above)) {
			if (fd >= 0)
				close(fd);
			return -1;
		}
		above = info;
	}
	if (OthersMayReplaceEntries(above)) {
		close(fd);
		return -1;
	}
	return fd;
}

// Makes what is missing of an absolute path, each folder closed to others (as the XDG rules
// ask of the folders they name). Whatever is found is checked afterwards, not here.
void MakeFolders(const std::string& path)
{
	for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
		mkdir(path.substr(0, end).c_str(), 0700);
		if (end == std::string::npos)
			return;
	}
}

// The base folder a variable or a default names, opened through OpenTrusted after its links
// (the user's own set-up, such as a cache folder on another disk) are resolved; -1 when the
// name is not absolute or the folder cannot be trusted. *resolved gets its real path.
int OpenBase(const std::string& path, bool make, std::string* resolved)
{
	if (path.empty() || path[0] != '/')
		return -1;
	if (make)
		MakeFolders(path);
	char* real = realpath(path.c_str(), NULL);
	if (real == NULL)
		return -1;
	*resolved = real;
	free(real);
	return OpenTrusted(*resolved);
}

// The application's own folder in the base: made 0700 when missing, and used only when it is a
// folder of the user's (not a link) that nobody else may enter.
int OpenOwnFolder(int base, const std::string& name)
{
	if (mkdirat(base, name.c_str(), 0700) != 0 && errno != EEXIST)
		return -1;
	int fd = openat(base, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
	struct stat info;
	if (fd < 0 || fstat(fd, &info) != 0 || info.st_uid != getuid() ||
	    ((info.st_mode & 077) != 0 && fchmod(fd, 0700) != 0)) {
		if (fd >= 0)
			close(fd);
		return -1;
	}
	return fd;
}

// The name of the application's folder: the signature without its type, in characters that
// are safe in a file name ("x-vnd.Vendor-App").
std::string FolderName(const char* signature)
{
	std::string name = signature != NULL ? signature : "";
	name = name.substr(name.find('/') + 1);
	for (char& c : name) {
		bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
		             c == '.' || c == '-' || c == '_';
		if (!plain)
			c = '_';
	}
	if (name.empty() || name[0] == '.')
		name = "application" + name;
	return name;
}

// $XDG_RUNTIME_DIR when it is the user's alone, as the XDG rules promise it is; else the
// user's cache folder ($XDG_CACHE_HOME, or ~/.cache), which only the user can change. Never a
// shared folder such as /tmp, where another user could have made the folder first.
bool FindPlace(const char* signature, Place* place)
{
	std::string name = FolderName(signature);
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime != NULL && runtime[0] == '/') {
		std::string resolved;
		int base = OpenBase(runtime, false, &resolved);
		struct stat info;
		if (base >= 0 && fstat(base, &info) == 0 && info.st_uid == getuid() &&
		    (info.st_mode & 077) == 0) {
			place->folder = OpenOwnFolder(base, name);
			place->path = resolved + "/" + name;
			place->inRuntimeFolder = true;
		}
		if (base >= 0)
			close(base);
		if (place->folder >= 0)
			return true;
	}
	const char* cache = getenv("XDG_CACHE_HOME");
	const char* home = getenv("HOME");
	std::string cachePath;
	if (cache != NULL && cache[0] == '/')
		cachePath = cache;
	else if (home != NULL && home[0] == '/')
		cachePath = std::string(home) + "/.cache";
	std::string resolved;
	int base = OpenBase(cachePath, true, &resolved);
	if (base < 0)
		return false;
	place->folder = OpenOwnFolder(base, name);
	place->path = resolved + "/" + name;
	place->inRuntimeFolder = false;
	close(base);
	return place->folder >= 0;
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

// The name the lock and the socket share: one for each signature and settings folder. A cache
// folder may be shared by several machines (a home on the network), whose copies cannot reach
// each other's sockets: there it is one for each machine too.
std::string FileStem(const char* signature, const Place& place)
{
	std::string key = std::string(signature != NULL ? signature : "");
	key += '\0';
	key += SettingsFolder();
	if (!place.inRuntimeFolder) {
		char host[256] = "";
		gethostname(host, sizeof(host) - 1);
		key += '\0';
		key += host;
	}
	char stem[32];
	snprintf(stem, sizeof(stem), "%016llx", (unsigned long long)Fnv1a(key));
	return stem;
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

// The address of the socket of that name in the folder. Through the process's own handle of
// the folder (/proc/self/fd/N), which leads only where the checked handle does and is short
// whatever the folder's path, which could not be bound to past 107 bytes; through the path
// when /proc is not there. False when neither fits.
bool AddressOf(int folder, const std::string& folderPath, const std::string& name,
               struct sockaddr_un* address)
{
	char viaHandle[64];
	snprintf(viaHandle, sizeof(viaHandle), "/proc/self/fd/%d", folder);
	struct stat there, here;
	std::string path = folderPath + "/" + name;
	if (stat(viaHandle, &there) == 0 && fstat(folder, &here) == 0 && there.st_dev == here.st_dev &&
	    there.st_ino == here.st_ino)
		path = std::string(viaHandle) + "/" + name;
	memset(address, 0, sizeof(*address));
	address->sun_family = AF_UNIX;
	if (path.size() >= sizeof(address->sun_path)) {
		errno = ENAMETOOLONG;
		return false;
	}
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

// The socket the running copy listens on. Whatever has its name was left by a copy that is
// gone: the caller holds the lock.
int ListenAt(const Place& place, const std::string& name)
{
	struct sockaddr_un address;
	if (!AddressOf(place.folder, place.path, name, &address))
		return -1;
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (fd < 0)
		return -1;
	unlinkat(place.folder, name.c_str(), 0);
	// The folder is closed to others already; the socket itself is the owner's only too.
	if (bind(fd, (struct sockaddr*)&address, sizeof(address)) != 0 ||
	    fchmodat(place.folder, name.c_str(), 0600, 0) != 0 || listen(fd, 16) != 0) {
		close(fd);
		unlinkat(place.folder, name.c_str(), 0);
		return -1;
	}
	return fd;
}

// Hands the request to the copy listening on the socket of that name: true when it answered
// before the deadline.
bool Ask(const Place& place, const std::string& name, const std::string& request, int64 deadline)
{
	struct sockaddr_un address;
	if (!AddressOf(place.folder, place.path, name, &address))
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

int LaunchGuard::OpenFolder(const char* signature, std::string* path)
{
	Place place;
	if (!FindPlace(signature, &place))
		return -1;
	*path = place.path;
	return place.folder;
}

LaunchGuard::outcome LaunchGuard::Claim(const char* signature, int32 applicationToken,
                                        LaunchGuard** guard)
{
	*guard = NULL;
	const char* program = process_guard::ProgramName();
	Place place;
	if (!FindPlace(signature, &place)) {
		fprintf(stderr,
		        "%s: no private folder for the launch lock (XDG_RUNTIME_DIR is not one of "
		        "yours alone, and neither is the cache folder); not starting, so that no second "
		        "copy runs beside the first\n",
		        program);
		return LAUNCH_NO_LOCK;
	}
	std::string stem = FileStem(signature, place);
	std::string lockName = stem + ".lock";
	std::string socketName = stem + ".sock";
	int lockFd =
	    openat(place.folder, lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (lockFd < 0) {
		fprintf(stderr, "%s: cannot open the launch lock %s/%s: %s\n", program, place.path.c_str(),
		        lockName.c_str(), strerror(errno));
		close(place.folder);
		return LAUNCH_NO_LOCK;
	}
	fchmod(lockFd, 0600);

	std::string request = Request();
	int64 deadline = NowMs() + kAnswerWaitMs;
	outcome result = LAUNCH_NO_ANSWER;
	for (;;) {
		if (flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
			int listenFd = ListenAt(place, socketName);
			// Without a socket the lock is still kept: a second copy must not write the state
			// beside this one.
			if (listenFd < 0)
				fprintf(stderr, "%s: cannot listen at %s/%s: %s\n", program, place.path.c_str(),
				        socketName.c_str(), strerror(errno));
			// Memory that runs out here ends the process (process_guard): never unguarded.
			*guard = new LaunchGuard(place.folder, lockFd, listenFd, socketName, applicationToken);
			return LAUNCH_RUN;
		}
		if (errno != EWOULDBLOCK && errno != EINTR) {
			fprintf(stderr, "%s: cannot take the launch lock: %s\n", program, strerror(errno));
			result = LAUNCH_NO_LOCK;
			break;
		}
		if (Ask(place, socketName, request, deadline)) {
			result = LAUNCH_HANDED_OVER;
			break;
		}
		if (NowMs() >= deadline) {
			fprintf(stderr, "%s: a running copy holds the launch lock but does not answer\n",
			        program);
			break;
		}
		// The copy that holds the lock is starting, or is on its way out.
		usleep(kRetryMs * 1000);
	}
	close(lockFd);
	close(place.folder);
	return result;
}

LaunchGuard* LaunchGuard::ClaimOrExit(const char* signature, int32 applicationToken)
{
	LaunchGuard* guard = NULL;
	int64 began = NowMs();
	switch (Claim(signature, applicationToken, &guard)) {
	case LAUNCH_RUN:
		return guard;
	case LAUNCH_HANDED_OVER:
		exit(0);
	case LAUNCH_NO_ANSWER:
		// Told for a few seconds, then this start ends by itself: it is not needed, and a
		// launcher may be waiting for it.
		display::Open();
		display::ShowNotice(
		    "%1 is already running, but it does not answer.\n\n"
		    "End the running copy of %1, then start it again.",
		    (int)std::max<int64>(kNoAnswerNoticeMinMs, began + kNoAnswerEndMs - NowMs()));
		break;
	case LAUNCH_NO_LOCK:
		display::Open();
		display::ShowNotice("%1 did not start: it found no private folder for the lock that "
		                    "keeps a second copy from running beside the first, where the two "
		                    "would overwrite each other's changes.\n\n"
		                    "Make sure that the folder named by XDG_RUNTIME_DIR, or else your "
		                    "cache folder (~/.cache), belongs to you and is closed to others.",
		                    0);
		break;
	}
	display::Close();
	exit(1);
}

LaunchGuard::LaunchGuard(int folderFd, int lockFd, int listenFd, const std::string& socketName,
                         int32 applicationToken)
    : fFolderFd(folderFd), fLockFd(lockFd), fListenFd(listenFd), fStopFd(-1),
      fSocketName(socketName), fApplicationToken(applicationToken)
{
	if (fListenFd < 0)
		return;
	fStopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	if (fStopFd < 0) {
		close(fListenFd);
		fListenFd = -1;
		unlinkat(fFolderFd, fSocketName.c_str(), 0);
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
		unlinkat(fFolderFd, fSocketName.c_str(), 0);
	}
	close(fLockFd);
	close(fFolderFd);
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
