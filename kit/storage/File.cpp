#include "File.h"

#include "StorageErrors.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

// Files the kit creates hold the program's secrets: readable by their owner only.
static const mode_t CREATION_MODE = 0600;
static const size_t BUFFER_SIZE = 64 * 1024;

// The file's own buffer. It holds either bytes read ahead of the position (not dirty) or bytes
// written but not yet handed to the system (dirty), never both; base is where its first byte
// belongs in the file. The position is kept here, not in the descriptor, since what is
// buffered moves it without a system call.
class BFile::Buffer
{
public:
	char data[BUFFER_SIZE];
	off_t base = 0;
	size_t length = 0;
	bool dirty = false;
	off_t position = 0;
	// The first write that failed. Kept, so that nothing later reports the file as written.
	status_t error = B_OK;

	bool Holds(off_t at) const { return !dirty && at >= base && at < base + (off_t)length; }
};

// One read, retried when a signal interrupts it.
static ssize_t read_once(int fd, void* buffer, size_t size, off_t position)
{
	ssize_t result;
	do
		result = pread(fd, buffer, size, position);
	while (result < 0 && errno == EINTR);
	return result < 0 ? status_for_errno(errno) : result;
}

// Reads until size bytes or the end of the file; what was read, or an error when nothing was.
static ssize_t read_fully(int fd, void* buffer, size_t size, off_t position)
{
	size_t done = 0;
	while (done < size) {
		ssize_t result = read_once(fd, (char*)buffer + done, size - done, position + done);
		if (result < 0)
			return done > 0 ? (ssize_t)done : result;
		if (result == 0)
			break;
		done += result;
	}
	return done;
}

// Writes all of it, however many calls the system needs.
static status_t write_fully(int fd, const void* buffer, size_t size, off_t position)
{
	size_t done = 0;
	while (done < size) {
		ssize_t result = pwrite(fd, (const char*)buffer + done, size - done, position + done);
		if (result < 0 && errno == EINTR)
			continue;
		if (result < 0)
			return status_for_errno(errno);
		if (result == 0)
			return B_IO_ERROR;
		done += result;
	}
	return B_OK;
}

BFile::BFile() : fBuffer(NULL), fMode(0) {}

BFile::BFile(const char* path, uint32 openMode) : fBuffer(NULL), fMode(0)
{
	SetTo(path, openMode);
}

BFile::~BFile()
{
	Unset();
}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
	Unset();
	if (path == NULL || path[0] == '\0')
		return fCStatus = B_BAD_VALUE;

	int flags = O_CLOEXEC;
	switch (openMode & 0x3) {
	case B_READ_ONLY:
		flags |= O_RDONLY;
		break;
	case B_WRITE_ONLY:
		flags |= O_WRONLY;
		break;
	case B_READ_WRITE:
		flags |= O_RDWR;
		break;
	default:
		return fCStatus = B_BAD_VALUE;
	}
	if (openMode & B_CREATE_FILE)
		flags |= O_CREAT;
	if (openMode & B_ERASE_FILE)
		flags |= O_TRUNC;
	if (openMode & B_FAIL_IF_EXISTS)
		flags |= O_CREAT | O_EXCL; // failing if it exists only means something when creating

	// Made before the open, which may create the file: a file created and then given up for
	// want of memory would stay behind.
	fBuffer = new (std::nothrow) Buffer;
	if (fBuffer == NULL)
		return fCStatus = B_NO_MEMORY;

	// Opening a FIFO or a device waits for its other end; nothing here may block, so the open
	// does not, and only a regular file goes back to blocking reads and writes.
	do
		fFd = open(path, flags | O_NONBLOCK, CREATION_MODE);
	while (fFd < 0 && errno == EINTR);
	if (fFd < 0) {
		delete fBuffer;
		fBuffer = NULL;
		return fCStatus = status_for_errno(errno);
	}

	struct stat info;
	status_t status = B_OK;
	if (fstat(fFd, &info) != 0)
		status = status_for_errno(errno);
	else if (S_ISDIR(info.st_mode))
		status = B_IS_A_DIRECTORY;
	else if (S_ISREG(info.st_mode) && fcntl(fFd, F_SETFL, fcntl(fFd, F_GETFL) & ~O_NONBLOCK) != 0)
		status = status_for_errno(errno);
	if (status != B_OK) {
		delete fBuffer;
		fBuffer = NULL;
		BNode::Unset();
		return fCStatus = status;
	}

	fMode = openMode;
	return fCStatus = B_OK;
}

void BFile::Unset()
{
	if (fBuffer != NULL && fCStatus == B_OK)
		Flush();
	delete fBuffer;
	fBuffer = NULL;
	fMode = 0;
	BNode::Unset();
}

bool BFile::IsReadable() const
{
	return fCStatus == B_OK && (fMode & 0x3) != B_WRITE_ONLY;
}

bool BFile::IsWritable() const
{
	return fCStatus == B_OK && (fMode & 0x3) != B_READ_ONLY;
}

