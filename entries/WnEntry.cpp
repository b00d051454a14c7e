/*
 * Keeps one login's strings in memory and carries them to and from a BMessage and an XML element.
 * A string either has a heap block of its own, made by a setter or AddKeyValue, or lies in the
 * block NewWithStrings places behind the object; Release tells the two apart by address. Keys and
 * values sit in two vectors paired by index, so both must grow and shrink together. ReadFrom
 * starts after the start tag has been consumed, and expects the name to be set already, since
 * problems are recorded under it.
 */
#include "WnEntry.h"

#include <new>
#include <stdlib.h>
#include <string.h>

static const uint32 ENTRY_MESSAGE = 'etry';
// Field names of the entry message, and attribute names of the key_value element.
static const char KEY_TAG[] = "key";
static const char VALUE_TAG[] = "value";
// ReadFrom here and the collection's reader compare with the literals "/Entry" and "Entry", so a
// change to this name must be made there too.
static const char ENTRY_TAG[] = "Entry";
static const char KEY_VALUE_TAG[] = "key_value";
static const char NAME_FIELD[] = "name";
static const char URL_FIELD[] = "url";

// A heap copy of string, or NULL for none or when it cannot be made.
static char* copy_of(const char* string)
{
	return string != NULL ? strdup(string) : NULL;
}

WnEntry::WnEntry() : fName(NULL), fUrl(NULL), fBlock(NULL), fBlockSize(0) {}

WnEntry::WnEntry(const BMessage* message) : fName(NULL), fUrl(NULL), fBlock(NULL), fBlockSize(0)
{
	if (message != NULL)
		FromMessage(message);
}

WnEntry::~WnEntry()
{
	FreeMemory();
}

void WnEntry::FreeMemory()
{
	// fBlock has to stay set until the last Release, which would otherwise pass an address inside
	// the object's allocation to free.
	Release(fName);
	fName = NULL;
	Release(fUrl);
	fUrl = NULL;
	DeleteKeyValues();
	// The strings the entry was made with go with the object itself.
	fBlock = NULL;
	fBlockSize = 0;
}

void WnEntry::Release(char* string)
{
	if (fBlock != NULL && string >= fBlock && string < fBlock + fBlockSize)
		return;
	free(string);
}

void WnEntry::SetName(const char* name)
{
	// The copy is made first: the argument may be the entry's own name.
	char* copy = copy_of(name);
	// When the copy failed, the name ends up NULL and the old one is gone; the caller can tell by
	// looking at Name().
	Release(fName);
	fName = copy;
}

void WnEntry::SetUrl(const char* url)
{
	char* copy = copy_of(url);
	Release(fUrl);
	fUrl = copy;
}

void* WnEntry::operator new(size_t size)
{
	return ::operator new(size);
}

void* WnEntry::operator new(size_t size, const std::nothrow_t&) noexcept
{
	return ::operator new(size, std::nothrow);
}

// Passes on no size: an entry from NewWithStrings occupies more than sizeof(WnEntry).
void WnEntry::operator delete(void* block) noexcept
{
	::operator delete(block);
}

// With the strings "a", "b", "k" and "v", a URL and one pair, size is 8 and offsets are 0, 2, 4,
// 6: the first two go to name and URL, and the loop starts at 4 and 6. Without a URL the pairs
// start at the second offset. The offsets are not checked against size.
WnEntry* WnEntry::NewWithStrings(const char* strings, size_t size, const uint32* offsets,
                                 bool hasUrl, int32 pairs)
{
	void* memory = ::operator new(sizeof(WnEntry) + size, std::nothrow);
	if (memory == NULL)
		return NULL;
	WnEntry* entry = new (memory) WnEntry;
	char* block = static_cast<char*>(memory) + sizeof(WnEntry);
	memcpy(block, strings, size);
	// Set before any string is stored, because Release relies on the range to leave these strings
	// alone.
	entry->fBlock = block;
	entry->fBlockSize = size;
	entry->fName = block + *offsets++;
	if (hasUrl)
		entry->fUrl = block + *offsets++;
	for (int32 i = 0; i < pairs; i++, offsets += 2) {
		if (entry->fKeys.Append(block + offsets[0]) != B_OK ||
		    entry->fValues.Append(block + offsets[1]) != B_OK) {
			// Nothing of it may be freed on its own.
			entry->fKeys.MakeEmpty();
			entry->fValues.MakeEmpty();
			delete entry;
			return NULL;
		}
	}
	return entry;
}

