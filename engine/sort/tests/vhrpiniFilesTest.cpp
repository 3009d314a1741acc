// The input side of runs over files, end to end through the command program: each input's own
// counts among several inputs, and a merge's sequence check asked for by the task. Expected
// outputs are what head, grep and GNU sort (LC_ALL=C sort -s, sort -m -s) make of the same lines.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace {

class InputSideFilesTest : public TalvaneDirectoryTest {};

TEST_F(InputSideFilesTest, EachInputsOwnCountsLimitOnlyItsRecords) {
  // Three sorted inputs with blank lines; the second is long enough to span several reads.
  std::string second;
  for (int i = 0; i < 30000; ++i) {
    second += (i % 7 == 3 ? "  " : "k" + std::to_string(100000 + i)) + "\n";
  }
  writeFile(dir_ + "/one.txt", "a1\n\na2\na3\n \na4\n");
  writeFile(dir_ + "/two.txt", second);
  writeFile(dir_ + "/three.txt", "b1\nb2\n\nb3\n");
  // Each input's lines as GNU tools select them: its skip count, then its blank-record drop,
  // then its stop-after count.
  const std::string oneSel = "tail -n +2 one.txt | grep -v '^ *$' | head -n 2";
  const std::string twoSel = "head -n 25000 two.txt";
  const std::string threeSel = "grep -v '^ *$' three.txt";
  const std::string infiles =
      "/INFILE one.txt STREAM LF FSKIPRECORD 1 FSKIPBLANK FSTOPAFTER 2\n"
      "/INFILE two.txt STREAM LF FSTOPAFTER 25000\n"
      "/INFILE three.txt STREAM LF FSKIPBLANK\n";
  ASSERT_EQ(shell("cd '" + dir_ + "' && (" + oneSel + "; " + twoSel + "; " + threeSel +
                  ") > selected.txt && LC_ALL=C sort -s -k1.1,1.3 selected.txt > sorted.txt && "
                  "(" + oneSel + ") > s1 && (" + twoSel + ") > s2 && (" + threeSel + ") > s3 && "
                  "LC_ALL=C sort -m -s -k1.1,1.3 s1 s2 s3 > merged.txt"),
            0);
  struct Case {
    const char* name;
    const char* environment;
    const char* statement;  // the run's kind
    const char* expected;   // the file of GNU's result
  };
  const Case cases[] = {
      {"sort, parallel phase 1", "VARNHOLT_ULTRA=1234", "/KEYS 1 CHARACTER 3\n", "sorted.txt"},
      {"sort, serial phase 1", "VARNHOLT_ULTRA=0", "/KEYS 1 CHARACTER 3\n", "sorted.txt"},
      {"copy", "", "/COPY\n", "selected.txt"},
      {"merge", "", "/MERGE\n/KEYS 1 CHARACTER 3\n", "merged.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shell("rm -f '" + dir_ + "/out.txt'");
    writeFile(dir_ + "/job.task", infiles + c.statement + "/OUTFILE out.txt STREAM LF\n");
    const int status = shell("cd '" + dir_ + "' && env " + c.environment + " '" + program_ +
                             "' < job.task > job.log 2>&1");
    EXPECT_EQ(status, 0) << readFile(dir_ + "/job.log");
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/" + c.expected))
        << readFile(dir_ + "/job.log");
  }
}

TEST_F(InputSideFilesTest, MergeWithCheckSequenceChecksEveryInput) {
  struct Case {
    const char* name;
    const char* first;       // the first input's lines; the second is always in order
    const char* third;       // the third input's lines
    const char* statement;   // the sequence-check statement, or none
    int source;              // the input named by the out-of-sequence warning; 0: no warning
  };
  const Case cases[] = {
      {"ordered inputs", "a\nc\ne\ne\n", "c\nf\n", "/CHECKSEQUENCE\n", 0},
      {"first input out of order", "a\nc\nb\n", "c\nf\n", "/CHECKSEQUENCE\n", 1},
      {"output named, out of order", "a\nc\nb\n", "c\nf\n", "/CHECKSEQUENCE OUTPUT\n", 1},
      {"third input out of order", "a\nc\ne\n", "c\nf\nd\n", "/CHECKSEQUENCE\n", 3},
      {"no check asked", "a\nc\nb\n", "c\nf\n", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shell("rm -f '" + dir_ + "/out.txt'");
    writeFile(dir_ + "/one.txt", c.first);
    writeFile(dir_ + "/two.txt", "b\nd\ne\n");
    writeFile(dir_ + "/three.txt", c.third);
    std::string log;
    const int status = run(std::string("/INFILE one.txt STREAM LF\n/INFILE two.txt STREAM LF\n"
                                       "/INFILE three.txt STREAM LF\n"
                                       "/MERGE\n/KEYS 1 CHARACTER 1\n") +
                               c.statement + "/OUTFILE out.txt STREAM LF\n",
                           &log);
    const size_t warning = log.find("(KYSEQ) a record is out of sequence in input source ");
    EXPECT_EQ(warning != std::string::npos, c.source != 0) << log;
    if (c.source != 0 && warning != std::string::npos) {
      EXPECT_EQ(log.find("(KYSEQ) a record is out of sequence in input source " +
                         std::to_string(c.source) + "\n"),
                warning)
          << log;
    }
    EXPECT_EQ(status, c.source != 0 ? 1 : 0) << log;
    ASSERT_EQ(shell("cd '" + dir_ +
                    "' && LC_ALL=C sort -m -s -k1.1,1.1 one.txt two.txt three.txt > gnu.txt"),
              0);
    EXPECT_EQ(readFile(dir_ + "/out.txt"), readFile(dir_ + "/gnu.txt")) << log;
  }
}

}  // namespace
