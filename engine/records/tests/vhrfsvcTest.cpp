#include "engine/records/vhrfsvc.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/conversions/tests/ProcessNumberText.h"
#include "engine/language/vhread.h"

namespace {

class RecordFormatServices : public InvocationTest {};

TEST_F(RecordFormatServices, DigitTextsRoundHalfUp) {
  struct Case {
    const char* text;
    int32_t decimals;
    int32_t wanted;
    const char* rounded;
    int32_t decimalsAfter;
  };
  const Case cases[] = {
      {"12.3450", 4, 2, "12.35", 2}, {"9.996", 3, 2, "10", 0},   {"1.000", 3, 1, "1", 0},
      {"-99.5", 1, 0, "-100", 0},    {"12.341", 3, 2, "12.34", 2}, {"0.104", 3, 2, "0.1", 1},
      {"+9.95", 2, 1, "+10", 0},     {"19.96", 2, 1, "20", 0},   {"5", 0, 2, "5", 0},
      {"0.5", 1, 0, "1", 0},
  };
  // The texts carry the process locale's decimal point, also when the calling program has
  // switched its own locale to one with another point since.
  auto roundAll = [&](const char* callerLocale) {
    for (const Case& c : cases) {
      char text[32] = {};
      std::strcpy(text, processNumberText(c.text).c_str());
      auto end = static_cast<int32_t>(std::strlen(text));
      int32_t decimals = c.decimals;
      vh_round_digit_text(text, &end, &decimals, c.wanted);
      EXPECT_EQ(std::string(text, end), processNumberText(c.rounded))
          << c.text << " to " << c.wanted << " under " << callerLocale;
      EXPECT_EQ(decimals, c.decimalsAfter) << c.text << " under " << callerLocale;
    }
  };
  roundAll("the process locale");
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  for (const char* caller : {"de_DE.UTF-8", "C"}) {
    if (std::setlocale(LC_ALL, caller) != nullptr) roundAll(caller);
  }
  std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(RecordFormatServices, DefaultSelectionIsMadeOnce) {
  ProcessingDescriptor* first = vh_get_default_selection();
  EXPECT_EQ(vh_get_default_selection(), first);
  EXPECT_EQ(*static_cast<int32_t*>(first->slot[0].pointer), -1);
  EXPECT_EQ(first->length, 4);
}

TEST_F(RecordFormatServices, SpaceIsSkippedBackwardsAcrossLineStarts) {
  // Two lines of text; the second's text may be empty. The reader stands in line `at` (0 or 1)
  // at column `column`.
  struct Case {
    std::string first;
    std::string second;
    int32_t secondStart;
    int at;
    int32_t column;
    int expectedLine;
    int32_t expectedColumn;
    int skipped;
  };
  const Case cases[] = {
      {std::string("AB \t\v", 5), "", 1, 0, 6, 0, 3, 1},     // blank, tab, vertical tab
      {"AB", "", 1, 0, 3, 0, 3, 0},                           // nothing to skip
      {std::string("AB \0", 4), "   X", 1, 1, 4, 0, 3, 1},   // into the line before, its NUL too
      {"   ", "", 1, 0, 4, 0, 1, 1},                         // stops at the first line's start
      {"AB", "ZZ  X", 3, 1, 5, 0, 3, 1},                      // never back over unread columns
      {std::string("A\n\r\f", 4), "X", 1, 0, 9, 0, 2, 1},  // a column past the end
  };
  for (const Case& c : cases) {
    std::string first = c.first;
    std::string second = c.second;
    TaskTextLine lines[2] = {};
    lines[0].text = first.data();
    lines[0].length = static_cast<int32_t>(first.size());
    lines[0].startColumn = 1;
    lines[1].text = second.data();
    lines[1].length = static_cast<int32_t>(second.size());
    lines[1].startColumn = c.secondStart;
    lines[0].next = &lines[1];
    lines[1].previous = &lines[0];
    TaskTextReader reader{};
    reader.first = &lines[0];
    reader.current = &lines[c.at];
    reader.column = c.column;
    TextPosition position{nullptr, 0};
    EXPECT_EQ(vh_skip_space_back(&reader, &position), c.skipped) << c.first << "|" << c.second;
    EXPECT_EQ(reader.current, &lines[c.expectedLine]) << c.first << "|" << c.second;
    EXPECT_EQ(reader.column, c.expectedColumn) << c.first << "|" << c.second;
    EXPECT_EQ(position.line, reader.current);
    EXPECT_EQ(position.column, reader.column);
  }
}

}  // namespace
