// Field information and record layouts: offsets, completion from the columns, Unicode
// encodings, copies.
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/InternalRecordInformation.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/DatabaseIo/tests/StandInDbms.h"
#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/MemoryDescriptor.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

// Checks how record layouts and their fields are measured, completed from a column list, searched
// for Unicode encodings and copied, and how a message's record information returns its record.
// Small helpers make formats through a ValueFormatCreator and hand them out as owning pointers,
// which fieldOf puts into a field. The tests add such fields to a RecordLayout and compare its
// answers with tables of expected values. Refusals are tested by catching
// RuntimeExceptionWithStatus and comparing its message arguments, so the exact text of a failed
// condition matters here.
std::unique_ptr<ValueFormat> characters(uint32_t length, int encoding = 9) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateFixedChar(length, static_cast<EncodingEnum>(encoding));
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

// The count is in bits, while the layout answers in bytes.
std::unique_ptr<ValueFormat> bits(uint32_t count) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateBit(count);
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

std::unique_ptr<ValueFormat> variableCharacters(uint32_t length) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateVariableChar(length, static_cast<EncodingEnum>(9));
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

// Callers pass formats held by temporaries that die at the end of the addField statement, so the
// layout can't depend on the caller's format objects afterwards. Without an indicator, the field's
// null indicator format is left untouched.
FieldInformation fieldOf(const ValueFormat& format, const ValueFormat* indicator = nullptr) {
  FieldInformation field;
  field.setValueFormat(format);
  if (indicator != nullptr) field.setNullIndicatorFormat(*indicator);
  return field;
}

TEST(RecordLayout, FieldOffsets) {
  RecordLayout layout;
  layout.addField(fieldOf(*characters(4)));
  layout.addField(fieldOf(*characters(8), characters(2).get()));
  layout.addField(fieldOf(*characters(10)));
  // Fields are numbered from 1. Field 3 starts at 14 because the 4 bytes of field 1 are followed
  // by 8 bytes of value and 2 of null indicator in field 2. Zero, negative numbers and a number
  // past the last field give -1 instead of an exception.
  const struct {
    int32_t field;
    int32_t offset;
  } cases[] = {{1, 0}, {2, 4}, {3, 14}, {0, -1}, {-3, -1}, {4, -1}};
  for (const auto& c : cases) EXPECT_EQ(layout.getFieldOffset(c.field), c.offset) << c.field;

  // A bit field takes whole bytes, rounded up: 8 bits still fit in 1 byte, 9 push the next field
  // to offset 2.
  const struct {
    uint32_t bits;
    int32_t offset;
  } bitCases[] = {{3, 1}, {8, 1}, {9, 2}, {16, 2}};
  for (const auto& c : bitCases) {
    RecordLayout withBits;
    withBits.addField(fieldOf(*bits(c.bits)));
    withBits.addField(fieldOf(*characters(1)));
    EXPECT_EQ(withBits.getFieldOffset(2), c.offset) << c.bits;
  }
}

TEST(RecordLayout, AVariableFieldBeforeTheOneAskedIsRefused) {
  RecordLayout layout;
  layout.addField(fieldOf(*variableCharacters(10)));
  layout.addField(fieldOf(*characters(1)));
  // Nothing precedes field 1, so its offset is 0 even though its own length varies. Only a later
  // field needs that length, which is why asking for field 2 throws.
  EXPECT_EQ(layout.getFieldOffset(1), 0);
  try {
    layout.getFieldOffset(2);
    FAIL() << "a variable field was measured";
  } catch (const RuntimeExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getArguments()[0], "isFieldFixedLength");
    EXPECT_EQ(e.getStatusMessage().getArguments()[2], "RecordLayout::getFieldOffset_1");
  }
}

// A and C are nullable and B is not, so both outcomes for the null indicator id appear in one
// list.
ColumnList threeColumns() {
  ColumnList columns;
  columns.addColumn(ColumnInformation("A", "T", new standin::ColumnFormatOf("VARCHAR()", 5, -1, -1), true));
  columns.addColumn(ColumnInformation("B", "T", new standin::ColumnFormatOf("NUMBER()", -1, 9, 2), false));
  columns.addColumn(ColumnInformation("C", "T", new standin::ColumnFormatOf("DATE", 7, -1, -1), true));
  return columns;
}

