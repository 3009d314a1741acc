/*
 * Checks two record format services: rounding a number held as text in place, with its end and
 * decimal count updated together, and handing out a default selection that is shared between
 * calls.
 */
#include "engine/sort/vhrfsvc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/definitions/ProcessingDescriptor.h"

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
  for (const Case& c : cases) {
    char text[32] = {};
    std::strcpy(text, c.text);
    auto end = static_cast<int32_t>(std::strlen(text));
    int32_t decimals = c.decimals;
    vh_round_digit_text(text, &end, &decimals, c.wanted);
    EXPECT_EQ(std::string(text, end), c.rounded) << c.text << " to " << c.wanted;
    EXPECT_EQ(decimals, c.decimalsAfter) << c.text;
  }
}

// Both calls answer the same pointer, so a change made through one would be seen by the other.
TEST_F(RecordFormatServices, DefaultSelectionIsMadeOnce) {
  ProcessingDescriptor* first = vh_get_default_selection();
  EXPECT_EQ(vh_get_default_selection(), first);
  EXPECT_EQ(*static_cast<int32_t*>(first->slot[0].pointer), -1);
  EXPECT_EQ(first->length, 4);
}

}  // namespace
