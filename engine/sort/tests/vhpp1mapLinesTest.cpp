// Sorts of text-line files whose lines stay in a mapping of the files, end to end through the
// command program (VARNHOLT_ULTRA=1234 gives these files of some 14 MB the parallel phase 1, as
// a large input takes it; VARNHOLT_ULTRA=0 reads them as before): each file of the table sorts as GNU
// sort -s sorts it where the lines are GNU sort's own records, and as the reading road sorts it
// with the same messages, statistics and exit status in every case (a last line without its
// terminator, empty lines, carriage returns, a line longer than the limit, lines shorter than
// the key); a file cut short while its lines are written out ends the run with the read error.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhmem.h"
#include "engine/files/vhmapin.h"
#include "engine/records/vhlinecut.h"
#include "engine/sort/tests/TestFiles.h"
#include "engine/sort/vhpp1map.h"
#include "engine/sort/vhworker.h"
#include "engine/tasks/vhppctl.h"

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

class MappedLineFiles : public TalvaneDirectoryTest {
 protected:
  // Writes the files in0.txt, in1.txt, ... and answers the task that sorts them on a 4-byte key
  // into out.txt; *names gets their names for GNU sort.
  std::string lineTask(const std::vector<std::string>& files, std::string* names,
                       const std::string& keys = "/KEYS 1 CHARACTER 4",
                       const std::string& target = "STREAM LF") {
    std::string task;
    for (size_t f = 0; f < files.size(); ++f) {
      const std::string name = "in" + std::to_string(f) + ".txt";
      writeFile(dir_ + "/" + name, files[f]);
      task += "/INFILE " + name + " STREAM LF\n";
      *names += " " + name;
    }
    return task + keys + "\n/OUTFILE out.txt " + target + "\n";
  }

  // Sorts the files with `processes` CPU processes over their mappings (VARNHOLT_ULTRA=1234) and
  // on the reading road (VARNHOLT_ULTRA=0): both outputs must be GNU sort's with gnuKeys, and the
  // two logs must tell the same.
  void expectGnuOrderOnBothRoads(const std::vector<std::string>& files, int processes,
                                 const std::string& keys = "/KEYS 1 CHARACTER 4",
                                 const std::string& gnuKeys = "-k1.1,1.4",
                                 const std::string& target = "STREAM LF") {
    std::string names;
    const std::string task = lineTask(files, &names, keys, target);
    std::string outputs[2];
    std::string logs[2];
    const std::string environments[2] = {
        "VARNHOLT_ULTRA=1234 VARNHOLT_MAXIMUM_CPU_PROCESSES=" + std::to_string(processes),
        "VARNHOLT_ULTRA=0"};
    for (int road = 0; road < 2; ++road) {
      shell("cd '" + dir_ + "' && rm -f out.txt");
      EXPECT_LE(run(task, &logs[road], environments[road]), 1) << logs[road];
      outputs[road] = readFile(dir_ + "/out.txt");
    }
    EXPECT_EQ(messagesOf(logs[0]), messagesOf(logs[1]));
    std::string want = gnuSort(gnuKeys, names);
    ASSERT_FALSE(want.empty());
    // A target of carriage returns and line feeds ends each line with both.
    if (target == "STREAM CRLF") {
      std::string crlf;
      for (char ch : want) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
      want = crlf;
    }
    EXPECT_TRUE(outputs[0] == want) << "output differs from GNU sort's";
    EXPECT_TRUE(outputs[0] == outputs[1]) << "the roads' outputs differ";
  }
};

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
    std::string files;
    const std::string task = lineTask(c.files, &files);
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

// The first line widened until the byte at the first even cut of `stretches` equal parts of the
// text is a terminator (`atTerminator`) or starts a line: where the count's first stretch ends.
std::string placedAtCut(const std::string& text, int stretches, bool atTerminator) {
  const size_t first = text.find('\n');
  for (size_t wider = 0; wider < 100000; ++wider) {
    const size_t total = text.size() + wider;
    const size_t cut = total / static_cast<size_t>(stretches);
    if (cut <= first + wider) continue;
    const size_t at = atTerminator ? cut : cut - 1;
    if (text[at - wider] == '\n') return text.substr(0, 4) + std::string(wider, 'w') + text.substr(4);
  }
  return text;
}

