// The sort application through the call interface: records the caller releases come back sorted,
// and what the caller sees at the end of the data, with a short buffer and in the statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/tests/MessageCapture.h"
#include "engine/api/varninternal.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhstates.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/tasks/tests/CallerFetch.h"
#include "engine/sort/tests/TestFiles.h"
#include "engine/tasks/vhrat2rs.h"
#include "engine/tasks/vhsort.h"
#include "talvane/varn.h"
#include "talvane/varn_records.h"
#include "talvane/varn_statistics.h"

namespace {

// GNU sort's stable order (LC_ALL=C) of a file's lines with the given options, a string a line.
std::vector<std::string> gnuSortedLines(const std::string& options, const std::string& file) {
  std::vector<std::string> out;
  FILE* gnu = popen(("LC_ALL=C sort -s " + options + " '" + file + "'").c_str(), "r");
  EXPECT_NE(gnu, nullptr);
  if (gnu == nullptr) return out;
  char line[4096];
  while (std::fgets(line, sizeof line, gnu) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    out.push_back(text);
  }
  pclose(gnu);
  return out;
}

class CallerSort : public CallerFetchTest {
 protected:
  void release(const std::vector<std::string>& records) {
    for (const auto& r : records) {
      int length = static_cast<int>(r.size());
      ASSERT_EQ(varn_release_record(r.data(), &length, &handle_), 0) << r;
    }
  }
};

TEST_F(CallerSort, ReleasedRecordsComeBackInKeyOrderThenEndOfData) {
  ASSERT_EQ(setup("/INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 1"), 0);
  release({"c", "a", "b"});
  ASSERT_EQ(varn_release_end(&handle_), 0);
  EXPECT_EQ(fetchAll(), (std::vector<std::string>{"a", "b", "c"}));
  expectEndOfDataStays();
}

TEST_F(CallerSort, NoRecordsGiveTheEndOfDataAtOnce) {
  ASSERT_EQ(setup("/INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 1"), 0);
  ASSERT_EQ(varn_release_end(&handle_), 0);
  EXPECT_TRUE(fetchAll().empty());
}

TEST_F(CallerSort, ShortBufferGetsTheFirstBytesAndWarning348) {
  ASSERT_EQ(setup("/INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 3"), 0);
  release({"zzz", "abcdefg"});
  ASSERT_EQ(varn_release_end(&handle_), 0);
  EXPECT_EQ(fetchIntoShortBuffer(6, 1, 7), "abcdef");
  EXPECT_EQ(fetchAll(), (std::vector<std::string>{"zzz"}));
  // The target's statistics count the bytes the caller got, not the record's own length.
  EXPECT_EQ(statistic(5, 1), 2u);
  EXPECT_EQ(statistic(6, 1), 9u);
}

TEST_F(CallerSort, StatisticsOfAFinishedSort) {
  ASSERT_EQ(setup("/INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 10"), 0);
  release({"cccccccccc", "aaaaaaaaaa", "bbbbbbbbbb"});
  ASSERT_EQ(varn_release_end(&handle_), 0);
  ASSERT_EQ(fetchAll().size(), 3u);
  EXPECT_EQ(statistic(1), 3u);
  EXPECT_EQ(statistic(2), 30u);
  EXPECT_EQ(statistic(5, 1), 3u);
  EXPECT_EQ(statistic(6, 1), 30u);
  EXPECT_EQ(statistic(22), 1u);
  EXPECT_EQ(statistic(23), 1u);
  // Refused queries keep the run and its figures.
  for (short target : {short{0}, short{2}}) {
    short id = 5;
    unsigned value = 0;
    EXPECT_EQ(varn_statistic(&id, &value, &target, &handle_), -1);
    EXPECT_EQ(varn_get_error_number(), 1828);
  }
  double asDouble = 0;
  EXPECT_EQ(varn_get_statistic(13, &asDouble, 1, handle_), -1);
  EXPECT_EQ(varn_get_error_number(), 1419);
  EXPECT_EQ(statistic(1), 3u) << "the invocation and its figures outlive a refused query";
}

// Without keys the whole record is the key (warning 294); the order is GNU sort's byte order.
TEST_F(CallerSort, WholeRecordOrderMatchesGnuSort) {
  std::vector<std::string> records;
  unsigned seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    std::string r(1 + (seed >> 16) % 20, ' ');
    for (char& ch : r) {
      seed = seed * 1103515245u + 12345u;
      ch = static_cast<char>('a' + (seed >> 16) % 4);  // few letters: many equal prefixes
    }
    records.push_back(r);
  }
  ASSERT_EQ(setup("/INPROCEDURE 20 /OUTPROCEDURE"), 0);
  EXPECT_EQ(varn_get_error_number(), 1294);
  release(records);
  ASSERT_EQ(varn_release_end(&handle_), 0);
  const std::vector<std::string> sorted = fetchAll();

  char input[] = "/tmp/tlv_sort_inXXXXXX";
  int fd = mkstemp(input);
  ASSERT_GE(fd, 0);
  FILE* file = fdopen(fd, "w");
  for (const auto& r : records) std::fprintf(file, "%s\n", r.c_str());
  std::fclose(file);
  const std::vector<std::string> expected = gnuSortedLines("", input);
  std::remove(input);
  EXPECT_EQ(sorted, expected);
  EXPECT_EQ(statistic(1), records.size());
}

TEST_F(CallerSort, RecordsBeyondOneLoadGoThroughSortworkAndMatchGnuSort) {
  // About 3 MB of records with a 2 MiB limit: the release area fills several times, its loads
  // become sortwork strings, and the merge hands the records back in GNU sort's stable order.
  char work[] = "/tmp/tlv_sort_workXXXXXX";
  ASSERT_NE(mkdtemp(work), nullptr);
  std::vector<std::string> records;
  unsigned seed = 777;
  for (int i = 0; i < 60000; ++i) {
    seed = seed * 1103515245u + 12345u;
    std::string r(20 + (seed >> 16) % 60, 'x');
    for (size_t k = 0; k < 6; ++k) {
      seed = seed * 1103515245u + 12345u;
      r[k] = static_cast<char>('a' + (seed >> 16) % 5);  // keys repeat: input order shows
    }
    r += std::to_string(i);
    records.push_back(r);
  }
  ASSERT_EQ(setup("/MEMORY 2 MEGABYTES /WORKSPACE " + std::string(work) +
                  " /INPROCEDURE 100 /KEYS 1 CHARACTER 6 /OUTPROCEDURE"),
            0)
      << varn_get_error_number();
  release(records);
  ASSERT_EQ(varn_release_end(&handle_), 0) << varn_get_error_number();
  const std::vector<std::string> sorted = fetchAll();
  EXPECT_EQ(std::system(("ls " + std::string(work) + " | grep -q . && exit 1 || exit 0").c_str()), 0)
      << "sortwork files are left";

  const std::string input = std::string(work) + "/in.txt";
  writeFile(input, lines(records));
  const std::vector<std::string> expected = gnuSortedLines("-k1.1,1.6", input);
  std::system(("rm -rf " + std::string(work)).c_str());
  ASSERT_EQ(sorted.size(), expected.size());
  EXPECT_TRUE(sorted == expected) << "order differs from GNU sort";
  EXPECT_EQ(statistic(1), records.size());
}

