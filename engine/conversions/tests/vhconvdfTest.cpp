// Permission of conversions between engine data types.
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "common/ValueHandling/DateMaskElement.h"
#include "engine/conversions/vhconvdf.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/language/vhdte.h"

namespace {

// A usable length of a code, for the pairs that ask for one.
int32_t lengthOf(int32_t code) {
  switch (code) {
    case 10: return 4;
    case 11: return 8;
    case 17: return 4;
    case 6: return 3;
    case 8: case 9: return 4;
    default: return 5;
  }
}

int convdf(int32_t source, int32_t target, int32_t* message, const void* sourceMask = nullptr,
           const void* targetMask = nullptr) {
  return vhconvdf(source, sourceMask, lengthOf(source), target, targetMask, lengthOf(target),
                  message);
}

// A datetime format of date/time keywords (codes of the token table), linked in order, as the
// field types make it: a date-format node over a mask record.
struct Mask {
  explicit Mask(std::initializer_list<int32_t> tokens) {
    int i = 0;
    for (int32_t token : tokens) {
      elements[i] = DateMaskElement{2, token, 0, nullptr, nullptr};
      if (i > 0) elements[i - 1].next = &elements[i];
      ++i;
    }
  }
  Mask(const Mask&) = delete;
  Mask& operator=(const Mask&) = delete;
  const void* format() const { return &node; }
  DateMaskElement elements[8];
  DateMaskRecord record{-1, elements};
  DateFormatNode node{&record, {0, 0}};
};

}  // namespace

TEST(ConversionPermission, LargeObjectTargetMustHoldTheSource) {
  int32_t message = -1;
  EXPECT_EQ(vhconvdf(21, nullptr, 20, 21, nullptr, 10, &message), 0);
  EXPECT_EQ(message, kMsgTargetTooShort);
  EXPECT_NE(vhconvdf(21, nullptr, 20, 21, nullptr, 0, &message), 0);
  EXPECT_EQ(message, 0);
  EXPECT_NE(vhconvdf(21, nullptr, 20, 21, nullptr, 20, &message), 0);
  for (int32_t target = 0; target <= 22; ++target) {
    int32_t length = target == 21 ? 0 : lengthOf(target);
    bool allowed = vhconvdf(21, nullptr, 20, target, nullptr, length, &message) != 0;
    EXPECT_EQ(allowed, target == 20 || target == 21) << target;
  }
}

TEST(ConversionPermission, CharacterToANumericCodeIsRefused) {
  for (int32_t target : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 18, 22}) {
    int32_t message = -1;
    EXPECT_EQ(convdf(0, target, &message), 0) << target;
    EXPECT_EQ(message, kMsgUnsupportedConversion) << target;
  }
  int32_t message = -1;
  EXPECT_NE(convdf(0, 0, &message), 0);
  EXPECT_EQ(message, 0);
}

TEST(ConversionPermission, NullConvertsToEveryCodeThatHasAConversion) {
  // 12 and 17 are refused by the table; 13 and 14 (integer literals) have no conversion.
  Mask date({1, 7, 12});
  for (int32_t target = 0; target <= 22; ++target) {
    int32_t message = -1;
    int allowed = vhconvdf(20, nullptr, 0, target, target == 15 ? date.format() : nullptr,
                           lengthOf(target), &message);
    bool expected = target != 12 && target != 13 && target != 14 && target != 17;
    EXPECT_EQ(allowed != 0, expected) << target;
    EXPECT_EQ(message, expected ? 0 : kMsgUnsupportedConversion) << target;
  }
}

TEST(ConversionPermission, NegativeLiteralHasNoUnsignedTarget) {
  int32_t message = -1;
  EXPECT_EQ(convdf(14, 1, &message), 0);
  EXPECT_EQ(convdf(14, 9, &message), 0);
  EXPECT_EQ(message, kMsgUnsupportedConversion);
  EXPECT_NE(convdf(14, 8, &message), 0);
  EXPECT_NE(convdf(13, 9, &message), 0);
}

TEST(ConversionPermission, DatetimeMasks) {
  Mask date({1, 7, 12});        // day, month, year
  Mask dateAndTime({1, 7, 12, 14, 18});
  Mask time({14, 18});          // hour, minute
  Mask month({7});
  int32_t message = -1;
  EXPECT_NE(convdf(15, 15, &message, dateAndTime.format(), date.format()), 0);
  // A time target for a date source: the masks share no part.
  EXPECT_EQ(convdf(15, 15, &message, date.format(), time.format()), 0);
  EXPECT_EQ(message, kMsgUnsupportedConversion);
  // A target with a part the source lacks.
  EXPECT_EQ(convdf(15, 15, &message, date.format(), dateAndTime.format()), 0);
  EXPECT_EQ(message, kMsgUnsupportedConversion);
  // A datetime against a number only with a single-part mask.
  EXPECT_NE(convdf(15, 1, &message, month.format()), 0);
  EXPECT_EQ(convdf(15, 1, &message, date.format()), 0);
  EXPECT_EQ(convdf(15, 1, &message, nullptr), 0);
}

TEST(ConversionPermission, EveryPermittedPairReachesARoutine) {
  // Pairs carried out without a conversion routine.
  auto withoutRoutine = [](int32_t s, int32_t t) {
    return t == 20 || s == 21 || t == 21 ||
           (s == t && (s == 0 || s == 10 || s == 11 || s == 15));
  };
  Mask month({7});
  std::set<std::pair<int32_t, int32_t>> refused;
  for (int32_t s = 0; s <= 22; ++s) {
    for (int32_t t = 0; t <= 22; ++t) {
      if (vh_conversion_table_allows(s, t) == 0) continue;
      int32_t message = -1;
      int allowed = vhconvdf(s, s == 15 ? month.format() : nullptr, lengthOf(s), t,
                             t == 15 ? month.format() : nullptr, lengthOf(t), &message);
      if (allowed == 0) {
        EXPECT_EQ(message, kMsgUnsupportedConversion) << s << " -> " << t;
        refused.insert({s, t});
        continue;
      }
      if (withoutRoutine(s, t)) continue;
      int32_t source = s == 13 || s == 14 ? 8 : s;
      EXPECT_NE(vhcvfix(source, lengthOf(source), t, lengthOf(t)), nullptr) << s << " -> " << t;
    }
  }
  // The permitted pairs that have no conversion and are refused.
  const std::set<std::pair<int32_t, int32_t>> expected = {
      {13, 13}, {13, 14}, {14, 14}, {15, 13}, {15, 14}, {15, 17},
      {15, 22}, {20, 13}, {20, 14}, {17, 17},
  };
  EXPECT_EQ(refused, expected);
}
