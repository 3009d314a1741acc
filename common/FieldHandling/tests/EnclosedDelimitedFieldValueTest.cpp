// Fields with enclosing characters: the enclosed text decoded and encoded, reduced values whose
// positions apply to the content, enclosed values that keep a whole field enclosed, and the work
// buffer shares that grow on the next try.
#include "common/FieldHandling/EnclosedDelimitedFieldValue.h"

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

const char kBlanks[] = " \t";

std::unique_ptr<ValueFormat> variableChar(uint32_t length) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateVariableChar(length, kEncodingDefaultAscii);
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

// Takes exactly the slice's length and copies the bytes, so the result stays valid after the
// buffer or record behind the slice is gone.
std::string text(const ValueSlice& slice) {
  return std::string(reinterpret_cast<const char*>(slice.data), slice.length);
}

// Runs the two steps of decoding: analyseField records where the enclosure lies, then
// decodeEnclosedField reads that analysis through the information and yields the content.
TEST(EnclosedText, DecodingMakesDoubledClosingCharactersSingle) {
  EnclosedFieldScanner scanner;
  const std::string blanks[2] = {" ", "\t"};
  scanner.setBlanks(",", blanks, 1);
  scanner.addPair("\"", "\"", 1);
  // The room is the size of the work buffer offered. Answer 0 means done and 1 means too little
  // room; in that case the size asked for is left in work.length, so asked is checked only then.
  struct Case {
    std::string field;
    uint32_t room;
    int answer;
    std::string content;
    uint32_t asked;
  };
  // The content a""b between the quotes takes 4 bytes, and 4 is what the second case is asked for,
  // although the decoded a"b has 3. The cases with room 0 hold no doubled quote and succeed
  // without a buffer. A blank before the opening quote is dropped, and a field that is never
  // closed gives all that follows the quote.
  const Case cases[] = {
      {"\"a\"\"b\"", 10, 0, "a\"b", 0}, {"\"a\"\"b\"", 1, 1, "", 4},
      {"\"ab\"", 0, 0, "ab", 0},        {"plain", 0, 0, "plain", 0},
      {" \"a\"", 0, 0, "a", 0},         {"\"open", 0, 0, "open", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EnclosureAnalysis analysis{};
    scanner.analyseField(c.field.data(), c.field.data() + c.field.size(), &analysis);
    ValueExtractionInformation information{};
    information.enclosureAnalysis = &analysis;
    // One byte more than the room, so that data() points at real storage even for room 0. The
    // slice still states the true room.
    std::vector<unsigned char> buffer(c.room + 1);
    ValueSlice work{buffer.data(), c.room};
    ValueSlice out{};
    EXPECT_EQ(decodeEnclosedField(reinterpret_cast<const unsigned char*>(c.field.data()),
                                  static_cast<uint32_t>(c.field.size()), information, work, out),
              c.answer);
    EXPECT_EQ(text(out), c.content);
    if (c.answer == 1) EXPECT_EQ(work.length, c.asked);
  }
}

// The encoded text "a""b" has 6 bytes, yet a buffer of 7 is refused and 8 is accepted. That is 2 *
// 3 + 2: room for each of the 3 characters doubled plus the enclosing pair.
TEST(EnclosedText, EncodingDoublesTheClosingCharacter) {
  const std::string value = "a\"b";
  std::vector<unsigned char> buffer(16);
  EnclosureAnalysis analysis{};
  ValueExtractionInformation information{};
  information.enclosureAnalysis = &analysis;
  ValueSlice work{buffer.data(), 7};
  ValueSlice out{};
  const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
  EXPECT_EQ(encodeEnclosedField(bytes, 3, "\"", "\"", 1, work, out, information), 1);
  EXPECT_GE(work.length, 8u);
  // Set up afresh, because the refused call has overwritten the length with the size it asks for.
  work = ValueSlice{buffer.data(), 8};
  ASSERT_EQ(encodeEnclosedField(bytes, 3, "\"", "\"", 1, work, out, information), 0);
  EXPECT_EQ(text(out), "\"a\"\"b\"");
  EXPECT_EQ(analysis.enclosed, 1);
  EXPECT_EQ(analysis.doubled, 1);
  EXPECT_EQ(analysis.openingOffset, 0);
  // Offsets count from the start of the encoded text, so the closing quote of the 6 bytes stands
  // at 5.
  EXPECT_EQ(analysis.closingOffset, 5);
  EXPECT_EQ(analysis.open, 0);
}

// A comma descriptor with quotes and one value: reduced by addSingleDelimitedField, enclosed by
// addEnclosedDelimitedField.
struct Quoted {
  UserRecordDescriptorImp d;
  Quoted() {
    d.createSeparatorScanner(",", 1, kEncodingAscii, kBlanks);
    d.addEnclosingCharacters("\"", "\"");
  }
  // Adds one field under a fresh id, reads it from the record and returns a copy of its text. The
  // last answer and the number of tries are given back through the optional pointers.
  std::string read(bool enclosed, uint32_t startField, uint32_t startPosition, bool startSkip,
                   uint32_t endField, uint32_t endPosition, const std::string& record,
                   int* answer = nullptr, int* tries = nullptr) {
    const auto format = variableChar(100);
    const CustomValueId id(static_cast<int32_t>(++made));
    if (enclosed) {
      d.addEnclosedDelimitedField(id, startField, startPosition, startSkip, endField,
                                  endPosition, false, format.get());
    } else {
      d.addSingleDelimitedField(id, startField, startPosition, startSkip, endField, endPosition,
                                false, format.get());
    }
    // Made after the field has been added, so that it comes from a descriptor that already knows
    // the new id.
    std::unique_ptr<ProcessedRecordInformation> info(d.newProcessedRecordInformation());
    const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
    const auto length = static_cast<uint32_t>(record.size());
    info->processRecord(bytes, length);
    // The growing protocol by hand, to count its tries.
    std::vector<unsigned char> buffer;
    ValueSlice work{nullptr, 0};
    ValueSlice out{};
    int a = 0;
    int n = 0;
    // The first try offers no room at all. Answer 1 leaves the size needed in work.length, and the
    // next pass allocates just that. The bound of 10 ends the loop for a value that is never
    // satisfied, and the caller then sees answer 1.
    do {
      buffer.assign(work.length, 0);
      work.data = buffer.data();
      // Fresh for each try, so nothing that a refused try left behind reaches the next one.
      ValueExtractionInformation information{};
      a = d.getFieldValue(id)->extractValue(bytes, length, info.get(), work, out, information);
      ++n;
    } while (a == 1 && n < 10);
    if (answer != nullptr) *answer = a;
    if (tries != nullptr) *tries = n;
    return text(out);
  }
  // Gives each read its own id, so one Quoted can serve several reads although its descriptor
  // keeps the earlier fields.
  int made = 0;
};

// Each case uses its own descriptor with a single field. Position 0 stands for the field's own
// start or end, and a missing field gives answer 2 with an empty value.
TEST(ReducedAndEnclosedValues, PositionsApplyToTheContent) {
  struct Case {
    const char* name;
    bool enclosed;
    uint32_t startField, startPosition;
    bool startSkip;
    uint32_t endField, endPosition;
    std::string record;
    int answer;
    std::string value;
  };
  const std::string doubled = "x,\"a\"\"b\",y";
  // The second field "a""b" has the content a"b. From position 2 the reduced value is therefore
  // "b, and the enclosed value from 2 to 2 is the lone quote; counted in the raw field, position 2
  // would be the a. An enclosed value that covers whole fields keeps the quotes, the doubling and
  // the commas between them, so fields 1 to 3 give back the entire record.
  const std::vector<Case> cases = {
      {"reduced from position 2", false, 2, 2, false, 2, 0, doubled, 0, "\"b"},
      {"reduced whole field", false, 2, 0, false, 2, 0, doubled, 0, "a\"b"},
      {"reduced positions 1 to 2", false, 2, 1, false, 2, 2, doubled, 0, "a\""},
      {"reduced, not enclosed", false, 1, 2, false, 1, 3, "abcd,e", 0, "bc"},
      {"reduced, blanks before the quote", false, 2, 0, false, 2, 0, "x, \"q,r\",y", 0, "q,r"},
      {"reduced, skipping content blanks", false, 2, 1, true, 2, 0, "x,\"  q\",y", 0, "q"},
      {"reduced, missing", false, 4, 0, false, 4, 0, doubled, 2, ""},
      {"enclosed whole field", true, 2, 0, false, 2, 0, doubled, 0, "\"a\"\"b\""},
      {"enclosed positions 2 to 2", true, 2, 2, false, 2, 2, doubled, 0, "\""},
      {"enclosed, not enclosed in the record", true, 1, 0, false, 1, 0, doubled, 0, "x"},
      {"enclosed over three fields", true, 1, 0, false, 3, 0, doubled, 0, doubled},
      {"enclosed, missing", true, 5, 0, false, 5, 0, doubled, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Quoted q;
    int answer = -1;
    EXPECT_EQ(q.read(c.enclosed, c.startField, c.startPosition, c.startSkip, c.endField,
                     c.endPosition, c.record, &answer),
              c.value);
    EXPECT_EQ(answer, c.answer);
  }
}

TEST(ReducedAndEnclosedValues, AnEmptyWorkBufferGrowsOnTheNextTry) {
  Quoted q;
  int tries = 0;
  int answer = -1;
  EXPECT_EQ(q.read(false, 2, 0, false, 2, 0, "x,\"a\"\"b\",y", &answer, &tries), "a\"b");
  EXPECT_EQ(answer, 0);
  // The first try has no room and is told the size, the second succeeds. Joining the doubled quote
  // is what needs the buffer.
  EXPECT_EQ(tries, 2);
  // Without a doubled quote the content is the record's own: no buffer at all.
  EXPECT_EQ(q.read(false, 2, 0, false, 2, 0, "x,\"ab\",y", &answer, &tries), "ab");
  EXPECT_EQ(tries, 1);
  // The enclosed value grows until both its shares hold what they need.
  EXPECT_EQ(q.read(true, 2, 0, false, 2, 0, "x,\"a\"\"b\",y", &answer, &tries), "\"a\"\"b\"");
  EXPECT_EQ(answer, 0);
  // Leaves room for two refusals, one for each share, before the try that succeeds.
  EXPECT_LE(tries, 3);
}

// The record has 8 bytes and its second field covers bytes 2 to 7. The raw start and length
// describe that field with its quotes, while the closing offset 5 counts from the field's start,
// which is byte 7 of the record.
TEST(ReducedAndEnclosedValues, EnclosedValuesTellTheirEnclosure) {
  Quoted q;
  const auto format = variableChar(100);
  q.d.addEnclosedDelimitedField(CustomValueId(1), 2, 0, false, 2, 0, false, format.get());
  const std::string record = "x,\"a\"\"b\"";
  std::unique_ptr<ProcessedRecordInformation> info(q.d.newProcessedRecordInformation());
  const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
  info->processRecord(bytes, 8);
  WorkBuffer buffer(nullptr, 0, 1000);
  EnclosureAnalysis analysis{};
  ValueExtractionInformation information{};
  // The analysis is written through this pointer, so it belongs to the caller and has to outlive
  // the extraction.
  information.enclosureAnalysis = &analysis;
  ValueSlice out{};
  ASSERT_EQ(q.d.getFieldValue(CustomValueId(1))
                ->extractValueGrowing(bytes, 8, info.get(), buffer, out, information),
            0);
  EXPECT_EQ(analysis.enclosed, 1);
  EXPECT_EQ(analysis.doubled, 1);
  EXPECT_EQ(analysis.closingOffset, 5);
  EXPECT_EQ(information.rawStart, bytes + 2);
  EXPECT_EQ(information.rawLength, 6u);
}

TEST(EnclosedTextDeathTest, AScannerWithoutPairsIsAnInternalError) {
  // Construction alone is allowed, as the decoding test builds the same scanner and adds its pair
  // afterwards. The error therefore comes when the scanner goes out of scope still without a pair.
  // The expected text is searched for in what the dying child process writes to its error output.
  EXPECT_DEATH({ EnclosedFieldScanner scanner; }, "110 in common/FieldHandling EnclosedFieldScanner");
  // A scanner of wider characters keeps its pairs in a list.
  EXPECT_DEATH({ EnclosedFieldScanner scanner(2); },
               "119 in common/FieldHandling EnclosedFieldScanner");
}

}  // namespace TALVANE_UNITY_ID
