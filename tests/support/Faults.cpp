// The C library's allocation and write-side functions, defined again in the test executable so
// that the executable's own calls reach these first. Unless the calling thread armed a fault for
// it, each hands the call on: allocations to the sanitizer's allocator in a sanitizer build and
// to the C library's otherwise, everything else to the next definition of the function.

#include "Faults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <new>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>

// The bounds of the executable's code, from the linker.
extern "C" char __executable_start[];
extern "C" char etext[];

// The allocator behind these: the sanitizer's when one is loaded, else the C library's. Both
// are reached without dlsym, which allocates and frees itself.
extern "C" void* __interceptor_malloc(size_t) __attribute__((weak));
extern "C" void* __interceptor_calloc(size_t, size_t) __attribute__((weak));
extern "C" void* __interceptor_realloc(void*, size_t) __attribute__((weak));
extern "C" void __interceptor_free(void*) __attribute__((weak));
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

namespace {

enum SpanState
{
	kIdle,    // nothing armed
	kWaiting, // armed, counting once the variable is asked for
	kCounting,
	kEnded,
};

// Plain data only: reading it needs no initialisation and allocates nothing, so it is safe
// inside malloc on any thread.
struct ThreadFaults
{
	SpanState state;
	faults::Kind kind;
	long nth;
	long count;
	bool persistent;
	bool fired;
	int error;
	const char* variable;
	int asksLeft; // the asks for the variable until counting starts
	const char* suffix;
	int watched; // the descriptor whose close ends the span, or -1
	bool began;
	bool ended;
	int resolving;          // inside dlsym, whose allocations never fail
	void (*watcher)(void*); // run before each call of the kind, failing none
	void* watchData;
	bool watching; // inside the watcher
};

__thread ThreadFaults tFaults;

bool FromProgram(const void* caller)
{
	return caller >= (const void*)__executable_start && caller < (const void*)etext;
}

// Whether this call of the kind, made from caller, is to fail.
bool ShouldFail(faults::Kind kind, const void* caller)
{
	ThreadFaults& t = tFaults;
	if (t.state != kCounting || t.kind != kind || t.resolving > 0 || !FromProgram(caller))
		return false;
	if (t.watcher != NULL) {
		if (!t.watching) {
			t.count++;
			t.watching = true;
			t.watcher(t.watchData);
			t.watching = false;
		}
		return false;
	}
	t.count++;
	if (t.count == t.nth || (t.persistent && t.count > t.nth)) {
		t.fired = true;
		return true;
	}
	return false;
}

void* Next(const char* name)
{
	tFaults.resolving++;
	void* found = dlsym(RTLD_NEXT, name);
	tFaults.resolving--;
	if (found == NULL) {
		fprintf(stderr, "faults: no %s to hand calls on to\n", name);
		abort();
	}
	return found;
}

// The next definition of a function, looked up once.
#define NEXT(name, type)                                                                           \
	static std::atomic<type> next_##name{NULL};                                                    \
	type real_##name = next_##name.load(std::memory_order_acquire);                                \
	if (real_##name == NULL) {                                                                     \
		real_##name = (type)Next(#name);                                                           \
		next_##name.store(real_##name, std::memory_order_release);                                 \
	}

void* RealMalloc(size_t size)
{
	return __interceptor_malloc != NULL ? __interceptor_malloc(size) : __libc_malloc(size);
}

void* Allocate(size_t size, const void* caller)
{
	if (ShouldFail(faults::kAllocation, caller)) {
		errno = ENOMEM;
		return NULL;
	}
	return RealMalloc(size);
}

bool WriteFails(const void* caller)
{
	if (!ShouldFail(faults::kWrite, caller))
		return false;
	errno = tFaults.error;
	return true;
}

bool OpensForWriting(int flags)
{
	return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0;
}

bool EndsWith(const char* text, const char* suffix)
{
	size_t length = strlen(text);
	size_t suffixLength = strlen(suffix);
	return length >= suffixLength && strcmp(text + length - suffixLength, suffix) == 0;
}

// A read-only open of the watched file: its close ends the span.
void Opened(const char* path, int flags, int fd, const void* caller)
{
	ThreadFaults& t = tFaults;
	if (fd >= 0 && t.state == kCounting && t.suffix != NULL && t.watched < 0 && path != NULL &&
	    !OpensForWriting(flags) && FromProgram(caller) && EndsWith(path, t.suffix))
		t.watched = fd;
}

int Mode(int flags, va_list args)
{
	return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}

typedef int (*OpenFunction)(const char*, int, ...);
typedef int (*OpenAtFunction)(int, const char*, int, ...);

int DoOpen(OpenFunction real, const char* path, int flags, int mode, const void* caller)
{
	if (OpensForWriting(flags) && WriteFails(caller))
		return -1;
	int fd = real(path, flags, mode);
	Opened(path, flags, fd, caller);
	return fd;
}

int DoOpenAt(OpenAtFunction real, int at, const char* path, int flags, int mode, const void* caller)
{
	if (OpensForWriting(flags) && WriteFails(caller))
		return -1;
	int fd = real(at, path, flags, mode);
	Opened(path, flags, fd, caller);
	return fd;
}

} // namespace

