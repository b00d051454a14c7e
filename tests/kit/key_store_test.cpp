// The key store against a real GNOME Keyring, in a private session bus of the test's own: what
// it stores is read back by the kit and by secret-tool, in the login keyring; without a key
// store (no bus, no service, no library) every call says so at once.

#include <KeyStore.h>

#include "KeyringSession.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* SCHEMA = "kit.PasswordKey";
const char* LOGIN_PASSWORD = "login password";
// A call that cannot reach a key store answers well within this.
const long kQuickMilliseconds = 2000;

std::string Quote(const std::string& text)
{
	std::string quoted = "'";
	for (char c : text) {
		if (c == '\'')
			quoted += "'\\''";
		else
			quoted += c;
	}
	return quoted + "'";
}

std::string Bytes(const BKey& key)
{
	return key.Data() != NULL ? std::string((const char*)key.Data(), key.DataLength()) : "";
}

class KeyStoreTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fSession.StartBus()) << fSession.Error();
		ASSERT_TRUE(fSession.StartKeyring(LOGIN_PASSWORD)) << fSession.Error();
	}

	// What secret-tool finds under the kit's schema and these attributes: the secret's bytes
	// exactly; false when it finds nothing.
	bool StoredSecret(const char* keyring, const char* identifier, std::string* secret)
	{
		return fSession.Run("secret-tool lookup xdg:schema " + Quote(SCHEMA) + " keyring " +
		                        Quote(keyring != NULL ? keyring : "") + " identifier " +
		                        Quote(identifier),
		                    secret) == 0;
	}
	// secret-tool's description of the items of the kit's schema with that identifier.
	std::string Described(const char* identifier)
	{
		std::string out;
		fSession.Run("secret-tool search --all xdg:schema " + Quote(SCHEMA) + " identifier " +
		                 Quote(identifier) + " 2>&1",
		             &out);
		return out;
	}
	// The items of the login keyring itself that carry the identifier.
	std::string InLoginKeyring(const char* identifier)
	{
		std::string out;
		fSession.Run("gdbus call --session -d org.freedesktop.secrets -o "
		             "/org/freedesktop/secrets/collection/login -m "
		             "org.freedesktop.Secret.Collection.SearchItems \"{'identifier': '" +
		                 std::string(identifier) + "'}\"",
		             &out);
		return out;
	}

	KeyringSession fSession;
	BKeyStore fStore;
};

struct StoredKey
{
	const char* what;
	const char* keyring;
	const char* identifier;
	const char* secondary;
	BKeyPurpose purpose;
	std::string password;
};