// The lines are counted in stretches on the CPU workers: with one, two and eight processes, lines
// that end or start right at a stretch's even cut, a line of 32004 bytes across it, a last line
// without its terminator in the first of several files and in the last, and carriage returns
// before the line feeds all sort as GNU sort and the reading road sort them.
TEST_F(MappedLineFiles, LinesCountedInStretchesSortAsGnuSortSortsThem) {
  const std::string plain = keyedLines(150000, 4, 'a', 21, 20, 160);
  const std::string wide = std::string("ABAB") + std::string(32000, 'l') + "\n";
  for (int processes : {1, 2, 8}) {
    const int stretches = processes;  // the workers and the control thread
    struct Case {
      std::string what;
      std::vector<std::string> files;
    };
    const Case cases[] = {
        {"a terminator at the cut", {placedAtCut(plain, std::max(stretches, 2), true)}},
        {"a line starting at the cut", {placedAtCut(plain, std::max(stretches, 2), false)}},
        {"a long line across the cut",
         {plain.substr(0, plain.find('\n', plain.size() / 2 - 16000) + 1) + wide +
          plain.substr(plain.find('\n', plain.size() / 2 - 16000) + 1)}},
        {"last lines without terminators",
         {keyedLines(60000, 4, 'b', 22, 20, 160) + "BAAB open", keyedLines(1, 4, 'c', 23, 10, 10),
          keyedLines(60000, 4, 'd', 24, 20, 160) + "AABB open too"}},
        {"carriage returns", {keyedLines(150000, 4, 'e', 25, 20, 160, "\r\n")}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + ", " + std::to_string(processes) + " processes");
      expectGnuOrderOnBothRoads(c.files, processes);
    }
  }
}

// The lines are cut into the loads on the CPU workers, each stretch at the places the stretches
// before it leave: keys of 26 letters spread over enough leading values to be dealt into the
// loads by key range, keys of three letters over too few, so that the lines go into the loads
// in input order. With one, two and eight processes, lines ending or starting at a stretch's
// cut, a line of 32004 bytes across it, a file that is one line without its terminator after
// two others whose last lines have none either (a small file mapped first, so that the mappings
// still rise in input order) and equal keys over three files sort as GNU sort -s sorts them, as
// do keys descending, of one byte, and from the line's third byte on, and long lines before
// many short ones (more lines than the first count's room for their values guessed, which the
// deal cuts again), all with the reading road's messages and statistics.
TEST_F(MappedLineFiles, LinesCutOnTheWorkersSortAsGnuSortSortsThem) {
  const std::string spread = keyedLines(150000, 4, 'a', 41, 20, 160, "\n", 26);
  const std::string wide = std::string("MMAB") + std::string(32000, 'l') + "\n";
  const size_t middle = spread.find('\n', spread.size() / 2 - 16000) + 1;
  for (int processes : {1, 2, 8}) {
    const int stretches = std::max(processes, 2);
    struct Case {
      std::string what;
      std::vector<std::string> files;
      std::string keys;
      std::string gnuKeys;
    };
    const std::string ascending = "/KEYS 1 CHARACTER 4";
    const Case cases[] = {
        {"dealt, a terminator at the cut", {placedAtCut(spread, stretches, true)}, ascending,
         "-k1.1,1.4"},
        {"dealt, a line starting at the cut", {placedAtCut(spread, stretches, false)}, ascending,
         "-k1.1,1.4"},
        {"dealt, a long line across the cut",
         {spread.substr(0, middle) + wide + spread.substr(middle)}, ascending, "-k1.1,1.4"},
        {"dealt, a file of one open line after open ones",
         {keyedLines(100000, 4, 'b', 42, 20, 160, "\n", 26) + "QZAB open",
          keyedLines(100000, 4, 'c', 43, 20, 160, "\n", 26) + "AAAA open too",
          "MMMM the whole file without its terminator"},
         ascending, "-k1.1,1.4"},
        {"dealt, equal keys over three files",
         {keyedLines(80000, 2, 'd', 44, 20, 120, "\n", 26),
          keyedLines(80000, 2, 'e', 45, 20, 120, "\n", 26),
          keyedLines(80000, 2, 'f', 46, 20, 120, "\n", 26) + "ZZ last"},
         "/KEYS 1 CHARACTER 2", "-k1.1,1.2"},
        {"dealt, a descending key", {spread + "ABCD open"}, "/KEYS 1 CHARACTER 4 DESCENDING",
         "-r -k1.1,1.4"},
        {"dealt, a key of one byte", {spread}, "/KEYS 1 CHARACTER 1", "-k1.1,1.1"},
        {"dealt, long lines before many short ones",
         {keyedLines(100, 4, 'l', 52, 1000, 1200, "\n", 26) +
          keyedLines(150000, 4, 'm', 53, 20, 40, "\n", 26)},
         ascending, "-k1.1,1.4"},
        {"dealt, a key after the line's first bytes", {spread}, "/KEYS 3 CHARACTER 2",
         "-k1.3,1.4"},
        {"in order, a file of one open line after open ones",
         {keyedLines(100000, 4, 'g', 47, 20, 160) + "BAAB open",
          keyedLines(100000, 4, 'h', 48, 20, 160) + "AABB open too", "CCCA all of it open"},
         ascending, "-k1.1,1.4"},
        {"in order, equal keys over three files",
         {keyedLines(80000, 2, 'i', 49, 20, 120), keyedLines(80000, 2, 'j', 50, 20, 120),
          keyedLines(80000, 2, 'k', 51, 20, 120)},
         "/KEYS 1 CHARACTER 2", "-k1.1,1.2"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + ", " + std::to_string(processes) + " processes");
      expectGnuOrderOnBothRoads(c.files, processes, c.keys, c.gnuKeys);
    }
  }
}

