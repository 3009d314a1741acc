// Paged reports end to end through the command program. The sales report of 2,000 records is
// compared byte for byte with what an independent python3 implementation of the page rules prints
// (tests/data/report_oracle.py: it also writes the data and the task of each variant, also read
// from comma-separated records and written onto fixed and variable targets); small
// reports over a few records show the order of section footers and headers and the aggregates'
// values.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

class PagedReports : public TalvaneDirectoryTest {
 protected:
  std::string oracle() const { return std::string(TALVANE_TEST_DATA) + "/report_oracle.py"; }

  // Runs the task; the report file's text.
  std::string report(const std::string& task, std::string* log) {
    EXPECT_EQ(run(task, log), 0) << *log;
    return readFile(dir_ + "/report.txt");
  }

  // The page of the given length that begins with the lines, padded with blank lines.
  static std::string page(const std::string& lines, int length) {
    std::string text = lines;
    int count = 0;
    for (char c : lines) count += c == '\n' ? 1 : 0;
    for (; count < length; ++count) text += "\n";
    return text;
  }
};

TEST_F(PagedReports, EveryVariantPrintsWhatThePageRulesGive) {
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 '" + oracle() + "' data data.txt"), 0);
  struct Case {
    const char* options;
    int lines;
  };
  const Case cases[] = {
      {"", 20},
      {"--lines 10", 10},
      {"--lines 60", 60},
      {"--noskip", 20},
      {"--newpage", 20},
      {"--nocolumnheadings", 20},
      {"--nodetail", 20},
      {"--pagestart 7", 20},
      {"--two-levels", 20},
      {"--trailer-newpage", 20},
      {"--lines 10 --two-levels --noskip --trailer-newpage", 10},
      {"--delimited", 20},
      {"--delimited --two-levels --lines 10", 10},
      {"--groups", 20},
      {"--groups --two-levels --lines 10 --noskip", 10},
  };
  for (const Case& c : cases) {
    const std::string options = c.options;
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 '" + oracle() + "' task " + options +
                    " > job.task && python3 '" + oracle() + "' expect " + options +
                    " data.txt > expected.txt"),
              0)
        << options;
    std::string log;
    EXPECT_EQ(shell("cd '" + dir_ + "' && rm -f report.txt && '" + program_ +
                    "' < job.task > job.log 2>&1"),
              0)
        << options << "\n" << readFile(dir_ + "/job.log");
    EXPECT_EQ(shell("cd '" + dir_ + "' && cmp report.txt expected.txt"), 0) << options;
    const std::string text = readFile(dir_ + "/report.txt");
    int lines = 0;
    for (char ch : text) lines += ch == '\n' ? 1 : 0;
    EXPECT_GT(lines, 0) << options;
    EXPECT_EQ(lines % c.lines, 0) << options;
  }
}

// A fixed or variable target takes one record per report line: fixed records padded with blanks
// (or cut with the truncation warning), variable ones behind their 2-byte length, as long as the
// report's widest line unless the target gives its own longest length.
TEST_F(PagedReports, FixedAndVariableTargetsTakeALineARecord) {
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 '" + oracle() + "' data data.txt"), 0);
  struct Case {
    const char* options;
    int64_t recordsPerPage;  // bytes per page for fixed records; 0 otherwise
  };
  const Case cases[] = {
      {"--fixed 70", 70 * 20},
      {"--fixed 30 --lines 10", 30 * 10},
      {"--variable", 0},
      {"--variable-max 30 --lines 10 --two-levels", 0},
  };
  for (const Case& c : cases) {
    const std::string options = c.options;
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 '" + oracle() + "' task " + options +
                    " > job.task && python3 '" + oracle() + "' expect " + options +
                    " data.txt > expected.dat"),
              0)
        << options;
    EXPECT_LE(shell("cd '" + dir_ + "' && rm -f report.dat && '" + program_ +
                    "' < job.task > job.log 2>&1"),
              1)
        << options << "\n" << readFile(dir_ + "/job.log");
    EXPECT_EQ(shell("cd '" + dir_ + "' && cmp report.dat expected.dat"), 0) << options;
    const std::string bytes = readFile(dir_ + "/report.dat");
    EXPECT_FALSE(bytes.empty()) << options;
    if (c.recordsPerPage > 0) {
      EXPECT_EQ(static_cast<int64_t>(bytes.size()) % c.recordsPerPage, 0);
    }
  }
  // Lines cut to the target's longest record are warned about, lines padded are not.
  const std::string log = readFile(dir_ + "/job.log");
  EXPECT_NE(log.find("RTRNCOUT"), std::string::npos) << log;
  EXPECT_EQ(log.find("RPADD"), std::string::npos) << log;
}

