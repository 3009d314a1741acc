// Conversion descriptors: when a value is used as it is, and equal conversions sharing one
// descriptor.
#include "engine/definitions/vhgetcvd.h"
#include "engine/definitions/tests/ValueSetupFixture.h"

namespace {

class ConversionDescriptorTest : public ValueSetupTest {};

TEST_F(ConversionDescriptorTest, EqualConversionsShareOneDescriptor) {
  ASSERT_EQ(inCall([] {
              ProcessingDescriptor* field = vh_new_processing_descriptor(kDescRecordField);
              ProcessingDescriptor* first =
                  vh_get_conversion_descriptor(field, 6, nullptr, 5, 11, nullptr, 8, -1, -1, 0);
              ProcessingDescriptor* again = vh_get_conversion_descriptor(
                  field, 6, nullptr, 5, 11, nullptr, 8, -1, -1, kConvertFixedLength);
              ProcessingDescriptor* longer =
                  vh_get_conversion_descriptor(field, 6, nullptr, 5, 8, nullptr, 8, -1, -1, 0);
              ProcessingDescriptor* other = vh_new_processing_descriptor(kDescRecordField);
              ProcessingDescriptor* otherSource =
                  vh_get_conversion_descriptor(other, 6, nullptr, 5, 11, nullptr, 8, -1, -1, 0);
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
              EXPECT_EQ(a->kind, kDescConverted);  // an edited-numeric target always converts
              EXPECT_NE(a, b);
            }),
            0);
}

// A descriptor records the digits and decimals it was made for, whatever the target type: a
// conversion asking for others is another conversion.
TEST_F(ConversionDescriptorTest, TargetsOfOtherDigitsDoNotShare) {
  ASSERT_EQ(inCall([] {
              ProcessingDescriptor* field = vh_new_processing_descriptor(kDescRecordField);
              ProcessingDescriptor* scaled =
                  vh_get_conversion_descriptor(field, 16, nullptr, 10, 11, nullptr, 8, 7, 2, 0);
              ProcessingDescriptor* plain =
                  vh_get_conversion_descriptor(field, 16, nullptr, 10, 11, nullptr, 8, -1, -1, 0);
              EXPECT_NE(plain, scaled);
              EXPECT_EQ(plain->slot[4].word, -1);
              EXPECT_EQ(plain->slot[5].word, -1);
              EXPECT_EQ(vh_get_conversion_descriptor(field, 16, nullptr, 10, 11, nullptr, 8, 7, 2,
                                                     0),
                        scaled);
            }),
            0);
}

TEST_F(ConversionDescriptorTest, ValuesAreUsedAsTheyAreWhenNothingChanges) {
  ASSERT_EQ(inCall([] {
              ProcessingDescriptor* field = vh_new_processing_descriptor(kDescRecordField);
              EXPECT_EQ(vh_get_conversion_descriptor(field, 8, nullptr, 4, 8, nullptr, 4, -1, -1,
                                                     kConvertFixedLength),
                        field);
              // Character data is only fitted to a length it must have.
              EXPECT_EQ(vh_get_conversion_descriptor(field, 0, nullptr, 4, 0, nullptr, 9, -1, -1, 0),
                        field);
              ProcessingDescriptor* fitted = vh_get_conversion_descriptor(
                  field, 0, nullptr, 4, 0, nullptr, 9, -1, -1, kConvertFixedLength);
              ASSERT_EQ(fitted->kind, kDescFitted);
              EXPECT_EQ(fitted->slot[2].descriptor, field);
              EXPECT_EQ(fitted->length, 9);
            }),
            0);
}

}  // namespace
