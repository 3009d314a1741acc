// A record whose edited-numeric field holds no number, end to end through the command program:
// the conversion failure met while a condition selects records for a target, while a choice is
// made for a reformatted field, or while an arithmetic value is computed, is reported with the
// field's bytes, its data type and its position in the record, with the record shown; the run
// goes on with the other records and ends as failed. Serial and parallel runs report alike.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhmsglog.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/fields/vherrreport.h"
#include "engine/sort/tests/TestFiles.h"

namespace {

class ValueErrorReports : public TalvaneDirectoryTest {};

TEST_F(ValueErrorReports, ABadEditedNumericIsNamedWithItsBytesAndPosition) {
  // n (columns 3-4) is not a number in record x, m (columns 6-8) not in record a.
  writeFile(dir_ + "/in.txt", "c 30 100\na 12 2x0\nx ab 007\nb  7 010\n");
  const std::string fields =
      "/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 1, n 3 EN 2, m 6 EN 3\n";
  const std::string badN = "(CVROP) unable to interpret X'6162' as edited numeric at position 3";
  const std::string badM =
      "(CVROP) unable to interpret X'327830' as edited numeric at position 6";
  struct Case {
    const char* what;
    const char* task;
    const std::string& message;
    const char* shownRecord;
    const char* bytes;
  };
  const Case cases[] = {
      {"a target's selection", "/CONDITION pick n GT 10\n/KEYS k\n/OUTFILE out STREAM LF\n/INCLUDE pick\n",
       badN, "x ab 007", "a 12 2x0\nc 30 100\n"},
      {"a field further in the record, the failed value taken as 0",
       "/CONDITION pick m LT 50\n/KEYS k\n/OUTFILE out STREAM LF\n/INCLUDE pick\n", badM,
       "a 12 2x0", "a 12 2x0\nb  7 010\nx ab 007\n"},
      {"a choice in a reformat",
       "/CONDITION big n GT 10\n/DERIVEDFIELD d IF big THEN \"Y\" ELSE \"N\" 1 CHARACTER\n"
       "/KEYS k\n/OUTFILE out STREAM LF\n/REFORMAT k, d\n",
       badN, "x ab 007", "aY\nbN\ncY\nxN\n"},
      {"an arithmetic value in a reformat",
       "/DERIVEDFIELD d n + 100 4 EN\n/KEYS k\n/OUTFILE out STREAM LF\n/REFORMAT k, d\n", badN,
       "x ab 007", "a 112\nb 107\nc 130\nx 100\n"},
  };
  for (const Case& c : cases) {
    for (const char* environment : {"VARNHOLT_ULTRA=0", ""}) {
      SCOPED_TRACE(std::string(c.what) + (*environment != 0 ? ", serial" : ", parallel"));
      unlink((dir_ + "/out").c_str());
      std::string log;
      EXPECT_NE(run(fields + c.task, &log, environment), 0) << log;
      const size_t at = log.find(c.message);
      ASSERT_NE(at, std::string::npos) << log;
      EXPECT_EQ(log.find("(CVROP)", at + 1), std::string::npos) << "one report for one record";
      const size_t shown = log.find("(RECORD) Record is :", at);
      ASSERT_NE(shown, std::string::npos) << log;
      EXPECT_NE(log.find(std::string("\n") + c.shownRecord + "\n", shown), std::string::npos)
          << log;
      EXPECT_NE(log.find("has completed"), std::string::npos) << log;
      EXPECT_EQ(readFile(dir_ + "/out"), c.bytes);
    }
  }
}

// The records a selection keeps are those awk keeps (awk reads "ab" as 0, as the run does).
// A delimited field is reported as a positional one: its bytes and its place in the record.
TEST_F(ValueErrorReports, ABadDelimitedNumberIsNamedWithItsBytesAndPosition) {
  writeFile(dir_ + "/in.csv", "a,1,100\nb,2,200\nc,3,300\nd,4,400\ne,55,2x0\nf,6\ng,7,700\n");
  std::string log;
  EXPECT_NE(run("/INFILE in.csv STREAM LF FIELDSEPARATOR ','\n"
                "/DELIMITEDRECORDLAYOUT rec { k, x, m EN }\n/CONDITION pick m LT 500\n"
                "/COPY\n/OUTFILE out STREAM LF\n/INCLUDE pick\n",
                &log),
            0)
      << log;
  const size_t at =
      log.find("(CVROP) unable to interpret X'327830' as edited numeric at position 6\n");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("(CVROP)", at + 1), std::string::npos) << log;
  const size_t shown = log.find("(RECORD) Record is :", at);
  ASSERT_NE(shown, std::string::npos) << log;
  EXPECT_NE(log.find("\ne,55,2x0\n", shown), std::string::npos) << log;
  EXPECT_NE(log.find("has completed"), std::string::npos) << log;
  ASSERT_EQ(shell("cd '" + dir_ + "' && awk -F, '$3+0 < 500' in.csv > awk.out"), 0);
  EXPECT_EQ(readFile(dir_ + "/out"), readFile(dir_ + "/awk.out"));
}

