// Subscripted references to the fields of structured layouts defined by /RECORDLAYOUT and
// /DELIMITEDRECORDLAYOUT: the place of each chosen occurrence through nested repeated groups,
// whole arrays, and the three ways subscripts fail to fit.
#include "engine/records/vhsubfld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/tests/TaskTextFixture.h"

namespace TALVANE_UNITY_ID {

class SubscriptedReferences : public TaskTextTest {
 protected:
  FieldDefinition* field(const char* name) {
    for (FieldDefinition* f = task()->layoutFields; f != nullptr; f = f->layout.nextLayoutField) {
      if (f->name.data != nullptr && f->name.length == static_cast<int64_t>(std::strlen(name)) &&
          strncasecmp(f->name.data, name, std::strlen(name)) == 0) {
        return f;
      }
    }
    ADD_FAILURE() << "no field " << name;
    return nullptr;
  }
  // Resolves inside the invocation (the result lives in its memory).
  FieldDefinition* resolve(FieldDefinition* f, const std::vector<int32_t>& subscripts,
                           int32_t* status) {
    FieldDefinition* resolved = nullptr;
    callMapped(
        [&](StateRecord*) {
          resolved = vh_resolve_subscripted_field(f, subscripts.data(),
                                                  static_cast<int32_t>(subscripts.size()), status);
        },
        StatePair{0, 7}, &handle_);
    return resolved;
  }
};

TEST_F(SubscriptedReferences, PositionalAndBitFieldsThroughNestedGroups) {
  // h 1-3; g repeats 3 times from byte 4, 11 bytes each (a 1 byte, f 2 bytes x 5); the bit
  // field b (3 bits x 4) from byte 37 bit 1; t at byte 39.
  ASSERT_EQ(define("/RECORDLAYOUT r { h CHARACTER 3, g { a CHARACTER 1, f CHARACTER 2 REPEAT 5 }"
                   " REPEAT 3, b BITS 3 REPEAT 4, t CHARACTER 1 }"),
            0);
  ASSERT_EQ(field("f")->layout.parent, field("g"));
  ASSERT_EQ(field("g")->layout.parent, field("r"));  // the layout is the outermost group
  ASSERT_EQ(field("r")->layout.parent, nullptr);
  struct Case {
    const char* name;
    std::vector<int32_t> subscripts;
    int32_t status;
    int32_t start;   // positional: byte; bit fields: byte
    int32_t length;  // positional: bytes; bit fields: bits
    int32_t bit;     // bit fields: bit in the byte
  };
  const Case cases[] = {
      {"f", {1, 1}, 0, 5, 2, 0},
      {"f", {2, 5}, 0, 5 + 11 + 8, 2, 0},
      {"f", {3, 1}, 0, 5 + 22, 2, 0},
      {"f", {2}, 0, 16, 10, 0},  // the whole array of the second g
      {"a", {2}, 0, 15, 1, 0},
      {"g", {3}, 0, 26, 11, 0},
      {"g", {}, 0, 4, 33, 0},    // the whole array of groups
      {"b", {3}, 0, 37, 3, 7},   // bits 7-9 of the layout's bytes 37 and 38
      {"b", {4}, 0, 38, 3, 2},
      {"b", {}, 0, 37, 12, 1},
      {"f", {}, kMsgTooFewSubscripts, 0, 0, 0},
      {"a", {}, kMsgTooFewSubscripts, 0, 0, 0},
      {"f", {4, 1}, kMsgSubscriptTooLarge, 0, 0, 0},
      {"f", {1, 6}, kMsgSubscriptTooLarge, 0, 0, 0},
      {"b", {5}, kMsgSubscriptTooLarge, 0, 0, 0},
      {"f", {1, 1, 1}, kMsgTooManySubscripts, 0, 0, 0},
      {"a", {1, 1}, kMsgTooManySubscripts, 0, 0, 0},
      {"h", {1}, kMsgTooManySubscripts, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::string label = c.name;
    for (int32_t s : c.subscripts) label += " " + std::to_string(s);
    SCOPED_TRACE(label);
    FieldDefinition* f = field(c.name);
    int32_t status = -1;
    FieldDefinition* resolved = resolve(f, c.subscripts, &status);
    EXPECT_EQ(status, c.status);
    if (c.status != 0) {
      EXPECT_EQ(resolved, nullptr);
      continue;
    }
    ASSERT_NE(resolved, nullptr);
    ASSERT_NE(resolved, f);
    const PositionPart* part = resolved->layout.positionPart;
    if (part->subKind == 1) {
      EXPECT_EQ(part->positional.startPosition, c.start);
      EXPECT_EQ(part->positional.length, c.length);
      EXPECT_EQ(part->positional.occurrenceCount, 0);
    } else {
      EXPECT_EQ(part->bit.bytePosition, c.start);
      EXPECT_EQ(part->bit.bitLocation, c.bit);
      EXPECT_EQ(part->bit.bitCount, c.length);
      EXPECT_EQ(part->bit.occurrenceCount, 0);
    }
    // The field the layout defines is left as it was.
    EXPECT_NE(f->layout.positionPart, part);
  }
  // A field that does not repeat, named without subscripts, is itself.
  int32_t status = -1;
  EXPECT_EQ(resolve(field("h"), {}, &status), field("h"));
  EXPECT_EQ(status, 0);
}

TEST_F(SubscriptedReferences, DelimitedFieldsAreNumberedByOccurrence) {
  // x is field 1; the group p (two fields) repeats 3 times: fields 2-7; y is field 8.
  ASSERT_EQ(define("/DELIMITEDRECORDLAYOUT d { x, p { q, w REPEAT 1 } REPEAT 3, y }"), 0);
  struct Case {
    const char* name;
    std::vector<int32_t> subscripts;
    int32_t status;
    int32_t startField;
    int32_t fieldCount;
  };
  const Case cases[] = {
      {"q", {1}, 0, 2, 1},
      {"w", {3}, 0, 7, 1},
      {"p", {2}, 0, 4, 2},
      {"p", {}, 0, 2, 6},
      {"w", {}, kMsgTooFewSubscripts, 0, 0},
      {"w", {4}, kMsgSubscriptTooLarge, 0, 0},
      {"y", {1}, kMsgTooManySubscripts, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t status = -1;
    FieldDefinition* resolved = resolve(field(c.name), c.subscripts, &status);
    EXPECT_EQ(status, c.status);
    if (c.status != 0) continue;
    ASSERT_NE(resolved, nullptr);
    const auto& d = resolved->layout.positionPart->delimited;
    EXPECT_EQ(d.startField, c.startField);
    EXPECT_EQ(d.fieldCount, c.fieldCount);
    EXPECT_EQ(d.endField, c.startField + c.fieldCount - 1);
    EXPECT_EQ(d.occurrenceCount, 0);
  }
}

}  // namespace TALVANE_UNITY_ID
