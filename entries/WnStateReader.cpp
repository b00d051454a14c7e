#include "WnStateReader.h"

#include "WnEntryReader.h"

#include <new>
#include <stdlib.h>
#include <string.h>

static const char kMainWindowType[] = "WnEntryWindow";

// End tags hold nothing that could be lost.
static bool is_start_tag(const char* tag)
{
	return tag[0] != '/';
}

status_t WnStateReader::Read(BPositionIO* input, Target& target, WnReadReport* report)
{
	WnXmlStream stream(input);
	status_t status = stream.InitCheck();
	if (status == B_OK)
		ReadDocument(stream, target);
	else
		stream.ReadReport()->AddShortage();
	if (report != NULL)
		*report = *stream.ReadReport();
	return status;
}

namespace {

// Keeps the entries of the last main window's element.
class EntriesTarget : public WnStateReader::Target
{
public:
	explicit EntriesTarget(WnEntryCollection& entries) : fEntries(entries) {}

	virtual void ReadMainWindow(WnXmlStreamI& stream, string_vec&, string_vec&)
	{
		char* frame = NULL;
		// A later window's list replaces an earlier one's.
		WnEntryCollection* into = &fEntries;
		WnStateReader::ReadWindow(stream, &frame, &into);
		free(frame);
	}

private:
	WnEntryCollection& fEntries;
};

} // namespace

status_t WnStateReader::ReadEntries(const void* data, size_t length, WnEntryCollection& entries)
{
	entries.DeleteEntries();
	BMemoryIO input(data, length);
	EntriesTarget target(entries);
	WnReadReport report;
	status_t status = Read(&input, target, &report);
	if (status != B_OK || report.Shortage())
		return B_NO_MEMORY;
	return report.Lost() ? (status_t)B_BAD_VALUE : (status_t)B_OK;
}

bool WnStateReader::IsMainWindow(string_vec& keys, string_vec& values)
{
	int32 index = IndexFor("type", keys);
	return index >= 0 && index < values.Count() && values[index] != NULL &&
	       strcmp(values[index], kMainWindowType) == 0;
}

void WnStateReader::ReadDocument(WnXmlStreamI& stream, Target& target)
{
	WnReadReport* report = stream.ReadReport();
	string_vec keys;
	string_vec values;
	// The State element is not required; one that is opened must end.
	bool open = false;
	char* tag;
	while ((tag = stream.ReadNextTag(&keys, &values)) != NULL) {
		if (strcmp(tag, "Window") == 0) {
			if (IsMainWindow(keys, values)) {
				NoteAttributes(report, tag, keys.Count() - 1);
				target.ReadMainWindow(stream, keys, values);
			} else if (report != NULL) {
				// Its content comes here tag by tag and is passed over too.
				report->AddInTag(WnReadReport::kElement, tag, strlen(tag));
			}
		} else if (strcmp(tag, "State") == 0) {
			open = true;
			// Any version is read alike; only other attributes are lost.
			int32 ignored = keys.Count();
			for (int32 i = 0; i < keys.Count(); i++) {
				if (strcmp(keys[i], "version") == 0)
					ignored--;
			}
			NoteAttributes(report, tag, ignored);
		} else if (report != NULL && is_start_tag(tag)) {
			report->AddInTag(WnReadReport::kElement, tag, strlen(tag));
		} else {
			if (strcmp(tag, "/State") == 0)
				open = false;
			if (report != NULL)
				report->AddEndTagAttributes(tag, keys.Count());
		}
		FreeVector(keys);
		FreeVector(values);
		free(tag);
	}
	if (open && report != NULL)
		report->Add(WnReadReport::kCutShort);
}

void WnStateReader::ReadWindow(WnXmlStreamI& stream, char** frame, WnEntryCollection** entries)
{
	WnReadReport* report = stream.ReadReport();
	string_vec keys;
	string_vec values;
	char* tag;
	bool ended = false;
	while ((tag = stream.ReadNextTag(&keys, &values)) != NULL) {
		if (strcmp(tag, "/Window") == 0) {
			if (report != NULL)
				report->AddEndTagAttributes(tag, keys.Count());
			free(tag);
			ended = true;
			break;
		}
		if (strcmp(tag, "frame") == 0) {
			NoteAttributes(report, tag, keys.Count());
			// The last frame element counts; the window's place is not stored data.
			free(*frame);
			*frame = stream.ReadStrToTag("frame");
			NoteFrame(report, *frame);
		} else if (strcmp(tag, "Entries") == 0) {
			NoteAttributes(report, tag, keys.Count());
			if (*entries == NULL)
				*entries = new (std::nothrow) WnEntryCollection();
			if (*entries != NULL) {
				NoteSecondList(report, *entries);
				WnEntryReader reader;
				reader.ReadEntries(stream, **entries);
			} else if (report != NULL) {
				report->AddShortage();
			}
		} else if (report != NULL && is_start_tag(tag)) {
			report->AddInTag(WnReadReport::kElement, tag, strlen(tag));
		} else if (report != NULL) {
			report->AddEndTagAttributes(tag, keys.Count());
		}
		FreeVector(keys);
		FreeVector(values);
		free(tag);
	}
	FreeVector(keys);
	FreeVector(values);
	if (!ended && report != NULL)
		report->Add(WnReadReport::kCutShort);
}

void WnStateReader::NoteAttributes(WnReadReport* report, const char* tag, int32 ignored)
{
	if (report != NULL && ignored > 0)
		report->AddInTag(WnReadReport::kAttribute, tag, strlen(tag), (uint32)ignored);
}

// A frame record is numbers. One that holds a tag ran over what follows it up to a later end
// of a frame element: the first element it swallowed is told.
void WnStateReader::NoteFrame(WnReadReport* report, const char* frame)
{
	const char* open = frame != NULL ? strchr(frame, '<') : NULL;
	if (report == NULL || open == NULL)
		return;
	size_t length = strcspn(open + 1, " \t\r>");
	report->AddInTag(WnReadReport::kElement, open + 1, length);
}

// A second list of one window replaces the first; the entries of the first are lost.
void WnStateReader::NoteSecondList(WnReadReport* report, WnEntryCollection* entries)
{
	WnEntry* first = entries->EntryAt(0);
	if (report == NULL || first == NULL)
		return;
	uint32 count = 0;
	while (entries->EntryAt(count) != NULL)
		count++;
	report->AddInEntry(WnReadReport::kSecondList, first->Name(), strlen(first->Name()), count);
}
