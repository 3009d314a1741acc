// Extended set-of-values records and sub-record fields: where the base record sits, base fields
// found inside it, the embedded record's length from its outer record, and updates of own values
// and of base fields.
#include "common/FieldHandling/ExtendedSetOfValuesRecordDescriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/FieldHandling/SubRecordField.h"
#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

// The choice decides where an own value goes in the record: a fixed one lies in the fixed part
// before the base record, a variable one lies after the base and has a two-byte offset entry near
// the front.
std::unique_ptr<ValueFormat> charFormat(uint32_t length, bool fixed) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  if (fixed) {
    creator->designateFixedChar(length, kEncodingDefaultAscii);
  } else {
    creator->designateVariableChar(length, kEncodingDefaultAscii);
  }
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

// Only points at the string's bytes, so the string must outlive the use of the value. The true
// marks the value as given, even when its length is 0; the update test uses false for a value to
// be left alone.
NewFieldValue text(const std::string& s) {
  return NewFieldValue{reinterpret_cast<const unsigned char*>(s.data()),
                       static_cast<uint32_t>(s.size()), true};
}

// Literals keep their bytes; a temporary string would not.
NewFieldValue text(const char* s) {
  return NewFieldValue{reinterpret_cast<const unsigned char*>(s),
                       static_cast<uint32_t>(std::strlen(s)), true};
}

// An offset entry as two bytes in the machine's own order, unlike word(), which puts the high byte
// first.
std::string entry(uint16_t offset) { return std::string(reinterpret_cast<const char*>(&offset), 2); }

