// Summaries of records the calling program releases into file targets or fetches, and of
// records of files the calling program fetches: equal keys fold into one record whether the
// records stay in the release area or in memory or go through sortwork, and the totals equal what
// awk makes of the same lines after GNU sort.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/sort/tests/TestFiles.h"
#include "talvane/varn.h"

namespace {

class CallerSummaries : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tlv_callersum_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    endAllInvocations();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Releases the records to a task that writes out.txt and ends the release.
  void sortReleased(const std::string& options, const std::vector<std::string>& records) {
    const std::string text = options + " /INPROCEDURE 40 /WORKSPACE " + dir_ + " /OUTFILE " +
                             dir_ + "/out.txt STREAM LF";
    int length = static_cast<int>(text.size());
    int handle = 0;
    ASSERT_EQ(varn_setup(text.data(), &length, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, &handle),
              0)
        << varn_get_error_number();
    for (const auto& r : records) {
      int size = static_cast<int>(r.size());
      ASSERT_EQ(varn_release_record(r.data(), &size, &handle), 0) << r;
    }
    ASSERT_EQ(varn_release_end(&handle), 0) << varn_get_error_number();
    varn_end(&handle);
  }
  // What awk makes of in.txt after GNU sort: each key's records folded into its first by fold.
  std::string expectedFold(const std::string& fold) {
    EXPECT_EQ(std::system(("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.5 in.txt | awk '" +
                           "function out() { if (n) printf \"%s%8d%s\\n\", key, v, rest }"
                           "{ k = substr($0, 1, 5); a = substr($0, 6, 8) + 0;"
                           "  if (n && k == key) { " + fold + " } else { out(); key = k;"
                           "  v = a; rest = substr($0, 14); n = 1 } } END { out() }' > expected")
                              .c_str()),
              0);
    return readFile(dir_ + "/expected");
  }
  // Sets the task up; answers its handle (0 when the set-up failed).
  int setup(const std::string& text) {
    int length = static_cast<int>(text.size());
    int handle = 0;
    EXPECT_EQ(varn_setup(text.data(), &length, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, &handle),
              0)
        << varn_get_error_number();
    return handle;
  }
  // Fetches every record, one a line, and ends the invocation.
  std::string fetchAll(int handle) {
    std::string got;
    for (;;) {
      char buffer[64];
      int n = sizeof buffer;
      const int status = varn_return_record(buffer, &n, &handle);
      if (status != 0) {
        EXPECT_EQ(status, 2) << varn_get_error_number();
        break;
      }
      got.append(buffer, static_cast<size_t>(n));
      got += '\n';
    }
    varn_end(&handle);
    return got;
  }
  // A summary case: the memory statement, the summary statement, awk's fold.
  struct Case {
    const char* memory;
    const char* summary;
    const char* fold;
  };
  std::string dir_;
};

// 120,000 lines of a 5-byte key from 700, an 8-byte signed amount and the line's number,
// written to in.txt; answers the lines.
std::vector<std::string> amountLines(const std::string& dir) {
  std::mt19937 rng(5);
  std::vector<std::string> records;
  std::string lines;
  char line[64];
  for (int r = 0; r < 120000; ++r) {
    std::snprintf(line, sizeof line, "k%04u%8d%010d", static_cast<unsigned>(rng() % 700),
                  static_cast<int>(rng() % 2001) - 1000, r);
    records.emplace_back(line);
    lines += std::string(line) + "\n";
  }
  writeFile(dir + "/in.txt", lines);
  return records;
}

TEST_F(CallerSummaries, EqualKeysOfReleasedRecordsFoldIntoTheirFirstRecord) {
  struct Case {
    const char* summary;
    const char* bytes;
  };
  const Case cases[] = {
      {"/SUMMARIZE TOTAL n", "a 17x\nb  5y\nc -1w\n"},
      {"/SUMMARIZE MAXIMUM n", "a 12x\nb  5y\nc -1w\n"},
      {"/SUMMARIZE", "a  3x\nb  5y\nc -1w\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    sortReleased(std::string("/FIELDS k 1 CHARACTER 1, n 2 EN 3 /KEYS k ") + c.summary,
                 {"b  5y", "a  3x", "c -1w", "a 12z", "a  2v"});
    EXPECT_EQ(readFile(dir_ + "/out.txt"), c.bytes);
    std::remove((dir_ + "/out.txt").c_str());
  }
}

