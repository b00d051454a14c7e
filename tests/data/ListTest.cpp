// BList: the order of its pointers through every change, the range checks, and a failed
// allocation that leaves the list as it was.

#include <List.h>

#include "Faults.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// The items are the letters of this string, each by its own address.
char gLetters[] = "abcdefgh";

void* Item(char letter)
{
	return &gLetters[letter - 'a'];
}

// The list's items as letters, read through ItemAt and Items() both.
std::string Contents(const BList& list)
{
	std::string byIndex;
	for (int32 i = 0; i < list.CountItems(); i++)
		byIndex += *static_cast<char*>(list.ItemAt(i));
	std::string byArray;
	for (int32 i = 0; i < list.CountItems(); i++)
		byArray += *static_cast<char*>(list.Items()[i]);
	EXPECT_EQ(byIndex, byArray);
	return byIndex;
}

enum Op
{
	kAdd,      // AddItem(letter)
	kAddAt,    // AddItem(letter, index)
	kRemoveAt, // RemoveItem(index): returns letter, or 0 for NULL
	kEmpty,    // MakeEmpty()
};

struct Step
{
	Op op;
	char letter;
	int32 index;
	bool result; // what the call answers (kRemoveAt: whether it returned the letter)
	const char* after;
};

struct Case
{
	const char* name;
	std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* out)
{
	*out << c.name;
}

class ListSteps : public testing::TestWithParam<Case>
{
};

TEST_P(ListSteps, KeepTheOrderAndAnswerAsTheyShould)
{
	BList list(2);
	for (const Step& step : GetParam().steps) {
		SCOPED_TRACE(std::string("after \"") + step.after + "\"");
		switch (step.op) {
		case kAdd:
			EXPECT_EQ(step.result, list.AddItem(Item(step.letter)));
			break;
		case kAddAt:
			EXPECT_EQ(step.result, list.AddItem(Item(step.letter), step.index));
			break;
		case kRemoveAt:
			EXPECT_EQ(step.result ? Item(step.letter) : NULL, list.RemoveItem(step.index));
			break;
		case kEmpty:
			list.MakeEmpty();
			break;
		}
		EXPECT_EQ(step.after, Contents(list));
	}
	// Past either end there is nothing.
	EXPECT_EQ(nullptr, list.ItemAt(-1));
	EXPECT_EQ(nullptr, list.ItemAt(list.CountItems()));
}

INSTANTIATE_TEST_SUITE_P(Lists, ListSteps,
                         testing::Values(Case{"appends_in_order_past_the_first_block",
                                              {{kAdd, 'a', 0, true, "a"},
                                               {kAdd, 'b', 0, true, "ab"},
                                               {kAdd, 'c', 0, true, "abc"},
                                               {kAdd, 'd', 0, true, "abcd"},
                                               {kAdd, 'e', 0, true, "abcde"}}},
                                         Case{"inserts_at_the_front_the_middle_and_the_end",
                                              {{kAddAt, 'b', 0, true, "b"},
                                               {kAddAt, 'a', 0, true, "ab"},
                                               {kAddAt, 'd', 2, true, "abd"},
                                               {kAddAt, 'c', 2, true, "abcd"}}},
                                         Case{"refuses_an_index_out_of_range",
                                              {{kAdd, 'a', 0, true, "a"},
                                               {kAddAt, 'b', -1, false, "a"},
                                               {kAddAt, 'b', 2, false, "a"},
                                               {kRemoveAt, 0, -1, false, "a"},
                                               {kRemoveAt, 0, 1, false, "a"}}},
                                         Case{"removes_by_index_and_closes_the_gap",
                                              {{kAdd, 'a', 0, true, "a"},
                                               {kAdd, 'b', 0, true, "ab"},
                                               {kAdd, 'c', 0, true, "abc"},
                                               {kRemoveAt, 'b', 1, true, "ac"},
                                               {kRemoveAt, 'c', 1, true, "a"},
                                               {kRemoveAt, 'a', 0, true, ""},
                                               {kRemoveAt, 0, 0, false, ""}}},
                                         Case{"holds_nothing_after_MakeEmpty_and_fills_again",
                                              {{kAdd, 'a', 0, true, "a"},
                                               {kAdd, 'b', 0, true, "ab"},
                                               {kEmpty, 0, 0, true, ""},
                                               {kAdd, 'c', 0, true, "c"}}}),
                         [](const testing::TestParamInfo<Case>& info) {
	                         return std::string(info.param.name);
                         });

// Many items through a list that starts with a block of one: every growth keeps them.
TEST(List, GrowsToManyItemsInOrder)
{
	BList list(1);
	std::vector<int> values(10000);
	for (size_t i = 0; i < values.size(); i++) {
		values[i] = (int)i;
		ASSERT_TRUE(list.AddItem(&values[i]));
	}
	ASSERT_EQ(10000, list.CountItems());
	for (int32 i = 0; i < list.CountItems(); i++)
		ASSERT_EQ(&values[i], list.ItemAt(i)) << i;
	// Taking from the front moves the rest up.
	EXPECT_EQ(&values[0], list.RemoveItem((int32)0));
	EXPECT_EQ(&values[1], list.ItemAt(0));
	EXPECT_EQ(&values[9999], list.ItemAt(9998));
}

// Growing that fails answers false and leaves the list as it was; afterwards it grows again.
TEST(List, AFailedGrowthChangesNothing)
{
	struct
	{
		const char* name;
		int32 held; // items added before the fault, filling the list's blocks exactly
		bool atFront;
	} cases[] = {
	    {"the first item", 0, false},
	    {"appending to a full list", 4, false},
	    {"inserting into a full list", 4, true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		BList list(1); // blocks of 1, 2, 4: four items fill it
		std::string expected;
		for (int32 i = 0; i < c.held; i++) {
			ASSERT_TRUE(list.AddItem(Item('a' + i)));
			expected += (char)('a' + i);
		}
		faults::Arm(faults::kAllocation, 1, true);
		bool added = c.atFront ? list.AddItem(Item('h'), 0) : list.AddItem(Item('h'));
		bool fired = faults::Fired();
		faults::Disarm();
		EXPECT_TRUE(fired);
		EXPECT_FALSE(added);
		EXPECT_EQ(expected, Contents(list));
		EXPECT_TRUE(c.atFront ? list.AddItem(Item('h'), 0) : list.AddItem(Item('h')));
		EXPECT_EQ(c.atFront ? "h" + expected : expected + "h", Contents(list));
	}
}

} // namespace
