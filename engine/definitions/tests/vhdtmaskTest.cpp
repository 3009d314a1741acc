// The common mask of two datetime masks and masks made from date/time parts.
#include <gtest/gtest.h>

#include <vector>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/ValueHandling/DateMaskElement.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhdtmask.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/conversions/vhvalsvc.h"
#include "engine/language/vhdte.h"

namespace {

class CommonDateMaskTest : public DefinitionsTest {
 protected:
  // A mask of part tokens with literal separators between them; a negative entry is a
  // fraction element of that many digits.
  static DateMaskElement* mask(const std::vector<int32_t>& tokens) {
    DateMaskElement* head = nullptr;
    DateMaskElement** tail = &head;
    for (int32_t token : tokens) {
      DateMaskElement* e = token >= 0 ? vh_new_part_element(token) : vh_new_part_element(0);
      if (token < 0) *e = DateMaskElement{kDateMaskFraction, kDateMaskFractionValue, -token, nullptr, nullptr};
      if (head != nullptr) {
        *tail = vh_new_literal_element("-", 1);
        tail = &(*tail)->next;
      }
      *tail = e;
      tail = &e->next;
    }
    return head;
  }
  // The mask's elements as {kind, value, digits} triples.
  static std::vector<std::vector<int32_t>> elements(void* format) {
    std::vector<std::vector<int32_t>> out;
    const auto* node = static_cast<const DateFormatNode*>(format);
    for (const DateMaskElement* e = node->mask->elements; e != nullptr; e = e->next) {
      out.push_back({e->kind, e->value, e->kind == kDateMaskFraction ? e->digits : 0});
    }
    return out;
  }
  DefaultGarbageCollectedMemoryAllocator allocator_;
};

TEST_F(CommonDateMaskTest, OnlyThePartsBothMasksHaveRemain) {
  // YEAR-MM0-DD0 against MM0-DD0-YEAR-HH0-MI0: the date only.
  int32_t type = 0;
  void* format = nullptr;
  int32_t length = 0;
  vh_common_date_mask(0, &allocator_, mask({12, 7, 1}), mask({7, 1, 12, 14, 18}), &type, &format,
                      &length);
  EXPECT_EQ(type, 15);
  EXPECT_EQ(elements(format),
            (std::vector<std::vector<int32_t>>{{2, 12, 0}, {2, 7, 0}, {2, 1, 0}}));
  EXPECT_EQ(length, 8);  // YYYYMMDD: the common mask has no separators
}

TEST_F(CommonDateMaskTest, SecondsKeepTheLargerFractionAndTheClockFollowsTheHourForms) {
  struct Case {
    std::vector<int32_t> a;
    std::vector<int32_t> b;
    std::vector<std::vector<int32_t>> expected;
  };
  const std::vector<Case> cases = {
      // Both with three fraction digits: a fraction element of three digits.
      {{14, 18, -3}, {14, 18, -3}, {{2, 14, 0}, {2, 18, 0}, {3, 128, 3}}},
      // One with a fraction, one with whole seconds: the larger fraction.
      {{14, 18, 20}, {14, 18, -6}, {{2, 14, 0}, {2, 18, 0}, {3, 128, 6}}},
      // Whole seconds on both sides: SE0.
      {{14, 18, 20}, {14, 18, 20}, {{2, 14, 0}, {2, 18, 0}, {2, 20, 0}}},
      // A 24-hour clock against a 12-hour clock: the hour of the 12-hour clock.
      {{14, 18}, {16, 18}, {{2, 16, 0}, {2, 18, 0}}},
  };
  for (const Case& c : cases) {
    int32_t type = 0;
    void* format = nullptr;
    int32_t length = 0;
    vh_common_date_mask(0, &allocator_, mask(c.a), mask(c.b), &type, &format, &length);
    EXPECT_EQ(elements(format), c.expected);
  }
}

TEST_F(CommonDateMaskTest, WithoutASecondMaskTheFirstMasksPartsAreTaken) {
  int32_t type = 0;
  void* format = nullptr;
  int32_t length = 0;
  vh_common_date_mask(2, &allocator_, mask({1, 7, 12}), nullptr, &type, &format, &length);
  // Day, month and year together also count the day of the year, which the day replaces.
  EXPECT_EQ(elements(format),
            (std::vector<std::vector<int32_t>>{{2, 12, 0}, {2, 7, 0}, {2, 1, 0}}));
  EXPECT_EQ(static_cast<const DateFormatNode*>(format)->words[0], 2);
}

}  // namespace
