// Values of delimited records read through a user record descriptor: whole fields, ranges of
// fields with the fields missing at their end, character positions and blank skipping, blank
// separators, the blank-prefixing copy, missing delimited values and ranges of two values.
#include "common/FieldHandling/DelimitedFieldValue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

// Reads values of delimited records the way a descriptor's user does, then exercises the value
// objects directly. For reading, a descriptor gets its scanner and its fields, and Reader
// processes one record and extracts one value from it. An answer of 0 means the value was read,
// possibly empty, and 2 that it is missing. The later tests call copying, missing values,
// positions and range building on Value objects without going through Reader.
const char kBlanks[] = " \t";

// The caller owns the format, which outlives the creator destroyed on return.
std::unique_ptr<ValueFormat> variableChar(uint32_t length) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateVariableChar(length, kEncodingDefaultAscii);
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

// One delimited value of a comma- or blank-separated descriptor, read from records.
struct Reader {
  // Starts at a value no test expects, so a read that never took place cannot pass for 0 or 2.
  int answer = -1;
  ValueExtractionInformation information{};
  SeparatorDescription separators{};

  // Each call makes its own processed record, and the record must be processed before the value is
  // extracted, since extraction is given that result. The separators member is not cleared between
  // calls, so what an earlier read put there can still be seen.
  std::string read(UserRecordDescriptorImp& d, const ValueId& id, const std::string& record) {
    std::unique_ptr<ProcessedRecordInformation> info(d.newProcessedRecordInformation());
    const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
    const auto length = static_cast<uint32_t>(record.size());
    info->processRecord(bytes, length);
    WorkBuffer buffer(nullptr, 0, 65535);
    ValueSlice out{};
    // Clears the missing count of the previous read. This also wipes the pointer to the
    // description, which is why it is set afterwards.
    information = ValueExtractionInformation{};
    information.separatorDescription = &separators;
    answer = d.getFieldValue(id)->extractValueGrowing(bytes, length, info.get(), buffer, out,
                                                      information);
    // Copied while the work buffer and the processed record still exist, as both end with this
    // call.
    return std::string(reinterpret_cast<const char*>(out.data), out.length);
  }
};

// Fields and characters count from 1 and both ends are included: characters 2 to 3 of "abcd" are
// "bc". A position of 0 means the whole field, and an end field of 0 means up to the end of the
// record.
struct Positions {
  uint32_t startField, startPosition;
  bool startSkip;
  uint32_t endField, endPosition;
  bool endSkip;
};

