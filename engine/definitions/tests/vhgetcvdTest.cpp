// Conversion descriptors: when a value is used as it is, and equal conversions sharing one
// descriptor.
#include "engine/definitions/vhgetcvd.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/tests/ValueSetupFixture.h"

namespace {

// Bare record-field descriptors are created and vh_get_conversion_descriptor is asked for
// conversions of them, all within one inCall per test. Its arguments give the source, then type,
// format and length of the source and of the target, then digits, decimals and flags. What counts
// is mostly pointer identity: the source itself means nothing to convert, the same result twice
// means a shared descriptor, and a different one means the requests are kept apart.
class ConversionDescriptorTest : public ValueSetupTest {};

TEST_F(ConversionDescriptorTest, EqualConversionsShareOneDescriptor) {
  ASSERT_EQ(inCall([] {
              ProcessingDescriptor* field = vh_new_processing_descriptor(kDescRecordField);
              ProcessingDescriptor* first =
                  vh_get_conversion_descriptor(field, 6, nullptr, 5, 11, nullptr, 8, -1, -1, 0);
              // The fixed-length flag is the one difference from the first request. It makes no
              // difference to a double of 8 bytes, so the existing descriptor is returned.
              ProcessingDescriptor* again = vh_get_conversion_descriptor(
                  field, 6, nullptr, 5, 11, nullptr, 8, -1, -1, kConvertFixedLength);
              // This request differs in the target type, 8 instead of 11; the length is 8 in both.
              // The request after it changes nothing but the source descriptor, and that alone is
              // enough for a separate result.
              ProcessingDescriptor* longer =
                  vh_get_conversion_descriptor(field, 6, nullptr, 5, 8, nullptr, 8, -1, -1, 0);
              ProcessingDescriptor* other = vh_new_processing_descriptor(kDescRecordField);
              ProcessingDescriptor* otherSource =
                  vh_get_conversion_descriptor(other, 6, nullptr, 5, 11, nullptr, 8, -1, -1, 0);
              // Inside the lambda a failed ASSERT leaves the lambda and not the whole test. The
              // failure is still recorded, and the slots below are not read for a wrong kind.
              ASSERT_EQ(first->kind, kDescConverted);
              EXPECT_EQ(first->slot[1].descriptor, field);
              EXPECT_EQ(again, first);
              EXPECT_NE(longer, first);
              EXPECT_NE(otherSource, first);
            }),
            0);
}

TEST_F(ConversionDescriptorTest, EditedNumericTargetsDifferByTheirDigits) {
  ASSERT_EQ(inCall([] {
              ProcessingDescriptor* field = vh_new_processing_descriptor(kDescRecordField);
              ProcessingDescriptor* a =
                  vh_get_conversion_descriptor(field, 16, nullptr, 10, 16, nullptr, 10, 7, 2, 0);
              ProcessingDescriptor* b =
                  vh_get_conversion_descriptor(field, 16, nullptr, 10, 16, nullptr, 10, 6, 3, 0);
              // An edited-numeric target with digits is always formatted anew.
              ASSERT_EQ(a->kind, kDescEditedFromText);
              EXPECT_EQ(a->slot[kEditSlotChild].descriptor, field);
              EXPECT_EQ(a->slot[kEditSlotIntegerDigits].word, 7);
              EXPECT_EQ(a->slot[kEditSlotFractionDigits].word, 2);
              EXPECT_NE(a, b);
              EXPECT_EQ(b->slot[kEditSlotIntegerDigits].word, 6);
            }),
            0);
}

// Digits and decimals describe an edited-numeric target only: for another target they take no
// part; without digits an edited-numeric target differs by its natural-length choice.
TEST_F(ConversionDescriptorTest, DigitsCountOnlyForAnEditedNumericTarget) {
  ASSERT_EQ(inCall([] {
              ProcessingDescriptor* field = vh_new_processing_descriptor(kDescRecordField);
              ProcessingDescriptor* withDigits =
                  vh_get_conversion_descriptor(field, 16, nullptr, 10, 11, nullptr, 8, 7, 2, 0);
              ProcessingDescriptor* plain =
                  vh_get_conversion_descriptor(field, 16, nullptr, 10, 11, nullptr, 8, -1, -1, 0);
              // The target is a double, so the 7 and 2 of the first request are ignored and the
              // request without digits finds the same descriptor.
              EXPECT_EQ(plain, withDigits);
              ProcessingDescriptor* natural = vh_get_conversion_descriptor(
                  field, 6, nullptr, 5, 16, nullptr, 0, -1, -1, kConvertNaturalLength);
              ProcessingDescriptor* open =
                  vh_get_conversion_descriptor(field, 6, nullptr, 5, 16, nullptr, 0, -1, -1, 0);
              EXPECT_NE(natural, open);
              // Repeating the natural-length request gives the first result again. The flag is
              // therefore part of what is compared, and it does not simply force a new descriptor
              // each time.
              EXPECT_EQ(vh_get_conversion_descriptor(field, 6, nullptr, 5, 16, nullptr, 0, -1, -1,
                                                     kConvertNaturalLength),
                        natural);
            }),
            0);
}

TEST_F(ConversionDescriptorTest, ValuesAreUsedAsTheyAreWhenNothingChanges) {
  ASSERT_EQ(inCall([] {
              ProcessingDescriptor* field = vh_new_processing_descriptor(kDescRecordField);
              // Type and length are equal on both sides, so the source comes back even though a
              // fixed length is asked for.
              EXPECT_EQ(vh_get_conversion_descriptor(field, 8, nullptr, 4, 8, nullptr, 4, -1, -1,
                                                     kConvertFixedLength),
                        field);
              // Character data is only fitted to a length it must have.
              EXPECT_EQ(vh_get_conversion_descriptor(field, 0, nullptr, 4, 0, nullptr, 9, -1, -1, 0),
                        field);
              // The same 4 to 9 bytes as before, now with the flag: a fitting step of length 9 is
              // put on top of the field. Its child is in slot 2, unlike the slot 1 of a
              // conversion.
              ProcessingDescriptor* fitted = vh_get_conversion_descriptor(
                  field, 0, nullptr, 4, 0, nullptr, 9, -1, -1, kConvertFixedLength);
              ASSERT_EQ(fitted->kind, kDescFitted);
              EXPECT_EQ(fitted->slot[2].descriptor, field);
              EXPECT_EQ(fitted->length, 9);
            }),
            0);
}

}  // namespace