// A report onto records with a 4-byte length in front and behind reads back as the lines the
// page rules give.
TEST_F(PagedReports, AFortranUnformattedReportReadsBackAsItsLines) {
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 '" + oracle() + "' data data.txt && python3 '" +
                  oracle() + "' task --lines 10 | sed 's#/OUTFILE report.txt STREAM LF#" +
                  "/OUTFILE report.unf FORTRANUNFORMATTED#' > job.task && python3 '" + oracle() +
                  "' expect --lines 10 data.txt > expected.txt"),
            0);
  std::string log;
  ASSERT_EQ(shell("cd '" + dir_ + "' && '" + program_ + "' < job.task > job.log 2>&1"), 0)
      << readFile(dir_ + "/job.log");
  EXPECT_EQ(run("/INFILE report.unf FORTRANUNFORMATTED\n/COPY\n"
                "/OUTFILE report.txt STREAM LF OVERWRITE\n/END\n",
                &log),
            0)
      << log;
  EXPECT_EQ(shell("cd '" + dir_ + "' && cmp report.txt expected.txt"), 0);
}

// A delimited field and a value field of the task print as their values stand in a line list, and
// a delimited field in a column takes the column's width (its heading's here): text cut or padded
// after, numbers padded before ('#' when too long for it).
TEST_F(PagedReports, DelimitedAndValueFieldsAreEvaluatedPerLine) {
  writeFile(dir_ + "/data.csv", "EAST,BOB,12,1\nWEST,ALEXANDER,7,1234\nEAST,ANN,-3,12\n");
  std::string log;
  const std::string text = report(
      "/INFILE data.csv STREAM LF FIELDSEPARATOR ','\n"
      "/FIELDS region 1 CHARACTER 4, name 2: CHARACTER, amount 3: EN, big 4: EN\n"
      "/CONDITION neg amount LT 0\n"
      "/DERIVEDFIELD sign IF neg THEN \"NEG\" ELSE \"POS\" 3 CHARACTER\n"
      "/KEYS region, name\n/OUTFILE report.txt STREAM LF\n/REPORT 8 LINES\n"
      "/COLUMNS name \"WHO\", amount \"AMOUNT\", sign, big \"BIG\"\n"
      "/SECTION region\n/SECTIONHEADER \"[\", name, \"|\", amount, \"|\", sign, \"]\"\n/END\n",
      &log);
  EXPECT_EQ(text, page("WHO AMOUNT sign BIG\n"
                       "[ANN|-3|NEG]\n"
                       "ANN     -3 NEG   12\n"
                       "BOB     12 POS    1\n"
                       "[ALEXANDER|7|POS]\n"
                       "ALE      7 POS  ###\n",
                       8))
      << log;
}

