// The user record descriptor: its defaults, field offsets, the processed-record information it
// hands out, the whole-record value, fields added from a header record, spanning values, and
// copies whose values use the copy's own scanner.
#include "common/FieldHandling/UserRecordDescriptor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/FieldHandling/DelimitedFieldValue.h"
#include "common/FieldHandling/EnclosedDelimitedFieldValue.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

// Checks how a user record descriptor stores field definitions and serves them as values. Fields
// go in by id through the add calls, and getFieldValue hands back a value object that stays with
// the descriptor. Extraction needs processed-record information made by the descriptor once its
// fields are known; the helper read runs that whole path for one record. The scanner created at
// the start shapes much of the rest, such as whether enclosing characters can be added and which
// form the whole-record value takes.
const char kBlanks[] = " \t";

std::unique_ptr<ValueFormat> fixedChar(uint32_t length) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateFixedChar(length, kEncodingDefaultAscii);
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

std::string read(UserRecordDescriptorImp& d, const ValueId& id, const std::string& record,
                 int* answer = nullptr) {
  std::unique_ptr<ProcessedRecordInformation> info(d.newProcessedRecordInformation());
  const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
  info->processRecord(bytes, static_cast<uint32_t>(record.size()));
  WorkBuffer buffer(nullptr, 0, 65535);
  ValueSlice out{};
  ValueExtractionInformation information{};
  const int a = d.getFieldValue(id)->extractValueGrowing(
      bytes, static_cast<uint32_t>(record.size()), info.get(), buffer, out, information);
  if (answer != nullptr) *answer = a;
  // The bytes are copied out while the record and the work buffer are both alive, since out holds
  // just a pointer and a length.
  return std::string(reinterpret_cast<const char*>(out.data), out.length);
}

TEST(UserDescriptor, ANewDescriptorsLengths) {
  std::unique_ptr<RecordDescriptor> d(newUserRecordDescriptor());
  EXPECT_EQ(d->getMaximumLength(), 65535u);
  EXPECT_EQ(d->getMinimumLength(), 0u);
  uint32_t length = 7;
  EXPECT_TRUE(d->getHeaderLength(&length));
  EXPECT_EQ(length, 0u);
  EXPECT_FALSE(d->getRecordLength(nullptr, &length));
  EXPECT_EQ(d->getControlLength(), 0);
  // No field has been defined, yet id 3 counts as record data, so this answer does not tell
  // whether a field exists.
  EXPECT_TRUE(d->isRecordDataValue(CustomValueId(3)));
  EXPECT_EQ(d->newRecordIterator(), nullptr);
}

TEST(UserDescriptorDeathTest, AFieldBeyondTheRecordIsAnInternalError) {
  UserRecordDescriptorImp d;
  uint32_t offset = 0;
  const unsigned char record[15] = {};
  // Offset 10 plus length 5 ends exactly at 15, the size of the record, and is accepted; with 14
  // bytes the same field runs one byte over and ends the process.
  EXPECT_TRUE(d.getFieldOffset(record, 15, 10, 5, &offset));
  EXPECT_EQ(offset, 10u);
  EXPECT_DEATH(d.getFieldOffset(record, 14, 10, 5, &offset),
               "771 in common/FieldHandling UserRecordDescriptorImp");
  // No scanner was created for d, and in this state both adding enclosing characters and cloning
  // end the process.
  EXPECT_DEATH(d.addEnclosingCharacters("\"", "\""),
               "244 in common/FieldHandling UserRecordDescriptorImp");
  EXPECT_DEATH(delete static_cast<Cloneable*>(d.clone()),
               "106 in common/FieldHandling UserRecordDescriptorImp");
}