// Only a missing start field makes the value missing: field 4 of "a,b,c" answers 2, while fields 2
// to 4 answer 0 with "b,c" and one field missing. A start beyond its field is held at the field's
// end, so character 9 of "ab" up to field 2 begins at the comma and gives ",cd". An end before the
// start gives an empty value, not an error.
TEST(DelimitedValue, FieldsAndRangesOfACommaRecord) {
  struct Case {
    const char* name;
    Positions p;
    std::string record;
    int answer;
    std::string value;
    int32_t missing;
  };
  const std::vector<Case> cases = {
      {"field 2", {2, 0, false, 2, 0, false}, "a,b,c", 0, "b", 0},
      {"fields 2 to 3", {2, 0, false, 3, 0, false}, "a,b,c", 0, "b,c", 0},
      {"field 4", {4, 0, false, 4, 0, false}, "a,b,c", 2, "", 0},
      {"fields 2 to 4", {2, 0, false, 4, 0, false}, "a,b,c", 0, "b,c", 1},
      {"field 2 to the end", {2, 0, false, 0, 0, false}, "a,b,c", 0, "b,c", 0},
      {"field 1", {1, 0, false, 1, 0, false}, "ab,cd", 0, "ab", 0},
      {"an empty field", {2, 0, false, 2, 0, false}, "a,,c", 0, "", 0},
      {"positions 2 to 3", {1, 2, false, 1, 3, false}, "abcd,e", 0, "bc", 0},
      {"a start beyond the field", {1, 9, false, 1, 12, false}, "ab,cdef", 0, "", 0},
      {"a start beyond the field, to the next", {1, 9, false, 2, 0, false}, "ab,cd", 0, ",cd", 0},
      {"skipping blank and tab", {2, 1, true, 2, 0, false}, "a, \tb,c", 0, "b", 0},
      {"keeping blank and tab", {2, 1, false, 2, 0, false}, "a, \tb,c", 0, " \tb", 0},
      {"an end before the start", {1, 3, false, 1, 1, false}, "abcd", 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new descriptor for each case, because every case registers its field under the same id.
    UserRecordDescriptorImp d;
    d.createSeparatorScanner(",", 1, kEncodingAscii, kBlanks);
    const auto format = variableChar(100);
    const CustomValueId id(1);
    d.addSingleDelimitedField(id, c.p.startField, c.p.startPosition, c.p.startSkip, c.p.endField,
                              c.p.endPosition, c.p.endSkip, format.get());
    Reader r;
    EXPECT_EQ(r.read(d, id, c.record), c.value);
    EXPECT_EQ(r.answer, c.answer);
    EXPECT_EQ(r.information.missingFieldCount, c.missing);
  }
}

TEST(DelimitedValue, ValuesOverSeveralFieldsDescribeTheirSeparators) {
  UserRecordDescriptorImp d;
  d.createSeparatorScanner(";;", 2, kEncodingAscii, kBlanks);
  const auto format = variableChar(100);
  const CustomValueId single(1);
  const CustomValueId several(2);
  d.addSingleDelimitedField(single, 2, 0, false, 2, 0, false, format.get());
  d.addSingleDelimitedField(several, 1, 0, false, 3, 0, false, format.get());
  Reader r;
  // The one-field value is read first, while the description is still untouched, so the check that
  // it stays unconfigured means something.
  EXPECT_EQ(r.read(d, single, "a;;bc;;d"), "bc");
  EXPECT_FALSE(r.separators.configured);
  EXPECT_EQ(r.read(d, several, "a;;bc;;d"), "a;;bc;;d");
  EXPECT_TRUE(r.separators.configured);
  EXPECT_EQ(r.separators.kind, 1);
  EXPECT_EQ(std::string(r.separators.separator, r.separators.separatorLength), ";;");
  // The description refers to the descriptor's own scanner, so it is of use only while the
  // descriptor lives.
  EXPECT_EQ(r.separators.scanner, d.getScanner());
}

TEST(DelimitedValue, BlankSeparatedFieldsBeginAtTheirSeparator) {
  UserRecordDescriptorImp d;
  d.createBlankSeparatedScanner(kBlanks, kEncodingAscii);
  const auto format = variableChar(100);
  const CustomValueId plain(1);
  const CustomValueId skipping(2);
  d.addSingleDelimitedField(plain, 2, 0, false, 2, 0, false, format.get());
  // Character 1 is the separating blank itself. Skipping from there drops it and leaves "b", where
  // the plain value keeps " b".
  d.addSingleDelimitedField(skipping, 2, 1, true, 2, 0, false, format.get());
  Reader r;
  EXPECT_EQ(r.read(d, plain, "a b"), " b");
  EXPECT_EQ(r.read(d, skipping, "a b"), "b");
  EXPECT_EQ(r.read(d, plain, "a   b c"), "   b");
}

// The blank is added only if the value is not empty and does not already begin with a blank or
// tab. So "x" needs two bytes of room and fails with one, while "\tx" is copied as it is and an
// empty value fits in no room at all.
TEST(DelimitedValue, TheCopyOfABlankSeparatedValuePutsABlankInFront) {
  UserRecordDescriptorImp blanks;
  blanks.createBlankSeparatedScanner(kBlanks, kEncodingAscii);
  UserRecordDescriptorImp commas;
  commas.createSeparatorScanner(",", 1, kEncodingAscii, kBlanks);
  const auto format = variableChar(10);
  const CustomValueId id(1);
  blanks.addSingleDelimitedField(id, 2, 0, false, 2, 0, false, format.get());
  commas.addSingleDelimitedField(id, 2, 0, false, 2, 0, false, format.get());
  const auto* b = dynamic_cast<const Value*>(blanks.getFieldValue(id));
  const auto* c = dynamic_cast<const Value*>(commas.getFieldValue(id));
  struct Case {
    const Value* value;
    std::string bytes;
    uint32_t room;
    bool fits;
    std::string written;
  };
  const Case cases[] = {
      {b, "x", 2, true, " x"},   {b, " x", 2, true, " x"}, {b, "\tx", 2, true, "\tx"},
      {b, "", 0, true, ""},      {b, "x", 1, false, ""},   {c, "x", 1, true, "x"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bytes);
    unsigned char target[8] = {};
    // Differs from every expected length, so a copy that leaves it unset shows up. A copy that
    // does not fit must set it to 0.
    uint32_t written = 99;
    ValueSlice value{reinterpret_cast<unsigned char*>(const_cast<char*>(k.bytes.data())),
                     static_cast<uint32_t>(k.bytes.size())};
    EXPECT_EQ(k.value->copyValueTo(target, k.room, value, written), k.fits);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(target), written), k.written);
  }
}

