// Every allocation and every write-side system call of a save, and every allocation of the read
// at start, made to fail in turn, as SQLite's fault tests do: n = 1, 2, 3, ... until a run
// meets no fault. After a failed save the state file is the previous one byte for byte, after
// one that reports success it is the whole new document, and no temporary file is left. A read
// that a fault cut short never lets a save replace the file without a copy of it being kept.

#include <gtest/gtest.h>

#include <DataIO.h>
#include <Message.h>
#include <TextControl.h>
#include <Window.h>

#include "Driver.h"
#include "Faults.h"
#include "ProgramHarness.h"
#include "WnApplication.h"
#include "WnSealKey.h"
#include "WnSealedState.h"
#include "WnWipingIO.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kRecord = "0.07820137 0.10430248 0.43010753 0.49543677 0";
// Far more than any run here makes; a sweep that gets there never ends.
const long kMostCalls = 20000;

// A realistic state: URLs, several pairs, a quoted value, and values only the escaped form keeps
// (an empty one, one with ">"). In name order, as the program writes them.
std::string BankEntry()
{
	return EntryElement("Bank", "https://bank.example/login",
	                    {{"user", "\"jo smith\""}, {"password", "s3cr=t<"}});
}

std::string ShopEntry()
{
	return EntryElement("Shop", "https://shop.example/?a=1&b=2", {{"user", "sam"}});
}

std::string OtherEntries()
{
	return "\t\t\t<Entry name = forum>\n"
	       "\t\t\t\t<key_value key = note value = %00 escape = percent></key_value>\n"
	       "\t\t\t</Entry>\n"
	       "\t\t\t<Entry name = mail url = https://mail.example>\n"
	       "\t\t\t\t<key_value key = user value = jo></key_value>\n"
	       "\t\t\t\t<key_value key = pin value = 1%3E2 escape = percent></key_value>\n"
	       "\t\t\t</Entry>\n";
}

std::string OriginalState()
{
	return StateDocument(kRecord, BankEntry() + OtherEntries());
}

// The state once "Shop" is added, whatever the frame record.
std::string StateWithShop()
{
	return StateDocument(kRecord, BankEntry() + ShopEntry() + OtherEntries());
}

// The document with the text of every frame element taken out: the window's place, not data.
std::string WithoutFrame(std::string document)
{
	for (size_t at = 0; (at = document.find("<frame>", at)) != std::string::npos;) {
		at += strlen("<frame>");
		size_t end = document.find("</frame>", at);
		if (end == std::string::npos)
			break;
		document.erase(at, end - at);
	}
	return document;
}

// The text of the first frame element, or "".
std::string FrameOf(const std::string& document)
{
	size_t at = document.find("<frame>");
	size_t end = document.find("</frame>");
	if (at == std::string::npos || end == std::string::npos || end < at)
		return "";
	at += strlen("<frame>");
	return document.substr(at, end - at);
}