TEST_F(KeyStoreTest, AKeyAddedIsInTheLoginKeyringAndComesBackUntilItIsRemoved)
{
	std::string longPassword;
	for (int i = 0; i < 1000; i++)
		longPassword += (char)('!' + i % 90);
	const StoredKey cases[] = {
	    {"a hex key", "test-keyring", "state-key", NULL, B_KEY_PURPOSE_GENERIC,
	     "00ff10ab2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7"},
	    {"bytes that are not UTF-8, blanks, a secondary identifier", "", "odd-key", "second",
	     B_KEY_PURPOSE_WEB, "caf\xE9 \t\xFF\x01 end "},
	    {"1,000 characters in the unnamed keyring", NULL, "long-key", NULL, B_KEY_PURPOSE_KEYRING,
	     longPassword},
	};
	EXPECT_EQ(B_OK, fStore.InitCheck());
	for (const StoredKey& c : cases) {
		SCOPED_TRACE(c.what);
		BPasswordKey key(c.password.c_str(), c.purpose, c.identifier, c.secondary);
		ASSERT_EQ(B_OK, fStore.AddKey(c.keyring, key));

		BPasswordKey found;
		ASSERT_EQ(B_OK, fStore.GetKey(c.keyring, B_KEY_TYPE_PASSWORD, c.identifier, found));
		EXPECT_EQ(c.password, found.Password());
		EXPECT_EQ(c.password, Bytes(found));
		EXPECT_STREQ(c.identifier, found.Identifier());
		EXPECT_STREQ(c.secondary != NULL ? c.secondary : "", found.SecondaryIdentifier());
		EXPECT_EQ(c.purpose, found.Purpose());
		// Any type finds it too.
		BKey any;
		ASSERT_EQ(B_OK, fStore.GetKey(c.keyring, B_KEY_TYPE_ANY, c.identifier, any));
		EXPECT_EQ(c.password, Bytes(any));

		// Really in the keyring, as its own tools see it: the secret's bytes exactly, in the
		// login keyring, labelled by the identifier.
		std::string secret;
		ASSERT_TRUE(StoredSecret(c.keyring, c.identifier, &secret));
		EXPECT_EQ(c.password, secret);
		EXPECT_NE(std::string::npos,
		          InLoginKeyring(c.identifier).find("/org/freedesktop/secrets/collection/login/"));
		std::string described = Described(c.identifier);
		EXPECT_NE(std::string::npos, described.find("label = " + std::string(c.identifier)))
		    << described;
		EXPECT_NE(std::string::npos,
		          described.find("attribute.purpose = " + std::to_string((int)c.purpose)))
		    << described;

		ASSERT_EQ(B_OK, fStore.RemoveKey(c.keyring, key));
		EXPECT_EQ(B_ENTRY_NOT_FOUND,
		          fStore.GetKey(c.keyring, B_KEY_TYPE_PASSWORD, c.identifier, found));
		EXPECT_EQ(B_ENTRY_NOT_FOUND, fStore.RemoveKey(c.keyring, key));
		EXPECT_FALSE(StoredSecret(c.keyring, c.identifier, &secret));
	}
}

// Keyrings and identifiers keep keys apart, and a key is never replaced unasked.
TEST_F(KeyStoreTest, KeysAreFoundByKeyringAndIdentifiersAndNotReplaced)
{
	BPasswordKey first("first", B_KEY_PURPOSE_GENERIC, "shared-id");
	BPasswordKey other("other keyring", B_KEY_PURPOSE_GENERIC, "shared-id");
	ASSERT_EQ(B_OK, fStore.AddKey("one", first));
	ASSERT_EQ(B_OK, fStore.AddKey("two", other));

	BPasswordKey again("second", B_KEY_PURPOSE_GENERIC, "shared-id");
	EXPECT_EQ(B_NAME_IN_USE, fStore.AddKey("one", again));
	// Another secondary identifier is another key.
	BPasswordKey secondary("with secondary", B_KEY_PURPOSE_GENERIC, "other-id", "next");
	BPasswordKey plain("without secondary", B_KEY_PURPOSE_GENERIC, "other-id");
	ASSERT_EQ(B_OK, fStore.AddKey("one", secondary));
	ASSERT_EQ(B_OK, fStore.AddKey("one", plain));

	BPasswordKey found;
	ASSERT_EQ(B_OK, fStore.GetKey("one", B_KEY_TYPE_PASSWORD, "shared-id", found));
	EXPECT_STREQ("first", found.Password());
	ASSERT_EQ(B_OK, fStore.GetKey("two", B_KEY_TYPE_PASSWORD, "shared-id", found));
	EXPECT_STREQ("other keyring", found.Password());
	EXPECT_EQ(B_ENTRY_NOT_FOUND, fStore.GetKey("three", B_KEY_TYPE_PASSWORD, "shared-id", found));

	// Removing takes exactly that key.
	ASSERT_EQ(B_OK, fStore.RemoveKey("one", first));
	EXPECT_EQ(B_ENTRY_NOT_FOUND, fStore.GetKey("one", B_KEY_TYPE_PASSWORD, "shared-id", found));
	ASSERT_EQ(B_OK, fStore.GetKey("two", B_KEY_TYPE_PASSWORD, "shared-id", found));
	EXPECT_STREQ("other keyring", found.Password());
	ASSERT_EQ(B_OK, fStore.RemoveKey("one", secondary));
	ASSERT_EQ(B_OK, fStore.GetKey("one", B_KEY_TYPE_PASSWORD, "other-id", found));
	EXPECT_STREQ("without secondary", found.Password());
	EXPECT_STREQ("", found.SecondaryIdentifier());
	// Once removed, the identifiers can be used again.
	ASSERT_EQ(B_OK, fStore.AddKey("one", again));
	ASSERT_EQ(B_OK, fStore.GetKey("one", B_KEY_TYPE_PASSWORD, "shared-id", found));
	EXPECT_STREQ("second", found.Password());
}

