// The engine's Unicode converter: conversions, growth, the messages of failed conversions.
#include "engine/conversions/UnicodeConverterOfVarnholt.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/api/tests/CallHarness.h"

namespace {

// Runs the converter inside mapped calls, where its memory and the messages of failed conversions
// belong to an invocation. A converter is first given its two encodings, by one of the set-up
// calls or by separate source and target setters, and then converts or is checked. Results come
// back as a pointer and a length, so the tests copy the bytes into strings while the call is still
// running. Expectations follow after the call, and each test ends the invocations it opened.
TEST(UnicodeConverterOfVarnholt, ConvertsAndGrows) {
  int handle = 0;
  std::string out;
  int32_t limitAfter = 0;
  EncodingEnum asciiTarget = 0, asciiSource = 0;
  CallOutcome outcome = callMapped(
      [&](StateRecord*) {
        UnicodeConverterOfVarnholt* converter = unicode_converter_new();
        // The length limit starts at 0 here, so the conversion below can succeed only if the
        // converter enlarges its buffer.
        converter->setUpByEncodings(kEncodingUtf16LE, 0, kEncodingUtf8, 0, 0, false, 0, false);
        std::u16string wide(3000, u'x');
        // This character takes two bytes in UTF-8 and the other 2999 take one each, which gives
        // the 3001 bytes expected below.
        wide[0] = u'\u00e4';
        const char* result;
        int32_t length;
        // The source length is in bytes: 3000 units make 6000. The limit expected afterwards,
        // 12000, is twice that.
        ASSERT_TRUE(converter->convert(reinterpret_cast<const char*>(wide.data()),
                                       wide.size() * 2, &result, &length));
        out.assign(result, length);
        limitAfter = converter->getLengthLimit();

        UnicodeConverterOfVarnholt plain;
        plain.setSourceByEncoding(kEncodingAscii, 0);
        plain.setTargetByEncoding(kEncodingAscii, 0);
        // The two getters differ for the same argument: the source keeps kEncodingAscii, while the
        // target reads back as kEncodingDefaultAscii.
        asciiSource = plain.getSourceEncoding();
        asciiTarget = plain.getTargetEncoding();
      },
      StatePair{0, 7}, &handle);
  EXPECT_EQ(outcome.result.errorNumber, 0) << outcome.result.text;
  EXPECT_EQ(out.size(), 3001u);
  EXPECT_EQ(out.substr(0, 3), "\xC3\xA4x");
  EXPECT_EQ(limitAfter, 12000);
  EXPECT_EQ(asciiSource, kEncodingAscii);
  EXPECT_EQ(asciiTarget, kEncodingDefaultAscii);
  endAllInvocations();
}

TEST(UnicodeConverterOfVarnholt, InvalidUtf8FieldGivesMessage83) {
  int handle = 0;
  int resultCode = 0;
  // Starts at -1 so that the 0 expected below proves that the failed conversion set the length.
  int32_t length = -1;
  CallOutcome outcome = callMapped(
      [&](StateRecord*) {
        UnicodeConverterOfVarnholt* converter = unicode_converter_new();
        ASSERT_TRUE(converter->setUpWithCheck(kEncodingUtf8, 0, kEncodingUtf16LE, 0, 16, false, 0,
                                              false, nullptr));
        const char* result;
        // C0 80 is an overlong form of U+0000, which UTF-8 forbids. The 5 passed here is the
        // position that the message text must name.
        converter->convertField(nullptr, 0, 5, "\xC0\x80", 2, &result, &length, &resultCode);
      },
      StatePair{0, 7}, &handle);
  EXPECT_EQ(resultCode, 2);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(outcome.result.errorNumber, 1083) << outcome.result.text;
  EXPECT_NE(std::string(outcome.result.text).find("as UTF-8 at position 5"), std::string::npos)
      << outcome.result.text;
  endAllInvocations();
}

TEST(UnicodeConverterOfVarnholt, RoundTripRefusesLostCharacters) {
  int handle = 0;
  // Both flags start opposite to what is expected, so a body that never ran would fail the test.
  bool kept = false, lost = true;
  std::string forward;
  callMapped(
      [&](StateRecord*) {
        char* result;
        int32_t length;
        // The four bytes are three characters, 'a', 'b' and U+00E4, and become six bytes of
        // UTF-16BE.
        kept = roundTripConvert(0, kEncodingUtf8, 0, kEncodingUtf16BE, "ab\xC3\xA4", 4, &result,
                                &length);
        if (kept) forward.assign(result, length);
        // E2 82 AC is the euro sign, which ASCII lacks, so converting back cannot give the source
        // again and the call must answer false.
        lost = roundTripConvert(0, kEncodingUtf8, 0, kEncodingAscii, "\xE2\x82\xAC", 3, &result,
                                &length);
      },
      StatePair{0, 7}, &handle);
  EXPECT_TRUE(kept);
  // The explicit length is needed because the text begins with a zero byte, where a plain C string
  // would end.
  EXPECT_EQ(forward, std::string("\0a\0b\0\xE4", 6));
  EXPECT_FALSE(lost);
  endAllInvocations();
}

TEST(UnicodeConverterOfVarnholt, ACopyConvertsOnItsOwnAfterTheOriginalIsReleased) {
  int handle = 0;
  std::string fromCopy;
  int32_t copyLimit = 0, copySize = 0, originalSize = 0;
  const char* copyBuffer = nullptr;
  const char* originalBuffer = nullptr;
  CallOutcome outcome = callMapped(
      [&](StateRecord*) {
        UnicodeConverterOfVarnholt* original = unicode_converter_new();
        original->setUpByEncodings(kEncodingUtf8, 0, kEncodingUtf16BE, 0, 8, true, 0, false);
        const char* result;
        int32_t length;
        ASSERT_TRUE(original->convert("ab", 2, &result, &length));
        // Kept for comparing addresses only; the buffer must not be read once the original is
        // released.
        originalBuffer = result;
        originalSize = original->getBufferSize();
        UnicodeConverterOfVarnholt* copy = unicode_converter_copy(original);
        // The original goes before the copy is used, so a copy that leaned on the original's
        // buffer would not pass unnoticed.
        unicode_converter_release(original);
        ASSERT_TRUE(copy->convert("\xC3\xA4", 2, &result, &length));
        fromCopy.assign(result, length);
        copyBuffer = result;
        copyLimit = copy->getLengthLimit();
        copySize = copy->getBufferSize();
        unicode_converter_release(copy);
      },
      StatePair{0, 7}, &handle);
  EXPECT_EQ(outcome.result.errorNumber, 0) << outcome.result.text;
  EXPECT_EQ(fromCopy, std::string("\0\xE4", 2));
  EXPECT_EQ(copyLimit, 8);
  // The copy takes over the limit of 8 and the buffer size, but the address below must differ.
  EXPECT_EQ(copySize, originalSize);
  EXPECT_NE(copyBuffer, originalBuffer);
  endAllInvocations();
}

TEST(UnicodeConverterOfVarnholt, TypesAllowedForTheSystemCheck) {
  int handle = 0;
  bool text = false, largeObject = false;
  callMapped(
      [&](StateRecord*) {
        UnicodeConverterOfVarnholt converter;
        converter.setSourceByEncoding(kEncodingUtf8, 0);
        converter.setTargetByEncoding(kEncodingLocal, 0);
        text = converter.checkConversionForTypes(nullptr);
        UnicodeConverterOfVarnholt object;
        // Type 21 is a large object. It is accepted here because the other side is the locale's
        // encoding; the first death test below changes only that.
        object.setSource(21, nullptr);
        object.setTargetByEncoding(kEncodingLocal, 0);
        largeObject = object.checkConversionForTypes(nullptr);
      },
      StatePair{0, 7}, &handle);
  EXPECT_TRUE(text);
  EXPECT_TRUE(largeObject);
  endAllInvocations();
  // A large object converted between two encodings neither of which is the locale's, and a
  // number as the source, are programming errors.
  EXPECT_DEATH(
      {
        UnicodeConverterOfVarnholt converter;
        converter.setSource(21, nullptr);
        converter.setTargetByEncoding(kEncodingUtf16LE, 0);
        converter.checkConversionForTypes(nullptr);
      },
      "6 in UnicodeConverterOfVarnholt");
  // The type of the source alone is enough to stop the process: no target is set, and the number
  // in the output is 7 instead of 6.
  EXPECT_DEATH(
      {
        UnicodeConverterOfVarnholt converter;
        converter.setSource(6, nullptr);
        converter.checkConversionForTypes(nullptr);
      },
      "7 in UnicodeConverterOfVarnholt");
}

}  // namespace
