// Function values: compress, enclose and reduce of plain and enclosed values, missing arguments,
// element by element over several delimited fields with and without an output separator,
// two-byte enclosing characters, and the growth of a work area that is too small.
#include "common/FieldHandling/FunctionValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/FieldHandling/DelimitedFieldValue.h"
#include "common/FieldHandling/EnclosedDelimitedFieldValue.h"
#include "common/FieldHandling/EnclosedFieldScanner.h"
#include "common/FieldHandling/FunctionValueDescriptorCreator.h"
#include "common/FieldHandling/UserRecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

// Runs compress, enclose and reduce over values of a record and compares the text, the answer and
// the enclosure they report. An argument is either the whole record, which needs no processed
// information, or one or more delimited fields, for which the record must first be processed by
// the descriptor that holds their scanner. Most tests extract through helpers with a fresh,
// growing work area; others call extractValue directly, to control the size of that area or to
// start from information left by an earlier extraction. Answer 0 means found, 1 a work area that
// is too small and 2 missing.
const char kQuote[] = "'";

// The creator is needed only to make the format; the format itself is handed to the caller, who
// owns it.
std::unique_ptr<ValueFormat> textFormat() {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateVariableChar(200, kEncodingDefaultAscii);
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

// Nothing is copied, so the pointer is good only while the string lives unchanged.
const unsigned char* bytesOf(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The whole record as a plain value.
std::unique_ptr<Value> wholeRecord() {
  return std::unique_ptr<Value>(newPositionalFieldValue(textFormat().get(), 0));
}

// Comma-separated records with the apostrophe as enclosing character.
struct Quoted {
  UserRecordDescriptorImp d;
  Quoted() {
    // The descriptors in these tests are set up in one order: the scanner first, then the
    // enclosing characters, then the fields.
    d.createSeparatorScanner(",", 1, kEncodingAscii, " \t");
    d.addEnclosingCharacters(kQuote, kQuote);
  }
};

struct Result {
  // Starts at -1, which is none of the answers an extraction gives, so a result that was never
  // filled in cannot pass for a found value.
  int answer = -1;
  std::string text;
  EnclosureAnalysis analysis{};
};

// Extracts value from the length bytes of record with a work area that grows as asked.
Result extractBytes(const ValueDescriptor& value, const unsigned char* record, uint32_t length,
                    const ProcessedRecordInformation* information) {
  // The area starts with no room at all, so a function that has to build its text must ask for
  // room at least once, even for a short value. The limit is 1 MiB.
  WorkBuffer buffer(nullptr, 0, 1u << 20);
  Result r;
  ValueSlice out{};
  ValueExtractionInformation extraction{};
  extraction.enclosureAnalysis = &r.analysis;
  r.answer = value.extractValueGrowing(record, length, information, buffer, out, extraction);
  // The value may lie in the work buffer, which is gone when this function returns, so its bytes
  // are copied out here.
  r.text.assign(reinterpret_cast<const char*>(out.data), out.length);
  return r;
}

Result extract(const ValueDescriptor& value, const std::string& record,
               const ProcessedRecordInformation* information = nullptr) {
  return extractBytes(value, bytesOf(record), static_cast<uint32_t>(record.size()), information);
}

// The information belongs to one record and one descriptor: the fields extracted with it must come
// from the same descriptor, and the extraction must be given the same record.
std::unique_ptr<ProcessedRecordInformation> process(const RecordDescriptor& d,
                                                    const std::string& record) {
  std::unique_ptr<ProcessedRecordInformation> info(d.newProcessedRecordInformation());
  info->processRecord(bytesOf(record), static_cast<uint32_t>(record.size()));
  return info;
}

TEST(FunctionValues, PlainValues) {
  struct Case {
    const char* name;
    int function;  // 0 compress, 1 enclose, 2 reduce
    std::string record;
    std::string expected;
  };
  // Enclosing a'b writes the quote inside twice between the outer ones, giving 'a''b'. The last
  // case has quotes in the record, but a positional value reports no enclosure, so reduce takes
  // them as ordinary content and leaves them alone.
  const std::vector<Case> cases = {
      {"compress trims blanks and tabs", 0, "  ab c\t", "ab c"},
      {"compress of blanks only", 0, " \t  ", ""},
      {"enclose doubles the closing character", 1, "a'b", "'a''b'"},
      {"enclose of the empty value", 1, "", "''"},
      {"reduce of a value not enclosed", 2, "'a''b'", "'a''b'"},
  };
  const auto argument = wholeRecord();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For compress, a null list of pad characters stands for blanks and tabs, and the 1 after the
    // list's length is the width of a character in bytes. The closing 0 turns element mode off, so
    // the argument is treated as one value.
    std::unique_ptr<FunctionValue> f(
        c.function == 0   ? newCompressCharacterValueFunction(*argument, nullptr, 0, 1, 0)
        : c.function == 1 ? newEncloseValueFunction(*argument, kQuote, kQuote, 1, 0, nullptr)
                          : newReduceValueFunction(*argument, 0, nullptr));
    const Result r = extract(*f, c.record);
    EXPECT_EQ(r.answer, 0);
    EXPECT_EQ(r.text, c.expected);
  }
  std::unique_ptr<FunctionValue> enclose(
      newEncloseValueFunction(*argument, kQuote, kQuote, 1, 0, nullptr));
  const Result r = extract(*enclose, "a'b");
  // The text is 'a''b', six bytes, so the closing quote stands at offset 5, counted from the
  // opening one at 0.
  EXPECT_EQ(r.text.size(), 6u);
  EXPECT_EQ(r.analysis.enclosed, 1);
  EXPECT_EQ(r.analysis.doubled, 1);
  EXPECT_EQ(r.analysis.closingOffset, 5);
}

TEST(FunctionValues, EnclosedValues) {
  Quoted q;
  // The value runs from field 1 to field 1, and position 0 at both ends takes the whole field.
  q.d.addEnclosedDelimitedField(CustomValueId(1), 1, 0, false, 1, 0, false, textFormat().get());
  const ValueDescriptor& field = *q.d.getFieldValue(CustomValueId(1));
  struct Case {
    const char* name;
    int function;
    std::string record;
    std::string expected;
  };
  // Compress trims between the quotes and keeps them, so '  ab  ' becomes 'ab' and not ab. Enclose
  // works on the content rather than the quoted text, so 'a''b' comes back unchanged instead of
  // gaining another pair of quotes. The ,z that follows some values shows that the extraction ends
  // at the separator.
  const std::vector<Case> cases = {
      {"compress inside the enclosing characters", 0, "'  ab  ',z", "'ab'"},
      {"compress with nothing to trim", 0, "'ab',z", "'ab'"},
      {"enclose of an enclosed value is not enclosed twice", 1, "'x'", "'x'"},
      {"enclose of an enclosed value with a doubled quote", 1, "'a''b'", "'a''b'"},
      {"reduce undoubles", 2, "'a''b',z", "a'b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<FunctionValue> f(
        c.function == 0   ? newCompressCharacterValueFunction(field, nullptr, 0, 1, 0)
        : c.function == 1 ? newEncloseValueFunction(field, kQuote, kQuote, 1, 0, nullptr)
                          : newReduceValueFunction(field, 0, nullptr));
    const auto info = process(q.d, c.record);
    const Result r = extract(*f, c.record, info.get());
    EXPECT_EQ(r.answer, 0);
    EXPECT_EQ(r.text, c.expected);
  }
}

TEST(FunctionValues, AnUntrimmedEnclosedValueIsNotCopied) {
  // An enclosed argument straight from the record: a test value that reports its enclosure.
  class Enclosed : public FieldValue {
   public:
    Enclosed() : FieldValue(textFormat().get()) {}
    Cloneable* clone() const override { return new Enclosed(*this); }
    // Hands back the record's own bytes and never touches the work area. The length must be at
    // least 1, because the closing offset is taken as length - 1, here 3.
    int extractValue(const unsigned char* record, uint32_t length,
                     const ProcessedRecordInformation*, ValueSlice&, ValueSlice& value,
                     ValueExtractionInformation& extraction) const override {
      value = ValueSlice{const_cast<unsigned char*>(record), length};
      EnclosureAnalysis& a = *extraction.enclosureAnalysis;
      a = EnclosureAnalysis{};
      a.enclosed = 1;
      a.opening = reinterpret_cast<const char*>(record);
      a.closing = kQuote;
      a.width = 1;
      a.closingOffset = static_cast<int32_t>(length - 1);
      return kFound;
    }
  };
  const Enclosed argument;
  std::unique_ptr<FunctionValue> f(newCompressCharacterValueFunction(argument, nullptr, 0, 1, 0));
  const std::string record = "'ab'";
  unsigned char scratch[16];
  ValueSlice work{scratch, sizeof scratch};
  ValueSlice out{};
  // No enclosure analysis is supplied, yet the argument writes through that pointer without a
  // check. The function value therefore has to give its argument an analysis of its own when the
  // caller passes none.
  ValueExtractionInformation extraction{};
  ASSERT_EQ(f->extractValue(bytesOf(record), 4, nullptr, work, out, extraction), 0);
  // The scratch area has room for a copy, so comparing the text alone would prove nothing; only
  // the same address shows that the value was passed through from the record.
  EXPECT_EQ(out.data, bytesOf(record));
  EXPECT_EQ(out.length, 4u);
}

TEST(FunctionValues, AMissingArgument) {
  Quoted q;
  // Field 3 of a record that has only two fields.
  q.d.addSingleDelimitedField(CustomValueId(3), 3, 0, false, 3, 0, false, textFormat().get());
  const ValueDescriptor& missing = *q.d.getFieldValue(CustomValueId(3));
  const std::string record = "a,b";
  const auto info = process(q.d, record);
  std::unique_ptr<FunctionValue> enclose(
      newEncloseValueFunction(missing, kQuote, kQuote, 1, 0, nullptr));
  std::unique_ptr<FunctionValue> reduce(newReduceValueFunction(missing, 0, nullptr));
  std::unique_ptr<FunctionValue> compress(
      newCompressCharacterValueFunction(missing, nullptr, 0, 1, 0));
  // Each function treats a missing argument in its own way: enclose makes an enclosed empty value
  // of it, and compress finds an empty text, both answering 0. Reduce alone passes the missing
  // answer on.
  EXPECT_EQ(extract(*enclose, record, info.get()).text, "''");
  EXPECT_EQ(extract(*enclose, record, info.get()).answer, 0);
  EXPECT_EQ(extract(*reduce, record, info.get()).answer, 2);
  EXPECT_EQ(extract(*compress, record, info.get()).answer, 0);
  EXPECT_EQ(extract(*compress, record, info.get()).text, "");
}

// Values of every length up to 40 bytes with quotes nowhere, first, last, doubled at either end,
// in runs and everywhere, each the whole of a heap block of its own size (a read past its end
// fails under the address checker): enclose doubles exactly the quotes, reduce of the enclosed
// text gives the value back, both with the enclosure the result describes.
TEST(FunctionValues, EncloseAndReduceOfValuesOfEveryShortLength) {
  Quoted q;
  q.d.addEnclosedDelimitedField(CustomValueId(1), 1, 0, false, 1, 0, false, textFormat().get());
  const ValueDescriptor& field = *q.d.getFieldValue(CustomValueId(1));
  const auto argument = wholeRecord();
  std::unique_ptr<FunctionValue> enclose(
      newEncloseValueFunction(*argument, kQuote, kQuote, 1, 0, nullptr));
  std::unique_ptr<FunctionValue> reduce(newReduceValueFunction(field, 0, nullptr));
  // A fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937 random(41);
  // The block has exactly the size of the value, without a terminating zero. For an empty value
  // the pointer is still not null, but no byte behind it may be read.
  const auto inBlock = [](const std::string& s) {
    std::unique_ptr<unsigned char[]> block(new unsigned char[s.size()]);
    if (!s.empty()) std::memcpy(block.get(), s.data(), s.size());
    return block;
  };
  for (uint32_t n = 0; n <= 40; ++n) {
    std::vector<std::string> values = {std::string(n, 'a'), std::string(n, '\'')};
    for (const std::vector<uint32_t>& quotes : std::vector<std::vector<uint32_t>>{
             {0}, {n - 1}, {0, 1}, {n - 2, n - 1}, {n / 2, n / 2 + 1, n / 2 + 2}}) {
      std::string v(n, 'b');
      for (uint32_t at : quotes) {
        // The positions are unsigned, so for n = 0 the position n - 1 wraps to 4294967295, as n -
        // 2 does for n = 1. This test drops them, along with those just past a short value, such
        // as n / 2 + 2 = 3 for n = 3.
        if (at < n) v[at] = '\'';
      }
      values.push_back(v);
    }
    for (int k = 0; k < 4; ++k) {
      std::string v;
      for (uint32_t i = 0; i < n; ++i) {
        // About one character in five is a quote and the others are c, d or e. There is never a
        // comma, so the enclosed text can later serve as a record of one field.
        v.push_back(random() % 5 == 0 ? '\'' : static_cast<char>('c' + random() % 3));
      }
      values.push_back(v);
    }
    for (const std::string& v : values) {
      SCOPED_TRACE(v);
      // The expected text is built one byte at a time, without any of the code under test. A value
      // of 40 quotes becomes 1 + 80 + 1 = 82 bytes with 40 doubled.
      std::string enclosed = "'";
      int32_t doubled = 0;
      for (char c : v) {
        enclosed.push_back(c);
        if (c == '\'') {
          enclosed.push_back(c);
          ++doubled;
        }
      }
      enclosed.push_back('\'');
      const auto plain = inBlock(v);
      const Result e = extractBytes(*enclose, plain.get(), n, nullptr);
      EXPECT_EQ(e.answer, 0);
      EXPECT_EQ(e.text, enclosed);
      EXPECT_EQ(e.analysis.enclosed, 1);
      EXPECT_EQ(e.analysis.doubled, doubled);
      EXPECT_EQ(e.analysis.closingOffset, static_cast<int32_t>(enclosed.size()) - 1);
      // The enclosed text becomes a record of its own, so reduce reads it through the scan of an
      // enclosed field and must arrive at the value the round began with.
      const auto text = inBlock(enclosed);
      const auto length = static_cast<uint32_t>(enclosed.size());
      std::unique_ptr<ProcessedRecordInformation> info(q.d.newProcessedRecordInformation());
      info->processRecord(text.get(), length);
      const Result r = extractBytes(*reduce, text.get(), length, info.get());
      EXPECT_EQ(r.answer, 0);
      EXPECT_EQ(r.text, v);
    }
  }
}

TEST(FunctionValues, ElementByElement) {
  struct Case {
    const char* name;
    bool quotes;
    int function;
    const char* separator;
    std::string record;
    uint32_t lastField;
    std::string expected;
  };
  // Each field is treated on its own and the results are joined, by the record's comma if no
  // output separator is given. The record a,b'c, ends in a separator and so has an empty third
  // field, which enclose writes as ''. In the last case the span ends at field 2, so z is left out
  // and the trimmed x and y are joined by the given separator.
  const std::vector<Case> cases = {
      {"compress joined by the record's separator", false, 0, nullptr, "a,  b,c", 3, "a,b,c"},
      {"reduce", true, 2, nullptr, "'a','b''c'", 2, "a,b'c"},
      {"reduce with an output separator", true, 2, "|", "'a','b''c'", 2, "a|b'c"},
      {"enclose", false, 1, nullptr, "a,b'c,", 3, "'a','b''c',''"},
      {"compress of fields within a longer record", false, 0, "; ", " x , y ,z", 2, "x; y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UserRecordDescriptorImp d;
    d.createSeparatorScanner(",", 1, kEncodingAscii, " \t");
    if (c.quotes) d.addEnclosingCharacters(kQuote, kQuote);
    d.addSingleDelimitedField(CustomValueId(9), c.lastField, 0, false, c.lastField, 0, false,
                              textFormat().get());  // the scan covers every field
    // This span takes the scanner of d but is not added to d, so the scan would not know how far
    // it reaches; the field added above makes it go as far as lastField.
    const DelimitedFieldValue span(textFormat().get(), d.getScanner(), 1, 0, false, c.lastField,
                                   0, false);
    std::unique_ptr<FunctionValue> f(
        c.function == 0   ? newCompressCharacterValueFunction(span, nullptr, 0, 1, 1)
        : c.function == 1 ? newEncloseValueFunction(span, kQuote, kQuote, 1, 1, c.separator)
                          : newReduceValueFunction(span, 1, c.separator));
    // The creator of the compress function takes the element mode but no separator, so an output
    // separator has to be set afterwards.
    if (c.function == 0 && c.separator != nullptr) f->setElementMode(1, c.separator);
    const auto info = process(d, c.record);
    const Result r = extract(*f, c.record, info.get());
    EXPECT_EQ(r.answer, 0);
    EXPECT_EQ(r.text, c.expected);
  }
}

TEST(FunctionValues, TwoByteEnclosingCharactersCountWholeCharacters) {
  // The length is given because the second byte is zero, which would otherwise end the string
  // after the quote.
  const std::string quote("'\0", 2);
  const auto argument = wholeRecord();
  std::unique_ptr<FunctionValue> f(
      newEncloseValueFunction(*argument, quote.data(), quote.data(), 2, 0, nullptr));
  struct Case {
    const char* name;
    std::string value;
    std::string expected;
    int32_t doubled;
  };
  // In the first value the characters are the pairs (a, ') and (0, b). Neither is the closing
  // character, so nothing is doubled and the result is 2 + 4 + 2 = 8 bytes. In the second the
  // first pair is the closing character, so it is written twice and the result grows to 10 bytes.
  // A search byte by byte would wrongly find a match in the first value.
  const std::vector<Case> cases = {
      // The bytes ' and 0 stand at offsets 1 and 2, across two characters.
      {"a closing character across two characters", std::string("a'\0b", 4),
       quote + std::string("a'\0b", 4) + quote, 0},
      {"a whole closing character", std::string("'\0x\0", 4),
       quote + quote + quote + std::string("x\0", 2) + quote, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = extract(*f, c.value);
    EXPECT_EQ(r.text, c.expected);
    EXPECT_EQ(r.analysis.doubled, c.doubled);
  }
  // Four bytes at a width of two are two pad characters, blank and tab. Of the four characters in
  // the record below, only the a is left.
  const std::string pads(" \0\t\0", 4);
  std::unique_ptr<FunctionValue> compress(
      newCompressCharacterValueFunction(*argument, pads.data(), 4, 2, 0));
  EXPECT_EQ(extract(*compress, std::string(" \0a\0\t\0 \0", 8)).text, std::string("a\0", 2));
}

TEST(FunctionValues, ASmallWorkAreaAsksForMoreAndTheRetrySucceeds) {
  const auto argument = wholeRecord();
  Quoted q;
  q.d.addEnclosedDelimitedField(CustomValueId(1), 1, 0, false, 1, 0, false, textFormat().get());
  const std::string record = "'  a''''b  ',z";
  const auto info = process(q.d, record);
  const ValueDescriptor& field = *q.d.getFieldValue(CustomValueId(1));
  std::vector<std::unique_ptr<FunctionValue>> functions;
  functions.emplace_back(newEncloseValueFunction(field, kQuote, kQuote, 1, 0, nullptr));
  functions.emplace_back(newReduceValueFunction(field, 0, nullptr));
  functions.emplace_back(newCompressCharacterValueFunction(field, nullptr, 0, 1, 0));
  // Reduce halves the four quotes to two and keeps the blanks; compress drops the blanks and keeps
  // the quotes doubled. The results are 12, 8 and 8 bytes long, so none fits in the four bytes
  // offered first.
  const std::vector<std::string> expected = {"'  a''''b  '", "  a''b  ", "'a''''b'"};
  for (size_t k = 0; k < functions.size(); ++k) {
    SCOPED_TRACE(k);
    std::vector<unsigned char> area(4);
    ValueSlice work{area.data(), 4};
    ValueSlice out{};
    ValueExtractionInformation extraction{};
    int answer = functions[k]->extractValue(bytesOf(record), 14, info.get(), work, out,
                                            extraction);
    int tries = 0;
    // After answer 1, work.length holds the size that is wanted. It must be more than what was
    // offered, or the retry would fail in the same way; the limit of ten tries ends the loop if
    // requests never settle.
    while (answer == 1 && ++tries < 10) {
      EXPECT_GT(work.length, area.size());
      area.assign(work.length, 0);
      // Growing the vector may move its bytes, so the slice is made again from the new address.
      work = ValueSlice{area.data(), static_cast<uint32_t>(area.size())};
      answer = functions[k]->extractValue(bytesOf(record), 14, info.get(), work, out, extraction);
    }
    ASSERT_EQ(answer, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), out.length), expected[k]);
  }
}

// Reduce reads the content of an enclosed delimited field within one field straight from the
// field's reduced value instead of taking apart the text the enclosed value encloses again. What
// it gives, tells and asks for must be what the general way over the same value gives: a value
// of another class that hands the extraction on is the general way.
TEST(FunctionValues, ReduceOfAnEnclosedFieldIsWhatItMakesOfTheEnclosedText) {
  class HandedOn : public FieldValue {
   public:
    explicit HandedOn(const ValueDescriptor& value)
        : FieldValue(textFormat().get()), value_(value) {}
    Cloneable* clone() const override { return new HandedOn(*this); }
    int extractValue(const unsigned char* record, uint32_t length,
                     const ProcessedRecordInformation* information, ValueSlice& work,
                     ValueSlice& value, ValueExtractionInformation& extraction) const override {
      // The extraction is exactly that of the field. Only the class differs, which keeps reduce
      // from recognising an enclosed delimited field and taking its shorter way.
      return value_.extractValue(record, length, information, work, value, extraction);
    }

   private:
    // A reference, so the wrapped value must outlive this one and its clones.
    const ValueDescriptor& value_;
  };
  struct Case {
    const char* name;
    bool wide;  // UTF-16LE records with two-byte separator and enclosing characters
    uint32_t field;
    uint32_t start;  // the value's first character within the field's content
    uint32_t end;
    std::string record;
  };
  static const unsigned char kStale[] = "stale";
  const std::string q("'\0", 2);
  const std::string c(",\0", 2);
  // The two-byte enclosed record is the wide form of 'a''', and has the content a'. The other wide
  // record begins with a separator, so its first field is empty and its second is ab without
  // quotes. The missing field must give the same answer both ways, not just the same text.
  const std::vector<Case> cases = {
      {"a doubled quote", false, 2, 0, 0, "z,'a''b',y"},
      {"no doubled quote", false, 1, 0, 0, "'abc',y"},
      {"the empty enclosed field", false, 1, 0, 0, "'',y"},
      {"an enclosure left open", false, 1, 0, 0, "'ab''c"},
      {"a quote last", false, 1, 0, 0, "'ab''',y"},
      {"a field not enclosed", false, 2, 0, 0, "a,b'c,d"},
      {"positions within the content", false, 1, 2, 3, "'a''bc',z"},
      {"a missing field", false, 3, 0, 0, "a,b"},
      {"two-byte characters", true, 1, 0, 0, q + std::string("a\0", 2) + q + q + q + c},
      {"two-byte characters not enclosed", true, 2, 0, 0, c + std::string("a\0b\0", 4)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UserRecordDescriptorImp d;
    if (k.wide) {
      d.createSeparatorScanner(c.data(), 2, kEncodingUtf16LE, nullptr);
      d.addEnclosingCharacters(q.data(), q.data());
    } else {
      d.createSeparatorScanner(",", 1, kEncodingAscii, " \t");
      d.addEnclosingCharacters(kQuote, kQuote);
    }
    d.addEnclosedDelimitedField(CustomValueId(1), k.field, k.start, false, k.field, k.end, false,
                                textFormat().get());
    const ValueDescriptor& field = *d.getFieldValue(CustomValueId(1));
    // If the descriptor made a value of another class, both functions would take the general way
    // and the comparison would prove nothing.
    ASSERT_NE(dynamic_cast<const EnclosedDelimitedFieldValue*>(&field), nullptr);
    const HandedOn handedOn(field);
    std::unique_ptr<FunctionValue> direct(newReduceValueFunction(field, 0, nullptr));
    std::unique_ptr<FunctionValue> general(newReduceValueFunction(handedOn, 0, nullptr));
    const auto info = process(d, k.record);
    const auto length = static_cast<uint32_t>(k.record.size());
    // Every work area from none upwards, grown as asked until the value is found.
    for (uint32_t size = 0; size <= 64; ++size) {
      SCOPED_TRACE(size);
      // One byte more than is offered, so that the pointer refers to real storage even for a size
      // of 0. The slice still tells the function the smaller size.
      std::vector<unsigned char> area(size + 1);
      std::vector<unsigned char> other(size + 1);
      ValueSlice work{area.data(), size};
      ValueSlice generalWork{other.data(), size};
      int answer = 1;
      int generalAnswer = 1;
      for (int tries = 0; tries < 10 && answer == 1; ++tries) {
        ValueSlice out{};
        ValueSlice generalOut{};
        SeparatorDescription separators{};
        SeparatorDescription generalSeparators{};
        // The direct way starts from leftovers that claim an enclosure, missing fields and raw
        // bytes, while the general way starts from zeros. The two can agree below only if the
        // direct way overwrites each compared item.
        EnclosureAnalysis analysis{1, "'", 0, "'", 0, 7, 1, 2};
        EnclosureAnalysis generalAnalysis{};
        ValueExtractionInformation extraction{9, 3, &analysis, &separators, kStale, 5, nullptr};
        ValueExtractionInformation generalExtraction{};
        generalExtraction.enclosureAnalysis = &generalAnalysis;
        generalExtraction.separatorDescription = &generalSeparators;
        answer = direct->extractValue(bytesOf(k.record), length, info.get(), work, out,
                                      extraction);
        // The general way may want more room (for the text enclosed again) where this way has
        // enough; never the reverse, and never a different length for the content.
        while ((generalAnswer = general->extractValue(bytesOf(k.record), length, info.get(),
                                                      generalWork, generalOut,
                                                      generalExtraction)) == 1 &&
               answer != 1) {
          other.assign(generalWork.length + 1, 0);
          generalWork = ValueSlice{other.data(), generalWork.length};
        }
        ASSERT_EQ(answer, generalAnswer);
        if (answer == 1) {
          // A caller sees the size that is asked for, so both ways have to ask for the same one,
          // not merely both ask for more.
          ASSERT_EQ(work.length, generalWork.length);
          area.assign(work.length + 1, 0);
          work = ValueSlice{area.data(), work.length};
          other.assign(generalWork.length + 1, 0);
          generalWork = ValueSlice{other.data(), generalWork.length};
          continue;
        }
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data), out.length),
                  std::string(reinterpret_cast<const char*>(generalOut.data), generalOut.length));
        // A reduced text has lost its quotes, so it must not be reported as enclosed, whatever the
        // argument was.
        EXPECT_EQ(analysis.enclosed, 0);
        EXPECT_EQ(generalAnalysis.enclosed, 0);
        EXPECT_EQ(extraction.bitPosition, 0);
        EXPECT_EQ(extraction.missingFieldCount, generalExtraction.missingFieldCount);
        EXPECT_EQ(extraction.rawStart, generalExtraction.rawStart);
        EXPECT_EQ(extraction.rawLength, generalExtraction.rawLength);
        EXPECT_EQ(separators.configured, generalSeparators.configured);
      }
      // Makes sure the loop ended with a final answer and not by using up its ten tries.
      EXPECT_NE(answer, 1);
    }
  }
}