TEST_F(KeyStoreTest, ItemsThatOtherProgramsStoredAreNeverTaken)
{
	std::string out;
	ASSERT_EQ(0, fSession.Run("printf foreign | secret-tool store --label=foreign keyring mine "
	                          "identifier taken-id",
	                          &out));
	BPasswordKey found;
	EXPECT_EQ(B_ENTRY_NOT_FOUND, fStore.GetKey("mine", B_KEY_TYPE_PASSWORD, "taken-id", found));
	BPasswordKey key("ours", B_KEY_PURPOSE_GENERIC, "taken-id");
	EXPECT_EQ(B_ENTRY_NOT_FOUND, fStore.RemoveKey("mine", key));
	// Ours goes beside it, and goes alone.
	ASSERT_EQ(B_OK, fStore.AddKey("mine", key));
	ASSERT_EQ(B_OK, fStore.GetKey("mine", B_KEY_TYPE_PASSWORD, "taken-id", found));
	EXPECT_STREQ("ours", found.Password());
	ASSERT_EQ(B_OK, fStore.RemoveKey("mine", key));
	ASSERT_EQ(0, fSession.Run("secret-tool lookup keyring mine identifier taken-id", &out));
	EXPECT_EQ("foreign", out);
}

// The keyring keeps the key on disk: a keyring daemon started again (the next login) gives it
// back, to the same process, and while none runs there is no key store.
TEST_F(KeyStoreTest, AKeyOutlivesTheKeyringDaemon)
{
	BPasswordKey key("kept across logins", B_KEY_PURPOSE_GENERIC, "kept-id");
	ASSERT_EQ(B_OK, fStore.AddKey("test", key));
	fSession.StopKeyring();

	auto start = std::chrono::steady_clock::now();
	EXPECT_EQ(B_NO_INIT, fStore.InitCheck());
	BPasswordKey found;
	EXPECT_EQ(B_NO_INIT, fStore.GetKey("test", B_KEY_TYPE_PASSWORD, "kept-id", found));
	EXPECT_LT(std::chrono::steady_clock::now() - start,
	          std::chrono::milliseconds(2 * kQuickMilliseconds));

	ASSERT_TRUE(fSession.StartKeyring(LOGIN_PASSWORD)) << fSession.Error();
	EXPECT_EQ(B_OK, fStore.InitCheck());
	ASSERT_EQ(B_OK, fStore.GetKey("test", B_KEY_TYPE_PASSWORD, "kept-id", found));
	EXPECT_STREQ("kept across logins", found.Password());
}