// A delimited field an expression reads is reported as a field at a fixed place is: its bytes,
// its type and its place. An expression's result its field cannot hold is reported with the
// place and bytes of the field the expression read, or by its field's name when it read none.
// Each shows its record and the run goes on, writing every record (each used to end the run
// with the bare message, its inserts empty).
TEST_F(ValueErrorReports, AnExpressionsFailureIsReportedWithThePlaceItReadAndTheRunGoesOn) {
  writeFile(dir_ + "/in.csv", "a,1,5\nb,2,2x0\nc,3,9999\nd,4,7\n");
  struct Case {
    const char* derived;
    const char* message;
    const char* record;
    const char* output;
  };
  const Case cases[] = {
      {"m + 1 EN 5",
       "Talvane : (CVROP) unable to interpret X'327830' as edited numeric at position 5\n",
       "b,2,2x0", "    6;a\n    1;b\n10000;c\n    8;d\n"},
      {"m + 1 EN 2",
       "Talvane : (CVEOF) overflow occurred during conversion to an edited numeric from edited "
       "numeric field X'39393939' at position 5\n",
       "c,3,9999", nullptr},
      // A result computed from no field of the record has no place: it is named.
      {"r * 300 EN 3",
       "Talvane : (NOCVTVAL) unable to interpret content of field \"d\" as edited numeric;\n"
       "field is missing or undefined for the current record\n",
       "d,4,7", nullptr},
  };
  for (const Case& c : cases) {
    for (const char* environment : {"VARNHOLT_ULTRA=0", ""}) {
      SCOPED_TRACE(std::string(c.derived) + (*environment != 0 ? ", serial" : ", parallel"));
      unlink((dir_ + "/out").c_str());
      std::string log;
      EXPECT_EQ(run(std::string("/INFILE in.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n"
                                "/DELIMITEDRECORDLAYOUT rec { k, x, m EN }\n"
                                "/DERIVEDFIELD r RECORDNUMBER 4 EN\n/DERIVEDFIELD d ") +
                        c.derived + "\n/COPY\n/OUTFILE out STREAM LF ';'\n/REFORMAT d, k\n",
                    &log, environment),
                1)
          << log;
      const size_t at = log.find(c.message);
      ASSERT_NE(at, std::string::npos) << log;
      const size_t shown = log.find("          (RECORD) Record is :\n", at);
      ASSERT_EQ(shown, at + std::strlen(c.message)) << log;
      EXPECT_NE(log.find(std::string(":\n") + c.record + "\n", shown), std::string::npos) << log;
      EXPECT_EQ(log.find("Talvane : (", at + 1), log.find("Talvane : (COMPL)", at + 1)) << log;
      const std::string out = readFile(dir_ + "/out");
      if (c.output != nullptr) EXPECT_EQ(out, c.output);
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4) << out;
    }
  }
}

// The files in other encodings whose numbers are read as the characters they spell: the
// engine's name of each encoding and python3's codec.
constexpr struct {
  const char* engine;
  const char* codec;
} kForeignNumberEncodings[] = {{"UTF-16LE", "utf-16-le"}, {"UTF-16BE", "utf-16-be"},
                               {"UTF-32LE", "utf-32-le"}, {"UTF-32BE", "utf-32-be"},
                               {"CP37USA", "cp037"}};

