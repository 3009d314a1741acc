// Set-of-values records: the layout of fixed and variable values with the expected bytes of built
// records, the 16-bit limits, the record iterators, the record value, and rewriting records with
// variable values replaced.
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/FieldHandling/FixedValueWriting.h"
#include "common/FieldHandling/RecordIterator.h"
#include "common/FieldHandling/SetOfValuesRecordUpdateFieldSet.h"
#include "common/FieldHandling/ValueId.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

std::unique_ptr<ValueFormat> charFormat(uint32_t length, bool fixed) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  if (fixed) {
    creator->designateFixedChar(length, kEncodingDefaultAscii);
  } else {
    creator->designateVariableChar(length, kEncodingDefaultAscii);
  }
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

NewFieldValue text(const std::string& s) {
  return NewFieldValue{reinterpret_cast<const unsigned char*>(s.data()),
                       static_cast<uint32_t>(s.size()), true};
}

// Literals keep their bytes; a temporary string would not.
NewFieldValue text(const char* s) {
  return NewFieldValue{reinterpret_cast<const unsigned char*>(s),
                       static_cast<uint32_t>(std::strlen(s)), true};
}

const NewFieldValue kKeep{nullptr, 0, false};

// An offset-table entry as the machine writes it.
std::string entry(uint16_t offset) {
  return std::string(reinterpret_cast<const char*>(&offset), 2);
}