// With the login keyring locked and nothing on the bus to ask the user, the calls are refused
// at once rather than waiting for an answer that cannot come.
TEST_F(KeyStoreTest, ALockedKeyringThatCannotBeUnlockedRefusesAtOnce)
{
	BPasswordKey key("locked away", B_KEY_PURPOSE_GENERIC, "locked-id");
	ASSERT_EQ(B_OK, fStore.AddKey("test", key));
	std::string out;
	ASSERT_EQ(0, fSession.Run("gdbus call --session -d org.freedesktop.secrets -o "
	                          "/org/freedesktop/secrets -m org.freedesktop.Secret.Service.Lock "
	                          "\"[objectpath '/org/freedesktop/secrets/collection/login']\"",
	                          &out))
	    << out;

	auto start = std::chrono::steady_clock::now();
	EXPECT_EQ(B_OK, fStore.InitCheck());
	BPasswordKey found;
	EXPECT_EQ(B_NOT_ALLOWED, fStore.GetKey("test", B_KEY_TYPE_PASSWORD, "locked-id", found));
	EXPECT_STREQ("", found.Password());
	BPasswordKey other("more", B_KEY_PURPOSE_GENERIC, "other-locked-id");
	EXPECT_EQ(B_NOT_ALLOWED, fStore.AddKey("test", other));
	EXPECT_LT(std::chrono::steady_clock::now() - start,
	          std::chrono::milliseconds(kQuickMilliseconds));
}

TEST_F(KeyStoreTest, KeysThatCannotBeStoredOrFoundAreRefused)
{
	BPasswordKey stored("secret", B_KEY_PURPOSE_GENERIC, "stored-id");
	ASSERT_EQ(B_OK, fStore.AddKey("test", stored));

	BKey generic(B_KEY_PURPOSE_GENERIC, "generic-id", NULL, (const uint8*)"data", 4);
	BPasswordKey empty("", B_KEY_PURPOSE_GENERIC, "empty-id");
	BPasswordKey none(NULL, B_KEY_PURPOSE_GENERIC, "none-id");
	BPasswordKey nameless("secret", B_KEY_PURPOSE_GENERIC, "");
	BPasswordKey nullNamed("secret", B_KEY_PURPOSE_GENERIC, NULL);
	struct
	{
		const char* what;
		const BKey& key;
	} refused[] = {
	    {"not a password key", generic},   {"an empty password", empty}, {"no password", none},
	    {"an empty identifier", nameless}, {"no identifier", nullNamed},
	};
	for (const auto& c : refused) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(B_BAD_VALUE, fStore.AddKey("test", c.key));
	}
	EXPECT_EQ(B_BAD_VALUE, fStore.RemoveKey("test", nameless));

	BPasswordKey found;
	EXPECT_EQ(B_BAD_VALUE, fStore.GetKey("test", B_KEY_TYPE_PASSWORD, "", found));
	EXPECT_EQ(B_BAD_VALUE, fStore.GetKey("test", B_KEY_TYPE_PASSWORD, NULL, found));
	// The store keeps passwords only.
	EXPECT_EQ(B_ENTRY_NOT_FOUND, fStore.GetKey("test", B_KEY_TYPE_CERTIFICATE, "stored-id", found));
	ASSERT_EQ(B_OK, fStore.GetKey("test", B_KEY_TYPE_PASSWORD, "stored-id", found));
	EXPECT_STREQ("secret", found.Password());
}