std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix)
{
	std::vector<std::string> names;
	DIR* dir = opendir(folder.c_str());
	if (dir == NULL)
		return names;
	while (struct dirent* entry = readdir(dir)) {
		if (strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
			names.push_back(folder + "/" + entry->d_name);
	}
	closedir(dir);
	return names;
}

const char* const kPassphrase = "fault sweep passphrase";

// The document sealed with kPassphrase, at the lowest limits a header may record.
std::string SealDocument(const std::string& plain)
{
	WnSealParameters parameters;
	WnSealKey key;
	BMallocIO out;
	if (WnSealKey::NewParameters(&parameters, WnSealKey::kMinOpsLimit, WnSealKey::kMinMemLimit) !=
	        B_OK ||
	    key.Derive(kPassphrase, strlen(kPassphrase), parameters) != B_OK ||
	    WnSealedState::Seal(key, plain.data(), plain.size(), &out) != B_OK)
		return "";
	return std::string((const char*)out.Buffer(), out.BufferLength());
}

// The plain document of a file sealed with kPassphrase; "" when it is not one that opens.
std::string OpenSealed(const std::string& sealed)
{
	WnSealParameters parameters;
	if (!WnSealedState::IsSealed(sealed.data(), sealed.size()) ||
	    WnSealedState::ReadHeader(sealed.data(), sealed.size(), &parameters) != B_OK)
		return "";
	WnSealKey key;
	WnWipingIO plain;
	if (key.Derive(kPassphrase, strlen(kPassphrase), parameters) != B_OK ||
	    WnSealedState::Open(key, sealed.data(), sealed.size(), &plain) != B_OK)
		return "";
	return std::string((const char*)plain.Buffer(), plain.BufferLength());
}

void MakeFolders(ProgramHarness& program)
{
	ASSERT_EQ(mkdir((program.Home().ConfigDir() + "/Hollowfen").c_str(), 0700), 0);
	ASSERT_EQ(mkdir(program.SettingsDir().c_str(), 0700), 0);
}

const char* KindName(faults::Kind kind)
{
	return kind == faults::kAllocation ? "allocation" : "write-side call";
}

// The program started on the original state, with "Shop" added and saved.
class StateSaveFaults : public testing::Test
{
protected:
	void SetUp() override { StartOn(OriginalState()); }

	// Starts on the file's content; a sealed one is unlocked with kPassphrase first.
	void StartOn(const std::string& file)
	{
		MakeFolders(fProgram);
		ASSERT_TRUE(WriteWholeFile(fProgram.StatePath(), file));
		ASSERT_TRUE(fProgram.Start());
		if (fSealed) {
			BWindow* unlock = driver::WindowTitled("Unlock Wrennick");
			ASSERT_NE(unlock, nullptr);
			std::vector<BView*> fields = ViewsNamed(unlock, "text:passphrase");
			ASSERT_FALSE(fields.empty());
			ASSERT_TRUE(driver::Type(dynamic_cast<BTextControl*>(fields[0]), kPassphrase));
			ASSERT_TRUE(driver::PressKey(unlock, "Return"));
			for (int i = 0; i < 500 && fProgram.MainWindow() == NULL; i++)
				ASSERT_TRUE(driver::Settle());
		}
		fWindow = fProgram.MainWindow();
		ASSERT_NE(fWindow, nullptr);
		ASSERT_TRUE(FilesStartingWith(fProgram.SettingsDir(), "state.kept").empty())
		    << "the original state was not read in whole";

		BMessage entry('etry');
		entry.AddString("name", "Shop");
		entry.AddString("url", "https://shop.example/?a=1&b=2");
		entry.AddString("key", "user");
		entry.AddString("value", "sam");
		ASSERT_EQ(fWindow->PostMessage(&entry), B_OK);
		ASSERT_TRUE(driver::Settle());
		if (fSealed) {
			for (int i = 0; i < 500 && Document(Content()) != StateWithShop(); i++)
				ASSERT_TRUE(driver::Settle());
			ASSERT_EQ(Document(Content()), StateWithShop());
		} else {
			ASSERT_TRUE(WaitForContent(fProgram.StatePath(), StateWithShop())) << Content();
		}
	}

	// The plain document of the file's content: opened, for a sealed state, which a sealed
	// state's file always is ("" otherwise, and for one that does not open).
	std::string Document(const std::string& content)
	{
		return fSealed ? OpenSealed(content) : content;
	}

	std::string Content()
	{
		std::string content;
		EXPECT_TRUE(ReadWholeFile(fProgram.StatePath(), &content));
		return content;
	}

	// SaveState as the application's thread runs it, with the fault armed on this thread.
	status_t SaveUnder(faults::Kind kind, long nth, bool persistent, int error, bool* fired,
	                   long* counted)
	{
		WnApplication* app = fProgram.App();
		LooperLock hold(app);
		EXPECT_TRUE(hold.IsLocked());
		faults::Arm(kind, nth, persistent, error);
		status_t status = app->SaveState();
		*fired = faults::Fired();
		*counted = faults::Disarm();
		return status;
	}

	// Moves the main window by a pixel, so that every save writes another frame record and a
	// file left half replaced would show.
	void Move(long n)
	{
		LooperLock hold(fWindow);
		ASSERT_TRUE(hold.IsLocked());
		fWindow->MoveTo(80 + n % 2, 80);
	}

	// Saves with the nth call of the kind failing, n = 1, 2, ... until a save meets no fault;
	// the number of calls the whole save makes.
	long Sweep(faults::Kind kind, bool persistent, int error)
	{
		std::string previous = Content();
		for (long n = 1; n <= kMostCalls; n++) {
			SCOPED_TRACE(testing::Message() << "failing " << KindName(kind) << " " << n
			                                << (persistent ? " and every later one" : ""));
			Move(n);
			bool fired = false;
			long counted = 0;
			status_t status = SaveUnder(kind, n, persistent, error, &fired, &counted);
			std::string after = Content();
			EXPECT_TRUE(fProgram.TemporaryFiles().empty()) << "a temporary file was left";

			if (!fired) {
				EXPECT_EQ(status, B_OK);
				EXPECT_NE(after, previous) << "the save did not replace the file";
				EXPECT_EQ(WithoutFrame(Document(after)), WithoutFrame(StateWithShop()));
				return counted;
			}

			// What this save would have written: the same save again, without the fault.
			EXPECT_EQ(fProgram.SaveNow(), B_OK);
			std::string written = Content();
			EXPECT_EQ(WithoutFrame(Document(written)), WithoutFrame(StateWithShop()));
			EXPECT_NE(FrameOf(Document(written)), FrameOf(Document(previous)))
			    << "the move did not show";
			// A sealed save's bytes differ every time (a fresh nonce): its document is compared.
			if (status == B_OK)
				EXPECT_TRUE(Document(after) == Document(written))
				    << "a save said B_OK but the file is not the "
				       "whole new document:\n"
				    << after;
			else
				EXPECT_TRUE(after == previous)
				    << "a save that failed (" << status << ") changed the file:\n"
				    << after;
			if (HasFailure())
				return -1;
			previous = written;
		}
		ADD_FAILURE() << "the save never got through without a fault";
		return -1;
	}

	ProgramHarness fProgram;
	BWindow* fWindow = nullptr;
	bool fSealed = false;
};

// The same on a state protected with a passphrase: the seal's allocations and writes fail too,
// and the file is always either the previous sealed one or the whole new one, sealed.
class SealedSaveFaults : public StateSaveFaults
{
protected:
	void SetUp() override
	{
		fSealed = true;
		setenv("WRENNICK_TEST_LIGHT_KEYS", "1", 1);
		StartOn(SealDocument(OriginalState()));
	}

	void TearDown() override { unsetenv("WRENNICK_TEST_LIGHT_KEYS"); }
};

TEST_F(SealedSaveFaults, EveryFailedAllocationKeepsThePreviousFile)
{
	EXPECT_GT(Sweep(faults::kAllocation, false, ENOMEM), 10);
}

TEST_F(SealedSaveFaults, EveryFailedWriteKeepsThePreviousFile)
{
	EXPECT_GE(Sweep(faults::kWrite, false, EIO), 5);
}

TEST_F(SealedSaveFaults, AFullDiskFromTheNthWriteOnKeepsThePreviousFile)
{
	EXPECT_GE(Sweep(faults::kWrite, true, ENOSPC), 5);
}

// A change made while a save writes the file, at the save's first write-side call: the window
// takes it then and there, since no save holds it while the file is written.
struct ChangeDuringSave
{
	BWindow* window;
	bool posted;
	bool taken;
	// The thread that saves: other threads' writes (the display's wake-ups) are not the save's.
	std::thread::id saver;
};

void ChangeWhileWriting(void* data)
{
	ChangeDuringSave* during = static_cast<ChangeDuringSave*>(data);
	if (during->posted || std::this_thread::get_id() != during->saver)
		return;
	during->posted = true;
	BMessage entry('etry');
	entry.AddString("name", "Zed");
	entry.AddString("key", "k");
	entry.AddString("value", "during");
	during->taken = during->window->PostMessage(&entry) == B_OK &&
	                driver::WaitForLooper(during->window);
}

// The file that save writes is the document as the save began, whole; the change is in the
// next one, and nothing else moved.
TEST_F(StateSaveFaults, AChangeMadeWhileTheFileIsWrittenIsTakenAtOnceAndSavedByTheNextSave)
{
	ChangeDuringSave during = {fWindow, false, false, std::this_thread::get_id()};
	status_t status;
	{
		LooperLock app(fProgram.App());
		ASSERT_TRUE(app.IsLocked());
		faults::Watch(faults::kWrite, ChangeWhileWriting, &during);
		status = fProgram.App()->SaveState();
		faults::Disarm();
	}
	EXPECT_EQ(status, B_OK);
	EXPECT_TRUE(during.posted) << "the save made no write-side call";
	EXPECT_TRUE(during.taken) << "the window was held while the file was written";
	EXPECT_EQ(WithoutFrame(Content()), WithoutFrame(StateWithShop()));
	EXPECT_EQ(fProgram.SaveNow(), B_OK);
	EXPECT_EQ(WithoutFrame(Content()),
	          WithoutFrame(StateDocument(kRecord, BankEntry() + ShopEntry() +
	                                                  EntryElement("Zed", "", {{"k", "during"}}) +
	                                                  OtherEntries())));
	EXPECT_TRUE(fProgram.TemporaryFiles().empty());
}

TEST_F(StateSaveFaults, EveryFailedAllocationKeepsThePreviousFile)
{
	long calls = Sweep(faults::kAllocation, false, ENOMEM);
	printf("a save makes %ld allocations\n", calls);
	EXPECT_GT(calls, 10);
}

TEST_F(StateSaveFaults, AllocationsFailingFromTheNthOnKeepThePreviousFile)
{
	long calls = Sweep(faults::kAllocation, true, ENOMEM);
	EXPECT_GT(calls, 10);
}

TEST_F(StateSaveFaults, EveryFailedWriteKeepsThePreviousFile)
{
	long calls = Sweep(faults::kWrite, false, EIO);
	printf("a save makes %ld write-side calls\n", calls);
	// Creating the temporary file, its mode, its data, its sync and the rename at least.
	EXPECT_GE(calls, 5);
}

TEST_F(StateSaveFaults, AFullDiskFromTheNthWriteOnKeepsThePreviousFile)
{
	EXPECT_GE(Sweep(faults::kWrite, true, ENOSPC), 5);
}

// Another machine's version is found on disk when a save begins, and the program has a change of
// its own: the save merges the two first. Every allocation and write of that merge-and-save fails
// in turn. A failed save leaves the other version byte for byte; one that succeeds wrote the whole
// merged list; and the next save without a fault has the changes of both sides.
class MergeSaveFaults : public StateSaveFaults
{
protected:
	static std::string Value(char side, long n) { return side + std::to_string(n); }

	// Ours changed "Own" in round n, the other machine "Zeta"; the rest is as saved.
	static std::string State(long own, long zeta)
	{
		return StateDocument(
		    kRecord, BankEntry() + EntryElement("Own", "", {{"k", Value('o', own)}}) + ShopEntry() +
		                 EntryElement("Zeta", "", {{"k", Value('z', zeta)}}) + OtherEntries());
	}

	void Change(const char* name, const std::string& value)
	{
		BMessage entry('etry');
		entry.AddString("name", name);
		entry.AddString("key", "k");
		entry.AddString("value", value.c_str());
		EXPECT_EQ(fWindow->PostMessage(&entry), B_OK);
		EXPECT_TRUE(driver::WaitForLooper(fWindow));
	}

	long SweepMerge(faults::Kind kind, bool persistent, int error)
	{
		{
			LooperLock app(fProgram.App());
			Change("Own", Value('o', 0));
			Change("Zeta", Value('z', 0));
			EXPECT_EQ(fProgram.SaveNow(), B_OK);
			EXPECT_EQ(WithoutFrame(Content()), WithoutFrame(State(0, 0)));
		}
		for (long n = 1; n <= kMostCalls; n++) {
			SCOPED_TRACE(testing::Message() << "failing " << KindName(kind) << " " << n
			                                << (persistent ? " and every later one" : ""));
			// Held for the whole round: the application's own check of the folder waits.
			LooperLock app(fProgram.App());
			EXPECT_TRUE(app.IsLocked());
			Change("Own", Value('o', n));
			// The file as the other machine left it, with its own change.
			std::string outside = State(n - 1, n);
			std::string temp = fProgram.SettingsDir() + "/.sync.tmp";
			EXPECT_TRUE(WriteWholeFile(temp, outside));
			EXPECT_EQ(rename(temp.c_str(), fProgram.StatePath().c_str()), 0);

			bool fired = false;
			long counted = 0;
			status_t status = SaveUnder(kind, n, persistent, error, &fired, &counted);
			std::string after = Content();
			EXPECT_TRUE(fProgram.TemporaryFiles().empty()) << "a temporary file was left";
			if (status != B_OK)
				EXPECT_EQ(after, outside)
				    << "a save that failed (" << status << ") changed the file";
			else
				EXPECT_EQ(WithoutFrame(after), WithoutFrame(State(n, n)))
				    << "a save said B_OK but the file is not the whole merged list";
			if (!fired) {
				EXPECT_EQ(status, B_OK);
				return counted;
			}
			// Nothing of either side was lost: the next save has both changes.
			EXPECT_EQ(fProgram.SaveNow(), B_OK);
			EXPECT_EQ(WithoutFrame(Content()), WithoutFrame(State(n, n)));
			if (HasFailure())
				return -1;
		}
		ADD_FAILURE() << "the save never got through without a fault";
		return -1;
	}
};

TEST_F(MergeSaveFaults, EveryFailedAllocationKeepsOneWholeVersionAndLosesNoChange)
{
	long calls = SweepMerge(faults::kAllocation, false, ENOMEM);
	printf("a merge and save makes %ld allocations\n", calls);
	EXPECT_GT(calls, 20);
}

TEST_F(MergeSaveFaults, AllocationsFailingFromTheNthOnKeepOneWholeVersionAndLoseNoChange)
{
	EXPECT_GT(SweepMerge(faults::kAllocation, true, ENOMEM), 20);
}

TEST_F(MergeSaveFaults, EveryFailedWriteKeepsOneWholeVersionAndLosesNoChange)
{
	EXPECT_GE(SweepMerge(faults::kWrite, false, EIO), 5);
}

// A state the program does not take in whole: the element it does not know is lost when it
// writes the state back, so the file is to be kept beside before a save replaces it.
std::string StateWithUnknownElement()
{
	std::string state = OriginalState();
	return state.insert(state.find("\t\t</Entries>"), "\t\t\t<Note text = hi></Note>\n");
}

// What the user is told when memory ran out while the state was read.
std::string ShortageText(const std::string& path)
{
	return "Wrennick ran out of memory while it read its state file\n" + path +
	       "\n\nThe file is not known to be damaged and is left as it is: no copy of it is "
	       "kept, and nothing is saved over it while Wrennick runs, so changes made now are not "
	       "kept. Quit Wrennick and start it again when more memory is free.";
}

struct ReadSweep
{
	long calls = -1;
	// Runs in which the user was told that memory ran out.
	int shortages = 0;
};

// The program's whole start-up read, from its first look for the settings folder to the close
// of the state file, with its nth call of the kind failing (and with persistent every later
// one). Afterwards a save either writes back all that was stored (the window's place aside),
// or a copy of the file as it was is kept beside it, or every save is refused and the file
// stays as it was. A file that is whole is never told as damaged nor copied: a fault is told
// as the shortage it is, or not at all. readInWhole: what a read without a fault gives;
// otherwise it keeps a copy.
ReadSweep SweepRead(faults::Kind kind, const std::string& state, bool readInWhole, bool persistent)
{
	ReadSweep sweep;
	ProgramHarness program;
	MakeFolders(program);

	long nth = 0;
	bool began = false;
	bool ended = false;
	bool fired = false;
	long counted = 0;
	int whole = 0;
	int keptCopies = 0;
	int refused = 0;
	// The read begins by looking for the settings folder and ends by closing the state file.
	// The launch lock, one for each settings folder, is taken before it and looks first: that
	// it does not run unguarded when its calls fail is the launch tests' matter.
	program.AroundConstruction(
	    [&] {
		    faults::ArmBetween(kind, nth, "XDG_CONFIG_HOME", "/Hollowfen/Wrennick/state",
		                       persistent, EIO, 2);
	    },
	    [&] {
		    began = faults::SpanBegan();
		    ended = faults::SpanEnded();
		    fired = faults::Fired();
		    counted = faults::Disarm();
	    });

	for (nth = 1; nth <= kMostCalls; nth++) {
		SCOPED_TRACE(testing::Message()
		             << "failing " << KindName(kind) << " " << nth << " of the read"
		             << (persistent ? " and every later one" : ""));
		for (const std::string& kept : FilesStartingWith(program.SettingsDir(), "state.kept"))
			EXPECT_EQ(unlink(kept.c_str()), 0);
		if (!WriteWholeFile(program.StatePath(), state)) {
			ADD_FAILURE() << "the state could not be put back";
			return sweep;
		}
		if (!program.Start()) {
			ADD_FAILURE() << "the program did not start";
			return sweep;
		}
		if (!began) {
			ADD_FAILURE() << "the read never looked for the settings folder";
			return sweep;
		}
		bool toldDamage = driver::AlertShown("State file kept") ||
		                  driver::AlertShown("State file not read in whole");
		bool toldShortage = driver::AlertShown("Out of memory");
		std::string shortageText = toldShortage ? driver::AlertText("Out of memory") : "";

		std::vector<std::string> kept = FilesStartingWith(program.SettingsDir(), "state.kept");
		std::string copy;
		if (!kept.empty()) {
			EXPECT_TRUE(ReadWholeFile(kept[0], &copy));
		}
		status_t status = program.SaveNow();
		std::string content;
		EXPECT_TRUE(ReadWholeFile(program.StatePath(), &content));
		if (!fired) {
			EXPECT_TRUE(ended) << "the state file was never closed";
			EXPECT_EQ(status, B_OK);
			EXPECT_FALSE(toldShortage);
			if (readInWhole) {
				EXPECT_TRUE(kept.empty());
				EXPECT_FALSE(toldDamage);
				EXPECT_EQ(content, state);
			} else {
				EXPECT_EQ(kept.size(), 1u);
				EXPECT_TRUE(copy == state) << "the kept copy is not the file as it was";
			}
			EXPECT_TRUE(program.QuitUnattended());
			printf("the read makes %ld %ss; with one of them failing%s, %d runs read all, %d "
			       "kept a copy, %d refused to save (%d told a shortage)\n",
			       counted, KindName(kind), persistent ? " and every later one" : "", whole,
			       keptCopies, refused, sweep.shortages);
			sweep.calls = counted;
			return sweep;
		}

		if (readInWhole) {
			EXPECT_TRUE(kept.empty()) << "a fault made a copy of a file that is whole";
			EXPECT_FALSE(toldDamage) << "a fault was told as damage of a file that is whole";
		}
		if (toldShortage) {
			sweep.shortages++;
			EXPECT_TRUE(kept.empty()) << "a shortage kept a copy";
			EXPECT_EQ(status, B_NOT_ALLOWED) << "a shortage let a save replace the file";
			// Without the path, when memory ran out before it was found.
			EXPECT_TRUE(shortageText == ShortageText(program.StatePath()) ||
			            shortageText == ShortageText("state"))
			    << shortageText;
		}
		if (!kept.empty()) {
			keptCopies++;
			EXPECT_EQ(kept.size(), 1u);
			EXPECT_TRUE(copy == state) << "the kept copy is not the file as it was";
		} else if (status == B_NOT_ALLOWED) {
			refused++;
			EXPECT_TRUE(content == state) << "a refused save changed the file";
		} else {
			whole++;
			EXPECT_EQ(status, B_OK);
			EXPECT_EQ(WithoutFrame(content), WithoutFrame(state))
			    << "a save replaced what was stored with what was read, and kept no copy";
		}
		EXPECT_TRUE(program.QuitUnattended());
		if (testing::Test::HasFailure())
			return sweep;
	}
	ADD_FAILURE() << "the read never got through without a fault";
	return sweep;
}

TEST(StateReadFaults, AFailedAllocationInTheReadNeverLetsASaveLoseTheStoredState)
{
	ReadSweep sweep = SweepRead(faults::kAllocation, OriginalState(), true, false);
	EXPECT_GT(sweep.calls, 20);
	// Most failures cut the read short: they are told, as a shortage.
	EXPECT_GT(sweep.shortages, 0);
}

TEST(StateReadFaults, AllocationsFailingFromTheNthOnNeverLetASaveLoseTheStoredState)
{
	// With every allocation from the nth on failing, there is no memory left to tell it.
	EXPECT_GT(SweepRead(faults::kAllocation, OriginalState(), true, true).calls, 20);
}

TEST(StateReadFaults, AFailedAllocationWhileTheFileIsKeptNeverLosesIt)
{
	EXPECT_GT(SweepRead(faults::kAllocation, StateWithUnknownElement(), false, false).calls, 20);
}

// Creating the copy, its mode, its data and its sync.
TEST(StateReadFaults, AFailedWriteOfTheKeptCopyLeavesNoPartOfIt)
{
	EXPECT_GE(SweepRead(faults::kWrite, StateWithUnknownElement(), false, false).calls, 4);
	EXPECT_GE(SweepRead(faults::kWrite, StateWithUnknownElement(), false, true).calls, 4);
}

} // namespace