TEST_F(CallerSort, AFileSortedBeyondMemoryIsFetchedRecordByRecordInGnuSortsOrder) {
  char work[] = "/tmp/tlv_sort_fileXXXXXX";
  ASSERT_NE(mkdtemp(work), nullptr);
  const std::string input = std::string(work) + "/in.txt";
  FILE* file = std::fopen(input.c_str(), "w");
  ASSERT_NE(file, nullptr);
  unsigned seed = 99;
  for (int i = 0; i < 50000; ++i) {
    seed = seed * 1103515245u + 12345u;
    std::fprintf(file, "%c%c%c-%d-%.*s\n", 'a' + (seed >> 16) % 3, 'a' + (seed >> 18) % 3,
                 'a' + (seed >> 20) % 3, i, static_cast<int>((seed >> 8) % 50),
                 "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy");
  }
  std::fclose(file);
  for (const char* memory : {"", "/MEMORY 1 MEGABYTES "}) {
    SCOPED_TRACE(memory);
    ASSERT_EQ(setup(std::string(memory) + "/WORKSPACE " + work + " /INFILE " + input +
                    " STREAM LF /KEYS 1 CHARACTER 3 /OUTPROCEDURE"),
              0)
        << varn_get_error_number();
    std::vector<std::string> sorted = fetchAll();
    EXPECT_EQ(std::system(("ls " + std::string(work) + " | grep -v in.txt | grep -q . && exit 1 || exit 0").c_str()), 0)
        << "sortwork files are left";
    const std::vector<std::string> expected = gnuSortedLines("-k1.1,1.3", input);
    ASSERT_EQ(sorted.size(), expected.size());
    EXPECT_TRUE(sorted == expected) << "order differs from GNU sort";
    endAllInvocations();
  }
  std::system(("rm -rf " + std::string(work)).c_str());
}

TEST_F(CallerSort, ReleasedRecordsAreWrittenToAFileInGnuSortsOrder) {
  char work[] = "/tmp/tlv_sort_outXXXXXX";
  ASSERT_NE(mkdtemp(work), nullptr);
  std::vector<std::string> records;
  unsigned seed = 4242;
  for (int i = 0; i < 40000; ++i) {
    seed = seed * 1103515245u + 12345u;
    records.push_back(std::string(1, static_cast<char>('k' + (seed >> 16) % 4)) +
                      std::to_string((seed >> 4) % 7) + "-" + std::to_string(i) +
                      std::string((seed >> 9) % 70, 'z'));
  }
  const std::string input = std::string(work) + "/in.txt";
  writeFile(input, lines(records));
  const std::string expected = lines(gnuSortedLines("-k1.1,1.2", input));
  // In one load, and beyond it through sortwork.
  for (const char* memory : {"", "/MEMORY 2 MEGABYTES "}) {
    SCOPED_TRACE(memory);
    const std::string output = std::string(work) + "/out.txt";
    std::remove(output.c_str());
    ASSERT_EQ(setup(std::string(memory) + "/WORKSPACE " + work +
                    " /INPROCEDURE 120 /KEYS 1 CHARACTER 2 /OUTFILE " + output + " STREAM LF"),
              0)
        << varn_get_error_number();
    release(records);
    ASSERT_EQ(varn_release_end(&handle_), 0) << varn_get_error_number();
    ASSERT_TRUE(exists(output));
    const std::string written = readFile(output);
    EXPECT_TRUE(written == expected) << "output differs from GNU sort";
    EXPECT_EQ(statistic(1), records.size());
    EXPECT_EQ(std::system(("ls " + std::string(work) + " | grep -q T && exit 1 || exit 0").c_str()), 0)
        << "sortwork files are left";
    endAllInvocations();
  }
  std::system(("rm -rf " + std::string(work)).c_str());
}

// Released records pass the task's input selection as records read from a file do: its groups
// and blank records, fetched by the caller or written to a file. The expected records are what
// grep makes of the same lines, in key order.
TEST_F(CallerSort, ReleasedRecordsPassTheTasksInputSelection) {
  const std::vector<std::string> records = {"b2", "a1", "  ", "c3", "a4", "b5", "a6", "c7", "a8"};
  const std::string conditions = "/FIELDS class 1 CHARACTER 1 /CONDITION isA class EQ \"a\" ";
  struct Case {
    const char* what;
    std::string statements;
    std::vector<std::string> expected;  // in key order
  };
  const Case cases[] = {
      {"include", conditions + "/INCLUDE isA", {"a1", "a4", "a6", "a8"}},
      {"omit", conditions + "/OMIT isA", {"  ", "b2", "b5", "c3", "c7"}},
      {"blank records", "/SKIPBLANK", {"a1", "a4", "a6", "a8", "b2", "b5", "c3", "c7"}},
      {"blank records and omit", conditions + "/SKIPBLANK /OMIT isA", {"b2", "b5", "c3", "c7"}},
  };
  char work[] = "/tmp/tlv_sort_selXXXXXX";
  ASSERT_NE(mkdtemp(work), nullptr);
  const std::string output = std::string(work) + "/out.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The groups come before the target: after it they would be the target's own.
    ASSERT_EQ(setup("/INPROCEDURE 10 /KEYS 1 CHARACTER 2 " + c.statements + " /OUTPROCEDURE"), 0)
        << varn_get_error_number();
    release(records);
    ASSERT_EQ(varn_release_end(&handle_), 0) << varn_get_error_number();
    EXPECT_EQ(fetchAll(), c.expected);
    endAllInvocations();

    std::remove(output.c_str());
    ASSERT_EQ(setup("/INPROCEDURE 10 /KEYS 1 CHARACTER 2 " + c.statements + " /OUTFILE " +
                    output + " STREAM LF"),
              0)
        << varn_get_error_number();
    release(records);
    ASSERT_EQ(varn_release_end(&handle_), 0) << varn_get_error_number();
    std::string expected;
    for (const std::string& r : c.expected) expected += r + "\n";
    ASSERT_TRUE(exists(output));
    const std::string written = readFile(output);
    EXPECT_EQ(written, expected);
    endAllInvocations();
  }
  std::system(("rm -rf " + std::string(work)).c_str());
}

