// The summary set-up's sizes (the longest summary record, accumulator lengths) and the questions
// about a task's summary list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "engine/conversions/vhdtypes.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhckref.h"
#include "engine/tasks/vhSumInfo.h"
#include "engine/tasks/vhsum.h"

namespace TALVANE_UNITY_ID {

constexpr uint32_t kTotal = 2;
constexpr uint32_t kMaximum = 4;
constexpr uint32_t kAverage = 6;

TEST(SummarySetUp, TheLongestSummaryRecordAllowsForFieldsThatGrow) {
  struct Case {
    int32_t longest, variableFields, expected;
  };
  // The rows follow longest + min(10 x variable fields, 4 x longest x x / (longest + x)), with the
  // growth raised to at least 30 once a field varies. For 200 and 50 fields that is 200 + min(500,
  // 266) = 466.
  const Case cases[] = {
      {512, 0, 512},      // every field at a fixed place: nothing grows
      {512, 2, 542},      // min(20, 4 x 512 x 183.3 / 695.3) = 20, raised to 30
      {2000, 100, 3000},  // x = 350: min(1000, 1191)
      {200, 50, 466},     // x = 100: min(500, int(4 x 200 x 100 / 300) = 266)
  };
  for (const Case& c : cases) {
    SummaryControl control{};
    // One field more than the variable ones, so the list has a fixed field even for a count of 0.
    // The vector gets its full size here because the links below point into it.
    std::vector<SummaryField> fields(static_cast<size_t>(c.variableFields) + 1);
    SummaryField** tail = &control.fields;
    for (size_t i = 0; i < fields.size(); ++i) {
      fields[i].variableField = i < static_cast<size_t>(c.variableFields) ? 1 : 0;
      *tail = &fields[i];
      tail = &fields[i].next;
    }
    EXPECT_EQ(vhsmini_maximum_length(&control, c.longest), c.expected)
        << c.longest << " " << c.variableFields;
  }
}

TEST(SummarySetUp, AccumulatorLengthsForSizingAggregationRecords) {
  struct Case {
    uint32_t function;
    // The length counts only where known is 1. Otherwise the bound stands in if bounded is 1, as
    // 40 does for the character row, and a default applies if neither is given.
    int32_t type, length, known, bounded, bound;
    int32_t expected;
  };
  // The function matters as much as the type: 7 unsigned decimal digits stay 7 for a maximum but
  // take 17 for an average, and packed 4 stays 4 for a total but takes 18.
  const Case cases[] = {
      {kTotal, kTypeTrailingEmbedded, 5, 1, 0, 0, 6},
      {kTotal, kTypePacked, 4, 1, 0, 0, 4},
      {kMaximum, kTypeUnsignedDecimal, 7, 1, 0, 0, 7},
      {kAverage, kTypeUnsignedDecimal, 7, 1, 0, 0, 17},
      {kAverage, kTypeLeadingEmbedded2, 7, 1, 0, 0, 18},
      {kAverage, kTypePacked, 4, 1, 0, 0, 18},
      {kAverage, kTypeSignedInteger, 2, 1, 0, 0, 8},
      {kAverage, kTypeFloat, 4, 1, 0, 0, 8},
      {kAverage, kTypeCharacter, 9, 1, 0, 0, 9},
      {12, kTypePacked, 4, 1, 0, 0, 4},
      {kTotal, kTypeEditedNumeric, 9, 1, 0, 0, 12},
      {kTotal, kTypeEditedNumeric, 0, 0, 0, 0, 13},   // unknown: 10, and 3 more
      {kTotal, kTypeBit, 12, 1, 0, 0, 3},
      {kMaximum, kTypeDatetime, 10, 1, 0, 0, 24},
      {kTotal, kTypeCharacter, 0, 0, 1, 40, 40},       // unknown but bounded
      {kAverage, kTypePacked, 0, 0, 0, 0, 16},         // unknown and unbounded
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vhsmini_accumulator_length(c.function, c.type, c.length, c.known, c.bounded,
                                         c.bound),
              c.expected)
        << c.function << " type " << c.type << " length " << c.length;
  }
}

