// The extract record buffer and the extractor's interpreter: programs compiled from element
// trees run over documents read by the XML driver's pull reader, records composed by a
// set-of-values record descriptor and read back here.
#include "common/XML/Extractor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/XML/Element.h"
#include "common/XML/ElementAttribute.h"
#include "common/XML/ElementChildren.h"
#include "common/XML/ExtractRecordBuffer.h"
#include "common/XML/ExtractScriptBuilder.h"
#include "common/XML/XMLDocumentLayout.h"
#include "common/XML/XMLType.h"
#include "common/XML/tests/ExtractorTestSupport.h"
#include "common/XML/tests/XmlTestSupport.h"

namespace TALVANE_UNITY_ID {

using Record = std::vector<std::string>;

// The values of the set-of-values records in area, fields in kinds order ('I' an indicator,
// shown as "0" or "1"; 'T' a text).
std::vector<Record> readRecords(const std::string& kinds, const unsigned char* area,
                                uint64_t length) {
  // Each record is read as a two-byte length, a table of two-byte offsets with one entry per text,
  // one byte per indicator, then the text bytes. "TT" with "0123456789" and "abcdef" has offsets 6
  // and 16 and a size of 22, so the texts span 6 to 16 and 16 to 22.
  std::vector<Record> records;
  size_t variable = 0;
  // Indicators have no entry in the offset table, so the table's size, and with it the start of
  // the indicator bytes, depends on the texts alone.
  for (char k : kinds) variable += k == 'T' ? 1 : 0;
  uint64_t at = 0;
  while (at < length) {
    const unsigned char* r = area + at;
    // A big-endian length word, then the offset table in the machine's order.
    const uint32_t size = static_cast<uint32_t>(r[0] << 8 | r[1]) + 2;
    // The entries are copied out with memcpy because a record can start at an odd address, where
    // reading a uint16_t in place would be undefined.
    std::vector<uint16_t> offsets(variable);
    for (size_t j = 0; j < variable; ++j) std::memcpy(&offsets[j], r + 2 + 2 * j, 2);
    uint32_t fixedAt = static_cast<uint32_t>(2 + 2 * variable);
    Record record;
    size_t j = 0;
    for (char k : kinds) {
      if (k == 'I') {
        // Indicator bytes stand together behind the offset table, in kinds order, so this cursor
        // moves on its own and leaves j, the text index, alone.
        record.push_back(std::to_string(r[fixedAt++]));
        continue;
      }
      const uint32_t start = offsets[j];
      // A text carries no length of its own: it ends where the next text with a nonzero offset
      // starts, or at the record's end. Zero offsets have to be skipped, or a text followed by an
      // empty one would get an end before its start.
      uint32_t end = size;
      for (size_t n = j + 1; n < variable; ++n) {
        if (offsets[n] != 0) {
          end = offsets[n];
          break;
        }
      }
      // Offset 0 stands for a text without bytes. Null and empty both come back as "" here, so a
      // test that tells them apart has to look at the indicator.
      record.push_back(start == 0 ? std::string()
                                  : std::string(reinterpret_cast<const char*>(r) + start,
                                                end - start));
      ++j;
    }
    records.push_back(record);
    // The size includes the two bytes of the length word, so the loop moves forward even over a
    // record whose length word is 0.
    at += size;
  }
  return records;
}

// A record buffer over a fresh set-of-values descriptor of the kinds, keeping a view of its
// value entries.
struct Buffer {
  // An 'I' in kinds belongs to the 'T' right after it and the two make one field, so an 'I' needs
  // a 'T' behind it. "TITT" gives three fields, the flags false, true, false and one indicator.
  explicit Buffer(const std::string& kinds, uint64_t spillSize = 0) : records(kinds) {
    std::vector<bool> indicators;
    uint32_t fields = 0;
    uint32_t indicatorCount = 0;
    for (size_t i = 0; i < kinds.size(); ++i) {
      if (kinds[i] == 'I') {
        indicators.push_back(true);
        ++indicatorCount;
        // Steps over the text that the indicator belongs to; without this it would be counted as a
        // second field.
        ++i;
      } else {
        indicators.push_back(false);
      }
      ++fields;
    }
    // A nullable field takes two slots, its indicator first and its value next. "ITIT" has two
    // fields and four slots.
    const uint32_t slots = fields + indicatorCount;
    // The parentheses zero the entries, so a slot not yet filled has a null pointer and length 0.
    values = new NewFieldValue[slots]();
    auto* converters = new ValueFormatConverter*[slots]();
    // A spillSize of 0 selects the computed size: two bytes per slot plus 65537, which is 65545
    // for the four slots of "TITT".
    const uint64_t size = spillSize != 0 ? spillSize : 2 * slots + 65537;
    auto* spill = new ExtractOutputBuffer{new unsigned char[size], size, 0};
    buffer = std::make_unique<ExtractRecordBuffer>(fields, indicatorCount, indicators,
                                                   &records.set(), values, converters, spill);
  }
  // Takes a slot and not a field number: in "TITT" slot 1 is the second field's indicator and slot
  // 2 its value.
  std::string value(uint32_t slot) const {
    return std::string(reinterpret_cast<const char*>(values[slot].bytes), values[slot].length);
  }

