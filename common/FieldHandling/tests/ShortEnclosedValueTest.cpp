// The one-pass enclose and reduce of short values against the general encoder and decoder: values
// of every length from 0 to 40 with quotes at every place, each the whole of a heap block of its
// own size (a read past its end fails under the address checker); reduce of an argument that
// tells its enclosure against its general transformation; and enclose over a plain positional
// argument, read by the function value itself, against the same argument read through its own
// extraction.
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
// An argument that hands out a text with the enclosure analysis it was given, as an enclosed
// delimited field of another kind would.
class TellsItsEnclosure : public FieldValue {
 public:
  TellsItsEnclosure(const ValueFormat* format, const EnclosureAnalysis& analysis)
      : FieldValue(format), analysis_(analysis) {}
  Cloneable* clone() const override { return new TellsItsEnclosure(*this); }
  int extractValue(const unsigned char* record, uint32_t length, const ProcessedRecordInformation*,
                   ValueSlice&, ValueSlice& value,
                   ValueExtractionInformation& extraction) const override {
    value = ValueSlice{const_cast<unsigned char*>(record), length};
    if (analysis_.enclosed != 0) *extraction.enclosureAnalysis = analysis_;
    return kFound;
  }

 private:
  EnclosureAnalysis analysis_;
};

// Reduce of an argument that tells its own enclosure (the caller's information lent to it, the
// usual values taken in one pass) gives what its general transformation gives for the same text
// and analysis, in every work area it is given and grows: sound analyses and ones that are not
// (no doubled characters told, wider characters, no closing character, an opening before the
// text or after blanks, a closing beyond the text, before the opening, or at its end).
TEST(ShortEnclosedValues, ReduceOfAToldEnclosureGivesWhatItsTransformationGives) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateVariableChar(100, kEncodingDefaultAscii);
  std::unique_ptr<ValueFormat> format(creator->getValueFormat());
  struct Case {
    const char* name;
    int32_t enclosed;
    int32_t openingOffset;  // from the content's start: -1 for an opening before it
    int32_t closingShift;   // the closing offset from the content's end
    int32_t width;
    int32_t doubled;  // -1: the count of the content's doubled quotes
    bool closing;
    std::string lead;  // bytes before the opening quote
  };
  const Case cases[] = {
      {"sound", 1, 0, 0, 1, -1, true, ""},
      {"no doubled quote told", 1, 0, 0, 1, 0, true, ""},
      {"width 0", 1, 0, 0, 0, -1, true, ""},
      {"two-byte width", 1, 0, 0, 2, -1, true, ""},
      {"no closing character", 1, 0, 0, 1, -1, false, ""},
      {"blanks before the opening", 1, 2, 0, 1, -1, true, "  "},
      {"opening before the text", 1, -1, 0, 1, -1, true, ""},
      {"opening far before the text", 1, -9, 0, 1, -1, true, ""},
      {"closing beyond the text", 1, 0, 5, 1, -1, true, ""},
      {"closing before the end", 1, 0, -3, 1, -1, true, ""},
      {"closing before the opening", 1, 0, -40, 1, -1, true, ""},
      {"open to the end", 1, 0, 1, 1, -1, true, ""},
      {"not enclosed", 0, 0, 0, 1, 0, true, ""},
  };
  std::mt19937 random(17);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t n = kShortValueFloor - 2; n <= kShortValueCeiling + 2; ++n) {
      for (const std::string& content : valuesOfLength(n, random)) {
        SCOPED_TRACE(content);
        const std::string text = c.lead + "'" + content + "'";
        const auto length = static_cast<uint32_t>(text.size());
        int32_t doubled = c.doubled;
        if (doubled < 0) {
          doubled = 0;
          for (size_t k = 0; k + 1 < content.size(); ++k) {
            if (content[k] == '\'' && content[k + 1] == '\'') {
              ++doubled;
              ++k;
            }
          }
        }
        const auto contentStart = static_cast<int32_t>(c.lead.size()) + 1;
        const EnclosureAnalysis told{c.enclosed,
                                     c.lead.size() < text.size() ? text.data() + c.lead.size()
                                                                 : text.data(),
                                     c.openingOffset < 0 ? c.openingOffset
                                                         : contentStart - 1,
                                     c.closing ? kQuote : nullptr,
                                     c.closingShift > 0 ? 1 : 0,
                                     contentStart + static_cast<int32_t>(n) + c.closingShift,
                                     c.width,
                                     doubled};
        const auto block = inBlock(text);
        // The general transformation of the same text and analysis.
        EnclosureAnalysis toldCopy = told;
        ValueExtractionInformation toldInformation{};
        toldInformation.enclosureAnalysis = &toldCopy;
        const ValueSlice argument{block.get(), length};
        const TellsItsEnclosure field(format.get(), told);
        std::unique_ptr<FunctionValue> reduce(newReduceValueFunction(field, 0, nullptr));
        std::vector<unsigned char> big(512);
        ValueSlice bigWork{big.data(), static_cast<uint32_t>(big.size())};
        ValueSlice expected{};
        EnclosureAnalysis expectedAnalysis{};
        ValueExtractionInformation expectedInformation{};
        expectedInformation.enclosureAnalysis = &expectedAnalysis;
        ASSERT_EQ(reduce->transformValue(argument, toldInformation, bigWork, expected,
                                         expectedInformation),
                  0);
        const std::string want(reinterpret_cast<const char*>(expected.data), expected.length);
        // Work areas from none upwards, grown as asked: the result's share (half) just too
        // small for the one-pass copy, just large enough, and more.
        const uint32_t share = 2 * (n + kShortValueSlack);
        for (const uint32_t size : {0u, length, 2 * length, share - 2, share - 1, share, 512u}) {
          std::vector<unsigned char> area(size);
          ValueSlice work{area.data(), size};
          int answer = 1;
          ValueSlice out{};
          EnclosureAnalysis analysis{1, "'", 0, "'", 0, 7, 1, 2};
          ValueExtractionInformation extraction{9, 3, &analysis, nullptr, nullptr, 5, nullptr};
          for (int tries = 0; tries < 12 && answer == 1; ++tries) {
            answer = reduce->extractValue(block.get(), length, nullptr, work, out, extraction);
            if (answer == 1) {
              ASSERT_GT(work.length, area.size());
              area.assign(work.length, 0);
              work = ValueSlice{area.data(), static_cast<uint32_t>(area.size())};
            }
          }
          ASSERT_EQ(answer, 0) << size;
          EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data), out.length), want)
              << size;
          EXPECT_EQ(analysis.enclosed, 0);
          EXPECT_EQ(extraction.bitPosition, 0);
          EXPECT_EQ(extraction.missingFieldCount, 0);
        }
      }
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
