// The printable form of numeric report fields.
#include "engine/definitions/tests/FieldChecksFixture.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/definitions/vhprtfld.h"

namespace {

class PrintableField : public FieldChecksTest {};

// The answer is 1 when type and length were rewritten in place, -1 with message 670 when the type
// is refused, and 0 when the field is left alone without a message; the two refused rows account
// for the two 670s.
TEST_F(PrintableField, NumbersBecomeEditedNumericsAndFloatsNeedAMask) {
  struct Case {
    int32_t type;
    int32_t length;
    int result;
    int32_t typeAfter;
  };
  const Case cases[] = {{6, 4, 1, 16}, {8, 4, 1, 16}, {9, 2, 1, 16}, {11, 8, -1, 11},
                        {22, 12, -1, 22}, {0, 10, 0, 0}};
  for (const Case& c : cases) {
    int32_t type = c.type;
    int32_t length = c.length;
    EXPECT_EQ(vh_printable_numeric_field(&type, &length, 2, nullptr), c.result) << c.type;
    EXPECT_EQ(type, c.typeAfter) << c.type;
    if (c.result == 1) {
      EXPECT_EQ(length, vhscllen(c.type, c.length, 2, 16)) << c.type;
    }
  }
  EXPECT_EQ(messages(), (Messages{670, 670}));
}

}  // namespace
