// The one-pass enclose and reduce of short values against the general encoder and decoder: values
// of every length from 0 to 40 with quotes at every place, each the whole of a heap block of its
// own size (a read past its end fails under the address checker); and enclose over a plain
// positional argument, read by the function value itself, against the same argument read
// through its own extraction.
#include "common/FieldHandling/EnclosedFieldScanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/FieldHandling/FieldValue.h"
#include "common/FieldHandling/FunctionValue.h"
#include "common/FieldHandling/FunctionValueDescriptorCreator.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

const char kQuote[] = "'";

// Values of length n: quotes nowhere, at every place alone, doubled at every place, at two
// places, everywhere, and random ones with many quotes.
std::vector<std::string> valuesOfLength(uint32_t n, std::mt19937& random) {
  std::vector<std::string> values = {std::string(n, 'a'), std::string(n, '\'')};
  for (uint32_t i = 0; i < n; ++i) {
    std::string one(n, 'b');
    one[i] = '\'';
    values.push_back(one);
    if (i + 1 < n) {
      std::string two = one;
      two[i + 1] = '\'';
      values.push_back(two);
    }
    std::string apart = one;
    apart[(i + n / 2) % n] = '\'';
    values.push_back(apart);
  }
  for (int k = 0; k < 20; ++k) {
    std::string v;
    for (uint32_t i = 0; i < n; ++i) {
      v.push_back(random() % 3 == 0 ? '\'' : static_cast<char>('c' + random() % 3));
    }
    values.push_back(v);
  }
  return values;
}

std::unique_ptr<unsigned char[]> inBlock(const std::string& s) {
  std::unique_ptr<unsigned char[]> block(new unsigned char[s.size()]);
  if (!s.empty()) std::memcpy(block.get(), s.data(), s.size());
  return block;
}

#if defined(__SSE2__)
TEST(ShortEnclosedValues, OnePassEncloseWritesWhatTheEncoderWrites) {
  std::mt19937 random(48);
  for (uint32_t n = kShortValueFloor; n <= kShortValueCeiling; ++n) {
    for (const std::string& v : valuesOfLength(n, random)) {
      SCOPED_TRACE(v);
      const auto value = inBlock(v);
      std::vector<unsigned char> general(2 * n + 2);
      ValueSlice work{general.data(), static_cast<uint32_t>(general.size())};
      ValueSlice encoded{};
      EnclosureAnalysis analysis{};
      ValueExtractionInformation information{};
      information.enclosureAnalysis = &analysis;
      ASSERT_EQ(encodeEnclosedField(value.get(), n, kQuote, kQuote, 1, work, encoded, information),
                0);
      // The one-pass form may write its slack past the text; the text is all that counts.
      std::unique_ptr<unsigned char[]> out(new unsigned char[2 * n + 2 + kShortValueSlack]);
      int32_t doubled = -1;
      const uint32_t length = encloseShortNarrowValue(value.get(), n, '\'', '\'', out.get(),
                                                      &doubled);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out.get()), length),
                std::string(reinterpret_cast<char*>(encoded.data), encoded.length));
      EXPECT_EQ(doubled, analysis.doubled);
    }
  }
}

// Content of any bytes between the enclosing characters: doubled quotes, a lone quote, one at
// the very end; the one-pass form and the decoder agree byte for byte.
TEST(ShortEnclosedValues, OnePassReduceGivesWhatTheDecoderGives) {
  std::mt19937 random(84);
  for (uint32_t n = kShortValueFloor; n <= kShortValueCeiling; ++n) {
    for (const std::string& content : valuesOfLength(n, random)) {
      SCOPED_TRACE(content);
      const auto field = inBlock("'" + content + "'");
      EnclosureAnalysis analysis{};
      analysis.enclosed = 1;
      analysis.closing = kQuote;
      analysis.width = 1;
      analysis.doubled = 1;
      analysis.closingOffset = static_cast<int32_t>(n + 1);
      ValueExtractionInformation information{};
      information.enclosureAnalysis = &analysis;
      std::vector<unsigned char> general(n + 1);
      ValueSlice work{general.data(), static_cast<uint32_t>(general.size())};
      ValueSlice decoded{};
      ASSERT_EQ(decodeEnclosedField(field.get(), n + 2, information, work, decoded), 0);
      std::unique_ptr<unsigned char[]> out(new unsigned char[n + kShortValueSlack]);
      const uint32_t length = reduceShortNarrowContent(field.get() + 1, n, '\'', out.get());
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out.get()), length),
                std::string(reinterpret_cast<char*>(decoded.data), decoded.length));
    }
  }
}
#endif