// A key that is already there is added again, not replaced. On failure the pairs are as they were
// before the call.
status_t WnEntry::AddKeyValue(const char* key, const char* value)
{
	if (key == NULL || value == NULL)
		return B_ERROR;
	char* keyCopy = strdup(key);
	if (keyCopy == NULL)
		return B_NO_MEMORY;
	char* valueCopy = strdup(value);
	if (valueCopy == NULL) {
		free(keyCopy);
		return B_NO_MEMORY;
	}
	if (fKeys.Append(keyCopy) != B_OK) {
		free(keyCopy);
		free(valueCopy);
		return B_NO_MEMORY;
	}
	if (fValues.Append(valueCopy) != B_OK) {
		// The key goes in first, so it is taken out again; a key without its value would shift the
		// pairing of all later ones.
		free(fKeys.RemoveAt(fKeys.Count() - 1));
		free(valueCopy);
		return B_NO_MEMORY;
	}
	return B_OK;
}

status_t WnEntry::KeyValueAt(unsigned long index, const char** key, const char** value) const
{
	unsigned long count =
	    (unsigned long)(fKeys.Count() < fValues.Count() ? fKeys.Count() : fValues.Count());
	if (index >= count)
		return B_ERROR;
	if (key != NULL)
		*key = fKeys[(int32)index];
	if (value != NULL)
		*value = fValues[(int32)index];
	return B_OK;
}

// Pairs lying in the entry's own block leave the vectors, but their memory is held until the entry
// is deleted.
void WnEntry::DeleteKeyValues()
{
	for (int32 i = 0; i < fKeys.Count(); i++)
		Release(fKeys[i]);
	fKeys.MakeEmpty();
	for (int32 i = 0; i < fValues.Count(); i++)
		Release(fValues[i]);
	fValues.MakeEmpty();
}

BMessage* WnEntry::AsMessage() const
{
	BMessage* message = new (std::nothrow) BMessage(ENTRY_MESSAGE);
	if (message == NULL)
		return NULL;
	if (fName != NULL)
		message->AddString(NAME_FIELD, fName);
	if (fUrl != NULL)
		message->AddString(URL_FIELD, fUrl);
	const char* key;
	const char* value;
	// Pair i becomes the i-th "key" and the i-th "value" of the message, which is how FromMessage
	// matches them up.
	for (unsigned long i = 0; KeyValueAt(i, &key, &value) == B_OK; i++) {
		message->AddString(KEY_TAG, key);
		message->AddString(VALUE_TAG, value);
	}
	return message;
}

void WnEntry::FromMessage(const BMessage* message)
{
	if (message == NULL || message->what != ENTRY_MESSAGE)
		return;
	// From here the message replaces everything: a field it lacks leaves NULL, not the former
	// value.
	Release(fName);
	fName = NULL;
	Release(fUrl);
	fUrl = NULL;
	const char* text;
	if (message->FindString(NAME_FIELD, &text) == B_OK)
		fName = copy_of(text);
	if (message->FindString(URL_FIELD, &text) == B_OK)
		fUrl = copy_of(text);
	DeleteKeyValues();
	const char* key;
	for (int32 i = 0; message->FindString(KEY_TAG, i, &key) == B_OK; i++) {
		const char* value;
		if (message->FindString(VALUE_TAG, i, &value) == B_OK)
			AddKeyValue(key, value);
	}
}