// Under the task's input reformat released records are reshaped as records read from files
// are: only the kept fields, in the list's order, numbered as released (RECORDNUMBER, before
// the task's groups select), keyed, selected and written where the reshaped records hold the
// fields. Fetched in one load and through sortwork, written to a file by a sort and by a copy,
// delimited fields kept apart by the source's separator; against awk and GNU sort over the
// same lines. A key over a field the reformat drops is 317, and a record longer than the source
// allows still 270.
TEST_F(CallerSort, ReleasedRecordsAreReshapedByTheInputReformatAndNumberedAsReleased) {
  char work[] = "/tmp/tlv_sort_irfXXXXXX";
  ASSERT_NE(mkdtemp(work), nullptr);
  const std::string dir = work;
  // "name  number tail": a 6-letter name of few letters (names repeat), 5 digits, 4 letters.
  std::vector<std::string> records;
  std::vector<std::string> rows;  // the same values separated by commas
  unsigned seed = 5501;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  // Enough records that their reshaped forms pass a 2 MiB limit.
  for (int i = 0; i < 120000; ++i) {
    std::string name;
    for (int k = 0; k < 6; ++k) name += static_cast<char>('A' + next(3));
    char number[8];
    std::snprintf(number, sizeof number, "%05u", next(100000));
    std::string tail;
    for (int k = 0; k < 4; ++k) tail += static_cast<char>('a' + next(26));
    records.push_back(name + " " + number + " " + tail);
    if (i % 3 == 0) rows.push_back(name.substr(0, 1 + next(6)) + "," + number + "," + tail);
  }
  writeFile(dir + "/in.txt", lines(records));
  writeFile(dir + "/in.csv", lines(rows));
  auto judge = [&dir](const std::string& pipeline) {
    EXPECT_EQ(std::system(("cd '" + dir + "' && " + pipeline + " > want").c_str()), 0);
    return readFile(dir + "/want");
  };
  const std::string fields =
      "/FIELDS name 1 CHARACTER 6, number 8 CHARACTER 5, tail 14 CHARACTER 4 ";
  const std::string sortwork = "/MEMORY 2 MEGABYTES /WORKSPACE " + dir + " ";
  struct Case {
    const char* what;
    std::string task;  // the target last: /OUTPROCEDURE, or a file out.txt
    std::string want;
    const std::vector<std::string>* released;
  };
  const Case cases[] = {
      {"fetched", "/INPROCEDURE 20 " + fields + "/REFORMAT tail, name /KEYS name /OUTPROCEDURE",
       judge("LC_ALL=C sort -s -k1.1,1.6 in.txt | awk '{print substr($0,14,4) substr($0,1,6)}'"),
       &records},
      {"numbered and fetched through sortwork",
       "/INPROCEDURE 20 " + fields + sortwork +
           "/REFORMAT RECORDNUMBER, number, name /KEYS number DESCENDING /OUTPROCEDURE",
       judge("awk '{printf \"%010d%s%s\\n\", NR, substr($0,8,5), substr($0,1,6)}' in.txt | "
             "LC_ALL=C sort -s -k1.11,1.15r"),
       &records},
      {"numbered before a group selects them, written to a file through sortwork",
       "/INPROCEDURE 20 " + fields + sortwork +
           "/CONDITION late tail GE \"m\" /REFORMAT tail, RECORDNUMBER, name /KEYS name "
           "/INCLUDE late /OUTFILE " + dir + "/out.txt STREAM LF",
       judge("awk '{printf \"%s%010d%s\\n\", substr($0,14,4), NR, substr($0,1,6)}' in.txt | "
             "awk 'substr($0,1,4) >= \"m\"' | LC_ALL=C sort -s -k1.15,1.20"),
       &records},
      {"copied to a file", "/COPY /INPROCEDURE 20 " + fields +
           "/REFORMAT number, tail /OUTFILE " + dir + "/out.txt STREAM LF",
       judge("awk '{print substr($0,8,5) substr($0,14,4)}' in.txt"), &records},
      {"delimited fields kept apart, fetched",
       "/INPROCEDURE 20 ',' /FIELDS code 1:, number 2:, tail 3: /REFORMAT tail, code "
       "/KEYS code DESCENDING /OUTPROCEDURE",
       judge("awk -F, '{print $3 \",\" $1}' in.csv | LC_ALL=C sort -s -t, -k2,2r"), &rows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((dir + "/out.txt").c_str());
    ASSERT_EQ(setup(c.task), 0) << varn_get_error_number() << " " << lastMessage();
    release(*c.released);
    ASSERT_EQ(varn_release_end(&handle_), 0) << varn_get_error_number() << " " << lastMessage();
    std::string got;
    if (c.task.find("/OUTPROCEDURE") != std::string::npos) {
      got = lines(fetchAll());
    } else {
      got = readFile(dir + "/out.txt");
    }
    EXPECT_GT(c.want.size(), 100000u);
    EXPECT_TRUE(got == c.want) << "output differs";
    if (c.task.find("/MEMORY") != std::string::npos) {
      EXPECT_GT(statistic(12), 0u) << "no sortwork was used";
    }
    endAllInvocations();
  }
  {
    SCOPED_TRACE("a key over a field the reformat drops");
    EXPECT_NE(setup("/INPROCEDURE 20 " + fields + "/REFORMAT tail /KEYS name /OUTPROCEDURE"), 0);
    EXPECT_NE(lastMessage().find("(OFNA)"), std::string::npos) << lastMessage();
    endAllInvocations();
  }
  {
    SCOPED_TRACE("a record longer than the source allows");
    ASSERT_EQ(setup("/INPROCEDURE 20 " + fields + "/REFORMAT tail, name /KEYS name /OUTPROCEDURE"),
              0);
    const std::string longer(21, 'x');
    int length = static_cast<int>(longer.size());
    EXPECT_EQ(varn_release_record(longer.data(), &length, &handle_), -1);
    EXPECT_EQ(varn_get_error_number(), 1270);
    endAllInvocations();
  }
  std::system(("rm -rf " + dir).c_str());
}

// Groups after the caller's target are that target's own: the records the caller fetches pass
// them, never ignored.
TEST_F(CallerSort, TargetGroupsOfRecordsFetchedByTheCallerSelectThem) {
  ASSERT_EQ(setup("/INPROCEDURE 10 /KEYS 1 CHARACTER 2 /FIELDS class 1 CHARACTER 1 "
                  "/CONDITION isA class EQ \"a\" /OUTPROCEDURE /INCLUDE isA"),
            0);
  release({"b2", "a3", "a1"});
  ASSERT_EQ(varn_release_end(&handle_), 0) << varn_get_error_number();
  EXPECT_EQ(fetchAll(), (std::vector<std::string>{"a1", "a3"}));
  endAllInvocations();
}

// Released records get the key end of the task's keys, as records read from files do: a record
// that ends before a number key (which may not be padded) is discarded with 189 and counted as
// discarded (statistic 3); with /PADKEY every part may be padded and a short record sorts as if
// padded with the pad key character, yet comes back as it was released. The oracle filters,
// pads and sorts stably; the runs keep everything in the release area, go through sortwork, and
// write to a file. /DEBUG lets a program's run go on after a message of severity 32.
TEST_F(CallerSort, ReleasedRecordsGetTheKeyEndOfTheKeys) {
  struct Case {
    const char* what;
    std::string head;
    size_t shortestKept;  // shorter records are discarded
    char fill;
  };
  const Case cases[] = {
      {"a number key is not padded", "/DEBUG ", 3, ' '},
      {"every key part is padded", "/PADKEY \"~\" ", 0, '~'},
  };
  // Records of characters around the fill byte: one in 32 of up to 6 characters (some below the
  // key end), the others long enough to need no padding and to fill the area in 2 MiB.
  std::vector<std::string> records;
  unsigned seed = 31;
  const char letters[] = {'a', '|', '~', '\x7f', ' '};
  for (int i = 0; i < 40000; ++i) {
    seed = seed * 1103515245u + 12345u;
    std::string r(i % 32 == 0 ? (seed >> 16) % 7 : 3, ' ');
    for (char& ch : r) {
      seed = seed * 1103515245u + 12345u;
      ch = letters[(seed >> 16) % 5];
    }
    if (i % 32 != 0) r += std::string(100, 'z') + std::to_string(i);
    records.push_back(r);
  }
  char work[] = "/tmp/tlv_sort_keyendXXXXXX";
  ASSERT_NE(mkdtemp(work), nullptr);
  const std::string output = std::string(work) + "/out.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> expected;
    size_t discarded = 0;
    for (const std::string& r : records) {
      if (r.size() < c.shortestKept) {
        ++discarded;
      } else {
        expected.push_back(r);
      }
    }
    // Keys: the byte in position 3 as a number, then positions 1-2 as characters.
    auto key = [&](const std::string& r) {
      std::string padded = r.size() < 3 ? r + std::string(3 - r.size(), c.fill) : r;
      return std::string{padded[2]} + padded.substr(0, 2);
    };
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
    std::string written;
    for (const std::string& r : expected) written += r + "\n";
    for (const char* memory : {"", "/MEMORY 2 MEGABYTES "}) {
      SCOPED_TRACE(memory);
      const std::string task = c.head + memory + "/WORKSPACE " + work +
                               " /INPROCEDURE 120 /KEYS 3 UINTEGER 1, 1 CHARACTER 2";
      for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "to a file" : "fetched");
        std::remove(output.c_str());
        ASSERT_EQ(setup(task + (toFile ? " /OUTFILE " + output + " STREAM LF" : " /OUTPROCEDURE")),
                  0)
            << varn_get_error_number();
        size_t refused = 0;  // released records answered with 189
        size_t failed = 0;   // other answers than a plain success
        for (const std::string& r : records) {
          int length = static_cast<int>(r.size());
          const int status = varn_release_record(r.data(), &length, &handle_);
          if (varn_get_error_number() == 1189) {
            ++refused;
          } else if (status != 0) {
            ++failed;
          }
        }
        EXPECT_EQ(refused, discarded);
        EXPECT_EQ(failed, 0u);
        ASSERT_EQ(varn_release_end(&handle_), 0) << varn_get_error_number();
        if (toFile) {
          ASSERT_TRUE(exists(output));
          const std::string got = readFile(output);
          EXPECT_TRUE(got == written) << "output differs from the oracle";
        } else {
          const std::vector<std::string> sorted = fetchAll();
          ASSERT_EQ(sorted.size(), expected.size());
          EXPECT_TRUE(sorted == expected) << "order differs from the oracle";
        }
        EXPECT_EQ(statistic(1), records.size());
        EXPECT_EQ(statistic(3), discarded);
        endAllInvocations();
      }
    }
  }
  std::system(("rm -rf " + std::string(work)).c_str());
}

