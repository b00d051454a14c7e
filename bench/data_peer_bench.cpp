// The state's load and save against pugixml in the same run: our reader takes a state of
// 100,000 entries from memory while pugixml parses the same tree as XML from memory
// (xml_document::load_buffer), and our writer saves the collection into memory while pugixml
// saves the same tree to a string. Medians of alternating runs, then the time per entry of ours
// at 1,000 entries against 100,000, which should stay flat.

#include <DataIO.h>

#include "WnEntryCollection.h"
#include "WnEntryReader.h"
#include "WnXmlStream.h"

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

const char kFrame[] = "0.078125 0.104167 0.429688 0.494792 0";

// Entries of about 280 bytes each in the state: a name with blanks (so it is quoted), a URL
// and three pairs, one password in four with a blank.
void Fill(WnEntryCollection& collection, int count)
{
	char name[64];
	char url[64];
	char user[64];
	char password[32];
	unsigned int seed = 12345;
	for (int i = 0; i < count; i++) {
		// Names spread so that the file's order is not the order of creation.
		unsigned int id = (unsigned int)(((unsigned long long)i * 2654435761u) % 1000000007u);
		snprintf(name, sizeof(name), "Site %010u account", id);
		snprintf(url, sizeof(url), "https://login.example-%u.com/", id);
		snprintf(user, sizeof(user), "someone.%u@example.org", id);
		for (int j = 0; j < 14; j++) {
			seed = seed * 1103515245u + 12345u;
			password[j] = (char)('!' + (seed >> 16) % 94);
		}
		if (i % 4 == 0)
			password[7] = ' ';
		password[14] = '\0';
		WnEntry* entry = new WnEntry;
		entry->SetName(name);
		entry->SetUrl(url);
		entry->AddKeyValue("user", user);
		entry->AddKeyValue("password", password);
		entry->AddKeyValue("pin", "1234");
		collection.AddEntry(entry);
	}
}

// The whole state document as the program writes it, into a fresh stream.
int32 SaveOurs(const WnEntryCollection& collection, BMallocIO& io)
{
	WnXmlStream stream(&io);
	string_vec names;
	string_vec values;
	names.Append(const_cast<char*>("version"));
	values.Append(const_cast<char*>("1.0"));
	int32 sum = stream.WriteStartTag("State", &names, &values);
	stream.WriteCR();
	stream.PushTab();
	names.MakeEmpty();
	values.MakeEmpty();
	names.Append(const_cast<char*>("type"));
	values.Append(const_cast<char*>("WnEntryWindow"));
	sum += stream.WriteStartTag("Window", &names, &values);
	stream.WriteCR();
	stream.PushTab();
	sum += stream.WriteStartTag("frame", NULL, NULL);
	sum += stream.Write(kFrame, strlen(kFrame));
	sum += stream.WriteEndTag("frame");
	sum += collection.WriteTo(stream);
	stream.PopTab();
	stream.WriteTabs();
	sum += stream.WriteEndTag("Window");
	stream.PopTab();
	sum += stream.WriteEndTag("State");
	return sum;
}

// Reads the state as the program does: its tags up to the Entries element, whose content the
// main window's entry reader loads, and the rest.
bool LoadOurs(const std::string& document, WnEntryCollection& collection)
{
	BMemoryIO io(document.data(), document.size());
	WnXmlStream stream(&io);
	bool found = false;
	char* tag;
	while ((tag = stream.ReadNextTag(NULL, NULL)) != NULL) {
		if (strcmp(tag, "frame") == 0)
			free(stream.ReadStrToTag("frame"));
		if (strcmp(tag, "Entries") == 0) {
			WnEntryReader reader;
			reader.ReadEntries(stream, collection);
			found = true;
		}
		free(tag);
	}
	return found;
}

void BuildTree(WnEntryCollection& collection, pugi::xml_document& document)
{
	pugi::xml_node state = document.append_child("State");
	state.append_attribute("version") = "1.0";
	pugi::xml_node window = state.append_child("Window");
	window.append_attribute("type") = "WnEntryWindow";
	window.append_child("frame").text() = kFrame;
	pugi::xml_node entries = window.append_child("Entries");
	WnEntry* entry;
	for (unsigned long i = 0; (entry = collection.EntryAt(i)) != NULL; i++) {
		pugi::xml_node node = entries.append_child("Entry");
		node.append_attribute("name") = entry->Name();
		if (entry->Url() != NULL)
			node.append_attribute("url") = entry->Url();
		const char* key;
		const char* value;
		for (unsigned long j = 0; entry->KeyValueAt(j, &key, &value) == B_OK; j++) {
			pugi::xml_node pair = node.append_child("key_value");
			pair.append_attribute("key") = key;
			pair.append_attribute("value") = value;
		}
	}
}

struct StringWriter : pugi::xml_writer
{
	virtual void write(const void* data, size_t size)
	{
		text.append(static_cast<const char*>(data), size);
	}
	std::string text;
};

typedef std::chrono::steady_clock Clock;

