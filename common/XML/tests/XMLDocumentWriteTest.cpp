// Writing XML targets through the document: the exact bytes of a small layout, the encodings
// (checked against iconv), the refusal of UTF-32, and the warnings and replacements of bad
// values.
#include "common/XML/XMLDocument.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/ResourceInterlude/MessageCatalogue.h"
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"
#include "common/XML/Element.h"
#include "common/XML/ElementAttribute.h"
#include "common/XML/ElementChildren.h"
#include "common/XML/XMLDocumentLayout.h"
#include "common/XML/XMLType.h"
#include "common/XML/tests/XmlTestSupport.h"

namespace TALVANE_UNITY_ID {

using xmltest::KeepingNotifier;
using xmltest::Records;
using xmltest::Sink;

// type is the bare number of an XMLType. Callers pass 1 for text and 3 for the quantity, which
// gets a number format.
Element* textElement(const std::string& name, int type, bool nillable) {
  auto* element = new Element(name, nillable, nullptr);
  element->setContentKind(kContentText);
  element->setType(new XMLType(type));
  return element;
}

// Root orders, repeating record order with a required attribute id, then item (text) and qty
// (a nillable number): the layout of the write program's worked example.
XMLDocumentLayoutImp* ordersLayout(XMLExecutionEnvironment* environment) {
  auto* order = new Element("order", false, nullptr);
  order->setContentKind(kContentElements);
  auto* id = new ElementAttribute("id", false, false, "", "", false);
  id->setType(new XMLType(kXmlTypeString));
  // Attribute and element are linked in both directions by hand: the parent is set here and the
  // attribute is added to the element on the next line.
  id->setParent(order);
  order->addAttribute(id);
  order->setChildren(new ElementChildren(new ElementChildren(textElement("item", 1, false)),
                                         new ElementChildren(textElement("qty", 3, true)),
                                         kGroupSequence));
  auto* root = new Element("orders", false, nullptr);
  root->setContentKind(kContentElements);
  root->setChildren(ElementChildren::makeZeroOrMore(new ElementChildren(order)));
  auto* layout = new XMLDocumentLayoutImp(environment, false);
  // The tree has to be complete by now, since the fields looked up by path below are the ones made
  // from it.
  layout->buildFromElementTree(root);
  // With kind 2 the root's start tag carries the schema-instance namespace, as in kRootStart;
  // buildRecordLayout uses kind 1 and gets a bare root tag.
  layout->setMetadataKind(2);
  KeepingNotifier notifier;
  // The ids follow the columns of the "TTIT" records: id 1, item 2, qty's indicator 3, qty 4. An
  // indicator of 0 means that the leaf has none.
  struct Leaf {
    const char* path;
    int id;
    int indicator;
    bool number;
  };
  for (const Leaf& leaf : {Leaf{"orders^order^id", 1, 0, false},
                           Leaf{"orders^order^item", 2, 0, false},
                           Leaf{"orders^order^qty", 4, 3, true}}) {
    XMLDocumentField* field = layout->findFieldByPath(leaf.path);
    EXPECT_NE(field, nullptr) << leaf.path;
    field->setValueId(new CustomValueId(leaf.id));
    if (leaf.indicator != 0) field->setNullIndicatorValueId(new CustomValueId(leaf.indicator));
    field->setValueFormat(leaf.number ? xmltest::numberFormat() : xmltest::textFormat(), &notifier);
  }
  EXPECT_TRUE(notifier.messages.empty());
  return layout;
}

// When encodingTaken is false nothing was opened or written, so bytes is empty and messages holds
// the refusal.
struct Written {
  std::string bytes;
  std::vector<xmltest::Message> messages;
  bool encodingTaken;
};

// Writes the records (id, item, qty indicator, qty) in the encoding through the document API.
Written writeOrders(const std::vector<std::vector<std::string>>& rows, int encoding) {
  // Declared first and so destroyed last, because the layout and the document both take its
  // address.
  xmltest::Environment environment(false);
  std::unique_ptr<XMLDocumentLayoutImp> layout(ordersLayout(&environment));
  Records records("TTIT");
  for (const auto& row : rows) records.add(row);
  XMLDocumentImp document(&environment);
  KeepingNotifier notifier;
  Written written{"", {}, document.setEncoding(encoding, &notifier)};
  if (!written.encodingTaken) {
    written.messages = notifier.messages;
    return written;
  }
  Sink sink;
  document.openForWriting(layout.get(), records.descriptor.get(), "", Sink::take);
  std::vector<char> buffer(64);  // small: the blocks are handed over many times
  document.setOutputBuffer(buffer.data(), static_cast<int>(buffer.size()));
  // Without rows writeRecord is not called at all, and endDocument alone has to produce the
  // declaration and the empty root.
  if (!rows.empty()) {
    // A single call hands over the whole buffer, so all the rows are written by it. The 7 is just
    // a number to recognize: success answers it back, while a failing output answers -1.
    XmlRecordWriter::RecordReference reference{
        reinterpret_cast<const unsigned char*>(records.buffer.data()), 7,
        records.buffer.size()};
    EXPECT_EQ(document.writeRecord(&sink, reference, &notifier), 7);
  }
  // The bytes are taken from the sink only after this call, which writes the root's end tag.
  EXPECT_GE(document.endDocument(&sink), 0);
  written.bytes = sink.bytes;
  written.messages = notifier.messages;
  return written;
}

// UTF-8 output names no encoding in its declaration; the UTF-16 and ISO-8859-1 documents do, which
// is why the encoding test compares declaration and body separately.
const std::string kDeclaration = "<?xml version=\"1.0\"?>\n";
const std::string kRootStart =
    "<orders xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";

// The layout of a document of root d holding any number of the record element, with DTD
// metadata.
void buildRecordLayout(XMLDocumentLayoutImp* layout, Element* record) {
  // The root's name starts the paths the callers look up, so a member a of a record r is found as
  // "d^r^a", and only after this function has built the fields.
  auto* root = new Element("d", false, nullptr);
  root->setContentKind(kContentElements);
  root->setChildren(ElementChildren::makeZeroOrMore(new ElementChildren(record)));
  layout->buildFromElementTree(root);
  layout->setMetadataKind(1);
}

// The UTF-8 document of the records written through the document API (the reference's word
// handed over as given and answered back); the document's bytes.
std::string writeRecords(XMLExecutionEnvironment* environment, XMLDocumentLayoutImp* layout,
                         const Records& records, int reference, KeepingNotifier* notifier) {
  // Unlike writeOrders, this works with the caller's environment and layout, so a test can choose
  // its own fields and conversions. The layout and the records must stay alive through
  // endDocument.
  XMLDocumentImp document(environment);
  EXPECT_TRUE(document.setEncoding(0, notifier));
  Sink sink;
  document.openForWriting(layout, records.descriptor.get(), "", Sink::take);
  std::vector<char> buffer(512);
  document.setOutputBuffer(buffer.data(), static_cast<int>(buffer.size()));
  XmlRecordWriter::RecordReference handed{
      reinterpret_cast<const unsigned char*>(records.buffer.data()), reference,
      records.buffer.size()};
  EXPECT_EQ(document.writeRecord(&sink, handed, notifier), reference);
  document.endDocument(&sink);
  return sink.bytes;
}

TEST(XMLDocumentWrite, TheOrdersExampleIsWrittenByteForByte) {
  // The third value is a single zero byte, which marks the quantity as null and gives xsi:nil. It
  // is built with a count because the literal "\0" would turn into an empty string. In the other
  // rows "1" stands there and the quantity is written as a value.
  const Written written = writeOrders({{"7", "A&B", std::string(1, '\0'), ""}}, 0);
  EXPECT_EQ(written.bytes, kDeclaration + kRootStart +
                               "\t<order id=\"7\"> <item>A&amp;B</item> <qty xsi:nil=\"true\"/> "
                               "</order> \n</orders>\n");
  EXPECT_TRUE(written.messages.empty());
}

TEST(XMLDocumentWrite, NoRecordGivesTheDeclarationAndTheEmptyRoot) {
  const Written written = writeOrders({}, 0);
  EXPECT_EQ(written.bytes, kDeclaration + kRootStart + "</orders>\n");
}

TEST(XMLDocumentWrite, ValuesAndEmptyValuesOfSeveralRecordsInOneBuffer) {
  // The second row is empty but not null, so its quantity becomes an empty element instead of a
  // nil one. The first shows that quotes and apostrophes are escaped in element text too, and the
  // third that a line break passes through unchanged.
  const Written written = writeOrders(
      {{"1", "<\"'>", "1", "12.5"}, {"", "", "1", ""}, {"3", "x\ny", "1", "-4"}}, 0);
  EXPECT_EQ(written.bytes,
            kDeclaration + kRootStart +
                "\t<order id=\"1\"> <item>&lt;&quot;&apos;&gt;</item> <qty>12.5</qty> </order> \n"
                "\t<order id=\"\"> <item></item> <qty></qty> </order> \n"
                "\t<order id=\"3\"> <item>x\ny</item> <qty>-4</qty> </order> \n</orders>\n");
}

// The text iconv makes of bytes in the encoding.
std::string iconvToUtf8(const std::string& bytes, const char* encoding) {
  // A writable array, because mkstemp replaces the X's in place with the name it chose.
  char in[] = "/tmp/xmlenc_XXXXXX";
  const int fd = mkstemp(in);
  EXPECT_GE(fd, 0);
  FILE* file = fdopen(fd, "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  // Closing flushes the bytes to disk before iconv is started on the file, and closes fd along
  // with it.
  std::fclose(file);
  const std::string command = std::string("iconv -f ") + encoding + " -t UTF-8 " + in;
  FILE* pipe = popen(command.c_str(), "r");
  std::string text;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
  // iconv exits with an error on bytes that are invalid in the encoding, so malformed output fails
  // here even before the texts are compared. The pipe has been read to its end by then, and the
  // file is removed only afterwards.
  EXPECT_EQ(pclose(pipe), 0);
  std::remove(in);
  return text;
}

TEST(XMLDocumentWrite, EncodingsAgreeWithIconv) {
  // The item mixes characters of two, three and four UTF-8 bytes; the last needs a surrogate pair
  // in UTF-16.
  const std::vector<std::vector<std::string>> rows = {
      {"1", "caf\xC3\xA9 \xE2\x82\xAC & \xF0\x9F\x98\x80", "1", "3"}};
  // The UTF-8 document is the yardstick: without its declaration, it is the text that the UTF-16
  // documents must decode to.
  const std::string utf8 = writeOrders(rows, 0).bytes;
  const std::string body = utf8.substr(kDeclaration.size());
  struct Case {
    int encoding;
    std::string bom;
    const char* iconvName;
    std::string declaration;
  };
  const std::vector<Case> cases = {
      {3, "\xFF\xFE", "UTF-16LE", "<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>\n"},
      {2, "\xFE\xFF", "UTF-16BE", "<?xml version=\"1.0\" encoding=\"UTF-16BE\"?>\n"},
      // UTF-16 with no byte order settled is written big-endian with its mark.
      {1, "\xFE\xFF", "UTF-16BE", "<?xml version=\"1.0\" encoding=\"UTF-16BE\"?>\n"},
  };
  for (const Case& c : cases) {
    const std::string bytes = writeOrders(rows, c.encoding).bytes;
    // substr(2) below throws on a shorter string, so a failed write has to stop the test here.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), c.bom) << c.encoding;
    // The mark is cut off first, because iconv told the exact byte order would keep it as a
    // character at the start of the text.
    EXPECT_EQ(iconvToUtf8(bytes.substr(2), c.iconvName), c.declaration + body) << c.encoding;
  }
  // ISO-8859-1 cannot hold the euro sign or the emoji: character references stand for them.
  const std::string latin = writeOrders(rows, 8).bytes;
  EXPECT_EQ(iconvToUtf8(latin, "ISO-8859-1"),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + kRootStart +
                "\t<order id=\"1\"> <item>caf\xC3\xA9 &#8364; &amp; &#128512;</item> "
                "<qty>3</qty> </order> \n</orders>\n");
}

TEST(XMLDocumentWrite, Utf32FormsAreRefusedAndNothingIsWritten) {
  // Indexed by the encoding less 4, so 4 is UTF-32, 5 UTF-32BE and 6 UTF-32LE.
  const char* names[] = {"UTF-32", "UTF-32BE", "UTF-32LE"};
  for (int encoding = 4; encoding <= 6; ++encoding) {
    const Written written = writeOrders({{"1", "a", "1", "2"}}, encoding);
    EXPECT_FALSE(written.encodingTaken);
    EXPECT_TRUE(written.bytes.empty());
    ASSERT_EQ(written.messages.size(), 1u);
    EXPECT_EQ(written.messages[0].number, 2624);
    EXPECT_EQ(written.messages[0].arguments, std::vector<std::string>{names[encoding - 4]});
  }
}

TEST(XMLDocumentWrite, BadValuesBecomeWarningsAndReplacements) {
  // The byte FF cannot occur in UTF-8, and the whole item is dropped for it, not only that byte.
  // The quantity's two control characters are no number and become 0. The warnings show the
  // record's raw bytes in hexadecimal, 6F 6B FF for the item, and come in the order of the fields.
  const Written written =
      writeOrders({{"1", "ok\xFF", "1", std::string("\x01\x02", 2)}}, 0);
  EXPECT_EQ(written.bytes, kDeclaration + kRootStart +
                               "\t<order id=\"1\"> <item></item> <qty>0</qty> </order> \n"
                               "</orders>\n");
  ASSERT_EQ(written.messages.size(), 2u);
  EXPECT_EQ(written.messages[0].number, 2639);
  EXPECT_EQ(written.messages[0].arguments, (std::vector<std::string>{"X'6F6BFF'", "item"}));
  EXPECT_EQ(written.messages[1].number, 2642);
  EXPECT_EQ(written.messages[1].arguments, (std::vector<std::string>{"X'0102'", "qty"}));
}

TEST(XMLDocumentWrite, AFailingOutputEndsTheWriteAndTheEnd) {
  xmltest::Environment environment(false);
  std::unique_ptr<XMLDocumentLayoutImp> layout(ordersLayout(&environment));
  Records records("TTIT");
  // A written record takes 57 bytes, so twenty of them make 1140 and pass through the 64-byte
  // buffer many times. The output therefore fails during writeRecord and not first in endDocument.
  for (int i = 0; i < 20; ++i) records.add({"1", "item", "1", "2"});
  XMLDocumentImp document(&environment);
  KeepingNotifier notifier;
  ASSERT_TRUE(document.setEncoding(0, &notifier));
  Sink sink;
  sink.failAfter = 1;
  document.openForWriting(layout.get(), records.descriptor.get(), "", Sink::take);
  std::vector<char> buffer(64);
  document.setOutputBuffer(buffer.data(), static_cast<int>(buffer.size()));
  XmlRecordWriter::RecordReference reference{
      reinterpret_cast<const unsigned char*>(records.buffer.data()), 7, records.buffer.size()};
  EXPECT_EQ(document.writeRecord(&sink, reference, &notifier), -1);
  // After the failure endDocument answers 0 and hands nothing more to the sink, which the
  // unchanged size proves.
  const size_t before = sink.bytes.size();
  EXPECT_EQ(document.endDocument(&sink), 0);
  EXPECT_EQ(sink.bytes.size(), before);
}

// A record element whose content is a choice of three text elements.
TEST(XMLDocumentWrite, AChoiceWritesItsFirstValuedMemberAndReportsAConflictOnce) {
  xmltest::Environment environment(false);
  auto* record = new Element("r", false, nullptr);
  record->setContentKind(kContentElements);
  ElementChildren* choice = new ElementChildren(new ElementChildren(textElement("a", 1, false)),
                                                new ElementChildren(textElement("b", 1, false)),
                                                kGroupChoice);
  // The third member is joined to the choice of the first two, and the group that combine answers
  // is the one to go on with.
  choice = ElementChildren::combine(choice, new ElementChildren(textElement("c", 1, false)),
                                    kGroupChoice);
  record->setChildren(choice);
  XMLDocumentLayoutImp layout(&environment, false);
  buildRecordLayout(&layout, record);
  KeepingNotifier notifier;
  int id = 1;
  // The ids 1, 2 and 3 are given in path order, so the columns of the "TTT" records are a, b and
  // c.
  for (const char* path : {"d^r^a", "d^r^b", "d^r^c"}) {
    XMLDocumentField* field = layout.findFieldByPath(path);
    ASSERT_NE(field, nullptr) << path;
    field->setValueId(new CustomValueId(id++));
    field->setValueFormat(xmltest::textFormat(), &notifier);
  }
  Records records("TTT");
  // The first row has two valued members: b comes first and is written, c is dropped, and the
  // conflict gives the one 2671. The second row has none, so a is written empty without a message,
  // and the third has only a.
  records.add({"", "second", "third"});
  records.add({"", "", ""});
  records.add({"first", "", ""});
  const std::string bytes = writeRecords(&environment, &layout, records, 1, &notifier);
  // DTD metadata: no schema-instance attributes; all members empty writes the first, empty.
  EXPECT_EQ(bytes, kDeclaration + "<d>\n\t<r> <b>second</b> </r> \n\t<r> <a></a> </r> \n"
                                       "\t<r> <a>first</a> </r> \n</d>\n");
  EXPECT_EQ(notifier.numbers(), std::vector<int>{2671});
}

// An empty element whose text is nullable but cannot be nil still has two value slots: the
// element after it must get its own value.
TEST(XMLDocumentWrite, AnEmptyElementPassesBothSlotsOfANullableText) {
  xmltest::Environment environment(false);
  auto* empty = new Element("e", false, nullptr);
  empty->setContentKind(kContentEmpty);
  empty->setType(new XMLType(kXmlTypeString));
  auto* record = new Element("r", false, nullptr);
  record->setContentKind(kContentElements);
  record->setChildren(new ElementChildren(new ElementChildren(empty),
                                          new ElementChildren(textElement("t", 1, false)),
                                          kGroupSequence));
  XMLDocumentLayoutImp layout(&environment, false);
  buildRecordLayout(&layout, record);
  KeepingNotifier notifier;
  XMLDocumentField* e = layout.findFieldByPath("d^r^e");
  XMLDocumentField* t = layout.findFieldByPath("d^r^t");
  ASSERT_TRUE(e != nullptr && t != nullptr);
  // The element takes slots 1 and 2 and its neighbour slot 3. A writer that moved on by only one
  // slot would write "ignored" into t.
  e->setNullIndicatorValueId(new CustomValueId(1));
  e->setValueId(new CustomValueId(2));
  e->setValueFormat(xmltest::textFormat(), &notifier);
  t->setValueId(new CustomValueId(3));
  t->setValueFormat(xmltest::textFormat(), &notifier);
  Records records("ITT");
  records.add({"1", "ignored", "mine"});
  EXPECT_EQ(writeRecords(&environment, &layout, records, 1, &notifier),
            kDeclaration + "<d>\n\t<r> <e></e> <t>mine</t> </r> \n</d>\n");
}

// A value whose conversion into the document's text reports anything but success is not
// written as if it were whole: a UTF-16LE text with a lone surrogate and a date that is no date
// each give an empty element and 2639; their well-formed neighbours are written converted.
TEST(XMLDocumentWrite, ValuesTheConversionRefusesAreWarnedAndLeftEmpty) {
  struct Converting : xmltest::Environment {
    Converting() : xmltest::Environment(false) {}
    // The conversions stay owned by this environment; callers get only a plain pointer, which is
    // good as long as the environment lives.
    ValueFormatConversionEnvironment* getValueFormatConversionEnvironment() override {
      return conversions.get();
    }
    std::unique_ptr<ValueFormatConversionEnvironment> conversions{
        newValueFormatConversionEnvironment()};
  } environment;
  auto* date = new Element("when", false, nullptr);
  date->setContentKind(kContentText);
  date->setType(new XMLType(kXmlTypeDate));
  auto* record = new Element("r", false, nullptr);
  record->setContentKind(kContentElements);
  record->setChildren(new ElementChildren(new ElementChildren(textElement("u", 1, false)),
                                          new ElementChildren(date), kGroupSequence));
  XMLDocumentLayoutImp layout(&environment, false);
  buildRecordLayout(&layout, record);
  KeepingNotifier notifier;
  XMLDocumentField* u = layout.findFieldByPath("d^r^u");
  XMLDocumentField* when = layout.findFieldByPath("d^r^when");
  ASSERT_TRUE(u != nullptr && when != nullptr);
  u->setValueId(new CustomValueId(1));
  // The record holds this text as UTF-16LE while the document is UTF-8, so writing it has to go
  // through a conversion.
  u->setValueFormat(xmltest::textFormat(100, kEncodingUtf16LE), &notifier);
  when->setValueId(new CustomValueId(2));
  when->createValueFormat(0);  // the XML date's own pattern, YYYY-MM-DD
  ASSERT_TRUE(notifier.messages.empty());
  Records records("TT");
  // The length is given because the literal contains zero bytes. E9 00 62 00 are the two UTF-16LE
  // units of an accented e and a b.
  records.add({std::string("\xE9\0b\0", 4), "2026-12-15"});
  // 61 00 is the letter a, and 00 D8 is the unit D800, a high surrogate with no low one after it.
  // The date has a month 13 and a day 45. Both columns fail in this row, while the row before it
  // converts in full.
  records.add({std::string("a\0\0\xD8", 4), "2026-13-45"});
  // The literal is split before the b, which is a hexadecimal digit and would otherwise be read as
  // part of the escape \xA9.
  EXPECT_EQ(writeRecords(&environment, &layout, records, 2, &notifier),
            kDeclaration + "<d>\n\t<r> <u>\xC3\xA9" "b</u> <when>2026-12-15</when> </r> \n"
                           "\t<r> <u></u> <when></when> </r> \n</d>\n");
  // Two messages for two rows: the good row adds none, and the bad one adds one per field in the
  // order of the fields.
  ASSERT_EQ(notifier.messages.size(), 2u);
  EXPECT_EQ(notifier.messages[0].number, 2639);
  EXPECT_EQ(notifier.messages[0].arguments, (std::vector<std::string>{"X'610000D8'", "u"}));
  EXPECT_EQ(notifier.messages[1].number, 2639);
  EXPECT_EQ(notifier.messages[1].arguments[1], "when");
}

TEST(XMLDocumentWrite, TheMessagesOfXmlReadWhole) {
  struct Case {
    int number;
    const char* text;
  };
  // The templates keep their "%.*s" inserts, each of which takes a length and a pointer when the
  // message is formatted, so the texts are compared before any insert is filled in.
  const Case cases[] = {
      {2440, "\"%.*s\" is not a well-formed XML document"},
      {2548, "\"%.*s\":\"%.*s\" at line \"%.*s\" and column \"%.*s\""},
      {2592, "\"%.*s\" is not a valid XML name"},
      {2631, "fields with the same name \"%.*s\" in XML layout \"%.*s\" have different definitions"},
  };
  for (const Case& c : cases) {
    char text[kMessageTextCapacity];
    int length = 0;
    message_text_get(c.number, text, &length);
    // The text is built from the length that was answered and does not rely on a terminating zero.
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), c.text) << c.number;
  }
}

}  // namespace TALVANE_UNITY_ID
