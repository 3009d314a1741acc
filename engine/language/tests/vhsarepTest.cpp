// The /REPORT statement: the page settings of the last target's report, and the faults of its
// options.
#include "engine/language/vhsarep.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/tests/StatementCallHarness.h"
#include "engine/reports/vhreport.h"

namespace TALVANE_UNITY_ID {

// Checks /REPORT at two levels. The settings test parses the statement alone, so this function
// first gives the task one file target, as both head and tail, with a report for the statement to
// fill; a callback then copies the settings out. The other tests pass whole texts through the call
// interface, where /OUTFILE has to come before /REPORT, and the last one also runs the task and
// reads the pages written.
void fileTargetWithReport(TaskDefinition* task) {
  OutputEntry* entry = nullptr;
  vh_new_file_output(&entry, nullptr);
  task->outputList.head = task->outputList.tail = entry;
  vhreport_of_current_output(task, 1);
}

using ReportStatement = StatementCallTest;

TEST_F(ReportStatement, OptionsSetThePageSettings) {
  // In the expected settings -1 marks a number that was not given, so PAGESTART 0 remains distinct
  // from no PAGESTART. COLUMNSPACING , 4 leaves the first value at -1 and sets only the second.
  // Shortened words are accepted, and NODETAIL may be repeated.
  struct Case {
    const char* text;
    ReportSettings expected;
  } cases[] = {
      {"/REPORT 55 LINES PAGESTART 3 NODETAIL", {55, 3, 0, {-1, -1}, 2}},
      {"/REP 20 LI NOC", {20, -1, 2, {-1, -1}, 0}},
      {"/REPORT COLUMNSPACING 2, 4", {-1, -1, 0, {2, 4}, 0}},
      {"/REPORT COLUMNSPACING , 4", {-1, -1, 0, {-1, 4}, 0}},
      {"/REPORT PAGESTART 0 NODETAIL NODETAIL", {-1, 0, 0, {-1, -1}, 2}},
  };
  for (const Case& c : cases) {
    // Filled by value inside the callback, so the comparisons need nothing from the task after
    // parse returns.
    ReportSettings got{};
    Parsed parsed = parse(
        c.text, vhgrammar_report_init, vhsarep,
        [&](TaskDefinition* task) {
          got = *vhreport_of_current_output(task, 0)->reportSettings;
        },
        false, fileTargetWithReport);
    EXPECT_EQ(parsed.errorNumber, 0) << c.text;
    EXPECT_EQ(got.pageLength, c.expected.pageLength) << c.text;
    EXPECT_EQ(got.pageStart, c.expected.pageStart) << c.text;
    EXPECT_EQ(got.columnHeadings, c.expected.columnHeadings) << c.text;
    EXPECT_EQ(got.columnSpacing[0], c.expected.columnSpacing[0]) << c.text;
    EXPECT_EQ(got.columnSpacing[1], c.expected.columnSpacing[1]) << c.text;
    EXPECT_EQ(got.detail, c.expected.detail) << c.text;
  }
}

// Through the call interface, after a file target: the first fault ends the call.
TEST_F(ReportStatement, FaultsEndTheDefinitionWithTheirNumbers) {
  // A number needs LINES after it, so 55 alone gives 1626 just as an empty statement does. Options
  // with values may not be repeated (1087). A second /REPORT for the same target gives 1640, and
  // one with no target before it gives 1645.
  struct Case {
    const char* text;
    int errorNumber;
  } cases[] = {
      {"/OUTFILE o /REPORT 55", 1626},
      {"/OUTFILE o /REPORT", 1626},
      {"/OUTFILE o /REPORT NOSUCH", 1626},
      {"/OUTFILE o /REPORT 0 LINES", 1627},
      {"/OUTFILE o /REPORT 55 LINES 60 LINES", 1087},
      {"/OUTFILE o /REPORT PAGESTART 2 PAGESTART 3", 1087},
      {"/OUTFILE o /REPORT COLUMNSPACING 1 COLUMNSPACING 2", 1087},
      {"/OUTFILE o /REPORT PAGESTART", 1235},
      {"/OUTFILE o /REPORT 55 LINES /REPORT 60 LINES", 1640},
      {"/REPORT 55 LINES", 1645},
      {"/OUTFILE o /REPORT 55 LINES PAGESTART 7 COLUMNSPACING 2,3 NOCOLUMNHEADINGS", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(defineErrorNumber(c.text), c.errorNumber) << c.text;
}

// A run through the call interface writes the report's pages: without lines of its own the
// report's detail lines are the records, and its one page is padded to the page length.
TEST_F(ReportStatement, ARunWithAReportWritesItsPages) {
  // The process id keeps the files of test runs at the same time apart.
  const std::string in = "/tmp/tlv_report_" + std::to_string(getpid()) + ".in";
  {
    std::FILE* f = std::fopen(in.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The records go in out of order, so the output also shows that the key was applied.
    std::fputs("b\na\n", f);
    // Closing writes out the buffered bytes before the run opens the file.
    std::fclose(f);
  }
  const std::string text = "/INFILE " + in + " STREAM LF /KEYS 1 CHARACTER 1 /OUTFILE " + in +
                           ".out STREAM LF /REPORT 20 LINES";
  int handle = 0;
  ASSERT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    &handle),
            0)
      << varn_get_error_number();
  EXPECT_EQ(varn_run(handle), 0) << varn_get_error_number();
  std::FILE* out = std::fopen((in + ".out").c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string written;
  // c is an int so that EOF stays distinct from each byte value.
  for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) written += static_cast<char>(c);
  std::fclose(out);
  // Two record lines and 18 empty ones make up the page of 20 lines.
  EXPECT_EQ(written, "a\nb\n" + std::string(18, '\n'));
  std::remove(in.c_str());
  std::remove((in + ".out").c_str());
}

}  // namespace TALVANE_UNITY_ID
