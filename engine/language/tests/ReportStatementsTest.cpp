// The report statements through the definition call: what each accepts and the message of each
// fault (the call's error number is the message number plus 1000), and what they build.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/api/tests/CallHarness.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/tests/StatementCallHarness.h"
#include "engine/language/vhsaagg.h"
#include "engine/language/vhsaclm.h"
#include "engine/language/vhsahdr.h"
#include "engine/language/vhsasct.h"
#include "engine/reports/vhreport.h"
#include "include/talvane/varn.h"

namespace TALVANE_UNITY_ID {

// A target and fields for the report statements that follow.
const char kTarget[] =
    "/INFILE in.dat /FIELDS a 1 CHARACTER 4, b 5 CHARACTER 6, n 11 EN 5, flag 1b2 3 BITS "
    "/KEYS a /AGGREGATE tot TOTAL n /OUTFILE out.dat ";

// Checks the report statements at three stages: faults found while a text is defined, faults found
// only when the defined task is run, and the records that single statements build. The first two
// go through the public calls, with a common prefix that supplies fields, an aggregate and an
// output target. The last parses one statement at a time through a harness, where the test itself
// provides the target that report statements attach to. Invocations are ended after each text so
// that no definition carries over to the next.
class ReportStatements : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }

  // The error number of defining the text (0 when the definition succeeds).
  static int defined(const std::string& text) {
    int handle = 0;
    const int returned =
        varn_define_application(text.c_str(), static_cast<int>(text.size()), nullptr, 0, &handle);
    // The number counts only when the call failed, since a successful definition can leave one
    // too. It is read before the invocations are ended.
    const int number = returned == 0 ? 0 : varn_get_error_number();
    endAllInvocations();
    return number;
  }
};

TEST_F(ReportStatements, FaultsAndTheirMessages) {
  struct Case {
    const char* what;
    std::string text;
    int errorNumber;
  };
  // The prefix ends with /OUTFILE, so what is appended applies to that target. The row about a
  // section before any target has to leave the prefix out.
  const std::string t = kTarget;
  const Case cases[] = {
      {"a page length without LINES", t + "/REPORT 55", 1626},
      {"a page length of 0", t + "/REPORT 0 LINES", 1627},
      {"a page length twice", t + "/REPORT 55 LINES 60 LINES", 1087},
      {"a section before any target", "/INFILE in.dat /SECTION r", 1645},
      {"a second /COLUMNS", t + "/COLUMNS a /COLUMNS b", 1636},
      {"a column width of 0", t + "/COLUMNS a WIDTH 0", 1628},
      {"a heading that ends in +", t + "/COLUMNS a 'x' +", 1629},
      {"NEWPAGE in a page header", t + "/PAGEHEADER 2 NEWPAGE", 1632},
      {"NOSKIP in a trailer", t + "/TRAILER 'T' NOSKIP", 1132},
      {"PAGETOP in a title", t + "/TITLE 'T' PAGETOP", 1132},
      {"a section header without a section", t + "/SECTIONHEADER 'x'", 1646},
      {"a second page header", t + "/PAGEHEADER 'x' /PAGEHEADER 'y'", 1638},
      {"a footer text repeated 0 times", t + "/PAGEFOOTER 0 'x'", 1633},
      {"a delimited section field without its end", t + "/SECTION 3:1 EN", 1229},
      {"ONBREAK 0", t + "/SECTION a ONBREAK 0 LINES", 1627},
      {"an aggregate without its function", t + "/AGGREGATE s n", 1634},
  };
  // The check is not fatal, so one wrong row does not hide the rows after it.
  for (const Case& c : cases) EXPECT_EQ(defined(c.text), c.errorNumber) << c.what;
}

// The checks before a run: what a report cannot print, and a page too short for its lines.
TEST_F(ReportStatements, TheChecksBeforeTheRun) {
  struct Case {
    const char* what;
    std::string text;
    int errorNumber;
  };
  const std::string t = kTarget;
  // The page rows are worked out in lines. Two header lines and two footer lines fill all 4,
  // leaving none for detail. In the next row 1 header, 1 footer, 2 section header lines and 1
  // detail line make 5, again more than 4.
  const Case cases[] = {
      {"a bit field in a report line", t + "/REPORT 20 LINES /TITLE flag", 1689},
      {"an aggregate as a column", t + "/COLUMNS a, tot", 1665},
      {"a page too short for its lines",
       t + "/REPORT 4 LINES /PAGEHEADER 'H', NEWLINE, 'H2' /PAGEFOOTER 'F', NEWLINE, 'F2'", 1672},
      {"a section header and the detail line beside the page's own lines",
       t + "/REPORT 4 LINES /PAGEHEADER 'H' /PAGEFOOTER 'F' /SECTION a "
           "/SECTIONHEADER 'A', NEWLINE, 'B'", 1672},
      {"an unknown field", t + "/TRAILER nosuch", 1297},
  };
  for (const Case& c : cases) {
    int handle = 0;
    // These texts must define without error, otherwise the run below would not be what reports the
    // fault; an unknown field in a trailer, too, is noticed only at the run.
    ASSERT_EQ(varn_define_application(c.text.c_str(), static_cast<int>(c.text.size()), nullptr, 0,
                                      &handle),
              0)
        << c.what;
    EXPECT_EQ(varn_run(handle), -1) << c.what;
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.what;
    endAllInvocations();
  }
}

