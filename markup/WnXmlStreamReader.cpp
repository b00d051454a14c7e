// The markup stream's reader: the next tag, split into its name and attributes, and the text
// up to an end tag.

#include "WnXmlStream.h"

#include <Growth.h>

#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

char* WnXmlStream::ReadNextTag(string_vec* names, string_vec* values)
{
	if (fReader == NULL) {
		// Without its read-ahead the stream reads nothing: that says nothing of the bytes.
		fReport.AddShortage();
		return FindChar('<') == 0 ? ReadUpTo(">") : NULL;
	}
	// The search for "<" and the tag text share one read-ahead.
	char* text = fReader->NextTag();
	if (fReader->SkippedText())
		fReport.Add(WnReadReport::kText);
	return FinishTag(text, names, values);
}

char* WnXmlStream::ReadTagRest(string_vec* names, string_vec* values)
{
	if (fReader == NULL) {
		fReport.AddShortage();
		return NULL;
	}
	return FinishTag(fReader->EndString(">"), names, values);
}

// The tag the reader gave, split, or what kept the reader from giving one recorded.
char* WnXmlStream::FinishTag(char* text, string_vec* names, string_vec* values)
{
	if (text == NULL) {
		NoteReaderFailure();
		return NULL;
	}
	// A NUL ends the tag's text there; what came after it is lost.
	uint32 length = (uint32)strlen(text);
	char* name = FormatTag(text, length, names, values);
	if ((int32)length != fReader->ResultLength())
		fReport.AddInTag(WnReadReport::kValue, name, strlen(name));
	return name;
}

// Why the reader's last call gave none, when that was not the stream's end.
void WnXmlStream::NoteReaderFailure()
{
	status_t failure = fReader->Failure();
	if (failure == B_NO_MEMORY)
		fReport.AddShortage();
	else if (failure < 0)
		fReport.AddReadError(failure);
	else if (fReader->EndedEarly())
		fReport.Add(WnReadReport::kCutShort);
}

char* WnXmlStream::ReadStrToTag(const char* name)
{
	if (name == NULL)
		return NULL;
	size_t size = strlen(name) + 4;
	if (grow_buffer(&fTerminator, &fTerminatorSize, size, 0) != B_OK) {
		fReport.AddShortage();
		return NULL;
	}
	snprintf(fTerminator, size, "%s%s%s", "</", name, ">");
	if (fReader == NULL) {
		fReport.AddShortage();
		return NULL;
	}
	char* text = ReadUpTo(fTerminator);
	if (text == NULL) {
		NoteReaderFailure();
		return NULL;
	}
	// The stream stands after the end tag's "<": the rest of it is no text of the document.
	fReader->ExpectNext(fTerminator + 1, (int32)(size - 2));
	return text;
}

char* WnXmlStream::ReadUpTo(const char* terminator)
{
	if (fReader == NULL)
		return NULL;
	return fReader->EndString(terminator);
}

int32 WnXmlStream::FindChar(char c)
{
	if (fStream == NULL)
		return -1;
	if (fReader != NULL)
		return fReader->SkipPast(c);
	char byte;
	do {
		if (fStream->Read(&byte, 1) != 1)
			return -1;
	} while (byte != c);
	return 0;
}

// A new string with the length bytes at text, or NULL.
static char* copy_piece(const char* text, uint32 length)
{
	char* copy = static_cast<char*>(malloc(length + 1));
	if (copy == NULL)
		return NULL;
	memcpy(copy, text, length);
	copy[length] = '\0';
	return copy;
}

char* WnXmlStream::FormatTag(char* text, string_vec* names, string_vec* values)
{
	return FormatTag(text, (uint32)strlen(text), names, values);
}

char* WnXmlStream::FormatTag(char* text, uint32 length, string_vec* names, string_vec* values)
{
	// The split happens where the text lies; only what is handed out is copied.
	fSplit.Split(text, length, names != NULL && values != NULL);
	const ITagPiece& name = fSplit.Name();
	if (name.length == length)
		return text;
	for (int32 i = 0; names != NULL && values != NULL && i < fSplit.CountPairs(); i++) {
		const ITagPiece& key = fSplit.KeyAt(i);
		const ITagPiece& value = fSplit.ValueAt(i);
		char* keyCopy = copy_piece(key.text, key.length);
		char* valueCopy = copy_piece(value.text, value.length);
		if (keyCopy != NULL && valueCopy != NULL && names->Append(keyCopy) == B_OK) {
			if (values->Append(valueCopy) != B_OK) {
				free(names->RemoveAt(names->Count() - 1));
				free(valueCopy);
				fReport.AddShortage();
			}
		} else {
			free(keyCopy);
			free(valueCopy);
			fReport.AddShortage();
		}
	}
	// The name is the text's start: the text, cut after it, is the name's block.
	text[name.length] = '\0';
	return text;
}