// Lines dealt by key range are written by the final merge's steps at their places in the target,
// each range's place counted from the bytes of the leading values before it, and the lines of
// the loads sorted first ahead of it, while the later loads sort: with one, two and eight
// processes, lines of random lengths, equal keys in runs of hundreds, a last line without its
// terminator (which the target gets with one) and the lines of files that end with one without,
// and leading values of more bytes than the writer ahead takes at a time, sort as GNU sort -s
// sorts them, with the reading road's messages and statistics; so do lines of one leading value
// more than a range may hold (what was written ahead cut back), and a target of carriage returns
// and line feeds, which the merge hands to the target's writer instead.
TEST_F(MappedLineFiles, LinesWrittenAtTheirPlacesSortAsGnuSortSortsThem) {
  const std::string spread = keyedLines(120000, 4, 'a', 61, 20, 300, "\n", 26);
  for (int processes : {1, 2, 8}) {
    struct Case {
      std::string what;
      std::vector<std::string> files;
      std::string keys;
      std::string gnuKeys;
      std::string target;
    };
    const std::string four = "/KEYS 1 CHARACTER 4";
    const Case cases[] = {
        {"random lengths", {spread}, four, "-k1.1,1.4", "STREAM LF"},
        {"equal keys in runs", {keyedLines(150000, 2, 'b', 62, 20, 200, "\n", 26)},
         "/KEYS 1 CHARACTER 2", "-k1.1,1.2", "STREAM LF"},
        {"last lines without terminators",
         {keyedLines(60000, 4, 'c', 63, 20, 200, "\n", 26) + "QQAB open",
          keyedLines(60000, 4, 'd', 64, 20, 200, "\n", 26) + "AAAA open too"},
         four, "-k1.1,1.4", "STREAM LF"},
        {"leading values of more bytes than a piece written ahead",
         {keyedLines(150000, 4, 'f', 66, 20, 200, "\n", 5)}, four, "-k1.1,1.4", "STREAM LF"},
        {"one leading value over more lines than a range holds",
         {keyedLines(140000, 4, 'e', 65, 20, 60, "\n", 1) + spread}, four, "-k1.1,1.4",
         "STREAM LF"},
        {"a target of carriage returns", {spread}, four, "-k1.1,1.4", "STREAM CRLF"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + ", " + std::to_string(processes) + " processes");
      expectGnuOrderOnBothRoads(c.files, processes, c.keys, c.gnuKeys, c.target);
    }
  }
}

// The text behind a first line that fills it out and before a last line of `last` bytes (its
// key first) and the given end, so that the whole is a multiple of `page` bytes: the file's last
// bytes then end a page of its mapping, and nothing may be read behind them.
std::string endingAtPage(const std::string& text, const std::string& end, size_t last,
                         size_t page = 4096) {
  const std::string tail = "MMAB" + std::string(last - 4, 'p') + end;
  size_t filler = page - (text.size() + tail.size()) % page;
  if (filler < 8) filler += page;
  return "AAAA" + std::string(filler - 5, 'f') + "\n" + text + tail;
}