// A length word, most significant byte first.
std::string word(uint16_t value) {
  return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

// A set of values: 'F' fixed characters, 'V' variable ones, with their lengths; ids 1, 2, ...
struct Set {
  std::unique_ptr<RecordDescriptor> owner{newSetOfValuesRecordDescriptor()};
  SetOfValuesRecordDescriptorImp& d = dynamic_cast<SetOfValuesRecordDescriptorImp&>(*owner);

  Set(std::initializer_list<std::pair<char, uint32_t>> values) {
    int32_t id = 1;
    for (const auto& v : values) d.addValue(CustomValueId(id++), charFormat(v.second, v.first == 'F').get());
  }
  // Builds into an area of room bytes behind 2 bytes already used; answers the flags.
  uint32_t build(const std::vector<NewFieldValue>& values, size_t room, std::string& written,
                 uint64_t* position = nullptr) {
    std::vector<unsigned char> area(room + 2, '#');
    RecordOutputArea out{area.data(), room + 2, 2};
    const uint32_t flags = d.buildRecord(values.data(), nullptr, nullptr, out);
    written.assign(reinterpret_cast<const char*>(area.data()) + 2, out.position - 2);
    if (position != nullptr) *position = out.position;
    return flags;
  }
  // The value of id in record: its bytes, or "<missing>".
  std::string read(const std::string& record, int32_t id) {
    const ValueDescriptor* value = d.getFieldValue(CustomValueId(id));
    if (value == nullptr) return "<unknown>";
    std::unique_ptr<ProcessedRecordInformation> info(d.newProcessedRecordInformation());
    const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
    info->processRecord(bytes, static_cast<uint32_t>(record.size()));
    unsigned char scratch[16];
    ValueSlice work{scratch, sizeof scratch};
    ValueSlice out{};
    ValueExtractionInformation information{};
    if (value->extractValue(bytes, static_cast<uint32_t>(record.size()), info.get(), work, out,
                            information) != ValueDescriptor::kFound) {
      return "<missing>";
    }
    return std::string(reinterpret_cast<const char*>(out.data), out.length);
  }
};

TEST(SetOfValuesLayout, FixedValuesFirstThenTheOffsetTable) {
  Set s{{'F', 4}, {'V', 10}, {'F', 2}};
  EXPECT_EQ(s.d.getControlLength(), 4);
  EXPECT_EQ(s.d.getMinimumLength(), 10u);
  EXPECT_EQ(s.d.getMaximumLength(), 20u);
  uint32_t byte = 0;
  int32_t bit = -1;
  ASSERT_TRUE(s.d.getFieldValue(CustomValueId(1))->getFixedPosition(byte, bit));
  EXPECT_EQ(byte, 4u);
  ASSERT_TRUE(s.d.getFieldValue(CustomValueId(3))->getFixedPosition(byte, bit));
  EXPECT_EQ(byte, 8u);
  EXPECT_FALSE(s.d.getFieldValue(CustomValueId(2))->getFixedPosition(byte, bit));
  EXPECT_EQ(s.d.getFieldValue(CustomValueId(9)), nullptr);

  std::string record;
  ASSERT_EQ(s.build({text("abcd"), text("xyz"), text("pq")}, 100, record), 0u);
  EXPECT_EQ(record, word(11) + entry(10) + "abcd" + "pq" + "xyz");
  uint32_t length = 0;
  ASSERT_TRUE(s.d.getRecordLength(reinterpret_cast<const unsigned char*>(record.data()), &length));
  EXPECT_EQ(length, 13u);
  EXPECT_EQ(s.read(record, 1), "abcd");
  EXPECT_EQ(s.read(record, 2), "xyz");
  EXPECT_EQ(s.read(record, 3), "pq");
  EXPECT_FALSE(s.d.valuesOverlap(CustomValueId(1), CustomValueId(3)));
  EXPECT_TRUE(s.d.valuesOverlap(CustomValueId(2), CustomValueId(2)));
  EXPECT_TRUE(s.d.isRecordDataValue(CustomValueId(2)));
  EXPECT_FALSE(s.d.isRecordDataValue(CustomValueId(4)));
}

TEST(SetOfValuesBuild, ValuesAreFittedToTheirLengths) {
  struct Case {
    const char* name;
    std::vector<NewFieldValue> values;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a short fixed value is filled with blanks", {text("ab"), text("v"), text("c")},
       word(9) + entry(10) + "ab   " + "c" + "v"},
      {"a long fixed value is cut", {text("abcdefg"), text(""), text("cd")},
       word(8) + entry(10) + "abcde" + "c"},
      {"a variable value is cut to its maximum", {text("a"), text("0123456789xyz"), text("c")},
       word(18) + entry(10) + "a    " + "c" + "0123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set s{{'F', 5}, {'V', 10}, {'F', 1}};
    std::string record;
    EXPECT_EQ(s.build(c.values, 100, record), 0u);
    EXPECT_EQ(record, c.expected);
    // Room for this record only, not for the longest one: each value is checked as it is
    // written, and the bytes are the same.
    std::string tight;
    EXPECT_EQ(s.build(c.values, c.expected.size(), tight), 0u);
    EXPECT_EQ(tight, c.expected);
  }
}

TEST(SetOfValuesBuild, ARecordThatDoesNotFitIsNotCommitted) {
  struct Case {
    const char* name;
    size_t room;
  };
  // Prefix 4, fixed part 5, variable value 3: 12 bytes in all.
  for (const Case& c : std::vector<Case>{{"no room for the prefix", 3},
                                         {"no room for the fixed part", 8},
                                         {"no room for the variable value", 11}}) {
    SCOPED_TRACE(c.name);
    Set s{{'F', 5}, {'V', 10}};
    std::string record;
    uint64_t position = 0;
    EXPECT_EQ(s.build({text("abcde"), text("xyz")}, c.room, record, &position),
              UpdatableFieldSet::kRecordDidNotFit);
    EXPECT_EQ(position, 2u);
    EXPECT_TRUE(record.empty());
  }
  Set s{{'F', 5}, {'V', 10}};
  std::string record;
  EXPECT_EQ(s.build({text("abcde"), text("xyz")}, 12, record), 0u);
  EXPECT_EQ(record.size(), 12u);
}

TEST(SetOfValuesBuild, AValueBeyondThe16BitOffsetsIsAbsent) {
  Set s{{'F', 65000}, {'V', 1000}, {'V', 1000}};
  const std::string big(65000, 'f');
  const std::string b(600, 'b');
  std::string record;
  const uint32_t flags = s.build({text(big), text(b), text("c")}, 70000, record);
  EXPECT_EQ(flags, UpdatableFieldSet::kLengthLimitPassed);
  // The length word tells at most 65533; B begins at 65006 and is there, C would begin at 65606.
  ASSERT_EQ(record.size(), 65535u);
  EXPECT_EQ(record.substr(0, 2), word(65533));
  EXPECT_EQ(record.substr(2, 2), entry(65006));
  EXPECT_EQ(record.substr(4, 2), entry(0));
  const std::string whole = record + std::string(71, 'b');  // the bytes the word cannot tell
  EXPECT_EQ(s.read(whole, 2), b);
  EXPECT_EQ(s.read(whole, 3), "<missing>");
}

TEST(SetOfValuesBuild, ConvertersFillTheirValuesAndReportProblems) {
  // Writes the source's bytes in upper case, or answers a fixed status.
  class Upper : public ValueFormatConverter {
   public:
    explicit Upper(ConversionStatus status) : status_(status) {}
    bool getOutputLength(uint32_t input, uint32_t& output) override {
      output = input;
      return true;
    }
    ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                             uint32_t& targetLength) override {
      const uint32_t n = sourceLength < targetLength ? sourceLength : targetLength;
      for (uint32_t k = 0; k < n; ++k) {
        static_cast<char*>(target)[k] =
            static_cast<char>(std::toupper(static_cast<const unsigned char*>(source)[k]));
      }
      targetLength = n;
      return status_;
    }

   private:
    ConversionStatus status_;
  };
  Set s{{'V', 10}, {'V', 10}, {'F', 4}, {'F', 1}};
  Upper fine(0);
  Upper problem(300);
  // The fixed value converted into fewer bytes than its length still leaves the next in place.
  ValueFormatConverter* converters[] = {&fine, &problem, &fine, nullptr};
  uint32_t statuses[4] = {9, 9, 9, 9};
  const std::vector<NewFieldValue> values = {text("ab"), text("cd"), text("xy"), text("z")};
  std::vector<unsigned char> area(64);
  RecordOutputArea out{area.data(), area.size(), 0};
  EXPECT_EQ(s.d.buildRecord(values.data(), converters, statuses, out),
            UpdatableFieldSet::kConversionProblem);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area.data()), out.position),
            word(13) + entry(11) + entry(13) + "XY  " + "z" + "AB" + "CD");
  EXPECT_EQ(statuses[0], 0u);
  EXPECT_EQ(statuses[1], 300u);
  EXPECT_EQ(statuses[2], 0u);
}

