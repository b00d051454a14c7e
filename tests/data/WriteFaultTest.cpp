// The writing of a collection with its nth allocation failing, n = 1, 2, ... until a write
// meets no fault. Entries go to the stream in batches, and a batch that cannot be built is
// written again entry by entry: whatever a fault cuts short, a write that reports success has
// put exactly the document a write without faults puts.

#include <gtest/gtest.h>

#include <DataIO.h>

#include "Faults.h"
#include "TestStreams.h"
#include "WnEntry.h"
#include "WnEntryCollection.h"
#include "WnXmlStream.h"

#include <stdio.h>
#include <string>

namespace {

// Enough entries for several batches, some with values written in the escaped form and some
// with long ones, so that the tag being built outgrows its buffer.
void fill(WnEntryCollection& collection)
{
	for (int i = 0; i < 75; i++) {
		WnEntry* entry = new WnEntry;
		char text[64];
		snprintf(text, sizeof(text), "entry %03d", i);
		entry->SetName(text);
		if (i % 3 == 0)
			entry->SetUrl("https://example.com/login");
		snprintf(text, sizeof(text), "user%d", i);
		entry->AddKeyValue("user", text);
		entry->AddKeyValue("password", i % 5 == 0 ? "a \"quoted\" > value" : "p4ss word");
		if (i % 7 == 0)
			entry->AddKeyValue("note", std::string(3000, 'n').c_str());
		collection.AddEntry(entry);
	}
}

int write_collection(const WnEntryCollection& collection, DocumentIO* io)
{
	WnXmlStream stream(io);
	return collection.WriteTo(stream);
}

TEST(WriteFaults, AWriteThatReportsSuccessPutTheWholeDocument)
{
	WnEntryCollection collection;
	fill(collection);
	DocumentIO whole;
	int wholeResult = write_collection(collection, &whole);
	ASSERT_GT(wholeResult, 0);
	ASSERT_FALSE(whole.fFailed);

	for (bool persistent : {false, true}) {
		long succeeded = 0, failed = 0;
		for (long n = 1; n < 100000; n++) {
			SCOPED_TRACE(testing::Message() << "allocation " << n << (persistent ? " on" : ""));
			DocumentIO io;
			faults::Arm(faults::kAllocation, n, persistent);
			int result = write_collection(collection, &io);
			bool fired = faults::Fired();
			faults::Disarm();
			if (!fired) {
				EXPECT_EQ(result, wholeResult);
				EXPECT_EQ(contents(io), contents(whole));
				break;
			}
			if (result > 0 && !io.fFailed) {
				succeeded++;
				EXPECT_EQ(result, wholeResult);
				ASSERT_EQ(contents(io), contents(whole));
			} else {
				failed++;
			}
		}
		// The sweep reached a write without faults, through writes that met one.
		EXPECT_GT(succeeded + failed, 0);
		printf("%s faults: %ld writes still whole, %ld reported failed\n",
		       persistent ? "lasting" : "single", succeeded, failed);
	}
}

} // namespace
