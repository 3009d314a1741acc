// The high-speed filter end to end through the command program: a copy from files to files
// writes the same bytes, exit status and record messages whether it runs through the parallel
// control (VARNHOLT_HIGH_SPEED_FILTER unset or 1) or through the serial copy loop (0), and the
// files equal what cat, fold, grep and awk make of the inputs (the task's /INCLUDE and each
// target's own /INCLUDE and /OMIT included).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// Lines of 0 to 80 bytes; about a quarter start with 'a'. Enough of them to fill many blocks.
std::string makeLines(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::string all;
  for (int r = 0; r < count; ++r) {
    const int length = static_cast<int>(rng() % 81);
    std::string line;
    for (int i = 0; i < length; ++i) line += static_cast<char>('a' + rng() % 4);
    all += line + "\n";
  }
  return all;
}

std::string makeFixed(int count, int length, unsigned seed) {
  std::mt19937 rng(seed);
  std::string all;
  for (int r = 0; r < count * length; ++r) all += static_cast<char>('A' + rng() % 26);
  return all;
}

constexpr const char* kSettings[] = {"VARNHOLT_HIGH_SPEED_FILTER=0", "unset VARNHOLT_HIGH_SPEED_FILTER;",
                                     "VARNHOLT_HIGH_SPEED_FILTER=1"};

// The serial copy loop, the filter with lanes for three CPU processes and with the default.
constexpr const char* kLaneSettings[] = {"VARNHOLT_HIGH_SPEED_FILTER=0",
                                         "VARNHOLT_MAXIMUM_CPU_PROCESSES=3",
                                         "unset VARNHOLT_HIGH_SPEED_FILTER;"};

class HighSpeedFilter : public TalvaneDirectoryTest {
 protected:
  // Runs the task with the setting; the outputs are renamed with the setting's index.
  int runWith(const std::string& task, int setting, const std::vector<std::string>& outputs,
              std::string* log) {
    writeFile(dir_ + "/job.task", task);
    const int status = shell("cd '" + dir_ + "' && " + kSettings[setting] + " '" + program_ +
                             "' < job.task > job.log 2>&1");
    *log = readFile(dir_ + "/job.log");
    for (const std::string& o : outputs) {
      shell("cd '" + dir_ + "' && mv " + o + " " + o + "." + std::to_string(setting));
    }
    return status;
  }
  // Runs the task in each lane setting: o.out must equal awk.out, with no record message.
  void expectLanesWriteTheOracle(const std::string& task) {
    for (int setting = 0; setting < 3; ++setting) {
      SCOPED_TRACE(kLaneSettings[setting]);
      writeFile(dir_ + "/job.task", task);
      const int status = shell("cd '" + dir_ + "' && rm -f o.out && " + kLaneSettings[setting] +
                               " '" + program_ + "' < job.task > job.log 2>&1");
      const std::string log = readFile(dir_ + "/job.log");
      ASSERT_EQ(status, 0) << log;
      EXPECT_EQ(messages(log).find(" record "), std::string::npos) << log;
      EXPECT_EQ(shell("cd '" + dir_ + "' && cmp awk.out o.out"), 0);
    }
  }
  // The log's lines that name a record or a failure, without the run's figures.
  static std::string messages(const std::string& log) {
    std::string kept;
    size_t at = 0;
    while (at < log.size()) {
      size_t end = log.find('\n', at);
      if (end == std::string::npos) end = log.size();
      const std::string line = log.substr(at, end - at);
      if (line.find("Talvane : (") != std::string::npos && line.find("(PROCSTART)") == std::string::npos &&
          line.find("(COMPL)") == std::string::npos) {
        kept += line + "\n";
      }
      at = end + 1;
    }
    return kept;
  }
};

