#ifndef WN_TEST_TEMP_HOME_H
#define WN_TEST_TEMP_HOME_H

#include <string>

// A private settings world for one test: a fresh folder with "config", "home" and "runtime"
// inside, XDG_CONFIG_HOME, HOME and XDG_RUNTIME_DIR pointed at them while the object lives
// (so a launch lock goes with the test), and XDG_CACHE_HOME unset, so that the cache folder is
// the one in that home. The previous values come back and the
// folder is removed when it goes.
class TempHome
{
public:
	TempHome();
	~TempHome();

	const std::string& Root() const { return fRoot; }
	const std::string& ConfigDir() const { return fConfig; }
	const std::string& HomeDir() const { return fHome; }
	const std::string& RuntimeDir() const { return fRuntime; }
	// ConfigDir()/Hollowfen/Wrennick/state
	std::string StatePath() const;

private:
	TempHome(const TempHome&) = delete;
	TempHome& operator=(const TempHome&) = delete;

	std::string fRoot;
	std::string fConfig;
	std::string fHome;
	std::string fRuntime;
	std::string fOldConfig;
	std::string fOldHome;
	std::string fOldCache;
	std::string fOldRuntime;
	bool fHadConfig;
	bool fHadHome;
	bool fHadCache;
	bool fHadRuntime;
};

// Whole-file helpers for checking what the program wrote.
bool ReadWholeFile(const std::string& path, std::string* content);
bool WriteWholeFile(const std::string& path, const std::string& content);

#endif
