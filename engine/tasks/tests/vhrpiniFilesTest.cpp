// The input side of runs over files, end to end through the command program: each input's own
// counts among several inputs, a merge's sequence check asked for by the task, the lines of
// EBCDIC files, and UTF-16, UTF-32 and EBCDIC files whose targets take their records as they
// are. Expected outputs are what head, grep, GNU sort (LC_ALL=C sort -s, sort -m -s) and iconv
// make of the same lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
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

TEST_F(InputSideFilesTest, EbcdicFilesAreCutAtTheLineEndOfTheirCodePage) {
  // Latin-1 lines whose keys are capital letters (in the same order in ASCII and EBCDIC); the
  // rest holds lower case, digits, punctuation and 0x8E, which the code pages write as 0x0A,
  // the ASCII line feed, so that a cut at that byte would split records. Long enough to span
  // several reads.
  uint32_t state = 11;
  auto next = [&state](uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  const std::string rest = "abcxyz0189 .,;:()+-*/=\x8E";
  std::string lines;
  for (int i = 0; i < 40000; ++i) {
    std::string line;
    for (int k = 0; k < 3; ++k) line += static_cast<char>('A' + next(26));
    const uint32_t length = next(40);
    for (uint32_t k = 0; k < length; ++k) line += rest[next(static_cast<uint32_t>(rest.size()))];
    lines += line + "\n";
  }
  writeFile(dir_ + "/lines.txt", lines);
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.3 lines.txt > sorted.txt && "
                  "sed 's/$/\\r/' sorted.txt > sorted-crlf.txt"),
            0);
  struct Encoding {
    const char* engine;
    const char* iconv;
  };
  const Encoding encodings[] = {{"CP500GLOBAL", "IBM500"}, {"CP37USA", "IBM037"}};
  struct Form {
    const char* clause;    // the record format of the input and the target
    const char* expected;  // GNU sort's lines with the target's line end
  };
  // A target of "STREAM" ends its lines in carriage return and line feed.
  const Form forms[] = {
      {"STREAM", "sorted-crlf.txt"}, {"STREAM LF", "sorted.txt"}, {"", "sorted.txt"}};
  for (const Encoding& e : encodings) {
    const std::string to = std::string(" -f ISO-8859-1 -t ") + e.iconv + " ";
    ASSERT_EQ(shell("cd '" + dir_ + "' && iconv" + to + "lines.txt > in.ebc"), 0);
    ASSERT_NE(readFile(dir_ + "/in.ebc").find('\n'), std::string::npos) << e.iconv;
    for (const Form& f : forms) {
      SCOPED_TRACE(std::string(e.engine) + " [" + f.clause + "]");
      shell("rm -f '" + dir_ + "/out.ebc'");
      ASSERT_EQ(shell("cd '" + dir_ + "' && iconv" + to + f.expected + " > want.ebc"), 0);
      std::string log;
      EXPECT_EQ(run(std::string("/INFILE in.ebc ") + f.clause + " ENCODING " + e.engine +
                        "\n/FIELDS k 1 CHARACTER 3\n/KEYS k\n/OUTFILE out.ebc " + f.clause +
                        "\n/END\n",
                    &log),
                0)
          << log;
      const size_t read = log.find("Records read:");
      ASSERT_NE(read, std::string::npos) << log;
      // The number, grouped with a thousands separator (the locale's, or the report's own when
      // the locale has none): its digits alone are kept.
      std::istringstream cell(log.substr(read + 13, 30));
      std::string grouped;
      cell >> grouped;
      std::string count;
      for (char c : grouped)
        if (c >= '0' && c <= '9') count += c;
      EXPECT_EQ(std::stol(count), 40000) << log;
      EXPECT_TRUE(readFile(dir_ + "/out.ebc") == readFile(dir_ + "/want.ebc")) << log;
    }
  }
}

TEST_F(InputSideFilesTest, TargetsInTheirSourcesEncodingEndAndPadRecordsInIt) {
  // Lines of a key of three capitals (ordered alike in ASCII, UTF-16, UTF-32 and EBCDIC when
  // compared byte by byte over whole characters) and up to 12 more characters, read from a
  // file in the encoding and written without a reformat to a target of no encoding of its own:
  // the line ends and the blanks that fill fixed records must be characters of that encoding.
  if (!exists(std::string(TALVANE_BINARY_DIR) + "/drivers/libROZOVAzadov.so")) {
    GTEST_SKIP() << "the Unicode-services driver is not built";
  }
  uint32_t state = 3;
  auto next = [&state](uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  const std::string rest = "abcxyz0189 .,;:()";
  std::string lines;
  for (int i = 0; i < 1000; ++i) {
    std::string line;
    for (int k = 0; k < 3; ++k) line += static_cast<char>('A' + next(26));
    const uint32_t length = next(13);
    for (uint32_t k = 0; k < length; ++k) line += rest[next(static_cast<uint32_t>(rest.size()))];
    lines += line + "\n";
  }
  writeFile(dir_ + "/lines.txt", lines);
  // Each line as GNU tools make it for every target form: sorted or in input order, ended by
  // a line feed, by carriage return and line feed, or padded with blanks to 16 characters.
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.3 lines.txt > sort-lf && "
                  "cp lines.txt copy-lf && for r in sort copy; do sed 's/$/\\r/' $r-lf > $r-crlf"
                  " && awk '{ printf \"%-16s\", $0 }' $r-lf > $r-fixed; done"),
            0);
  struct Encoding {
    const char* engine;
    const char* iconv;
    int width;  // bytes per character
  };
  const Encoding encodings[] = {{"UTF-16LE", "UTF-16LE", 2}, {"UTF-16BE", "UTF-16BE", 2},
                                {"UTF-32LE", "UTF-32LE", 4}, {"CP500GLOBAL", "IBM500", 1}};
  struct Form {
    const char* clause;  // the target's record format, before its length for FIXED
    const char* suffix;  // the expected file of the form
  };
  const Form forms[] = {{"STREAM LF", "lf"}, {"STREAM", "crlf"}, {"FIXED", "fixed"}};
  struct Kind {
    const char* statement;
    const char* expected;  // the expected file's prefix
  };
  const Kind kinds[] = {{"/FIELDS k 1 CHARACTER %d\n/KEYS k\n", "sort"}, {"/COPY\n", "copy"}};
  for (const Encoding& e : encodings) {
    const std::string to = std::string(" -f ASCII -t ") + e.iconv + " ";
    ASSERT_EQ(shell("cd '" + dir_ + "' && iconv" + to + "lines.txt > in.enc"), 0);
    for (const Form& f : forms) {
      for (const Kind& k : kinds) {
        SCOPED_TRACE(std::string(e.engine) + " " + f.clause + " " + k.expected);
        shell("rm -f '" + dir_ + "/out.enc'");
        const std::string expected = std::string(k.expected) + "-" + f.suffix;
        ASSERT_EQ(shell("cd '" + dir_ + "' && iconv" + to + expected + " > want.enc"), 0);
        char statement[64];
        std::snprintf(statement, sizeof statement, k.statement, 3 * e.width);
        std::string target = f.clause;
        if (std::string(f.suffix) == "fixed") target += " " + std::to_string(16 * e.width);
        std::string log;
        EXPECT_EQ(run(std::string("/INFILE in.enc STREAM LF ENCODING ") + e.engine + "\n" +
                          statement + "/OUTFILE out.enc " + target + "\n/END\n",
                      &log),
                  0)
            << log;
        EXPECT_TRUE(readFile(dir_ + "/out.enc") == readFile(dir_ + "/want.enc")) << log;
      }
    }
  }
}

}  // namespace
