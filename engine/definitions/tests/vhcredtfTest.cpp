// The edit of a value: the steps of a numeric edit mask and of the edit functions, and the
// edits that cannot be.
#include <cstring>
#include <string>
#include <vector>

#include "engine/definitions/vhcredtf.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/language/vhdte.h"
#include "engine/tasks/vhvalset.h"
#include "engine/records/vheditmask.h"
#include "engine/definitions/tests/ValueSetupFixture.h"

namespace {

// Builds the steps of an edit with vhcredtf and examines the descriptor chain it returns, walking
// from the last step back towards the value's own descriptor. No record is read: the tests look at
// the structure, and at the bytes where the result is a constant. Set-up code runs inside inCall,
// which gives 0 on success or the number of the error that ended it. Edits that stop the process
// are run as death tests and told apart by the text of the stop.
class EditBuilderTest : public ValueSetupTest {
 protected:
  // "ZZZZZZ9.99": six zero-suppressed positions, one digit, the decimal point, two digits.
  static MaskHolder* amountMask() {
    MaskHolder* mask = nullptr;
    vh_new_mask_holder(&mask);
    // The arrays are read in pairs, one pair for each mask node. The decimal point is the node
    // with count 0, yet it takes one byte of output: 6 + 1 + 1 + 2 = 10.
    const int32_t kinds[] = {3, 2, 9, 2};
    const int32_t counts[] = {6, 1, 0, 2};
    // tail is the address of the link to fill next: first the holder's elements, then the next of
    // the node just added. This keeps the nodes in mask order without a special case for the
    // first.
    MaskNode** tail = &mask->elements;
    for (int i = 0; i < 4; ++i) {
      MaskNode* node = nullptr;
      vh_new_mask_node(&node);
      node->kind = kinds[i];
      node->count = counts[i];
      *tail = node;
      tail = &node->next;
    }
    return mask;
  }
  // Only the type is set, because the descriptor serves as the start of a chain that is built and
  // inspected but not run.
  static ProcessingDescriptor* field(int32_t type) {
    ProcessingDescriptor* d = vh_new_processing_descriptor(kDescRecordField);
    d->dataType = type;
    return d;
  }
};

TEST_F(EditBuilderTest, ANumericMaskWorksOnTheEditedFormOfItsDigits) {
  struct Case {
    const char* what;
    int32_t type;
    int32_t length;
    int32_t scale;
    int64_t integerDigits;
    int64_t fractionDigits;
  };
  // 7 integer digits and 2 decimals: a double keeps them apart; a zoned value of scale 0 takes
  // all nine as integer digits. Both need 2 grouping separators.
  const std::vector<Case> cases = {
      {"double", 11, 8, -1, 7, 2},
      {"zoned of scale 0", 7, 9, 0, 9, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(inCall([&] {
                const EditSpecification edit{3, 0, amountMask()};
                ProcessingDescriptor* last =
                    vhcredtf(&context_, c.type, c.length, c.scale, nullptr, -1, -1, 0, nullptr,
                             10, &edit, 0, field(c.type), nullptr);
                ASSERT_EQ(last->kind, kDescTextRoutine) << c.what;
                EXPECT_EQ(last->length, 10) << c.what;
                EXPECT_EQ(last->routine, reinterpret_cast<void*>(&vheditmask_format)) << c.what;
                const auto* program = static_cast<const NumericEditMask*>(last->slot[0].pointer);
                EXPECT_EQ(program->elementCount, 4) << c.what;
                EXPECT_EQ(program->outputLength, 10) << c.what;
                // The two nodes of kind 2 make up this number, 1 + 2 = 3; the six zero-suppressed
                // positions do not count.
                EXPECT_EQ(program->minimumDigits, 3) << c.what;
                EXPECT_EQ(program->fillKind, 2) << c.what;
                // From here the chain is walked inwards: mask, normalised digits, edited form,
                // numeric text, and at the end the field.
                const ProcessingDescriptor* digits = last->slot[1].descriptor;
                ASSERT_EQ(digits->kind, kDescNormalised) << c.what;
                const ProcessingDescriptor* edited = digits->slot[0].descriptor;
                // The edited form: the value's numeric text formatted with the digits.
                ASSERT_EQ(edited->kind, kDescEditedFromText) << c.what;
                EXPECT_EQ(edited->dataType, 16) << c.what;
                // Both cases come to the same length by different digits: 7 + 2 + 2 + 2 = 13 for
                // the double and 9 + 0 + 2 + 2 = 13 for the zoned value.
                EXPECT_EQ(edited->length, c.integerDigits + c.fractionDigits + 2 + 2) << c.what;
                EXPECT_EQ(edited->slot[kEditSlotIntegerDigits].word, c.integerDigits) << c.what;
                EXPECT_EQ(edited->slot[kEditSlotFractionDigits].word, c.fractionDigits) << c.what;
                const ProcessingDescriptor* text = edited->slot[kEditSlotChild].descriptor;
                ASSERT_EQ(text->kind, kDescConverted) << c.what;
                EXPECT_EQ(text->dataType, 16) << c.what;
                EXPECT_EQ(text->slot[kConvSlotSourceType].word, c.type) << c.what;
              }),
              0);
  }
}

// A date mask over a constant is applied once: the text of the mask is the constant; a constant
// its own format does not read fails with 975 before any record.
TEST_F(EditBuilderTest, ADateMaskOverAConstantIsAppliedOnce) {
  auto mask = [](const char* text) {
    auto* record = static_cast<DateMaskRecord*>(vhgtmef(sizeof(DateMaskRecord)));
    EXPECT_EQ(vhparse_date_mask_text(record, text, static_cast<int32_t>(std::strlen(text))), 1)
        << text;
    return record;
  };
  struct Case {
    const char* value;
    const char* mask;
    int32_t length;  // 0: the mask's own
    const char* text;
    int error;
  };
  // With length 0 the text is as long as the mask makes it, 10 bytes for the full date and 4 for
  // the year. With length 8 the five bytes of 02/29 are followed by three blanks. Month 13 is what
  // the constant's format refuses.
  const std::vector<Case> cases = {
      {"2024-03-05", "DD0.MM0.YEAR", 0, "05.03.2024", 0},
      {"1999-12-31", "YEAR", 0, "1999", 0},
      {"2000-02-29", "MM0/DD0", 8, "02/29   ", 0},
      {"2024-13-05", "DD0.MM0.YEAR", 0, "", 975},
  };
  for (const Case& c : cases) {
    std::string text;
    const int error = inCall([&] {
      // Two masks are at work: this one tells how the constant is read, the one in the edit tells
      // how it is written.
      DateFormatNode* format = static_cast<DateFormatNode*>(vhgtmef(sizeof(DateFormatNode)));
      *format = DateFormatNode{mask("YEAR-MM0-DD0"), {0, 0}};
      const auto length = static_cast<int32_t>(std::strlen(c.value));
      ProcessingDescriptor* constant =
          vh_new_value_descriptor(const_cast<char*>(c.value), 0, length);
      // The descriptor must carry the same type, 15, that is passed to vhcredtf as the type of the
      // source value.
      constant->dataType = 15;
      const EditSpecification edit{4, 0, mask(c.mask)};
      ProcessingDescriptor* last = vhcredtf(&context_, 15, length, -1, format, -1, -1, 0,
                                            nullptr, c.length, &edit, 0, constant, nullptr);
      // A constant as the last step shows that the mask was applied during set-up and that no
      // formatting step is left for the records. Its type is 0, no longer 15, so a later step does
      // not take it for a date again.
      ASSERT_EQ(last->kind, kDescConstant) << c.mask;
      EXPECT_EQ(last->dataType, 0) << c.mask;
      text.assign(static_cast<const char*>(last->slot[kConstSlotBytes].pointer),
                  static_cast<size_t>(last->slot[kConstSlotLength].word));
    });
    EXPECT_EQ(error, c.error) << c.value << " " << c.mask;
    // After an error the assignment to text was not reached, so there is nothing to compare.
    if (c.error == 0) {
      EXPECT_EQ(text, c.text) << c.mask;
    }
  }
}

TEST_F(EditBuilderTest, KindsWithoutAnEditReturnTheirInput) {
  ASSERT_EQ(inCall([&] {
              ProcessingDescriptor* input = field(8);
              for (int32_t kind : {0, 6, 9}) {
                const EditSpecification edit{kind, 0, nullptr};
                // The returned pointer itself is compared, which shows that no step was put in
                // front of the input.
                EXPECT_EQ(vhcredtf(&context_, 8, 4, 0, nullptr, -1, -1, 8, nullptr, 4, &edit, 0,
                                   input, nullptr),
                          input)
                    << kind;
              }
              // A conversion step to a binary type has nothing to do.
              EXPECT_EQ(vh_new_conversion_step(input, 8, nullptr, 4, nullptr), input);
            }),
            0);
}

TEST_F(EditBuilderTest, ImpossibleEditFunctionsStopTheProcess) {
  // The threadsafe style starts the test program anew for the statement that dies, so the child
  // does not depend on threads of the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    int32_t subKind;
    const char* stop;
  };
  const std::vector<Case> cases = {{4, "1 in VHCREDTF"}, {5, "2 in VHCREDTF"}};
  for (const Case& c : cases) {
    EXPECT_DEATH(inCall([&] {
                   const EditSpecification edit{1, c.subKind, nullptr};
                   vhcredtf(&context_, 8, 4, 0, nullptr, -1, -1, 0, nullptr, 4, &edit, 0,
                            field(8), nullptr);
                 }),
                 c.stop);
  }
  // Calling without an edit specification is a stop of its own, separate from the two for unusable
  // edit functions.
  EXPECT_DEATH(inCall([&] {
                 vhcredtf(&context_, 8, 4, 0, nullptr, -1, -1, 0, nullptr, 4, nullptr, 0,
                          field(8), nullptr);
               }),
               "772 in vhcredtf");
}

}  // namespace