// The length word with its high byte first on any machine: 28 becomes 00 1C.
std::string word(uint16_t value) {
  return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

const unsigned char* bytesOf(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Reads a value of descriptor d from record: its bytes, or "<missing>".
std::string read(RecordDescriptor& d, const std::string& record, const ValueId& id) {
  // An id that the descriptor does not know gives no value at all, which is kept apart from a
  // value missing in this record.
  const ValueDescriptor* value = d.getFieldValue(id);
  if (value == nullptr) return "<unknown>";
  std::unique_ptr<ProcessedRecordInformation> info(d.newProcessedRecordInformation());
  info->processRecord(bytesOf(record), static_cast<uint32_t>(record.size()));
  // There is one try and no growing, so a value that needed more than 64 bytes of work space would
  // also be reported as missing. The values read in these tests have at most 20 bytes.
  std::vector<unsigned char> scratch(64);
  ValueSlice work{scratch.data(), 64};
  ValueSlice out{};
  ValueExtractionInformation information{};
  if (value->extractValue(bytesOf(record), static_cast<uint32_t>(record.size()), info.get(), work,
                          out, information) != ValueDescriptor::kFound) {
    return "<missing>";
  }
  return std::string(reinterpret_cast<const char*>(out.data), out.length);
}

// A positional base of 20 bytes with a field (id 50) at 4 of 3 bytes, extended by own values.
struct Extended {
  // The extended descriptor is built on the address of base. As base is declared first it is
  // destroyed last, after the owner that refers to it.
  UserRecordDescriptorImp base;
  std::unique_ptr<RecordDescriptor> owner;
  // A second pointer to the owner's object, needed for the methods that the general interface
  // lacks. It owns nothing.
  ExtendedSetOfValuesRecordDescriptorImp* d;

  // The base gets its lengths before the extended descriptor is made from it. The place of field
  // 50 is given relative to the base record, so the offset of the base within the whole record has
  // to be added when the field is read.
  explicit Extended(bool variable) {
    base.createDefaultScanner();
    base.setMaximumLength(20);
    base.setMinimumLength(20);
    owner.reset(newExtendedSetOfValuesRecordDescriptor(&base));
    d = dynamic_cast<ExtendedSetOfValuesRecordDescriptorImp*>(owner.get());
    d->addValue(CustomValueId(1), charFormat(8, true).get());
    if (variable) d->addValue(CustomValueId(2), charFormat(10, false).get());
    d->addPositionalField(CustomValueId(50), 4, charFormat(3, true).get());
  }
  // Joins the base record and the own values into one record. The values must come in the order in
  // which the ids were added. The returned string is a copy and ends at the position that
  // buildRecord reached.
  std::string build(const std::string& base, const std::vector<NewFieldValue>& values) {
    std::vector<unsigned char> area(200);
    RecordOutputArea out{area.data(), area.size(), 0};
    EXPECT_EQ(d->buildRecord(bytesOf(base), static_cast<uint32_t>(base.size()), values.data(),
                             nullptr, nullptr, out),
              0u);
    return std::string(reinterpret_cast<char*>(area.data()), out.position);
  }
};

// All 20 characters differ and the digits stand at their own offsets, so a read from a wrong place
// shows in the result: field 50 at offset 4 must be 456.
const std::string kBase = "0123456789ABCDEFGHIJ";

TEST(ExtendedSetOfValues, TheBaseRecordFollowsTheFixedPart) {
  Extended e(false);
  EXPECT_EQ(e.d->getBaseRecordOffset(), 10u);
  const std::string record = e.build(kBase, {text("ownfixed")});
  // The length word takes 2 bytes and the fixed value 8, so the base starts at 10 and the record
  // has 30 bytes. The word does not count itself and so holds 28.
  EXPECT_EQ(record, word(28) + "ownfixed" + kBase);
  uint32_t length = 0;
  EXPECT_TRUE(e.d->getRecordLength(bytesOf(record), &length));
  EXPECT_EQ(length, 30u);
  EXPECT_EQ(read(*e.d, record, CustomValueId(1)), "ownfixed");
  EXPECT_EQ(read(*e.d, record, CustomValueId(50)), "456");
  uint32_t byte = 0;
  int32_t bit = 0;
  ASSERT_TRUE(e.d->getFieldValue(CustomValueId(50))->getFixedPosition(byte, bit));
  // The base's offset 10 plus the field's own offset 4.
  EXPECT_EQ(byte, 14u);
  EXPECT_EQ(e.d->getMinimumLength(), 30u);
  EXPECT_EQ(e.d->getControlLength(), 2);
  uint32_t header = 0;
  EXPECT_TRUE(e.d->getHeaderLength(&header));
  EXPECT_EQ(header, 10u);
}

TEST(ExtendedSetOfValues, TheBaseRecordEndsWhereTheFirstVariableValueBegins) {
  Extended e(true);
  EXPECT_EQ(e.d->getBaseRecordOffset(), 12u);
  e.d->setBaseRecordValueId(CustomValueId(60));
  const std::string record = e.build(kBase, {text("ownfixed"), text("xyz")});
  // The one variable value adds a two-byte entry, which moves the base to 2 + 2 + 8 = 12. The base
  // ends at 32, which is the entry's value, and with xyz the record has 35 bytes, so the word
  // holds 33.
  EXPECT_EQ(record, word(33) + entry(32) + "ownfixed" + kBase + "xyz");
  EXPECT_EQ(read(*e.d, record, CustomValueId(2)), "xyz");
  EXPECT_EQ(read(*e.d, record, CustomValueId(60)), kBase);
  EXPECT_EQ(read(*e.d, record, CustomValueId(50)), "456");
  // Places inside the base record are the base's; the own fixed part is none of its.
  uint32_t offset = 0;
  // Place 16 of the whole record is 16 - 12 = 4 within the base. Place 5 lies in ownfixed, which
  // covers 4 to 11, and so has no offset in the base.
  EXPECT_TRUE(e.d->getFieldOffset(bytesOf(record), 35, 16, 3, &offset));
  EXPECT_EQ(offset, 4u);
  EXPECT_FALSE(e.d->getFieldOffset(bytesOf(record), 35, 5, 3, &offset));
}

// Ids that the base defines count as record data, while own values do not, and an own value never
// overlaps a base field because the two lie in separate parts. The id of the whole record is taken
// from the base, even when it is set there after the extended descriptor was made.
TEST(ExtendedSetOfValues, OwnValuesAndBaseValuesAnswerApart) {
  Extended e(true);
  e.base.setRecordValueId(CustomValueId(70));
  EXPECT_FALSE(e.d->isRecordDataValue(CustomValueId(2)));
  EXPECT_TRUE(e.d->isRecordDataValue(CustomValueId(50)));
  EXPECT_TRUE(e.d->getRecordValueId()->isEqual(CustomValueId(70)));
  EXPECT_TRUE(e.d->valuesOverlap(CustomValueId(1), CustomValueId(1)));
  EXPECT_FALSE(e.d->valuesOverlap(CustomValueId(1), CustomValueId(50)));
}

TEST(ExtendedSetOfValues, TheMinimumLengthStopsAt65535) {
  UserRecordDescriptorImp base;
  base.createDefaultScanner();
  base.setMinimumLength(65530);
  std::unique_ptr<RecordDescriptor> d(newExtendedSetOfValuesRecordDescriptor(&base));
  auto& extended = dynamic_cast<ExtendedSetOfValuesRecordDescriptorImp&>(*d);
  // The base's 65530 plus 2 bytes of length word. The fixed value of 3 bytes then brings the sum
  // to 65535, the largest number that 16 bits hold.
  EXPECT_EQ(extended.getMinimumLength(), 65532u);
  extended.addValue(CustomValueId(1), charFormat(3, true).get());
  EXPECT_EQ(extended.getMinimumLength(), 65535u);
}

// Only the last part of the record changes. The new value has 6 bytes instead of 3, so the word
// goes from 33 to 36, while the entry stays 32 because the base before it keeps its length.
TEST(ExtendedSetOfValuesUpdate, OwnValuesMoveAndTheBaseStays) {
  Extended e(true);
  const std::string old = e.build(kBase, {text("ownfixed"), text("xyz")});
  std::unique_ptr<UpdatableFieldSet> set(e.d->newUpdatableFieldSet());
  set->addField(CustomValueId(2));
  std::unique_ptr<ProcessedRecordInformation> info(e.d->newProcessedRecordInformation());
  // The information has to describe the old record before the update, which takes from it where
  // the parts to be kept lie.
  info->processRecord(bytesOf(old), static_cast<uint32_t>(old.size()));
  const std::vector<NewFieldValue> values = {text("longer")};
  // Filled with a visible character, so a byte that the update counts but does not write shows up
  // in the comparison.
  std::vector<unsigned char> area(100, '#');
  RecordOutputArea out{area.data(), area.size(), 0};
  EXPECT_EQ(set->updateRecord(bytesOf(old), static_cast<uint32_t>(old.size()), info.get(),
                              values.data(), nullptr, nullptr, out),
            0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area.data()), out.position),
            word(36) + entry(32) + "ownfixed" + kBase + "longer");
}