TEST_F(HighSpeedFilter, EverySettingWritesTheSameFilesAsTheOutsideTools) {
  writeFile(dir_ + "/a.txt", makeLines(150000, 1));
  writeFile(dir_ + "/b.txt", makeLines(3000, 2));
  // Fixed records over more reads than the filter keeps blocks, a record across each read's end.
  writeFile(dir_ + "/f.dat", makeFixed(1000000, 20, 3));
  struct Case {
    const char* what;
    const char* task;
    std::vector<std::string> outputs;
    // Each output's oracle: a shell command over the inputs, or empty when only the serial
    // copy can tell.
    std::vector<std::string> oracles;
  };
  const Case cases[] = {
      {"two stream inputs into a stream and a variable output",
       "/INFILE a.txt STREAM LF\n/INFILE b.txt STREAM LF\n/COPY\n/OUTFILE s.out STREAM LF\n"
       "/OUTFILE v.out VARIABLE\n",
       {"s.out", "v.out"},
       {"cat a.txt b.txt", ""}},
      {"fixed records into a fixed and a stream output",
       "/INFILE f.dat 20 FIXED\n/COPY\n/OUTFILE x.out 20 FIXED\n/OUTFILE y.out STREAM LF\n",
       {"x.out", "y.out"},
       {"cat f.dat", "(fold -w 20 f.dat; echo)"}},
      {"the input selection keeps the records that start with a",
       "/INFILE a.txt STREAM LF\n/FIELDS c 1 CHARACTER 1\n/CONDITION isA c EQ \"a\"\n"
       "/INCLUDE isA\n/COPY\n/OUTFILE s.out STREAM LF\n",
       {"s.out"},
       {"grep '^a' a.txt"}},
      {"each target takes its own groups: an include, two omits, none",
       "/INFILE a.txt STREAM LF\n/INFILE b.txt STREAM LF\n/FIELDS c 1 CHARACTER 1\n"
       "/CONDITION isA c EQ \"a\"\n/CONDITION isB c EQ \"b\"\n/COPY\n"
       "/OUTFILE a.out STREAM LF\n/INCLUDE isA\n/OUTFILE cd.out STREAM LF\n/OMIT isA\n"
       "/OMIT isB\n/OUTFILE all.out STREAM LF\n",
       {"a.out", "cd.out", "all.out"},
       {"cat a.txt b.txt | grep '^a'", "cat a.txt b.txt | grep -v '^[ab]'", "cat a.txt b.txt"}},
      {"the task's group first, then the targets' groups and the output record count",
       "/INFILE a.txt STREAM LF\n/FIELDS c 1 CHARACTER 1\n/CONDITION isC c EQ \"c\"\n"
       "/CONDITION isD c EQ \"d\"\n/OMIT isC\n/COPY\n/OUTFILE d.out STREAM LF\n/INCLUDE isD\n"
       "/OUTFILE nd.out STREAM LF\n/OMIT isD\n/OUTRECORDCOUNT 20000\n",
       {"d.out", "nd.out"},
       {"grep '^d' a.txt | head -n 20000", "grep -v '^[cd]' a.txt | head -n 20000"}},
      {"an output that numbers its records beside a plain output",
       "/INFILE a.txt STREAM LF\n/INFILE b.txt STREAM LF\n/COPY\n"
       "/OUTFILE one.out STREAM LF RECORDNUMBER\n/OUTFILE two.out STREAM LF\n",
       {"one.out", "two.out"},
       {"cat a.txt b.txt | awk '{printf \"%010d%s\\n\", NR, $0}'", "cat a.txt b.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int setting = 0; setting < 3; ++setting) {
      SCOPED_TRACE(kSettings[setting]);
      std::string log;
      ASSERT_EQ(runWith(c.task, setting, c.outputs, &log), 0) << log;
    }
    for (size_t o = 0; o < c.outputs.size(); ++o) {
      SCOPED_TRACE(c.outputs[o]);
      const std::string serial = c.outputs[o] + ".0";
      for (int setting = 1; setting < 3; ++setting) {
        EXPECT_EQ(shell("cd '" + dir_ + "' && cmp -s " + serial + " " + c.outputs[o] + "." +
                        std::to_string(setting)),
                  0)
            << kSettings[setting];
      }
      if (!c.oracles[o].empty()) {
        EXPECT_EQ(shell("cd '" + dir_ + "' && " + c.oracles[o] + " | cmp -s - " + serial), 0);
      }
    }
  }
}

// Lines "word,number": words of 1 to 12 small letters, numbers from -999999 to 999999; the
// numbers of the lines listed are made negative, the others positive, when any are listed.
std::string makeWordLines(int count, unsigned seed, const std::vector<int>& negative = {}) {
  std::mt19937 rng(seed);
  std::string all;
  for (int r = 1; r <= count; ++r) {
    const int length = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < length; ++i) all += static_cast<char>('a' + rng() % 26);
    long number = static_cast<long>(rng() % 1999999) - 999999;
    if (!negative.empty()) {
      const bool listed = std::find(negative.begin(), negative.end(), r) != negative.end();
      number = listed ? -(std::labs(number) + 1) : std::labs(number);
    }
    all += "," + std::to_string(number) + "\n";
  }
  return all;
}

