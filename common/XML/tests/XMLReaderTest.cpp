// The reading side of the XML driver: the pull reader's items, attributes and errors, encoding
// detection and value converters (glibc's iconv as the oracle), the external-DTD parse and the
// schema compiler's list of global element declarations.
#include "common/XML/XMLAPIWrapper.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <chrono>
#include <cstdarg>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/XML/XMLSchemaComponentAccess.h"
#include "common/XML/tests/XmlTestSupport.h"

namespace TALVANE_UNITY_ID {

using xmltest::driverWrapper;

// Bytes handed to the reader through its read callback, a few at a time.
struct Source {
  std::string bytes;
  size_t at = 0;
  size_t chunk = 7;
};

int readSource(void* context, char* buffer, int length) {
  auto* source = static_cast<Source*>(context);
  size_t n = std::min({source->chunk, static_cast<size_t>(length), source->bytes.size() - source->at});
  std::memcpy(buffer, source->bytes.data() + source->at, n);
  source->at += n;
  return static_cast<int>(n);
}

struct Errors {
  std::vector<std::string> messages;
  std::vector<int> levels;
  std::vector<int> lines;
};

int keepError(void* argument, const XMLReaderError* error) {
  auto* errors = static_cast<Errors*>(argument);
  errors->messages.emplace_back(error->message);
  errors->levels.push_back(error->level);
  errors->lines.push_back(error->line);
  return error->level - 2;
}

std::string buildDir() {
  const std::string dir = std::string(TALVANE_BINARY_DIR) + "/xml_reader_test";
  std::system(("mkdir -p " + dir).c_str());
  return dir;
}

std::string writeFile(const std::string& name, const std::string& text) {
  const std::string path = buildDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

struct SchemaTexts {
  std::vector<std::string> texts;
};

void schemaMessage(void* context, const char* format, ...) {
  auto* texts = static_cast<SchemaTexts*>(context);
  va_list args;
  va_start(args, format);
  std::string text;
  for (const char* f = format; f[0] == '%' && f[1] == 's'; f += 2) text += va_arg(args, const char*);
  va_end(args);
  texts->texts.push_back(text);
}

class XMLReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wrapper = driverWrapper();
    ASSERT_NE(wrapper, nullptr) << "the XML driver was not built";
  }
  void* open(Source* source, int more = 0) {
    void* reader = wrapper->openReader(readSource, nullptr, source, nullptr, nullptr,
                                       kXmlReaderOptions | more);
    wrapper->setErrorHandler(reader, keepError, &errors);
    return reader;
  }
  // Every item of the document as "type name=value", until the read stops.
  std::vector<std::string> items(void* reader, int* last) {
    std::vector<std::string> out;
    while ((*last = wrapper->readNext(reader)) == 1) {
      const char* value = wrapper->getValue(reader);
      out.push_back(std::to_string(wrapper->getNodeType(reader)) + " " +
                    wrapper->getItemName(reader) + "=" + (value != nullptr ? value : "(null)"));
    }
    return out;
  }
  XMLAPIWrapper* wrapper = nullptr;
  Errors errors;
};

// The reader's items as it answers them on the caller's thread, and as a reader parsing ahead on
// a thread of its own answers them (parameter true).
class XMLReaderItemsTest : public XMLReaderTest, public ::testing::WithParamInterface<bool> {
 protected:
  void* open(Source* source) {
    return XMLReaderTest::open(source, GetParam() ? kXmlReaderReadAhead : 0);
  }
};

INSTANTIATE_TEST_SUITE_P(Roads, XMLReaderItemsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ReadAhead" : "InPlace");
                         });

TEST_P(XMLReaderItemsTest, ItemsOfADocumentInOrder) {
  Source source{
      "<?xml version=\"1.0\"?>\n<!-- lead -->\n<!DOCTYPE r [<!ENTITY e \"ent\">]>\n"
      "<r a=\"1\"><?pi data?>\n  <x>A&amp;&lt;&#66;&e;</x><y><![CDATA[<c>]]></y><z/></r>\n"};
  void* reader = open(&source);
  ASSERT_NE(reader, nullptr);
  int last = 0;
  const std::vector<std::string> expected = {
      "8 #comment= lead ", "10 r=(null)", "1 r=(null)", "7 pi=data", "14 #text=\n  ",
      "1 x=(null)",        "3 #text=A&<Bent", "15 x=(null)", "1 y=(null)",
      "4 #cdata-section=<c>", "15 y=(null)", "1 z=(null)", "15 r=(null)"};
  EXPECT_EQ(items(reader, &last), expected);
  EXPECT_EQ(last, 0);
  EXPECT_TRUE(errors.messages.empty());
  wrapper->closeReader(reader);
  wrapper->closeReader(nullptr);
}