// Without /DEBUG a program's run ends at a message of severity 32: the release of a record too
// short for a number key fails with 189, and nothing is stored of it.
TEST_F(CallerSort, ARecordTooShortForANumberKeyEndsAProgramsRun) {
  ASSERT_EQ(setup("/INPROCEDURE 10 /OUTPROCEDURE /KEYS 3 UINTEGER 1"), 0);
  release({"ab\x02", "cd\x01"});
  int length = 2;
  EXPECT_EQ(varn_release_record("ef", &length, &handle_), -1);
  EXPECT_EQ(varn_get_error_number(), 1189);
}

}  // namespace

// ---- records given by the caller's input routine ----------------------------------------------

struct RoutineScript {
  std::vector<std::string> records;
  int endAnswer = 3;
  size_t next = 0;
  int calls = 0;
};
RoutineScript* g_script = nullptr;

int scriptedInput(int* source, char* buffer, int* length, int*) {
  ++g_script->calls;
  EXPECT_EQ(*source, 1);
  if (g_script->next >= g_script->records.size()) return g_script->endAnswer;
  const std::string& r = g_script->records[g_script->next++];
  EXPECT_GE(*length, static_cast<int>(r.size()));
  std::memcpy(buffer, r.data(), r.size());
  *length = static_cast<int>(r.size());
  return 0;
}

TEST_F(CallerSort, InputRoutineRecordsAreSortedUntilItAnswers3) {
  struct Case {
    std::vector<std::string> records;
    int endAnswer;
    int status;     // of varn_setup
    int errorNumber;
    std::vector<std::string> sorted;
  };
  const Case cases[] = {
      {{"mm", "bb"}, 3, 0, 0, {"bb", "mm"}},
      {{}, 3, 0, 0, {}},
      {{"x"}, 7, -1, 1298, {}},  // any other answer ends the run with 298
  };
  for (const Case& c : cases) {
    RoutineScript script;
    script.records = c.records;
    script.endAnswer = c.endAnswer;
    g_script = &script;
    const int status = setup("/INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 2",
                             reinterpret_cast<void*>(&scriptedInput));
    EXPECT_EQ(status, c.status) << varn_get_error_number();
    if (c.status != 0) {
      EXPECT_EQ(varn_get_error_number(), c.errorNumber);
    } else {
      EXPECT_EQ(script.calls, static_cast<int>(c.records.size()) + 1);
      EXPECT_EQ(fetchAll(), c.sorted);
      EXPECT_EQ(statistic(1), c.records.size());
    }
    varn_end(&handle_);
    g_script = nullptr;
  }
}