// Rows of a key and two numbers, each number between quotes or not, made by python3 as the
// list lines (the script then writes its file).
constexpr const char* kQuotedNumberRows = R"(
import csv, random, sys
random.seed(7)
values = ['7', '-7', '0012', '  5', '-0', '123456', '0', '']
def field(v):
    return '"' + v + '"' if random.random() < 0.5 else v
lines = ['%s,%s,%s' % ('k%d' % i, field(random.choice(values)), field(random.choice(values)))
         for i in range(3000)]
)";

// Numbers of a CSV file, some between quotes and some not, that an expression and a condition
// read: each is taken by its text ("-7" is -7), so the sums and the records the condition keeps
// equal python3's over its csv reader's rows; the
// one that is no number ("2x0" in quotes) is reported with the bytes between the quotes and
// their place, its record shown and the run going on (a quoted number used to fail with its
// quotes: 1 was written for "7" + 1, and the condition failed each quoted number).
TEST_F(ValueErrorReports, QuotedNumbersAreComputedByTheirText) {
  writeFile(dir_ + "/make.py", std::string(kQuotedNumberRows) + R"(
lines[1234] = 'bad,"2x0",4'
open('in.csv', 'w').write(''.join(l + '\n' for l in lines))
def number(v):
    return int(v) if v.strip() else 0
with open('want', 'w') as want, open('picked.want', 'w') as picked:
    for k, n, m in csv.reader(open('in.csv', newline='')):
        total = 4 if k == 'bad' else number(n) * 2 + number(m)
        want.write('%7d;%s\n' % (total, k))
        if number(m) > 0:
            picked.write('%7d;%s\n' % (total, k))
)");
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 make.py"), 0);
  for (const char* environment : {"VARNHOLT_ULTRA=0", ""}) {
    SCOPED_TRACE(*environment != 0 ? "serial" : "parallel");
    unlink((dir_ + "/out").c_str());
    unlink((dir_ + "/picked").c_str());
    std::string log;
    EXPECT_EQ(run("/INFILE in.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n"
                  "/DELIMITEDRECORDLAYOUT rec { k, n EN, m EN }\n"
                  "/DERIVEDFIELD d n * 2 + m EN 7\n/CONDITION pick m GT 0\n"
                  "/COPY\n/OUTFILE out STREAM LF ';'\n/REFORMAT d, k\n"
                  "/OUTFILE picked STREAM LF ';'\n/INCLUDE pick\n/REFORMAT d, k\n",
                  &log, environment),
              1)
        << log;
    const std::string reported =
        "Talvane : (CVROP) unable to interpret X'327830' as edited numeric at position 6\n"
        "          (RECORD) Record is :\nbad,\"2x0\",4\n";
    // Each target evaluates the sum for itself, and reports it.
    const size_t at = log.find(reported);
    ASSERT_NE(at, std::string::npos) << log;
    const size_t again = at + reported.size();
    EXPECT_EQ(log.find(reported, again), again) << log;
    EXPECT_EQ(log.find("Talvane : (", again + 1), log.find("Talvane : (COMPL)", again + 1))
        << log;
    EXPECT_TRUE(readFile(dir_ + "/out") == readFile(dir_ + "/want"))
        << "the sums differ from python3's over its csv reader's rows";
    EXPECT_TRUE(readFile(dir_ + "/picked") == readFile(dir_ + "/picked.want"))
        << "the condition kept other records than python3 over its csv reader's rows";
  }
}