// Returns the sum of what the tag writes returned; zero or less means failure. Line breaks and
// tabs are not counted.
int WnEntry::WriteTo(WnXmlStreamI& stream) const
{
	if (fName == NULL)
		return B_ERROR;
	// The vectors only lend the entry's strings to the writer. They are kept from one entry to
	// the next, so that a save of many entries does not allocate them for each.
	static thread_local string_vec names;
	static thread_local string_vec values;
	// Pointers left by the previous call may belong to an entry deleted since, so they are dropped
	// before anything is written.
	names.MakeEmpty();
	values.MakeEmpty();
	if (names.Append(const_cast<char*>(NAME_FIELD)) != B_OK || values.Append(fName) != B_OK)
		return B_NO_MEMORY;
	if (fUrl != NULL &&
	    (names.Append(const_cast<char*>(URL_FIELD)) != B_OK || values.Append(fUrl) != B_OK))
		return B_NO_MEMORY;

	int sum = 0;
	int result = stream.WriteStartTag(ENTRY_TAG, &names, &values);
	if (result <= 0)
		return result;
	sum += result;
	stream.WriteCR();
	stream.PushTab();

	// Both attribute names stay the same for every pair, so the loop refills values alone.
	names.MakeEmpty();
	if (names.Append(const_cast<char*>(KEY_TAG)) != B_OK ||
	    names.Append(const_cast<char*>(VALUE_TAG)) != B_OK)
		return B_NO_MEMORY;
	const char* key;
	const char* value;
	for (unsigned long i = 0; KeyValueAt(i, &key, &value) == B_OK; i++) {
		values.MakeEmpty();
		if (values.Append(const_cast<char*>(key)) != B_OK ||
		    values.Append(const_cast<char*>(value)) != B_OK)
			return B_NO_MEMORY;
		result = stream.WriteStartTag(KEY_VALUE_TAG, &names, &values);
		if (result <= 0)
			return result;
		sum += result;
		result = stream.WriteEndTag(KEY_VALUE_TAG);
		if (result <= 0)
			return result;
		sum += result;
	}

	stream.PopTab();
	stream.WriteTabs();
	result = stream.WriteEndTag(ENTRY_TAG);
	if (result <= 0)
		return result;
	return sum + result;
}

status_t WnEntry::ReadFrom(WnXmlStreamI& stream)
{
	return ReadFrom(stream, stream.ReadReport());
}

// Returns B_OK even when the input ends early; that shows in the report only. Nesting is not
// tracked, so a key_value inside an unknown element is still taken as a pair of this entry.
status_t WnEntry::ReadFrom(WnXmlStreamI& stream, WnReadReport* report)
{
	string_vec keys;
	string_vec values;
	char* tag = stream.ReadNextTag(&keys, &values);
	while (tag != NULL && strcmp(tag, "/Entry") != 0) {
		if (strcmp(tag, KEY_VALUE_TAG) == 0)
			TakeKeyValue(keys, values, report);
		else if (report != NULL && tag[0] != '/')
			report->AddInTag(WnReadReport::kElement, tag, strlen(tag));
		else if (report != NULL)
			report->AddEndTagAttributes(tag, keys.Count());
		free(tag);
		FreeVector(keys);
		FreeVector(values);
		tag = stream.ReadNextTag(&keys, &values);
	}
	if (tag == NULL)
		Note(report, WnReadReport::kCutShort);
	else if (report != NULL)
		report->AddEndTagAttributes(tag, keys.Count());
	free(tag);
	FreeVector(keys);
	FreeVector(values);
	return B_OK;
}

void WnEntry::ReadKeyValue(string_vec& keys, string_vec& values)
{
	TakeKeyValue(keys, values, NULL);
}

void WnEntry::TakeKeyValue(string_vec& keys, string_vec& values, WnReadReport* report)
{
	// The order counts: "key" must be the first attribute and "value" the second, or the whole
	// pair is dropped.
	if (keys.Count() < 2 || values.Count() < 2 || strcmp(keys[0], KEY_TAG) != 0 ||
	    strcmp(keys[1], VALUE_TAG) != 0) {
		Note(report, WnReadReport::kPair);
		return;
	}
	// Extra attributes do not cost the pair: with four, it is kept and two are recorded as passed
	// over.
	if (keys.Count() > 2)
		Note(report, WnReadReport::kAttribute, (uint32)(keys.Count() - 2));
	if (AddKeyValue(values[0], values[1]) != B_OK && report != NULL)
		report->AddShortage();
}

// Recorded with the entry's name as the place.
void WnEntry::Note(WnReadReport* report, WnReadReport::Kind kind, uint32 count) const
{
	if (report == NULL)
		return;
	if (fName != NULL)
		report->AddInEntry(kind, fName, strlen(fName), count);
	else
		report->Add(kind, count);
}

// Entries without a name sort last, and of two such entries neither is less, as a sort requires.
bool WnEntry::less_than(WnEntry* a, WnEntry* b)
{
	if (a->fName == NULL)
		return false;
	if (b->fName == NULL)
		return true;
	return strcmp(a->fName, b->fName) < 0;
}

bool WnEntry::operator<(const WnEntry* other) const
{
	return less_than(const_cast<WnEntry*>(this), const_cast<WnEntry*>(other));
}

// Compares names only, not URL or pairs. An entry without a name equals nothing, not even itself.
bool WnEntry::operator==(const WnEntry* other) const
{
	return fName != NULL && other->fName != NULL && strcmp(fName, other->fName) == 0;
}
