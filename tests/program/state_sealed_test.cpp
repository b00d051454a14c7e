// A state protected with a passphrase: the file holds none of the entries in plain, opens
// with the passphrase only, is left as it is when it cannot be opened, and comes back whole
// after a lock and after the protection is removed.

#include <gtest/gtest.h>

#include <CheckBox.h>
#include <ListView.h>
#include <Message.h>
#include <StringView.h>
#include <TextControl.h>
#include <Window.h>

#include "Driver.h"
#include "KeyringSession.h"
#include "ProgramHarness.h"
#include "WnSealKey.h"
#include "WnSealedState.h"
#include "WnWipingIO.h"
#include "storage_child.h"

#include <DataIO.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const kRecord = "0.07820137 0.10430248 0.43010753 0.49543677 0";
const char* const kPassphrase = "correct horse ünïcode  battery";
// What must never be readable in the sealed file.
const char* const kSecrets[] = {"zebra-bank", "login-kiwi", "secret-mango", "https://zebra.test"};

std::string PlainState()
{
	return StateDocument(kRecord, EntryElement("zebra-bank", "https://zebra.test",
	                                           {{"login-kiwi", "secret-mango"}}));
}

// Polls until the condition holds, at most seconds.
bool WaitFor(const std::function<bool()>& condition, int seconds = 20)
{
	auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	while (std::chrono::steady_clock::now() < end) {
		if (condition())
			return true;
		driver::Settle();
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return condition();
}

std::string FileContent(const std::string& path)
{
	std::string content;
	ReadWholeFile(path, &content);
	return content;
}

bool IsSealed(const std::string& content)
{
	return !content.empty() && WnSealedState::IsSealed(content.data(), content.size());
}

// The plain document of a sealed file, opened with the passphrase; empty when it does not open.
std::string Opened(const std::string& sealed, const char* passphrase)
{
	WnSealParameters parameters;
	if (WnSealedState::ReadHeader(sealed.data(), sealed.size(), &parameters) != B_OK)
		return "";
	WnSealKey key;
	if (key.Derive(passphrase, strlen(passphrase), parameters) != B_OK)
		return "";
	WnWipingIO plain;
	if (WnSealedState::Open(key, sealed.data(), sealed.size(), &plain) != B_OK)
		return "";
	return std::string((const char*)plain.Buffer(), plain.BufferLength());
}

std::string Sealed(const std::string& plain, const char* passphrase)
{
	WnSealParameters parameters;
	WnSealKey key;
	BMallocIO out;
	if (WnSealKey::NewParameters(&parameters, WnSealKey::kMinOpsLimit, WnSealKey::kMinMemLimit) !=
	        B_OK ||
	    key.Derive(passphrase, strlen(passphrase), parameters) != B_OK ||
	    WnSealedState::Seal(key, plain.data(), plain.size(), &out) != B_OK)
		return "";
	return std::string((const char*)out.Buffer(), out.BufferLength());
}

BTextControl* Field(BWindow* window, const char* name)
{
	std::vector<BView*> views = ViewsNamed(window, name);
	return views.empty() ? NULL : dynamic_cast<BTextControl*>(views[0]);
}

std::string MessageOf(BWindow* window)
{
	std::vector<BView*> views = ViewsNamed(window, "text:message");
	LooperLock lock(window);
	BStringView* view = views.empty() ? NULL : dynamic_cast<BStringView*>(views[0]);
	return view != NULL && view->Text() != NULL ? view->Text() : "";
}

int32 EntryCount(BWindow* window)
{
	std::vector<BView*> views = ViewsNamed(window, "EntryList");
	LooperLock lock(window);
	BListView* list = views.empty() ? NULL : dynamic_cast<BListView*>(views[0]);
	return list != NULL ? list->CountItems() : -1;
}

// Sealed with the key of the sealed file given, as another machine that opened it saves.
std::string SealedLike(const std::string& plain, const std::string& like, const char* passphrase)
{
	WnSealParameters parameters;
	WnSealKey key;
	BMallocIO out;
	if (WnSealedState::ReadHeader(like.data(), like.size(), &parameters) != B_OK ||
	    key.Derive(passphrase, strlen(passphrase), parameters) != B_OK ||
	    WnSealedState::Seal(key, plain.data(), plain.size(), &out) != B_OK)
		return "";
	return std::string((const char*)out.Buffer(), out.BufferLength());
}

// Written beside and renamed over the file, as a sync tool brings in a version.
bool ReplaceFile(const std::string& path, const std::string& content)
{
	std::string temp = path.substr(0, path.rfind('/')) + "/.syncthing.state.tmp";
	return WriteWholeFile(temp, content) && rename(temp.c_str(), path.c_str()) == 0;
}

bool HasRow(BWindow* window, const std::string& name)
{
	std::vector<std::string> rows = RowTexts(window);
	return std::find(rows.begin(), rows.end(), name) != rows.end();
}

class SealedState : public testing::Test
{
protected:
	void SetUp() override
	{
		setenv("WRENNICK_TEST_LIGHT_KEYS", "1", 1);
		ASSERT_EQ(mkdir((fProgram.Home().ConfigDir() + "/Hollowfen").c_str(), 0700), 0);
		ASSERT_EQ(mkdir(fProgram.SettingsDir().c_str(), 0700), 0);
	}

	void TearDown() override { unsetenv("WRENNICK_TEST_LIGHT_KEYS"); }

	// Types the passphrase into the unlock window and presses Enter.
	void Unlock(BWindow* unlock, const char* passphrase)
	{
		BTextControl* field = Field(unlock, "text:passphrase");
		ASSERT_NE(field, nullptr);
		ASSERT_TRUE(driver::Type(field, passphrase));
		ASSERT_TRUE(driver::PressKey(unlock, "Return"));
	}

	void Protect(const char* passphrase, const char* repeat)
	{
		BWindow* main = fProgram.MainWindow();
		ASSERT_NE(main, nullptr);
		ASSERT_TRUE(driver::ChooseMenuItem(main, "Protect with Passphrase…"));
		BWindow* dialog = NULL;
		ASSERT_TRUE(WaitFor([&] { return (dialog = driver::WindowTitled("Protect Wrennick")); }));
		ASSERT_TRUE(driver::Type(Field(dialog, "text:passphrase"), passphrase));
		ASSERT_TRUE(driver::Type(Field(dialog, "text:repeat"), repeat));
		ASSERT_TRUE(driver::Click(dialog, "button:OK"));
		ASSERT_TRUE(driver::Settle());
	}

	ProgramHarness fProgram;
};

TEST_F(SealedState, ProtectedStateHoldsNothingPlainAndOpensWithThePassphraseOnly)
{
	ASSERT_TRUE(WriteWholeFile(fProgram.StatePath(), PlainState()));
	ASSERT_TRUE(fProgram.Start());

	// Two passphrases that differ are refused with a word, and nothing is sealed.
	Protect(kPassphrase, "something else");
	BWindow* dialog = driver::WindowTitled("Protect Wrennick");
	ASSERT_NE(dialog, nullptr);
	EXPECT_EQ(MessageOf(dialog), "The two passphrases differ.");
	EXPECT_FALSE(IsSealed(FileContent(fProgram.StatePath())));
	ASSERT_TRUE(driver::PressKey(dialog, "Escape"));

	Protect(kPassphrase, kPassphrase);
	ASSERT_TRUE(WaitFor([&] { return IsSealed(FileContent(fProgram.StatePath())); }));
	ASSERT_TRUE(fProgram.Quit());

	std::string sealed = FileContent(fProgram.StatePath());
	ASSERT_TRUE(IsSealed(sealed));
	for (const char* secret : kSecrets)
		EXPECT_EQ(sealed.find(secret), std::string::npos) << secret;
	EXPECT_EQ(Opened(sealed, "correct horse"), "");
	std::string plain = Opened(sealed, kPassphrase);
	EXPECT_NE(plain.find("secret-mango"), std::string::npos);

	// The next start asks first: no main window, and a wrong passphrase is told.
	ASSERT_TRUE(fProgram.Start());
	EXPECT_EQ(fProgram.MainWindow(), nullptr);
	BWindow* unlock = driver::WindowTitled("Unlock Wrennick");
	ASSERT_NE(unlock, nullptr);
	Unlock(unlock, "wrong");
	ASSERT_TRUE(WaitFor([&] { return MessageOf(unlock) == "Wrong passphrase. Try again."; }));
	EXPECT_EQ(fProgram.MainWindow(), nullptr);
	EXPECT_EQ(FileContent(fProgram.StatePath()), sealed);

	Unlock(unlock, kPassphrase);
	ASSERT_TRUE(WaitFor([&] { return fProgram.MainWindow() != NULL; }));
	EXPECT_EQ(EntryCount(fProgram.MainWindow()), 1);
	ASSERT_TRUE(fProgram.Quit());
	// Saved again at quit: sealed still, with a fresh nonce.
	std::string after = FileContent(fProgram.StatePath());
	EXPECT_TRUE(IsSealed(after));
	EXPECT_NE(Opened(after, kPassphrase).find("secret-mango"), std::string::npos);
}

// Five wrong passphrases in a row cost nothing more than their tries; from then on each try
// waits first. Nothing typed reaches the program's output.
TEST_F(SealedState, FiveWrongPassphrasesInARowSlowTheNextTriesDown)
{
	ASSERT_TRUE(WriteWholeFile(fProgram.StatePath(), Sealed(PlainState(), kPassphrase)));
	char logPath[] = "/tmp/wn-sealed-stderr-XXXXXX";
	int logFd = mkstemp(logPath);
	ASSERT_GE(logFd, 0);
	fflush(stderr);
	int savedErr = dup(2);
	dup2(logFd, 2);
	ASSERT_TRUE(fProgram.Start());
	BWindow* unlock = driver::WindowTitled("Unlock Wrennick");
	ASSERT_NE(unlock, nullptr);
	std::vector<BView*> messages = ViewsNamed(unlock, "text:message");
	ASSERT_EQ(messages.size(), 1u);
	BStringView* message = dynamic_cast<BStringView*>(messages[0]);
	ASSERT_NE(message, nullptr);

	// How long a try takes from Enter until it is told wrong.
	auto tryWrong = [&](const std::string& passphrase) {
		{
			LooperLock lock(unlock);
			message->SetText("");
		}
		auto start = std::chrono::steady_clock::now();
		Unlock(unlock, passphrase.c_str());
		EXPECT_TRUE(WaitFor([&] { return MessageOf(unlock) == "Wrong passphrase. Try again."; }));
		return std::chrono::steady_clock::now() - start;
	};
	for (int i = 1; i <= 5; i++)
		EXPECT_LT(tryWrong("guess-" + std::to_string(i)), std::chrono::milliseconds(1900)) << i;
	for (int i = 6; i <= 7; i++)
		EXPECT_GE(tryWrong("guess-" + std::to_string(i)), std::chrono::seconds(2)) << i;
	// The right one still opens, once it has waited its turn.
	Unlock(unlock, kPassphrase);
	ASSERT_TRUE(WaitFor([&] { return fProgram.MainWindow() != NULL; }));
	ASSERT_TRUE(fProgram.Quit());

	fflush(stderr);
	dup2(savedErr, 2);
	close(savedErr);
	std::string logged = FileContent(logPath);
	close(logFd);
	unlink(logPath);
	EXPECT_EQ(logged.find("guess-"), std::string::npos) << logged;
	EXPECT_EQ(logged.find(kPassphrase), std::string::npos) << logged;
	EXPECT_EQ(logged.find("assphrase"), std::string::npos) << logged;
}

TEST_F(SealedState, CancelQuitsAndLeavesTheFile)
{
	std::string sealed = Sealed(PlainState(), kPassphrase);
	ASSERT_FALSE(sealed.empty());
	ASSERT_TRUE(WriteWholeFile(fProgram.StatePath(), sealed));
	ASSERT_TRUE(fProgram.Start());
	BWindow* unlock = driver::WindowTitled("Unlock Wrennick");
	ASSERT_NE(unlock, nullptr);
	ASSERT_TRUE(driver::Click(unlock, "button:Cancel"));
	ASSERT_TRUE(fProgram.WaitForEnd());
	EXPECT_EQ(FileContent(fProgram.StatePath()), sealed);
}

// A sealed file whose body does not authenticate is told, never read, and never replaced.
TEST_F(SealedState, DamagedSealedFileIsToldAndLeftAsItIs)
{
	std::string sealed = Sealed(PlainState(), kPassphrase);
	ASSERT_GT(sealed.size(), WnSealedState::kHeaderSize + WnSealedState::kCheckSize + 4);
	sealed[sealed.size() - 3] ^= 0x20;
	ASSERT_TRUE(WriteWholeFile(fProgram.StatePath(), sealed));
	ASSERT_TRUE(fProgram.Start());
	BWindow* unlock = driver::WindowTitled("Unlock Wrennick");
	ASSERT_NE(unlock, nullptr);
	Unlock(unlock, kPassphrase);
	ASSERT_TRUE(driver::WaitForAlert("State file not opened"));
	EXPECT_NE(driver::AlertText("State file not opened")
	              .find("cannot be opened: damaged, or not a Wrennick state"),
	          std::string::npos);
	ASSERT_TRUE(driver::ClickAlertButton("State file not opened", "OK"));
	ASSERT_TRUE(WaitFor([&] { return fProgram.MainWindow() != NULL; }));
	EXPECT_EQ(EntryCount(fProgram.MainWindow()), 0);
	EXPECT_NE(fProgram.SaveNow(), B_OK);
	ASSERT_TRUE(fProgram.Quit());
	EXPECT_EQ(FileContent(fProgram.StatePath()), sealed);
}

// A state of many chunks is parsed while it is opened: sound, every entry is shown; damaged in
// a chunk after the entries began, it is told as damaged and none of what was parsed is shown.
TEST_F(SealedState, AStateOfManyChunksShowsItsEntriesOnlyWhenWhole)
{
	const int kEntries = 3000;
	std::string entries;
	for (int i = 0; i < kEntries; i++) {
		char name[32];
		snprintf(name, sizeof(name), "site-%05d", i);
		entries += EntryElement(name, "https://example.test/login",
		                        {{"user", name}, {"password", "p4ss-word-of-some-length"}});
	}
	const std::string sound = Sealed(StateDocument(kRecord, entries), kPassphrase);
	ASSERT_GT(sound.size(), 4 * (size_t)WnSealedState::kDefaultChunkSize);
	struct Case
	{
		const char* what;
		size_t flipAt; // 0: none
	} cases[] = {
	    {"sound", 0},
	    {"a middle chunk damaged", sound.size() / 2},
	    {"the last chunk damaged", sound.size() - 3},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::string sealed = sound;
		if (c.flipAt > 0)
			sealed[c.flipAt] ^= 0x10;
		ASSERT_TRUE(WriteWholeFile(fProgram.StatePath(), sealed));
		ASSERT_TRUE(fProgram.Start());
		BWindow* unlock = driver::WindowTitled("Unlock Wrennick");
		ASSERT_NE(unlock, nullptr);
		Unlock(unlock, kPassphrase);
		if (c.flipAt > 0) {
			ASSERT_TRUE(driver::WaitForAlert("State file not opened"));
			ASSERT_TRUE(driver::ClickAlertButton("State file not opened", "OK"));
		}
		ASSERT_TRUE(WaitFor([&] { return fProgram.MainWindow() != NULL; }));
		EXPECT_EQ(EntryCount(fProgram.MainWindow()), c.flipAt > 0 ? 0 : kEntries);
		if (c.flipAt > 0) {
			EXPECT_NE(fProgram.SaveNow(), B_OK);
		}
		ASSERT_TRUE(fProgram.Quit());
		if (c.flipAt > 0) {
			EXPECT_EQ(FileContent(fProgram.StatePath()), sealed);
		} else {
			std::string saved = Opened(FileContent(fProgram.StatePath()), kPassphrase);
			EXPECT_NE(saved.find("site-02999"), std::string::npos);
		}
	}
}

TEST_F(SealedState, LockDropsTheEntriesAndUnlockReadsThemAgain)
{
	ASSERT_TRUE(WriteWholeFile(fProgram.StatePath(), Sealed(PlainState(), kPassphrase)));
	ASSERT_TRUE(fProgram.Start());
	Unlock(driver::WindowTitled("Unlock Wrennick"), kPassphrase);
	ASSERT_TRUE(WaitFor([&] { return fProgram.MainWindow() != NULL; }));
	std::string before = FileContent(fProgram.StatePath());
	// Sealed: Protect is not offered, the others are.
	EXPECT_FALSE(driver::MenuItemState(fProgram.MainWindow(), "Protect with Passphrase…").enabled);
	EXPECT_TRUE(driver::MenuItemState(fProgram.MainWindow(), "Lock").enabled);
	ASSERT_TRUE(driver::ClickRow(EntryList(fProgram.MainWindow()), 0));
	ASSERT_TRUE(driver::PressKey(fProgram.MainWindow(), "Ctrl+1"));
	std::string copied;
	ASSERT_TRUE(ClipboardText(&copied));
	ASSERT_EQ(copied, "secret-mango");

	BRect mainFrame;
	{
		LooperLock lock(fProgram.MainWindow());
		mainFrame = fProgram.MainWindow()->Frame();
	}
	ASSERT_TRUE(driver::PressKey(fProgram.MainWindow(), "Ctrl+L"));
	ASSERT_TRUE(WaitFor([&] { return fProgram.MainWindow() == NULL; }));
	BWindow* unlock = NULL;
	ASSERT_TRUE(WaitFor([&] { return (unlock = driver::WindowTitled("Unlock Wrennick")); }));
	// The unlock field comes where the list was.
	{
		LooperLock lock(unlock);
		EXPECT_EQ(unlock->Frame().LeftTop().x, mainFrame.left);
		EXPECT_EQ(unlock->Frame().LeftTop().y, mainFrame.top);
	}
	// The value copied went with the list.
	copied = "";
	EXPECT_FALSE(ClipboardText(&copied) && copied == "secret-mango");
	// Nothing to save while locked: the file stays as it was.
	EXPECT_EQ(fProgram.SaveNow(), B_OK);
	EXPECT_EQ(FileContent(fProgram.StatePath()), before);

	Unlock(unlock, kPassphrase);
	ASSERT_TRUE(WaitFor([&] { return fProgram.MainWindow() != NULL; }));
	EXPECT_EQ(EntryCount(fProgram.MainWindow()), 1);
	ASSERT_TRUE(fProgram.Quit());
}

// A change whose save failed is still only in the list: a lock asked for then saves it again,
// and while that save fails too it keeps the list open rather than drop the change.
TEST_F(SealedState, ALockAfterAFailedSaveSavesTheChangeOrDoesNotLock)
{
	// The application's thread takes the rights of the one that starts it: without root's
	// overrides the folder's mode binds in CI too.
	ASSERT_TRUE(DropPermissionOverrides());
	ASSERT_TRUE(WriteWholeFile(fProgram.StatePath(), Sealed(PlainState(), kPassphrase)));
	ASSERT_TRUE(fProgram.Start());
	Unlock(driver::WindowTitled("Unlock Wrennick"), kPassphrase);
	ASSERT_TRUE(WaitFor([&] { return fProgram.MainWindow() != NULL; }));
	BWindow* window = fProgram.MainWindow();

	ASSERT_EQ(chmod(fProgram.SettingsDir().c_str(), 0500), 0);
	BMessage entry('etry');
	entry.AddString("name", "delta-mine");
	entry.AddString("key", "k");
	entry.AddString("value", "d");
	ASSERT_EQ(window->PostMessage(&entry), B_OK);
	ASSERT_TRUE(driver::WaitForAlert("Changes not saved"));
	ASSERT_TRUE(driver::ClickAlertButton("Changes not saved", "OK"));

	ASSERT_TRUE(driver::PressKey(window, "Ctrl+L"));
	ASSERT_TRUE(driver::Settle());
	EXPECT_EQ(driver::WindowTitled("Unlock Wrennick"), nullptr);
	ASSERT_EQ(fProgram.MainWindow(), window) << "locked with a change saved nowhere";

	ASSERT_EQ(chmod(fProgram.SettingsDir().c_str(), 0700), 0);
	ASSERT_TRUE(driver::PressKey(window, "Ctrl+L"));
	ASSERT_TRUE(WaitFor([&] { return fProgram.MainWindow() == NULL; }));
	EXPECT_NE(Opened(FileContent(fProgram.StatePath()), kPassphrase).find("delta-mine"),
	          std::string::npos);
	ASSERT_TRUE(fProgram.Quit());
	EXPECT_TRUE(RestorePermissionOverrides());
}

// With the delay shortened, a sealed state left alone locks by itself.
TEST_F(SealedState, IdleLockComesAfterTheDelayWithoutInput)
{
	setenv("WRENNICK_TEST_IDLE_LOCK_MS", "1500", 1);
	ASSERT_TRUE(WriteWholeFile(fProgram.StatePath(), Sealed(PlainState(), kPassphrase)));
	ASSERT_TRUE(fProgram.Start());
	unsetenv("WRENNICK_TEST_IDLE_LOCK_MS");
	Unlock(driver::WindowTitled("Unlock Wrennick"), kPassphrase);
	ASSERT_TRUE(WaitFor([&] { return fProgram.MainWindow() != NULL; }));
	auto shown = std::chrono::steady_clock::now();
	ASSERT_TRUE(WaitFor([&] { return fProgram.MainWindow() == NULL; }, 10));
	EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(1000));
	BWindow* unlock = NULL;
	ASSERT_TRUE(WaitFor([&] { return (unlock = driver::WindowTitled("Unlock Wrennick")); }));
	ASSERT_TRUE(fProgram.Quit());
}

