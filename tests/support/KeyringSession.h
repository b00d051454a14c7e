#ifndef WN_TEST_KEYRING_SESSION_H
#define WN_TEST_KEYRING_SESSION_H

#include "TempHome.h"

#include <string>
#include <sys/types.h>
#include <vector>

// A private desktop session for one test: a settings world of its own (TempHome, with
// XDG_DATA_HOME and XDG_RUNTIME_DIR beside), a D-Bus session bus of its own that can start no
// service by itself, and, when asked, a real GNOME Keyring on that bus whose login keyring is
// created with a password and unlocked. While the object lives, DBUS_SESSION_BUS_ADDRESS and
// the folders' variables point at it, for this process and the children it starts; when it
// goes, every process it started is stopped and waited for, and the variables come back. Should
// the test die first, the processes die with the thread that started them.
class KeyringSession
{
public:
	KeyringSession();
	~KeyringSession();

	// Starts the bus. False, with Error(), when it does not come up.
	bool StartBus();
	// Starts gnome-keyring-daemon (secrets only) on the bus and unlocks the login keyring with
	// the password, creating it the first time; returns once the login keyring is the default
	// collection and unlocked. False, with Error(), otherwise.
	bool StartKeyring(const std::string& password);
	void StopKeyring();
	// Starts a program that takes the name on the bus; returns once the name is owned.
	bool StartService(const std::string& program, const std::string& name);
	void StopBus();

	const std::string& Address() const { return fAddress; }
	const std::string& Error() const { return fError; }
	pid_t KeyringPid() const { return fKeyring; }
	const std::string& Root() const { return fHome.Root(); }

	// Runs a shell command line in the session; its standard output, and its exit status
	// (-1 when it could not be run).
	int Run(const std::string& command, std::string* output) const;

private:
	KeyringSession(const KeyringSession&) = delete;
	KeyringSession& operator=(const KeyringSession&) = delete;

	// The object path that a gdbus call printed, or "".
	std::string DefaultCollection() const;
	bool CollectionUnlocked(const std::string& path) const;
	bool NameOwned(const std::string& name) const;
	bool Fail(const std::string& why);

	TempHome fHome;
	std::string fOldData, fOldRuntime, fOldAddress;
	bool fHadData, fHadRuntime, fHadAddress;
	pid_t fBus;
	pid_t fKeyring;
	std::vector<pid_t> fServices;
	std::string fAddress;
	std::string fError;
};

// Stops the process (SIGTERM, then SIGKILL after a while) and waits for it.
void StopProcess(pid_t pid);

#endif