// The numbers of CSV files in UTF-16, UTF-32 (either byte order) or an EBCDIC code page, some
// between quotes and some not, that an expression reads: each is read as the characters it
// spells, so the sums equal python3's over its csv reader's rows of the decoded text, written in
// the files' encoding (the numbers used to be read as their bytes, each failing its conversion).
// A value that is no number is reported with its own bytes in the file's encoding and their
// place in the record, its record shown and the run going on.
TEST_F(ValueErrorReports, NumbersOfFilesInOtherEncodingsAreReadAsTheCharactersTheySpell) {
  writeFile(dir_ + "/make.py", std::string(kQuotedNumberRows) + R"(
codec = sys.argv[1]
lines[700] = 'bad1,"2x0",4'
lines[1500] = 'bad2,6,1x'
open('in', 'wb').write(''.join(l + '\n' for l in lines).encode(codec))
def number(v):
    return int(v) if v.strip() and v not in ('2x0', '1x') else 0
with open('want', 'w') as want:
    for k, n, m in csv.reader(open('in', newline='', encoding=codec)):
        want.write('%7d;%s\n' % (number(n) * 2 + number(m), k))
with open('reports', 'w') as reports:
    for line, before, bad in ((lines[700], 'bad1,"', '2x0'), (lines[1500], 'bad2,6,', '1x')):
        reports.write("Talvane : (CVROP) unable to interpret X'%s' as edited numeric at position %d\n"
                      % (bad.encode(codec).hex().upper(), len(before.encode(codec)) + 1))
)");
  for (const auto& e : kForeignNumberEncodings) {
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 make.py " + std::string(e.codec)), 0);
    std::vector<std::string> reports;
    std::istringstream lines(readFile(dir_ + "/reports"));
    for (std::string line; std::getline(lines, line);) reports.push_back(line + "\n");
    ASSERT_EQ(reports.size(), 2u);
    for (const char* environment : {"VARNHOLT_ULTRA=0", ""}) {
      SCOPED_TRACE(std::string(e.engine) + (*environment != 0 ? ", serial" : ", parallel"));
      unlink((dir_ + "/out").c_str());
      std::string log;
      EXPECT_EQ(run(std::string("/INFILE in STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' "
                                "ENCODING ") +
                        e.engine +
                        "\n/DELIMITEDRECORDLAYOUT rec { k, n EN, m EN }\n"
                        "/DERIVEDFIELD d n * 2 + m EN 7\n"
                        "/COPY\n/OUTFILE out STREAM LF ';'\n/REFORMAT d, k\n",
                    &log, environment),
                1)
          << log;
      for (const std::string& report : reports) {
        const size_t at = log.find(report);
        ASSERT_NE(at, std::string::npos) << report << log;
        EXPECT_EQ(log.find("          (RECORD) Record is :\n", at), at + report.size()) << log;
      }
      size_t count = 0;
      for (size_t at = log.find("(CVROP)"); at != std::string::npos;
           at = log.find("(CVROP)", at + 1))
        ++count;
      EXPECT_EQ(count, 2u) << log;
      EXPECT_NE(log.find("Talvane : (COMPL)"), std::string::npos) << log;
      ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c \"import sys; sys.stdout.write(open('out', "
                      "'rb').read().decode('" + e.codec + "'))\" > got"),
                0);
      EXPECT_TRUE(readFile(dir_ + "/got") == readFile(dir_ + "/want"))
          << "the sums differ from python3's over its csv reader's rows";
    }
  }
}

