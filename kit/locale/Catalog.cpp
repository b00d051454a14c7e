#include <Catalog.h>

#include <dirent.h>
#include <fcntl.h>
#include <libintl.h>
#include <limits.h>
#include <locale.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// gettext finds each text by its context and the text joined by this byte.
static const char kContextGlue = '\004';
// Catalogs are a few kilobytes; a file larger than this is no catalog of ours.
static const off_t kMaxCatalogSize = 64 * 1024 * 1024;

namespace {

bool IsDirectory(const std::string& path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint32_t Word(const unsigned char* data, size_t at, bool swap)
{
	uint32_t value;
	memcpy(&value, data + at, sizeof(value));
	if (swap)
		value = (value >> 24) | ((value >> 8) & 0xff00) | ((value << 8) & 0xff0000) | (value << 24);
	return value;
}

// Whether every table and string of a compiled catalog lies inside it: gettext maps the file and
// follows its offsets unchecked, so a damaged one must never reach it.
bool CatalogIsSound(const unsigned char* data, uint64_t size)
{
	if (size < 28)
		return false;
	uint32_t magic;
	memcpy(&magic, data, sizeof(magic));
	bool swap;
	if (magic == 0x950412de)
		swap = false;
	else if (magic == 0xde120495)
		swap = true;
	else
		return false;
	// Revision 0 only: msgfmt writes 1 for system-dependent strings, which we never use.
	if (Word(data, 4, swap) != 0)
		return false;
	uint64_t count = Word(data, 8, swap);
	uint64_t originals = Word(data, 12, swap);
	uint64_t translations = Word(data, 16, swap);
	uint64_t hashSize = Word(data, 20, swap);
	uint64_t hashAt = Word(data, 24, swap);
	if (originals + count * 8 > size || translations + count * 8 > size)
		return false;
	for (uint64_t table : {originals, translations}) {
		for (uint64_t i = 0; i < count; i++) {
			uint64_t length = Word(data, table + i * 8, swap);
			uint64_t at = Word(data, table + i * 8 + 4, swap);
			if (at + length >= size || data[at + length] != '\0')
				return false;
		}
	}
	if (hashSize > 0) {
		if (hashAt + hashSize * 4 > size)
			return false;
		for (uint64_t i = 0; i < hashSize; i++) {
			if (Word(data, hashAt + i * 4, swap) > count)
				return false;
		}
	}
	return true;
}

// B_OK for a sound catalog file, B_BAD_VALUE for one that is not, B_NO_MEMORY.
status_t CheckCatalog(const std::string& path)
{
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return B_BAD_VALUE;
	struct stat st;
	if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxCatalogSize) {
		close(fd);
		return B_BAD_VALUE;
	}
	size_t size = (size_t)st.st_size;
	unsigned char* data = (unsigned char*)malloc(size > 0 ? size : 1);
	if (data == NULL) {
		close(fd);
		return B_NO_MEMORY;
	}
	size_t done = 0;
	while (done < size) {
		ssize_t got = read(fd, data + done, size - done);
		if (got <= 0)
			break;
		done += (size_t)got;
	}
	close(fd);
	status_t status = B_BAD_VALUE;
	if (done == size && CatalogIsSound(data, size))
		status = B_OK;
	free(data);
	return status;
}

// Every <folder>/<language>/LC_MESSAGES/<name>.mo: B_OK when there is one and all are sound.
status_t CheckCatalogs(const char* name, const char* folder)
{
	DIR* dir = opendir(folder);
	if (dir == NULL)
		return B_ENTRY_NOT_FOUND;
	status_t status = B_ENTRY_NOT_FOUND;
	while (struct dirent* entry = readdir(dir)) {
		if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
			continue;
		std::string path =
		    std::string(folder) + "/" + entry->d_name + "/LC_MESSAGES/" + name + ".mo";
		struct stat st;
		if (lstat(path.c_str(), &st) != 0)
			continue;
		status_t one = CheckCatalog(path);
		if (one != B_OK) {
			status = one;
			break;
		}
		status = B_OK;
	}
	closedir(dir);
	return status;
}

bool IsPlainLocale(const char* name)
{
	return name == NULL || strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0;
}

// gettext passes LANGUAGE over while the messages' locale is the plain C one; a user who sets
// only LANGUAGE still means it, so the messages then take C's UTF-8 form, which gettext follows.
void TakeMessagesLocale()
{
	if (!IsPlainLocale(setlocale(LC_MESSAGES, NULL)))
		return;
	setlocale(LC_MESSAGES, "");
	const char* language = getenv("LANGUAGE");
	if (IsPlainLocale(setlocale(LC_MESSAGES, NULL)) && language != NULL && language[0] != '\0')
		setlocale(LC_MESSAGES, "C.UTF-8");
}

} // namespace

BCatalog::BCatalog() : fName(NULL), fStatus(B_ENTRY_NOT_FOUND)
{
	char exe[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
	if (length <= 0)
		return;
	exe[length] = '\0';
	char* slash = strrchr(exe, '/');
	if (slash == NULL)
		return;
	*slash = '\0';
	std::string beside = std::string(exe) + "/locale";
	std::string installed = std::string(exe) + "/../share/locale";
	_Init(slash + 1, IsDirectory(beside) ? beside.c_str() : installed.c_str());
}

BCatalog::BCatalog(const char* name, const char* folder) : fName(NULL), fStatus(B_ENTRY_NOT_FOUND)
{
	if (name != NULL && name[0] != '\0' && folder != NULL)
		_Init(name, folder);
}

BCatalog::~BCatalog()
{
	free(fName);
}

void BCatalog::_Init(const char* name, const char* folder)
{
	fStatus = CheckCatalogs(name, folder);
	if (fStatus != B_OK)
		return;
	fName = strdup(name);
	if (fName == NULL) {
		fStatus = B_NO_MEMORY;
		return;
	}
	TakeMessagesLocale();
	if (bindtextdomain(fName, folder) == NULL || bind_textdomain_codeset(fName, "UTF-8") == NULL)
		fStatus = B_NO_MEMORY;
}

const char* BCatalog::GetString(const char* string, const char* context, const char*)
{
	if (fStatus != B_OK || string == NULL)
		return string;
	if (context == NULL)
		return dcgettext(fName, string, LC_MESSAGES);

	size_t contextLength = strlen(context);
	size_t length = contextLength + 1 + strlen(string) + 1;
	char small[256];
	char* key = length <= sizeof(small) ? small : (char*)malloc(length);
	if (key == NULL)
		return string;
	memcpy(key, context, contextLength);
	key[contextLength] = kContextGlue;
	memcpy(key + contextLength + 1, string, length - contextLength - 1);
	const char* found = dcgettext(fName, key, LC_MESSAGES);
	// Untranslated, gettext hands the key back.
	const char* result = found == key ? string : found;
	if (key != small)
		free(key);
	return result;
}

status_t BCatalog::InitCheck() const
{
	return fStatus;
}

BCatalog* be_catalog_for_translations()
{
	static BCatalog catalog;
	return &catalog;
}
