// The check of a target's reformat items: record numbers where the caller allows them and where
// it does not; the value record and lengths of an item read through a function value.
#include "engine/records/vhrfmpln.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/FieldHandling/FunctionValue.h"
#include "common/FieldHandling/FunctionValueDescriptorCreator.h"
#include "common/ValueHandling/ValueFormat.h"
#include "engine/conversions/ValueFormatCreatorOfVarnholt.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/execution/RunContext.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhenghlp.h"
#include "engine/fields/FieldResolution.h"

namespace {

// The fixture gives the tests a ready list of two items; messages() from the base class tells
// which message numbers a check issued.
class ReformatItemCheck : public CheckMessagesTest {
 protected:
  // Two RECORDNUMBER items.
  LayoutItem* numbers() {
    LayoutItem* first = nullptr;
    LayoutItem* second = nullptr;
    vh_new_layout_item(&first);
    vh_new_layout_item(&second);
    // The spec is static because both items keep its address after numbers() has returned. They
    // share this one spec, so two distinct fields can only come from there being two items, not
    // from differing values.
    static ValueSpec number{0, 0, 5, nullptr};
    first->itemValue = &number;
    second->itemValue = &number;
    first->next = second;
    return first;
  }
};

TEST_F(ReformatItemCheck, RecordNumbersAreTenDigitFieldsWhereAllowedAnd967Elsewhere) {
  FieldResolutionContext context{};
  fieldresolutioncontext_init(&context);
  FieldDefinition* fields[2] = {};
  // With record numbers allowed (second argument 1) the answer is the number of fields put into
  // the array, here one per item.
  ASSERT_EQ(vhorfln(numbers(), 1, &context, fields), 2);
  for (FieldDefinition* field : fields) {
    EXPECT_EQ(vh_is_record_number_field(field), 1);
    EXPECT_EQ(field->value.dataType, 1);  // unsigned decimal
    EXPECT_EQ(field->value.length, 10);
  }
  EXPECT_NE(fields[0], fields[1]);  // each item its own field
  EXPECT_EQ(messages(), std::vector<int>{});

  // The same kind of list is refused when the second argument is 0. Two 967 messages, one per
  // item, show that the check goes on after the first refusal instead of stopping there.
  EXPECT_EQ(vhorfln(numbers(), 0, &context, fields), 0);
  EXPECT_EQ(messages(), (std::vector<int>{967, 967}));
}

// A value of an engine type's format that the tests never read.
class FormattedValue : public ValueDescriptor {
 public:
  // The format is built from the constructor's parameters, not from the members, so the order in
  // which the members are initialised does not matter.
  FormattedValue(int32_t type, uint32_t length, bool fixed)
      : type_(type), length_(length), fixed_(fixed),
        format_(createValueFormatForDataType(type, nullptr, length, fixed)) {}
  // The unique_ptr to the format rules out a member-wise copy, so a clone builds a format of its
  // own from the same three values.
  Cloneable* clone() const override { return new FormattedValue(type_, length_, fixed_); }
  const ValueFormat* getValueFormat() const override { return format_.get(); }
  bool isPlainField() const override { return true; }
  bool getFixedPosition(uint32_t&, int32_t&) const override { return false; }
  bool isConstant() const override { return false; }
  int extractValue(const unsigned char*, uint32_t, const ProcessedRecordInformation*,
                   ValueSlice&, ValueSlice&, ValueExtractionInformation&) const override {
    // The two slices and the extraction information are left as the caller passed them.
    return kMissing;
  }

 private:
  int32_t type_;
  uint32_t length_;
  bool fixed_;
  std::unique_ptr<ValueFormat> format_;
};

// Wraps a formatted value as the argument of a reduce function. itemArgument() answers a reference
// into the item itself, so the item has to live as long as that reference is used.
class ReducedItem : public ReformatItemValue {
 public:
  ReducedItem(int32_t type, uint32_t length, bool fixed) : argument_(type, length, fixed) {}
  const ValueDescriptor& itemArgument() const override { return argument_; }
  FunctionValue* newItemValue(const ValueDescriptor& argument) const override {
    return newReduceValueFunction(argument, 0, nullptr);
  }

 private:
  FormattedValue argument_;
};

// Text lengths are in bytes already, while type 19 counts bits. The total is rounded up and the
// fixed part down to whole bytes: 17 bits give 3 and 2, 16 bits give 2 and 2, and 5 bits give 1
// and 0. Text of varying length has no fixed part, so up to 10 bytes give 10 and 0.
TEST_F(ReformatItemCheck, AnItemsFunctionValueGivesItsLengthsInBytes) {
  struct Case {
    const char* what;
    int32_t type;
    uint32_t length;
    bool fixed;
    int32_t bytes, fixedBytes;
  } cases[] = {
      {"text of 8", 0, 8, true, 8, 8},
      {"text of up to 10", 0, 10, false, 10, 0},
      {"5 bits", 19, 5, true, 1, 0},
      {"17 bits", 19, 17, true, 3, 2},
      {"16 bits", 19, 16, true, 2, 2},
  };
  vhpiini();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReducedItem item(c.type, c.length, c.fixed);
    // No case expects -1, so a result of 0 for the fixed part must have been stored by the call
    // and cannot be a leftover.
    int32_t bytes = -1;
    int32_t fixedBytes = -1;
    ProcessingDescriptor* record = vhgrfmi_item_value(item, &bytes, &fixedBytes);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, kDescCodeBaseValue);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(fixedBytes, c.fixedBytes);
  }
  vhpiini_term();
}

}  // namespace
