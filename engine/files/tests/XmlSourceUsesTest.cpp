// What a task does with the records of its XML sources, read from the defined task, and the
// form of the records that follows: every task the engine runs with fixed XML records keeps
// them, whatever it does with them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/files/vhXmlInput.h"
#include "engine/language/tests/TaskTextFixture.h"
#include "talvane/varn.h"
#include "talvane/varn_records.h"
#include "talvane/varn_statistics.h"

namespace TALVANE_UNITY_ID {

// A document over its XML Schema in a folder of the test's own: a task is set up from it.
class XmlSourceUses : public TaskTextTest {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tlv_xml_uses.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ + "/orders.xsd")
        << "<?xml version='1.0'?>\n<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n"
           "<xs:element name='orders'><xs:complexType><xs:sequence>\n"
           "<xs:element name='order' minOccurs='0' maxOccurs='unbounded'><xs:complexType>\n"
           "<xs:sequence><xs:element name='customer' type='xs:string'/>\n"
           "<xs:element name='amount' type='xs:decimal'/></xs:sequence>\n"
           "<xs:attribute name='id' type='xs:string' use='required'/>\n"
           "</xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element>\n"
           "</xs:schema>\n";
    std::ofstream(dir_ + "/orders.xml")
        << "<?xml version='1.0'?>\n<orders xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"
           " xsi:noNamespaceSchemaLocation='" + dir_ + "/orders.xsd'>\n"
           "<order id='1'><customer>A</customer><amount>3</amount></order>\n</orders>\n";
    std::ofstream(dir_ + "/other.txt") << "x\n";
  }
  void TearDown() override {
    TaskTextTest::TearDown();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string dir_;
};

TEST_F(XmlSourceUses, EachUseOfTheRecordsIsSeenAndKeepsTheFixedForm) {
  struct Case {
    const char* text;
    uint32_t uses;
  };
  const std::string source = "/INFILE " + dir_ + "/orders.xml XML\n";
  const Case cases[] = {
      {"/COPY\n@/OUTFILE out STREAM LF\n", kXmlUseWholeIntoText},
      {"/COPY\n@/OUTFILE out 544 FIXED\n", kXmlUseWholeIntoText},
      {"/COPY\n@/OUTFILE out\n", kXmlUseWholeIntoText},
      {"/COPY\n@/OUTFILE out VARIABLE\n", kXmlUseWholeIntoVariable},
      {"/COPY\n@/OUTFILE out VARIABLE\n/REFORMAT customer, id\n", kXmlUseReformat},
      {"/COPY\n@/OUTFILE out STREAM LF\n/REFORMAT customer\n/OUTFILE all VARIABLE\n",
       kXmlUseReformat | kXmlUseWholeIntoVariable},
      {"@/KEYS customer, id\n/OUTFILE out STREAM LF\n",
       kXmlUseOrder | kXmlUseWholeIntoText},
      {"/MERGE\n@/KEYS id\n/OUTFILE out VARIABLE\n", kXmlUseOrder | kXmlUseWholeIntoVariable},
      {"/COPY\n@/CONDITION big amount GT 5000\n/INCLUDE big\n/OUTFILE out STREAM LF\n",
       kXmlUseConditions | kXmlUseWholeIntoText},
      {"/COPY\n@/CONDITION big amount GT 5000\n/OUTFILE out VARIABLE\n/INCLUDE big\n",
       kXmlUseConditions | kXmlUseWholeIntoVariable},
      {"/COPY\n@/DERIVEDFIELD who customer 8 CHARACTER\n/OUTFILE out VARIABLE\n/REFORMAT who\n",
       kXmlUseDerivedFields | kXmlUseReformat},
      {"@/KEYS customer\n/SUMMARIZE TOTAL amount\n/OUTFILE out STREAM LF\n",
       kXmlUseOrder | kXmlUseSummaries | kXmlUseWholeIntoText},
      {"/COPY\n@/INFILE %/other.txt STREAM LF\n/OUTFILE out VARIABLE\n",
       kXmlUseOtherSources | kXmlUseWholeIntoVariable},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    text.replace(text.find('@'), 1, source);
    if (text.find('%') != std::string::npos) text.replace(text.find('%'), 1, dir_);
    text += "/END\n";
    SCOPED_TRACE(text);
    ASSERT_EQ(define(text), 0);
    const uint32_t uses = vhxmlsource_uses(task());
    EXPECT_EQ(uses, c.uses);
    // Where the uses allow the varying form, the task names a text of the offset table.
    EXPECT_FALSE(vhxmlsource_reads_varying(uses) &&
                 vhxmlsource_names_fixed_places(task(), "orders", {"AMOUNT"}));
    endAllInvocations();
  }
}

