// Every test process runs in a world of its own: a fresh folder with home, settings, data,
// cache and runtime folders, the environment pointed at them before any test runs, so that
// nothing a test does (a launch lock, a settings file, Qt's runtime files) lands in the
// runner's real folders, however the test is started. The processes a test starts inherit the
// world; the process that made it removes it as it ends. A test that needs a fresh world of
// its own makes one (TempHome).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class TestWorld
{
public:
	TestWorld() : fOwner(getpid())
	{
		if (getenv("WN_TEST_WORLD") != nullptr)
			return; // a test's child: its parent's world
		std::string pattern = (std::filesystem::temp_directory_path() / "wn-world-XXXXXX").string();
		if (mkdtemp(pattern.data()) == nullptr) {
			perror("mkdtemp");
			abort();
		}
		fRoot = pattern;
		setenv("WN_TEST_WORLD", fRoot.c_str(), 1);
		Place("HOME", "home");
		Place("XDG_CONFIG_HOME", "config");
		Place("XDG_DATA_HOME", "data");
		Place("XDG_CACHE_HOME", "cache");
		// Owner-only, as the kit and Qt want a runtime folder.
		Place("XDG_RUNTIME_DIR", "runtime");
		std::filesystem::permissions(fRoot + "/runtime", std::filesystem::perms::owner_all);
	}

	~TestWorld()
	{
		// A forked child that ends through exit() leaves the world to its parent.
		if (fRoot.empty() || getpid() != fOwner)
			return;
		std::error_code ignored;
		std::filesystem::remove_all(fRoot, ignored);
	}

private:
	void Place(const char* variable, const char* folder)
	{
		std::string path = fRoot + "/" + folder;
		std::filesystem::create_directory(path);
		setenv(variable, path.c_str(), 1);
	}

	std::string fRoot;
	pid_t fOwner;
};

TestWorld gWorld;

} // namespace
