#include "WnStateReader.h"

#include <DataIO.h>

#include "WnEntryCollection.h"
#include "WnEntryReader.h"
#include "WnXmlStream.h"

#include <stdlib.h>
#include <string.h>

WnStateReader::WnStateReader() {}

status_t WnStateReader::ReadEntries(const void* data, size_t length, WnEntryCollection& entries)
{
	entries.DeleteEntries();
	BMemoryIO io(data, length);
	WnXmlStream stream(&io);
	if (stream.InitCheck() != B_OK)
		return B_NO_MEMORY;
	status_t status = B_OK;
	string_vec keys;
	string_vec values;
	char* tag;
	while ((tag = stream.ReadNextTag(&keys, &values)) != NULL) {
		if (strcmp(tag, "Window") == 0) {
			int32 index = IndexFor("type", keys);
			if (index >= 0 && index < values.Count() && values[index] != NULL &&
			    strcmp(values[index], "WnEntryWindow") == 0) {
				status_t window = ReadWindow(stream, entries);
				if (window != B_OK)
					status = window;
			}
		}
		FreeVector(keys);
		FreeVector(values);
		free(tag);
	}
	return status;
}

// The content of a main window's element, up to its end tag.
status_t WnStateReader::ReadWindow(WnXmlStream& stream, WnEntryCollection& entries)
{
	char* tag;
	status_t status = B_OK;
	while ((tag = stream.ReadNextTag(NULL, NULL)) != NULL) {
		bool end = strcmp(tag, "/Window") == 0;
		if (strcmp(tag, "Entries") == 0) {
			WnEntryReader reader;
			if (reader.ReadEntries(stream, entries) == B_NO_MEMORY)
				status = B_NO_MEMORY;
		} else if (strcmp(tag, "frame") == 0) {
			free(stream.ReadStrToTag("frame"));
		}
		free(tag);
		if (end)
			break;
	}
	return status;
}