TEST_F(HighSpeedFilter, ReformatsBuiltOnWorkersMatchTheSerialCopyAndAwk) {
  writeFile(dir_ + "/in.csv", makeWordLines(250000, 52));
  const std::string fields =
      "/INFILE in.csv STREAM LF FIELDSEPARATOR \",\"\n/FIELDS w 1:, n 2: EN\n"
      "/DERIVEDFIELD s FUNCTIONCALL Substring(w, 2, 3) 3 CHARACTER\n"
      "/DERIVEDFIELD u FUNCTIONCALL ToUpper(w) 12 CHARACTER\n"
      "/DERIVEDFIELD l FUNCTIONCALL LengthOf(w)\n"
      "/CONDITION early w LT \"m\"\n/CONDITION late w GE \"m\"\n/CONDITION negative n LT 0\n"
      "/DERIVEDFIELD d IF negative THEN \"-\" ELSE \"+\" 1 CHARACTER\n/COPY\n";
  struct Case {
    const char* what;
    const char* target;
    const char* awk;  // the oracle: an awk program over in.csv split at commas
  };
  const Case cases[] = {
      {"functions of the word as derived fields",
       "/OUTFILE o.out STREAM LF\n/REFORMAT s, u, l\n",
       R"({printf "%-3.3s%-12.12s%010d\n", substr($1,2,3), toupper($1), length($1)})"},
      {"fields moved into a delimited target",
       "/OUTFILE o.out STREAM LF ';'\n/REFORMAT n, w, u\n",
       R"({printf "%s;%s;%-12.12s\n", $2, $1, toupper($1)})"},
      {"a fixed target without terminators",
       "/OUTFILE o.out 26 FIXED\n/REFORMAT u, d, l, s\n",
       R"({printf "%-12.12s%s%010d%-3.3s", toupper($1), $2 < 0 ? "-" : "+", length($1),
           substr($1,2,3)})"},
      {"the target's own selection numbers the records it takes",
       "/OUTFILE o.out STREAM LF RECORDNUMBER\n/INCLUDE early\n/REFORMAT d, w\n",
       R"($1 < "m" {printf "%010d%s%s\n", ++c, $2 < 0 ? "-" : "+", $1})"},
      {"record numbers among the items",
       "/OUTFILE o.out STREAM LF\n/INCLUDE late\n/REFORMAT RECORDNUMBER, s\n",
       R"($1 >= "m" {printf "%010d%-3.3s\n", ++c, substr($1,2,3)})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(dir_ + "/oracle.awk", c.awk);
    ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C awk -F, -f oracle.awk in.csv > awk.out"), 0);
    expectLanesWriteTheOracle(fields + c.target);
  }
}