TEST_F(SealedState, RemoveProtectionWritesThePlainFileAfterThePassphrase)
{
	ASSERT_TRUE(WriteWholeFile(fProgram.StatePath(), Sealed(PlainState(), kPassphrase)));
	ASSERT_TRUE(fProgram.Start());
	Unlock(driver::WindowTitled("Unlock Wrennick"), kPassphrase);
	ASSERT_TRUE(WaitFor([&] { return fProgram.MainWindow() != NULL; }));

	ASSERT_TRUE(driver::ChooseMenuItem(fProgram.MainWindow(), "Remove Protection…"));
	BWindow* ask = NULL;
	ASSERT_TRUE(WaitFor([&] { return (ask = driver::WindowTitled("Remove Protection")); }));
	Unlock(ask, "not it");
	ASSERT_TRUE(WaitFor([&] { return MessageOf(ask) == "Wrong passphrase. Try again."; }));
	EXPECT_TRUE(IsSealed(FileContent(fProgram.StatePath())));
	Unlock(ask, kPassphrase);
	ASSERT_TRUE(WaitFor([&] { return !IsSealed(FileContent(fProgram.StatePath())); }));
	ASSERT_TRUE(fProgram.Quit());
	EXPECT_NE(FileContent(fProgram.StatePath()).find("secret-mango"), std::string::npos);
}