ssize_t BFile::Read(void* buffer, size_t size)
{
	if (fCStatus != B_OK)
		return fCStatus;
	if (!IsReadable())
		return B_NOT_ALLOWED;
	if (buffer == NULL && size > 0)
		return B_BAD_VALUE;
	Buffer& b = *fBuffer;
	if (b.dirty) {
		status_t status = Flush();
		if (status != B_OK)
			return status;
	}

	char* out = (char*)buffer;
	size_t done = 0;
	while (done < size) {
		if (b.Holds(b.position)) {
			size_t n = b.base + b.length - b.position;
			if (n > size - done)
				n = size - done;
			memcpy(out + done, b.data + (b.position - b.base), n);
			done += n;
			b.position += n;
			continue;
		}
		// A request as large as the buffer gains nothing from it.
		if (size - done >= BUFFER_SIZE) {
			ssize_t result = read_fully(fFd, out + done, size - done, b.position);
			if (result < 0)
				return done > 0 ? (ssize_t)done : result;
			done += result;
			b.position += result;
			break;
		}
		ssize_t result = read_once(fFd, b.data, BUFFER_SIZE, b.position);
		if (result < 0)
			return done > 0 ? (ssize_t)done : result;
		if (result == 0)
			break;
		b.base = b.position;
		b.length = result;
	}
	return done;
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
	if (fCStatus != B_OK)
		return fCStatus;
	if (!IsWritable())
		return B_NOT_ALLOWED;
	if (buffer == NULL && size > 0)
		return B_BAD_VALUE;
	Buffer& b = *fBuffer;
	if (b.error != B_OK)
		return b.error;

	if (!b.dirty)
		b.length = 0; // what was read ahead is stale once the file changes
	if (b.length + size > BUFFER_SIZE) {
		status_t status = Flush();
		if (status != B_OK)
			return status;
	}
	if (size >= BUFFER_SIZE) {
		status_t status = write_fully(fFd, buffer, size, b.position);
		if (status != B_OK)
			return b.error = status;
		b.position += size;
		return size;
	}
	if (b.length == 0)
		b.base = b.position;
	memcpy(b.data + b.length, buffer, size);
	b.length += size;
	b.dirty = b.length > 0;
	b.position += size;
	return size;
}

status_t BFile::Flush()
{
	if (fCStatus != B_OK)
		return fCStatus;
	Buffer& b = *fBuffer;
	if (b.error != B_OK)
		return b.error;
	if (!b.dirty)
		return B_OK;
	status_t status = write_fully(fFd, b.data, b.length, b.base);
	b.dirty = false;
	b.length = 0;
	return b.error = status;
}

status_t BFile::Sync()
{
	status_t status = Flush();
	if (status != B_OK)
		return status;
	int result;
	do
		result = fsync(fFd);
	while (result < 0 && errno == EINTR);
	// EINVAL: a special file that has nothing to synchronise; no data is at stake.
	if (result < 0 && errno != EINVAL)
		return fBuffer->error = status_for_errno(errno);
	return B_OK;
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	if (fCStatus != B_OK)
		return fCStatus;
	if (!IsReadable())
		return B_NOT_ALLOWED;
	if (position < 0 || (buffer == NULL && size > 0))
		return B_BAD_VALUE;
	if (fBuffer->dirty) {
		status_t status = Flush();
		if (status != B_OK)
			return status;
	}
	return read_fully(fFd, buffer, size, position);
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fCStatus != B_OK)
		return fCStatus;
	if (!IsWritable())
		return B_NOT_ALLOWED;
	if (position < 0 || (buffer == NULL && size > 0))
		return B_BAD_VALUE;
	status_t status = Flush();
	if (status != B_OK)
		return status;
	fBuffer->length = 0;
	status = write_fully(fFd, buffer, size, position);
	if (status != B_OK)
		return fBuffer->error = status;
	return size;
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
	if (fCStatus != B_OK)
		return fCStatus;
	Buffer& b = *fBuffer;
	off_t target;
	switch (seekMode) {
	case SEEK_SET:
		target = position;
		break;
	case SEEK_CUR:
		target = b.position + position;
		break;
	case SEEK_END: {
		off_t size;
		status_t status = GetSize(&size);
		if (status != B_OK)
			return status;
		target = size + position;
		break;
	}
	default:
		return B_BAD_VALUE;
	}
	if (target < 0)
		return B_BAD_VALUE;

	// Pending writes belong where they were made; staying put keeps them buffered.
	if (b.dirty && target != b.position) {
		status_t status = Flush();
		if (status != B_OK)
			return status;
	}
	b.position = target;
	return target;
}

off_t BFile::Position() const
{
	if (fCStatus != B_OK)
		return fCStatus;
	return fBuffer->position;
}

status_t BFile::GetSize(off_t* size) const
{
	if (size == NULL)
		return B_BAD_VALUE;
	if (fCStatus != B_OK)
		return fCStatus;
	struct stat info;
	if (fstat(fFd, &info) != 0)
		return status_for_errno(errno);
	*size = info.st_size;
	const Buffer& b = *fBuffer;
	if (b.dirty && b.base + (off_t)b.length > *size)
		*size = b.base + b.length;
	return B_OK;
}