TEST(FunctionValues, CopiesAreWhole) {
  const auto argument = wholeRecord();
  // With its own list of pad characters, x and y, compress no longer trims blanks and tabs but
  // these two: xyabyx gives ab.
  std::unique_ptr<FunctionValue> f(newCompressCharacterValueFunction(*argument, "xy", 2, 1, 0));
  std::unique_ptr<Value> copy(cloneValue(*f));
  // The original goes before the copy is used, so a copy that still leaned on anything the
  // original owned would fail here.
  f.reset();
  EXPECT_EQ(extract(*copy, "xyabyx").text, "ab");
  // A function's result is computed, so it is neither a plain field nor found at a fixed position
  // of the record, even though its argument here starts at offset 0.
  EXPECT_FALSE(copy->isPlainField());
  uint32_t byte = 0;
  int32_t bit = 0;
  EXPECT_FALSE(copy->getFixedPosition(byte, bit));
}

// A caller may keep its extraction information from record to record: whatever an extraction
// of a function value tells must not be what the last one left (an enclosure above all).
TEST(FunctionValues, InformationLeftByTheLastExtractionIsNotToldAgain) {
  Quoted q;
  q.d.addEnclosedDelimitedField(CustomValueId(1), 1, 0, false, 1, 0, false, textFormat().get());
  const ValueDescriptor& field = *q.d.getFieldValue(CustomValueId(1));
  const auto whole = wholeRecord();
  struct Case {
    const char* name;
    int function;  // 0 compress, 1 enclose, 2 reduce
    bool enclosedField;
    std::string record;
  };
  const std::vector<Case> cases = {
      {"reduce of a plain value", 2, false, "ab"},
      {"reduce of a field not enclosed", 2, true, "ab,z"},
      {"reduce of an enclosed field", 2, true, "'a''b',z"},
      {"compress of a plain value", 0, false, " ab "},
      {"compress of an enclosed field", 0, true, "' ab ',z"},
      {"enclose of a plain value", 1, false, "a'b"},
      {"enclose of an enclosed field", 1, true, "'ab',z"},
  };
  static const unsigned char kStale[] = "stale";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ValueDescriptor& argument = c.enclosedField ? field : *whole;
    std::unique_ptr<FunctionValue> f(
        c.function == 0   ? newCompressCharacterValueFunction(argument, nullptr, 0, 1, 0)
        : c.function == 1 ? newEncloseValueFunction(argument, kQuote, kQuote, 1, 0, nullptr)
                          : newReduceValueFunction(argument, 0, nullptr));
    const auto info = process(q.d, c.record);
    // The reference result: the same extraction started from zeroed information. The second run
    // starts from leftovers and must tell the same.
    const Result fresh = extract(*f, c.record, info.get());
    ASSERT_EQ(fresh.answer, 0);
    // What an extraction of an enclosed value with missing fields before it leaves.
    EnclosureAnalysis analysis{1, "'", 0, "'", 0, 7, 1, 2};
    ValueExtractionInformation kept{};
    kept.bitPosition = 9;
    kept.missingFieldCount = 3;
    kept.rawStart = kStale;
    kept.rawLength = 5;
    kept.enclosureAnalysis = &analysis;
    // Large enough for the results of all these cases, so the single call must succeed without
    // asking for more room.
    unsigned char scratch[256];
    ValueSlice work{scratch, sizeof scratch};
    ValueSlice out{};
    ASSERT_EQ(f->extractValue(bytesOf(c.record), static_cast<uint32_t>(c.record.size()),
                              info.get(), work, out, kept),
              0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data), out.length), fresh.text);
    EXPECT_EQ(analysis.enclosed, fresh.analysis.enclosed);
    // The count of doubled quotes and the closing offset are compared only for a result that is
    // enclosed; otherwise just the enclosed flag has to be cleared.
    if (fresh.analysis.enclosed != 0) {
      EXPECT_EQ(analysis.doubled, fresh.analysis.doubled);
      EXPECT_EQ(analysis.closingOffset, fresh.analysis.closingOffset);
    }
    EXPECT_EQ(kept.bitPosition, 0);
    EXPECT_EQ(kept.missingFieldCount, 0);
    // Only the stale address is ruled out, because what takes its place differs between the cases.
    EXPECT_NE(kept.rawStart, kStale);
  }
}

