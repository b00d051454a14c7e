// The locale kit's catalogs: gettext's compiled files, looked up by context and text in the
// language LANGUAGE names; anything missing, unknown or damaged leaves the text itself.
#include <Catalog.h>

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "TempHome.h"

namespace {

const char kLongContext[] =
    "AContextLongEnoughThatItsKeyDoesNotFitTheSmallBufferOnTheStackOfTheLookupAtAll_"
    "AContextLongEnoughThatItsKeyDoesNotFitTheSmallBufferOnTheStackOfTheLookupAtAll_"
    "AContextLongEnoughThatItsKeyDoesNotFitTheSmallBufferOnTheStackOfTheLookupAtAll_";

const char kGermanPo[] = "msgid \"\"\n"
                         "msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                         "\n"
                         "msgctxt \"EntryWindow\"\n"
                         "msgid \"Add\"\n"
                         "msgstr \"Hinzufügen\"\n"
                         "\n"
                         "msgctxt \"OtherWindow\"\n"
                         "msgid \"Add\"\n"
                         "msgstr \"Anfügen\"\n"
                         "\n"
                         "msgid \"Plain\"\n"
                         "msgstr \"Schlicht\"\n"
                         "\n"
                         "msgctxt \"EntryWindow\"\n"
                         "msgid \"Untranslated\"\n"
                         "msgstr \"\"\n";

class CatalogTest : public testing::Test
{
protected:
	void SetUp() override
	{
		const char* old = getenv("LANGUAGE");
		fHadLanguage = old != NULL;
		if (old != NULL)
			fOldLanguage = old;
		fFolder = fHome.Root() + "/locale";
		std::string po = fHome.Root() + "/de.po";
		ASSERT_TRUE(WriteWholeFile(po, kGermanPo + LongEntry()));
		fCompiled = fHome.Root() + "/de.mo";
		std::string command = "msgfmt -o '" + fCompiled + "' '" + po + "'";
		ASSERT_EQ(system(command.c_str()), 0) << command;
		ASSERT_TRUE(ReadWholeFile(fCompiled, &fCatalog));
		ASSERT_GT(fCatalog.size(), 28u);
	}

	void TearDown() override
	{
		if (fHadLanguage)
			setenv("LANGUAGE", fOldLanguage.c_str(), 1);
		else
			unsetenv("LANGUAGE");
	}

	static std::string LongEntry()
	{
		return std::string("\nmsgctxt \"") + kLongContext + "\"\nmsgid \"Long\"\nmsgstr \"Lang\"\n";
	}

	// Puts bytes where a catalog called name is looked for in language; each name is new, since
	// gettext keeps what it found under a name.
	void Place(const std::string& name, const std::string& language, const std::string& bytes)
	{
		std::string dir = fFolder + "/" + language + "/LC_MESSAGES";
		ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
		ASSERT_TRUE(WriteWholeFile(dir + "/" + name + ".mo", bytes));
	}

	std::string NewName() { return "cat" + std::to_string(fNames++); }