// An attribute is what the reader's move to it finds: the one of that name without a prefix (a
// prefixed one of the same local name is another attribute), its value whole however the
// document spells it; "xmlns" is the default namespace declaration. Asked on the element and
// on its end tag, which is the same node to the reader.
TEST_P(XMLReaderItemsTest, AttributesAreReadAsTheMoveToThemFindsThem) {
  Source source{
      "<!DOCTYPE r [<!ENTITY e \"ent\">]>\n"
      "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><e p:id=\"prefixed\" id=\"plain\" empty=\"\" "
      "ref=\"a&amp;b&#67;&e;\" p:only=\"po\" spaced=\" x\ty \">t</e></r>"};
  void* reader = open(&source);
  ASSERT_NE(reader, nullptr);
  while (wrapper->readNext(reader) == 1 && std::string(wrapper->getItemName(reader)) != "e") {
  }
  const struct {
    const char* name;
    const char* value;  // null: no such attribute
  } cases[] = {{"id", "plain"},  {"p:id", "prefixed"}, {"empty", ""},       {"ref", "a&bCent"},
               {"only", nullptr}, {"p:only", "po"},     {"spaced", " x y "}, {"missing", nullptr},
               {"p:missing", nullptr}};
  for (int tag = 0; tag < 2; ++tag) {
    ASSERT_EQ(wrapper->getNodeType(reader), tag == 0 ? kXmlNodeElement : kXmlNodeEndElement);
    for (const auto& c : cases) {
      const char* value = wrapper->getAttribute(reader, c.name);
      if (c.value == nullptr) {
        EXPECT_EQ(value, nullptr) << c.name << " on tag " << tag;
      } else {
        EXPECT_STREQ(value, c.value) << c.name << " on tag " << tag;
      }
    }
    EXPECT_STREQ(wrapper->getItemName(reader), "e");
    while (wrapper->readNext(reader) == 1 && wrapper->getNodeType(reader) != kXmlNodeEndElement) {
    }
  }
  // The default namespace declaration, on the root's end tag.
  EXPECT_STREQ(wrapper->getItemName(reader), "r");
  EXPECT_STREQ(wrapper->getAttribute(reader, "xmlns"), "urn:d");
  EXPECT_TRUE(errors.messages.empty());
  wrapper->closeReader(reader);
}

TEST_P(XMLReaderItemsTest, AttributesEmptyElementsSkipsAndLines) {
  Source source{
      "<o xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:p=\"urn:p\">\n"
      "<i id=\"7\" p:q=\"pq\" xsi:nil=\"true\"/>\n<s><deep><er/></deep></s>\n<t>v</t></o>"};
  void* reader = open(&source);
  while (wrapper->readNext(reader) == 1 &&
         std::string(wrapper->getItemName(reader)) != "i") {
  }
  EXPECT_STREQ(wrapper->getAttribute(reader, "id"), "7");
  EXPECT_STREQ(wrapper->getAttribute(reader, "p:q"), "pq");
  EXPECT_EQ(wrapper->getAttribute(reader, "missing"), nullptr);
  // Reading an attribute leaves the reader on its element.
  EXPECT_EQ(wrapper->getNodeType(reader), kXmlNodeElement);
  EXPECT_STREQ(wrapper->getItemName(reader), "i");
  char* nil = wrapper->getAttributeNs(reader, "nil", "http://www.w3.org/2001/XMLSchema-instance");
  EXPECT_STREQ(nil, "true");
  wrapper->freeText(nil);
  EXPECT_EQ(wrapper->getAttributeNs(reader, "nil", "urn:other"), nullptr);
  wrapper->freeText(nullptr);
  EXPECT_NE(wrapper->isEmptyElement(reader), 0);
  EXPECT_EQ(wrapper->getLineNumber(reader), 2);

  while (wrapper->readNext(reader) == 1 && wrapper->getNodeType(reader) != kXmlNodeElement) {
  }
  EXPECT_STREQ(wrapper->getItemName(reader), "s");
  EXPECT_EQ(wrapper->isEmptyElement(reader), 0);
  // Past the subtree of s: the whitespace after it, then t.
  EXPECT_EQ(wrapper->skipSubtree(reader), 1);
  EXPECT_EQ(wrapper->getNodeType(reader), kXmlNodeSignificantWhitespace);
  EXPECT_EQ(wrapper->readNext(reader), 1);
  EXPECT_STREQ(wrapper->getItemName(reader), "t");
  EXPECT_STREQ(wrapper->getLocalName(reader), "t");
  EXPECT_EQ(wrapper->getNamespaceUri(reader), nullptr);
  EXPECT_EQ(wrapper->getLineNumber(reader), 4);
  wrapper->closeReader(reader);
}

