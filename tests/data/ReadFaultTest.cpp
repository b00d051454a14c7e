// The reading of a state document with its nth allocation failing, n = 1, 2, ... until a read
// meets no fault. The program relies on this: what a fault cut short reads back as a collection
// that, written again, differs from the file (so the file is kept before any save replaces it),
// or the collection is the whole one.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "Faults.h"
#include "TestStreams.h"
#include "WnEntryCollection.h"
#include "markup_compare.h"

namespace {

const char FRAME[] = "0.07820137 0.10430248 0.43010753 0.49543677 0";

// A growing stream that remembers its first failed write, as the program's document does.
class DocumentIO : public BMallocIO
{
public:
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size)
	{
		if (fFailed)
			return B_NO_MEMORY;
		ssize_t result = BMallocIO::WriteAt(position, buffer, size);
		if (result != (ssize_t)size)
			fFailed = true;
		return result;
	}

	bool fFailed = false;
};

// A start tag with one attribute; the constant texts are lent to the vectors, as the program
// lends them.
bool write_start_tag(WnXmlStream& stream, const char* tag, const char* name, const char* value)
{
	string_vec names;
	string_vec values;
	bool written = names.Append(const_cast<char*>(name)) == B_OK &&
	               values.Append(const_cast<char*>(value)) == B_OK &&
	               stream.WriteStartTag(tag, &names, &values) > 0;
	names.MakeEmpty();
	values.MakeEmpty();
	return written;
}

// The document as the program writes it, with the main window when there is one, holding
// entries (none: a window without a collection). False when a piece could not be written.
bool write_document(bool window, const WnEntryCollection* entries, std::string* document)
{
	DocumentIO io;
	WnXmlStream stream(&io);
	if (stream.InitCheck() != B_OK)
		return false;
	bool whole = write_start_tag(stream, "State", "version", "1.0");
	stream.WriteCR();
	stream.PushTab();
	if (window) {
		whole = write_start_tag(stream, "Window", "type", "WnEntryWindow") && whole;
		stream.WriteCR();
		stream.PushTab();
		stream.WriteStartTag("frame", NULL, NULL);
		stream.Write(FRAME, strlen(FRAME));
		stream.WriteEndTag("frame");
		if (entries != NULL && entries->WriteTo(stream) <= 0)
			whole = false;
		stream.PopTab();
		stream.WriteTabs();
		whole = whole && stream.WriteEndTag("Window") > 0;
	}
	stream.PopTab();
	whole = whole && stream.WriteEndTag("State") > 0;
	*document = contents(io);
	return whole && !io.fFailed;
}

// The main window's Window element, its start tag read, as the window reads it: the last frame
// element, and the entries into the collection it made when it was constructed (or makes now).
void read_window(WnXmlStreamI& stream, WnEntryCollection** entries)
{
	char* tag;
	while ((tag = stream.ReadNextTag(NULL, NULL)) != NULL) {
		if (strcmp(tag, "/Window") == 0) {
			free(tag);
			break;
		}
		if (strcmp(tag, "frame") == 0) {
			free(stream.ReadStrToTag("frame"));
		} else if (strcmp(tag, "Entries") == 0) {
			if (*entries == NULL)
				*entries = new (std::nothrow) WnEntryCollection();
			if (*entries != NULL)
				(*entries)->ReadFrom(stream);
		}
		free(tag);
	}
}

struct Read
{
	bool window = false;
	WnEntryCollection* entries = NULL;
};

// The document read as the program reads it at start: the first Window element of the main
// window's type makes the window (with its collection), each such element goes to it, and
// everything else is passed over.
Read read_document(const std::string& bytes)
{
	Read read;
	TextSource source(bytes);
	if (source.stream.InitCheck() != B_OK)
		return read;
	string_vec keys;
	string_vec values;
	char* tag;
	while ((tag = source.stream.ReadNextTag(&keys, &values)) != NULL) {
		int32 type = IndexFor("type", keys);
		if (strcmp(tag, "Window") == 0 && type >= 0 && type < values.Count() &&
		    strcmp(values[type], "WnEntryWindow") == 0) {
			if (!read.window)
				read.entries = new (std::nothrow) WnEntryCollection();
			read.window = true;
			read_window(source.stream, &read.entries);
		}
		FreeVector(keys);
		FreeVector(values);
		free(tag);
	}
	return read;
}