	TempHome fHome;
	std::string fFolder;
	std::string fCompiled;
	std::string fCatalog;
	std::string fOldLanguage;
	bool fHadLanguage = false;
	int fNames = 0;
};

struct Lookup
{
	const char* language;
	const char* string;
	const char* context;
	const char* expected;
};

TEST_F(CatalogTest, FindsEachTextByItsContextInTheUsersLanguage)
{
	const Lookup cases[] = {
	    {"de", "Add", "EntryWindow", "Hinzufügen"},
	    {"de", "Add", "OtherWindow", "Anfügen"},
	    // The same text in a context the catalog does not have is not another context's.
	    {"de", "Add", "ThirdWindow", "Add"},
	    {"de", "Add", NULL, "Add"},
	    {"de", "Plain", NULL, "Schlicht"},
	    {"de", "Plain", "EntryWindow", "Plain"},
	    {"de", "Untranslated", "EntryWindow", "Untranslated"},
	    {"de", "Not in the catalog", "EntryWindow", "Not in the catalog"},
	    {"de", "Long", kLongContext, "Lang"},
	    // A list: the first language that has a catalog.
	    {"xx:de", "Add", "EntryWindow", "Hinzufügen"},
	    {"xx", "Add", "EntryWindow", "Add"},
	    {"C", "Add", "EntryWindow", "Add"},
	};
	for (const Lookup& c : cases) {
		std::string name = NewName();
		Place(name, "de", fCatalog);
		setenv("LANGUAGE", c.language, 1);
		BCatalog catalog(name.c_str(), fFolder.c_str());
		ASSERT_EQ(catalog.InitCheck(), B_OK);
		const char* got = catalog.GetString(c.string, c.context);
		ASSERT_NE(got, (const char*)NULL);
		EXPECT_STREQ(got, c.expected)
		    << c.language << " " << c.string << " in " << (c.context ? c.context : "(none)");
		// Without a translation the caller's own text comes back, not a copy.
		if (strcmp(c.string, c.expected) == 0) {
			EXPECT_EQ(got, c.string);
		}
	}
}

TEST_F(CatalogTest, NoCatalogLeavesEveryTextItself)
{
	setenv("LANGUAGE", "de", 1);
	struct
	{
		const char* what;
		std::string folder;
		status_t status;
	} cases[] = {
	    {"no folder", fHome.Root() + "/nowhere", B_ENTRY_NOT_FOUND},
	    {"a folder without this name's catalogs", fHome.Root(), B_ENTRY_NOT_FOUND},
	};
	for (const auto& c : cases) {
		BCatalog catalog("absent", c.folder.c_str());
		EXPECT_EQ(catalog.InitCheck(), c.status) << c.what;
		const char* text = "Add";
		EXPECT_EQ(catalog.GetString(text, "EntryWindow"), text) << c.what;
	}
	BCatalog nameless(NULL, fFolder.c_str());
	EXPECT_EQ(nameless.InitCheck(), B_ENTRY_NOT_FOUND);
}

TEST_F(CatalogTest, ADamagedCatalogIsNeverReadAndLeavesEnglish)
{
	setenv("LANGUAGE", "de", 1);
	const std::string notACatalog = "msgid \"Add\"\nmsgstr \"Hinzufügen\"\n";
	const std::string cases[] = {"", notACatalog, fCatalog.substr(0, 27)};
	for (const std::string& bytes : cases) {
		std::string name = NewName();
		Place(name, "de", bytes);
		BCatalog catalog(name.c_str(), fFolder.c_str());
		EXPECT_EQ(catalog.InitCheck(), B_BAD_VALUE) << bytes.size() << " bytes";
		EXPECT_STREQ(catalog.GetString("Add", "EntryWindow"), "Add");
	}
	// A folder where the file should be.
	std::string name = NewName();
	ASSERT_EQ(system(("mkdir -p '" + fFolder + "/de/LC_MESSAGES/" + name + ".mo'").c_str()), 0);
	BCatalog folder(name.c_str(), fFolder.c_str());
	EXPECT_EQ(folder.InitCheck(), B_BAD_VALUE);
	// One damaged language keeps the others from being read as well.
	name = NewName();
	Place(name, "de", fCatalog);
	Place(name, "fr", fCatalog.substr(0, fCatalog.size() / 2));
	BCatalog mixed(name.c_str(), fFolder.c_str());
	EXPECT_EQ(mixed.InitCheck(), B_BAD_VALUE);
	EXPECT_STREQ(mixed.GetString("Add", "EntryWindow"), "Add");
}

// Every cut of the file, then every word of it overwritten by an offset far outside: each is
// either refused, or sound enough for gettext to follow without reading past its end (the
// sanitizer build sees any stray read).
TEST_F(CatalogTest, EveryCutAndEveryWildOffsetIsSafe)
{
	setenv("LANGUAGE", "de", 1);
	for (size_t cut = 0; cut < fCatalog.size(); cut++) {
		std::string name = NewName();
		Place(name, "de", fCatalog.substr(0, cut));
		BCatalog catalog(name.c_str(), fFolder.c_str());
		ASSERT_EQ(catalog.InitCheck(), B_BAD_VALUE) << "cut at " << cut;
		ASSERT_STREQ(catalog.GetString("Add", "EntryWindow"), "Add");
	}
	int refused = 0;
	for (size_t at = 0; at + 4 <= fCatalog.size(); at += 4) {
		for (uint32_t wild : {0xfffffff0u, (uint32_t)fCatalog.size()}) {
			std::string bytes = fCatalog;
			memcpy(&bytes[at], &wild, sizeof(wild));
			std::string name = NewName();
			Place(name, "de", bytes);
			BCatalog catalog(name.c_str(), fFolder.c_str());
			const char* got = catalog.GetString("Add", "EntryWindow");
			ASSERT_NE(got, (const char*)NULL);
			if (catalog.InitCheck() != B_OK) {
				refused++;
				ASSERT_STREQ(got, "Add") << "word at " << at;
			}
			catalog.GetString("Plain");
			catalog.GetString("Long", kLongContext);
		}
	}
	// The header's and the tables' words lead outside the file.
	EXPECT_GT(refused, 0);
}

// The application's catalog is named after the executable and found in "locale" beside it.
TEST_F(CatalogTest, TheApplicationsCatalogIsFoundBesideTheExecutable)
{
	char exe[4096];
	ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
	ASSERT_GT(length, 0);
	exe[length] = '\0';
	std::string path(exe);
	std::string dir = path.substr(0, path.rfind('/'));
	std::string name = path.substr(path.rfind('/') + 1);
	std::string beside = dir + "/locale";
	struct stat st;
	ASSERT_NE(stat(beside.c_str(), &st), 0) << beside << " is there already";
	std::string folder = fFolder;
	fFolder = beside;
	Place(name, "de", fCatalog);
	setenv("LANGUAGE", "de", 1);
	BCatalog catalog;
	EXPECT_EQ(catalog.InitCheck(), B_OK);
	EXPECT_STREQ(catalog.GetString("Add", "EntryWindow"), "Hinzufügen");
	ASSERT_EQ(system(("rm -rf '" + beside + "'").c_str()), 0);
	fFolder = folder;
}

} // namespace
