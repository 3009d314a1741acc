// The precision and scale a field was given, by its kind and the form of its position.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/api/tests/CallHarness.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/tasks/vhvalset.h"

namespace TALVANE_UNITY_ID {

TEST(FieldPrecision, EachFieldKindAndPositionFormGivesItsOwnPair) {
  int handle = 0;
  callMapped(
      [&](StateRecord*) {
        struct Case {
          const char* what;
          FieldDefinition* field;
          int32_t precision, scale;
        };
        // Each pointer starts null and is filled through its address by the allocating function. A
        // layout field then needs a position of its own, whose form decides which digits and
        // decimals are read.
        FieldDefinition* positional = nullptr;
        vh_new_layout_field(&positional);
        vh_new_positional_position(&positional->layout.positionPart);
        positional->layout.positionPart->positional.digits = 6;
        positional->layout.positionPart->positional.decimals = 2;
        FieldDefinition* delimited = nullptr;
        vh_new_layout_field(&delimited);
        vh_new_delimited_position(&delimited->layout.positionPart);
        delimited->layout.positionPart->delimited.digits = 9;
        delimited->layout.positionPart->delimited.decimals = 3;
        FieldDefinition* bit = nullptr;
        vh_new_layout_field(&bit);
        vh_new_positional_position(&bit->layout.positionPart);
        // A sub-kind of 0 turns a positional position into a bit field, which has no precision:
        // the pair is -1, -1.
        bit->layout.positionPart->subKind = 0;
        // This field stays as allocated. It must report -1, -1 rather than 0, 0, so a caller can
        // tell an absent precision from a given one.
        FieldDefinition* value = nullptr;
        vh_new_value_field(&value);
        FieldDefinition* edited = nullptr;
        vh_new_value_field(&edited);
        edited->value.digits = 10;
        edited->value.decimals = 4;
        const Case cases[] = {
            {"positional", positional, 6, 2}, {"delimited", delimited, 9, 3},
            {"bit field", bit, -1, -1},       {"value field without", value, -1, -1},
            {"value field with", edited, 10, 4},
        };
        for (const Case& c : cases) {
          // Starting at 0 makes the expected -1 values prove that both outputs are written even
          // when no precision was given.
          int32_t precision = 0;
          int32_t scale = 0;
          vhgetprc(c.field, &precision, &scale);
          EXPECT_EQ(precision, c.precision) << c.what;
          EXPECT_EQ(scale, c.scale) << c.what;
        }
      },
      StatePair{0, 7}, &handle);
  endAllInvocations();
}

}  // namespace TALVANE_UNITY_ID
