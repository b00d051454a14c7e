// The frame record: WnWindow's field scanner and the conversions ReadFrame applies to the
// fields. ReadFrame itself needs a window on a display, so its steps are taken here in its
// order on the text it would get.

#include "FuzzCheck.h"
#include "WnWindow.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// The scale ReadFrame takes from the screen: a 1024 by 768 one.
static const double kWidth = 1023;
static const double kHeight = 767;

// Every field is the next run of non-blank bytes at or after the position, and the position
// ends just after it; at the end only blanks are left and the position stays.
static char* CheckedNextNumber(const char* record, uint32 length, uint32* position)
{
	uint32 before = *position;
	char* field = WnWindow::NextNumber(record, length, position);
	if (field == NULL) {
		FUZZ_CHECK(*position == before);
		for (uint32 i = before; i < length; i++)
			FUZZ_CHECK(WnWindow::IsWhiteSpace(record[i]));
		return NULL;
	}
	uint32 fieldLength = strlen(field);
	FUZZ_CHECK(fieldLength > 0);
	FUZZ_CHECK(*position <= length && *position >= before + fieldLength);
	uint32 start = *position - fieldLength;
	FUZZ_CHECK(memcmp(record + start, field, fieldLength) == 0);
	for (uint32 i = before; i < start; i++)
		FUZZ_CHECK(WnWindow::IsWhiteSpace(record[i]));
	for (uint32 i = 0; i < fieldLength; i++)
		FUZZ_CHECK(!WnWindow::IsWhiteSpace(field[i]));
	FUZZ_CHECK(*position == length || WnWindow::IsWhiteSpace(record[*position]));
	return field;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// The record is a C string: what ReadStrToTag gave, up to its first NUL.
	char* record = static_cast<char*>(malloc(size + 1));
	if (record == NULL)
		return 0;
	memcpy(record, data, size);
	record[size] = '\0';

	uint32 length = strlen(record);
	uint32 position = 0;
	double scale[4] = {kWidth, kHeight, kWidth, kHeight};
	float edge[4];
	int fields = 0;
	for (; fields < 4; fields++) {
		char* field = CheckedNextNumber(record, length, &position);
		if (field == NULL)
			break;
		edge[fields] = (float)(strtod(field, NULL) * scale[fields]);
		free(field);
	}
	if (fields == 4) {
		bool minimized = false;
		char* flag = CheckedNextNumber(record, length, &position);
		if (flag != NULL) {
			minimized = strtol(flag, NULL, 10) == 1;
			free(flag);
		}
		// What ReadFrame hands to Minimize, MoveTo and ResizeTo.
		volatile float width = edge[2] - edge[0];
		volatile float height = edge[3] - edge[1];
		volatile bool minimize = minimized;
		(void)width;
		(void)height;
		(void)minimize;
	}
	// The rest of the record splits into fields all the same.
	while (char* field = CheckedNextNumber(record, length, &position))
		free(field);
	FUZZ_CHECK(position <= length);
	free(record);
	return 0;
}
