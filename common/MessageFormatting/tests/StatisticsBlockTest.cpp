// The text statistics block: framing lines, one or two columns, values right-aligned and grouped.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/MessageFormatting/StatisticsEntry.h"
#include "common/MessageFormatting/TextMessageFormatter.h"
#include "common/Generic/Utilities/CountedText.h"

namespace {

// Builds a linked list of statistics entries, has the formatter turn it into text and compares the
// lines. Tests append entries through number and text, which both go through add to link the entry
// behind the last one; lines then formats the whole list and cuts the result at line ends. The
// entries and texts sit in containers of the fixture because the list and the entries hold plain
// pointers to them, so both must outlive the call of lines.
class StatisticsBlock : public ::testing::Test {
 protected:
  void number(int column, int label, double value) {
    StatisticsEntry& item = add(column, label);
    item.value.number = value;
    item.aligned = 1;
  }
  void text(int column, int label, const char* value, int aligned) {
    // Only the pointer to the characters is kept, so the value must live until the block is
    // formatted; string literals do.
    texts_.push_back(CountedText{static_cast<int32_t>(std::strlen(value)), const_cast<char*>(value)});
    StatisticsEntry& item = add(column, label);
    item.valueIsText = 1;
    item.value.text = &texts_.back();
    item.aligned = aligned;
  }
  StatisticsEntry& add(int column, int label) {
    items_.push_back(StatisticsEntry{});
    StatisticsEntry& item = items_.back();
    item.column = column;
    item.labelMessage = label;
    // The old last entry is linked before last moves on; in an empty list both ends come to point
    // at the new entry.
    if (list_.last != nullptr) list_.last->next = &item;
    if (list_.first == nullptr) list_.first = &item;
    list_.last = &item;
    return item;
  }
  std::vector<std::string> lines(const char* separator = ",") {
    TextMessageFormatter formatter(13);
    DefaultGarbageCollectedMemoryAllocator allocator;
    char* out = nullptr;
    formatter.formatStatistics(&allocator, &list_, separator,
                               static_cast<int>(std::strlen(separator)), nullptr, &out);
    std::vector<std::string> result;
    // The stream copies the text while the local allocator still exists, so the returned lines do
    // not depend on its memory.
    std::stringstream stream(out);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
  }
  // A deque keeps its elements in place when it grows at the end; a vector would move them and
  // break the next and text pointers.
  std::deque<StatisticsEntry> items_;
  std::deque<CountedText> texts_;
  StatisticsEntryList list_{nullptr, nullptr};
};

std::string title() { return std::string(32, ' ') + "Talvane statistics"; }

TEST_F(StatisticsBlock, EmptyListGivesTheFramingLines) {
  EXPECT_EQ(lines(), (std::vector<std::string>{"    ", title(), "    ", "    "}));
}

TEST_F(StatisticsBlock, CellsFillTheirColumnsWithValuesRightAligned) {
  number(0, 853, 1234567);  // Records read:
  number(1, 534, 512);      // Records output:
  number(1, 534, 3);        // right column alone: blank left cell
  number(0, 853, 3);
  number(0, 853, 3);
  const std::vector<std::string> got = lines();
  // Three framing lines, four rows and a closing line. An ASSERT, as the checks below index into
  // the vector.
  ASSERT_EQ(got.size(), 8u);
  // The left cell is 13 + 18 + 9 = 40 wide; the right one is 15 + 19 + 3 = 37.
  const std::string left = "Records read:" + std::string(18, ' ') + "1,234,567";
  const std::string right = "Records output:" + std::string(19, ' ') + "512";
  EXPECT_EQ(got[3], left + "  " + right);
  EXPECT_EQ(got[4], std::string(40, ' ') + "  Records output:" + std::string(21, ' ') + "3");
  const std::string three = "Records read:" + std::string(26, ' ') + "3";
  EXPECT_EQ(three.size(), 40u);
  EXPECT_EQ(got[5], three);
  EXPECT_EQ(got[6], three);
  EXPECT_EQ(got[7], "    ");
}

TEST_F(StatisticsBlock, NumbersOutOfRangeShowAsStars) {
  struct Case {
    double value;
    const char* shown;
  } cases[] = {{0, "0"}, {-0.0, "0"}, {999, "999"}, {1000, "1.000"}, {-5, "*"}, {1e16, "*"},
               {4503599627370495.0, "4.503.599.627.370.495"}};
  for (const Case& c : cases) {
    // Clearing destroys the entries the list points to, so the list must be emptied too before the
    // next entry is added.
    items_.clear();
    list_ = {nullptr, nullptr};
    number(0, 853, c.value);
    // Index 3 is the first row after the three framing lines.
    const std::string row = lines(".")[3];
    const std::string shown = c.shown;
    EXPECT_EQ(row.substr(row.size() - shown.size()), shown) << c.value;
    EXPECT_EQ(row.size(), 40u) << c.value;
  }
}

TEST_F(StatisticsBlock, LongLabelWidensItsColumnAndUnalignedTextsGetOneBlank) {
  text(0, 1881, "/a/very/long/directory/name/of/the/input/file.dat", 0);  // Source:
  text(0, 1881, "0123456789012345678901234567890123456789x", 1);
  number(0, 853, 7);
  const std::vector<std::string> got = lines();
  EXPECT_EQ(got[3], "Source: /a/very/long/directory/name/of/the/input/file.dat");
  const std::string wide = "Source: 0123456789012345678901234567890123456789x";
  EXPECT_EQ(got[4], wide);
  // The aligned text sets the width: 8 + 41 = 49 columns, so the number row is 13 + 35 + 1 = 49.
  // The unaligned text above is 57 long and does not widen the column.
  EXPECT_EQ(got[5], "Records read:" + std::string(wide.size() - 14, ' ') + "7");
}

TEST_F(StatisticsBlock, MultiByteSeparatorCountsAsOneColumn) {
  number(0, 853, 1234567);
  const std::string row = lines("\xE2\x80\xAF")[3];  // narrow no-break space
  // The number has two separators of three bytes each, so the row has 2 * 2 = 4 bytes more than
  // its 40 columns.
  EXPECT_EQ(row.size(), 40u + 4u);
}

}  // namespace