TEST_F(HighSpeedFilter, ReformatsWithStateOrMessagesGiveTheSerialResultsAndMessages) {
  // A negative number every 997 records, in every lane's run: each square root of one warns,
  // more warnings than the run reports before its limit.
  std::vector<int> negative;
  for (int r = 5; r <= 250000; r += 997) negative.push_back(r);
  writeFile(dir_ + "/in.csv", makeWordLines(250000, 7, negative));
  const std::string fields =
      "/INFILE in.csv STREAM LF FIELDSEPARATOR \",\"\n/FIELDS w 1:, n 2: EN\n/COPY\n";
  struct Case {
    const char* what;
    const char* items;
    const char* warning;  // the tag of a warning (1894) every setting reports, or none
  };
  const Case cases[] = {
      // A random sequence runs on from record to record: one copy of the plan draws it.
      {"a random number for each record", "/DERIVEDFIELD r FUNCTIONCALL Rand()\n"
                                          "/OUTFILE o.out STREAM LF\n/REFORMAT r, w\n",
       nullptr},
      {"a warning for some records", "/DERIVEDFIELD q FUNCTIONCALL Sqrt(n)\n"
                                     "/OUTFILE o.out STREAM LF\n/REFORMAT w, q\n",
       "(NVSA)"},
      // The master builds a run that warned while the other lanes read the selection's values.
      {"a warning for some records of a selection sharing the word's values",
       "/DERIVEDFIELD q FUNCTIONCALL Sqrt(n)\n/CONDITION early w LT \"m\"\n"
       "/OUTFILE o.out STREAM LF\n/INCLUDE early\n/REFORMAT w, q, w\n",
       "(NVSA)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string logs[3];
    for (int setting = 0; setting < 3; ++setting) {
      SCOPED_TRACE(kLaneSettings[setting]);
      writeFile(dir_ + "/job.task", fields + c.items);
      const int status = shell("cd '" + dir_ + "' && " + kLaneSettings[setting] + " '" +
                               program_ + "' < job.task > job.log 2>&1; s=$?; mv o.out o." +
                               std::to_string(setting) + "; exit $s");
      logs[setting] = readFile(dir_ + "/job.log");
      EXPECT_LE(status, 1) << logs[setting];
      EXPECT_EQ(messages(logs[setting]), messages(logs[0]));
      EXPECT_EQ(shell("cd '" + dir_ + "' && cmp o.0 o." + std::to_string(setting)), 0);
    }
    if (c.warning != nullptr) {
      // A warning for each negative number (in the order of the records, as compared above).
      const std::string m = messages(logs[0]);
      size_t count = 0;
      for (size_t at = m.find(c.warning); at != std::string::npos; at = m.find(c.warning, at + 1)) {
        ++count;
      }
      EXPECT_GE(count, 50u) << m;
    }
  }
}

TEST_F(HighSpeedFilter, HeaderLinesNumbersAndSelectionsInLanesMatchTheSerialCopyAndAwk) {
  // Two inputs whose fields are found by separators of their own.
  writeFile(dir_ + "/a.csv", makeWordLines(150000, 11));
  std::string b = makeWordLines(100000, 12);
  std::replace(b.begin(), b.end(), ',', ';');
  writeFile(dir_ + "/b.csv", b);
  const std::string head =
      "/INFILE a.csv ALIAS a STREAM LF FIELDSEPARATOR \",\"\n"
      "/INFILE b.csv ALIAS b STREAM LF FIELDSEPARATOR \";\"\n/FIELDS w 1:, n 2: EN\n"
      "/DERIVEDFIELD s FUNCTIONCALL Substring(w, 2, 3) 3 CHARACTER\n"
      "/DERIVEDFIELD u FUNCTIONCALL ToUpper(w) 12 CHARACTER\n"
      "/DERIVEDFIELD l FUNCTIONCALL LengthOf(w)\n/CONDITION early w LT \"m\"\n"
      "/CONDITION fromA ALIAS EQ a\n/CONDITION fromB ALIAS EQ b\n/COPY\n";
  struct Case {
    const char* what;
    const char* target;
    const char* awk;  // the oracle over a.csv and b.csv, split at either separator
  };
  const Case cases[] = {
      {"a header line in front of the first record",
       "/OUTFILE o.out STREAM LF \",\" HEADER\n/REFORMAT w, u, l\n",
       R"(BEGIN {print "w,u,l"} {printf "%s,%-12.12s,%010d\n", $1, toupper($1), length($1)})"},
      {"numbers of each partition of a target that has none",
       "/OUTFILE o.out STREAM LF RECORDNUMBER EACHPARTITION\n/INCLUDE early\n/REFORMAT s, l\n",
       R"($1 < "m" {printf "%010d%-3.3s%010d\n", ++c, substr($1,2,3), length($1)})"},
      {"a selection that shares the word's values with the reformat",
       "/OUTFILE o.out STREAM LF\n/INCLUDE early\n/REFORMAT u, s, l, w\n",
       R"($1 < "m" {printf "%-12.12s%-3.3s%010d%s\n", toupper($1), substr($1,2,3), length($1),
                   $1})"},
      {"a selection that tests the source",
       "/OUTFILE o.out STREAM LF\n/INCLUDE fromB\n/REFORMAT RECORDNUMBER, u, s\n",
       R"(FILENAME == "b.csv" {
            printf "%010d%-12.12s%-3.3s\n", ++c, toupper($1), substr($1,2,3)})"},
      {"the other source's fields into a delimited target",
       "/OUTFILE o.out STREAM LF \"|\"\n/INCLUDE fromA\n/REFORMAT n, w\n",
       R"(FILENAME == "a.csv" {printf "%s|%s\n", $2, $1})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(dir_ + "/oracle.awk", c.awk);
    ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C awk -F'[,;]' -f oracle.awk a.csv b.csv > "
                    "awk.out"),
              0);
    expectLanesWriteTheOracle(head + c.target);
  }
}