// A summary list over positional fields; a field of precision -1 makes function 14 not count.
class SummaryListQuestions : public testing::Test {
 protected:
  // Links one entry per function in the given order and returns null for no functions. The digits
  // apply to every field of the list, so -1 leaves all of them without a precision.
  SummaryFieldEntry* list(std::vector<int32_t> functions, int32_t digits = 5) {
    SummaryFieldEntry* head = nullptr;
    SummaryFieldEntry** tail = &head;
    for (int32_t f : functions) {
      auto& part = parts_.emplace_back();
      part.subKind = 1;
      part.positional.length = 5;
      part.positional.digits = digits;
      part.positional.decimals = -1;
      auto& field = fields_.emplace_back();
      field.kind = 2;
      field.layout.positionPart = &part;
      auto& entry = entries_.emplace_back();
      entry.function = f;
      entry.field = &field;
      *tail = &entry;
      tail = &entry.next;
    }
    return head;
  }
  // Deques keep their elements in place when they grow at the end, which the pointers from entry
  // to field to part rely on, also across several lists in one test.
  std::deque<PositionPart> parts_;
  std::deque<FieldDefinition> fields_;
  std::deque<SummaryFieldEntry> entries_;
};

TEST_F(SummaryListQuestions, EachQuestionLooksForItsFunctions) {
  // The deciding function stands second in these pairs, so a search that stopped at the head would
  // miss it.
  EXPECT_EQ(vhsuminfo_has_extended_functions(list({2, 2})), 0);
  EXPECT_EQ(vhsuminfo_has_extended_functions(list({2, 5})), 1);
  EXPECT_EQ(vhsuminfo_has_ordered_functions(list({2, 6})), 0);
  EXPECT_EQ(vhsuminfo_has_ordered_functions(list({2, 13})), 1);
  EXPECT_EQ(vhsuminfo_has_average(list({4, 6})), 1);
  EXPECT_EQ(vhsuminfo_has_summary_fields(list({14}, 3)), 1);
  // Function 14 on a field without a precision does not count.
  EXPECT_EQ(vhsuminfo_has_summary_fields(list({14}, -1)), 0);
  EXPECT_EQ(vhsuminfo_has_extended_functions(list({14}, -1)), 0);
}

TEST_F(SummaryListQuestions, AveragesTravelInTheExtensionOfSortsUnlessTurnedOff) {
  const char* saved = std::getenv("VARNHOLT_ISUM");
  // Copied because the setenv and unsetenv calls below may invalidate the text getenv returned.
  const std::string kept = saved != nullptr ? saved : "";
  struct Case {
    const char* setting;  // null: unset
    int32_t type;
    std::vector<int32_t> functions;
    int expected;
  };
  const Case cases[] = {
      {nullptr, 1, {6}, 1}, {"1", 1, {2, 6}, 1}, {"0", 1, {6}, 0},
      {nullptr, 2, {6}, 0}, {nullptr, 1, {2}, 0},
  };
  // The setting changes between calls in one process, so the rows hold only if it is read anew
  // each time: a remembered first answer would give 1 for the "0" row.
  for (const Case& c : cases) {
    if (c.setting == nullptr) {
      unsetenv("VARNHOLT_ISUM");
    } else {
      setenv("VARNHOLT_ISUM", c.setting, 1);
    }
    EXPECT_EQ(vhsuminfo_integrated_average(c.type, list(c.functions)), c.expected)
        << (c.setting != nullptr ? c.setting : "unset") << " type " << c.type;
  }
  // The pointer is only tested for null here, which tells a variable that was unset from one that
  // was set but empty.
  if (saved != nullptr) {
    setenv("VARNHOLT_ISUM", kept.c_str(), 1);
  } else {
    unsetenv("VARNHOLT_ISUM");
  }
}

}  // namespace TALVANE_UNITY_ID