// Another machine's version, sealed with the same key, is opened and merged; what is saved
// after is sealed and holds both sides.
TEST_F(SealedState, AnOutsideSealedVersionIsOpenedAndMerged)
{
	std::string sealed = Sealed(PlainState(), kPassphrase);
	ASSERT_TRUE(WriteWholeFile(fProgram.StatePath(), sealed));
	ASSERT_TRUE(fProgram.Start());
	Unlock(driver::WindowTitled("Unlock Wrennick"), kPassphrase);
	ASSERT_TRUE(WaitFor([&] { return fProgram.MainWindow() != NULL; }));
	BWindow* window = fProgram.MainWindow();

	std::string theirs =
	    SealedLike(StateDocument(kRecord, EntryElement("zebra-bank", "https://zebra.test",
	                                                   {{"login-kiwi", "secret-mango"}}) +
	                                          EntryElement("gamma-shop", "", {{"k", "g"}})),
	               sealed, kPassphrase);
	ASSERT_FALSE(theirs.empty());
	ASSERT_TRUE(ReplaceFile(fProgram.StatePath(), theirs));
	ASSERT_TRUE(WaitFor([&] { return HasRow(window, "gamma-shop"); }));

	BMessage entry('etry');
	entry.AddString("name", "delta-mine");
	entry.AddString("key", "k");
	entry.AddString("value", "d");
	ASSERT_EQ(window->PostMessage(&entry), B_OK);
	ASSERT_TRUE(WaitFor([&] {
		return Opened(FileContent(fProgram.StatePath()), kPassphrase).find("delta-mine") !=
		       std::string::npos;
	}));
	std::string saved = FileContent(fProgram.StatePath());
	EXPECT_TRUE(IsSealed(saved));
	EXPECT_EQ(saved.find("gamma-shop"), std::string::npos);
	std::string plain = Opened(saved, kPassphrase);
	EXPECT_NE(plain.find("gamma-shop"), std::string::npos);
	EXPECT_NE(plain.find("zebra-bank"), std::string::npos);
	ASSERT_TRUE(fProgram.Quit());
}

