/*
 * Swaps process-wide environment variables for the life of an object and puts them back
 * afterwards, with two independent whole-file helpers beside it. Since each object saves what it
 * finds, overlapping ones must be destroyed in reverse order of creation, or an older value
 * overwrites a newer one.
 */
#include "TempHome.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// The flag keeps a variable that was set to "" apart from one that was not set: the first comes
// back empty, the second is removed.
static void SetOrUnset(const char* name, bool had, const std::string& value)
{
	if (had)
		setenv(name, value.c_str(), 1);
	else
		unsetenv(name);
}

TempHome::TempHome()
    : fHadConfig(getenv("XDG_CONFIG_HOME") != nullptr), fHadHome(getenv("HOME") != nullptr),
      fHadCache(getenv("XDG_CACHE_HOME") != nullptr),
      fHadRuntime(getenv("XDG_RUNTIME_DIR") != nullptr)
{
	// Copied before any setenv(), which may invalidate the pointer getenv() gave.
	if (fHadConfig)
		fOldConfig = getenv("XDG_CONFIG_HOME");
	if (fHadHome)
		fOldHome = getenv("HOME");
	if (fHadCache)
		fOldCache = getenv("XDG_CACHE_HOME");
	if (fHadRuntime)
		fOldRuntime = getenv("XDG_RUNTIME_DIR");

	std::string pattern = (std::filesystem::temp_directory_path() / "wn-test-XXXXXX").string();
	// mkdtemp() replaces the X's in place, so it needs the string's own writable buffer.
	char* made = mkdtemp(pattern.data());
	if (made == nullptr) {
		perror("mkdtemp");
		abort();
	}
	fRoot = made;
	fConfig = fRoot + "/config";
	fHome = fRoot + "/home";
	// These calls throw on failure; coming before the first setenv(), they then leave the
	// environment untouched, which matters as no destructor would run.
	std::filesystem::create_directory(fConfig);
	std::filesystem::create_directory(fHome);
	// Owner-only, as a runtime folder must be.
	fRuntime = fRoot + "/runtime";
	std::filesystem::create_directory(fRuntime);
	std::filesystem::permissions(fRuntime, std::filesystem::perms::owner_all);
	setenv("XDG_CONFIG_HOME", fConfig.c_str(), 1);
	setenv("XDG_RUNTIME_DIR", fRuntime.c_str(), 1);
	setenv("HOME", fHome.c_str(), 1);
	unsetenv("XDG_CACHE_HOME");
}

TempHome::~TempHome()
{
	SetOrUnset("XDG_CONFIG_HOME", fHadConfig, fOldConfig);
	SetOrUnset("HOME", fHadHome, fOldHome);
	SetOrUnset("XDG_CACHE_HOME", fHadCache, fOldCache);
	SetOrUnset("XDG_RUNTIME_DIR", fHadRuntime, fOldRuntime);
	std::error_code ignored;
	// Tests may leave read-only folders behind; make them writable so they can go.
	for (auto& entry : std::filesystem::recursive_directory_iterator(fRoot, ignored)) {
		// Done while the iterator stands on the folder, before its next step tries to descend into
		// it.
		if (entry.is_directory(ignored))
			std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
			                             std::filesystem::perm_options::add, ignored);
	}
	// The iteration covers only what lies below the root, so the root needs its own call.
	std::filesystem::permissions(fRoot, std::filesystem::perms::owner_all,
	                             std::filesystem::perm_options::add, ignored);
	std::filesystem::remove_all(fRoot, ignored);
}

std::string TempHome::StatePath() const
{
	return fConfig + "/Hollowfen/Wrennick/state";
}

bool ReadWholeFile(const std::string& path, std::string* content)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		return false;
	std::ostringstream out;
	// An empty file inserts nothing, so content becomes "" and the result is still true.
	out << in.rdbuf();
	*content = out.str();
	return true;
}

bool WriteWholeFile(const std::string& path, const std::string& content)
{
	// Creates or empties the file, but no missing parent folder.
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	if (!out)
		return false;
	out << content;
	return static_cast<bool>(out);
}