// An argument need not write its missing fields, its raw bytes or an enclosure it has not: the
// function value tells none of them, even just after an argument that told all of them.
TEST(FunctionValues, WhatAnArgumentLeavesIsNotTold) {
  class Argument : public FieldValue {
   public:
    Argument() : FieldValue(textFormat().get()) {}
    Cloneable* clone() const override { return new Argument(*this); }
    int extractValue(const unsigned char* record, uint32_t length,
                     const ProcessedRecordInformation*, ValueSlice&, ValueSlice& value,
                     ValueExtractionInformation& extraction) const override {
      value = ValueSlice{const_cast<unsigned char*>(record), length};
      // Looks at the first byte without checking the length, so the record must not be empty. A
      // record that starts with a quote has everything told about it; any other leaves the
      // extraction information exactly as it was handed in.
      if (record[0] != '\'') return kFound;  // tells nothing beside the value
      extraction.missingFieldCount = 4;
      extraction.rawStart = record;
      extraction.rawLength = length;
      EnclosureAnalysis& a = *extraction.enclosureAnalysis;
      a = EnclosureAnalysis{1, reinterpret_cast<const char*>(record), 0, kQuote, 0,
                            static_cast<int32_t>(length - 1), 1, 0};
      return kFound;
    }
  };
  const Argument argument;
  const std::string told = "'abcdefghijk'";
  const std::string plain = "abcdefghijk";
  for (int function = 0; function < 3; ++function) {
    SCOPED_TRACE(function);
    std::unique_ptr<FunctionValue> f(
        function == 0   ? newCompressCharacterValueFunction(argument, nullptr, 0, 1, 0)
        : function == 1 ? newEncloseValueFunction(argument, kQuote, kQuote, 1, 0, nullptr)
                        : newReduceValueFunction(argument, 0, nullptr));
    // Each round uses the same function value first on the record that tells everything and then
    // on the one that tells nothing, so anything kept from the first extraction would show up in
    // the second.
    for (int round = 0; round < 2; ++round) {
      const Result first = extract(*f, told);
      ASSERT_EQ(first.answer, 0);
      EnclosureAnalysis analysis{};
      ValueExtractionInformation extraction{};
      extraction.enclosureAnalysis = &analysis;
      unsigned char scratch[256];
      ValueSlice work{scratch, sizeof scratch};
      ValueSlice out{};
      ASSERT_EQ(f->extractValue(bytesOf(plain), static_cast<uint32_t>(plain.size()), nullptr,
                                work, out, extraction),
                0);
      const std::string text(reinterpret_cast<const char*>(out.data), out.length);
      // Enclose adds its own quotes and so reports an enclosure of its own making. Compress and
      // reduce give the plain text and must report none, although the argument never said so.
      EXPECT_EQ(text, function == 1 ? "'" + plain + "'" : plain);
      EXPECT_EQ(analysis.enclosed, function == 1 ? 1 : 0);
      // The caller's information starts at zero and the argument writes nothing to it, so any
      // other value here would have come from the function itself.
      EXPECT_EQ(extraction.missingFieldCount, 0);
      EXPECT_EQ(extraction.rawStart, nullptr);
      EXPECT_EQ(extraction.rawLength, 0u);
    }
  }
}

TEST(FunctionValuesDeathTest, BrokenInvariantsStop) {
  // Compress trims characters, and a value of three bits has none, so the creator stops instead of
  // returning a function.
  std::unique_ptr<Value> bits(newBitFieldValue(0, 0, 3));
  EXPECT_DEATH(newCompressCharacterValueFunction(*bits, nullptr, 0, 1, 0),
               "101 in common/FieldHandling FunctionValueDescriptorCreator");
  const auto argument = wholeRecord();
  // Here the width is 2 while the list of pad characters is null. The default pads are accepted
  // with a width of 1 in the tests above; wider characters need a list of their own, as the
  // two-byte test passes.
  EXPECT_DEATH(newCompressCharacterValueFunction(*argument, nullptr, 0, 2, 0),
               "83 in common/FieldHandling CompressCharacterValueFunction");
}

}  // namespace TALVANE_UNITY_ID