// A positional value the function value cannot read itself: its extraction is called.
class OpaquePositional : public PositionalFieldValue {
 public:
  using PositionalFieldValue::PositionalFieldValue;
  Cloneable* clone() const override { return new OpaquePositional(*this); }
};

struct Extracted {
  int answer;
  std::string text;
  EnclosureAnalysis analysis;
  ValueExtractionInformation information;
  int64_t rawOffset;  // of the raw bytes in the record, -1 without
};

Extracted extractFrom(const ValueDescriptor& value, const std::string& record) {
  std::vector<unsigned char> work(256);
  Extracted e{};
  ValueSlice slice{work.data(), static_cast<uint32_t>(work.size())};
  ValueSlice out{};
  e.information.enclosureAnalysis = &e.analysis;
  const auto block = inBlock(record);
  e.answer = value.extractValue(block.get(), static_cast<uint32_t>(record.size()), nullptr, slice,
                                out, e.information);
  e.text.assign(reinterpret_cast<const char*>(out.data), out.length);
  e.rawOffset = e.information.rawStart != nullptr ? e.information.rawStart - block.get() : -1;
  return e;
}

TEST(ShortEnclosedValues, APlainPositionalArgumentReadInPlaceEnclosesAsThroughItsExtraction) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateVariableChar(100, kEncodingDefaultAscii);
  std::unique_ptr<ValueFormat> variable(creator->getValueFormat());
  creator.reset(newValueFormatCreator());
  creator->designateFixedChar(12, kEncodingDefaultAscii);
  std::unique_ptr<ValueFormat> fixed(creator->getValueFormat());
  struct Case {
    const char* name;
    const ValueFormat* format;
    uint32_t offset;
  };
  const Case cases[] = {
      {"to the record's end", variable.get(), 3},
      {"fixed length, cut by the record's end", fixed.get(), 3},
      {"from the record's start", fixed.get(), 0},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Value> plain(newPositionalFieldValue(c.format, c.offset));
    const OpaquePositional* opaque = nullptr;
    std::unique_ptr<Value> wrapped;
    if (auto* p = dynamic_cast<PositionalFieldValue*>(plain.get())) {
      wrapped.reset(p->hasEnd() ? new OpaquePositional(c.format,
                                                       FixedFieldLocation(p->getStartOffset()),
                                                       FixedFieldLocation(p->getEndOffset()))
                                : new OpaquePositional(c.format,
                                                       FixedFieldLocation(p->getStartOffset())));
      opaque = static_cast<const OpaquePositional*>(wrapped.get());
    }
    ASSERT_NE(opaque, nullptr);
    std::unique_ptr<FunctionValue> direct(
        newEncloseValueFunction(*plain, kQuote, kQuote, 1, 0, nullptr));
    std::unique_ptr<FunctionValue> called(
        newEncloseValueFunction(*opaque, kQuote, kQuote, 1, 0, nullptr));
    for (uint32_t n = 0; n <= 40; ++n) {
      for (const std::string& record : valuesOfLength(n, random)) {
        SCOPED_TRACE(record);
        const Extracted a = extractFrom(*direct, record);
        const Extracted b = extractFrom(*called, record);
        EXPECT_EQ(a.answer, b.answer);
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.analysis.enclosed, b.analysis.enclosed);
        EXPECT_EQ(a.analysis.doubled, b.analysis.doubled);
        EXPECT_EQ(a.analysis.closingOffset, b.analysis.closingOffset);
        EXPECT_EQ(a.rawOffset, b.rawOffset);
        EXPECT_EQ(a.information.rawLength, b.information.rawLength);
        EXPECT_EQ(a.information.missingFieldCount, b.information.missingFieldCount);
      }
    }
  }
}

}  // namespace TALVANE_UNITY_ID