TEST(SetOfValuesBuild, FixedPlacesWriteWhatTheBuildWrites) {
  // Cuts its source to two bytes: a fixed value converted into fewer bytes than its length.
  class FirstTwo : public ValueFormatConverter {
   public:
    bool getOutputLength(uint32_t input, uint32_t& output) override {
      output = input;
      return true;
    }
    ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                             uint32_t& targetLength) override {
      const uint32_t n = std::min({sourceLength, targetLength, 2u});
      std::memcpy(target, source, n);
      targetLength = n;
      return 0;
    }
  };
  std::unique_ptr<RecordDescriptor> owner{newSetOfValuesRecordDescriptor()};
  auto& d = dynamic_cast<SetOfValuesRecordDescriptorImp&>(*owner);
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateFixedChar(6, kEncodingUtf16LE);
  std::unique_ptr<ValueFormat> utf16(creator->getValueFormat());
  d.addValue(CustomValueId(1), charFormat(4, true).get());
  d.addValue(CustomValueId(2), utf16.get());
  d.addValue(CustomValueId(3), charFormat(3, true).get());
  d.addValue(CustomValueId(4), charFormat(5, true).get());
  std::vector<FixedValuePlace> places;
  ASSERT_TRUE(getFixedValuePlaces(d, places));
  ASSERT_EQ(places.size(), 4u);
  FirstTwo firstTwo;
  const std::string wide("x\0", 2);
  const std::vector<NewFieldValue> values = {text("ab"), text(wide), text("toolong"),
                                             text("abcde")};
  ValueFormatConverter* converters[] = {nullptr, nullptr, nullptr, &firstTwo};
  std::vector<unsigned char> built(18, '#');
  RecordOutputArea out{built.data(), built.size(), 0};
  ASSERT_EQ(d.buildRecord(values.data(), converters, nullptr, out), 0u);
  ASSERT_EQ(out.position, 18u);
  std::vector<unsigned char> placed(18, '#');
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(writeFixedValue(places[i], values[i], converters[i], placed.data()), 0u);
  }
  EXPECT_EQ(placed, built);
  // Short text filled by its encoding's blanks, long text cut, the converted value filled.
  EXPECT_EQ(std::string(built.begin(), built.begin() + 13),
            std::string("ab  x\0 \0 \0too", 13));

  // Records with an offset table, or longer than a record may be, have no fixed places.
  const std::vector<std::vector<std::pair<char, uint32_t>>> refused = {
      {{'F', 2}, {'V', 4}}, {{'F', 40000}, {'F', 30000}}};
  for (const auto& set : refused) {
    std::unique_ptr<RecordDescriptor> other{newSetOfValuesRecordDescriptor()};
    auto& o = dynamic_cast<SetOfValuesRecordDescriptorImp&>(*other);
    int32_t id = 1;
    for (const auto& v : set) {
      o.addValue(CustomValueId(id++), charFormat(v.second, v.first == 'F').get());
    }
    EXPECT_FALSE(getFixedValuePlaces(o, places));
    EXPECT_TRUE(places.empty());
  }
}

TEST(SetOfValuesLayout, FixedValuesOnlyHaveNoPrefix) {
  Set s{{'F', 3}, {'F', 2}};
  EXPECT_EQ(s.d.getControlLength(), 0);
  uint32_t length = 0;
  EXPECT_TRUE(s.d.getRecordLength(nullptr, &length));
  EXPECT_EQ(length, 5u);
  std::string record;
  ASSERT_EQ(s.build({text("abc"), text("de")}, 10, record), 0u);
  EXPECT_EQ(record, "abcde");
  std::unique_ptr<RecordIterator> it(s.d.newRecordIterator());
  ASSERT_NE(dynamic_cast<IteratorRecordWithFixedLength*>(it.get()), nullptr);
  const std::string buffer = "abcdeABCDExy";
  it->start(reinterpret_cast<const unsigned char*>(buffer.data()), 12);
  std::vector<std::string> seen;
  for (; it->getCurrentRecord() != nullptr; it->next()) {
    seen.emplace_back(reinterpret_cast<const char*>(it->getCurrentRecord()),
                      it->getCurrentLength());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"abcde", "ABCDE"}));
  EXPECT_EQ(it->getOffset(), 10u);
}

TEST(RecordIterators, ACutLastRecordIsNotCurrent) {
  Set s{{'V', 10}};
  std::unique_ptr<RecordIterator> it(s.d.newRecordIterator());
  ASSERT_NE(dynamic_cast<IteratorRecordWithRDW*>(it.get()), nullptr);
  const std::string buffer = word(3) + "abc" + word(1) + "d" + word(4) + "ef";
  it->start(reinterpret_cast<const unsigned char*>(buffer.data()),
            static_cast<uint32_t>(buffer.size()));
  std::vector<std::string> seen;
  for (; it->getCurrentRecord() != nullptr; it->next()) {
    seen.emplace_back(reinterpret_cast<const char*>(it->getCurrentRecord()) + 2,
                      it->getCurrentLength() - 2);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"abc", "d"}));
  EXPECT_EQ(it->getOffset(), 8u);
  // Without a whole length word, nothing; a fixed length of 0 never moves.
  it->start(reinterpret_cast<const unsigned char*>(buffer.data()), 1);
  EXPECT_EQ(it->getCurrentRecord(), nullptr);
  IteratorRecordWithFixedLength empty(0);
  empty.start(reinterpret_cast<const unsigned char*>(buffer.data()), 4);
  EXPECT_EQ(empty.getCurrentRecord(), nullptr);
}

