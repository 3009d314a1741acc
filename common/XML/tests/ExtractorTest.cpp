// The extractor's reader lifecycle: reader errors kept and chained as 2436 (line ends cut,
// warnings kept without failing the document), and a reopened reader that starts at the first
// significant item with its errors afresh.
#include "common/XML/Extractor.h"

#include <gtest/gtest.h>

#include <string>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/XML/tests/ExtractorTestSupport.h"

namespace TALVANE_UNITY_ID {

using xmltest::Opened;

std::vector<std::string> chained(Extractor& extractor) {
  BasicExceptionMessage* message = BasicExceptionMessage::create(2440, "doc.xml", 3);
  extractor.attachReaderErrors(message);
  std::vector<std::string> texts;
  for (int i = 0; i < message->getChainedMessageCount(); ++i) {
    const ExceptionMessage* m = message->getChainedMessage(i);
    texts.push_back(std::to_string(m->getMessageNumber()) + " " + m->getArgument(0) + " @" +
                    m->getArgument(1));
  }
  delete message;
  return texts;
}

TEST(Extractor, ReaderErrorsAreKeptAndChainedAgain) {
  Opened opened("<a><b/></a>");
  ASSERT_TRUE(opened.extractor.isReaderOk());
  // A warning alone does not fail the document.
  XMLReaderError warning{"a warning\r\n", 1, 4, 0};
  EXPECT_EQ(opened.extractor.onReaderError(&warning), -1);
  EXPECT_TRUE(opened.extractor.isReaderOk());
  XMLReaderError error{"Opening and ending tag mismatch: b line 2 and a\n", 3, 3, 76};
  EXPECT_EQ(opened.extractor.onReaderError(&error), 1);
  EXPECT_FALSE(opened.extractor.isReaderOk());
  const std::vector<std::string> expected = {
      "2436 a warning @4", "2436 Opening and ending tag mismatch: b line 2 and a @3"};
  EXPECT_EQ(chained(opened.extractor), expected);
  // Every later terminating message carries all errors seen so far.
  EXPECT_EQ(chained(opened.extractor), expected);
}

TEST(Extractor, ReopenStartsAfreshAtTheFirstItem) {
  xmltest::Environment environment(true);
  Extractor extractor(&environment);
  xmltest::Document document;
  // The relative namespace name draws a warning from the reader.
  document.bytes = "<?xml version='1.0'?>\n<!-- c -->\n<?pi x?>\n<r xmlns='rel'><i/></r>";
  document.extractor = &extractor;
  extractor.open(xmltest::readDocument, &document, xmltest::driverWrapper(), "doc.xml", true);
  ASSERT_TRUE(extractor.isReaderOk());
  EXPECT_EQ(chained(extractor).size(), 1u);
  extractor.close();
  document.at = 0;
  extractor.reopen();
  // The new reader warns again; the recognition's warning is not carried into the new reading.
  EXPECT_EQ(chained(extractor).size(), 1u);
  // Closing twice and destroying with the reader open are both safe.
  extractor.close();
  extractor.close();
  document.at = 0;
  extractor.reopen();
}

TEST(Extractor, ASourceThatIsNotReopenableKeepsItsReader) {
  Opened opened("<r><i/></r>");
  opened.extractor.close();
  opened.extractor.reopen();  // both do nothing
  EXPECT_TRUE(opened.extractor.isReaderOk());
  EXPECT_EQ(opened.extractor.getRootName(), "r");
}

}  // namespace TALVANE_UNITY_ID