TEST(UserDescriptor, DelimitedFieldsMakeTheInformationFindTheirSeparators) {
  UserRecordDescriptorImp d;
  d.createSeparatorScanner(",", 1, kEncodingAscii, kBlanks);
  const auto four = fixedChar(4);
  d.addPositionalField(CustomValueId(1), 0, four.get());
  // The kind of information is settled when it is made: here the descriptor holds just a
  // positional field, and adding a delimited one later calls for new information.
  std::unique_ptr<ProcessedRecordInformation> positional(d.newProcessedRecordInformation());
  EXPECT_NE(dynamic_cast<PositionalUserProcessedRecordInformation*>(positional.get()), nullptr);
  d.addSingleDelimitedField(CustomValueId(2), 3, 0, false, 3, 0, false, four.get());
  EXPECT_EQ(d.getHighestFieldNumber(), 3u);
  std::unique_ptr<ProcessedRecordInformation> info(d.newProcessedRecordInformation());
  auto* delimited = dynamic_cast<DelimitedUserProcessedRecordInformation*>(info.get());
  ASSERT_NE(delimited, nullptr);
  EXPECT_EQ(delimited->scanner().fieldCapacity(), 4);
  const std::string record = "a,b,c,d,e,f";
  info->processRecord(reinterpret_cast<const unsigned char*>(record.data()), 11);
  // The record has five commas, but the count is 4, the same as the capacity. That is enough to
  // find field 3, the highest one defined.
  EXPECT_EQ(delimited->separatorCount(), 4);
  EXPECT_EQ(read(d, CustomValueId(2), record), "c");
}

TEST(UserDescriptor, TheWholeRecordValue) {
  const auto four = fixedChar(4);
  UserRecordDescriptorImp commas;
  commas.createSeparatorScanner(",", 1, kEncodingAscii, kBlanks);
  commas.setRecordValueId(CustomValueId(9));
  // An id that names neither a field nor the record gives null, not an internal error.
  EXPECT_EQ(commas.getFieldValue(CustomValueId(8)), nullptr);
  const ValueDescriptor* whole = commas.getFieldValue(CustomValueId(9));
  // With a separator scanner the whole record is a delimited value of varying length, and its
  // separators are part of the text.
  ASSERT_NE(dynamic_cast<const DelimitedFieldValue*>(whole), nullptr);
  EXPECT_EQ(commas.getFieldValue(CustomValueId(9)), whole);  // made once
  EXPECT_FALSE(whole->getValueFormat()->isFixedLength());
  EXPECT_EQ(read(commas, CustomValueId(9), "a,b,c"), "a,b,c");

  UserRecordDescriptorImp fixed;
  fixed.createDefaultScanner();
  // Equal limits of 12 go with a fixed format of length 12, and with the default scanner the value
  // sits at offset 0.
  fixed.setMaximumLength(12);
  fixed.setMinimumLength(12);
  fixed.setRecordValueId(CustomValueId(9));
  const ValueDescriptor* record = fixed.getFieldValue(CustomValueId(9));
  uint32_t byteOffset = 99;
  int32_t bitOffset = 0;
  ASSERT_NE(dynamic_cast<const PositionalFieldValue*>(record), nullptr);
  EXPECT_TRUE(record->getFixedPosition(byteOffset, bitOffset));
  EXPECT_EQ(byteOffset, 0u);
  EXPECT_TRUE(record->getValueFormat()->isFixedLength());
  EXPECT_EQ(record->getValueFormat()->getLength(), 12u);
}