// Every cut of a buffer of records (empty ones, long ones, a last word claiming more than the
// buffer holds) walked with the iterator gives the complete records a walk by their length words
// finds, and stops at the first one cut; each cut is a heap block of its own size, so that a read
// past it shows. A length word rewritten under the iterator moves it by the record as it lies.
TEST(RecordIterators, WalkEveryCutOfABufferAsItsLengthWordsSay) {
  std::mt19937 random(4850);
  std::string buffer;
  for (int k = 0; k < 40; ++k) {
    const auto n = static_cast<uint16_t>(k % 7 == 0 ? 0 : random() % (k % 5 == 0 ? 300 : 12));
    buffer += word(n) + std::string(n, static_cast<char>('a' + k % 26));
  }
  buffer += word(65535) + "xyz";
  Set s{{'V', 10}};
  std::unique_ptr<RecordIterator> it(s.d.newRecordIterator());
  for (size_t cut = 0; cut <= buffer.size(); ++cut) {
    const std::vector<unsigned char> bytes(buffer.begin(), buffer.begin() + cut);
    std::vector<std::pair<size_t, uint32_t>> expected;
    size_t at = 0;
    while (at + 2 <= cut) {
      const size_t length = 2 + (static_cast<size_t>(bytes[at]) << 8) + bytes[at + 1];
      if (at + length > cut) break;
      expected.emplace_back(at, static_cast<uint32_t>(length));
      at += length;
    }
    std::vector<std::pair<size_t, uint32_t>> seen;
    it->start(bytes.data(), static_cast<uint32_t>(cut));
    for (; it->getCurrentRecord() != nullptr; it->next()) {
      seen.emplace_back(static_cast<size_t>(it->getCurrentRecord() - bytes.data()),
                        it->getCurrentLength());
      ASSERT_LE(seen.size(), expected.size()) << "cut " << cut;
    }
    EXPECT_EQ(seen, expected) << "cut " << cut;
    EXPECT_EQ(it->getOffset(), at) << "cut " << cut;
    it->next();
    EXPECT_EQ(it->getCurrentRecord(), nullptr) << "cut " << cut;
    EXPECT_EQ(it->getOffset(), at) << "cut " << cut;
    if (HasFailure()) return;
  }
  // "abcd" shrunk to "ab" while current: the next record is read where "cd" lies.
  std::string rewritten = word(1) + "z" + word(4) + "abcd" + word(3) + "efg";
  auto* bytes = reinterpret_cast<unsigned char*>(rewritten.data());
  it->start(bytes, static_cast<uint32_t>(rewritten.size()));
  it->next();
  ASSERT_EQ(it->getCurrentLength(), 6u);
  bytes[4] = 2;
  it->next();
  EXPECT_EQ(it->getOffset(), 7u);
  EXPECT_EQ(it->getCurrentRecord(), nullptr);  // "cd" read as a length word: 25444 bytes
  it->start(nullptr, 10);
  EXPECT_EQ(it->getCurrentRecord(), nullptr);
  it->next();
  EXPECT_EQ(it->getOffset(), 0u);
}

TEST(SetOfValuesRecordValue, ComponentsInOrderAndTheirOffsets) {
  Set s{{'F', 2}, {'V', 10}, {'F', 3}};
  s.d.addRecordValueComponent(CustomValueId(2));
  s.d.addRecordValueComponent(CustomValueId(3));
  s.d.setRecordValueId(CustomValueId(100));
  std::vector<const ValueId*> ids;
  EXPECT_TRUE(s.d.collectValueIds(ids));
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_TRUE(ids[1]->isEqual(CustomValueId(3)));
  std::string record;
  ASSERT_EQ(s.build({text("ab"), text("vwxy"), text("cde")}, 40, record), 0u);
  EXPECT_EQ(s.read(record, 100), "vwxycde");
  // The second component (C, at 6) lies behind the first one's 4 bytes in the record value.
  uint32_t offset = 99;
  const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
  EXPECT_TRUE(s.d.getFieldOffset(bytes, static_cast<uint32_t>(record.size()), 6, 3, &offset));
  EXPECT_EQ(offset, 4u);
  EXPECT_TRUE(s.d.getFieldOffset(bytes, static_cast<uint32_t>(record.size()), 9, 4, &offset));
  EXPECT_EQ(offset, 0u);
  EXPECT_FALSE(s.d.getFieldOffset(bytes, static_cast<uint32_t>(record.size()), 4, 1, &offset));
}

TEST(SetOfValuesLayout, FieldsDefinedByPlaceAreAlwaysMissing) {
  Set s{{'F', 4}};
  const auto format = charFormat(2, true);
  s.d.addPositionalField(CustomValueId(10), 0, format.get());
  s.d.addBitField(CustomValueId(11), 0, 1, 3);
  s.d.addSingleDelimitedField(CustomValueId(12), 1, 0, false, 1, 0, false, format.get());
  s.d.addValueIdAlias(CustomValueId(13), CustomValueId(1));
  for (int32_t id : {10, 11, 12}) EXPECT_EQ(s.read("abcd", id), "<missing>") << id;
  EXPECT_EQ(s.read("abcd", 13), "abcd");
}