// The same numbers compared by conditions, a field against a field and a field against a
// constant: each side is read as the characters it spells, so each target keeps the records
// python3 keeps over its csv reader's rows of the decoded text (the conditions used to read the
// bytes, each value failing its conversion, taken as 0). A value that is no number is reported
// by each comparison that reads it, with its own bytes in the file's encoding and their place,
// its record shown and the run going on.
TEST_F(ValueErrorReports, ConditionsReadNumbersOfFilesInOtherEncodingsAsTheCharactersTheySpell) {
  writeFile(dir_ + "/make.py", std::string(kQuotedNumberRows) + R"(
codec = sys.argv[1]
lines[700] = 'bad1,"2x0",4'
lines[1500] = 'bad2,1,1x'
open('in', 'wb').write(''.join(l + '\n' for l in lines).encode(codec))
def number(v):
    return int(v) if v.strip() and v not in ('2x0', '1x') else 0
with open('pick.want', 'w') as pick, open('big.want', 'w') as big:
    for k, n, m in csv.reader(open('in', newline='', encoding=codec)):
        if number(n) > number(m):
            pick.write(k + '\n')
        if number(m) >= 5:
            big.write(k + '\n')
with open('reports', 'w') as reports:
    for line, before, bad, times in ((lines[700], 'bad1,"', '2x0', 1),
                                     (lines[1500], 'bad2,1,', '1x', 2)):
        reports.write("%d Talvane : (CVROP) unable to interpret X'%s' as edited numeric at position %d\n"
                      % (times, bad.encode(codec).hex().upper(), len(before.encode(codec)) + 1))
)");
  for (const auto& e : kForeignNumberEncodings) {
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 make.py " + std::string(e.codec)), 0);
    std::vector<std::pair<size_t, std::string>> reports;
    std::istringstream lines(readFile(dir_ + "/reports"));
    for (std::string line; std::getline(lines, line);) {
      const size_t blank = line.find(' ');
      reports.emplace_back(std::stoul(line.substr(0, blank)), line.substr(blank + 1) + "\n");
    }
    ASSERT_EQ(reports.size(), 2u);
    for (const char* environment : {"VARNHOLT_ULTRA=0", ""}) {
      SCOPED_TRACE(std::string(e.engine) + (*environment != 0 ? ", serial" : ", parallel"));
      unlink((dir_ + "/pick").c_str());
      unlink((dir_ + "/big").c_str());
      std::string log;
      EXPECT_EQ(run(std::string("/INFILE in STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' "
                                "ENCODING ") +
                        e.engine +
                        "\n/DELIMITEDRECORDLAYOUT rec { k, n EN, m EN }\n"
                        "/CONDITION pick n GT m\n/CONDITION big m GE 5\n/COPY\n"
                        "/OUTFILE pick STREAM LF\n/INCLUDE pick\n/REFORMAT k\n"
                        "/OUTFILE big STREAM LF\n/INCLUDE big\n/REFORMAT k\n",
                    &log, environment),
                1)
          << log;
      size_t total = 0;
      for (const auto& [times, report] : reports) {
        size_t seen = 0;
        for (size_t at = log.find(report); at != std::string::npos;
             at = log.find(report, at + 1)) {
          EXPECT_EQ(log.find("          (RECORD) Record is :\n", at), at + report.size()) << log;
          ++seen;
        }
        EXPECT_EQ(seen, times) << report << log;
        total += times;
      }
      size_t count = 0;
      for (size_t at = log.find("(CVROP)"); at != std::string::npos;
           at = log.find("(CVROP)", at + 1))
        ++count;
      EXPECT_EQ(count, total) << log;
      EXPECT_NE(log.find("Talvane : (COMPL)"), std::string::npos) << log;
      for (const char* target : {"pick", "big"}) {
        ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c \"import sys; sys.stdout.write(open('" +
                        target + "', 'rb').read().decode('" + e.codec + "'))\" > got"),
                  0);
        EXPECT_TRUE(readFile(dir_ + "/got") == readFile(dir_ + "/" + target + ".want"))
            << target << ": other records than python3 keeps over its csv reader's rows";
      }
    }
  }
}

// A function's value that failed (ToNumber over a text that is no number, reported by the
// function with its record) ends the run when its field converts it: the message names the
// value's bytes, its type and its place (it used to end the run with the inserts empty).
TEST_F(ValueErrorReports, AFunctionsFailedValueEndsTheRunNamedWithItsBytesAndPlace) {
  writeFile(dir_ + "/in.csv", "a,000012\nb,12abc \n");
  std::string log;
  EXPECT_EQ(run("/INFILE in.csv STREAM LF FIELDSEPARATOR ','\n"
                "/DELIMITEDRECORDLAYOUT rec { k, t }\n"
                "/DERIVEDFIELD v FUNCTIONCALL ToNumber(t) 10 EN\n"
                "/COPY\n/OUTFILE out STREAM LF ';'\n/REFORMAT k, v\n",
                &log),
            2)
      << log;
  const std::string reported =
      "Talvane : (INVNMCON) unable to interpret (\"313261626320\") as number in argument 1 of "
      "function ToNumber\n          (RECORD) Record is :\nb,12abc \n"
      "Talvane : (CVROP) unable to interpret X'313261626320' as edited numeric at position 3\n"
      "Talvane : (ABORT) Talvane has aborted\n";
  EXPECT_NE(log.find(reported), std::string::npos) << log;
}

