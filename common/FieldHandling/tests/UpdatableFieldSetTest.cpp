// Writing user records with values replaced: positional values in record order whatever the
// order of adding, delimited records growing and shrinking, an output area one byte short,
// conversion statuses, enclosed fields enclosed again, and the gaps copied unchanged.
#include "common/FieldHandling/UpdatableFieldSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

// Builds records with replaced field values and compares the written bytes. A descriptor defines
// the fields, an updatable set made from it picks the ones to replace, and processed information
// tells where the fields of a delimited record lie. Update runs the set into a fresh area and
// keeps the flags, end position and bytes. Fields must be defined before the set adds them and
// before the information is made, and values, converters and statuses follow the order of the
// addField calls.
const char kBlanks[] = " \t";

std::unique_ptr<ValueFormat> charFormat(uint32_t length, bool fixed) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  if (fixed) {
    creator->designateFixedChar(length, kEncodingDefaultAscii);
  } else {
    creator->designateVariableChar(length, kEncodingDefaultAscii);
  }
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

// Borrows the bytes of s, so the string must outlive the update; a temporary would leave the
// pointer dangling.
NewFieldValue present(const std::string& s) {
  return NewFieldValue{reinterpret_cast<const unsigned char*>(s.data()),
                       static_cast<uint32_t>(s.size()), true};
}

// The false flag leaves a field as it is. An empty string given to present differs: its length is
// 0 too, but its flag is true, and it turns "a,bb,c" into "a,,c".
const NewFieldValue kKeep{nullptr, 0, false};

// Runs one update into an area of the given room; answers the flags and what was written.
struct Update {
  uint32_t flags = 0;
  uint64_t position = 0;
  std::string written;

  // Values, converters and statuses go in as bare pointers without a count, so each array needs
  // one entry per field of the set. With null converters the values are written as given.
  void run(UpdatableFieldSet& set, const ProcessedRecordInformation* information,
           const std::string& record, const std::vector<NewFieldValue>& values, size_t room,
           ValueFormatConverter* const* converters = nullptr, uint32_t* statuses = nullptr) {
    std::vector<unsigned char> area(room + 3, '#');
    // Writing starts at position 3, behind three filler bytes, so output placed at the start of
    // the area would show up as wrong text. The usable space is still exactly room bytes.
    RecordOutputArea out{area.data(), room + 3, 3};
    flags = set.updateRecord(reinterpret_cast<const unsigned char*>(record.data()),
                             static_cast<uint32_t>(record.size()), information, values.data(),
                             converters, statuses, out);
    position = out.position;
    // When nothing is committed the position stays 3 and the text is empty.
    written.assign(reinterpret_cast<const char*>(area.data()) + 3, out.position - 3);
  }
};

struct CommaRecords {
  UserRecordDescriptorImp d;
  explicit CommaRecords(bool quotes) {
    d.createSeparatorScanner(",", 1, kEncodingAscii, kBlanks);
    // The scanner has to exist first; adding enclosing characters to a descriptor without one ends
    // the process.
    if (quotes) d.addEnclosingCharacters("\"", "\"");
  }
  // Call this after the fields are added, because the descriptor picks the kind of information by
  // the fields it holds at that moment.
  std::unique_ptr<ProcessedRecordInformation> process(const std::string& record) {
    std::unique_ptr<ProcessedRecordInformation> info(d.newProcessedRecordInformation());
    info->processRecord(reinterpret_cast<const unsigned char*>(record.data()),
                        static_cast<uint32_t>(record.size()));
    return info;
  }
};