TEST(SetOfValuesLayout, ABitValueIsABitField) {
  Set s{{'F', 1}};
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateBit(12);
  std::unique_ptr<ValueFormat> bits(creator->getValueFormat());
  s.d.addValue(CustomValueId(2), bits.get());
  EXPECT_EQ(s.d.getMinimumLength(), 3u);
  const ValueDescriptor* value = s.d.getFieldValue(CustomValueId(2));
  ASSERT_NE(dynamic_cast<const BitFieldValue*>(value), nullptr);
  EXPECT_EQ(dynamic_cast<const BitFieldValue*>(value)->getBitCount(), 12u);
  uint32_t byte = 0;
  int32_t bit = 9;
  ASSERT_TRUE(value->getFixedPosition(byte, bit));
  EXPECT_EQ(byte, 1u);
  EXPECT_EQ(bit, 0);
}

// Variable values A, B, C (ids 1-3) behind a fixed value F (id 4, 2 bytes).
struct Update {
  Set s{{'V', 10}, {'V', 10}, {'V', 10}, {'F', 2}};
  std::unique_ptr<UpdatableFieldSet> set{s.d.newUpdatableFieldSet()};
  std::string old;
  Update() {
    std::string record;
    s.build({text("aa"), text("bbb"), text("c"), text("ff")}, 100, record);
    old = record;
  }
  uint32_t run(const std::vector<NewFieldValue>& values, size_t room, std::string& written,
               uint64_t* position = nullptr) {
    std::vector<unsigned char> area(room + 1, '#');
    RecordOutputArea out{area.data(), room + 1, 1};
    const uint32_t flags =
        set->updateRecord(reinterpret_cast<const unsigned char*>(old.data()),
                          static_cast<uint32_t>(old.size()), nullptr, values.data(), nullptr,
                          nullptr, out);
    written.assign(reinterpret_cast<const char*>(area.data()) + 1, out.position - 1);
    if (position != nullptr) *position = out.position;
    return flags;
  }
};

TEST(SetOfValuesUpdate, OnlyTheRegisteredValueChanges) {
  Update u;
  ASSERT_EQ(u.old, word(14) + entry(10) + entry(12) + entry(15) + "ff" + "aa" + "bbb" + "c");
  u.set->addField(CustomValueId(4));  // a fixed value: nothing registered, no position taken
  u.set->addField(CustomValueId(2));
  std::string written;
  EXPECT_EQ(u.run({text("BBBBB")}, 100, written), 0u);
  EXPECT_EQ(written, word(16) + entry(10) + entry(12) + entry(17) + "ff" + "aa" + "BBBBB" + "c");
  EXPECT_EQ(u.s.read(written, 3), "c");
  EXPECT_EQ(u.run({kKeep}, 100, written), 0u);
  EXPECT_EQ(written, u.old);
}

TEST(SetOfValuesUpdate, PositionsFollowTheOrderOfRegistering) {
  Update u;
  u.set->addField(CustomValueId(3));
  u.set->addField(CustomValueId(1));
  std::string written;
  EXPECT_EQ(u.run({text("C"), text("A")}, 100, written), 0u);
  EXPECT_EQ(written, word(13) + entry(10) + entry(11) + entry(14) + "ff" + "A" + "bbb" + "C");
}

TEST(SetOfValuesUpdate, ANewValueLargerThanTheRoomIsNotCommitted) {
  Update u;
  u.set->addField(CustomValueId(2));
  std::string written;
  uint64_t position = 0;
  // Unconverted new values are copied whole, beyond their format's maximum.
  EXPECT_EQ(u.run({text(std::string(30, 'x'))}, 40, written, &position),
            UpdatableFieldSet::kRecordDidNotFit);
  EXPECT_EQ(position, 1u);
  EXPECT_EQ(u.run({text(std::string(30, 'x'))}, 100, written), 0u);
  EXPECT_EQ(written, word(41) + entry(10) + entry(12) + entry(42) + "ff" + "aa" + std::string(30, 'x') + "c");
}

TEST(SetOfValuesUpdate, ARecordBeyond65535BytesIsCutAtTheLimits) {
  Update u;
  u.set->addField(CustomValueId(1));
  u.set->addField(CustomValueId(2));
  const std::string a(40000, 'a');
  const std::string b(30000, 'b');
  std::string written;
  EXPECT_EQ(u.run({text(a), text(b)}, 80000, written), UpdatableFieldSet::kLengthLimitPassed);
  ASSERT_EQ(written.size(), 65535u);
  EXPECT_EQ(written.substr(0, 2), word(65533));
  EXPECT_EQ(written.substr(2, 2), entry(10));
  EXPECT_EQ(written.substr(4, 2), entry(40010));
  // C would begin at 70010: absent, as a build writes it.
  EXPECT_EQ(written.substr(6, 2), entry(0));
  EXPECT_EQ(u.s.read(written, 3), "<missing>");
}