TEST_F(CallerSummaries, TotalsThroughSortworkMatchGnuSortAndAwk) {
  // About 3 MB of records with a 2 MiB limit: groups meet again at the merge.
  const std::vector<std::string> records = amountLines(dir_);
  struct Case {
    const char* summary;
    const char* fold;  // awk's fold of a record into its key's first one
  };
  const Case cases[] = {
      {"/SUMMARIZE TOTAL n", "v += a"},
      {"/SUMMARIZE", ""},  // the first record of each key stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    sortReleased(std::string("/MEMORY 2 MEGABYTES /FIELDS k 1 CHARACTER 5, n 6 EN 8 /KEYS k ") +
                     c.summary,
                 records);
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == expectedFold(c.fold)) << "output differs";
    std::remove((dir_ + "/out.txt").c_str());
  }
}

// Records of a file and records the caller releases, summarised on their way to the caller's
// fetch, in one load and through sortwork, as into a file.
TEST_F(CallerSummaries, TotalsOfRecordsTheCallerFetchesMatchGnuSortAndAwk) {
  const std::vector<std::string> records = amountLines(dir_);
  const Case cases[] = {
      {"", "/SUMMARIZE TOTAL n", "v += a"},
      {"/MEMORY 2 MEGABYTES ", "/SUMMARIZE TOTAL n", "v += a"},
      {"/MEMORY 2 MEGABYTES ", "/SUMMARIZE", ""},
  };
  for (const bool released : {false, true}) {
    const std::string source =
        released ? " /INPROCEDURE 40" : " /INFILE " + dir_ + "/in.txt STREAM LF";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.memory) + c.summary + source);
      int handle = setup(std::string(c.memory) + "/WORKSPACE " + dir_ + source +
                         " /FIELDS k 1 CHARACTER 5, n 6 EN 8 /KEYS k " + c.summary +
                         " /OUTPROCEDURE");
      ASSERT_NE(handle, 0);
      for (const auto& r : records) {
        if (!released) break;
        int size = static_cast<int>(r.size());
        ASSERT_EQ(varn_release_record(r.data(), &size, &handle), 0) << r;
      }
      if (released) {
        ASSERT_EQ(varn_release_end(&handle), 0) << varn_get_error_number();
      }
      EXPECT_TRUE(fetchAll(handle) == expectedFold(c.fold)) << "output differs";
    }
  }
}

// A delimited key that is the summed field itself: records the caller fetches fold by the value
// each was read with, not by a total that rewrote it (one that widens the field or equals
// another record's value), in one load and through sortwork; against GNU sort -n and awk's fold
// of the same lines.
TEST_F(CallerSummaries, FetchedRecordsKeyedByTheSummedDelimitedFieldFoldByTheValuesRead) {
  std::mt19937 rng(53);
  const int values[] = {1, 2, 4, 9, 10, 20, 37, 99};
  std::string lines;
  char line[64];
  for (int r = 0; r < 120000; ++r) {
    std::snprintf(line, sizeof line, "k%d,%d,%c", r % 5, values[rng() % 8],
                  static_cast<char>('w' + rng() % 4));
    lines += std::string(line) + "\n";
  }
  writeFile(dir_ + "/in.csv", lines);
  ASSERT_EQ(std::system(("cd '" + dir_ + "' && LC_ALL=C sort -s -t, -k2,2n in.csv | awk -F, "
                         "'{ if (n && $2 == key) v += $2; else { if (n) print k \",\" v \",\" t;"
                         " key = $2; v = $2; k = $1; t = $3; n = 1 } }"
                         " END { print k \",\" v \",\" t }' > expected")
                            .c_str()),
            0);
  const std::string want = readFile(dir_ + "/expected");
  for (const char* memory : {"", "/MEMORY 2 MEGABYTES "}) {
    SCOPED_TRACE(memory);
    int handle = setup(std::string(memory) + "/WORKSPACE " + dir_ + " /INFILE " + dir_ +
                       "/in.csv STREAM LF FIELDSEPARATOR \",\" /FIELDS k 1: - 1: CHARACTER, "
                       "n 2: - 2: EN, t 3: - 3: CHARACTER /KEYS n /SUMMARIZE TOTAL n "
                       "/OUTPROCEDURE");
    ASSERT_NE(handle, 0);
    const std::string got = fetchAll(handle);
    EXPECT_TRUE(got == want) << got.substr(0, 200) << " differs from " << want;
  }
}