TEST_P(XMLReaderItemsTest, ErrorsReachTheCallbackWithLevelAndLine) {
  Source source{"<a>\n<b>\n</a>"};
  void* reader = open(&source);
  int last = 0;
  items(reader, &last);
  EXPECT_EQ(last, -1);
  ASSERT_FALSE(errors.messages.empty());
  EXPECT_EQ(errors.levels[0], 3);
  EXPECT_EQ(errors.lines[0], 3);
  EXPECT_NE(errors.messages[0].find("mismatch"), std::string::npos) << errors.messages[0];
  wrapper->closeReader(reader);
}

// Everything the reader answers for each item, with the errors come so far and a skip past
// the subtree of every "s" element, until the read stops.
std::string trace(XMLAPIWrapper* wrapper, void* reader, const Errors& errors, bool pause = false) {
  const auto text = [](const char* t) { return std::string(t != nullptr ? t : "(null)"); };
  std::string out;
  int result = wrapper->readNext(reader);
  // A caller that stays on its first item a while lets a reader reading ahead fill its ring.
  if (pause) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (;;) {
    const int type = wrapper->getNodeType(reader);
    out += std::to_string(result) + " " + std::to_string(type) + " " +
           text(wrapper->getItemName(reader)) + " " + text(wrapper->getLocalName(reader)) + " " +
           text(wrapper->getNamespaceUri(reader)) + " [" + text(wrapper->getValue(reader)) + "] " +
           std::to_string(wrapper->getLineNumber(reader)) + " " +
           std::to_string(wrapper->isEmptyElement(reader)) + " errors " +
           std::to_string(errors.messages.size());
    if (type == kXmlNodeElement || type == kXmlNodeEndElement) {
      for (const char* name : {"a", "p:b", "b", "xmlns", "xmlns:p"}) {
        out += std::string(" ") + name + "=" + text(wrapper->getAttribute(reader, name));
      }
      char* nil =
          wrapper->getAttributeNs(reader, "nil", "http://www.w3.org/2001/XMLSchema-instance");
      out += " nil=" + text(nil);
      wrapper->freeText(nil);
    }
    out += "\n";
    if (result != 1) break;
    const bool skip = type == kXmlNodeElement && std::string(wrapper->getItemName(reader)) == "s";
    result = skip ? wrapper->skipSubtree(reader) : wrapper->readNext(reader);
  }
  // Reading on after the end answers the end again (after a failure the reader itself may move
  // on: not compared).
  if (result == 0) {
    out += "again " + std::to_string(wrapper->readNext(reader)) + " " +
           std::to_string(wrapper->getNodeType(reader)) + "\n";
  }
  for (size_t e = 0; e < errors.messages.size(); ++e) {
    out += "error " + std::to_string(errors.levels[e]) + " " + std::to_string(errors.lines[e]) +
           " " + errors.messages[e];
  }
  return out;
}