TEST(UserDescriptor, FieldsAddedFromAHeaderRecord) {
  struct Case {
    const char* name;
    std::string record;
    bool trailingSeparator;
    uint32_t defined;  // fields 1 to this already defined
    std::string enclosing;
    std::vector<int32_t> added;
  };
  // In the last case the blank before the quote does not stop it from opening an enclosure, and
  // the doubled quote does not close it. The first comma is therefore data, which leaves two
  // fields.
  const std::vector<Case> cases = {
      {"a trailing separator makes a field", "a,b,", false, 0, "", {1, 2, 3}},
      {"a trailing separator ends the record", "a,b,", true, 0, "", {1, 2}},
      {"fields already defined", "a,b,c", false, 2, "", {3}},
      {"one field", "abc", false, 0, "", {1}},
      {"an empty record", "", false, 0, "", {}},
      {"a separator inside an enclosure", "\"x,y\",z", false, 0, "\"\"", {1, 2}},
      {"a doubled quote inside an enclosure", " \"x\"\",y\",z", true, 0, "\"\"", {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UserRecordDescriptorImp d;
    d.createSeparatorScanner(",", 1, kEncodingAscii, kBlanks);
    if (!c.enclosing.empty()) d.addEnclosingCharacters(&c.enclosing[0], &c.enclosing[1]);
    const auto four = fixedChar(4);
    for (uint32_t m = 1; m <= c.defined; ++m) {
      // Numbers from 101 up keep these ids apart from the generated ones, which carry the number
      // of the field they name: with fields 1 and 2 defined, "a,b,c" gives id 3.
      d.addSingleDelimitedField(CustomValueId(static_cast<int32_t>(100 + m)), m, 0, false, m, 0,
                                false, four.get());
    }
    std::unique_ptr<NumberedValueIdGenerator> generator(newNumberedValueIdGenerator());
    std::vector<ValueId*> ids;
    d.addFieldsFromRecord(reinterpret_cast<const unsigned char*>(c.record.data()),
                          static_cast<uint32_t>(c.record.size()), c.trailingSeparator,
                          *generator, ids);
    std::vector<int32_t> numbers;
    for (ValueId* id : ids) {
      numbers.push_back(dynamic_cast<CustomValueId*>(id)->getNumber());
      EXPECT_NE(d.getFieldValue(*id), nullptr);
    }
    EXPECT_EQ(numbers, c.added);
    // The ids handed out belong to the caller; they are deleted last because the lookups above
    // need them.
    for (ValueId* id : ids) delete id;
  }
}

TEST(UserDescriptor, SpanningValues) {
  UserRecordDescriptorImp d;
  d.createSeparatorScanner(",", 1, kEncodingAscii, kBlanks);
  const auto four = fixedChar(4);
  d.addPositionalField(CustomValueId(1), 0, four.get());
  d.addPositionalField(CustomValueId(2), 4, four.get());
  d.addBitField(CustomValueId(3), 8, 0, 3);
  d.addSingleDelimitedField(CustomValueId(4), 2, 0, false, 2, 0, false, four.get());
  d.addSingleDelimitedField(CustomValueId(5), 3, 0, false, 3, 0, false, four.get());
  ValueDescriptor* p1 = d.getFieldValue(CustomValueId(1));
  ValueDescriptor* p2 = d.getFieldValue(CustomValueId(2));
  ValueDescriptor* bits = d.getFieldValue(CustomValueId(3));
  ValueDescriptor* f2 = d.getFieldValue(CustomValueId(4));
  ValueDescriptor* f3 = d.getFieldValue(CustomValueId(5));
  const bool set = true;
  const bool clear = false;
  // Two adjoining fields of 4 bytes join into one of 8. The positional pair needs the flag clear
  // and the delimited pair needs it set; the calls below that break a condition give null, not an
  // internal error.
  const ValueDescriptor* positional = d.createSpanningValue(p1, p2, 0, 0, &clear);
  ASSERT_NE(positional, nullptr);
  uint32_t byteOffset = 0;
  int32_t bitOffset = 0;
  EXPECT_TRUE(positional->getFixedPosition(byteOffset, bitOffset));
  EXPECT_EQ(positional->getValueFormat()->getLength(), 8u);
  EXPECT_EQ(d.createSpanningValue(p1, p2, 0, 0, &set), nullptr);
  EXPECT_EQ(d.createSpanningValue(p1, p2, 1, 0, &clear), nullptr);
  EXPECT_EQ(d.createSpanningValue(p2, bits, 0, 0, &clear), nullptr);
  EXPECT_EQ(d.createSpanningValue(p1, f2, 0, 0, &set), nullptr);
  EXPECT_EQ(d.createSpanningValue(f2, f3, 0, 0, &clear), nullptr);
  const ValueDescriptor* delimited = d.createSpanningValue(f2, f3, 0, 0, &set);
  ASSERT_NE(delimited, nullptr);
  // The descriptor keeps what it made: a value over fields 2 and 3.
  std::unique_ptr<ProcessedRecordInformation> info(d.newProcessedRecordInformation());
  const std::string record = "a,bb,c,d";
  const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
  info->processRecord(bytes, 8);
  // The work area is empty, so extraction has to give the bytes from the record itself; "bb,c"
  // lies there in one piece, with the comma between the fields included.
  ValueSlice work{nullptr, 0};
  ValueSlice out{};
  ValueExtractionInformation information{};
  EXPECT_EQ(delimited->extractValue(bytes, 8, info.get(), work, out, information), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), out.length), "bb,c");
}