// The lines written at their places are copied in chunks of 32 bytes, each line's terminator
// found as it is copied, where the mapping and the gather have room behind the longest line,
// else searched first: lines of every length across the chunks' edges, the longest or a last
// line without its terminator on the last bytes of a file that ends a page, and two such files,
// sort as GNU sort -s sorts them with one, two and eight processes.
TEST_F(MappedLineFiles, LinesCopiedInChunksSortAsGnuSortSortsThem) {
  const std::string edges = keyedLines(120000, 4, 'a', 81, 20, 100, "\n", 26);
  const std::string other = keyedLines(90000, 4, 'b', 82, 20, 70, "\n", 26);
  for (int processes : {1, 2, 8}) {
    struct Case {
      std::string what;
      std::vector<std::string> files;
    };
    const Case cases[] = {
        {"lengths across the chunks' edges", {edges}},
        {"the longest line ends the file's page", {endingAtPage(edges, "\n", 5000)}},
        {"the longest line ends the page without terminator", {endingAtPage(edges, "", 5000)}},
        {"a short line ends the page", {endingAtPage(edges, "\n", 21)}},
        {"a short line ends the page without terminator", {endingAtPage(edges, "", 6)}},
        {"two files, each ending a page",
         {endingAtPage(other, "", 40), endingAtPage(edges, "\n", 64)}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + ", " + std::to_string(processes) + " processes");
      expectGnuOrderOnBothRoads(c.files, processes);
    }
  }
}

// A target of dealt lines whose write fails at the process's file size limit while the ranges
// are written into it ends the run with the target's message and no completion, and leaves a
// target that was there as it was, removes one it made.
TEST_F(MappedLineFiles, ATargetThatCannotBeWrittenEndsTheRunWithItsMessage) {
  writeFile(dir_ + "/in.txt", keyedLines(200000, 4, 'a', 71, 20, 160, "\n", 26));
  const std::string before(300000, 'z');
  for (bool there : {false, true}) {
    for (const char* processes : {"2", "8"}) {
      SCOPED_TRACE(std::string(there ? "a target that was there" : "a new target") +
                   ", CPU processes " + processes);
      shell("cd '" + dir_ + "' && rm -f out.txt");
      if (there) writeFile(dir_ + "/out.txt", before);
      std::string log;
      EXPECT_EQ(run("/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 4\n"
                    "/OUTFILE out.txt OVERWRITE STREAM LF\n",
                    &log,
                    std::string("trap '' XFSZ; ulimit -f 4000; VARNHOLT_ULTRA=1234 "
                                "VARNHOLT_MAXIMUM_CPU_PROCESSES=") +
                        processes),
                2)
          << log;
      EXPECT_NE(log.find("(FSLIM)"), std::string::npos) << log;
      EXPECT_NE(log.find("out.txt"), std::string::npos) << log;
      EXPECT_EQ(log.find("(COMPL)"), std::string::npos) << log;
      EXPECT_EQ(exists(dir_ + "/out.txt"), there);
      if (there) {
        EXPECT_TRUE(readFile(dir_ + "/out.txt") == before) << "out.txt changed";
      }
    }
  }
}

// The count in stretches on three CPU workers, against the count of each text whole: texts
// with a terminator or a line's start at an even cut, a line of 3 MB over several cuts, a
// last line without terminator, a small text beside large ones, and a line that starts with a
// NUL right after a cut (the count then fails as the whole count does).
class LineStretchCount : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "4", 1);
    vhppctl_init();
  }
  void TearDown() override {
    vh_workers_end();
    unsetenv("VARNHOLT_MAXIMUM_CPU_PROCESSES");
    InvocationTest::TearDown();
  }
};