// A reader parsing ahead answers every item as the reader itself does, wherever its items fall
// into its batches (of 2048 items or 128 KiB of texts, sixteen at a time): documents whose items
// end just before, on and after a batch's end, that go round the ring (the caller waiting on its
// first item while the reader fills it), whose last item is an error or the end, with errors on
// the way and texts longer than a batch, each read a few bytes and a block at a time.
TEST_F(XMLReaderTest, AReaderReadingAheadAnswersEveryItemAsTheReaderItself) {
  const auto document = [](int elements, int comments, size_t longText, bool broken) {
    std::string d = "<?xml version=\"1.0\"?>\n";
    for (int c = 0; c < comments; ++c) d += "<!--" + std::to_string(c) + "-->";
    d += "\n<r xmlns:p=\"urn:p\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns=\"urn:d\">\n";
    for (int i = 0; i < elements; ++i) {
      const std::string n = std::to_string(i);
      if (i % 400 == 399) {
        d += "<w xmlns:q=\"a b\"/>";  // a namespace error: the reading goes on
      } else if (i % 5 == 0) {
        d += "<s a=\"" + n + "\"><deep>x<er/></deep><!--in--></s>";
      } else if (i % 7 == 0) {
        d += "<e a=\"" + n + "\" p:b=\"q&amp;" + n + "\" xsi:nil=\"true\"/>\n";
      } else if (i % 3 == 0) {
        d += "<?pi " + n + "?><t b=\"&#66;" + n + "\"><![CDATA[<" + n + ">]]></t><n a=\"\"></n>";
      } else {
        d += "<p:e a=\"&lt;" + n + "\" b=\"\">text &amp; " + n + "</p:e>\n  ";
      }
    }
    if (longText > 0) d += "<l>" + std::string(longText, 'x') + "</l>";
    d += broken ? "<a>\n</b>" : "</r>\n";
    return d;
  };
  struct Case {
    int elements;
    int comments;  // swept, one item each, to move the last items across a boundary
    size_t longText;
    bool broken;
  };
  const Case cases[] = {
      {0, 0, 0, false},      {540, 10, 0, false},   {540, 10, 0, true},
      {2180, 10, 0, false},  {2180, 10, 0, true},   {30, 0, 300 * 1024, false},
      {9000, 0, 0, false},   {9000, 0, 0, true},    {2, 0, 0, true},
  };
  for (const Case& c : cases) {
    for (int extra = 0; extra < (c.comments > 0 ? 24 : 1); ++extra) {
      for (size_t chunk : {size_t{13}, size_t{4096}}) {
        Source direct{document(c.elements, c.comments + extra, c.longText, c.broken), 0, chunk};
        Source ahead{direct.bytes, 0, chunk};
        void* plain = open(&direct);
        const std::string expected = trace(wrapper, plain, errors);
        wrapper->closeReader(plain);
        errors = Errors{};
        void* threaded = open(&ahead, kXmlReaderReadAhead);
        ASSERT_NE(threaded, nullptr);
        const std::string got = trace(wrapper, threaded, errors, c.elements >= 9000);
        // Reading on after a failure answers the failure again.
        if (c.broken) EXPECT_EQ(wrapper->readNext(threaded), -1);
        wrapper->closeReader(threaded);
        errors = Errors{};
        ASSERT_EQ(got, expected) << c.elements << " elements, " << c.comments + extra
                                 << " comments, long text " << c.longText << ", chunk " << chunk;
      }
    }
  }
}