// One sealed with another passphrase cannot be opened: told, and nothing is saved over it.
TEST_F(SealedState, AnOutsideVersionThatDoesNotOpenStopsTheSaves)
{
	ASSERT_TRUE(WriteWholeFile(fProgram.StatePath(), Sealed(PlainState(), kPassphrase)));
	ASSERT_TRUE(fProgram.Start());
	Unlock(driver::WindowTitled("Unlock Wrennick"), kPassphrase);
	ASSERT_TRUE(WaitFor([&] { return fProgram.MainWindow() != NULL; }));

	std::string other = Sealed(PlainState(), "another passphrase");
	ASSERT_TRUE(ReplaceFile(fProgram.StatePath(), other));
	ASSERT_TRUE(driver::WaitForAlert("State file not read"));
	EXPECT_NE(driver::AlertText("State file not read").find("cannot be opened"), std::string::npos);
	ASSERT_TRUE(driver::ClickAlertButton("State file not read", "OK"));
	EXPECT_NE(fProgram.SaveNow(), B_OK);
	EXPECT_EQ(FileContent(fProgram.StatePath()), other);
	ASSERT_TRUE(fProgram.QuitUnattended());
	EXPECT_EQ(FileContent(fProgram.StatePath()), other);
}

// "Remember on this computer" with a real GNOME Keyring: the next start opens without a
// question, a key that no longer opens the file is removed and the passphrase asked, and
// "Forget on this computer" removes the key.
class RememberedKey : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fSession.StartBus()) << fSession.Error();
		ASSERT_TRUE(fSession.StartKeyring("login password")) << fSession.Error();
		fProgram.reset(new ProgramHarness());
		setenv("WRENNICK_TEST_LIGHT_KEYS", "1", 1);
		ASSERT_EQ(mkdir((fProgram->Home().ConfigDir() + "/Hollowfen").c_str(), 0700), 0);
		ASSERT_EQ(mkdir(fProgram->SettingsDir().c_str(), 0700), 0);
	}

	void TearDown() override
	{
		fProgram.reset();
		unsetenv("WRENNICK_TEST_LIGHT_KEYS");
	}

	// What the keyring holds for the state file: the secret, or "" when it holds none.
	std::string Stored()
	{
		std::string output;
		int status =
		    fSession.Run("secret-tool lookup identifier '" + fProgram->StatePath() + "'", &output);
		return status == 0 ? output : "";
	}

	void UnlockRemembering(const char* passphrase)
	{
		BWindow* unlock = driver::WindowTitled("Unlock Wrennick");
		ASSERT_NE(unlock, nullptr);
		std::vector<BView*> boxes = ViewsNamed(unlock, "check:remember");
		ASSERT_FALSE(boxes.empty()) << "the box is not offered with a keyring";
		ASSERT_TRUE(driver::Click(boxes[0]));
		ASSERT_TRUE(driver::Type(Field(unlock, "text:passphrase"), passphrase));
		ASSERT_TRUE(driver::PressKey(unlock, "Return"));
		ASSERT_TRUE(WaitFor([&] { return fProgram->MainWindow() != NULL; }));
	}

	KeyringSession fSession;
	std::unique_ptr<ProgramHarness> fProgram;
};