TEST(RecordLayout, CompletesAnEmptyLayoutFromTheColumns) {
  RecordLayout layout;
  layout.completeWithColumnList(threeColumns());
  // An assertion that stops the test, since the loop below reads fields 1 to 3.
  ASSERT_EQ(layout.getNumberOfFields(), 3);
  const struct {
    const char* column;
    bool nullable;
    uint32_t bytes;
  } expected[] = {{"A", true, 5}, {"B", false, 8}, {"C", true, 7}};
  for (int32_t n = 1; n <= 3; ++n) {
    const FieldInformation& field = layout.getField(n);
    // Field numbers start at 1 and the table at 0, hence n - 1.
    const auto& e = expected[n - 1];
    ASSERT_TRUE(field.hasValueId());
    EXPECT_TRUE(field.getValueId()->isEqual(ColumnValueId(e.column))) << e.column;
    EXPECT_EQ(field.hasNullIndicatorId(), e.nullable) << e.column;
    if (e.nullable) {
      EXPECT_TRUE(field.getNullIndicatorId()->isEqual(
          ColumnValueNullIndicatorId(ColumnValueId(e.column))));
    }
    // Completion gives a nullable column's field an indicator id but no indicator format, and
    // isFormatSet is still true for it.
    EXPECT_FALSE(field.hasNullIndicatorFormat());
    EXPECT_EQ(field.getValueFormat()->getByteLength(), e.bytes) << e.column;
    EXPECT_TRUE(field.isFormatSet());
  }
}

TEST(RecordLayout, CompletionKeepsWhatTheFieldsHave) {
  RecordLayout layout;
  for (int i = 0; i < 3; ++i) {
    FieldInformation field;
    // Index 1 is field 2. Its custom id and 20-byte format must survive, where column B would
    // otherwise give an id for B and 8 bytes. Fields 1 and 3 start blank.
    if (i == 1) {
      field.setValueId(CustomValueId(41));
      field.setValueFormat(*characters(20));
    }
    layout.addField(field);
  }
  layout.completeWithColumnList(threeColumns());
  EXPECT_TRUE(layout.getField(2).getValueId()->isEqual(CustomValueId(41)));
  EXPECT_EQ(layout.getField(2).getValueFormat()->getByteLength(), 20u);
  EXPECT_TRUE(layout.getField(1).getValueId()->isEqual(ColumnValueId("A")));
  // Completing again changes nothing.
  const RecordLayout before(layout);
  layout.completeWithColumnList(threeColumns());
  for (int32_t n = 1; n <= 3; ++n) {
    EXPECT_TRUE(layout.getField(n).getValueId()->isEqual(*before.getField(n).getValueId()));
    EXPECT_TRUE(layout.getField(n).getValueFormat()->equals(*before.getField(n).getValueFormat()));
  }

  // A layout that already has fields must match the columns in number; only an empty one, as in
  // the test before, gets its fields created.
  RecordLayout two;
  two.addField(FieldInformation());
  two.addField(FieldInformation());
  try {
    two.completeWithColumnList(threeColumns());
    FAIL() << "two fields took three columns";
  } catch (const RuntimeExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getArguments()[0], "columns.size() == getNumberOfFields()");
  }
}

TEST(RecordLayout, FindsUnicodeEncodings) {
  const struct {
    std::vector<int> encodings;  // of character fields; -1 a number field
    // In each row, found is true exactly when at least one of the three flags is.
    bool utf8, utf16, utf32, found;
  } cases[] = {
      {{3}, false, true, false, true},
      {{0, 6}, true, false, true, true},
      {{9, 8, 7}, false, false, false, false},
      // UTF-16 and UTF-32 formats take a byte order when they are made.
      {{1}, false, true, false, true},
      {{4}, false, false, true, true},
      {{-1}, false, false, false, false},
      {{2, 5}, false, true, true, true},
  };
  for (const auto& c : cases) {
    RecordLayout layout;
    for (int encoding : c.encodings) {
      if (encoding < 0) {
        std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
        creator->designateBinaryFloat(8);
        // The temporary unique_ptr lives until the whole statement ends, so the format is still
        // valid while fieldOf and addField use it.
        layout.addField(fieldOf(*std::unique_ptr<ValueFormat>(creator->getValueFormat())));
      } else {
        layout.addField(fieldOf(*characters(4, encoding)));
      }
    }
    // Reset for each case, because the call leaves flags that are already true as they are.
    bool utf8 = false, utf16 = false, utf32 = false;
    EXPECT_EQ(layout.findUnicodeEncodings(utf8, utf16, utf32), c.found);
    EXPECT_EQ(utf8, c.utf8);
    EXPECT_EQ(utf16, c.utf16);
    EXPECT_EQ(utf32, c.utf32);
  }
  // Flags already set stay set.
  RecordLayout none;
  bool utf8 = true, utf16 = false, utf32 = false;
  // The result tells what this call found, not the state of the flags: it is false here although
  // utf8 was true on entry.
  EXPECT_FALSE(none.findUnicodeEncodings(utf8, utf16, utf32));
  EXPECT_TRUE(utf8);
}

