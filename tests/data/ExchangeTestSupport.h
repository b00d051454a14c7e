/*
 * Turns entries into lines of text, so that tests of import and export can compare a whole
 * collection with a list of strings and show any difference readably. It also loads the fixture
 * files.
 */
#ifndef EXCHANGE_TEST_SUPPORT_H
#define EXCHANGE_TEST_SUPPORT_H

#include "WnEntry.h"
#include "WnEntryCollection.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// An entry as one line to compare: name, then "<url>" or "-" for none, then key=value pairs,
// each part separated by " | ".
inline std::string Describe(const WnEntry* entry)
{
	std::string text = entry->Name() != NULL ? entry->Name() : "(null)";
	text += " | ";
	text += entry->Url() != NULL ? std::string("<") + entry->Url() + ">" : std::string("-");
	const char* key;
	const char* value;
	for (unsigned long i = 0; entry->KeyValueAt(i, &key, &value) == B_OK; i++)
		text += std::string(" | ") + key + "=" + value;
	return text;
}

inline std::vector<std::string> DescribeAll(WnEntryCollection& entries)
{
	std::vector<std::string> all;
	for (unsigned long i = 0; entries.EntryAt(i) != NULL; i++)
		all.push_back(Describe(entries.EntryAt(i)));
	return all;
}

inline std::string ReadFixture(const char* leaf)
{
	// Binary mode keeps CR LF inside quoted fields as it is. A file that cannot be opened gives an
	// empty string.
	std::ifstream in(std::string(WN_EXCHANGE_FIXTURES) + "/" + leaf, std::ios::binary);
	std::stringstream bytes;
	bytes << in.rdbuf();
	return bytes.str();
}

#endif