// Texts of every length about the size libxml2's reader keeps in a text's own node (under 16
// bytes) are answered whole, as the reader itself answers them: element texts and attribute
// values of 0 to 40 bytes (one-byte and multi-byte characters), whitespace runs, texts whose
// pieces the reader joins (around a reference), CDATA, and short attribute values after a value
// longer than a batch's texts.
TEST_F(XMLReaderTest, TextsOfEveryLengthAsTheReaderItself) {
  std::string d = "<r>";
  for (int length = 0; length <= 40; ++length) {
    const std::string plain(static_cast<size_t>(length), 'a' + length % 26);
    // Two-byte (even lengths) or three-byte characters to within a character of the length.
    const std::string character = length % 2 ? "\xe2\x82\xac" : "\xc3\xa9";
    std::string wide;
    while (wide.size() + 3 <= static_cast<size_t>(length)) wide += character;
    d += "<t a=\"" + plain + "\" b=\"" + wide + "\">" + plain + "</t>";
    d += "<w>" + wide + "</w>" + std::string(static_cast<size_t>(length % 20), ' ') + "\n";
    d += "<j>" + plain.substr(0, static_cast<size_t>(length / 2)) + "&amp;" +
         plain.substr(static_cast<size_t>(length / 2)) + "</j><k>&#65;" + plain + "</k>";
    d += "<c><![CDATA[" + plain + "]]></c>";
  }
  for (size_t length : {size_t{150 * 1024}, size_t{300 * 1024}}) {
    for (const char* after : {"short", "", "fifteen bytes.."}) {
      d += "<l a=\"" + std::string(length, 'x') + "\" b=\"" + after + "\"/>";
    }
  }
  d += "</r>";
  for (size_t chunk : {size_t{5}, size_t{4096}}) {
    Source direct{d, 0, chunk};
    Source ahead{d, 0, chunk};
    void* plain = open(&direct);
    const std::string expected = trace(wrapper, plain, errors);
    wrapper->closeReader(plain);
    void* threaded = open(&ahead, kXmlReaderReadAhead);
    ASSERT_NE(threaded, nullptr);
    const std::string got = trace(wrapper, threaded, errors);
    wrapper->closeReader(threaded);
    ASSERT_EQ(got, expected) << "chunk " << chunk;
  }
  EXPECT_TRUE(errors.messages.empty());
}

// A reader parsing ahead may be closed at any item, its thread waiting for room or reading.
TEST_F(XMLReaderTest, AReaderReadingAheadClosesAtAnyItem) {
  std::string d = "<r>";
  for (int i = 0; i < 20000; ++i) d += "<e a=\"" + std::to_string(i) + "\">v</e>";
  d += "</r>";
  for (int stop : {0, 1, 2047, 2048, 9000, 60001}) {
    Source source{d, 0, 4096};
    void* reader = open(&source, kXmlReaderReadAhead);
    ASSERT_NE(reader, nullptr);
    int read = 0;
    while (read < stop && wrapper->readNext(reader) == 1) ++read;
    EXPECT_EQ(read, std::min(stop, 60002)) << stop;
    wrapper->closeReader(reader);
  }
  EXPECT_TRUE(errors.messages.empty());
}

TEST_F(XMLReaderTest, FileReaderAndDocumentTree) {
  const std::string path = writeFile("tree.xml", "<r><a>1</a><b/></r>");
  EXPECT_EQ(wrapper->openFileReader((path + ".missing").c_str(), nullptr, kXmlReaderOptions),
            nullptr);
  void* reader = wrapper->openFileReader(path.c_str(), nullptr, kXmlReaderOptions);
  ASSERT_NE(reader, nullptr);
  ASSERT_EQ(wrapper->readNext(reader), 1);
  ASSERT_NE(wrapper->expandCurrentNode(reader), nullptr);
  void* document = wrapper->getCurrentDocument(reader);
  ASSERT_NE(document, nullptr);
  wrapper->closeReader(reader);
  // The document outlives its reader: a schema parser reads it (and finds no schema there).
  XMLSchemaParser* parser = wrapper->newSchemaParser(document);
  ASSERT_NE(parser, nullptr);
  SchemaTexts texts;
  wrapper->setSchemaErrorHandlers(parser, schemaMessage, nullptr, &texts);
  EXPECT_EQ(wrapper->parseSchema(parser), nullptr);
  EXPECT_FALSE(texts.texts.empty());
  wrapper->freeSchemaParser(parser);
  wrapper->freeDocument(document);
  wrapper->freeDocument(nullptr);
}