// Delimited fields and value fields serve where fields in place used to be needed: as a section's
// break (a value of varying length), as the field an aggregate adds and under TRUNCATE.
TEST_F(PagedReports, EvaluatedFieldsBreakSectionsAndFeedAggregates) {
  writeFile(dir_ + "/data.csv",
            "EAST,BOB,12\nWEST,ALEXANDER,7\nEAST,ANN,-3\nWESTERN,AL,10\nWEST,AB,1\n");
  std::string log;
  const std::string text = report(
      "/INFILE data.csv STREAM LF FIELDSEPARATOR ','\n"
      "/FIELDS region 1: CHARACTER, name 2: CHARACTER, amount 3: EN\n"
      "/CONDITION big amount GT 5\n"
      "/DERIVEDFIELD size IF big THEN \"BIG\" ELSE \"LOW\" 3 CHARACTER\n"
      "/DERIVEDFIELD amt amount 7 EN\n/KEYS region, name\n/AGGREGATE n COUNT\n"
      "/AGGREGATE t TOTAL amt (ZZ9-)\n/AGGREGATE m MAXIMUM amount (ZZ9-)\n"
      "/OUTFILE report.txt STREAM LF\n/REPORT 16 LINES\n"
      "/SECTION region\n/SECTIONHEADER \"<\", region TRUNCATE, \">\"\n"
      "/SECTIONFOOTER \"=\", n, t, m\n"
      "/SECTION size\n/SECTIONFOOTER \"  \", size, n\n/END\n",
      &log);
  EXPECT_EQ(text, page("<EAST>\n"
                       "EAST,ANN,-3\n"
                       "  LOW         1\n"
                       "EAST,BOB,12\n"
                       "  BIG         1\n"
                       "=         2  9  12 \n"
                       "<WEST>\n"
                       "WEST,AB,1\n"
                       "  LOW         1\n"
                       "WEST,ALEXANDER,7\n"
                       "  BIG         1\n"
                       "=         2  8   7 \n"
                       "<WESTERN>\n"
                       "WESTERN,AL,10\n"
                       "  BIG         1\n"
                       "=         1 10  10 \n",
                       16))
      << log;
}