TEST_F(ValueErrorReports, TheSelectionKeepsWhatAwkKeeps) {
  std::string data;
  for (int i = 0; i < 200; ++i) {
    const char key = static_cast<char>('a' + i % 26);
    const std::string value = i % 7 == 3 ? "q" + std::to_string(i % 10) : std::to_string(i % 90);
    data += std::string(1, key) + " " + std::string(3 - value.size(), ' ') + value + "\n";
  }
  writeFile(dir_ + "/in.txt", data);
  std::string log;
  run("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 1, n 3 EN 3\n/CONDITION pick n GT 40\n"
      "/KEYS k\n/OUTFILE out STREAM LF\n/INCLUDE pick\n",
      &log);
  ASSERT_EQ(shell("cd '" + dir_ + "' && awk 'substr($0,3,3)+0 > 40' in.txt | LC_ALL=C sort -s " +
                  "-k1.1,1.1 > expected"),
            0);
  EXPECT_EQ(readFile(dir_ + "/out"), readFile(dir_ + "/expected")) << log;
  EXPECT_NE(log.find("(CVROP) unable to interpret X'207133' as edited numeric at position 3"),
            std::string::npos)
      << log;
}

// A record number too large for its field is reported once per target with the number of the
// first record it does not fit and the record shown; the records are all written and the run
// goes on, in a copy and in a sort, serial and parallel.
TEST_F(ValueErrorReports, ARecordNumberOverflowIsReportedOncePerTarget) {
  std::string data;
  for (int i = 0; i < 150; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "%05d abc\n", i);
    data += line;
  }
  writeFile(dir_ + "/in.txt", data);
  const std::string fields =
      "/INFILE in.txt STREAM LF\n/FIELDS a 1 CHARACTER 5\n/DERIVEDFIELD r RECORDNUMBER 2 EN\n";
  struct Case {
    const char* what;
    const char* task;
    const char* shownRecord;  // the 100th record written
  };
  const Case cases[] = {
      {"a copy", "/COPY\n/OUTFILE one STREAM LF\n/REFORMAT a, r\n/OUTFILE two STREAM LF\n"
                 "/REFORMAT r, a\n",
       "00099 abc"},
      {"a sort", "/KEYS a DESCENDING\n/OUTFILE one STREAM LF\n/REFORMAT a, r\n"
                 "/OUTFILE two STREAM LF\n/REFORMAT r, a\n",
       "00050 abc"},
  };
  for (const Case& c : cases) {
    for (const char* environment : {"VARNHOLT_ULTRA=0", ""}) {
      SCOPED_TRACE(std::string(c.what) + (*environment != 0 ? ", serial" : ", parallel"));
      unlink((dir_ + "/one").c_str());
      unlink((dir_ + "/two").c_str());
      std::string log;
      run(fields + c.task, &log, environment);
      EXPECT_NE(log.find("has completed"), std::string::npos) << log;
      for (int target : {1, 2}) {
        const std::string message = "(RECNUMOV) overflow occurred at target record number 100 "
                                    "for target " + std::to_string(target) + "\n";
        const size_t at = log.find(message);
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(message, at + 1), std::string::npos) << "once per target: " << log;
        EXPECT_NE(log.find(std::string("Record is :\n") + c.shownRecord + "\n", at),
                  std::string::npos)
            << log;
      }
      // The numbers that fit are written as numbered.
      const std::string one = readFile(dir_ + "/one");
      ASSERT_EQ(std::count(one.begin(), one.end(), '\n'), 150) << one;
      EXPECT_EQ(one.substr(0, 16), c.task[1] == 'C' ? "00000 1\n00001 2\n"
                                                       : "00149 1\n00148 2\n");
      EXPECT_EQ(one.substr(98 * 8, 8), c.task[1] == 'C' ? "0009899\n" : "0005199\n");
      const std::string two = readFile(dir_ + "/two");
      EXPECT_EQ(two.substr(98 * 8, 8), c.task[1] == 'C' ? "9900098\n" : "9900051\n");
    }
  }
}