TEST(ExtendedSetOfValuesUpdate, ABaseFieldRewritesTheBaseAndMovesEveryOffset) {
  UserRecordDescriptorImp base;
  base.createSeparatorScanner(",", 1, kEncodingAscii, " \t");
  std::unique_ptr<RecordDescriptor> owner(newExtendedSetOfValuesRecordDescriptor(&base));
  auto& d = dynamic_cast<ExtendedSetOfValuesRecordDescriptorImp&>(*owner);
  d.addValue(CustomValueId(1), charFormat(4, true).get());
  d.addValue(CustomValueId(2), charFormat(10, false).get());
  d.addSingleDelimitedField(CustomValueId(52), 2, 0, false, 2, 0, false,
                            charFormat(20, false).get());
  std::vector<unsigned char> area(200, '#');
  RecordOutputArea out{area.data(), area.size(), 0};
  const std::string baseRecord = "a,bb,c";
  const std::vector<NewFieldValue> own = {text("FFFF"), text("vv")};
  ASSERT_EQ(d.buildRecord(bytesOf(baseRecord), 6, own.data(), nullptr, nullptr, out), 0u);
  const std::string old(reinterpret_cast<char*>(area.data()), out.position);
  // Word, entry and FFFF take 2 + 2 + 4 = 8 bytes. The base of 6 bytes ends at 14, the entry's
  // value, and vv brings the record to 16 bytes, so the word is 14 as well.
  ASSERT_EQ(old, word(14) + entry(14) + "FFFF" + "a,bb,c" + "vv");
  EXPECT_EQ(read(d, old, CustomValueId(52)), "bb");

  std::unique_ptr<UpdatableFieldSet> set(d.newUpdatableFieldSet());
  set->addField(CustomValueId(52));  // position 0: the base's
  set->addField(CustomValueId(2));   // position 1: an own value
  std::unique_ptr<ProcessedRecordInformation> info(d.newProcessedRecordInformation());
  // Done once for all the cases: old is a separate copy, so writing the updated records into area
  // leaves it unchanged.
  info->processRecord(bytesOf(old), static_cast<uint32_t>(old.size()));
  struct Case {
    const char* name;
    std::vector<NewFieldValue> values;
    std::string expected;
  };
  // Not given, which keeps the field's old content. An empty value that is given empties the field
  // instead, as the second case shows.
  const NewFieldValue keep{nullptr, 0, false};
  // With xyz the base grows to 7 bytes and ends at 8 + 7 = 15, so the entry moves although its own
  // value stays the same. In the second case a,,c has 4 bytes and ends at 12, and with w the
  // record has 13 bytes, so the word is 11. With nothing given the record comes back byte for
  // byte.
  const std::vector<Case> cases = {
      {"a base field", {text("xyz"), keep}, word(15) + entry(15) + "FFFF" + "a,xyz,c" + "vv"},
      {"both", {text(""), text("w")}, word(11) + entry(12) + "FFFF" + "a,,c" + "w"},
      {"neither", {keep, keep}, old},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordOutputArea updated{area.data(), area.size(), 0};
    EXPECT_EQ(set->updateRecord(bytesOf(old), static_cast<uint32_t>(old.size()), info.get(),
                                c.values.data(), nullptr, nullptr, updated),
              0u);
    const std::string written(reinterpret_cast<char*>(area.data()), updated.position);
    EXPECT_EQ(written, c.expected);
  }
  // Too little room for the new record: nothing committed.
  RecordOutputArea small{area.data(), 14, 0};
  const std::vector<NewFieldValue> values = {text("xyz"), keep};
  EXPECT_EQ(set->updateRecord(bytesOf(old), static_cast<uint32_t>(old.size()), info.get(),
                              values.data(), nullptr, nullptr, small),
            UpdatableFieldSet::kRecordDidNotFit);
  EXPECT_EQ(small.position, 0u);
}