// In this layout only the amount has a fixed place in the varying form: id and customer are
// texts of the offset table. The varying form is taken only where every value the task's keys,
// conditions, derived fields, summaries and reformats read is the amount, and every record
// reaches its target through a reformat of such values (a target's, or the task's input
// reformat).
TEST_F(XmlSourceUses, TheVaryingFormOnlyWhereEveryNamedValueHasAFixedPlace) {
  struct Case {
    const char* text;
    bool varying;
  };
  const std::string source = "/INFILE " + dir_ + "/orders.xml XML\n";
  const Case cases[] = {
      {"/COPY\n@/OUTFILE out STREAM LF\n/REFORMAT amount\n", true},
      {"/COPY\n@/OUTFILE out STREAM LF\n/REFORMAT orders.amount, amount\n", true},
      {"@/KEYS amount\n/CONDITION big amount GT 5000 AND (amount LT 9000 OR amount EQ 1)\n"
       "/OUTFILE out 32 FIXED\n/INCLUDE big\n/REFORMAT amount\n",
       true},
      {"/COPY\n@/CONDITION c amount GT 1\n/OUTFILE out STREAM LF\n/REFORMAT amount\n/OMIT c\n",
       true},
      {"/MERGE\n@/KEYS amount DESCENDING\n/OUTFILE out VARIABLE\n/REFORMAT amount\n", true},
      // A text named anywhere, even in a condition no target uses.
      {"@/KEYS amount\n/OUTFILE out STREAM LF\n/REFORMAT amount, customer\n", false},
      {"@/KEYS id\n/OUTFILE out STREAM LF\n/REFORMAT amount\n", false},
      {"/COPY\n@/CONDITION c customer EQ 'x'\n/OUTFILE out STREAM LF\n/REFORMAT amount\n",
       false},
      // A qualifier other than the layout, a sort without keys, a target whose format follows
      // the source's, a target's group that writes whole records, a layout field of the task.
      {"/COPY\n@/OUTFILE out STREAM LF\n/REFORMAT other.amount\n", false},
      {"@/OUTFILE out STREAM LF\n/REFORMAT amount\n", false},
      {"/COPY\n@/OUTFILE out\n/REFORMAT amount\n", false},
      {"/COPY\n@/CONDITION c amount GT 1\n/OUTFILE out STREAM LF\n/OMIT c\n", false},
      {"/COPY\n@/FIELDS f 1:1 - 1:4\n/OUTFILE out STREAM LF\n/REFORMAT amount\n", false},
      // Derived fields over the amount and constants, chosen by a condition over it, are read
      // as the amount is; one over a text is not, even when nothing reads it.
      {"/COPY\n@/DERIVEDFIELD d amount 8 EN\n/OUTFILE out STREAM LF\n/REFORMAT d\n", true},
      {"/COPY\n@/CONDITION c amount GT 1\n/DERIVEDFIELD d IF c THEN amount ELSE 0 8 EN\n"
       "/DERIVEDFIELD e d 9 EN\n/OUTFILE out STREAM LF\n/REFORMAT e\n",
       true},
      {"/COPY\n@/DERIVEDFIELD d customer 8 CHARACTER\n/OUTFILE out STREAM LF\n"
       "/REFORMAT amount\n",
       false},
      // A summary folds only values the list of those it can fold in place names (here the
      // amount; a text of the table is one too when varyingServes lists it).
      {"@/KEYS amount\n/SUMMARIZE TOTAL amount\n/OUTFILE out STREAM LF\n/REFORMAT amount\n",
       true},
      {"@/KEYS amount\n/SUMMARIZE MAXIMUM customer\n/OUTFILE out STREAM LF\n"
       "/REFORMAT amount\n",
       false},
      // An input reformat of such values lays each out where the fixed form holds it: its
      // records may be written whole into a target of a format of its own. One that keeps a
      // text of the table (or another name) keeps the fixed form.
      {"@/REFORMAT amount\n/KEYS amount\n/OUTFILE out STREAM LF\n/REFORMAT amount\n", true},
      {"/COPY\n@/REFORMAT amount\n/OUTFILE out STREAM LF\n", true},
      {"/COPY\n@/REFORMAT amount\n/OUTFILE out VARIABLE\n", true},
      {"/COPY\n@/REFORMAT amount\n/OUTFILE out\n", false},
      {"/COPY\n@/REFORMAT amount, customer\n/OUTFILE out STREAM LF\n", false},
      {"/COPY\n@/DERIVEDFIELD d amount 8 EN\n/REFORMAT d, amount\n/OUTFILE out STREAM LF\n",
       true},
      {"/COPY\n@/OUTFILE out STREAM LF\n", false},
      // Records the calling program fetches are handed over as written: reshaped by the input
      // reformat or built by the target's list; whole, they keep the fixed form.
      {"@/REFORMAT amount\n/KEYS amount\n/OUTPROCEDURE\n", true},
      {"@/KEYS amount\n/OUTPROCEDURE\n/REFORMAT amount\n", true},
      {"@/KEYS amount\n/OUTPROCEDURE\n", false},
      {"@/REFORMAT amount, customer\n/KEYS amount\n/OUTPROCEDURE\n", false},
      // An aggregation reads its dimensions and the values it folds at their places: only
      // values at fixed places, dimensions and labels alike.
      {"@/DIMENSIONSET S ROLLUP (amount)\n/GROUPBY S\n/SUMMARIZE TOTAL amount\n"
       "/OUTFILE out STREAM LF\n/REFORMAT amount\n",
       true},
      {"@/DIMENSIONSET S CUBE (amount) ALLVALUELABELS amount 0\n/GROUPBY S\n"
       "/SUMMARIZE TOTAL amount\n/OUTFILE out STREAM LF\n/REFORMAT amount\n",
       true},
      {"@/DIMENSIONSET S ROLLUP (customer)\n/GROUPBY S\n/SUMMARIZE TOTAL amount\n"
       "/OUTFILE out STREAM LF\n/REFORMAT amount\n",
       false},
      {"@/DIMENSIONSET S ROLLUP (amount)\n/GROUPBY S\n/SUMMARIZE MAXIMUM customer\n"
       "/OUTFILE out STREAM LF\n/REFORMAT amount\n",
       false},
      // A join compares its sides' keys and writes its targets' items by name: of such values
      // only; the sides' runs hand it their records in its form.
      {"@/JOINKEYS amount\n@/JOINKEYS amount\n/OUTFILE out STREAM LF\n"
       "/REFORMAT LEFTSIDE:amount, RIGHTSIDE:amount\n",
       true},
      {"@/JOINKEYS amount\n@/JOINKEYS customer\n/OUTFILE out STREAM LF\n"
       "/REFORMAT LEFTSIDE:amount\n",
       false},
      {"@/JOINKEYS amount\n@/JOINKEYS amount\n/OUTFILE out STREAM LF\n"
       "/REFORMAT LEFTSIDE:amount, RIGHTSIDE:customer\n",
       false},
      {"@/JOINKEYS amount\n@/JOINKEYS amount\n/OUTFILE out STREAM LF\n", false},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
      text.replace(at, 1, source);
    }
    text += "/END\n";
    SCOPED_TRACE(text);
    ASSERT_EQ(define(text), 0);
    const std::vector<std::string> placed = {"AMOUNT"};
    const bool varying =
        vhxmlsource_reads_varying(vhxmlsource_uses(task())) &&
        vhxmlsource_names_fixed_places(task(), {"orders"}, {"AMOUNT"}, &placed, &placed);
    EXPECT_EQ(varying, c.varying);
    endAllInvocations();
  }
}