TEST(FieldInformation, CopiesOwnTheirIdsAndFormats) {
  auto* field = new FieldInformation();
  field->setValueId(ColumnValueId("A"));
  field->setNullIndicatorId(ColumnValueNullIndicatorId(ColumnValueId("A")));
  field->setValueFormat(*characters(3));
  field->setNullIndicatorFormat(*characters(1));
  field->setFieldName("a");
  field->setColumnName("A");
  field->setUnconverted(true);
  field->setAttribute(5);
  FieldInformation copy(*field);
  FieldInformation assigned;
  assigned = *field;
  // The source goes before anything is checked, so a copy that shared its ids or formats would now
  // point to freed memory.
  delete field;
  for (const FieldInformation* f : {&copy, &assigned}) {
    EXPECT_TRUE(f->getValueId()->isEqual(ColumnValueId("A")));
    EXPECT_EQ(f->getValueFormat()->getByteLength(), 3u);
    EXPECT_EQ(f->getNullIndicatorFormat()->getByteLength(), 1u);
    EXPECT_EQ(f->getFieldName(), "a");
    EXPECT_TRUE(f->isUnconverted());
    int32_t attribute = 0;
    // The return value says whether an attribute was set, and the number comes back through the
    // argument.
    EXPECT_TRUE(f->getAttribute(attribute));
    EXPECT_EQ(attribute, 5);
  }
  FieldInformation& self = assigned;
  try {
    assigned = self;
    FAIL() << "self-assignment passed";
  } catch (const RuntimeExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getArguments()[0], "(this != &source)");
    // The quotation marks are part of the expected argument here, unlike the location text of
    // getFieldOffset.
    EXPECT_EQ(e.getStatusMessage().getArguments()[2], "\"FieldInformation::operator=_1\"");
  }
  assigned.clearNullIndicator();
  EXPECT_FALSE(assigned.hasNullIndicatorId());
  EXPECT_FALSE(assigned.hasNullIndicatorFormat());
  FieldInformation fresh;
  int32_t attribute = 0;
  EXPECT_FALSE(fresh.getAttribute(attribute));
  EXPECT_FALSE(fresh.isFormatSet());
  // Clearing the indicator is enough to turn isFormatSet true, though no value format was given. A
  // true answer therefore doesn't prove that there is one.
  fresh.clearNullIndicator();
  EXPECT_TRUE(fresh.isFormatSet());
}

// A message's record information shows the record as its descriptor extracts it: the whole
// record for a descriptor without a record value.
TEST(InternalRecordInformation, GivesTheRecordItsDescriptorExtracts) {
  std::unique_ptr<RecordDescriptor> descriptor(newSetOfValuesRecordDescriptor());
  const unsigned char record[] = "ROW-0001";
  std::unique_ptr<ProcessedRecordInformation> processed(descriptor->newProcessedRecordInformation());
  // The length 8 leaves out the terminating zero of the literal. The raw pointers stay valid
  // because descriptor and processed are declared earlier and so destroyed later.
  InternalRecordInformation information(record, 8, descriptor.get(), processed.get());
  std::unique_ptr<RecordInformation> copy(information.clone());
  // Smaller than the 8-byte record.
  unsigned char scratch[4];
  WorkBuffer work(scratch, sizeof scratch, 1024);
  // Both list elements need the same pointer type for the loop to compile, hence the cast; the
  // null buffer below needs one for the same reason.
  for (RecordInformation* each : {static_cast<RecordInformation*>(&information), copy.get()}) {
    for (WorkBuffer* buffer : {&work, static_cast<WorkBuffer*>(nullptr)}) {
      MemoryDescriptor shown;
      each->getRecord(shown, buffer, 0);
      // Comparing addresses, not contents, shows that the record is handed out in place, by the
      // clone too, with or without a work buffer.
      EXPECT_EQ(shown.address, record);
      EXPECT_EQ(shown.length, 8);
    }
  }
}

}  // namespace TALVANE_UNITY_ID