// The embedded length is the smaller of the word and the outer length, minus the offset, and never
// below 0. A word of 25 in 30 bytes at offset 10 gives 15, a word of 8 gives 0, and a word of 900
// in 7 bytes at offset 2 gives 5. With the word at 4, a record of 6 bytes gives 0 and one of 7
// gives 5. Position -1 means that there is no word and the outer length counts.
TEST(SubRecordProcessedInformation, TheEmbeddedRecordsLength) {
  struct Case {
    const char* name;
    int32_t offset;
    int32_t wordPosition;
    std::string record;
    uint16_t word;
    uint32_t expected;
  };
  const std::string thirty(30, '.');
  const std::vector<Case> cases = {
      {"no length word", 10, -1, thirty, 0, 20},
      {"a word holding 25", 10, 0, thirty, 25, 15},
      {"a word before the offset", 10, 0, thirty, 8, 0},
      {"a record too short for the word", 2, 4, std::string(6, '.'), 7, 0},
      {"a record just long enough", 2, 4, std::string(7, '.'), 7, 5},
      {"a word past the record", 2, 0, std::string(7, '.'), 900, 5},
      {"a record ending at the offset", 10, -1, std::string(10, '.'), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string record = c.record;
    // Skips the cases without a length word, and never writes past the end of a short record.
    if (c.wordPosition >= 0 && record.size() >= static_cast<size_t>(c.wordPosition) + 2) {
      // Copied in the machine's own byte order, unlike the length word in front of the extended
      // records above.
      std::memcpy(&record[static_cast<size_t>(c.wordPosition)], &c.word, 2);
    }
    SubRecordProcessedRecordInformation info(new PositionalUserProcessedRecordInformation(),
                                             c.offset, c.wordPosition);
    info.processRecord(bytesOf(record), static_cast<uint32_t>(record.size()));
    EXPECT_EQ(info.getEmbeddedLength(), c.expected);
  }
}

TEST(SubRecordField, InnerValuesAreReadFromTheEmbeddedRecord) {
  const auto three = charFormat(3, true);
  std::unique_ptr<Value> inner(newPositionalFieldValue(three.get(), 4));
  SubRecordField field(*inner, 10);
  uint32_t byte = 0;
  int32_t bit = 0;
  ASSERT_TRUE(field.getFixedPosition(byte, bit));
  EXPECT_EQ(byte, 14u);
  EXPECT_TRUE(field.isPlainField());
  // The reads below go through the copy, so they also show that a clone keeps both the inner field
  // and the offset.
  std::unique_ptr<Value> copy(cloneValue(field));
  const std::string record = "..........0123456789";
  SubRecordProcessedRecordInformation info(nullptr, 10, -1);
  info.processRecord(bytesOf(record), 20);
  // No work space is offered, and the value is still found: a plain field is read where it stands
  // in the record.
  ValueSlice work{nullptr, 0};
  ValueSlice out{};
  ValueExtractionInformation information{};
  ASSERT_EQ(copy->extractValue(bytesOf(record), 20, &info, work, out, information), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), out.length), "456");
  // An outer record that ends inside the embedded one cuts it.
  info.processRecord(bytesOf(record), 15);
  // Of 15 outer bytes 5 belong to the embedded record, so only the first byte of the field at
  // offset 4 is left. The field still counts as found, with a length of 1.
  ASSERT_EQ(copy->extractValue(bytesOf(record), 15, &info, work, out, information), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), out.length), "4");
}

TEST(ExtendedSetOfValuesDeathTest, CopyingIsAnInternalError) {
  Extended e(false);
  // The statement runs in a child process, so the abort does not end the other tests. The text is
  // matched against the child's error output.
  EXPECT_DEATH(e.d->clone(), "85 in common/FieldHandling ExtendedSetOfValuesRecordDescriptorImp");
}

}  // namespace TALVANE_UNITY_ID