// Loopers call the store from their own threads at the same time.
TEST_F(KeyStoreTest, CallsFromSeveralThreadsAtOnce)
{
	const int kThreads = 4, kRounds = 5;
	std::vector<int> failures(kThreads, 0);
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; t++) {
		threads.emplace_back([this, t, &failures] {
			BKeyStore store;
			for (int round = 0; round < kRounds; round++) {
				std::string identifier = "thread-" + std::to_string(t);
				std::string password = identifier + " round " + std::to_string(round);
				BPasswordKey key(password.c_str(), B_KEY_PURPOSE_GENERIC, identifier.c_str());
				BPasswordKey found;
				if (store.AddKey("threads", key) != B_OK ||
				    store.GetKey("threads", B_KEY_TYPE_PASSWORD, identifier.c_str(), found) !=
				        B_OK ||
				    password != found.Password() || store.RemoveKey("threads", key) != B_OK)
					failures[t]++;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	for (int t = 0; t < kThreads; t++)
		EXPECT_EQ(0, failures[t]) << "thread " << t;
}

TEST(Key, CopiesHoldTheirOwnBytes)
{
	BPasswordKey key("first", B_KEY_PURPOSE_WEB, "id", "second id");
	BPasswordKey copy(key);
	key.SetPassword("changed");
	EXPECT_STREQ("first", copy.Password());
	EXPECT_STREQ("second id", copy.SecondaryIdentifier());
	EXPECT_EQ(B_KEY_PURPOSE_WEB, copy.Purpose());
	EXPECT_EQ(B_KEY_TYPE_PASSWORD, copy.Type());

	copy = key;
	EXPECT_STREQ("changed", copy.Password());
	EXPECT_EQ(7u, copy.DataLength());
	// A key given its own bytes keeps them.
	copy.SetData(copy.Data(), 3);
	EXPECT_STREQ("cha", copy.Password());
	copy = copy;
	EXPECT_STREQ("cha", copy.Password());

	copy.Unset();
	EXPECT_EQ(nullptr, copy.Data());
	EXPECT_STREQ("", copy.Password());
	EXPECT_STREQ("", copy.Identifier());
	EXPECT_STREQ("", copy.SecondaryIdentifier());
}

// Each case without a key store, in a process of its own: the library is not loaded before the
// first call, and every call answers B_NO_INIT at once.
struct NoStore
{
	const char* name;
	bool bus;         // a private bus, without a Secret Service
	const char* env;  // changes to the environment, as env(1) takes them
	const char* fake; // what stands where libsecret is looked for: "text" or "library"
};

void PrintTo(const NoStore& c, std::ostream* out)
{
	*out << c.name;
}

class WithoutAKeyStore : public ::testing::TestWithParam<NoStore>
{
};

struct ProbeLine
{
	std::string call;
	int status = 0;
	long milliseconds = 0;
};

// Runs the probe in the session with the changes to its environment, for the calls named (all
// four when none are); meanwhile runs once the probe has started, before its first call
// returns.
std::vector<ProbeLine> RunProbe(const std::string& env, bool* loadedBefore,
                                const std::string& calls = "",
                                const std::function<void()>& meanwhile = {})
{
	std::vector<ProbeLine> read;
	FILE* probe = popen(("env " + env + " " + WN_KEY_STORE_PROBE + " " + calls).c_str(), "r");
	if (probe == NULL) {
		ADD_FAILURE() << "the probe did not start";
		return read;
	}
	// Its first line comes before its first call.
	char first[64] = "";
	int loaded = -1;
	EXPECT_TRUE(fgets(first, sizeof(first), probe) != NULL &&
	            sscanf(first, "loaded-before %d", &loaded) == 1)
	    << first;
	*loadedBefore = loaded != 0;
	if (meanwhile)
		meanwhile();
	char call[64];
	ProbeLine line;
	while (fscanf(probe, "%63s %d %ld\n", call, &line.status, &line.milliseconds) == 3) {
		line.call = call;
		read.push_back(line);
	}
	int status = pclose(probe);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe status " << status;
	return read;
}

TEST_P(WithoutAKeyStore, EveryCallAnswersNoInitAtOnce)
{
	const NoStore& c = GetParam();
	KeyringSession session;
	if (c.bus) {
		ASSERT_TRUE(session.StartBus()) << session.Error();
	}
	std::string env = c.env;
	if (c.fake != NULL) {
		std::string libraries = session.Root() + "/lib";
		ASSERT_EQ(0, mkdir(libraries.c_str(), 0700));
		std::string secret = libraries + "/libsecret-1.so.0";
		if (std::string(c.fake) == "library") {
			ASSERT_EQ(0, symlink(WN_TEST_NOT_A_LIBRARY, secret.c_str()));
		} else {
			ASSERT_TRUE(WriteWholeFile(secret, "not a library\n"));
		}
		env += " LD_LIBRARY_PATH=" + libraries;
	}
	bool loadedBefore = true;
	std::vector<ProbeLine> lines = RunProbe(env, &loadedBefore);
	EXPECT_FALSE(loadedBefore);
	ASSERT_EQ(4u, lines.size());
	for (const ProbeLine& line : lines) {
		SCOPED_TRACE(line.call);
		EXPECT_EQ(B_NO_INIT, line.status);
		EXPECT_LT(line.milliseconds, kQuickMilliseconds);
	}
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WithoutAKeyStore,
    ::testing::Values(NoStore{"ABusWithoutASecretService", true, "", NULL},
                      NoStore{"ABusAddressThatLeadsNowhere", false, "", NULL},
                      // GIO then looks for the session's bus itself, and would start one
                      // through the X display.
                      NoStore{"NoBusAddressAndNoDisplay", false,
                              "-u DBUS_SESSION_BUS_ADDRESS -u DISPLAY", NULL},
                      NoStore{"NoLibraryWhereLibsecretIsLookedFor", true, "", "text"},
                      NoStore{"ALibraryWithoutLibsecretsFunctions", true, "", "library"}),
    [](const ::testing::TestParamInfo<NoStore>& info) { return std::string(info.param.name); });

// The same probe with a keyring: the library, not loaded at the start, is loaded by the first
// call and serves.
TEST_F(KeyStoreTest, TheLibraryIsLoadedByTheFirstCall)
{
	bool loadedBefore = true;
	std::vector<ProbeLine> lines = RunProbe("", &loadedBefore);
	EXPECT_FALSE(loadedBefore);
	ASSERT_EQ(4u, lines.size());
	EXPECT_EQ(B_OK, lines[0].status);
	EXPECT_EQ(B_ENTRY_NOT_FOUND, lines[1].status);
	EXPECT_EQ(B_OK, lines[2].status);
	EXPECT_EQ(B_OK, lines[3].status);
}

class KeyStoreHeldUp : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fSession.StartBus()) << fSession.Error();
		ASSERT_TRUE(fSession.StartService(WN_TEST_SILENT_SECRETS, "org.freedesktop.secrets"))
		    << fSession.Error();
	}

	KeyringSession fSession;
};