TEST(UserDescriptorDeathTest, SpanningAnEnclosedWithAPlainDelimitedValueIsAnInternalError) {
  UserRecordDescriptorImp d;
  d.createSeparatorScanner(",", 1, kEncodingAscii, kBlanks);
  d.addEnclosingCharacters("\"", "\"");
  const auto four = fixedChar(4);
  d.addEnclosedDelimitedField(CustomValueId(1), 1, 0, false, 1, 0, false, four.get());
  d.addSingleDelimitedField(CustomValueId(2), 2, 0, false, 2, 0, false, four.get());
  const bool set = true;
  ValueDescriptor* enclosed = d.getFieldValue(CustomValueId(1));
  // Once enclosing characters exist, a plain delimited field becomes a reduced value, which yields
  // its text without the enclosure, while an enclosed field keeps its quotes.
  ValueDescriptor* reduced = d.getFieldValue(CustomValueId(2));
  EXPECT_NE(dynamic_cast<EnclosedDelimitedFieldValue*>(enclosed), nullptr);
  EXPECT_NE(dynamic_cast<ReducedDelimitedFieldValue*>(reduced), nullptr);
  // This pair ends the process, whereas a positional value paired with a delimited one gives null.
  EXPECT_DEATH(d.createSpanningValue(enclosed, reduced, 0, 0, &set),
               "672 in common/FieldHandling UserRecordDescriptorImp");
}

TEST(UserDescriptor, WithoutEnclosingCharactersAnEnclosedFieldIsAPlainOne) {
  UserRecordDescriptorImp d;
  d.createSeparatorScanner(",", 1, kEncodingAscii, kBlanks);
  const auto four = fixedChar(4);
  d.addEnclosedDelimitedField(CustomValueId(1), 2, 0, false, 2, 0, false, four.get());
  EXPECT_NE(dynamic_cast<SingleDelimitedFieldValue*>(d.getFieldValue(CustomValueId(1))), nullptr);
  // The plain field made instead still raises the highest field number to 2.
  EXPECT_EQ(d.getHighestFieldNumber(), 2u);
}

TEST(UserDescriptor, ACopyReadsWithItsOwnScanner) {
  auto* d = new UserRecordDescriptorImp();
  d->createSeparatorScanner(";", 1, kEncodingAscii, kBlanks);
  d->addEnclosingCharacters("'", "'");
  const auto four = fixedChar(4);
  d->addSingleDelimitedField(CustomValueId(1), 2, 0, false, 2, 0, false, four.get());
  d->addEnclosedDelimitedField(CustomValueId(2), 2, 0, false, 2, 0, false, four.get());
  d->addSingleDelimitedField(CustomValueId(3), 1, 0, false, 1, 0, false, four.get());
  const bool set = true;
  // The span over fields 1 and 2 is made just to be cloned: the copy has to cope with values the
  // descriptor created itself.
  d->createSpanningValue(d->getFieldValue(CustomValueId(3)), d->getFieldValue(CustomValueId(1)),
                         0, 0, &set);
  std::unique_ptr<UserRecordDescriptorImp> copy(
      dynamic_cast<UserRecordDescriptorImp*>(static_cast<Cloneable*>(d->clone())));
  delete d;  // the copy must not use anything of the original
  const auto* value = dynamic_cast<const DelimitedFieldValue*>(
      copy->getFieldValue(CustomValueId(2)));
  ASSERT_NE(value, nullptr);
  // A value refers to the scanner it reads with, so cloning has to attach the copied values to the
  // copy's scanner; one left on the original's would dangle after the delete.
  EXPECT_EQ(value->getScanner(), copy->getScanner());
  // Ids 1 and 2 both name field 2, which stands as 'a;''b' in the record. The first drops the
  // enclosure and turns the doubled quote into one, giving a;'b; the second returns the bytes as
  // they stand.
  EXPECT_EQ(read(*copy, CustomValueId(1), "x;'a;''b';c"), "a;'b");
  EXPECT_EQ(read(*copy, CustomValueId(2), "x;'a;''b';c"), "'a;''b'");
}

}  // namespace TALVANE_UNITY_ID
