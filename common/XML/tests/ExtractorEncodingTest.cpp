// The encoding of an XML source: the decision from the first bytes and the declaration, the
// warnings against the task's file encoding, the records' encoding and the value converter
// (glibc's iconv as the oracle of the converted values).
#include "common/XML/Extractor.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/XML/tests/ExtractorTestSupport.h"

namespace TALVANE_UNITY_ID {

using xmltest::KeepingNotifier;
using xmltest::Opened;

std::string utf16le(const std::string& ascii, bool bom) {
  std::string out = bom ? std::string("\xFF\xFE", 2) : std::string();
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

std::string utf32be(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += std::string(3, '\0');
    out += c;
  }
  return out;
}

std::string declared(const std::string& name) {
  return "<?xml version=\"1.0\" encoding=\"" + name + "\"?>\n<r>x</r>\n";
}

TEST(ExtractorEncoding, DecisionTableAndSourceChecks) {
  struct Case {
    std::string bytes;
    int sourceEncoding;
    bool failed;
    std::string name;         // encodingName after the decision
    int records;              // record encoding (when not failed)
    std::vector<int> warnings;
  };
  const Case cases[] = {
      // No declaration: UTF-8, even when the task says LOCAL.
      {"<r>x</r>", kEncodingLocal, false, "UTF-8", kEncodingUtf8, {2533}},
      {"<r>x</r>", kEncodingUtf8, false, "UTF-8", kEncodingUtf8, {}},
      {"<?xml version=\"1.0\"?><r/>", kEncodingDefaultAscii, false, "UTF-8", kEncodingUtf8, {}},
      // A UTF-8 document read as ASCII: 2532 only.
      {declared("utf-8"), kEncodingAscii, false, "UTF-8", kEncodingUtf8, {2532}},
      {declared("Utf8"), kEncodingUtf8, false, "UTF-8", kEncodingUtf8, {}},
      // Outside the alias table: the locale's encoding, 2535 naming the declared name.
      {declared("windows-1252"), kEncodingLocal, false, "windows-1252", kEncodingLocal, {2535}},
      {declared("windows-1252"), kEncodingUtf8, false, "windows-1252", kEncodingLocal,
       {2535, 2533}},
      {declared("iso-latin-1"), kEncodingAscii, false, "iso-latin-1", kEncodingAscii, {}},
      {declared("ISO-8859-1"), kEncodingUtf8, false, "ISO-8859-1", kEncodingAscii, {2533}},
      {declared("US-ASCII"), kEncodingUtf8, false, "US-ASCII", kEncodingAscii, {}},
      {declared("US-ASCII"), kEncodingAscii, false, "US-ASCII", kEncodingAscii, {}},
      {declared("US-ASCII"), kEncodingUtf16, false, "US-ASCII", kEncodingAscii, {2533}},
      // UTF-16 little-endian with its byte-order mark.
      {utf16le(declared("UTF-16"), true), kEncodingUtf16LE, false, "UTF-16LE", kEncodingUtf16LE,
       {}},
      {utf16le(declared("utf-16le"), true), kEncodingUtf16, false, "UTF-16LE", kEncodingUtf16LE,
       {2533}},
      {utf16le("<r>x</r>", true), kEncodingAscii, false, "UTF-16LE", kEncodingUtf16LE, {2532}},
      // Contradictions and encodings records cannot be made in.
      {utf16le(declared("UTF-8"), true), kEncodingUtf8, true, "", 0, {}},
      {utf16le(declared("UTF-16BE"), true), kEncodingUtf8, true, "", 0, {}},
      {utf32be("<r>x</r>"), kEncodingUtf8, true, "", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Opened opened(c.bytes);
    Extractor& extractor = opened.extractor;
    EXPECT_EQ(!extractor.isReaderOk(), c.failed);
    if (c.failed) continue;
    EXPECT_EQ(extractor.getEncodingName(), c.name);
    EXPECT_EQ(extractor.getRecordEncoding(), c.records);
    KeepingNotifier notifier;
    EXPECT_TRUE(extractor.checkSourceEncoding(c.sourceEncoding, &notifier));
    EXPECT_EQ(notifier.numbers(), c.warnings);
  }
}

TEST(ExtractorEncoding, ByteOrderMarkAgainstTheDeclaration) {
  // A UTF-16LE byte-order mark under encoding="UTF-8": the reader reads on, the decision fails
  // the document with the mark inconsistent (2440 with 2534 at the caller).
  Opened bom(utf16le(declared("UTF-8"), true));
  EXPECT_FALSE(bom.extractor.isReaderOk());
  EXPECT_FALSE(bom.extractor.isBomConsistent());
  EXPECT_EQ(bom.extractor.getEncodingName(), "UTF-16LE");
  // 8-bit bytes declared UTF-16: the reader itself refuses them first.
  Opened eightBit(declared("UTF-16"));
  EXPECT_FALSE(eightBit.extractor.isReaderOk());
  BasicExceptionMessage* message = BasicExceptionMessage::create(2440, "doc.xml", 3);
  eightBit.extractor.attachReaderErrors(message);
  EXPECT_GE(message->getChainedMessageCount(), 1);
  delete message;
}

TEST(ExtractorEncoding, UnsupportedEncodingIsAUserErrorWithItsReason) {
  Opened opened(utf32be("<r>x</r>"));
  EXPECT_FALSE(opened.extractor.isReaderOk());
  BasicExceptionMessage* message = BasicExceptionMessage::create(2440, "doc.xml", 3);
  opened.extractor.attachReaderErrors(message);
  ASSERT_GE(message->getChainedMessageCount(), 1);
  const ExceptionMessage* last = message->getChainedMessage(message->getChainedMessageCount() - 1);
  EXPECT_EQ(last->getMessageNumber(), 2436);
  EXPECT_NE(last->getArgument(0).find("not supported"), std::string::npos) << last->getArgument(0);
  delete message;
}

std::string iconvFromUtf8(const std::string& text, const char* encoding) {
  iconv_t cd = iconv_open(encoding, "UTF-8");
  std::string out(text.size() * 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t left = text.size();
  char* o = out.data();
  size_t room = out.size();
  iconv(cd, &in, &left, &o, &room);
  iconv_close(cd);
  out.resize(out.size() - room);
  return out;
}

TEST(ExtractorEncoding, ValueConverterFollowsTheDocument) {
  const std::string value = "Gr\xC3\xBC\xC3\x9F" "e";
  struct Case {
    std::string bytes;
    const char* oracle;  // null: values stay UTF-8
  };
  const Case cases[] = {
      {"<r/>", nullptr},
      {declared("US-ASCII"), nullptr},
      {utf16le("<r/>", true), "UTF-16LE"},
      {declared("ISO-8859-1"), "ISO-8859-1"},
      {declared("windows-1252"), "windows-1252"},
  };
  XMLAPIWrapper* wrapper = xmltest::driverWrapper();
  for (const Case& c : cases) {
    Opened opened(c.bytes);
    ASSERT_TRUE(opened.extractor.isReaderOk()) << c.bytes;
    void* converter = opened.extractor.openValueConverter();
    EXPECT_EQ(converter == nullptr, c.oracle == nullptr) << c.bytes;
    if (converter == nullptr) continue;
    unsigned char storage[64];
    XMLTextBuffer out{storage, 0, sizeof storage, 2};
    XMLTextBuffer in{reinterpret_cast<unsigned char*>(const_cast<char*>(value.data())),
                     static_cast<unsigned int>(value.size()),
                     static_cast<unsigned int>(value.size()), 2};
    wrapper->convertText(converter, &out, &in);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(storage), out.used),
              iconvFromUtf8(value, c.oracle));
    wrapper->closeEncodingConverter(converter);
  }
}

}  // namespace TALVANE_UNITY_ID