TEST_F(XMLReaderTest, DetectedAndDeclaredEncodings) {
  struct Case {
    std::string bytes;
    int code;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF<r/>", kXmlEncodingUtf8},
      {"<?xml version=\"1.0\"?><r/>", kXmlEncodingUtf8},
      {"<r/>", kXmlEncodingNone},
      {std::string("\xFF\xFE<\0r\0", 6), kXmlEncodingUtf16LE},
      {std::string("\xFE\xFF\0<\0r", 6), kXmlEncodingUtf16BE},
      {std::string("<\0?\0", 4), kXmlEncodingUtf16LE},
      {"\x4C\x6F\xA7\x94", kXmlEncodingEbcdic},
      {std::string("\0\0\0<", 4), 5},  // UTF-32 big-endian: no code the extraction takes
      {"<", kXmlEncodingNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrapper->detectEncoding(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                      static_cast<int>(c.bytes.size())),
              c.code)
        << c.bytes;
  }

  struct Declared {
    const char* document;
    const char* name;
  };
  const Declared declared[] = {
      {"<?xml version=\"1.0\" encoding=\"iso-latin-1\"?><r/>", "iso-latin-1"},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?><r/>", "utf-8"},
      {"<?xml version=\"1.0\"?><r/>", nullptr},
      {"<r/>", nullptr},
  };
  for (const Declared& d : declared) {
    Source source{d.document};
    void* reader = open(&source);
    ASSERT_EQ(wrapper->readNext(reader), 1);
    const char* name = wrapper->getDeclaredEncoding(reader);
    if (d.name == nullptr) {
      EXPECT_EQ(name, nullptr) << d.document;
    } else {
      EXPECT_STREQ(name, d.name) << d.document;
    }
    wrapper->closeReader(reader);
  }
}

// The text in the encoding as glibc's iconv gives it, unencodable characters as "?".
std::string iconvOracle(const std::string& text, const char* encoding) {
  iconv_t cd = iconv_open(encoding, "UTF-8");
  std::string out;
  char* in = const_cast<char*>(text.data());
  size_t left = text.size();
  while (left > 0) {
    char buffer[64];
    char* o = buffer;
    size_t room = sizeof buffer;
    const size_t r = iconv(cd, &in, &left, &o, &room);
    out.append(buffer, static_cast<size_t>(o - buffer));
    if (r == static_cast<size_t>(-1) && errno == EILSEQ) {
      char q[8];
      char* qi = const_cast<char*>("?");
      size_t ql = 1;
      char* qo = q;
      size_t qr = sizeof q;
      iconv(cd, &qi, &ql, &qo, &qr);
      out.append(q, static_cast<size_t>(qo - q));
      const int skip = (static_cast<unsigned char>(*in) >= 0xF0)   ? 4
                       : (static_cast<unsigned char>(*in) >= 0xE0) ? 3
                                                                    : 2;
      in += skip;
      left -= static_cast<size_t>(skip);
    }
  }
  iconv_close(cd);
  return out;
}

std::string convert(XMLAPIWrapper* wrapper, void* converter, const std::string& text,
                    unsigned int room) {
  std::vector<unsigned char> storage(room + 4, 0xAA);
  XMLTextBuffer output{storage.data(), 0, room, 2};
  XMLTextBuffer input{reinterpret_cast<unsigned char*>(const_cast<char*>(text.data())),
                      static_cast<unsigned int>(text.size()),
                      static_cast<unsigned int>(text.size()), 2};
  EXPECT_EQ(wrapper->convertText(converter, &output, &input), 0);
  EXPECT_LE(output.used, room);
  // Nothing past the room is touched.
  for (unsigned int i = room; i < room + 4; ++i) EXPECT_EQ(storage[i], 0xAA);
  return std::string(reinterpret_cast<char*>(storage.data()), output.used);
}

TEST_F(XMLReaderTest, ConvertersAgreeWithIconv) {
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC 5 \xF0\x9F\x98\x80!";
  for (const char* encoding : {"UTF-16LE", "UTF-16BE", "ISO-8859-1", "windows-1252", "ASCII"}) {
    void* converter = wrapper->findEncodingConverter(encoding);
    ASSERT_NE(converter, nullptr) << encoding;
    EXPECT_EQ(convert(wrapper, converter, text, 200), iconvOracle(text, encoding)) << encoding;
    wrapper->closeEncodingConverter(converter);
  }
  EXPECT_EQ(wrapper->findEncodingConverter("no-such-encoding"), nullptr);
  wrapper->closeEncodingConverter(nullptr);
  XMLTextBuffer none{nullptr, 0, 0, 2};
  EXPECT_EQ(wrapper->convertText(nullptr, &none, &none), -1);
}