TEST_F(HighSpeedFilter, PaddedAndTruncatedRecordsAreReportedAlikeInOrder) {
  // Lengths 3, 10 and 6 into a fixed output of 6: the first is padded (279), the second
  // truncated (1860), the third kept; many 6-byte records between put them in later blocks.
  std::string input = "abc\n";
  for (int i = 0; i < 200000; ++i) input += "zzzzzz\n";
  input += "abcdefghij\nklmnop\n";
  writeFile(dir_ + "/in.txt", input);
  const std::string task = "/INFILE in.txt STREAM LF\n/COPY\n/OUTFILE out 6 FIXED\n";
  std::string logs[3];
  int status[3];
  for (int setting = 0; setting < 3; ++setting) {
    status[setting] = runWith(task, setting, {"out"}, &logs[setting]);
  }
  EXPECT_NE(messages(logs[0]).find("(RPADD) record 1 to target 1 (length 3)"), std::string::npos)
      << logs[0];
  EXPECT_NE(messages(logs[0]).find("(RTRNCOUT) record 200002 to target 1 (length 10)"),
            std::string::npos)
      << logs[0];
  std::string expected = "abc   ";
  for (int i = 0; i < 200000; ++i) expected += "zzzzzz";
  expected += "abcdefklmnop";
  EXPECT_TRUE(readFile(dir_ + "/out.0") == expected);
  for (int setting = 1; setting < 3; ++setting) {
    SCOPED_TRACE(kSettings[setting]);
    EXPECT_EQ(status[setting], status[0]);
    EXPECT_EQ(messages(logs[setting]), messages(logs[0]));
    EXPECT_EQ(shell("cd '" + dir_ + "' && cmp -s out.0 out." + std::to_string(setting)), 0);
  }
}


TEST_F(HighSpeedFilter, AFullDeviceEndsTheRunAlikeWhileWorkersHoldBlocks) {
  writeFile(dir_ + "/a.txt", makeLines(100000, 5));
  const std::string task =
      "/INFILE a.txt STREAM LF\n/COPY\n/OUTFILE /dev/full STREAM LF OVERWRITE\n/OUTFILE s.out "
      "STREAM LF\n";
  std::string logs[3];
  for (int setting = 0; setting < 3; ++setting) {
    SCOPED_TRACE(kSettings[setting]);
    EXPECT_EQ(runWith(task, setting, {}, &logs[setting]), 2) << logs[setting];
    EXPECT_NE(logs[setting].find("(OFEXH) a disk-full error occurred while writing to target file "
                                 "\"/dev/full\""),
              std::string::npos)
        << logs[setting];
    EXPECT_EQ(messages(logs[setting]), messages(logs[0]));
  }
}

}  // namespace TALVANE_UNITY_ID