  // Declared before the buffer, which is given the address of this object's descriptor. Members
  // are destroyed in reverse order, so the descriptor outlives the buffer.
  xmltest::Records records;
  NewFieldValue* values;  // owned by the buffer
  std::unique_ptr<ExtractRecordBuffer> buffer;
};

// One append call serves both slots of a nullable field: appendValue puts 1 in the indicator and
// the text beside it, appendNull puts 0 and an empty text. Two calls therefore complete a record
// of four slots.
TEST(ExtractRecordBuffer, NullIndicatorsTakeTheirOwnSlot) {
  Buffer b("ITIT");  // two nullable fields
  b.buffer->appendValue("abc", 3, false);
  b.buffer->appendNull();
  EXPECT_EQ(b.buffer->getSlotCount(), 4u);
  EXPECT_EQ(b.value(0), std::string(1, '\1'));
  EXPECT_EQ(b.value(1), "abc");
  EXPECT_EQ(b.value(2), std::string(1, '\0'));
  EXPECT_EQ(b.value(3), "");
  std::vector<unsigned char> area(100);
  ExtractOutputBuffer out{area.data(), area.size(), 0};
  EXPECT_EQ(b.buffer->emitRecord(&out), 0u);
  EXPECT_EQ(readRecords("ITIT", area.data(), out.used), (std::vector<Record>{{"1", "abc", "0", ""}}));
}

// All values of a record share 65535 bytes. The first value is cut from 70000 to that length, and
// the later ones are accepted but come out empty. Their field count still advances, so the record
// is complete and can be emitted.
TEST(ExtractRecordBuffer, AValueThatFillsTheStoreMarksTheRecordTruncated) {
  Buffer b("TITT");
  const std::string big(70000, 'x');
  b.buffer->appendValue(big.data(), static_cast<uint32_t>(big.size()), false);
  b.buffer->appendValue("later", 5, false);
  b.buffer->appendValue("last", 4, false);
  EXPECT_EQ(b.values[0].length, 65535u);
  // The second field is marked as not null although its text was lost: the indicator tells that a
  // value was appended, not that its bytes were kept.
  EXPECT_EQ(b.value(1), std::string(1, '\1'));  // the indicator lives beside the store
  EXPECT_EQ(b.value(2), "");
  EXPECT_EQ(b.value(3), "");
  std::vector<unsigned char> area(140000);
  ExtractOutputBuffer out{area.data(), area.size(), 0};
  // Only the truncation bit is tested. The area of 140000 bytes is larger than the longest
  // possible record, so space in the output plays no part here.
  EXPECT_NE(b.buffer->emitRecord(&out) & ExtractRecordBuffer::kTruncated, 0u);
  // Rewinding before the cut value forgets the cut.
  b.buffer->resetToField(0);
  b.buffer->appendValue("a", 1, false);
  b.buffer->appendValue("b", 1, false);
  b.buffer->appendValue("c", 1, false);
  // The cut record is still in the area. Setting used back to 0 writes the new one over it, so
  // that readRecords finds a single record from the start.
  out.used = 0;
  EXPECT_EQ(b.buffer->emitRecord(&out), 0u);
  EXPECT_EQ(readRecords("TITT", area.data(), out.used), (std::vector<Record>{{"a", "1", "b", "c"}}));
}

// Rewinding is how a repeated element gets a new record without reading its parent's values again:
// "k" stays, "one" and "x" are dropped, and the next append lands in field 1.
TEST(ExtractRecordBuffer, ResetKeepsTheValuesBeforeTheField) {
  Buffer b("TTT");
  b.buffer->appendValue("k", 1, false);
  b.buffer->appendValue("one", 3, false);
  b.buffer->appendValue("x", 1, false);
  b.buffer->resetToField(1);
  EXPECT_EQ(b.buffer->getFieldIndex(), 1u);
  b.buffer->resetToField(2);  // not below the next field: nothing changes
  EXPECT_EQ(b.buffer->getFieldIndex(), 1u);
  b.buffer->appendValue("two", 3, false);
  b.buffer->appendValue("y", 1, false);
  std::vector<unsigned char> area(100);
  ExtractOutputBuffer out{area.data(), area.size(), 0};
  b.buffer->emitRecord(&out);
  EXPECT_EQ(readRecords("TTT", area.data(), out.used), (std::vector<Record>{{"k", "two", "y"}}));
}

// Delivery depends on whether the output already holds something. A partly filled one is left
// untouched and the record waits for the next call; an empty one that is still too small is filled
// piece by piece.
TEST(ExtractRecordBuffer, RecordsThatDoNotFitWaitOrArriveInPieces) {
  Buffer b("TT");
  std::vector<unsigned char> area(30);
  ExtractOutputBuffer out{area.data(), area.size(), 0};
  EXPECT_EQ(b.buffer->emitRecord(&out), 0u);  // nothing appended: nothing written
  EXPECT_EQ(out.used, 0u);
  b.buffer->appendValue("0123456789", 10, false);
  b.buffer->appendValue("abcdef", 6, false);  // a record of 2 + 4 + 16 = 22 bytes
  // With 20 of 30 bytes used, 10 remain for a record of 22.
  out.used = 20;  // a partly filled buffer does not take it: composed again later
  EXPECT_EQ(b.buffer->emitRecord(&out), ExtractRecordBuffer::kNotDelivered);
  EXPECT_EQ(out.used, 20u);
  // A buffer of 8 bytes gets it in pieces of 8, 8 and 6.
  std::string whole;
  std::vector<unsigned char> small(8);
  // Starting with the bit set lets the loop make its first call; the call that hands over the last
  // bytes returns without it.
  uint32_t result = ExtractRecordBuffer::kNotDelivered;
  int pieces = 0;
  while ((result & ExtractRecordBuffer::kNotDelivered) != 0) {
    // Each round offers an output with used at 0, as a caller does after taking the bytes away.
    // The pieces cut the record at arbitrary places, so they are joined before being decoded.
    ExtractOutputBuffer piece{small.data(), small.size(), 0};
    result = b.buffer->emitRecord(&piece);
    whole.append(reinterpret_cast<const char*>(small.data()), piece.used);
    ++pieces;
  }
  EXPECT_EQ(pieces, 3);
  EXPECT_EQ(readRecords("TT", reinterpret_cast<const unsigned char*>(whole.data()), whole.size()),
            (std::vector<Record>{{"0123456789", "abcdef"}}));
}

// The fill leaves one byte of the 65535. A converted value is not attempted in so little room and
// becomes empty, while an unconverted one is simply cut to what fits.
TEST(ExtractRecordBuffer, ConvertedValuesNeedTwoFreeBytes) {
  XMLAPIWrapper* wrapper = xmltest::driverWrapper();
  if (wrapper == nullptr) GTEST_SKIP() << "no XML driver built";
  Buffer b("TTT");
  b.buffer->setConverter(wrapper, wrapper->findEncodingConverter("ISO-8859-1"));
  const std::string fill(65534, 'f');
  b.buffer->appendValue(fill.data(), static_cast<uint32_t>(fill.size()), false);
  b.buffer->appendValue("\xc3\xa9t\xc3\xa9", 5, true);  // one byte left: converted, empty
  EXPECT_EQ(b.value(1), "");
  b.buffer->resetToField(1);
  b.buffer->appendValue("zz", 2, false);  // unconverted: keeps the one byte
  EXPECT_EQ(b.value(1), "z");
  b.buffer->resetToField(0);
  // With the whole store free the five UTF-8 bytes become three ISO-8859-1 bytes, E9 74 E9, which
  // shows that the earlier empty result came from the lack of room.
  b.buffer->appendValue("\xc3\xa9t\xc3\xa9", 5, true);
  EXPECT_EQ(b.value(0), "\xe9t\xe9");
}

// ---- The interpreter over documents.

Element* textElement(const char* name, int32_t type = kXmlTypeString) {
  // A leaf of the layout: it has text content and a type, and includeAll turns it into one column.
  auto* element = new Element(name, false, nullptr);
  element->setContentKind(kContentText);
  element->setType(new XMLType(type));
  return element;
}

Element* parent(const char* name, ElementChildren* children) {
  auto* element = new Element(name, false, nullptr);
  element->setContentKind(kContentElements);
  element->setChildren(children);
  return element;
}

ElementChildren* one(Element* element) { return new ElementChildren(element); }

// Selects the leaves only, depth first in child order, and that order gives the record's columns.
// A field with children contributes no column of its own.
void includeAll(XMLDocumentField* field) {
  if (!field->hasChildren()) {
    field->include(field->isRepetitive());
    return;
  }
  for (int i = 0; i < field->getChildCount(); ++i) includeAll(field->getChild(i));
}

// orders: order* with @id required, customer, amount; amount nillable when asked, with a
// fixed or default value when given; @id with a fixed value when given (optional when asked).
Element* ordersLayout(bool nillableAmount = false, const char* fixedAmount = nullptr,
                      const char* fixedId = nullptr, bool optionalId = false,
                      const char* defaultAmount = nullptr) {
  // The resulting columns are id, customer and amount, so callers use the kinds "TTT", or "TTIT"
  // when the amount is nillable and gets an indicator before its text.
  Element* amount = textElement("amount");
  amount->setNillable(nillableAmount);
  if (fixedAmount != nullptr) amount->setFixedValue(fixedAmount);
  if (defaultAmount != nullptr) amount->setDefaultValue(defaultAmount);
  Element* order = parent(
      "order", new ElementChildren(one(textElement("customer")), one(amount), kGroupSequence));
  auto* id = new ElementAttribute("id", optionalId, fixedId != nullptr, "",
                                  fixedId != nullptr ? fixedId : "", false);
  id->setType(new XMLType(kXmlTypeString));
  order->addAttribute(id);
  // The order may occur zero times, so an orders element without content is valid and yields no
  // record.
  return parent("orders", ElementChildren::makeZeroOrMore(one(order)));
}

// An extractor over the document, opened as an XML source opens it, running the layout's
// program into records of the kinds.
struct Extraction {
  // With ahead the document is opened, closed and read again by a reader reading ahead, as a
  // run reads a plain file.
  Extraction(Element* root, const std::string& document, const std::string& kinds,
             uint64_t bufferSize = 1 << 16, bool ahead = false)
      : environment(true), layout(&environment, false), buffer(kinds), extractor(&environment),
        area(bufferSize), kinds_(kinds) {
    // The bytes and the back pointer have to be in place before open, which already reads from the
    // source through readDocument.
    source.bytes = document;
    source.extractor = &extractor;
    // The order matters: the fields exist only after the tree has been built into the layout, and
    // the tree's selection is refreshed once the leaves are included, before the program is made
    // from it.
    layout.buildFromElementTree(root);
    includeAll(&layout);
    root->refreshSelection();
    extractor.open(xmltest::readDocument, &source, xmltest::driverWrapper(), "doc.xml", ahead);
    // Compiled after open, because isRootElement depends on what the reader met at the head of the
    // document. A document type declaration makes it false, and the program then searches for the
    // layout's element.
    std::unique_ptr<ExtractScriptBuilder> program(
        layout.createExtractionProgram(extractor.isRootElement()));
    if (ahead) {
      extractor.close();
      // The second reading has to start at the first byte again, and reading ahead is switched on
      // while the extractor is closed, so that reopen sees it.
      source.at = 0;
      source.extractor = nullptr;  // the encoding was detected by the first reading
      extractor.setReadAhead(true);
      extractor.reopen();
    }
    // The record buffer is released to the extractor here. Afterwards buffer.buffer is null, while
    // buffer.records has to stay alive because the descriptor in it is still used.
    extractor.setUp(program.get(), buffer.buffer.release(), "doc.xml", 7, 1);
  }
  // Runs calls until one adds nothing or a terminating message came.
  std::vector<Record> all(int calls = 20) {
    // Stops after any call that produced a message, be it a warning or an error. Records of that
    // same call are kept, but later ones would be missed, so a test that expects a warning needs
    // an area that takes all its records in one call. The limit on calls keeps a run that never
    // finishes from hanging the test.
    std::vector<Record> records;
    for (int i = 0; i < calls; ++i) {
      ExtractOutputBuffer out{area.data(), area.size(), 0};
      const size_t before = notifier.messages.size();
      const uint64_t used = extractor.extractRecords(&out, &notifier);
      // Decoded before the next call, which starts at the beginning of the same area and
      // overwrites it.
      const std::vector<Record> got = readRecords(kinds(), area.data(), used);
      records.insert(records.end(), got.begin(), got.end());
      if (used == 0 || notifier.messages.size() > before) break;
    }
    return records;
  }
  std::string kinds() const { return kinds_; }

