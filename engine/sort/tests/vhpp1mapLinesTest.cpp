// Sorts of text-line files whose lines stay in a mapping of the files, end to end through the
// command program (VARNHOLT_ULTRA=1234 gives these files of some 14 MB the parallel phase 1, as
// a large input takes it; VARNHOLT_ULTRA=0 reads them as before): each file of the table sorts as GNU
// sort -s sorts it where the lines are GNU sort's own records, and as the reading road sorts it
// with the same messages, statistics and exit status in every case (a last line without its
// terminator, empty lines, carriage returns, a line longer than the limit, lines shorter than
// the key); a file cut short while its lines are written out ends the run with the read error.
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace {

// count lines: a key of `keyBytes` letters from a small alphabet (keys repeat often), the file's
// tag and the line number (the order of equal keys shows), and filler to a length between
// shortest and longest, each ended by `end`.
std::string keyedLines(int count, int keyBytes, char tag, unsigned seed, int shortest,
                       int longest, const std::string& end = "\n", int letters = 3) {
  std::mt19937 rng(seed);
  std::string s;
  for (int r = 0; r < count; ++r) {
    std::string line;
    for (int i = 0; i < keyBytes; ++i) line += static_cast<char>('A' + rng() % letters);
    char number[24];
    std::snprintf(number, sizeof number, " %c%08d ", tag, r);
    line += number;
    const int length = shortest + static_cast<int>(rng() % (longest - shortest + 1));
    if (static_cast<int>(line.size()) < length) line.resize(static_cast<size_t>(length), 'x');
    s += line + end;
  }
  return s;
}

// The log's lines that say what the run did, without its times.
std::string messagesOf(const std::string& log) {
  std::istringstream in(log);
  std::string kept;
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("time") != std::string::npos || line.find("Time") != std::string::npos ||
        line.find("memory") != std::string::npos || line.find("Memory") != std::string::npos) {
      continue;
    }
    kept += line + "\n";
  }
  return kept;
}

class MappedLineFiles : public TalvaneDirectoryTest {};

TEST_F(MappedLineFiles, LinesSortAsTheReadingRoadAndGnuSortSortThem) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    bool gnu;  // GNU sort gives the same order (no line is padded or cut for the key)
  };
  const std::string plain = keyedLines(200000, 4, 'a', 3, 20, 120);
  const std::string huge = std::string("BBAA") + std::string(32000, 'h') + "\n";
  const std::string overlong = std::string("BBAB") + std::string(70000, 'o') + "\n";
  const Case cases[] = {
      {"plain lines", {plain}, true},
      {"a last line without its terminator", {plain + "ABBA without its terminator"}, true},
      {"empty lines", {"\n" + plain + "\n\n" + keyedLines(1000, 4, 'b', 4, 10, 30) + "\n"}, true},
      {"carriage returns before the line feeds", {keyedLines(200000, 4, 'c', 5, 20, 120, "\r\n")},
       true},
      {"one line of 32004 bytes", {plain + huge + keyedLines(100, 4, 'd', 6, 10, 20)}, true},
      {"a line longer than the limit", {plain + overlong}, false},
      {"lines shorter than the key", {plain + "AB\nB\n" + keyedLines(100, 4, 'e', 7, 10, 20)},
       false},
      {"three files of equal keys",
       {keyedLines(100000, 2, 'f', 8, 20, 120), keyedLines(100000, 2, 'g', 9, 20, 120),
        keyedLines(100000, 2, 'h', 10, 20, 120) + "AB last"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string task;
    std::string files;
    for (size_t f = 0; f < c.files.size(); ++f) {
      const std::string name = "in" + std::to_string(f) + ".txt";
      writeFile(dir_ + "/" + name, c.files[f]);
      task += "/INFILE " + name + " STREAM LF\n";
      files += " " + name;
    }
    task += "/KEYS 1 CHARACTER 4\n/OUTFILE out.txt STREAM LF\n";
    std::string outputs[2];
    std::string logs[2];
    int statuses[2] = {0, 0};
    const char* environments[2] = {"VARNHOLT_ULTRA=1234", "VARNHOLT_ULTRA=0"};
    for (int road = 0; road < 2; ++road) {
      shell("cd '" + dir_ + "' && rm -f out.txt");
      statuses[road] = run(task, &logs[road], environments[road]);
      outputs[road] = readFile(dir_ + "/out.txt");
    }
    EXPECT_LE(statuses[0], 1) << logs[0];
    EXPECT_EQ(statuses[0], statuses[1]) << logs[0] << logs[1];
    EXPECT_EQ(messagesOf(logs[0]), messagesOf(logs[1]));
    EXPECT_TRUE(outputs[0] == outputs[1]) << "the roads' outputs differ";
    if (c.gnu) {
      const std::string want = gnuSort("-k1.1,1.4", files);
      ASSERT_FALSE(want.empty());
      EXPECT_TRUE(outputs[0] == want) << "output differs from GNU sort's";
    }
  }
}

// The sorted lines go to a pipe that this test reads: once the first bytes have come every line
// is sorted, and the writer waits for the pipe while most lines are still to be written from
// the mapping. The input is then cut to nothing: the lines written after it would be empty or
// zeros, and the run must end with the read error for the file.
TEST_F(MappedLineFiles, AFileCutShortWhileItsLinesAreWrittenEndsWithTheReadError) {
  // Random keys: the lines after the first output lie all over the file.
  writeFile(dir_ + "/in.txt", keyedLines(200000, 10, 'a', 9, 30, 150, "\n", 26));
  std::string log;
  int64_t got = 0;
  EXPECT_EQ(runCuttingInput(
                "/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 10\n/OUTFILE out.pipe STREAM LF\n",
                dir_ + "/in.txt", &log, &got),
            2)
      << log;
  EXPECT_NE(log.find("unable to read from file"), std::string::npos) << log;
  EXPECT_NE(log.find("in.txt"), std::string::npos) << log;
  EXPECT_EQ(log.find("has completed"), std::string::npos) << log;
}

}  // namespace
