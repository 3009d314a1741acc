/*
 * Feeds vh_tag_sort_choice tables of free space, space needs and record lengths, then checks its
 * answer and the message numbers it leaves behind. Both rows that answer 1 have 300 blocks free,
 * short of the 800 for whole records but enough for the 100 for tags. A second test looks in the
 * log text for the factor itself.
 */
#include "engine/sort/vhtagsrt.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/definitions/tests/CheckMessages.h"

namespace {

class TagSortChoice : public CheckMessagesTest {};

// Without an operator (no terminal in the tests) the choice is made from the space alone.
TEST_F(TagSortChoice, SpaceAndRecordLengthsDecide) {
  struct Case {
    const char* what;
    int32_t planning;
    int32_t longest;
    double freeBlocks;
    double whole;
    double tag;
    int answer;
    std::vector<int> messages;
  };
  const Case cases[] = {
      {"room for the records", 5000, 5000, 900, 800, 100, 0, {}},
      {"5000-byte records, room for the tags", 5000, 5000, 300, 800, 100, 1, {67, 517, 423, 96}},
      {"5000-byte records, no room for the tags", 5000, 5000, 50, 800, 100, 0,
       {67, 517, 423, 96, 429}},
      {"400-byte records: factor 10, the record sort", 400, 400, 300, 800, 100, 0,
       {518, 517, 423, 96}},
      {"fixed 2000: factor 10 with message 67", 2000, 2000, 300, 800, 100, 0,
       {67, 517, 423, 96}},
      {"variable, planned 5000", 5000, 9000, 300, 800, 100, 1, {67, 517, 423, 96}},
      {"a tag sort no smaller than the record sort", 5000, 5000, 10, 100, 100, 0, {}},
  };
  for (const Case& c : cases) {
    // The call gets the address of a local copy, so nothing it writes there can reach the const
    // table.
    double freeBlocks = c.freeBlocks;
    EXPECT_EQ(vh_tag_sort_choice(nullptr, &freeBlocks, c.whole, c.tag, c.planning, c.longest),
              c.answer)
        << c.what;
    // Each expected list holds the numbers of its own case alone, although all cases share one
    // fixture.
    EXPECT_EQ(messages(), c.messages) << c.what;
  }
}

TEST_F(TagSortChoice, TheFactorIsInTheMessage) {
  double freeBlocks = 300;
  vh_tag_sort_choice(nullptr, &freeBlocks, 800, 100, 5000, 5000);
  const std::string text = logText();
  EXPECT_NE(text.find("degraded up to a factor of 2"), std::string::npos) << text;
}

}  // namespace
