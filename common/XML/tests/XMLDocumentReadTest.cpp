// Reading through the XML document: the open's report of a document that is not well formed,
// and a source's whole road: layouts from the document's XML Schema, the extraction prepared
// into a set-of-values record descriptor (null indicators for nillable fields), the reader
// opened again for the second pass, records extracted.
#include "common/XML/XMLDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/XML/ExtractRecordBuffer.h"
#include "common/XML/XMLDocumentField.h"
#include "common/XML/XMLDocumentLayout.h"
#include "common/XML/tests/ExtractorTestSupport.h"
#include "common/XML/tests/XmlTestSupport.h"

namespace TALVANE_UNITY_ID {

// Keeps each message's number with those of its chained messages and their first inserts.
struct ChainKeeper : xmltest::KeepingNotifier {
  // Adds one chain per message, even an empty one, so that chains[i] belongs to messages[i]. An
  // entry joins number and first insert, as in "2534:UTF-16LE".
  void notify(BasicExceptionMessage* message) override {
    KeepingNotifier::notify(message);
    std::vector<std::string> chain;
    for (int i = 0; i < message->getChainedMessageCount(); ++i) {
      const ExceptionMessage* chained = message->getChainedMessage(i);
      chain.push_back(std::to_string(chained->getMessageNumber()) + ":" +
                      chained->getArgument(0));
    }
    chains.push_back(chain);
  }
  std::vector<std::vector<std::string>> chains;
};

// The tests fill this by position as {bytes, at, document}, so the order of the members matters.
// The document is only pointed to and has to outlive the reading.
struct Source {
  std::string bytes;
  size_t at = 0;
  XMLDocument* document = nullptr;
  static int read(void* context, char* buffer, int length) {
    auto* source = static_cast<Source*>(context);
    // At position 0 the whole text goes to the encoding detection, not just the block about to be
    // copied, and this happens before the reader gets a byte. Setting at to 0 for a second pass
    // therefore repeats the detection as well.
    if (source->at == 0) {
      source->document->detectEncoding(source->bytes.data(),
                                       static_cast<int>(source->bytes.size()));
    }
    const size_t n = std::min(static_cast<size_t>(length), source->bytes.size() - source->at);
    std::memcpy(buffer, source->bytes.data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
  }
};

TEST(XMLDocumentRead, ADocumentThatIsNotWellFormedIsReportedWithTheParsersText) {
  if (xmltest::driverWrapper() == nullptr) GTEST_SKIP() << "no XML driver built";
  struct Case {
    std::string bytes;
    std::vector<std::string> chain;
  };
  // A UTF-16LE byte order mark, after which each ASCII character gets a zero high byte, so '<'
  // becomes 3C 00. The declaration inside still claims UTF-8, and that contradiction is what the
  // second case expects to be reported.
  std::string utf16 = "\xff\xfe";
  for (char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>")) {
    utf16 += c;
    utf16 += '\0';
  }
  const Case cases[] = {
      {"<a><b></a>", {"2436:Opening and ending tag mismatch: b line 1 and a"}},
      {utf16, {"2534:UTF-16LE"}},
  };
  for (const Case& c : cases) {
    xmltest::Environment environment(true);
    XMLDocumentImp document(&environment);
    Source source{c.bytes, 0, &document};
    ChainKeeper notifier;
    EXPECT_FALSE(document.openForReading(&Source::read, &source, "doc.xml", &notifier, true));
    ASSERT_EQ(notifier.numbers(), std::vector<int>{2440});
    EXPECT_EQ(notifier.messages[0].arguments, std::vector<std::string>{"doc.xml"});
    // Guards the back() below, which must not be called on an empty chain. Only the last chained
    // message is compared, so others may come before it.
    ASSERT_FALSE(notifier.chains[0].empty());
    EXPECT_EQ(notifier.chains[0].back(), c.chain.back());
  }
}

// Includes every leaf (repeated ones one record per repetition), gives each a value id and
// format, nillable ones an indicator, and declares them in order to the descriptor; answers the
// kinds of the record values ('I' indicator, 'T' text).
std::string describe(XMLDocumentField* field, SetOfValuesRecordDescriptor* set, int32_t* next) {
  // A field with children gets no id of its own; its leaves are numbered depth first through the
  // shared next. For the orders layout starting at 1, id gets 1, customer 2, amount's indicator 3
  // and amount 4, which leaves next at 5 and answers "TTIT".
  if (field->hasChildren()) {
    std::string kinds;
    for (int i = 0; i < field->getChildCount(); ++i) kinds += describe(field->getChild(i), set, next);
    return kinds;
  }
  field->include(true);
  field->createValueFormat(0);
  std::string kinds;
  if (field->isNillable()) {
    std::unique_ptr<ValueFormat> indicator(xmltest::indicatorFormat());
    // The field and the descriptor are given the same number, which is what ties the leaf to its
    // place in the record. The indicator takes its number before the value does, so it comes first
    // in the declared order.
    field->setNullIndicatorValueId(new CustomValueId(*next));
    set->addValue(CustomValueId(*next), indicator.get());
    ++*next;
    kinds += "I";
  }
  field->setValueId(new CustomValueId(*next));
  set->addValue(CustomValueId(*next), field->getValueFormat());
  ++*next;
  return kinds + "T";
}

TEST(XMLDocumentRead, ASourceIsReadThroughTheLayoutOfItsSchema) {
  if (xmltest::driverWrapper() == nullptr) GTEST_SKIP() << "no XML driver built";
  const std::string schema = xmltest::writeTestFile(
      "read_orders.xsd",
      "<?xml version='1.0'?>\n<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n"
      "<xs:element name='orders'><xs:complexType><xs:sequence>\n"
      "<xs:element name='order' minOccurs='0' maxOccurs='unbounded'><xs:complexType>\n"
      "<xs:sequence><xs:element name='customer' type='xs:string'/>\n"
      "<xs:element name='amount' type='xs:string' nillable='true'/></xs:sequence>\n"
      "<xs:attribute name='id' type='xs:string' use='required'/>\n"
      "</xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element>\n"
      "</xs:schema>\n");
  // One document covers an escaped ampersand, a CDATA section, a nil amount and a comment between
  // two orders. The test reads it from memory; the copy written to disk below serves only xmllint.
  const std::string text =
      "<?xml version='1.0'?>\n<orders xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
      "xsi:noNamespaceSchemaLocation='" + schema + "'>\n"
      "<order id='1'><customer>A &amp; B</customer><amount>3</amount></order>\n"
      "<!-- between --><order id='2'><customer><![CDATA[<C>]]></customer>"
      "<amount xsi:nil='true'/></order>\n</orders>\n";
  ASSERT_TRUE(xmltest::xmllintAccepts("--schema " + schema + " " +
                                      xmltest::writeTestFile("read_orders.xml", text)));
  xmltest::Environment environment(true);
  XMLDocumentImp document(&environment);
  Source source{text, 0, &document};
  xmltest::KeepingNotifier notifier;
  ASSERT_TRUE(document.openForReading(&Source::read, &source, "doc.xml", &notifier, true));
  EXPECT_TRUE(document.hasExternalMetadata());
  std::vector<XMLDocumentLayout*> layouts = document.getLayouts(&notifier);
  ASSERT_FALSE(layouts.empty());
  // The caller owns all the layouts answered: the first is kept here and the rest are deleted at
  // once.
  std::unique_ptr<XMLDocumentLayout> layout(layouts[0]);
  for (size_t i = 1; i < layouts.size(); ++i) delete layouts[i];
  EXPECT_EQ(layout->getName(), "orders");
  std::unique_ptr<RecordDescriptor> descriptor(newSetOfValuesRecordDescriptor());
  auto* set = dynamic_cast<SetOfValuesRecordDescriptor*>(descriptor.get());
  int32_t next = 1;
  const std::string kinds = describe(layout.get(), set, &next);
  EXPECT_EQ(kinds, "TTIT");  // id, customer, amount's indicator, amount
  // Comes after describe, which includes the leaves, and before the extraction is prepared from
  // that selection.
  dynamic_cast<XMLDocumentLayoutImp*>(layout.get())->getElementTree()->refreshSelection();
  // The first reader is closed and the source rewound before prepareExtraction, since preparing
  // opens the reader again and would otherwise find the source at its end.
  document.closeReader();
  source.at = 0;  // the second pass reads the document again from its start
  document.prepareExtraction(set, layout.get(), false);
  std::vector<unsigned char> area(4096);
  ExtractOutputBuffer out{area.data(), area.size(), 0};
  const int used = document.extractRecord(&out, &notifier);
  EXPECT_TRUE(notifier.messages.empty());
  // The records: id, customer, indicator, amount.
  std::vector<std::vector<std::string>> records;
  // If extractRecord answers 0 or a negative number the loop does not run, and the comparison at
  // the end fails on the empty list.
  for (int at = 0; at < used;) {
    const unsigned char* r = area.data() + at;
    // The first two bytes are a big-endian length that leaves itself out, hence the + 2. Then come
    // three 16-bit offsets in bytes 2 to 7 and the indicator in byte 8. With the texts packed from
    // byte 9, the first order has offsets 9, 10 and 15, a length of 14 and a size of 16.
    const int size = (r[0] << 8 | r[1]) + 2;
    uint16_t offsets[3];
    // Copied rather than read through a pointer, because a record can start at an odd address.
    std::memcpy(offsets, r + 2, sizeof offsets);
    // A text ends where the next one begins and the last ends with the record, so an empty one,
    // like the nil amount, has equal start and end.
    auto value = [&](int v) {
      const int end = v < 2 ? offsets[v + 1] : size;
      return std::string(reinterpret_cast<const char*>(r) + offsets[v], end - offsets[v]);
    };
    records.push_back({value(0), value(1), std::to_string(r[8]), value(2)});
    at += size;
  }
  EXPECT_EQ(records, (std::vector<std::vector<std::string>>{{"1", "A & B", "1", "3"},
                                                            {"2", "<C>", "0", ""}}));
}

}  // namespace TALVANE_UNITY_ID