double MsSince(Clock::time_point start)
{
	return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> samples)
{
	std::sort(samples.begin(), samples.end());
	return samples[samples.size() / 2];
}

struct Figures
{
	double oursLoad;
	double peerLoad;
	double oursSave;
	double peerSave;
	double builtSave;
	size_t oursBytes;
	size_t peerBytes;
};

void Fail(const char* what)
{
	fprintf(stderr, "data_peer_bench: %s\n", what);
	exit(1);
}

// Medians of runs rounds, ours and pugixml's taking turns so that both see the same machine.
Figures Measure(int count, int rounds)
{
	WnEntryCollection built;
	Fill(built, count);
	pugi::xml_document tree;
	BuildTree(built, tree);

	std::string ours;
	{
		BMallocIO io;
		if (SaveOurs(built, io) <= 0)
			Fail("our save failed");
		ours.assign(static_cast<const char*>(io.Buffer()), io.BufferLength());
	}
	StringWriter peer;
	tree.save(peer);

	// Each side saves what it loaded, as the program saves the state it read at start.
	WnEntryCollection collection;
	if (!LoadOurs(ours, collection))
		Fail("our load found no entries");
	pugi::xml_document loaded;
	if (!loaded.load_buffer(peer.text.data(), peer.text.size()))
		Fail("pugixml could not parse its own save");

	std::vector<double> oursLoad, peerLoad, oursSave, peerSave, builtSave;
	for (int round = 0; round < rounds; round++) {
		{
			WnEntryCollection read;
			Clock::time_point start = Clock::now();
			bool found = LoadOurs(ours, read);
			oursLoad.push_back(MsSince(start));
			if (!found || read.EntryAt(count - 1) == NULL || read.EntryAt(count) != NULL)
				Fail("our load lost entries");
		}
		{
			pugi::xml_document parsed;
			Clock::time_point start = Clock::now();
			pugi::xml_parse_result result = parsed.load_buffer(peer.text.data(), peer.text.size());
			peerLoad.push_back(MsSince(start));
			if (!result)
				Fail("pugixml could not parse its own save");
		}
		{
			BMallocIO io;
			Clock::time_point start = Clock::now();
			int32 result = SaveOurs(collection, io);
			oursSave.push_back(MsSince(start));
			if (result <= 0 || io.BufferLength() != ours.size() ||
			    memcmp(io.Buffer(), ours.data(), ours.size()) != 0)
				Fail("a loaded state saved back differs from what was loaded");
		}
		{
			StringWriter writer;
			Clock::time_point start = Clock::now();
			loaded.save(writer);
			peerSave.push_back(MsSince(start));
			if (writer.text != peer.text)
				Fail("pugixml's save of what it loaded differs from what it loaded");
		}
		{
			BMallocIO io;
			Clock::time_point start = Clock::now();
			SaveOurs(built, io);
			builtSave.push_back(MsSince(start));
		}
	}
	Figures figures = {Median(oursLoad),  Median(peerLoad), Median(oursSave), Median(peerSave),
	                   Median(builtSave), ours.size(),      peer.text.size()};
	return figures;
}

void PrintRatio(const char* what, double ours, double peer)
{
	double ratio = ours / peer;
	printf("%-5s ours %8.2f ms   pugixml %8.2f ms   x%.2f   goal <= 1.0: %s\n", what, ours, peer,
	       ratio, ratio <= 1.0 ? "met" : "NOT MET");
}

void PrintGrowth(const char* what, double small, double large)
{
	double ratio = (large / 100000) / (small / 1000);
	printf("%-5s ours per entry %.3f us at 1,000, %.3f us at 100,000: x%.2f   goal <= 1.3: %s\n",
	       what, small * 1000 / 1000, large * 1000 / 100000, ratio,
	       ratio <= 1.3 ? "met" : "NOT MET");
}

} // namespace

int main()
{
	const int rounds = 11;
	Figures large = Measure(100000, rounds);
	Figures small = Measure(1000, 201);
	printf("state of 100,000 entries: ours %.1f MB, pugixml's XML of the same tree %.1f MB; "
	       "medians of %d alternating runs\n",
	       large.oursBytes / 1e6, large.peerBytes / 1e6, rounds);
	PrintRatio("load", large.oursLoad, large.peerLoad);
	PrintRatio("save", large.oursSave, large.peerSave);
	// A collection that was never loaded, its entries added one by one in another order than the
	// names', lies scattered in memory; its save waits on the memory more than on the writer.
	printf("save  ours of a collection built entry by entry %8.2f ms   x%.2f of pugixml\n",
	       large.builtSave, large.builtSave / large.peerSave);
	PrintGrowth("load", small.oursLoad, large.oursLoad);
	PrintGrowth("save", small.oursSave, large.oursSave);
	// The peer's growth beside ours: much of either is the memory's, not the writer's.
	printf("save  pugixml per entry %.3f us at 1,000, %.3f us at 100,000: x%.2f\n", small.peerSave,
	       large.peerSave * 1000 / 100000, (large.peerSave / 100000) / (small.peerSave / 1000));
	return 0;
}