// A stream target without a terminator of its own ends each report line as it ends a copied
// record that brings none: carriage return and line feed.
TEST_F(PagedReports, AStreamTargetOfTheTerminatorListEndsLinesAsItsRecords) {
  writeFile(dir_ + "/data.txt", "ABA\nAAA\n");
  std::string log;
  const std::string text = report(
      "/INFILE data.txt STREAM LF\n/FIELDS a 1 CHARACTER 3\n/KEYS a\n"
      "/OUTFILE report.txt STREAM\n/REPORT 4 LINES\n/TITLE \"T\"\n/END\n",
      &log);
  EXPECT_EQ(text, "T\r\nAAA\r\nABA\r\n\r\n") << log;
  EXPECT_EQ(run("/INFILE data.txt STREAM LF\n/KEYS 1 CHARACTER 3\n/OUTFILE copy.txt STREAM\n/END\n",
                &log),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/copy.txt"), "AAA\r\nABA\r\n");
}

// Without columns a target's reformat makes the detail lines: a group's own list, else the
// target's list, else the record itself; the sections and aggregates still read the records.
TEST_F(PagedReports, ReformatsAndGroupsMakeTheDetailLines) {
  writeFile(dir_ + "/data.txt", "A1\nB2\nA3\nC4\n");
  struct Case {
    const char* what;
    const char* target;
    const char* lines;
  };
  const Case cases[] = {
      {"the target's list", "/REFORMAT v, k", "1A\n3A\nend A 2\n2B\nend B 1\n4C\nend C 1\n"},
      {"groups with lists of their own", "/INCLUDE isa /REFORMAT v /INCLUDE isc /REFORMAT k",
       "1\n3\nend A 2\nC\nend C 1\n"},
      {"a group without a list takes the target's",
       "/REFORMAT k, k /INCLUDE isa /REFORMAT v /INCLUDE isc", "1\n3\nend A 2\nCC\nend C 1\n"},
      {"a group without a list and a target without one: the record",
       "/INCLUDE isa /REFORMAT v /INCLUDE isc", "1\n3\nend A 2\nC4\nend C 1\n"},
  };
  for (const Case& c : cases) {
    std::string log;
    const std::string text = report(
        std::string("/INFILE data.txt STREAM LF\n/FIELDS k 1 CHARACTER 1, v 2 CHARACTER 1\n"
                    "/CONDITION isa k EQ 'A'\n/CONDITION isc k EQ 'C'\n/KEYS k\n"
                    "/AGGREGATE n COUNT (Z9)\n/OUTFILE report.txt STREAM LF OVERWRITE ") +
            c.target + "\n/REPORT 9 LINES\n/SECTION k\n/SECTIONFOOTER \"end \", k, n\n/END\n",
        &log);
    EXPECT_EQ(text, page(c.lines, 9)) << c.what << "\n" << log;
  }
}

// A value that overflows while a report line is made shows '#'s over its place (with the
// conversion's warning), in a column and in a detail line the target's reformat builds; the same
// reformat outside a report keeps the conversion's digits.
TEST_F(PagedReports, ValuesThatOverflowShowHashes) {
  writeFile(dir_ + "/data.txt", "A    12\nB  1234\n");
  struct Case {
    const char* what;
    const char* statements;
    std::string expected;
  };
  const Case cases[] = {
      {"a column", "/REPORT 3 LINES\n/COLUMNS k, small", page("A 12\nB ##\n", 3)},
      {"a reformatted detail line", "/REFORMAT k, small\n/REPORT 3 LINES",
       page("A12\nB##\n", 3)},
      {"the reformat without a report", "/REFORMAT k, small", "A12\nB34\n"},
  };
  for (const Case& c : cases) {
    std::string log;
    EXPECT_EQ(run(std::string("/INFILE data.txt STREAM LF\n/FIELDS k 1 CHARACTER 1, v 2 EN 6\n"
                              "/DERIVEDFIELD small v 2 EN\n/KEYS k\n"
                              "/OUTFILE report.txt STREAM LF OVERWRITE\n") +
                      c.statements + "\n/END\n",
                  &log),
              1)
        << c.what << "\n" << log;
    EXPECT_NE(log.find("CVEOF"), std::string::npos) << c.what << "\n" << log;
    EXPECT_EQ(readFile(dir_ + "/report.txt"), c.expected) << c.what;
  }
}

TEST_F(PagedReports, NoInputRecordsMakeAnEmptyReport) {
  writeFile(dir_ + "/data.txt", "");
  std::string log;
  const std::string text = report(
      "/INFILE data.txt STREAM LF\n/FIELDS k 1 CHARACTER 2\n/KEYS k\n"
      "/OUTFILE report.txt STREAM LF\n/REPORT 10 LINES\n/TITLE \"NEVER\"\n"
      "/PAGEHEADER \"PAGE \", PAGENUMBER\n/TRAILER \"NOR THIS\"\n/END\n",
      &log);
  EXPECT_TRUE(exists(dir_ + "/report.txt")) << log;
  EXPECT_EQ(text, "");
}

// With three sections a break in the second closes the third and the second (with the values of
// the line before) and opens them again (with the new line's values) before the detail line; the
// first line opens every section, outermost first, and closes none.
TEST_F(PagedReports, SectionsCloseInnermostFirstAndOpenOutermostFirst) {
  writeFile(dir_ + "/data.txt", "AAA\nABA\n");
  std::string log;
  const std::string text = report(
      "/INFILE data.txt STREAM LF\n"
      "/FIELDS a 1 CHARACTER 1, b 2 CHARACTER 1, c 3 CHARACTER 1\n/KEYS a, b, c\n"
      "/OUTFILE report.txt STREAM LF\n/REPORT 14 LINES\n"
      "/SECTION a\n/SECTIONHEADER \"HA \", a\n/SECTIONFOOTER \"FA \", a\n"
      "/SECTION b\n/SECTIONHEADER \"HB \", b\n/SECTIONFOOTER \"FB \", b\n"
      "/SECTION c\n/SECTIONHEADER \"HC \", c\n/SECTIONFOOTER \"FC \", c\n/END\n",
      &log);
  EXPECT_EQ(text, page("HA A\nHB A\nHC A\nAAA\n"
                       "FC A\nFB A\nHB B\nHC A\nABA\n"
                       "FC A\nFB B\nFA A\n",
                       14))
      << log;
}

// A total restarts after its section's break while a running total goes on; a maximum takes the
// greatest value (the first line without comparison); a count counts the section's lines; an
// average divides by the lines that had a value.
TEST_F(PagedReports, AggregatesOfASectionAndOfTheReport) {
  writeFile(dir_ + "/data.txt", "A  5\nA  7\nA  9\nB  3\nB  9\nB  4\nB -1\n");
  std::string log;
  const std::string text = report(
      "/INFILE data.txt STREAM LF\n/FIELDS g 1 CHARACTER 1, v 2 EN 3\n/KEYS g\n"
      "/AGGREGATE t TOTAL v (ZZ9-)\n/AGGREGATE r RUNTOTAL v (ZZ9-)\n"
      "/AGGREGATE m MAXIMUM v (ZZ9-)\n/AGGREGATE n COUNT\n/AGGREGATE a AVERAGE v (ZZ9-)\n"
      "/AGGREGATE small MINIMUM v (ZZ9-)\n"
      "/OUTFILE report.txt STREAM LF\n/REPORT 12 LINES NODETAIL\n"
      "/SECTION g\n/SECTIONFOOTER g, t, r, m, small, n, a\n/TRAILER \"ALL\", t, r, n\n/END\n",
      &log);
  // g, total, running total, maximum, minimum (ZZ9-), count (ten places), average (3.75 rounds)
  EXPECT_EQ(text, page("A 21  21   9   5          3  7 \n"
                       "B 15  36   9   1-         4  4 \n"
                       "ALL 36  36          7\n",
                       12))
      << log;
}

// A result type gives a number its width (right-aligned); a number with more digits than its mask
// has places is printed as '#' over the mask's width, and the run warns once with RPTAGGOV for
// that aggregate (exit 1); a total that fits says nothing.
TEST_F(PagedReports, ResultWidthsAndNumbersTooWideForTheirMask) {
  struct Case {
    const char* what;
    const char* data;
    std::string expected;
    int exitCode;
  };
  const Case cases[] = {
      {"too wide in the first section", "A999\nA999\nB-12\n",
       page("[  1998][###]\n[   -12][12-]\n", 4), 1},
      {"too wide in both sections", "A999\nA999\nB999\nB999\n",
       page("[  1998][###]\n[  1998][###]\n", 4), 1},
      {"every total fits", "A 12\nB-12\n", page("[    12][12 ]\n[   -12][12-]\n", 4), 0},
  };
  for (const Case& c : cases) {
    writeFile(dir_ + "/data.txt", c.data);
    std::string log;
    EXPECT_EQ(run("/INFILE data.txt STREAM LF\n/FIELDS g 1 CHARACTER 1, v 2 EN 3\n/KEYS g\n"
                  "/AGGREGATE t TOTAL v EN 6\n/AGGREGATE s TOTAL v (Z9-)\n"
                  "/OUTFILE report.txt STREAM LF OVERWRITE\n/REPORT 4 LINES NODETAIL\n"
                  "/SECTION g\n/SECTIONFOOTER \"[\", t, \"][\", s, \"]\"\n/END\n",
                  &log),
              c.exitCode)
        << c.what << "\n" << log;
    EXPECT_EQ(readFile(dir_ + "/report.txt"), c.expected) << c.what;
    const size_t first = log.find("RPTAGGOV");
    if (c.exitCode == 0) {
      EXPECT_EQ(first, std::string::npos) << c.what << "\n" << log;
      continue;
    }
    ASSERT_NE(first, std::string::npos) << c.what << "\n" << log;
    EXPECT_NE(log.find("Overflow occurred while aggregating field(s) in a report"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("RPTAGGOV", first + 1), std::string::npos) << c.what << "\n" << log;
  }
}

// A total whose sum no longer fits the engine's 64-bit integer restarts from zero and warns with
// RPTAGGOV (it stopped the run with an integer conversion overflow before), though zero fits its
// place; the total of the next section is right again.
TEST_F(PagedReports, ATotalWhoseSumOverflowsWarns) {
  std::string data;
  for (int i = 0; i < 11; ++i) data += "A 900000000000000000\n";  // 11 x 9e17 > 2^63 - 1
  data += "B                  5\n";
  writeFile(dir_ + "/data.txt", data);
  std::string log;
  EXPECT_EQ(run("/INFILE data.txt STREAM LF\n/FIELDS g 1 CHARACTER 1, v 2 EN 19\n/KEYS g\n"
                "/AGGREGATE t TOTAL v EN 19\n"
                "/OUTFILE report.txt STREAM LF OVERWRITE\n/REPORT 3 LINES NODETAIL\n"
                "/SECTION g\n/SECTIONFOOTER g, t\n/END\n",
                &log),
            1)
      << log;
  EXPECT_NE(log.find("RPTAGGOV"), std::string::npos) << log;
  EXPECT_EQ(log.find("CVIOF"), std::string::npos) << log;
  EXPECT_EQ(readFile(dir_ + "/report.txt"),
            page("A                  0\nB                  5\n", 3));
}

}  // namespace TALVANE_UNITY_ID