// Every entry with its URL and pairs, in order.
std::string describe(const WnEntryCollection* entries)
{
	if (entries == NULL)
		return "(no collection)";
	std::string text;
	WnEntryCollection& all = const_cast<WnEntryCollection&>(*entries);
	for (unsigned long i = 0; WnEntry* entry = all.EntryAt(i); i++) {
		text += std::string("[") + entry->Name() + "|" + (entry->Url() ? entry->Url() : "-");
		const char* key;
		const char* value;
		for (unsigned long j = 0; entry->KeyValueAt(j, &key, &value) == B_OK; j++)
			text += std::string("|") + key + "=" + value;
		text += "]";
	}
	return text;
}

WnEntry* make_entry(const char* name, const char* url, const Pairs& pairs)
{
	WnEntry* entry = new WnEntry;
	entry->SetName(name);
	if (url != NULL)
		entry->SetUrl(url);
	for (const auto& pair : pairs)
		entry->AddKeyValue(pair.first.c_str(), pair.second.c_str());
	return entry;
}

// A few realistic entries: URLs, quoted and escaped values, an empty one.
void fill_small(WnEntryCollection& c)
{
	c.AddEntry(make_entry("Bank", "https://bank.example/login",
	                      {{"user", "jo smith"}, {"password", "s3cr=t<"}}));
	c.AddEntry(make_entry("forum", NULL, {{"note", ""}}));
	c.AddEntry(make_entry("mail", "https://mail.example", {{"user", "jo"}, {"pin", "1>2"}}));
}

// Enough to make every buffer grow: more entries than the collection starts with room for,
// more pairs than a vector starts with, values longer than the reader's first buffer.
void fill_large(WnEntryCollection& c)
{
	for (int i = 0; i < 17; i++) {
		char name[16];
		snprintf(name, sizeof(name), "site%02d", i);
		Pairs pairs{{"user", std::string("user ") + name}, {"password", std::string(300, 'a' + i)}};
		for (int j = 0; j < 4; j++)
			pairs.emplace_back("extra" + std::to_string(j), j % 2 ? "\"q\" > x" : "");
		std::string url = std::string("https://") + name + ".example/";
		c.AddEntry(make_entry(name, i % 3 ? url.c_str() : NULL, pairs));
	}
}

struct Outcome
{
	long calls = -1;
	int whole = 0;
	int flagged = 0;
};

// Reads the document with the nth allocation failing (and with persistent every later one),
// then writes what was read, as the program does before it compares, under the same fault.
Outcome sweep(void (*fill)(WnEntryCollection&), bool persistent)
{
	Outcome outcome;
	WnEntryCollection full;
	fill(full);
	std::string original;
	EXPECT_TRUE(write_document(true, &full, &original));
	const std::string expected = describe(&full);

	for (long n = 1; n <= 100000; n++) {
		SCOPED_TRACE(testing::Message()
		             << "failing allocation " << n << (persistent ? " and every later one" : ""));
		faults::Arm(faults::kAllocation, n, persistent);
		Read read = read_document(original);
		std::string again;
		bool written = write_document(read.window, read.entries, &again);
		bool fired = faults::Fired();
		long counted = faults::Disarm();

		bool whole = describe(read.entries) == expected;
		bool flagged = !written || !SameMarkupExceptText(original.data(), original.size(),
		                                                 again.data(), again.size(), "frame");
		delete read.entries;
		if (!fired) {
			EXPECT_TRUE(whole);
			EXPECT_FALSE(flagged) << again;
			outcome.calls = counted;
			return outcome;
		}
		EXPECT_TRUE(whole || flagged) << "a read that lost something would be saved unnoticed:\n"
		                              << again;
		if (testing::Test::HasFailure())
			return outcome;
		outcome.whole += whole && !flagged;
		outcome.flagged += flagged;
	}
	ADD_FAILURE() << "the read never got through without a fault";
	return outcome;
}

} // namespace

TEST(ReadFaults, WhatAFailedAllocationCutsShortIsNeverTakenForTheWholeState)
{
	struct Case
	{
		const char* name;
		void (*fill)(WnEntryCollection&);
		bool persistent;
	} cases[] = {
	    {"small", fill_small, false},
	    {"small", fill_small, true},
	    {"large", fill_large, false},
	    {"large", fill_large, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Outcome outcome = sweep(c.fill, c.persistent);
		printf("%s state: the read and the writing back make %ld allocations; with one of them "
		       "failing%s, %d runs read all, %d would be flagged\n",
		       c.name, outcome.calls, c.persistent ? " and every later one" : "", outcome.whole,
		       outcome.flagged);
		EXPECT_GT(outcome.calls, 20);
	}
}