// A value that fails for a record by its own kind is reported by its own routine with the record
// shown, and the run goes on with the next record: an arithmetic expression that divides by zero
// (1025, its result 0), a value an extraction's expression does not match (970 with the value's
// bytes and place; its result empty).
TEST_F(ValueErrorReports, ExpressionsAndExtractionsReportTheirOwnFailures) {
  writeFile(dir_ + "/in.txt", "a 12\nb x9\nc 34\n");
  struct Case {
    const char* what;
    const char* value;
    std::vector<std::string> messages;  // in order, each followed by the record shown
    std::vector<std::string> records;
    const char* bytes;
  };
  const Case cases[] = {
      {"a division by zero", "/DERIVEDFIELD d m / (m - m) 3 EN\n",
       {"(ARITHOVERFL) arithmetic overflow evaluating \" \"",
        "(ARITHOVERFL) arithmetic overflow evaluating \" \""},
       {"a 12", "c 34"},
       "a  0\nb  0\nc  0\n"},
      {"an extraction that does not match", "/DERIVEDFIELD d n EXTRACT /^[0-9]+$/\n",
       {"(NOMATCH) unmatchable data found in field x9 at position 3  while using regular "
        "expression ^[0-9]+$"},
       {"b x9"},
       "a12\nb\nc34\n"},
  };
  for (const Case& c : cases) {
    for (const char* environment : {"VARNHOLT_ULTRA=0", ""}) {
      SCOPED_TRACE(std::string(c.what) + (*environment != 0 ? ", serial" : ", parallel"));
      unlink((dir_ + "/out").c_str());
      std::string log;
      EXPECT_NE(run(std::string("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 1, "
                                "n 3 CHARACTER 2, m 3 EN 2\n") +
                        c.value + "/COPY\n/OUTFILE out STREAM LF\n/REFORMAT k, d\n",
                    &log, environment),
                0)
          << log;
      size_t at = 0;
      for (size_t i = 0; i < c.messages.size(); ++i) {
        at = log.find(c.messages[i], at);
        ASSERT_NE(at, std::string::npos) << log;
        at = log.find("(RECORD) Record is :\n" + c.records[i] + "\n", at);
        ASSERT_NE(at, std::string::npos) << log;
      }
      EXPECT_NE(log.find("has completed"), std::string::npos) << log;
      EXPECT_EQ(log.find("(ABORT)"), std::string::npos) << log;
      EXPECT_EQ(readFile(dir_ + "/out"), c.bytes);
    }
  }
}

// In a partitioned target each partition reports its own first overflow (2487), once.
TEST_F(ValueErrorReports, ARecordNumberOverflowIsReportedOncePerPartition) {
  std::string data;
  for (int i = 0; i < 150; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "%05d abc\n", i);
    data += line;
  }
  writeFile(dir_ + "/in.txt", data);
  std::string log;
  run("/PARTITION p RANDOM 3 RECORDS PARTITIONCOUNT 2\n/INFILE in.txt STREAM LF\n"
      "/FIELDS a 1 CHARACTER 5\n/DERIVEDFIELD r RECORDNUMBER 2 EN\n/COPY\n"
      "/OUTFILE out.txt STREAM LF PARTITION p\n/REFORMAT a, r\n",
      &log);
  const struct {
    const char* message;
    const char* record;
  } reports[] = {
      {"(RECNUMOP) record number field overflowed starting at record number 100 in partition 2 "
       "of target 1\n", "00099 abc"},
      {"(RECNUMOP) record number field overflowed starting at record number 103 in partition 1 "
       "of target 1\n", "00102 abc"},
  };
  for (const auto& r : reports) {
    const size_t at = log.find(r.message);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(r.message, at + 1), std::string::npos) << log;
    EXPECT_EQ(log.find(std::string("Record is :\n") + r.record + "\n", at),
              log.find("Record is :", at))
        << log;
  }
  EXPECT_EQ(log.find("(RECNUMOP)", log.find(reports[1].message) + 1), std::string::npos) << log;
  EXPECT_NE(log.find("has completed"), std::string::npos) << log;
  const std::string one = readFile(dir_ + "/out_1.txt");
  const std::string two = readFile(dir_ + "/out_2.txt");
  EXPECT_EQ(std::count(one.begin(), one.end(), '\n') + std::count(two.begin(), two.end(), '\n'),
            150);
}