// Counted again with the leading values of the lines' first two bytes, the stretches kept: the
// lines count as the whole count does, the stretches' counts and bytes (a terminator each) of
// every value add up to those of the texts' lines (a last one without terminator among them),
// and each stretch whose words are whole holds each of its lines' value and length in order.
void expectLeadingCounted(const std::vector<std::string>& texts,
                          const std::vector<MappedInput>& maps, int stretches,
                          const std::vector<LineCount>& wholes) {
  std::vector<LineCount> counts(texts.size());
  std::vector<int64_t> wantLines(65536);
  std::vector<int64_t> wantBytes(65536);
  for (size_t i = 0; i < texts.size(); ++i) {
    counts[i].terminator = '\n';
    counts[i].nulFirstStops = true;
    for (size_t at = 0; at < texts[i].size();) {
      size_t end = texts[i].find('\n', at);
      if (end == std::string::npos) end = texts[i].size();
      const auto value = static_cast<uint16_t>(static_cast<unsigned char>(texts[i][at]) << 8 |
                                               static_cast<unsigned char>(texts[i][at + 1]));
      ++wantLines[value];
      wantBytes[value] += static_cast<int64_t>(end - at) + 1;
      at = end + 1;
    }
  }
  MappedLineStretch* kept = nullptr;
  int32_t keptCount = 0;
  const LineLeading leading{0, true, 0};
  ASSERT_TRUE(vh_count_lines_in_stretches(maps.data(), static_cast<int32_t>(maps.size()),
                                          stretches, counts.data(), &kept, &keptCount,
                                          &leading));
  ASSERT_NE(kept, nullptr);
  std::vector<int64_t> gotLines(65536);
  std::vector<int64_t> gotBytes(65536);
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(counts[i].lines, wholes[i].lines) << "text " << i;
    EXPECT_EQ(counts[i].open, wholes[i].open) << "text " << i;
    EXPECT_EQ(counts[i].longest, wholes[i].longest) << "text " << i;
    EXPECT_EQ(counts[i].shortest, wholes[i].shortest) << "text " << i;
  }
  for (int32_t k = 0; k < keptCount; ++k) {
    const MappedLineStretch& stretch = kept[k];
    ASSERT_NE(stretch.counts, nullptr) << "stretch " << k;
    for (int v = 0; v < 65536; ++v) {
      gotLines[v] += stretch.counts[v];
      gotBytes[v] += stretch.bytes[v];
    }
    if (!stretch.seenWhole) continue;
    const int64_t lines = stretch.lines + (stretch.open > 0 ? 1 : 0);
    ASSERT_EQ(stretch.seenCount, lines) << "stretch " << k;
    const unsigned char* at = stretch.from;
    for (int64_t r = 0; r < lines; ++r) {
      const auto* end = static_cast<const unsigned char*>(std::memchr(at, '\n', stretch.to - at));
      const int64_t length = (end != nullptr ? end : stretch.to) - at;
      const uint32_t want = static_cast<uint32_t>(at[0] << 8 | at[1]) << 16 |
                            static_cast<uint32_t>(length);
      ASSERT_EQ(stretch.seen[r], want) << "stretch " << k << ", line " << r;
      at += length + 1;
    }
  }
  EXPECT_TRUE(gotLines == wantLines) << "the lines of each leading value differ";
  EXPECT_TRUE(gotBytes == wantBytes) << "the bytes of each leading value differ";
  vhfrmef(reinterpret_cast<void**>(&kept));
}

TEST_F(LineStretchCount, StretchesCountAsTheWholeText) {
  const std::string plain = keyedLines(40000, 4, 'a', 31, 20, 160);
  const std::string nulAt = [&] {
    std::string t = plain + plain + plain;
    const size_t cut = t.find('\n', t.size() / 2) + 1;
    t[cut] = '\0';
    return t;
  }();
  struct Case {
    const char* what;
    std::vector<std::string> texts;
  };
  for (int stretches : {1, 2, 3, 8}) {
    const Case cases[] = {
        {"a terminator at the cut", {placedAtCut(plain + plain, std::max(stretches, 2), true)}},
        {"a line starting at the cut",
         {placedAtCut(plain + plain, std::max(stretches, 2), false)}},
        {"a line over several cuts",
         {plain + "ABBA" + std::string(3000000, 'l') + "\n" + plain}},
        {"a last line without terminator", {plain + plain + "BBAA open"}},
        {"three texts", {plain + plain, "AAAA\nBB", plain + plain + plain}},
        {"a NUL starting a line after a cut", {nulAt}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(stretches) + " stretches");
      std::vector<MappedInput> maps(c.texts.size());
      std::vector<LineCount> counts(c.texts.size());
      std::vector<LineCount> wholes(c.texts.size());
      bool wholeFine = true;
      for (size_t i = 0; i < c.texts.size(); ++i) {
        maps[i].base = reinterpret_cast<const unsigned char*>(c.texts[i].data());
        maps[i].length = static_cast<int64_t>(c.texts[i].size());
        counts[i].terminator = '\n';
        counts[i].nulFirstStops = true;
        wholes[i] = counts[i];
        wholeFine = vh_count_lines(wholes[i], maps[i].base, maps[i].base + maps[i].length) &&
                    wholeFine;
      }
      const bool fine = vh_count_lines_in_stretches(maps.data(), static_cast<int32_t>(maps.size()),
                                                    stretches, counts.data());
      ASSERT_EQ(fine, wholeFine);
      if (!fine) continue;
      for (size_t i = 0; i < c.texts.size(); ++i) {
        EXPECT_EQ(counts[i].lines, wholes[i].lines) << "text " << i;
        EXPECT_EQ(counts[i].open, wholes[i].open) << "text " << i;
        EXPECT_EQ(counts[i].longest, wholes[i].longest) << "text " << i;
        EXPECT_EQ(counts[i].shortest, wholes[i].shortest) << "text " << i;
      }
      expectLeadingCounted(c.texts, maps, stretches, wholes);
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