TEST(RecordUpdate, DelimitedRecordsGrowAndShrink) {
  struct Case {
    const char* name;
    std::string record;
    std::vector<NewFieldValue> values;  // for fields 2 and 3, in that order
    std::string expected;
  };
  const std::string xyz = "xyz";
  const std::string empty;
  const std::string q = "q";
  // The value of an absent field goes to the end of the record without a separator: "a,bb" has no
  // field 3, so "xyz" yields "a,bbxyz".
  const std::vector<Case> cases = {
      {"a longer field", "a,bb,c", {present(xyz), kKeep}, "a,xyz,c"},
      {"an empty field", "a,bb,c", {present(empty), kKeep}, "a,,c"},
      {"both fields", "a,bb,c", {present(q), present(xyz)}, "a,q,xyz"},
      {"nothing replaced", "a,bb,c", {kKeep, kKeep}, "a,bb,c"},
      {"a missing third field", "a,bb", {kKeep, present(xyz)}, "a,bbxyz"},
      {"more fields behind", "a,bb,c,d,e", {present(q), kKeep}, "a,q,c,d,e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommaRecords r(false);
    const auto format = charFormat(50, false);
    r.d.addSingleDelimitedField(CustomValueId(3), 3, 0, false, 3, 0, false, format.get());
    r.d.addSingleDelimitedField(CustomValueId(2), 2, 0, false, 2, 0, false, format.get());
    std::unique_ptr<UpdatableFieldSet> set(r.d.newUpdatableFieldSet());
    set->addField(CustomValueId(2));
    set->addField(CustomValueId(3));
    const auto info = r.process(c.record);
    Update u;
    u.run(*set, info.get(), c.record, c.values, 40);
    EXPECT_EQ(u.flags, 0u);
    EXPECT_EQ(u.written, c.expected);
  }
}

TEST(RecordUpdate, PositionalValuesAreWrittenInRecordOrder) {
  UserRecordDescriptorImp d;
  d.createDefaultScanner();
  const auto two = charFormat(2, true);
  d.addPositionalField(CustomValueId(1), 10, two.get());
  d.addPositionalField(CustomValueId(2), 2, two.get());
  std::unique_ptr<UpdatableFieldSet> set(d.newUpdatableFieldSet());
  set->addField(CustomValueId(1));  // index 0, at 10
  set->addField(CustomValueId(2));  // index 1, at 2
  const std::string record = "0123456789ABCDEF";
  const std::string at10 = "xx";
  const std::string at2 = "yy";
  // No record is processed here: positional fields are found by their offsets, so fresh
  // information is enough.
  std::unique_ptr<ProcessedRecordInformation> info(d.newProcessedRecordInformation());
  Update u;
  u.run(*set, info.get(), record, {present(at10), present(at2)}, 40);
  EXPECT_EQ(u.flags, 0u);
  EXPECT_EQ(u.written, "01yy456789xxCDEF");
  // A copy of the set writes alike.
  std::unique_ptr<UpdatableFieldSet> copy(dynamic_cast<UpdatableFieldSet*>(set->clone()));
  u.run(*copy, info.get(), record, {kKeep, present(at2)}, 40);
  EXPECT_EQ(u.written, "01yy456789ABCDEF");
}

TEST(RecordUpdate, ARecordOneByteTooLongIsNotCommitted) {
  CommaRecords r(false);
  const auto format = charFormat(50, false);
  r.d.addSingleDelimitedField(CustomValueId(2), 2, 0, false, 2, 0, false, format.get());
  std::unique_ptr<UpdatableFieldSet> set(r.d.newUpdatableFieldSet());
  set->addField(CustomValueId(2));
  const std::string record = "a,bb,c";
  const auto info = r.process(record);
  const std::string xyz = "xyz";
  Update u;
  u.run(*set, info.get(), record, {present(xyz)}, 6);  // "a,xyz,c" needs 7
  EXPECT_EQ(u.flags, UpdatableFieldSet::kRecordDidNotFit);
  EXPECT_EQ(u.position, 3u);
  // The same set and information serve again after the failure, and an exact fit of 7 bytes is
  // accepted.
  u.run(*set, info.get(), record, {present(xyz)}, 7);
  EXPECT_EQ(u.flags, 0u);
  EXPECT_EQ(u.written, "a,xyz,c");
}

// Upper-cases into its target, and answers a fixed status.
class UpperCase : public ValueFormatConverter {
 public:
  explicit UpperCase(ConversionStatus status) : status_(status) {}
  bool getOutputLength(uint32_t inputLength, uint32_t& outputLength) override {
    outputLength = inputLength;
    return true;
  }
  // targetLength comes in as the room and goes out as the bytes written; the shorter of input and
  // room limits the copy. The status does not depend on the conversion, so a failing converter
  // still leaves output.
  ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                           uint32_t& targetLength) override {
    const uint32_t n = sourceLength < targetLength ? sourceLength : targetLength;
    for (uint32_t i = 0; i < n; ++i) {
      // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values,
      // for which its behaviour is undefined.
      static_cast<char*>(target)[i] =
          static_cast<char>(std::toupper(static_cast<const unsigned char*>(source)[i]));
    }
    targetLength = n;
    return status_;
  }

 private:
  ConversionStatus status_;
};