// Each partition of each partitioned target keeps its own reported flag: two targets with the
// same scheme each report their partitions' overflows, and a target with more than 64 partitions
// reports every one of them.
TEST_F(ValueErrorReports, EveryPartitionOfEveryTargetReportsItsOwnOverflow) {
  struct Case {
    const char* what;
    int records;
    const char* scheme;
    const char* digits;
    const char* targets;
    int reports;
    std::vector<const char*> shown;
  };
  const Case cases[] = {
      {"two targets, two partitions each", 130, "RANDOM 12 RECORDS PARTITIONCOUNT 2", "2",
       "/OUTFILE out.txt STREAM LF PARTITION p\n/REFORMAT a, r\n"
       "/OUTFILE two.txt STREAM LF PARTITION p\n/REFORMAT a, r\n",
       4,
       {"in partition 1 of target 1\n", "in partition 2 of target 1\n",
        "in partition 1 of target 2\n", "in partition 2 of target 2\n"}},
      // Partitions of 1 record, a number of 1 digit: partitions 10 to 80 overflow, 74 to 80
      // among them (74 is 64 above 10).
      {"80 partitions", 80, "RANDOM PARTITIONSIZE 1 RECORDS", "1",
       "/OUTFILE out.txt STREAM LF PARTITION p\n/REFORMAT a, r\n", 71,
       {"in partition 74 of target 1\n", "in partition 80 of target 1\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell("rm -f '" + dir_ + "'/out_* '" + dir_ + "'/two_*");
    std::string data;
    for (int i = 0; i < c.records; ++i) {
      char line[16];
      std::snprintf(line, sizeof line, "%05d\n", i);
      data += line;
    }
    writeFile(dir_ + "/in.txt", data);
    std::string log;
    run(std::string("/PARTITION p ") + c.scheme + "\n/INFILE in.txt STREAM LF\n"
            "/FIELDS a 1 CHARACTER 5\n/DERIVEDFIELD r RECORDNUMBER " + c.digits + " EN\n/COPY\n" +
            c.targets,
        &log);
    int reports = 0;
    for (size_t at = log.find("(RECNUMOP)"); at != std::string::npos;
         at = log.find("(RECNUMOP)", at + 1)) {
      ++reports;
    }
    EXPECT_EQ(reports, c.reports) << log;
    for (const char* m : c.shown) EXPECT_NE(log.find(m), std::string::npos) << m << log;
    EXPECT_NE(log.find("has completed"), std::string::npos) << log;
  }
}

// A conversion that failed for a value that is not in the record as read (position 0) names the
// field and its type (2565) instead of bytes and a position; one in the record keeps the pending
// message with its bytes and position. Both show the record.
TEST(ValueErrorReportRoutines, AValueNotInTheRecordIsNamedInsteadOfPlaced) {
  const std::string log = "/tmp/tlv_vherrreport_" + std::to_string(getpid()) + ".log";
  const std::string record = "e,55,2x0";
  ProcessingDescriptor value{};
  value.dataType = 16;  // edited numeric
  auto report = [&](int (*routine)(const ValueErrorContext*), int number, int32_t position) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(record.data() + 5);
    const ValueErrorContext context{nullptr, record.data(), 8, &value, bytes, 3, position, "m", 1,
                                    number, 32, {}, {}};
    std::remove(log.c_str());
    int handle = 0;
    callMapped(
        [&](StateRecord*) {
          vhctx_set_run_mode(4, 2);
          vhmsglog_open_for_text_task(log.data(), static_cast<int>(log.size()));
          vhmsgctl_set_show_record(1);
          EXPECT_EQ(routine(&context), 1);
          vhmsglog_close();
        },
        StatePair{0, 7}, &handle);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(log.c_str());
    return text.str();
  };
  struct Case {
    int (*routine)(const ValueErrorContext*);
    int number;
    int32_t position;
    const char* message;
  };
  const Case cases[] = {
      {vherrreport_interpret, 410, 0,
       "(NOCVTVAL) unable to interpret content of field \"m\" as edited numeric;\n"},
      {vherrreport_overflow, 74, 0,
       "(NOCVTVAL) unable to interpret content of field \"m\" as edited numeric;\n"},
      {vherrreport_interpret, 83, 6,
       "(CVROP) unable to interpret X'327830' as edited numeric at position 6\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string text = report(c.routine, c.number, c.position);
    const size_t at = text.find(c.message);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NE(text.find("\ne,55,2x0\n", at), std::string::npos) << text;
  }
  endAllInvocations();
}

}  // namespace