TEST_F(ReportStatements, WhatIsAccepted) {
  const std::string t = kTarget;
  // Each string is a separate definition after the common prefix, so the names a, b and tot are
  // known, and an aggregate that is refused as a column is welcome in a trailer or a section
  // footer.
  const char* accepted[] = {
      "/REPORT 55 LINES PAGESTART 3 NODETAIL",
      "/TITLE 3 NEWPAGE",
      "/TITLE 'SALES', NEWLINE, TODAY /TRAILER NEWPAGE, 'END', tot",
      "/PAGEHEADER 'PAGE ', PAGENUMBER /PAGEFOOTER 'F' NOSKIP",
      "/COLUMNS a 'A' + 'HEAD' WIDTH 10, b COLUMNSPACING 2 4, 11 EN 5",
      "/SECTION a ONBREAK NEWPAGE /SECTIONHEADER a PAGETOP /SECTIONFOOTER 'T ', tot, b TRUNCATE",
      "/SECTION 3:1 - 3:4 EN /SECTION 1 4 ONBREAK 2 LINES",
      "/AGGREGATE s TOTAL 11 EN 5 (ZZ,ZZ9-) /AGGREGATE c COUNT /TRAILER s, c",
  };
  for (const char* text : accepted) EXPECT_EQ(defined(t + text), 0) << text;
}

class ReportGrammars : public StatementCallTest {};

// What the statements build: sections in order with their field and break action, columns with
// their options, the lines of a heading with its option, and an aggregate with its result.
TEST_F(ReportGrammars, TheDefinitionsTheStatementsBuild) {
  // Report statements work on the current output, so a task built without /OUTFILE needs one
  // entry, which is both head and tail of the list. It must be in place before the report of the
  // current output is asked for.
  auto withTarget = [](TaskDefinition* task) {
    OutputEntry* output = nullptr;
    vh_new_file_output(&output, nullptr);
    task->outputList.head = task->outputList.tail = output;
  };
  // The section is copied out inside the callback, and the checks after the parse read only plain
  // numbers from the copy, not records it points to.
  SectionDefinition section{};
  Parsed parsed = parse(
      "/SECTION region ONBREAK 2 LINES", vhgrammar_section_init, vhsasct,
      [&](TaskDefinition* task) { section = *vhreport_of_current_output(task, 0)->sections; },
      false, [&](TaskDefinition* task) {
        withTarget(task);
        vhreport_of_current_output(task, 1);
      });
  EXPECT_EQ(parsed.errorNumber, 0);
  // The two equal values are unrelated: the action 2 stands for LINES and the other 2 is the
  // number written before it.
  EXPECT_EQ(section.breakAction, 2);
  EXPECT_EQ(section.breakLines, 2);
  // The section names its field, region, instead of describing it by position.
  EXPECT_EQ(section.fieldIsInlineField, 0);

  // The width is overwritten for each column, so it ends with that of the last one, b. Headings
  // are summed over both columns: none for a and two for b, because + joins two separate texts.
  int columns = 0;
  int width = 0;
  int headings = 0;
  parsed = parse(
      "/COLUMNS a, b 'X' + 'Y' WIDTH 10", vhgrammar_columns_init, vhsaclm,
      [&](TaskDefinition* task) {
        for (ReportColumn* c = vhreport_of_current_output(task, 0)->columns; c != nullptr;
             c = c->nextColumn) {
          ++columns;
          width = c->columnWidth;
          for (HeadingText* h = c->columnHeading; h != nullptr; h = h->next) ++headings;
        }
      },
      false, [&](TaskDefinition* task) {
        withTarget(task);
        vhreport_of_current_output(task, 1);
      });
  EXPECT_EQ(parsed.errorNumber, 0);
  EXPECT_EQ(columns, 2);
  EXPECT_EQ(width, 10);
  EXPECT_EQ(headings, 2);

  FieldDefinition aggregate{};
  // No output is prepared here, since aggregates hang on the task itself and not on a report.
  parsed = parse("/AGGREGATE s RUNTOTAL n (ZZ9-)", vhgrammar_aggregate_init, vhsaagg,
                 [&](TaskDefinition* task) { aggregate = *task->aggregates; });
  EXPECT_EQ(parsed.errorNumber, 0);
  // RUNTOTAL has code 3; the 3 below belongs to a different member, the kind of the result's
  // format.
  EXPECT_EQ(aggregate.aggregate.aggregateFunction, 3);
  EXPECT_EQ(aggregate.aggregate.resultFormatKind, 3);
  EXPECT_EQ(aggregate.name.length, 1);
}

}  // namespace TALVANE_UNITY_ID
