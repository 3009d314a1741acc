// Element trees from a document's DTD (internal subset and external DTD), the cycle walk, and
// the messages of a DTD that does not parse. xmllint vets the fixtures that should be valid.
#include "common/XML/Extractor.h"

#include <gtest/gtest.h>

#include <string>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/XML/tests/ExtractorTestSupport.h"

namespace TALVANE_UNITY_ID {

using xmltest::dumpTree;
using xmltest::Opened;

const char* const kOrdersSubset =
    "<!ELEMENT orders (order*)>\n"
    "<!ELEMENT order (customer, amount?, (note | remark)+)>\n"
    "<!ATTLIST order id CDATA #REQUIRED p:k CDATA #FIXED 'x' opt CDATA #IMPLIED>\n"
    "<!ELEMENT customer (#PCDATA)>\n"
    "<!ELEMENT amount EMPTY>\n"
    "<!ATTLIST amount cur CDATA #IMPLIED>\n"
    "<!ELEMENT note (#PCDATA | b | i)*>\n"
    "<!ELEMENT remark ANY>\n"
    "<!ELEMENT b (#PCDATA)>\n"
    "<!ATTLIST orders xmlns:p CDATA #FIXED 'urn:p'>\n";

const char* const kOrdersBody =
    "<orders xmlns:p='urn:p'><order id='1' p:k='x'><customer>c</customer><amount/>"
    "<note>n<b>b</b></note></order></orders>\n";

TEST(ExtractorDtd, InternalSubsetBecomesAnElementTree) {
  const std::string document =
      std::string("<!-- lead -->\n<!DOCTYPE orders [\n") + kOrdersSubset + "]>\n" + kOrdersBody;
  ASSERT_TRUE(xmltest::xmllintAccepts("--valid " + xmltest::writeTestFile("orders.xml", document)));
  Opened opened(document);
  Extractor& extractor = opened.extractor;
  ASSERT_TRUE(extractor.isReaderOk());
  EXPECT_TRUE(extractor.hasMetadata());
  EXPECT_EQ(extractor.getMetadataKind(), 1);
  EXPECT_FALSE(extractor.isRootElement());
  EXPECT_EQ(extractor.getRootName(), "orders");
  EXPECT_EQ(extractor.getRootCandidates(), std::vector<std::string>{"orders"});
  // Attributes in the DTD's list order; required, fixed and implied; EMPTY with attributes
  // carries its empty text on a nameless node; i is referred to but not declared.
  EXPECT_EQ(dumpTree(extractor.findElement("orders")),
            "orders[5]@xmlns:p?!=urn:p:1{star(order[5]@id:1@opt?:1@p:k?!=x:1{seq(customer[2:1],"
            "opt(amount[0]@cur?:1(#[6:1])),plus(choice(note[3]{choice(b[2:1],i[6:0])},"
            "remark[1:45])))})}");
  // Each name is one node, shared by every model that refers to it.
  EXPECT_EQ(extractor.findElement("b"), extractor.findElement("b"));
  EXPECT_EQ(dumpTree(extractor.findElement("i")), "i[6:0]");
}

TEST(ExtractorDtd, ExternalDtdAndItsErrors) {
  const std::string good = xmltest::writeTestFile("orders.dtd", kOrdersSubset);
  const std::string document =
      "<?xml version='1.0'?>\n<!DOCTYPE orders SYSTEM '" + good + "'>\n" + kOrdersBody;
  ASSERT_TRUE(xmltest::xmllintAccepts("--valid " + xmltest::writeTestFile("ext.xml", document)));
  {
    Opened opened(document);
    ASSERT_TRUE(opened.extractor.isReaderOk());
    EXPECT_EQ(dumpTree(opened.extractor.findElement("customer")), "customer[2:1]");
  }

  const std::string bad = xmltest::writeTestFile("bad.dtd", "<!ELEMENT a (b>\n<!ELEMENT b EMPTY>\n");
  Opened opened("<!DOCTYPE a SYSTEM '" + bad + "'>\n<a/>");
  EXPECT_FALSE(opened.extractor.isReaderOk());
  BasicExceptionMessage* message = BasicExceptionMessage::create(2440, "doc.xml", 3);
  opened.extractor.attachReaderErrors(message);
  ASSERT_GE(message->getChainedMessageCount(), 1);
  const ExceptionMessage* first = message->getChainedMessage(0);
  EXPECT_EQ(first->getMessageNumber(), 2548);
  EXPECT_EQ(first->getArgument(0), bad);
  EXPECT_EQ(first->getArgument(2), "1");   // line
  EXPECT_FALSE(first->getArgument(3).empty());  // column
  EXPECT_NE(first->getArgument(1).back(), '\n');
  // The pending messages went to that message: a second report chains none of them again.
  BasicExceptionMessage* again = BasicExceptionMessage::create(2440, "doc.xml", 3);
  opened.extractor.attachReaderErrors(again);
  for (int i = 0; i < again->getChainedMessageCount(); ++i) {
    EXPECT_NE(again->getChainedMessage(i)->getMessageNumber(), 2548);
  }
  delete again;
  delete message;
}

TEST(ExtractorDtd, CyclesAreFoundAndRemembered) {
  Opened opened(
      "<!DOCTYPE a [<!ELEMENT a (b?)><!ELEMENT b (a | c)*><!ELEMENT c (#PCDATA)>]>\n<a/>");
  Extractor& extractor = opened.extractor;
  ASSERT_TRUE(extractor.isReaderOk());
  auto* a = static_cast<Element*>(extractor.findElement("a"));
  auto* b = static_cast<Element*>(extractor.findElement("b"));
  EXPECT_EQ(dumpTree(a), "a[5]{opt(b[5]{star(choice(a^,c[2:1]))})}");
  extractor.clearCycleName();
  extractor.findCycle(a);
  EXPECT_EQ(extractor.getCycleName(), "a");
  EXPECT_FALSE(a->isVisiting());
  EXPECT_FALSE(b->isVisiting());
  // A later walk from b meets a's cyclic mark.
  extractor.clearCycleName();
  extractor.findCycle(b);
  EXPECT_EQ(extractor.getCycleName(), "a");
  // Nothing recursive below c.
  extractor.clearCycleName();
  extractor.findCycle(static_cast<Element*>(extractor.findElement("c")));
  EXPECT_EQ(extractor.getCycleName(), "");
}

TEST(ExtractorDtd, DocumentsThatCannotBeRecognisedFailWithAReason) {
  struct Case {
    std::string document;
    bool failed;
  };
  const Case cases[] = {
      {"<!DOCTYPE a [<!ELEMENT a EMPTY>]>", true},  // ends after its declaration
      {"<!DOCTYPE a SYSTEM '/nonexistent/talvane/x.dtd'><a/>", true},
      {"", false},  // empty: nothing recognised, no metadata, no error
      {"  \n", false},
  };
  for (const Case& c : cases) {
    Opened opened(c.document);
    EXPECT_EQ(!opened.extractor.isReaderOk(), c.failed) << c.document;
    if (!c.failed) continue;
    BasicExceptionMessage* message = BasicExceptionMessage::create(2440, "doc.xml", 3);
    opened.extractor.attachReaderErrors(message);
    EXPECT_GE(message->getChainedMessageCount(), 1) << c.document;
    delete message;
  }
}

}  // namespace TALVANE_UNITY_ID