// A Secret Service that takes the name and never answers does not hold a call up for D-Bus's
// 25 seconds: the call gives up after its own few.
TEST_F(KeyStoreHeldUp, AServiceThatNeverAnswersIsNoKeyStoreAfterAFewSeconds)
{
	bool loadedBefore = true;
	std::vector<ProbeLine> lines = RunProbe("", &loadedBefore, "InitCheck");
	ASSERT_EQ(1u, lines.size());
	EXPECT_EQ(B_NO_INIT, lines[0].status);
	EXPECT_GE(lines[0].milliseconds, 4000);
	EXPECT_LT(lines[0].milliseconds, 10000);
}

// The bus going away while a call waits ends the call with B_NO_INIT, the next ones at once,
// and the process goes on: GDBus would end it with SIGTERM once GLib's main loop ran, which
// Qt's does in the program.
TEST_F(KeyStoreHeldUp, ABusThatGoesAwayEndsTheCallNotTheProcess)
{
	static const long kHeldMilliseconds = 300;
	bool loadedBefore = true;
	std::vector<ProbeLine> lines = RunProbe("", &loadedBefore, "--glib-loop", [this] {
		std::this_thread::sleep_for(std::chrono::milliseconds(kHeldMilliseconds));
		fSession.StopBus();
	});
	ASSERT_EQ(4u, lines.size());
	// Held up until the bus went, give or take the probe's own start.
	EXPECT_GE(lines[0].milliseconds, kHeldMilliseconds / 2);
	for (const ProbeLine& line : lines) {
		SCOPED_TRACE(line.call);
		EXPECT_EQ(B_NO_INIT, line.status);
		EXPECT_LT(line.milliseconds, kQuickMilliseconds);
	}
}

} // namespace