TEST_F(XMLReaderTest, ConversionStopsAtTheRoomOnACharacterBoundary) {
  const std::string text = "ab\xC3\xBC" "cd";
  struct Case {
    const char* encoding;
    unsigned int room;
    std::string expected;
  };
  const Case cases[] = {
      {"UTF-16LE", 5, std::string("a\0b\0", 4)},
      {"UTF-16LE", 6, std::string("a\0b\0\xFC\0", 6)},
      {"ISO-8859-1", 3, "ab\xFC"},
      {"windows-1252", 2, "ab"},
      {"UTF-16BE", 1, ""},
  };
  for (const Case& c : cases) {
    void* converter = wrapper->findEncodingConverter(c.encoding);
    EXPECT_EQ(convert(wrapper, converter, text, c.room), c.expected)
        << c.encoding << " " << c.room;
    wrapper->closeEncodingConverter(converter);
  }
}

TEST_F(XMLReaderTest, ExternalDtdDeclarations) {
  const std::string good = writeFile(
      "good.dtd",
      "<!ELEMENT orders (order*)>\n<!ELEMENT order (customer, amount?)>\n"
      "<!ATTLIST order id CDATA #REQUIRED>\n<!ELEMENT customer (#PCDATA)>\n"
      "<!ELEMENT amount EMPTY>\n");
  // Room for libxml2's handler record, filled with the defaults of SAX version 2.
  alignas(16) unsigned char handler[1024] = {};
  wrapper->initSaxHandler(handler, 2);
  void* dtd = wrapper->parseExternalDtd(handler, nullptr, good.c_str());
  ASSERT_NE(dtd, nullptr);
  EXPECT_NE(wrapper->getElementDeclaration(dtd, "order"), nullptr);
  EXPECT_NE(wrapper->getElementDeclaration(dtd, "amount"), nullptr);
  EXPECT_EQ(wrapper->getElementDeclaration(dtd, "none"), nullptr);
  wrapper->freeDtd(dtd);
  wrapper->freeDtd(nullptr);
  EXPECT_EQ(wrapper->parseExternalDtd(handler, nullptr, (good + ".missing").c_str()), nullptr);
}

TEST_F(XMLReaderTest, SchemaCompilerListsGlobalElementsInDocumentOrder) {
  struct Case {
    const char* schema;
    std::vector<std::string> globals;  // empty with compiles false
    bool compiles;
  };
  const Case cases[] = {
      {"<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:x'>"
       "<xs:element name='c' type='xs:int'/><xs:complexType name='t'/>"
       "<xs:element name='a' type='xs:string'/><xs:simpleType name='s'>"
       "<xs:restriction base='xs:string'/></xs:simpleType><xs:element name='b'/></xs:schema>",
       {"c", "a", "b"}, true},
      {"<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
       "<xs:element name='z'/><xs:attribute name='q'/></xs:schema>",
       {"z"}, true},
      {"<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
       "<xs:element name='z' type='undefinedType'/></xs:schema>",
       {}, false},
  };
  for (const Case& c : cases) {
    const std::string path = writeFile("schema.xsd", c.schema);
    void* reader = wrapper->openFileReader(path.c_str(), nullptr, kXmlReaderOptions);
    ASSERT_EQ(wrapper->readNext(reader), 1);
    ASSERT_NE(wrapper->expandCurrentNode(reader), nullptr);
    void* document = wrapper->getCurrentDocument(reader);
    XMLSchemaParser* parser = wrapper->newSchemaParser(document);
    ASSERT_NE(parser, nullptr);
    SchemaTexts texts;
    wrapper->setSchemaErrorHandlers(parser, schemaMessage, schemaMessage, &texts);
    void* schema = wrapper->parseSchema(parser);
    EXPECT_EQ(schema != nullptr, c.compiles) << c.schema;
    std::vector<std::string> names;
    for (int i = 0; i < parser->globalCount; ++i) {
      names.emplace_back(getElementName(getGlobalComponent(parser, i)));
    }
    EXPECT_EQ(names, c.globals);
    EXPECT_EQ(texts.texts.empty(), c.compiles);
    wrapper->freeSchema(schema);
    wrapper->freeSchemaParser(parser);
    wrapper->closeReader(reader);
    wrapper->freeDocument(document);
  }
}

}  // namespace TALVANE_UNITY_ID