// Under the task's input reformat the released records are summarised as they are reshaped:
// the total is taken where the reshaped records hold the amount, the key where they hold it,
// into a file and to the caller's fetch, with and without a 2 MiB limit; against GNU sort and
// awk's fold of the same lines, written as the reformat lays them out (amount, then key).
TEST_F(CallerSummaries, TotalsOfReshapedReleasedRecordsAreTakenWhereTheRecordsHoldThem) {
  const std::vector<std::string> records = amountLines(dir_);
  ASSERT_EQ(std::system(("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.5 in.txt | awk '" +
                         std::string("function out() { if (n) printf \"%8d%s\\n\", v, key }"
                                     "{ k = substr($0, 1, 5); a = substr($0, 6, 8) + 0;"
                                     "  if (n && k == key) { v += a } else { out(); key = k;"
                                     "  v = a; n = 1 } } END { out() }' > reshaped")).c_str()),
            0);
  const std::string want = readFile(dir_ + "/reshaped");
  EXPECT_GT(want.size(), 5000u);
  const std::string task =
      "/FIELDS k 1 CHARACTER 5, n 6 EN 8, r 14 CHARACTER 10 /REFORMAT n, k /KEYS k "
      "/SUMMARIZE TOTAL n";
  for (const char* memory : {"", "/MEMORY 2 MEGABYTES "}) {
    SCOPED_TRACE(memory);
    sortReleased(memory + task, records);
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == want) << "the file differs";
    std::remove((dir_ + "/out.txt").c_str());
    int handle = setup(std::string(memory) + "/WORKSPACE " + dir_ + " /INPROCEDURE 40 " + task +
                       " /OUTPROCEDURE");
    ASSERT_NE(handle, 0);
    for (const auto& r : records) {
      int size = static_cast<int>(r.size());
      ASSERT_EQ(varn_release_record(r.data(), &size, &handle), 0) << r;
    }
    ASSERT_EQ(varn_release_end(&handle), 0) << varn_get_error_number();
    EXPECT_TRUE(fetchAll(handle) == want) << "the fetched records differ";
  }
}

// Records the caller fetches of sources whose delimiters differ, or whose headers place a name
// apart: each record's field is found by its own source, by the number its key area carries.
TEST_F(CallerSummaries, FieldsOfSourcesReadApartFoldInRecordsTheCallerFetches) {
  writeFile(dir_ + "/a.txt", "k,1\nk,2\n");
  writeFile(dir_ + "/b.txt", "k;3\nj;4\n");
  writeFile(dir_ + "/c.txt", "id,amt\nk,1\nk,2\n");
  writeFile(dir_ + "/d.txt", "amt,id\n3,k\n4,j\n");
  struct Case {
    std::string task;
    std::string expected;
  };
  const Case cases[] = {
      {"/INFILE " + dir_ + "/a.txt STREAM LF FIELDSEPARATOR \",\" /INFILE " + dir_ +
           "/b.txt STREAM LF FIELDSEPARATOR \";\" /FIELDS k 1: - 1:, v 2: - 2: EN /KEYS k "
           "/SUMMARIZE TOTAL v",
       "j;4\nk,6\n"},
      {"/HEADER h 1 RECORDS NAMESRECORD 1 LAYOUT names /INFILE " + dir_ +
           "/c.txt STREAM LF FIELDSEPARATOR \",\" HEADER h LAYOUT names /HEADER g 1 RECORDS "
           "NAMESRECORD 1 LAYOUT other /INFILE " + dir_ +
           "/d.txt STREAM LF FIELDSEPARATOR \",\" HEADER g LAYOUT other /KEYS id "
           "/SUMMARIZE MAXIMUM amt",
       "4,j\nk,3\n"},
  };
  // Hashed, and sorted (/STABLE) in memory and through sortwork.
  for (const std::string options : {"", " /STABLE", " /STABLE /MEMORY 1 MEGABYTES /WORKSPACE "}) {
    for (const Case& c : cases) {
      const std::string more = options.empty() || options.back() != ' ' ? options : options + dir_;
      const int handle = setup(c.task + more + " /OUTPROCEDURE");
      ASSERT_NE(handle, 0) << c.task << more;
      EXPECT_EQ(fetchAll(handle), c.expected) << c.task << more;
    }
  }
}

}  // namespace