TEST(SetOfValuesUpdate, ARecordOfFixedValuesIsRewrittenCutAsItWasBuilt) {
  Set s{{'F', 40000}, {'F', 30000}};
  std::string built;
  uint64_t position = 0;
  ASSERT_EQ(s.build({text(std::string(40000, 'a')), text(std::string(30000, 'b'))}, 80000, built,
                    &position),
            UpdatableFieldSet::kLengthLimitPassed);
  ASSERT_EQ(built.size(), 65535u);
  uint32_t length = 0;
  ASSERT_TRUE(s.d.getRecordLength(nullptr, &length));
  ASSERT_EQ(length, 65535u);
  // The update can change no fixed value: it writes the record back as the descriptor reads it.
  std::unique_ptr<UpdatableFieldSet> set(s.d.newUpdatableFieldSet());
  set->addField(CustomValueId(2));
  std::vector<unsigned char> area(80000, '#');
  RecordOutputArea out{area.data(), area.size(), 0};
  const NewFieldValue value = text("x");
  EXPECT_EQ(set->updateRecord(reinterpret_cast<const unsigned char*>(built.data()), length,
                              nullptr, &value, nullptr, nullptr, out),
            UpdatableFieldSet::kLengthLimitPassed);
  ASSERT_EQ(out.position, 65535u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(area.data()), 65535), built);
}

// Layouts drawn at random (fixed texts, bit values, variable texts) with values drawn at random,
// some longer than their format: the record built into room for the longest record (the copy
// without checks) equals the one built into exact room (every value checked), and one byte less
// commits nothing; the read plan gives every value of the record, and of each of its cut
// prefixes, as the value getFieldValue hands out.
struct DrawnSet {
  std::unique_ptr<RecordDescriptor> owner{newSetOfValuesRecordDescriptor()};
  SetOfValuesRecordDescriptorImp& d = dynamic_cast<SetOfValuesRecordDescriptorImp&>(*owner);
  std::vector<const ValueDescriptor*> values;  // by definition index

  void add(const ValueFormat& format) {
    d.addValue(CustomValueId(static_cast<int32_t>(values.size()) + 1), &format);
    values.push_back(nullptr);
  }
  // After the last addValue: the values the layout makes now.
  void makeValues() {
    for (size_t k = 0; k < values.size(); ++k) {
      values[k] = d.getFieldValue(CustomValueId(static_cast<int32_t>(k) + 1));
    }
  }
  // Reads record both ways; a difference is a failure naming the value.
  void compareReads(const std::string& record) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
    const auto n = static_cast<uint32_t>(record.size());
    std::vector<ValueSlice> planned(values.size(), ValueSlice{nullptr, 99});
    std::vector<int> answers(values.size(), -1);
    ASSERT_EQ(d.getReadPlan().valueCount(), values.size());
    d.getReadPlan().read(bytes, n, planned.data(), answers.data());
    std::unique_ptr<ProcessedRecordInformation> info(d.newProcessedRecordInformation());
    info->processRecord(bytes, n);
    for (size_t k = 0; k < values.size(); ++k) {
      unsigned char scratch[8];
      ValueSlice work{scratch, sizeof scratch};
      ValueSlice one{};
      ValueExtractionInformation extraction{};
      const int answer = values[k]->extractValue(bytes, n, info.get(), work, one, extraction);
      EXPECT_EQ(answers[k], answer) << "value " << k << " of a " << n << "-byte record";
      EXPECT_EQ(planned[k].data, one.data) << "value " << k << " of a " << n << "-byte record";
      EXPECT_EQ(planned[k].length, one.length) << "value " << k << " of a " << n << "-byte record";
    }
  }
};

TEST(SetOfValuesReadPlan, ReadsAndBuildsAsTheValuesOneByOne) {
  std::mt19937 random(48);
  for (int layout = 0; layout < 300; ++layout) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    DrawnSet s;
    std::vector<std::unique_ptr<ValueFormat>> formats;
    std::vector<uint32_t> maxima;
    const int count = 1 + static_cast<int>(random() % 7);
    const bool withBits = layout % 5 == 4;
    for (int k = 0; k < count; ++k) {
      const uint32_t kind = random() % 3;
      if (withBits && k == 0) {
        std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
        creator->designateBit(1 + random() % 20);
        formats.emplace_back(creator->getValueFormat());
      } else {
        formats.push_back(charFormat(1 + random() % 20, kind == 0));
      }
      maxima.push_back(formats.back()->getByteLength());
      s.add(*formats.back());
    }
    s.makeValues();
    for (int row = 0; row < 20; ++row) {
      std::vector<std::string> texts;
      std::vector<NewFieldValue> values;
      for (int k = 0; k < count; ++k) {
        std::string t;
        const uint32_t length = random() % (maxima[k] + 4);
        for (uint32_t c = 0; c < length; ++c) t.push_back(static_cast<char>('a' + random() % 26));
        texts.push_back(t);
      }
      for (const std::string& t : texts) values.push_back(text(t));
      const size_t longest = s.d.getMaximumLength();
      std::vector<unsigned char> wide(longest + 8, '#');
      RecordOutputArea out{wide.data(), wide.size(), 3};
      ASSERT_EQ(s.d.buildRecord(values.data(), nullptr, nullptr, out), 0u);
      const std::string record(reinterpret_cast<const char*>(wide.data()) + 3, out.position - 3);
      std::vector<unsigned char> exact(record.size() + 3, '#');
      RecordOutputArea tight{exact.data(), exact.size(), 3};
      ASSERT_EQ(s.d.buildRecord(values.data(), nullptr, nullptr, tight), 0u);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(exact.data()) + 3, tight.position - 3),
                record);
      RecordOutputArea shortOne{exact.data(), exact.size() - 1, 3};
      EXPECT_EQ(s.d.buildRecord(values.data(), nullptr, nullptr, shortOne),
                UpdatableFieldSet::kRecordDidNotFit);
      EXPECT_EQ(shortOne.position, 3u);
      // Every cut prefix: the whole record, records that end inside the table, the fixed part or
      // a variable value. A heap copy of each, so that a read past its end shows.
      for (size_t cut = 0; cut <= record.size(); ++cut) {
        s.compareReads(record.substr(0, cut));
        if (HasFailure()) return;
      }
    }
  }
}