  // The environment comes first because layout and extractor are constructed with its address. The
  // extractor follows the buffer so that it is destroyed before the descriptor its records are
  // composed with.
  xmltest::Environment environment;
  XMLDocumentLayoutImp layout;
  Buffer buffer;
  Extractor extractor;
  std::vector<unsigned char> area;
  xmltest::Document source;
  xmltest::KeepingNotifier notifier;
  std::string kinds_;
};

// Holds the forms a value can take, namely entity references, a character reference (&#50; is
// "2"), a CDATA section, an empty tag and an empty pair of tags, with comments and an instruction
// between the orders that must not disturb the loop.
const char* const kOrders =
    "<?xml version=\"1.0\"?>\n<!-- header -->\n<orders>\n"
    "  <order id=\"1\"><customer>A &amp; B</customer><amount>10.5</amount></order>\n"
    "  <?pi data?>\n"
    "  <order id=\"&#50;\"><customer><![CDATA[<C>]]></customer><amount/></order>\n"
    "  <!-- between -->\n"
    "  <order id=\"3\"><customer>D &lt; E</customer><amount></amount></order>\n"
    "</orders>\n";

TEST(Extractor, TheOrdersProgramReadsEveryOrder) {
  if (xmltest::driverWrapper() == nullptr) GTEST_SKIP() << "no XML driver built";
  Extraction run(ordersLayout(), kOrders, "TTT");
  EXPECT_EQ(run.all(), (std::vector<Record>{{"1", "A & B", "10.5"}, {"2", "<C>", ""},
                                             {"3", "D < E", ""}}));
  EXPECT_TRUE(run.notifier.messages.empty());
  EXPECT_EQ(run.extractor.getRecordsReleased(), 3u);
  // At the end every call returns at once with nothing added.
  ExtractOutputBuffer out{run.area.data(), run.area.size(), 5};
  // The result is the output's total fill and not the bytes added, so an output that enters with 5
  // used bytes and gets nothing returns 5.
  EXPECT_EQ(run.extractor.extractRecords(&out, &run.notifier), 5u);
}

TEST(Extractor, ASmallBufferTakesTheRecordsOverSeveralCalls) {
  if (xmltest::driverWrapper() == nullptr) GTEST_SKIP() << "no XML driver built";
  // Each record has 8 bytes of length and offsets. The three take 18, 12 and 14 bytes, so each
  // fits into 20 but no two do together.
  Extraction run(ordersLayout(), kOrders, "TTT", 20);  // one record per call
  EXPECT_EQ(run.all().size(), 3u);
  EXPECT_EQ(run.extractor.getRecordsReleased(), 3u);
}

// Optional elements whose names share their heads, present in turns: every name test of the
// program meets names equal and unequal to its own, in every order, record after record.
TEST(Extractor, OptionalElementsWhoseNamesShareTheirHeadsTakeTheirOwnValues) {
  if (xmltest::driverWrapper() == nullptr) GTEST_SKIP() << "no XML driver built";
  // A sequence node joins two parts, so three optional elements need a nested sequence: a, then
  // the pair of ab and abc.
  ElementChildren* tail =
      new ElementChildren(ElementChildren::makeOptional(one(textElement("ab"))),
                          ElementChildren::makeOptional(one(textElement("abc"))), kGroupSequence);
  Element* e = parent("e", new ElementChildren(ElementChildren::makeOptional(one(textElement("a"))),
                                               tail, kGroupSequence));
  Extraction run(parent("r", ElementChildren::makeZeroOrMore(one(e))),
                 "<r><e><a>1</a><abc>2</abc></e><e><ab>3</ab></e><e><abc>4</abc></e>"
                 "<e><a>5</a><ab>6</ab><abc>7</abc></e><e><ab>8</ab><abc>9</abc></e>"
                 "<e><a>10</a></e><e><a>11</a><abc>12</abc></e></r>",
                 "TTT");
  // An absent element still fills its column with an empty text, which keeps the following values
  // in their own columns.
  EXPECT_EQ(run.all(), (std::vector<Record>{{"1", "", "2"},
                                             {"", "3", ""},
                                             {"", "", "4"},
                                             {"5", "6", "7"},
                                             {"", "8", "9"},
                                             {"10", "", ""},
                                             {"11", "", "12"}}));
  EXPECT_TRUE(run.notifier.messages.empty());
}

TEST(Extractor, DocumentVariantsGiveTheirMessages) {
  if (xmltest::driverWrapper() == nullptr) GTEST_SKIP() << "no XML driver built";
  struct Case {
    const char* document;
    std::vector<int> messages;
    size_t records;
    std::vector<std::string> firstArguments;
  };
  // An order that breaks the layout ends the run with one message and no record, even when its id
  // was already read. The last two documents have no order at all, which is neither an error nor a
  // record.
  const Case cases[] = {
      {"<orders><order id='1'><customer>c</customer><amount>5<!--c-->6</amount></order>"
       "</orders>",
       {2431}, 0, {"amount", "1", "doc.xml"}},
      // Behind a document type declaration the layout's element is searched for.
      {"<!DOCTYPE other [<!ELEMENT other ANY>]><other><x/></other>", {2433}, 0,
       {"orders", "doc.xml"}},
      {"<other><x/></other>", {2432}, 0, {"orders", "1", "doc.xml"}},
      {"<orders><order><customer>c</customer><amount>1</amount></order></orders>",
       {2442}, 0, {"id", "order", "1", "doc.xml"}},
      {"<orders><order id='1'><amount>1</amount></order></orders>",
       {2432}, 0, {"customer", "1", "doc.xml"}},
      {"<orders><order id='1'>text<customer>c</customer></order></orders>",
       {2435}, 0, {"customer", "1", "doc.xml"}},
      {"<orders><order id='1'><customer><b/></customer><amount>1</amount></order></orders>",
       {2441}, 0, {"customer", "1", "doc.xml"}},
      {"<orders></orders>", {}, 0, {}},
      {"<orders/>", {}, 0, {}},
  };
  for (const Case& c : cases) {
    Extraction run(ordersLayout(), c.document, "TTT");
    EXPECT_EQ(run.all().size(), c.records) << c.document;
    EXPECT_EQ(run.notifier.numbers(), c.messages) << c.document;
    // EXPECT does not stop the test, so the check for an empty list keeps messages[0] from being
    // read when the expected message did not come.
    if (!c.firstArguments.empty() && !run.notifier.messages.empty()) {
      EXPECT_EQ(run.notifier.messages[0].arguments, c.firstArguments) << c.document;
    }
    EXPECT_EQ(run.extractor.getRecordsReleased(), 0u) << c.document;
  }
}

TEST(Extractor, NilAndFixedValues) {
  if (xmltest::driverWrapper() == nullptr) GTEST_SKIP() << "no XML driver built";
  const std::string head =
      "<orders xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'><order id='1'>"
      "<customer>c</customer>";
  const std::string tail = "</order></orders>";
  struct Case {
    const char* amount;
    const char* fixed;
    Record record;
    std::vector<int> messages;
  };
  // A nil the internal subset gives the amount by default is the reader's answer too.
  const std::string defaulted =
      "<!DOCTYPE orders [<!ATTLIST amount xsi:nil CDATA 'true'>]>";
  // With an indicator, null needs both nil='true' and an element without content. Content beside
  // nil='true' wins and gives warning 2562. The spelling '1' is expected to leave the value as it
  // is, without a message. A fixed value is compared with content that is present, so 9 against 5
  // is warned about with 2551 and kept, while an empty amount stays empty.
  const Case cases[] = {
      {"<amount xsi:nil='true'/>", nullptr, {"1", "c", "0", ""}, {}},
      {"<amount xsi:nil='true'></amount>", nullptr, {"1", "c", "0", ""}, {}},
      {"<amount xsi:nil='1'>7</amount>", nullptr, {"1", "c", "1", "7"}, {}},
      {"<amount xsi:nil='true'>8</amount>", nullptr, {"1", "c", "1", "8"}, {2562}},
      {"<amount>9</amount>", "5", {"1", "c", "1", "9"}, {2551}},
      {"<amount/>", "5", {"1", "c", "1", ""}, {}},
      {"<amount>6</amount>", nullptr, {"1", "c", "1", "6"}, {2562}},
  };
  // Both ways of reading have to agree, since the nil attribute and the content after it are
  // looked up differently when nodes are read ahead.
  for (const bool ahead : {false, true}) {
    for (const Case& c : cases) {
      Element* root = ordersLayout(true, c.fixed);
      // Picks out the one case whose nil comes from the DTD; its amount element has no attribute
      // in the document itself.
      const bool dtd = std::string(c.amount) == "<amount>6</amount>";
      // the amount has an indicator
      Extraction run(root, (dtd ? defaulted : "") + head + c.amount + tail, "TTIT", 1 << 16, ahead);
      EXPECT_EQ(run.all(), std::vector<Record>{c.record}) << c.amount << " ahead " << ahead;
      EXPECT_EQ(run.notifier.numbers(), c.messages) << c.amount << " ahead " << ahead;
      if (!c.messages.empty() && c.messages[0] == 2551) {
        EXPECT_EQ(run.notifier.messages[0].arguments,
                  (std::vector<std::string>{"amount", "1", "doc.xml", "5"}));
      }
    }
  }
}

// A text value whose content is whitespace alone keeps it, as xml.etree reads it; comments
// and processing instructions between the blanks are passed over. An empty element still
// gives the default.
TEST(Extractor, BlankOnlyTextValuesKeepTheirWhitespace) {
  if (xmltest::driverWrapper() == nullptr) GTEST_SKIP() << "no XML driver built";
  struct Case {
    const char* content;
    Record record;
    std::vector<int> messages;
  };
  // Blanks on both sides of a comment or instruction are joined: one space and two more give
  // three. The default 7 replaces an element without content, but not one that holds only blanks.
  const Case cases[] = {
      {"<customer>   </customer><amount>1</amount>", {"1", "   ", "1"}, {}},
      {"<customer>\n\t </customer><amount>1</amount>", {"1", "\n\t ", "1"}, {}},
      {"<customer> <!--c--><?p x?>  </customer><amount>1</amount>", {"1", "   ", "1"}, {}},
      {"<customer>c</customer><amount>  </amount>", {"1", "c", "  "}, {}},
      {"<customer>c</customer><amount></amount>", {"1", "c", "7"}, {}},
      {"<customer>c</customer><amount/>", {"1", "c", "7"}, {}},
      {"<customer> c </customer><amount>1</amount>", {"1", " c ", "1"}, {}},
  };
  for (const Case& c : cases) {
    Extraction run(ordersLayout(false, nullptr, nullptr, false, "7"),
                   std::string("<orders><order id='1'>") + c.content + "</order></orders>",
                   "TTT");
    EXPECT_EQ(run.all(), std::vector<Record>{c.record}) << c.content;
    EXPECT_EQ(run.notifier.numbers(), c.messages) << c.content;
  }
}

TEST(Extractor, AFixedAttributeWithAnotherValueIsWarnedAndKeepsTheDocumentsValue) {
  if (xmltest::driverWrapper() == nullptr) GTEST_SKIP() << "no XML driver built";
  struct Case {
    const char* order;
    bool optional;
    Record record;
    std::vector<int> messages;
  };
  // A fixed value is a check and not a substitute: a differing id is warned about and kept,
  // whether the attribute is optional or not, and an absent optional id stays empty without a
  // warning.
  const Case cases[] = {
      {"<order id='5'>", false, {"5", "c", "1"}, {}},
      {"<order id='9'>", false, {"9", "c", "1"}, {2551}},
      {"<order id='9'>", true, {"9", "c", "1"}, {2551}},
      {"<order>", true, {"", "c", "1"}, {}},
  };
  for (const Case& c : cases) {
    const std::string document = std::string("<orders>\n") + c.order +
                                 "<customer>c</customer><amount>1</amount></order></orders>";
    Extraction run(ordersLayout(false, nullptr, "5", c.optional), document, "TTT");
    EXPECT_EQ(run.all(), std::vector<Record>{c.record}) << c.order << c.optional;
    EXPECT_EQ(run.notifier.numbers(), c.messages) << c.order << c.optional;
    if (!c.messages.empty()) {
      EXPECT_EQ(run.notifier.messages[0].arguments,
                (std::vector<std::string>{"id", "2", "doc.xml", "5"}));
    }
  }
}

TEST(Extractor, AnOverlongRecordIsReportedAndExtractionGoesOn) {
  if (xmltest::driverWrapper() == nullptr) GTEST_SKIP() << "no XML driver built";
  // The id has already used one byte of the record's 65535, so the customer is cut and the amount
  // behind it finds no room.
  const std::string document = "<orders><order id='1'><customer>" + std::string(70000, 'q') +
                               "</customer><amount>1</amount></order><order id='2'>"
                               "<customer>c</customer><amount>2</amount></order></orders>";
  // The cut record takes 8 + 65535 = 65543 bytes and the second 11. The usual 65536 bytes could
  // not hold even the first, and both must arrive in one call because all() stops after the
  // message.
  Extraction run(ordersLayout(), document, "TTT", 1 << 17);
  const std::vector<Record> records = run.all();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1], (Record{"2", "c", "2"}));
  ASSERT_EQ(run.notifier.numbers(), std::vector<int>{2443});
  EXPECT_EQ(run.notifier.messages[0].arguments[0], "1");
  EXPECT_EQ(run.notifier.messages[0].arguments[1], "65535");
}