TEST(DelimitedValue, AMissingValueIsMissingInEveryRecord) {
  const auto format = variableChar(10);
  UserRecordDescriptorImp d;
  d.createSeparatorScanner(",", 1, kEncodingAscii, kBlanks);
  // The record below does have fields 2 to 4, yet the answer is 2: the value is missing by its
  // kind, whatever the record holds. That is also why no processed record is passed.
  std::unique_ptr<Value> missing(
      newMissingDelimitedFieldValue(format.get(), d.getScanner(), 2, 0, false, 4, 0, false));
  std::unique_ptr<Value> oneField(
      newMissingDelimitedFieldValue(format.get(), d.getScanner(), 2, 1, false, 2, 3, false));
  const unsigned char record[] = "a,b,c,d,e";
  ValueSlice work{nullptr, 0};
  ValueSlice out{};
  ValueExtractionInformation information{};
  EXPECT_EQ(missing->extractValue(record, 9, nullptr, work, out, information), 2);
  EXPECT_EQ(out.length, 0u);
  // The end field less the start field, 4 - 2. The value bounded by characters within one field
  // reports -1 instead of a count.
  EXPECT_EQ(information.missingFieldCount, 2);
  EXPECT_EQ(oneField->extractValue(record, 9, nullptr, work, out, information), 2);
  EXPECT_EQ(information.missingFieldCount, -1);
  EXPECT_FALSE(missing->isPlainField());
}

// The special zeros must survive: an end field of 0 comes back as 0, not as a resolved field
// number, and a position of 0 does not turn into 1.
TEST(DelimitedValue, PositionsComeBackAsTheyWereGiven) {
  const auto format = variableChar(10);
  UserRecordDescriptorImp d;
  d.createSeparatorScanner(",", 1, kEncodingAscii, kBlanks);
  const Positions cases[] = {
      {2, 0, false, 3, 0, false}, {2, 4, true, 2, 7, true}, {1, 0, false, 0, 0, false},
      {3, 2, false, 5, 0, false},
  };
  for (const Positions& p : cases) {
    DelimitedFieldValue v(format.get(), d.getScanner(), p.startField, p.startPosition,
                          p.startSkip, p.endField, p.endPosition, p.endSkip);
    Positions back{};
    v.getFieldPositions(back.startField, back.startPosition, back.startSkip, back.endField,
                        back.endPosition, back.endSkip);
    EXPECT_EQ(back.startField, p.startField);
    EXPECT_EQ(back.startPosition, p.startPosition);
    EXPECT_EQ(back.startSkip, p.startSkip);
    EXPECT_EQ(back.endField, p.endField);
    EXPECT_EQ(back.endPosition, p.endPosition);
    EXPECT_EQ(back.endSkip, p.endSkip);
  }
}

// A range is built only from two whole fields where the second directly follows the first and has
// an end. In the other cases the result is null, which callers must expect.
TEST(DelimitedValue, TwoAdjacentWholeFieldsMakeOneRange) {
  const auto format = variableChar(10);
  UserRecordDescriptorImp commas;
  commas.createSeparatorScanner(",", 1, kEncodingAscii, kBlanks);
  DelimitedFieldValue first(format.get(), commas.getScanner(), 2, 2, false, 2, 0, false);
  DelimitedFieldValue second(format.get(), commas.getScanner(), 3, 0, false, 3, 0, false);
  DelimitedFieldValue whole2(format.get(), commas.getScanner(), 2, 0, false, 2, 0, false);
  DelimitedFieldValue open(format.get(), commas.getScanner(), 3, 0, false, 0, 0, false);
  EXPECT_EQ(first.createRangeValue(second, 100), nullptr);  // a character position
  // Order counts: field 3 followed by field 2 is refused, though the same two fields combine below
  // the other way round.
  EXPECT_EQ(second.createRangeValue(whole2, 100), nullptr);  // not adjacent
  std::unique_ptr<Value> range(whole2.createRangeValue(second, 15));
  ASSERT_NE(range, nullptr);
  // The length comes from the argument, 15, not from the two formats of length 10.
  EXPECT_EQ(range->getValueFormat()->getLength(), 15u);
  std::unique_ptr<Value> toTheEnd(whole2.createRangeValue(open, 100));
  EXPECT_EQ(toTheEnd, nullptr);  // the second value has no end
  UserRecordDescriptorImp blanks;
  blanks.createBlankSeparatedScanner(kBlanks, kEncodingAscii);
  DelimitedFieldValue b2(format.get(), blanks.getScanner(), 2, 0, false, 2, 0, false);
  DelimitedFieldValue b3(format.get(), blanks.getScanner(), 3, 0, false, 3, 0, false);
  // Fields 2 and 3 are adjacent and whole here too, so the refusal comes from the blank separators
  // alone.
  EXPECT_EQ(b2.createRangeValue(b3, 100), nullptr);
}

}  // namespace TALVANE_UNITY_ID