TEST(RecordUpdate, ConversionStatusesAreLeftPerValue) {
  CommaRecords r(false);
  const auto format = charFormat(5, false);
  r.d.addSingleDelimitedField(CustomValueId(1), 1, 0, false, 1, 0, false, format.get());
  r.d.addSingleDelimitedField(CustomValueId(2), 2, 0, false, 2, 0, false, format.get());
  std::unique_ptr<UpdatableFieldSet> set(r.d.newUpdatableFieldSet());
  set->addField(CustomValueId(2));
  set->addField(CustomValueId(1));
  const std::string record = "a,b";
  const auto info = r.process(record);
  UpperCase failing(258);
  UpperCase fine(0);
  // Field 2 was added to the set first, so the failing converter and "xy" belong to it, and "zw"
  // to field 1: "a,b" becomes "ZW,XY".
  ValueFormatConverter* converters[] = {&failing, &fine};
  uint32_t statuses[] = {7, 7};
  const std::string first = "xy";
  const std::string second = "zw";
  Update u;
  u.run(*set, info.get(), record, {present(first), present(second)}, 20, converters, statuses);
  EXPECT_EQ(u.flags, UpdatableFieldSet::kConversionProblem);
  EXPECT_EQ(statuses[0], 258u);
  EXPECT_EQ(statuses[1], 0u);
  EXPECT_EQ(u.written, "ZW,XY");
}

TEST(RecordUpdate, AnEnclosedFieldIsEnclosedAgain) {
  CommaRecords r(true);
  const auto format = charFormat(50, false);
  r.d.addEnclosedDelimitedField(CustomValueId(2), 2, 0, false, 2, 0, false, format.get());
  std::unique_ptr<UpdatableFieldSet> set(r.d.newUpdatableFieldSet());
  set->addField(CustomValueId(2));
  const std::string record = "a,\"b,c\",d";
  const auto info = r.process(record);
  // Long enough that the enclosing buffer has to grow.
  const std::string quoted = "say \"hi\" to all of them, twice over and over";
  Update u;
  u.run(*set, info.get(), record, {present(quoted)}, 200);
  EXPECT_EQ(u.flags, 0u);
  // The two inner quotes are doubled and a pair is put around the value, so its 44 bytes become
  // 48; the comma inside stays data.
  EXPECT_EQ(u.written, "a,\"say \"\"hi\"\" to all of them, twice over and over\",d");
  // A kept field is copied with its quotes, not enclosed a second time.
  u.run(*set, info.get(), record, {kKeep}, 200);
  EXPECT_EQ(u.written, record);
}

TEST(RecordUpdateDeathTest, AValueNeitherPositionalNorDelimitedIsAnInternalError) {
  UserRecordDescriptorImp d;
  const auto format = charFormat(3, false);
  const unsigned char bytes[] = "abc";
  d.addConstantValue(CustomValueId(1), format.get(), bytes, 3);
  std::unique_ptr<UpdatableFieldSet> set(d.newUpdatableFieldSet());
  // EXPECT_DEATH runs its statement in a child process, so the set here survives for the second
  // check, which uses an undefined id.
  EXPECT_DEATH(set->addField(CustomValueId(1)),
               "220 in common/FieldHandling UserRecordUpdateableFieldSet");
  EXPECT_DEATH(set->addField(CustomValueId(9)),
               "220 in common/FieldHandling UserRecordUpdateableFieldSet");
}

}  // namespace TALVANE_UNITY_ID
