// Byte-order marks on the record paths, run through the command program: a source read with BOM
// skips its mark (sort, copy and merge, one source or several), a target asked for one starts
// with the mark of its encoding as iconv writes it, and a target appended to gets no mark in
// the middle of its data.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace {

const std::string kUtf8Mark = "\xEF\xBB\xBF";

class ByteOrderMarkFiles : public TalvaneDirectoryTest {
 protected:
  // What a shell command printed (its standard output).
  std::string output(const std::string& command) {
    const std::string path = dir_ + "/cmd.out";
    shell("cd '" + dir_ + "' && " + command + " > cmd.out");
    return readFile(path);
  }
};

TEST_F(ByteOrderMarkFiles, ASourcesMarkIsSkippedOnEveryInputPath) {
  writeFile(dir_ + "/a.txt", kUtf8Mark + "pear\napple\nfig\n");
  writeFile(dir_ + "/b.txt", kUtf8Mark + "kiwi\nbanana\n");
  // The merge reads inputs already in order.
  writeFile(dir_ + "/ma.txt", kUtf8Mark + "apple\nfig\npear\n");
  writeFile(dir_ + "/mb.txt", kUtf8Mark + "banana\nkiwi\n");
  const std::string strip = "tail -c +4";
  const std::string expectedSort =
      output("{ " + strip + " a.txt; " + strip + " b.txt; } | LC_ALL=C sort -s -k1,1");
  const std::string expectedCopy = output("{ " + strip + " a.txt; " + strip + " b.txt; }");
  shell("cd '" + dir_ + "' && " + strip + " ma.txt > ma.plain && " + strip +
        " mb.txt > mb.plain");
  const std::string expectedMerge = output("LC_ALL=C sort -m -s -k1,1 ma.plain mb.plain");
  ASSERT_FALSE(expectedSort.empty());
  struct Case {
    const char* name;
    std::string task;
    std::string expected;
  } cases[] = {
      {"sort",
       "/INFILE a.txt STREAM LF BOM\n/INFILE b.txt STREAM LF BOM\n/FIELDS w 1 CHARACTER 8\n"
       "/KEYS w\n/OUTFILE out STREAM LF\n/END\n",
       expectedSort},
      {"copy",
       "/INFILE a.txt STREAM LF BOM\n/INFILE b.txt STREAM LF BOM\n/COPY\n"
       "/OUTFILE out STREAM LF\n/END\n",
       expectedCopy},
      {"merge",
       "/INFILE ma.txt STREAM LF BOM\n/INFILE mb.txt STREAM LF BOM\n"
       "/FIELDS w 1 CHARACTER 8\n/KEYS w\n/MERGE\n/OUTFILE out STREAM LF\n/END\n",
       expectedMerge},
  };
  for (const Case& c : cases) {
    shell("rm -f '" + dir_ + "/out'");
    std::string log;
    EXPECT_EQ(run(c.task, &log), 0) << c.name << "\n" << log;
    EXPECT_EQ(readFile(dir_ + "/out"), c.expected) << c.name << "\n" << log;
  }
}

TEST_F(ByteOrderMarkFiles, ASourceWithoutAMarkStopsTheRun) {
  writeFile(dir_ + "/in.txt", "b\na\n");
  std::string log;
  EXPECT_EQ(run("/INFILE in.txt STREAM LF BOM\n/KEYS 1:1\n/OUTFILE out STREAM LF\n/END\n", &log),
            2);
  EXPECT_NE(log.find("does not contain a valid representation of a Unicode byte order mark"),
            std::string::npos)
      << log;
  EXPECT_FALSE(exists(dir_ + "/out"));
}

TEST_F(ByteOrderMarkFiles, ATargetStartsWithTheMarkOfItsEncoding) {
  writeFile(dir_ + "/in.txt", "ccc\naaa\nbbb\n");
  for (const char* encoding : {"UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"}) {
    // iconv writes U+FEFF in the target encoding: the mark the target must begin with.
    const std::string mark = output("printf '\\357\\273\\277' | iconv -f UTF-8 -t " +
                                    std::string(encoding));
    ASSERT_FALSE(mark.empty()) << encoding;
    shell("rm -f '" + dir_ + "/out'");
    std::string log;
    EXPECT_EQ(run("/INFILE in.txt STREAM LF\n/FIELDS a 1 CHARACTER 3\n/KEYS a\n"
                  "/OUTFILE out STREAM LF BOM ENCODING " +
                      std::string(encoding) + "\n/REFORMAT a\n/END\n",
                  &log),
              0)
        << encoding << "\n" << log;
    const std::string written = readFile(dir_ + "/out");
    EXPECT_EQ(written.substr(0, mark.size()), mark) << encoding;
    // Exactly one mark: the records follow it.
    EXPECT_NE(written.substr(mark.size(), mark.size()), mark) << encoding;
  }
  // The same data to a UTF-8 target reads back through iconv, mark dropped, as sort gives it.
  const std::string sorted = output("LC_ALL=C sort -s in.txt");
  shell("rm -f '" + dir_ + "/out'");
  std::string log;
  ASSERT_EQ(run("/INFILE in.txt STREAM LF\n/FIELDS a 1 CHARACTER 3\n/KEYS a\n"
                "/OUTFILE out STREAM LF BOM ENCODING UTF-8\n/REFORMAT a\n/END\n",
                &log),
            0)
      << log;
  EXPECT_EQ(output("tail -c +4 out | iconv -f UTF-8 -t UTF-8"), sorted);
  EXPECT_EQ(readFile(dir_ + "/out"), kUtf8Mark + sorted);
}

TEST_F(ByteOrderMarkFiles, AMarkGoesOnlyAtTheStartOfAFile) {
  writeFile(dir_ + "/in.txt", "b\na\n");
  const std::string task =
      "/INFILE in.txt STREAM LF\n/FIELDS a 1 CHARACTER 1\n/KEYS a\n"
      "/OUTFILE out STREAM LF APPEND BOM ENCODING UTF-8\n/REFORMAT a\n/END\n";
  std::string log;
  // An empty file appended to starts with the mark; a second run appends records only.
  writeFile(dir_ + "/out", "");
  ASSERT_EQ(run(task, &log), 0) << log;
  ASSERT_EQ(run(task, &log), 0) << log;
  EXPECT_EQ(readFile(dir_ + "/out"), kUtf8Mark + "a\nb\na\nb\n");
}

TEST_F(ByteOrderMarkFiles, ATargetWithoutAUnicodeEncodingGetsNoMark) {
  writeFile(dir_ + "/in.txt", "b\na\n");
  std::string log;
  EXPECT_EQ(run("/INFILE in.txt STREAM LF\n/FIELDS a 1 CHARACTER 1\n/KEYS a\n"
                "/OUTFILE out STREAM LF BOM ENCODING EBCDIC\n/REFORMAT a\n/END\n",
                &log),
            2);
  EXPECT_NE(log.find("cannot be generated in the target \"out\""), std::string::npos) << log;
}

}  // namespace