TEST_F(RememberedKey, TheNextStartOpensWithoutAskingUntilTheKeyIsForgotten)
{
	std::string sealed = Sealed(PlainState(), kPassphrase);
	ASSERT_TRUE(WriteWholeFile(fProgram->StatePath(), sealed));
	ASSERT_TRUE(fProgram->Start());
	UnlockRemembering(kPassphrase);
	ASSERT_TRUE(fProgram->Quit());
	std::string stored = Stored();
	// The derived key in hex, never the passphrase.
	EXPECT_EQ(stored.size(), 2 * WnSealKey::kSize) << stored;
	EXPECT_EQ(stored.find("horse"), std::string::npos);

	ASSERT_TRUE(fProgram->Start());
	EXPECT_EQ(driver::WindowTitled("Unlock Wrennick"), nullptr);
	ASSERT_NE(fProgram->MainWindow(), nullptr);
	EXPECT_EQ(EntryCount(fProgram->MainWindow()), 1);

	ASSERT_TRUE(driver::ChooseMenuItem(fProgram->MainWindow(), "Forget on this computer"));
	ASSERT_TRUE(WaitFor([&] { return Stored().empty(); }));
	ASSERT_TRUE(fProgram->Quit());
	ASSERT_TRUE(fProgram->Start());
	EXPECT_NE(driver::WindowTitled("Unlock Wrennick"), nullptr);
	EXPECT_EQ(fProgram->MainWindow(), nullptr);
	ASSERT_TRUE(fProgram->Quit());
}

TEST_F(RememberedKey, AKeyThatNoLongerOpensTheFileIsRemovedAndThePassphraseAsked)
{
	ASSERT_TRUE(WriteWholeFile(fProgram->StatePath(), Sealed(PlainState(), kPassphrase)));
	ASSERT_TRUE(fProgram->Start());
	UnlockRemembering(kPassphrase);
	ASSERT_TRUE(fProgram->Quit());
	ASSERT_FALSE(Stored().empty());
	// Sealed again elsewhere with another passphrase (and salt).
	std::string other = Sealed(PlainState(), "another one");
	ASSERT_TRUE(WriteWholeFile(fProgram->StatePath(), other));

	ASSERT_TRUE(fProgram->Start());
	EXPECT_NE(driver::WindowTitled("Unlock Wrennick"), nullptr);
	EXPECT_EQ(fProgram->MainWindow(), nullptr);
	EXPECT_TRUE(Stored().empty());
	EXPECT_EQ(FileContent(fProgram->StatePath()), other);
	ASSERT_TRUE(fProgram->Quit());
}

} // namespace