// The task's groups with keys of their own, where the task gives none: each group's released
// records sort by its group's keys, the groups one after another, as records read from a file
// do (not as whole records), and a summary keeps the first record of equal keys in a group.
// Fetched and written to a file, in one load and through sortwork, released, given by the
// input routine and reshaped by an input reformat; against awk and GNU sort over the same lines.
TEST_F(CallerSort, ReleasedRecordsOfGroupsWithKeysOfTheirOwnSortByTheirGroupsKeys) {
  char work[] = "/tmp/tlv_sort_grkXXXXXX";
  ASSERT_NE(mkdtemp(work), nullptr);
  const std::string dir = work;
  // "name  number tail": a 6-letter name of few letters (names repeat), 5 digits, 4 letters.
  std::vector<std::string> records;
  unsigned seed = 5502;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  // Enough records to pass a 2 MiB limit.
  for (int i = 0; i < 120000; ++i) {
    std::string name;
    for (int k = 0; k < 6; ++k) name += static_cast<char>('A' + next(3));
    char number[8];
    std::snprintf(number, sizeof number, "%05u", next(100000));
    std::string tail;
    for (int k = 0; k < 4; ++k) tail += static_cast<char>('a' + next(26));
    records.push_back(name + " " + number + " " + tail);
  }
  writeFile(dir + "/in.txt", lines(records));
  // The late group's records (tail from "m") by name, then the early group's by number
  // descending (the first of equal keys only with unique); shaped is the awk program that makes
  // each line as the run carries it.
  auto judge = [&dir](const std::string& shaped, int tailAt, const std::string& lateKey,
                      const std::string& earlyKey, const std::string& unique = "") {
    const std::string tail = "substr($0," + std::to_string(tailAt) + ",4)";
    const std::string sort = "LC_ALL=C sort -s " + unique;
    const std::string pipeline = "awk '" + shaped + "' in.txt > shaped && "
        "{ awk '" + tail + " >= \"m\"' shaped | " + sort + lateKey + "; "
        "awk '" + tail + " < \"m\"' shaped | " + sort + earlyKey + "; }";
    EXPECT_EQ(std::system(("cd '" + dir + "' && " + pipeline + " > want").c_str()), 0);
    return readFile(dir + "/want");
  };
  const std::string asReleased = judge("{print}", 14, "-k1.1,1.6", "-k1.8,1.12r");
  const std::string summarised = judge("{print}", 14, "-k1.1,1.6", "-k1.8,1.12r", "-u ");
  const std::string reshaped = judge("{print substr($0,8,5) substr($0,14,4) substr($0,1,6)}", 6,
                                     "-k1.10,1.15", "-k1.1,1.5r");
  const std::string task =
      "/INPROCEDURE 20 /FIELDS name 1 CHARACTER 6, number 8 CHARACTER 5, tail 14 CHARACTER 4 "
      "/CONDITION late tail GE \"m\" /CONDITION early tail LT \"m\" ";
  const std::string groups = "/INCLUDE late /KEYS name /INCLUDE early /KEYS number DESCENDING ";
  const std::string reformat = "/REFORMAT number, tail, name ";
  const std::string sortwork = "/MEMORY 2 MEGABYTES /WORKSPACE " + dir + " ";
  const std::string toFile = "/OUTFILE " + dir + "/out.txt STREAM LF";
  struct Case {
    const char* what;
    std::string task;
    const std::string* want;
    bool routine;  // the input routine gives the records, else the test releases them
  };
  const Case cases[] = {
      {"fetched", task + groups + "/OUTPROCEDURE", &asReleased, false},
      {"fetched through sortwork", task + sortwork + groups + "/OUTPROCEDURE", &asReleased, false},
      {"written to a file", task + groups + toFile, &asReleased, false},
      {"written to a file through sortwork", task + sortwork + groups + toFile, &asReleased,
       false},
      {"given by the input routine, fetched through sortwork",
       task + sortwork + groups + "/OUTPROCEDURE", &asReleased, true},
      {"summarised, fetched", task + "/SUMMARIZE " + groups + "/OUTPROCEDURE", &summarised,
       false},
      {"summarised, written to a file through sortwork",
       task + sortwork + "/SUMMARIZE " + groups + toFile, &summarised, false},
      {"reshaped, fetched", task + reformat + groups + "/OUTPROCEDURE", &reshaped, false},
      {"reshaped, fetched through sortwork",
       task + sortwork + reformat + groups + "/OUTPROCEDURE", &reshaped, false},
      {"reshaped, written to a file through sortwork",
       task + sortwork + reformat + groups + toFile, &reshaped, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((dir + "/out.txt").c_str());
    RoutineScript script;
    script.records = records;
    g_script = &script;
    ASSERT_EQ(setup(c.task, c.routine ? reinterpret_cast<void*>(&scriptedInput) : nullptr), 0)
        << varn_get_error_number() << " " << lastMessage();
    if (!c.routine) {
      release(records);
      ASSERT_EQ(varn_release_end(&handle_), 0) << varn_get_error_number() << " " << lastMessage();
    }
    const bool fetched = c.task.find("/OUTPROCEDURE") != std::string::npos;
    const std::string got = fetched ? lines(fetchAll()) : readFile(dir + "/out.txt");
    EXPECT_GT(c.want->size(), 100000u);
    EXPECT_TRUE(got == *c.want) << "output differs from GNU sort";
    if (c.task.find("/MEMORY") != std::string::npos) {
      EXPECT_GT(statistic(12), 0u) << "no sortwork was used";
    }
    endAllInvocations();
    g_script = nullptr;
  }
  std::system(("rm -rf " + dir).c_str());
}

namespace {

// The set path of the caller's fetch: records fetched one by one and then in sets come out as
// one ordered stream, GNU sort's, from one load and from a sort that went through sortwork.
class RecordSets : public CallerSort {
 protected:
  // Every record left, in sets of at most count, up to the end of the data (status 2).
  std::vector<std::string> fetchSets(int count) {
    std::vector<std::string> out;
    ReturnSetRequest request{&handle_, count};
    for (;;) {
      ReturnedRecordSet set{};
      const int status = varn_return_record_set_internal(&request, &set);
      if (status == 2) {
        EXPECT_EQ(set.count, 0);
        break;
      }
      EXPECT_EQ(status, 0);
      if (status != 0) break;
      EXPECT_GT(set.count, 0);
      EXPECT_LE(set.count, count);
      for (int i = 0; i < set.count; ++i) {
        const auto* at = reinterpret_cast<const unsigned char*>(set.records[i]);
        const size_t length = set.variable != 0 ? static_cast<size_t>((at[0] << 8) | at[1])
                                                : set.fixedLength;
        out.emplace_back(reinterpret_cast<const char*>(at) + set.dataOffset, length);
      }
    }
    return out;
  }
};

TEST_F(RecordSets, SetsContinueWhereSingleFetchesStoppedInGnuSortsOrder) {
  char work[] = "/tmp/tlv_sort_setsXXXXXX";
  ASSERT_NE(mkdtemp(work), nullptr);
  const std::string input = std::string(work) + "/in.txt";
  FILE* file = std::fopen(input.c_str(), "w");
  ASSERT_NE(file, nullptr);
  unsigned seed = 7;
  for (int i = 0; i < 40000; ++i) {
    seed = seed * 1103515245u + 12345u;
    std::fprintf(file, "%c%c-%d-%.*s\n", 'a' + (seed >> 16) % 4, 'a' + (seed >> 19) % 4, i,
                 static_cast<int>((seed >> 8) % 40), "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq");
  }
  std::fclose(file);
  const std::vector<std::string> expected = gnuSortedLines("-k1.1,1.2", input);
  for (const char* memory : {"", "/MEMORY 1 MEGABYTES "}) {
    SCOPED_TRACE(memory);
    ASSERT_EQ(setup(std::string(memory) + "/WORKSPACE " + work + " /INFILE " + input +
                    " STREAM LF /KEYS 1 CHARACTER 2 /OUTPROCEDURE"),
              0)
        << varn_get_error_number();
    std::vector<std::string> sorted;
    for (int i = 0; i < 3; ++i) {
      char buffer[256];
      int length = sizeof buffer;
      ASSERT_EQ(varn_return_record(buffer, &length, &handle_), 0);
      sorted.emplace_back(buffer, static_cast<size_t>(length));
    }
    for (const std::string& r : fetchSets(777)) sorted.push_back(r);
    ASSERT_EQ(sorted.size(), expected.size());
    EXPECT_TRUE(sorted == expected) << "order differs from GNU sort";
    EXPECT_EQ(statistic(5), expected.size()) << "every record handed out is counted once";
    ReturnSetRequest request{&handle_, 10};
    ReturnedRecordSet set{};
    EXPECT_EQ(varn_return_record_set_internal(&request, &set), 2) << "the end of the data stays";
    endAllInvocations();
  }
  std::system(("rm -rf " + std::string(work)).c_str());
}

// The records of a set, a string each; fixed records lose their last byte (the line feed).
std::vector<std::string> setRecords(const ReturnedRecordSet& set) {
  std::vector<std::string> out;
  for (int i = 0; i < set.count; ++i) {
    const auto* at = reinterpret_cast<const unsigned char*>(set.records[i]);
    const size_t length = set.variable != 0 ? static_cast<size_t>((at[0] << 8) | at[1])
                                            : set.fixedLength - 1;
    out.emplace_back(reinterpret_cast<const char*>(at) + set.dataOffset, length);
  }
  return out;
}

// Mode 2 of the set path hands every record not yet fetched in one set, in GNU sort's stable
// order, after records fetched one by one: the output record set of a parallel phase 1 that kept
// its loads in memory; the records a serial phase 1 or a sort through sortwork merged into the
// return's unnamed file (also after a set of mode 1 took the first buffer of it), and the
// kept loads merged a batch at a time (also after a set took the first batch); the records
// the caller released, in one load and through sortwork. Mode 1 reads the same records in sets
// of its count. Once the set is handed, mode 2 answers 0 with an empty set.
TEST_F(RecordSets, ModeTwoHandsEveryRecordLeftInOneSetInGnuSortsOrder) {
  char work[] = "/tmp/tlv_sort_outsetXXXXXX";
  ASSERT_NE(mkdtemp(work), nullptr);
  const std::string dir = work;
  // Lines of 6-50 bytes and records of 24 bytes with their line feed; keys from a pool of 16,
  // so that equal keys lie in every load.
  FILE* lines = std::fopen((dir + "/in.txt").c_str(), "w");
  FILE* fixed = std::fopen((dir + "/in.dat").c_str(), "w");
  ASSERT_NE(lines, nullptr);
  ASSERT_NE(fixed, nullptr);
  std::vector<std::string> released;
  unsigned seed = 11;
  for (int i = 0; i < 60000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const char a = static_cast<char>('a' + (seed >> 16) % 4);
    const char b = static_cast<char>('a' + (seed >> 19) % 4);
    const std::string line = std::string{a, b} + "-" + std::to_string(i) + "-" +
                             std::string((seed >> 8) % 40, 'q');
    std::fprintf(lines, "%s\n", line.c_str());
    std::fprintf(fixed, "%c%c-%020d\n", a, b, i);
    released.push_back(line);
  }
  std::fclose(lines);
  std::fclose(fixed);
  const std::vector<std::string> expected[3] = {gnuSortedLines("-k1.1,1.2", dir + "/in.txt"),
                                                gnuSortedLines("-k1.1,1.2", dir + "/in.dat"),
                                                gnuSortedLines("-k1.1,1.2r", dir + "/in.txt")};
  struct Case {
    const char* what;
    const char* ultra;  // VARNHOLT_ULTRA: 1234 takes the parallel control whatever the size
    const char* cpu;    // VARNHOLT_MAXIMUM_CPU_PROCESSES
    const char* memory;
    bool fixed;
    bool spilled;  // the records reach the caller through sortwork
    int limit = 0;  // /OUTRECORDCOUNT of the caller's target, 0 for none
    bool descending = false;
    bool firstSet = false;  // a set of mode 1 takes the rest of the first batch before mode 2
    bool released = false;  // the caller releases the lines instead of a file
  };
  const char* kOneMegabyte = "/MEMORY 1 MEGABYTES ";
  const Case cases[] = {
      {"parallel, steps inline", "1234", "0", "", false, false},
      {"parallel, three workers", "1234", "3", "", false, false},
      {"parallel, fixed records", "1234", "3", "", true, false},
      {"parallel, 8 MB", "1234", "3", "/MEMORY 8 MEGABYTES ", false, false},
      {"parallel, the target's record count", "1234", "3", "", false, false, 5000},
      {"parallel, descending keys", "1234", "3", "", false, false, 0, true},
      {"parallel, 8 MB, a set took the first batch", "1234", "3", "/MEMORY 8 MEGABYTES ", false,
       false, 0, false, true},
      {"parallel, 8 MB, the target's record count", "1234", "3", "/MEMORY 8 MEGABYTES ", false,
       false, 5000},
      {"serial phase 1", "0", "3", "", false, false},
      {"serial phase 1, fixed records", "0", "3", "", true, false},
      {"serial phase 1, descending keys", "0", "3", "", false, false, 0, true},
      {"serial phase 1, a set took the first batch", "0", "3", "", false, false, 0, false, true},
      {"through sortwork", "1234", "3", kOneMegabyte, false, true},
      {"through sortwork, fixed records", "1234", "3", kOneMegabyte, true, true},
      {"through sortwork, the target's record count", "1234", "3", kOneMegabyte, false, true,
       5000},
      {"through sortwork, a set took the first batch", "1234", "3", kOneMegabyte, false, true, 0,
       false, true},
      {"released, one load", "0", "3", "", false, false, 0, false, false, true},
      {"released, through sortwork", "0", "3", kOneMegabyte, false, true, 0, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setenv("VARNHOLT_ULTRA", c.ultra, 1);
    setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", c.cpu, 1);
    setenv("VARNHOLT_MIN_PP_FSIZE", "0", 1);  // workers for a small input
    std::vector<std::string> want = expected[c.descending ? 2 : c.fixed ? 1 : 0];
    if (c.limit > 0) want.resize(static_cast<size_t>(c.limit));
    const std::string input =
        c.released ? std::string(" /INPROCEDURE 60")
                   : " /INFILE " + dir + (c.fixed ? "/in.dat 24 FIXED" : "/in.txt STREAM LF");
    const std::string task = std::string(c.memory) + "/WORKSPACE " + dir + input +
                             " /KEYS 1 CHARACTER 2" + (c.descending ? " DESCENDING" : "") +
                             (c.limit > 0 ? " /OUTRECORDCOUNT " + std::to_string(c.limit) : "") +
                             " /OUTPROCEDURE";
    for (int mode : {2, 1}) {
      SCOPED_TRACE(mode);
      ASSERT_EQ(setup(task), 0) << varn_get_error_number() << " " << lastMessage();
      if (c.released) {
        release(released);
        ASSERT_EQ(varn_release_end(&handle_), 0) << varn_get_error_number() << " " << lastMessage();
      }
      std::vector<std::string> sorted;
      for (int i = 0; i < 3; ++i) {
        char buffer[256];
        int length = sizeof buffer;
        ASSERT_EQ(varn_return_record(buffer, &length, &handle_), 0);
        sorted.emplace_back(buffer, static_cast<size_t>(length - (c.fixed ? 1 : 0)));
      }
      ReturnedRecordSet set{};
      if (mode == 2) {
        if (c.firstSet) {
          ASSERT_EQ(vhsort_return_set(&set, 1, 1 << 30), 1);
          for (const std::string& r : setRecords(set)) sorted.push_back(r);
          ASSERT_LT(sorted.size(), want.size()) << "the first batch held every record";
        }
        int given = 0;
        const size_t before = sorted.size();
        ASSERT_EQ(raisedMessageNumber([&] { given = vhsort_return_set(&set, 2, 1); }), 0);
        ASSERT_EQ(given, 1);
        EXPECT_EQ(set.count, static_cast<int32_t>(want.size() - before))
            << "one set holds the rest";
        for (const std::string& r : setRecords(set)) sorted.push_back(r);
        EXPECT_EQ(vhsort_return_set(&set, 2, 1), 0);
        EXPECT_EQ(set.count, 0);
      }
      while (vhsort_return_set(&set, 1, 777) == 1) {
        EXPECT_LE(set.count, 777);
        for (const std::string& r : setRecords(set)) sorted.push_back(r);
      }
      ASSERT_EQ(sorted.size(), want.size());
      EXPECT_TRUE(sorted == want) << "order differs from GNU sort";
      EXPECT_EQ(statistic(5), want.size()) << "every record handed out is counted once";
      if (c.spilled) EXPECT_GT(statistic(12), 0u) << "no sortwork";
      endAllInvocations();
    }
  }
  for (const char* v :
       {"VARNHOLT_ULTRA", "VARNHOLT_MAXIMUM_CPU_PROCESSES", "VARNHOLT_MIN_PP_FSIZE"}) {
    unsetenv(v);
  }
  std::system(("rm -rf " + dir).c_str());
}

// A caller that asks for each record's input (as a join side's task does) gets the sorted
// records of the return's unnamed file with their inputs' numbers beside the set: mode 2 hands
// every record left with its number, after records fetched one by one and after a set of mode 1.
// The task is defined and run through the call interface; three generated inputs, each line
// naming its input, against GNU sort's stable order of the inputs one after the other.
TEST_F(RecordSets, ModeTwoHandsEachRecordsInputNumberBesideTheSetInGnuSortsOrder) {
  char work[] = "/tmp/tlv_sort_numberedXXXXXX";
  ASSERT_NE(mkdtemp(work), nullptr);
  const std::string dir = work;
  // Lines of 9-60 bytes and records of 24 bytes with their line feed, keys from a pool of 16.
  unsigned seed = 44;
  for (int f = 0; f < 3; ++f) {
    FILE* lines = std::fopen((dir + "/in" + std::to_string(f) + ".txt").c_str(), "w");
    FILE* fixed = std::fopen((dir + "/in" + std::to_string(f) + ".dat").c_str(), "w");
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(fixed, nullptr);
    for (int i = 0; i < 20000 + 5000 * f; ++i) {
      seed = seed * 1103515245u + 12345u;
      const char a = static_cast<char>('a' + (seed >> 16) % 4);
      const char b = static_cast<char>('a' + (seed >> 19) % 4);
      std::fprintf(lines, "%c%c-%d-%d-%s\n", a, b, f, i,
                   std::string((seed >> 8) % 40, 'q').c_str());
      std::fprintf(fixed, "%c%c-%d-%018d\n", a, b, f, i);
    }
    std::fclose(lines);
    std::fclose(fixed);
  }
  std::vector<std::string> expected[2];
  for (int fixed = 0; fixed < 2; ++fixed) {
    const char* ext = fixed != 0 ? ".dat" : ".txt";
    const std::string all = dir + "/all" + ext;
    ASSERT_EQ(std::system(("cat " + dir + "/in0" + ext + " " + dir + "/in1" + ext + " " + dir +
                           "/in2" + ext + " > " + all)
                              .c_str()),
              0);
    expected[fixed] = gnuSortedLines("-k1.1,1.2", all);
  }
  struct Case {
    const char* what;
    const char* memory;
    bool fixed;
    bool firstSet;  // a set of mode 1 takes the rest of the first batch before mode 2
  };
  const Case cases[] = {
      {"in one load", "", false, false},
      {"in one load, fixed records", "", true, false},
      {"in one load, a set took the first batch", "", false, true},
      {"through sortwork", "/MEMORY 1 MEGABYTES ", false, false},
      {"through sortwork, fixed records", "/MEMORY 1 MEGABYTES ", true, false},
      {"through sortwork, a set took the first batch", "/MEMORY 1 MEGABYTES ", false, true},
  };
  setenv("VARNHOLT_ULTRA", "0", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string>& want = expected[c.fixed ? 1 : 0];
    std::string task = std::string(c.memory) + "/WORKSPACE " + dir;
    for (int f = 0; f < 3; ++f) {
      task += " /INFILE " + dir + "/in" + std::to_string(f) +
              (c.fixed ? ".dat 24 FIXED" : ".txt STREAM LF");
    }
    task += " /KEYS 1 CHARACTER 2 /OUTPROCEDURE";
    handle_ = 0;
    ASSERT_EQ(varn_define_application(task.data(), static_cast<int>(task.size()), nullptr, 0,
                                      &handle_),
              0)
        << varn_get_error_number() << " " << lastMessage();
    // What a join side's task asks of its run: each record's input.
    callMapped([](StateRecord* state) { state->task->joinSideSources = 1; },
               call_states::definition_setters, &handle_);
    ASSERT_EQ(varn_run(handle_), 0) << varn_get_error_number() << " " << lastMessage();
    std::vector<std::string> sorted;
    std::vector<int> inputs;
    for (int i = 0; i < 3; ++i) {
      char buffer[256];
      int length = sizeof buffer;
      ASSERT_EQ(varn_return_record(buffer, &length, &handle_), 0);
      // A fixed record's last byte is its line feed.
      sorted.emplace_back(buffer, static_cast<size_t>(length - (c.fixed ? 1 : 0)));
      inputs.push_back(sorted.back()[3] - '0');
    }
    ASSERT_EQ(vhinvocation_attach(&handle_), 42);
    ReturnedRecordSet set{};
    const uint16_t* sources = nullptr;
    const auto take = [&] {
      ASSERT_NE(sources, nullptr) << "no input numbers beside the set";
      const std::vector<std::string> records = setRecords(set);
      for (size_t i = 0; i < records.size(); ++i) {
        sorted.push_back(records[i]);
        inputs.push_back(sources[i]);
      }
    };
    if (c.firstSet) {
      ASSERT_EQ(vhsort_return_set(&set, 1, 1 << 30, &sources), 1);
      take();
      ASSERT_LT(sorted.size(), want.size()) << "the first batch held every record";
    }
    const size_t before = sorted.size();
    int given = 0;
    ASSERT_EQ(raisedMessageNumber([&] { given = vhsort_return_set(&set, 2, 1, &sources); }), 0);
    ASSERT_EQ(given, 1);
    EXPECT_EQ(static_cast<size_t>(set.count), want.size() - before) << "one set holds the rest";
    take();
    EXPECT_EQ(vhsort_return_set(&set, 2, 1, &sources), 0);
    EXPECT_EQ(set.count, 0);
    ASSERT_EQ(sorted.size(), want.size());
    EXPECT_TRUE(sorted == want) << "order differs from GNU sort";
    size_t wrong = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
      if (inputs[i] != sorted[i][3] - '0') ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << "records beside another input's number";
    endAllInvocations();
  }
  unsetenv("VARNHOLT_ULTRA");
  std::system(("rm -rf " + dir).c_str());
}

TEST_F(RecordSets, ReleasedRecordsComeInSetsOfAtMostTheCount) {
  ASSERT_EQ(setup("/INPROCEDURE 4 /OUTPROCEDURE /KEYS 1 CHARACTER 4"), 0);
  release({"dddd", "bbbb", "aaaa", "cccc", "eeee"});
  ASSERT_EQ(varn_release_end(&handle_), 0);
  EXPECT_EQ(fetchSets(2), (std::vector<std::string>{"aaaa", "bbbb", "cccc", "dddd", "eeee"}));
}

}  // namespace

namespace {

// The caller's own key comparison over whole records of eight bytes: the last four bytes in
// descending order, then the first four in ascending order.
int tailDescendingThenHead(const void* first, const void* second) {
  const auto* a = static_cast<const unsigned char*>(first);
  const auto* b = static_cast<const unsigned char*>(second);
  int c = std::memcmp(b + 4, a + 4, 4);
  if (c == 0) c = std::memcmp(a, b, 4);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A task without keys sorts by the caller's compare routine over the whole record, in one load
// and through sortwork, for records of fixed length, for stream records and for records the
// caller releases: the order is GNU sort's with the routine's two keys.
TEST_F(CallerSort, CallerCompareRoutineWithoutKeysOrdersWholeRecords) {
  char work[] = "/tmp/tlv_sort_routineXXXXXX";
  ASSERT_NE(mkdtemp(work), nullptr);
  const std::string lines = std::string(work) + "/in.txt";
  const std::string fixed = std::string(work) + "/in.dat";
  FILE* text = std::fopen(lines.c_str(), "w");
  FILE* bytes = std::fopen(fixed.c_str(), "w");
  ASSERT_NE(text, nullptr);
  ASSERT_NE(bytes, nullptr);
  std::vector<std::string> records;
  unsigned seed = 11;
  for (int i = 0; i < 60000; ++i) {
    seed = seed * 1103515245u + 12345u;
    char record[9];
    std::snprintf(record, sizeof record, "%c%03u%04u", 'a' + (seed >> 24) % 26,
                  (seed >> 8) % 1000, (seed >> 12) % 300);
    std::fprintf(text, "%.8s\n", record);
    std::fwrite(record, 1, 8, bytes);
    records.emplace_back(record, 8);
  }
  std::fclose(text);
  std::fclose(bytes);
  const std::vector<std::string> expected = gnuSortedLines("-k1.5,1.8r -k1.1,1.4", lines);
  struct Case {
    const char* input;  // the task's input; released by this program when it names no file
  };
  const Case cases[] = {
      {" STREAM LF"},
      {" 8 FIXED"},
      {"/INPROCEDURE 8"},
  };
  for (const Case& c : cases) {
    for (const char* memory : {"", "/MEMORY 1 MEGABYTES "}) {
      SCOPED_TRACE(std::string(c.input) + " " + memory);
      const bool released = c.input[0] == '/';
      const std::string input =
          released ? std::string(c.input)
                   : "/INFILE " + (c.input[1] == 'S' ? lines : fixed) + c.input;
      const std::string task =
          std::string(memory) + "/WORKSPACE " + work + " " + input + " /OUTPROCEDURE";
      int length = static_cast<int>(task.size());
      handle_ = 0;
      ASSERT_EQ(varn_setup(task.data(), &length, nullptr, nullptr, nullptr, nullptr,
                           &tailDescendingThenHead, nullptr, nullptr, &handle_),
                0)
          << varn_get_error_number() << " " << lastMessage();
      if (released) {
        release(records);
        ASSERT_EQ(varn_release_end(&handle_), 0);
      }
      const std::vector<std::string> sorted = fetchAll();
      ASSERT_EQ(sorted.size(), expected.size());
      EXPECT_TRUE(sorted == expected) << "order differs from GNU sort";
      endAllInvocations();
    }
  }
  std::system(("rm -rf '" + std::string(work) + "'").c_str());
}

}  // namespace

// Records sorted or merged by a key over a derived field and fetched by the caller come back in
// the order of the computed value (a stable sort of them here), in one load and through
// sortwork; records the caller releases cannot be keyed so yet: their run stops with the
// numbered message naming what is missing, never in a wrong order.
TEST_F(CallerSort, RecordsKeyedByADerivedFieldComeBackInTheComputedOrder) {
  char work[] = "/tmp/tlv_sort_derivedXXXXXX";
  ASSERT_NE(mkdtemp(work), nullptr);
  std::vector<std::string> records;
  unsigned seed = 77;
  for (int i = 0; i < 30000; ++i) {
    seed = seed * 1103515245u + 12345u;
    char record[16];
    std::snprintf(record, sizeof record, "%4u%06d", (seed >> 16) % 2000, i);
    records.emplace_back(record);
  }
  // The key is 5000 minus the number: descending numbers, equal ones in input order.
  auto number = [](const std::string& r) { return std::stoi(r.substr(0, 4)); };
  std::vector<std::string> ordered = records;
  std::stable_sort(ordered.begin(), ordered.end(), [&](const std::string& a, const std::string& b) {
    return number(a) > number(b);
  });
  const std::string input = std::string(work) + "/in.txt";
  writeFile(input, lines(records));
  // Two inputs each in the computed order, merged: equal keys of the first input first.
  const std::vector<std::string> halves[2] = {
      std::vector<std::string>(records.begin(), records.begin() + 10000),
      std::vector<std::string>(records.begin() + 10000, records.end())};
  std::string merged;
  for (int h = 0; h < 2; ++h) {
    std::vector<std::string> half = halves[h];
    std::stable_sort(half.begin(), half.end(), [&](const std::string& a, const std::string& b) {
      return number(a) > number(b);
    });
    const std::string name = std::string(work) + "/half" + std::to_string(h) + ".txt";
    writeFile(name, lines(half));
    merged += " /INFILE " + name + " STREAM LF";
  }
  std::vector<std::string> mergedOrder = halves[0];
  mergedOrder.insert(mergedOrder.end(), halves[1].begin(), halves[1].end());
  std::stable_sort(
      mergedOrder.begin(), mergedOrder.end(),
      [&](const std::string& a, const std::string& b) { return number(a) > number(b); });
  // Duplicate removal keeps the first record released of each key.
  std::vector<std::string> firsts;
  for (const std::string& r : ordered) {
    if (firsts.empty() || number(firsts.back()) != number(r)) firsts.push_back(r);
  }
  const std::string keys = " /FIELDS n 1 EN 4 /DERIVEDFIELD w 5000 - n INTEGER 8 /KEYS w";
  const std::string output = std::string(work) + "/out.txt";
  struct Case {
    const char* name;
    std::string task;
    bool released;
    const std::vector<std::string>* expected;
    bool intoFile;  // the records are read back from the target
  };
  const Case cases[] = {
      {"read from a file", "/INFILE " + input + " STREAM LF" + keys + " /OUTPROCEDURE", false,
       &ordered, false},
      {"two inputs merged", "/MERGE" + merged + keys + " /OUTPROCEDURE", false, &mergedOrder,
       false},
      {"released, fetched", "/INPROCEDURE 10" + keys + " /OUTPROCEDURE", true, &ordered, false},
      {"released, into a file", "/INPROCEDURE 10" + keys + " /OUTFILE " + output + " STREAM LF",
       true, &ordered, true},
      {"released, summarised into a file",
       "/INPROCEDURE 10" + keys + " /SUMMARIZE /OUTFILE " + output + " STREAM LF", true, &firsts,
       true},
  };
  for (const Case& c : cases) {
    for (const char* memory : {"", "/MEMORY 1 MEGABYTES "}) {
      SCOPED_TRACE(std::string(c.name) + " " + memory);
      std::remove(output.c_str());
      int status = setup(std::string(memory) + "/WORKSPACE " + work + " " + c.task);
      if (c.released) {
        for (size_t i = 0; status == 0 && i < records.size(); ++i) {
          int length = static_cast<int>(records[i].size());
          status = varn_release_record(records[i].data(), &length, &handle_);
        }
        if (status == 0) status = varn_release_end(&handle_);
      }
      ASSERT_EQ(status, 0) << lastMessage();
      if (c.intoFile) {
        endAllInvocations();
        EXPECT_TRUE(readFile(output) == lines(*c.expected))
            << "order differs from the computed key's";
        continue;
      }
      const std::vector<std::string> got = fetchAll();
      ASSERT_EQ(got.size(), c.expected->size());
      EXPECT_TRUE(got == *c.expected) << "order differs from the computed key's";
      endAllInvocations();
    }
  }
  std::system(("rm -rf " + std::string(work)).c_str());
}