// #pragma mark - arming

namespace faults {

void Arm(Kind kind, long nth, bool persistent, int error)
{
	ThreadFaults& t = tFaults;
	int resolving = t.resolving;
	t = ThreadFaults();
	t.resolving = resolving;
	t.state = kCounting;
	t.kind = kind;
	t.nth = nth;
	t.persistent = persistent;
	t.error = error;
	t.watched = -1;
}

void ArmBetween(Kind kind, long nth, const char* variable, const char* pathSuffix, bool persistent,
                int error, int ask)
{
	Arm(kind, nth, persistent, error);
	tFaults.state = kWaiting;
	tFaults.variable = variable;
	tFaults.asksLeft = ask;
	tFaults.suffix = pathSuffix;
}

void Watch(Kind kind, void (*watcher)(void*), void* data)
{
	Arm(kind, 0);
	tFaults.watcher = watcher;
	tFaults.watchData = data;
}

long Disarm()
{
	tFaults.state = kIdle;
	return tFaults.count;
}

bool Fired()
{
	return tFaults.fired;
}

long Counted()
{
	return tFaults.count;
}

bool SpanBegan()
{
	return tFaults.began;
}

bool SpanEnded()
{
	return tFaults.ended;
}

} // namespace faults

// #pragma mark - allocations

extern "C" void* malloc(size_t size) noexcept
{
	return Allocate(size, __builtin_return_address(0));
}

extern "C" void* calloc(size_t count, size_t size) noexcept
{
	if (ShouldFail(faults::kAllocation, __builtin_return_address(0))) {
		errno = ENOMEM;
		return NULL;
	}
	return __interceptor_calloc != NULL ? __interceptor_calloc(count, size)
	                                    : __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, size_t size) noexcept
{
	if (ShouldFail(faults::kAllocation, __builtin_return_address(0))) {
		errno = ENOMEM;
		return NULL;
	}
	return __interceptor_realloc != NULL ? __interceptor_realloc(p, size) : __libc_realloc(p, size);
}

extern "C" void free(void* p) noexcept
{
	if (__interceptor_free != NULL)
		__interceptor_free(p);
	else
		__libc_free(p);
}

// Defined here so that they allocate through malloc above, seen as the caller's allocation:
// the C library's own would call malloc from inside itself, and AddressSanitizer's would not
// call it at all.
extern "C" char* strdup(const char* text) noexcept
{
	size_t size = strlen(text) + 1;
	char* copy = (char*)Allocate(size, __builtin_return_address(0));
	if (copy != NULL)
		memcpy(copy, text, size);
	return copy;
}

extern "C" char* strndup(const char* text, size_t most) noexcept
{
	size_t length = strnlen(text, most);
	char* copy = (char*)Allocate(length + 1, __builtin_return_address(0));
	if (copy != NULL) {
		memcpy(copy, text, length);
		copy[length] = '\0';
	}
	return copy;
}

// The nothrow forms are what the program's `new (std::nothrow)` calls. They forward to the
// next definition, so that what they return is the C++ library's (or the sanitizer's) operator
// new memory and its operator delete, not defined here, stays its match.
typedef void* (*NothrowNewFunction)(size_t, const std::nothrow_t&);

void* operator new(size_t size, const std::nothrow_t& tag) noexcept
{
	if (ShouldFail(faults::kAllocation, __builtin_return_address(0)))
		return NULL;
	NEXT(_ZnwmRKSt9nothrow_t, NothrowNewFunction);
	return real__ZnwmRKSt9nothrow_t(size, tag);
}

void* operator new[](size_t size, const std::nothrow_t& tag) noexcept
{
	if (ShouldFail(faults::kAllocation, __builtin_return_address(0)))
		return NULL;
	NEXT(_ZnamRKSt9nothrow_t, NothrowNewFunction);
	return real__ZnamRKSt9nothrow_t(size, tag);
}

// libsodium's guarded allocation (the vault's keys, plain chunks and documents) is one of the
// program's allocations too. Defined here, it stands in front of the library's, which it calls
// for every call that is not to fail.
typedef void* (*SodiumMallocFunction)(size_t);

extern "C" void* sodium_malloc(size_t size)
{
	if (ShouldFail(faults::kAllocation, __builtin_return_address(0))) {
		errno = ENOMEM;
		return NULL;
	}
	NEXT(sodium_malloc, SodiumMallocFunction);
	return real_sodium_malloc(size);
}

// #pragma mark - the span's ends

typedef char* (*GetenvFunction)(const char*);

extern "C" char* getenv(const char* name) noexcept
{
	ThreadFaults& t = tFaults;
	if (t.state == kWaiting && t.resolving == 0 && FromProgram(__builtin_return_address(0)) &&
	    strcmp(name, t.variable) == 0 && --t.asksLeft <= 0) {
		t.state = kCounting;
		t.began = true;
	}
	NEXT(getenv, GetenvFunction);
	return real_getenv(name);
}