// Values handed in one buffer, the fixed ones at their places one after another as a caller
// passes the fields of a record it read, build the record that copies of them build: each value
// taken as it lies (some shorter than their places, some empty, some running into the next one),
// the last one ending where its heap block ends, and with one fixed value moved to a block of
// its own, which breaks the run.
TEST(SetOfValuesBuild, ValuesLyingOneAfterAnotherBuildWhatTheirCopiesBuild) {
  std::mt19937 random(4848);
  for (int layout = 0; layout < 200; ++layout) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    DrawnSet s;
    std::vector<std::unique_ptr<ValueFormat>> formats;
    const int count = 1 + static_cast<int>(random() % 7);
    for (int k = 0; k < count; ++k) {
      formats.push_back(charFormat(1 + random() % 12, random() % 3 != 0));
      s.add(*formats.back());
    }
    const auto& fixed = s.d.layout().fixedValues();
    const auto& variable = s.d.layout().variableValues();
    for (int row = 0; row < 20; ++row) {
      // The values' lengths as handed in: mostly their places, some shorter (0 included), some
      // longer; the fixed values' bytes begin at their places in the buffer.
      std::vector<uint32_t> lengths(static_cast<size_t>(count));
      std::vector<uint32_t> starts(static_cast<size_t>(count));
      uint32_t place = 0;
      for (const auto& e : fixed) {
        const uint32_t draw = random() % 8;
        lengths[e.index] = draw == 0 ? random() % e.length : e.length + (draw == 1 ? 3 : 0);
        starts[e.index] = place;
        place += e.length;
      }
      uint32_t end = place;
      for (const auto& e : fixed) end = std::max(end, starts[e.index] + lengths[e.index]);
      for (const auto& e : variable) {
        starts[e.index] = end;
        lengths[e.index] = random() % (e.length + 3);
        end += lengths[e.index];
      }
      std::vector<unsigned char> buffer(end);
      for (unsigned char& c : buffer) c = static_cast<unsigned char>('a' + random() % 26);
      std::vector<NewFieldValue> together(static_cast<size_t>(count));
      std::vector<std::vector<unsigned char>> copies(static_cast<size_t>(count));
      std::vector<NewFieldValue> apart(static_cast<size_t>(count));
      for (size_t k = 0; k < static_cast<size_t>(count); ++k) {
        together[k] = NewFieldValue{buffer.data() + starts[k], lengths[k], true};
        copies[k].assign(buffer.begin() + starts[k], buffer.begin() + starts[k] + lengths[k]);
        apart[k] = NewFieldValue{copies[k].data(), lengths[k], true};
      }
      const auto build = [&](const std::vector<NewFieldValue>& values) {
        std::vector<unsigned char> area(s.d.getMaximumLength() + 8, '#');
        RecordOutputArea out{area.data(), area.size(), 5};
        EXPECT_EQ(s.d.buildRecord(values.data(), nullptr, nullptr, out), 0u);
        return std::string(reinterpret_cast<const char*>(area.data()) + 5, out.position - 5);
      };
      const std::string expected = build(apart);
      EXPECT_EQ(build(together), expected);
      if (!fixed.empty()) {
        // The moved value's old bytes in the buffer are overwritten: a copy that took them
        // would differ.
        const auto moved = static_cast<size_t>(fixed[random() % fixed.size()].index);
        std::vector<unsigned char> scribbled = buffer;
        std::fill_n(scribbled.begin() + starts[moved], lengths[moved], '#');
        std::vector<NewFieldValue> broken(static_cast<size_t>(count));
        std::vector<std::vector<unsigned char>> brokenCopies(static_cast<size_t>(count));
        std::vector<NewFieldValue> brokenApart(static_cast<size_t>(count));
        for (size_t k = 0; k < static_cast<size_t>(count); ++k) {
          broken[k] = NewFieldValue{scribbled.data() + starts[k], lengths[k], true};
          brokenCopies[k].assign(scribbled.begin() + starts[k],
                                 scribbled.begin() + starts[k] + lengths[k]);
          brokenApart[k] = NewFieldValue{brokenCopies[k].data(), lengths[k], true};
        }
        broken[moved] = apart[moved];
        brokenApart[moved] = apart[moved];
        EXPECT_EQ(build(broken), build(brokenApart)) << "value " << moved << " apart";
      }
      if (HasFailure()) return;
    }
  }
}