TEST(Extractor, ReaderErrorsRideAlongWithEveryTerminatingMessage) {
  if (xmltest::driverWrapper() == nullptr) GTEST_SKIP() << "no XML driver built";
  struct Chained : xmltest::KeepingNotifier {
    void notify(BasicExceptionMessage* message) override {
      // The chained texts are copied while the message is at hand, each as number:text@second
      // argument, and chains gets one entry per message, even an empty one.
      KeepingNotifier::notify(message);
      std::vector<std::string> texts;
      for (int i = 0; i < message->getChainedMessageCount(); ++i) {
        const ExceptionMessage* chained = message->getChainedMessage(i);
        texts.push_back(std::to_string(chained->getMessageNumber()) + ":" +
                        chained->getArgument(0) + "@" + chained->getArgument(1));
      }
      chains.push_back(texts);
    }
    std::vector<std::vector<std::string>> chains;
  };
  // The order lacks its amount: 2435 at the end tag, then 2432 at the next call.
  Extraction run(ordersLayout(), "<orders><order id='1'><customer>c</customer></order></orders>",
                 "TTT");
  XMLReaderError warning{"a warning\r\n", 1, 7};
  // The test reports the warning itself, in place of the reader. The expected chain shows that the
  // line end is stripped from its text and that the 7 becomes the second argument.
  run.extractor.onReaderError(&warning);
  EXPECT_TRUE(run.extractor.isReaderOk());  // a warning does not fail the document
  Chained notifier;
  ExtractOutputBuffer out{run.area.data(), run.area.size(), 0};
  // Two direct calls are needed because all() would stop after the first message. The output is
  // not reset between them, as neither call delivers a record.
  run.extractor.extractRecords(&out, &notifier);
  run.extractor.extractRecords(&out, &notifier);
  EXPECT_EQ(notifier.numbers(), (std::vector<int>{2435, 2432}));
  // The warning hangs on both messages, so reporting it with the first does not use it up for the
  // second.
  for (const auto& chain : notifier.chains) {
    EXPECT_EQ(chain, std::vector<std::string>{"2436:a warning@7"});
  }
}

}  // namespace TALVANE_UNITY_ID