// The calling program fetches the records an input reformat reshaped, or a target's list
// built, from the varying records as it does from the fixed ones: the same bytes, fewer read.
TEST_F(XmlSourceUses, RecordsTheCallerFetchesAreTheFixedFormsFromFewerBytes) {
  std::string body;
  std::vector<std::string> customers = {"", "Ana", std::string(300, 'z'), "Bo b", "C"};
  for (size_t n = 0; n < customers.size(); ++n) {
    body += "<order id='" + std::to_string(n) + "'><customer>" + customers[n] +
            "</customer><amount>" + std::to_string(40 - 7 * n) + ".5</amount></order>\n";
  }
  std::ofstream(dir_ + "/fetched.xml")
      << "<?xml version='1.0'?>\n<orders xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"
         " xsi:noNamespaceSchemaLocation='" + dir_ + "/orders.xsd'>\n" + body + "</orders>\n";
  // Each record: the amount right-aligned in 32 bytes, the customer in 256 filled with blanks
  // (a longer one cut), in the amount's order.
  std::vector<std::string> expected;
  for (size_t n = customers.size(); n-- > 0;) {
    const std::string amount = std::to_string(40 - 7 * n) + ".5";
    std::string customer = customers[n].substr(0, 256);
    expected.push_back(std::string(32 - amount.size(), ' ') + amount + customer +
                       std::string(256 - customer.size(), ' '));
  }
  const std::string source = "/INFILE " + dir_ + "/fetched.xml XML\n";
  const char* const tasks[] = {"/REFORMAT amount, customer\n/KEYS amount\n/OUTPROCEDURE\n",
                               "/KEYS amount\n/OUTPROCEDURE\n/REFORMAT amount, customer\n"};
  const std::string fixedForm = "/FIELDS unused 1 CHARACTER 1\n";
  for (const char* text : tasks) {
    double bytes[2] = {};
    for (int form = 0; form < 2; ++form) {
      const std::string task = source + text + (form == 1 ? fixedForm : "") + "/END\n";
      SCOPED_TRACE(task);
      int length = static_cast<int>(task.size());
      int handle = 0;
      ASSERT_GE(varn_setup(task.c_str(), &length, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, &handle),
                0);
      std::vector<std::string> got;
      for (;;) {
        char record[600];
        int n = sizeof record;
        const int status = varn_return_record(record, &n, &handle);
        if (status == 2) break;
        ASSERT_GE(status, 0);
        got.emplace_back(record, static_cast<size_t>(n));
      }
      EXPECT_EQ(got, expected);
      varn_get_statistic(2, &bytes[form], 1, handle);
      varn_end(&handle);
    }
    // Read in the varying form: the values' bytes, not every text at 256.
    EXPECT_GT(bytes[0], 0);
    EXPECT_LT(2 * bytes[0], bytes[1]);
  }
}

}  // namespace TALVANE_UNITY_ID