TEST(SetOfValuesReadPlan, ValuesBeyondThe16BitOffsetsAndForeignEntries) {
  // Flag 2: C's entry is 0 and C is missing; entries that point past the record or are 0 among
  // present values read as the values do.
  DrawnSet s;
  const auto big = charFormat(65000, true);
  const auto variable = charFormat(1000, false);
  s.add(*big);
  s.add(*variable);
  s.add(*variable);
  s.makeValues();
  const std::string f(65000, 'f');
  const std::string b(600, 'b');
  std::vector<unsigned char> area(70000);
  RecordOutputArea out{area.data(), area.size(), 0};
  const std::vector<NewFieldValue> values = {text(f), text(b), text("c")};
  ASSERT_EQ(s.d.buildRecord(values.data(), nullptr, nullptr, out),
            UpdatableFieldSet::kLengthLimitPassed);
  std::string record(reinterpret_cast<const char*>(area.data()), out.position);
  s.compareReads(record);
  s.compareReads(record + std::string(71, 'b'));
  std::vector<ValueSlice> planned(3);
  std::vector<int> answers(3);
  s.d.getReadPlan().read(reinterpret_cast<const unsigned char*>(record.data()),
                         static_cast<uint32_t>(record.size()), planned.data(), answers.data());
  EXPECT_EQ(answers[2], ValueDescriptor::kMissing);
  struct Table {
    const char* name;
    std::string entries;
  };
  for (const Table& t : std::vector<Table>{{"B absent, C present", entry(0) + entry(65006)},
                                           {"C past the record", entry(65006) + entry(65535)},
                                           {"B past the record", entry(65535) + entry(65006)},
                                           {"C before B", entry(65010) + entry(65008)}}) {
    SCOPED_TRACE(t.name);
    std::string foreign = record;
    foreign.replace(2, 4, t.entries);
    s.compareReads(foreign);
  }
}

// Records of small sets are built by a routine made for their counts of fixed and variable
// values; with statuses asked for, by the general copying loop; in room for this record only, by
// the checked build. All three write the same bytes and nothing past them, for random layouts and
// values short, empty, exact and too long, each value alone in a heap block of its own size. The
// descriptor's writer (taken before the values are added) writes the same in both rooms.
TEST(SetOfValuesBuild, SmallSetsBuildWhatTheGeneralBuildsBuild) {
  std::mt19937 random(4849);
  for (int layout = 0; layout < 300; ++layout) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    DrawnSet s;
    const SetOfValuesRecordWriter writer = s.d.getRecordWriter();
    std::vector<std::unique_ptr<ValueFormat>> formats;
    const int count = 1 + static_cast<int>(random() % 8);
    std::vector<uint32_t> places;
    for (int k = 0; k < count; ++k) {
      places.push_back(1 + random() % 20);
      formats.push_back(charFormat(places.back(), random() % 2 == 0));
      s.add(*formats.back());
    }
    for (int row = 0; row < 20; ++row) {
      std::vector<std::unique_ptr<unsigned char[]>> blocks;
      std::vector<NewFieldValue> values;
      for (int k = 0; k < count; ++k) {
        const uint32_t draw = random() % 6;
        const uint32_t length = draw == 0   ? 0
                                : draw == 1 ? random() % places[k]
                                : draw == 2 ? places[k] + 1 + random() % 4
                                            : places[k];
        blocks.emplace_back(new unsigned char[length == 0 ? 1 : length]);
        for (uint32_t i = 0; i < length; ++i) {
          blocks.back()[i] = static_cast<unsigned char>('a' + random() % 26);
        }
        values.push_back(NewFieldValue{blocks.back().get(), length, true});
      }
      const auto build = [&](uint32_t* statuses, size_t room, uint64_t* end,
                             bool throughWriter = false) {
        std::vector<unsigned char> area(room + 16, '#');
        RecordOutputArea out{area.data(), room + 3, 3};
        EXPECT_EQ(throughWriter ? writer.build(values.data(), out)
                                : s.d.buildRecord(values.data(), nullptr, statuses, out),
                  0u);
        *end = out.position;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(area.data()) + out.position,
                              area.size() - out.position),
                  std::string(area.size() - out.position, '#'));
        return std::string(reinterpret_cast<const char*>(area.data()), out.position);
      };
      uint64_t smallEnd = 0;
      const std::string small = build(nullptr, s.d.getMaximumLength(), &smallEnd);
      std::vector<uint32_t> statuses(static_cast<size_t>(count), 99);
      uint64_t generalEnd = 0;
      EXPECT_EQ(build(statuses.data(), s.d.getMaximumLength(), &generalEnd), small);
      EXPECT_EQ(statuses, std::vector<uint32_t>(static_cast<size_t>(count), 0));
      uint64_t checkedEnd = 0;
      EXPECT_EQ(build(nullptr, small.size() - 3, &checkedEnd), small);
      EXPECT_EQ(generalEnd, smallEnd);
      EXPECT_EQ(checkedEnd, smallEnd);
      uint64_t writtenEnd = 0;
      EXPECT_EQ(build(nullptr, s.d.getMaximumLength(), &writtenEnd, true), small);
      EXPECT_EQ(writtenEnd, smallEnd);
      EXPECT_EQ(build(nullptr, small.size() - 3, &writtenEnd, true), small);
      EXPECT_EQ(writtenEnd, smallEnd);
      // One byte short: flag 1 and nothing committed, as buildRecord answers.
      std::vector<unsigned char> area(small.size() + 16, '#');
      RecordOutputArea tight{area.data(), small.size() - 1, 3};
      EXPECT_EQ(writer.build(values.data(), tight) & 1u, 1u);
      EXPECT_EQ(tight.position, 3u);
      if (HasFailure()) return;
    }
  }
}

}  // namespace TALVANE_UNITY_ID