typedef int (*CloseFunction)(int);

extern "C" int close(int fd)
{
	NEXT(close, CloseFunction);
	int result = real_close(fd);
	ThreadFaults& t = tFaults;
	if (t.state == kCounting && t.watched >= 0 && fd == t.watched) {
		t.state = kEnded;
		t.ended = true;
		t.watched = -1;
	}
	return result;
}

// #pragma mark - write-side system calls

extern "C" int open(const char* path, int flags, ...)
{
	va_list args;
	va_start(args, flags);
	int mode = Mode(flags, args);
	va_end(args);
	NEXT(open, OpenFunction);
	return DoOpen(real_open, path, flags, mode, __builtin_return_address(0));
}

extern "C" int open64(const char* path, int flags, ...)
{
	va_list args;
	va_start(args, flags);
	int mode = Mode(flags, args);
	va_end(args);
	NEXT(open64, OpenFunction);
	return DoOpen(real_open64, path, flags, mode, __builtin_return_address(0));
}

extern "C" int openat(int at, const char* path, int flags, ...)
{
	va_list args;
	va_start(args, flags);
	int mode = Mode(flags, args);
	va_end(args);
	NEXT(openat, OpenAtFunction);
	return DoOpenAt(real_openat, at, path, flags, mode, __builtin_return_address(0));
}

extern "C" int openat64(int at, const char* path, int flags, ...)
{
	va_list args;
	va_start(args, flags);
	int mode = Mode(flags, args);
	va_end(args);
	NEXT(openat64, OpenAtFunction);
	return DoOpenAt(real_openat64, at, path, flags, mode, __builtin_return_address(0));
}

typedef ssize_t (*PwriteFunction)(int, const void*, size_t, off_t);
typedef ssize_t (*WriteFunction)(int, const void*, size_t);
typedef int (*FdFunction)(int);
typedef int (*TruncateFunction)(int, off_t);
typedef int (*ChmodFunction)(int, mode_t);
typedef int (*SetxattrFunction)(int, const char*, const void*, size_t, int);
typedef int (*RenameFunction)(const char*, const char*);
typedef int (*RenameAtFunction)(int, const char*, int, const char*);
typedef int (*RenameAt2Function)(int, const char*, int, const char*, unsigned int);

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t size, off_t position)
{
	if (WriteFails(__builtin_return_address(0)))
		return -1;
	NEXT(pwrite, PwriteFunction);
	return real_pwrite(fd, buffer, size, position);
}

extern "C" ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t position)
{
	if (WriteFails(__builtin_return_address(0)))
		return -1;
	NEXT(pwrite64, PwriteFunction);
	return real_pwrite64(fd, buffer, size, position);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t size)
{
	// Only files: a pipe or a terminal (a message to standard error) is no write to the disk.
	const void* caller = __builtin_return_address(0);
	struct stat info;
	if (tFaults.state == kCounting && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
	    WriteFails(caller))
		return -1;
	NEXT(write, WriteFunction);
	return real_write(fd, buffer, size);
}

extern "C" int ftruncate(int fd, off_t size) noexcept
{
	if (WriteFails(__builtin_return_address(0)))
		return -1;
	NEXT(ftruncate, TruncateFunction);
	return real_ftruncate(fd, size);
}

extern "C" int fchmod(int fd, mode_t mode) noexcept
{
	if (WriteFails(__builtin_return_address(0)))
		return -1;
	NEXT(fchmod, ChmodFunction);
	return real_fchmod(fd, mode);
}

extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size,
                         int flags) noexcept
{
	if (WriteFails(__builtin_return_address(0)))
		return -1;
	NEXT(fsetxattr, SetxattrFunction);
	return real_fsetxattr(fd, name, value, size, flags);
}

extern "C" int fsync(int fd)
{
	if (WriteFails(__builtin_return_address(0)))
		return -1;
	NEXT(fsync, FdFunction);
	return real_fsync(fd);
}

extern "C" int fdatasync(int fd)
{
	if (WriteFails(__builtin_return_address(0)))
		return -1;
	NEXT(fdatasync, FdFunction);
	return real_fdatasync(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept
{
	if (WriteFails(__builtin_return_address(0)))
		return -1;
	NEXT(rename, RenameFunction);
	return real_rename(from, to);
}

extern "C" int renameat(int fromAt, const char* from, int toAt, const char* to) noexcept
{
	if (WriteFails(__builtin_return_address(0)))
		return -1;
	NEXT(renameat, RenameAtFunction);
	return real_renameat(fromAt, from, toAt, to);
}

extern "C" int renameat2(int fromAt, const char* from, int toAt, const char* to,
                         unsigned int flags) noexcept
{
	if (WriteFails(__builtin_return_address(0)))
		return -1;
	NEXT(renameat2, RenameAt2Function);
	return real_renameat2(fromAt, from, toAt, to, flags);
}

extern "C" int link(const char* from, const char* to) noexcept
{
	if (WriteFails(__builtin_return_address(0)))
		return -1;
	NEXT(link, RenameFunction);
	return real_link(from, to);
}
