// The target a caller fetches records from takes only what its own /INCLUDE and /OMIT groups and
// the output record count let through, against grep, head and GNU sort: a sort's records the
// caller released (one load) and read from a file beyond memory (handed out after the merge); a
// merge's records, also with duplicate removal across the merge's batches; a copy's records
// from files (one by one and as record sets) and from the caller's input routine.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhinvoc.h"
#include "engine/fields/tests/MixedDelimitedInputs.h"
#include "engine/tasks/vhcca.h"
#include "engine/tasks/vhcma.h"
#include "engine/tasks/vhrat2rs.h"
#include "engine/tasks/vhsort.h"
#include "talvane/varn.h"
#include "talvane/varn_records.h"

namespace {

// The caller's input routine of the copy tests: hands out the records of fetchSelRecords.
const std::vector<std::string>* fetchSelRecords = nullptr;
size_t fetchSelNext = 0;

int fetchSelGive(int*, char* buffer, int* length, int*) {
  if (fetchSelNext >= fetchSelRecords->size()) return 3;
  const std::string& r = (*fetchSelRecords)[fetchSelNext++];
  std::memcpy(buffer, r.data(), r.size());
  *length = static_cast<int>(r.size());
  return 0;
}

// Gathers the records of the record sets a copy hands on, one line each.
void fetchSelCollect(void* target, ReturnedRecordSet* set) {
  auto* out = static_cast<std::string*>(target);
  for (int32_t i = 0; i < set->count; ++i) {
    const auto* r = reinterpret_cast<const unsigned char*>(set->records[i]);
    const size_t n = set->variable != 0 ? r[set->dataOffset - 2] * 256u + r[set->dataOffset - 1]
                                        : set->fixedLength;
    out->append(reinterpret_cast<const char*>(r + set->dataOffset), n);
    *out += '\n';
  }
}

// Every record a copy (or else a sort) hands on as record sets, gathered one line each.
std::string fetchedAsRecordSets(bool copy) {
  std::string sets;
  if (copy) {
    while (vh_copy_to_record_sets(fetchSelCollect, &sets) == 1) {
    }
  } else {
    ReturnedRecordSet set{};
    while (vhsort_return_set(&set, 1, 1000) == 1) fetchSelCollect(&sets, &set);
  }
  return sets;
}

class FetchedTargetSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tlv_fetch_selectXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    endAllInvocations();
    unsetenv("VARNHOLT_MBUFF_SIZE");
    fetchSelRecords = nullptr;
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  int setup(const std::string& text, void* routine = nullptr) {
    handle_ = 0;
    int length = static_cast<int>(text.size());
    return varn_setup(text.data(), &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      routine, &handle_);
  }
  // A file of lines sorted stably on their first three characters: keys from a pool of 27, so
  // every key has long runs in every file (they straddle the inputs' blocks), then a class
  // letter a-d in column 4.
  std::string sortedFile(const std::string& name, int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::string lines;
    for (int i = 0; i < count; ++i) {
      for (int k = 0; k < 3; ++k) lines += static_cast<char>('a' + rng() % 3);
      lines += static_cast<char>('a' + rng() % 4);
      lines += "-" + name + std::to_string(i) + std::string(rng() % 50, 'q') + "\n";
    }
    std::ofstream(dir_ + "/" + name + ".raw") << lines;
    EXPECT_EQ(std::system(("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.3 " + name + ".raw > " +
                           name + ".txt")
                              .c_str()),
              0);
    return dir_ + "/" + name + ".txt";
  }
  // Three sorted files for a merge (20,000, 1 and 15,000 lines): answers their paths, and the
  // /INFILE statements of them into inputs.
  std::string mergedFiles(std::string* inputs) {
    const std::string files = sortedFile("a", 20000, 5) + " " + sortedFile("b", 1, 6) + " " +
                              sortedFile("c", 15000, 7);
    for (const char* f : {"a", "b", "c"}) {
      *inputs += " /INFILE " + dir_ + "/" + f + ".txt STREAM LF";
    }
    return files;
  }
  // The output of a shell pipeline run in the test's directory.
  std::string shell(const std::string& command) {
    EXPECT_EQ(std::system(("cd '" + dir_ + "' && " + command + " > oracle.out").c_str()), 0);
    return readFile("oracle.out");
  }
  // The text of the last error.
  static std::string errorText() {
    char message[512];
    int length = sizeof message;
    varn_get_error_message(message, &length);
    return std::string(message, length > 0 ? static_cast<size_t>(length) : 0);
  }
  std::string fetchAll() {
    std::string out;
    for (;;) {
      char buffer[512];
      int length = sizeof buffer;
      const int status = varn_return_record(buffer, &length, &handle_);
      if (status == 2) break;
      EXPECT_EQ(status, 0) << varn_get_error_number();
      if (status != 0) break;
      out.append(buffer, static_cast<size_t>(length));
      out += '\n';
    }
    return out;
  }
  std::string readFile(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Writes the lines into in.txt, one a line.
  void writeLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    std::ofstream(dir_ + "/in.txt") << text;
  }
  // count lines, written into in.txt: a class letter (one of the first classes from a), a
  // number of five digits and the line's own number.
  std::vector<std::string> numberedLines(int count, unsigned seed, int classes) {
    std::mt19937 rng(seed);
    std::vector<std::string> lines;
    for (int r = 0; r < count; ++r) {
      char number[8];
      std::snprintf(number, sizeof number, "%05u", static_cast<unsigned>(rng() % 100000));
      lines.push_back(static_cast<char>('a' + rng() % classes) + std::string(number) + "-" +
                      std::to_string(r));
    }
    writeLines(lines);
    return lines;
  }
  // Releases the records and ends the release.
  void releaseAll(const std::vector<std::string>& records) {
    for (const std::string& r : records) {
      int n = static_cast<int>(r.size());
      ASSERT_EQ(varn_release_record(r.data(), &n, &handle_), 0) << r;
    }
    ASSERT_EQ(varn_release_end(&handle_), 0) << varn_get_error_number();
  }
  // Runs a task with the file target out.txt beside the caller's target and checks the file
  // and the fetched records against their oracles' outputs (an empty fetched oracle: nothing is
  // fetched). The records given are released first; routine is the caller's input routine.
  void expectFileAndFetch(const std::string& task, const std::string& fileOracle,
                          const std::string& fetchedOracle,
                          const std::vector<std::string>* released = nullptr,
                          void* routine = nullptr) {
    SCOPED_TRACE(task);
    const std::string file = shell(fileOracle);
    const std::string fetched = fetchedOracle.empty() ? "" : shell(fetchedOracle);
    if (!fetchedOracle.empty()) EXPECT_FALSE(fetched.empty()) << "the oracle fetches nothing";
    std::remove((dir_ + "/out.txt").c_str());
    ASSERT_EQ(setup(task, routine), 0) << varn_get_error_number();
    if (released != nullptr) releaseAll(*released);
    if (HasFatalFailure()) return;
    if (!fetched.empty()) {
      const std::string got = fetchAll();
      EXPECT_EQ(got.size(), fetched.size());
      EXPECT_TRUE(got == fetched) << "fetched records differ";
    }
    EXPECT_TRUE(readFile("out.txt") == file) << "file target differs";
    endAllInvocations();
  }
  std::string dir_;
  int handle_ = 0;
};

TEST_F(FetchedTargetSelection, ReleasedRecordsPassTheTargetsGroups) {
  const std::string head =
      "/INPROCEDURE 10 /FIELDS class 1 CHARACTER 1 /KEYS 1 CHARACTER 2 "
      "/CONDITION isA class EQ \"a\" /CONDITION isB class EQ \"b\" /OUTPROCEDURE ";
  struct Case {
    std::string selection;
    std::string expected;
  };
  const Case cases[] = {
      {"/INCLUDE isA /INCLUDE isB", "a2\na5\nb1\nb7\n"},
      {"/OMIT isA", "b1\nb7\nc4\nc6\nd3\n"},
      {"/OMIT isA /OMIT isB", "c4\nc6\nd3\n"},
      {"", "a2\na5\nb1\nb7\nc4\nc6\nd3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    ASSERT_EQ(setup(head + c.selection), 0) << varn_get_error_number();
    for (const char* r : {"b1", "a2", "d3", "c4", "a5", "c6", "b7"}) {
      int n = static_cast<int>(std::strlen(r));
      ASSERT_EQ(varn_release_record(r, &n, &handle_), 0) << r;
    }
    ASSERT_EQ(varn_release_end(&handle_), 0) << varn_get_error_number();
    EXPECT_EQ(fetchAll(), c.expected);
    endAllInvocations();
  }
}

// A file larger than memory: the records the caller fetches come from the merge.
TEST_F(FetchedTargetSelection, MergedRecordsOfAFilePassTheTargetsGroupsAndCount) {
  std::mt19937 rng(12);
  std::string lines;
  for (int r = 0; r < 150000; ++r) {
    lines += static_cast<char>('a' + rng() % 4);
    lines += std::to_string(rng() % 100000) + "-" + std::to_string(r) + "\n";
  }
  std::ofstream(dir_ + "/in.txt") << lines;
  const std::string task = "/MEMORY 1 MEGABYTES /INFILE " + dir_ +
                           "/in.txt STREAM LF /FIELDS class 1 CHARACTER 1 /KEYS 1 CHARACTER 8 "
                           "/CONDITION isC class EQ \"c\" ";
  struct Case {
    std::string target;
    std::string oracle;
  };
  const Case cases[] = {
      {"/OUTPROCEDURE /INCLUDE isC", "grep '^c' in.txt | LC_ALL=C sort -s -k1.1,1.8"},
      {"/OUTPROCEDURE /OMIT isC", "grep -v '^c' in.txt | LC_ALL=C sort -s -k1.1,1.8"},
      {"/OUTRECORDCOUNT 500 /OUTPROCEDURE /OMIT isC",
       "grep -v '^c' in.txt | LC_ALL=C sort -s -k1.1,1.8 | head -n 500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    ASSERT_EQ(std::system(("cd '" + dir_ + "' && " + c.oracle + " > gnu.out").c_str()), 0);
    ASSERT_EQ(setup(task + c.target), 0) << varn_get_error_number();
    EXPECT_TRUE(fetchAll() == readFile("gnu.out"));
    endAllInvocations();
  }
}

// Merged files for the caller, record by record and as record sets: the target's groups and
// count against GNU sort's stable merge through grep and head, with whole batches (the default read) and with small reads, whose many
// refills end a merge step in the middle of runs of equal keys. With /SUMMARIZE the first record
// of each key stays before the target chooses: a dropped record still hides the later records
// of its key, also when they come in the next batch.
TEST_F(FetchedTargetSelection, MergedRecordsPassTheTargetsGroupsAndCount) {
  std::string inputs;
  const std::string files = mergedFiles(&inputs);
  const std::string head = "/MERGE /KEYS 1 CHARACTER 3 /FIELDS class 4 CHARACTER 1 "
                           "/CONDITION isC class EQ \"c\" /CONDITION isD class EQ \"d\" ";
  struct Case {
    std::string statements;
    std::string oracle;  // applied to the files
  };
  const Case cases[] = {
      {"/OUTPROCEDURE /INCLUDE isC", "LC_ALL=C sort -m -s -k1.1,1.3 " + files + " | grep '^...c'"},
      {"/OUTPROCEDURE /OMIT isC /OMIT isD",
       "LC_ALL=C sort -m -s -k1.1,1.3 " + files + " | grep '^...[ab]'"},
      {"/OUTRECORDCOUNT 7000 /OUTPROCEDURE /OMIT isC",
       "LC_ALL=C sort -m -s -k1.1,1.3 " + files + " | grep -v '^...c' | head -n 7000"},
      {"/SUMMARIZE /OUTPROCEDURE /OMIT isC",
       "LC_ALL=C sort -m -s -u -k1.1,1.3 " + files + " | grep -v '^...c'"},
      {"/SUMMARIZE /OUTPROCEDURE /INCLUDE isC /INCLUDE isD",
       "LC_ALL=C sort -m -s -u -k1.1,1.3 " + files + " | grep '^...[cd]'"},
  };
  for (const char* read : {"", "1"}) {
    if (*read != '\0') setenv("VARNHOLT_MBUFF_SIZE", read, 1);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("VARNHOLT_MBUFF_SIZE=") + read + " " + c.statements);
      const std::string expected = shell(c.oracle);
      ASSERT_FALSE(expected.empty());
      ASSERT_EQ(setup(head + c.statements + inputs), 0) << varn_get_error_number();
      EXPECT_TRUE(fetchAll() == expected);
      endAllInvocations();
      ASSERT_EQ(setup(head + c.statements + inputs), 0) << varn_get_error_number();
      ASSERT_EQ(vhinvocation_attach(&handle_), 42);
      std::string sets;
      ReturnedRecordSet set{};
      while (vhmerge_return_set(&set, 0) == 1) fetchSelCollect(&sets, &set);
      EXPECT_TRUE(sets == expected) << "as record sets";
      endAllInvocations();
    }
  }
}

// Mode 2 of the set path hands a merge's or a copy's records not yet fetched in one set: after
// records fetched one by one, the rest merged (or read) to the end, through the target's groups
// and count, in whole batches and in small reads; against GNU sort's stable merge, cat, grep and
// head. Then mode 2 answers 0 with an empty set, and the fetch one by one the end of the data.
TEST_F(FetchedTargetSelection, ModeTwoOfAMergeOrACopyHandsEveryRecordLeftInOneSet) {
  std::string inputs;
  const std::string files = mergedFiles(&inputs);
  const std::string merge = "/MERGE /KEYS 1 CHARACTER 3 /FIELDS class 4 CHARACTER 1 "
                            "/CONDITION isC class EQ \"c\" " + inputs + " ";
  const std::string copy = "/COPY /FIELDS class 4 CHARACTER 1 /CONDITION isC class EQ \"c\" "
                           "/INFILE " + dir_ + "/a.raw STREAM LF /INFILE " + dir_ +
                           "/c.raw STREAM LF ";
  const std::string merged = "LC_ALL=C sort -m -s -k1.1,1.3 " + files;
  struct Case {
    std::string task;
    std::string oracle;
    bool copy;
  };
  const Case cases[] = {
      {merge + "/OUTPROCEDURE", merged, false},
      {merge + "/OUTPROCEDURE /OMIT isC", merged + " | grep -v '^...c'", false},
      {merge + "/OUTRECORDCOUNT 20000 /OUTPROCEDURE", merged + " | head -n 20000", false},
      {copy + "/OUTPROCEDURE", "cat a.raw c.raw", true},
      {copy + "/OUTPROCEDURE /INCLUDE isC", "cat a.raw c.raw | grep '^...c'", true},
      {copy + "/OUTRECORDCOUNT 20000 /OUTPROCEDURE", "cat a.raw c.raw | head -n 20000", true},
  };
  for (const char* read : {"", "1"}) {
    if (*read != '\0') setenv("VARNHOLT_MBUFF_SIZE", read, 1);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("VARNHOLT_MBUFF_SIZE=") + read + " " + c.task);
      const std::string expected = shell(c.oracle);
      ASSERT_FALSE(expected.empty());
      ASSERT_EQ(setup(c.task), 0) << varn_get_error_number();
      std::string got;
      for (int i = 0; i < 5; ++i) {
        char buffer[256];
        int length = sizeof buffer;
        ASSERT_EQ(varn_return_record(buffer, &length, &handle_), 0);
        got.append(buffer, static_cast<size_t>(length)) += '\n';
      }
      ASSERT_EQ(vhinvocation_attach(&handle_), 42);
      ReturnedRecordSet set{};
      const auto whole = [&] {
        return c.copy ? vhcopy_return_set(&set, 2) : vhmerge_return_set(&set, 2);
      };
      int given = 0;
      ASSERT_EQ(raisedMessageNumber([&] { given = whole(); }), 0);
      ASSERT_EQ(given, 1);
      fetchSelCollect(&got, &set);
      EXPECT_EQ(static_cast<size_t>(set.count) + 5,
                static_cast<size_t>(std::count(expected.begin(), expected.end(), '\n')))
          << "one set holds the rest";
      EXPECT_TRUE(got == expected) << "fetched and as one set";
      EXPECT_EQ(whole(), 0);
      EXPECT_EQ(set.count, 0);
      char buffer[256];
      int length = sizeof buffer;
      EXPECT_EQ(varn_return_record(buffer, &length, &handle_), 2) << "the end of the data";
      endAllInvocations();
    }
  }
}

// The address list of the set mode 2 hands (8 bytes a record) comes from the run's memory: under
// a task's limit it cannot hold, a sort ends with the sort's message 71 and a merge or a copy
// with 341, the memory message of each; under a limit that holds it, the set holds every record
// left, as without a limit.
TEST_F(FetchedTargetSelection, AWholeSetsListBeyondTheTasksMemoryEndsTheRunWithItsMessage) {
  // 250,000 lines: a list of 2,000,000 bytes.
  const std::string files = sortedFile("a", 150000, 5) + " " + sortedFile("c", 100000, 7);
  const std::string inputs =
      " /INFILE " + dir_ + "/a.txt STREAM LF /INFILE " + dir_ + "/c.txt STREAM LF";
  const size_t lines = 250000;
  enum Kind { kSort, kMerge, kCopy };
  struct Case {
    const char* head;
    Kind kind;
    int message;  // under a limit of 1 MB
  };
  const Case cases[] = {
      {"/KEYS 1 CHARACTER 3", kSort, 71},
      {"/MERGE /KEYS 1 CHARACTER 3", kMerge, 341},
      {"/COPY", kCopy, 341},
  };
  for (const Case& c : cases) {
    for (const char* limit : {"1", "64"}) {
      const std::string task =
          std::string(c.head) + " /MEMORY " + limit + " MEGABYTES" + inputs + " /OUTPROCEDURE";
      SCOPED_TRACE(task);
      ASSERT_EQ(setup(task), 0) << varn_get_error_number() << " " << errorText();
      char buffer[256];
      int length = sizeof buffer;
      ASSERT_EQ(varn_return_record(buffer, &length, &handle_), 0);
      ASSERT_EQ(vhinvocation_attach(&handle_), 42);
      ReturnedRecordSet set{};
      int given = 0;
      const int raised = raisedMessageNumber([&] {
        given = c.kind == kSort    ? vhsort_return_set(&set, 2, 1)
                : c.kind == kMerge ? vhmerge_return_set(&set, 2)
                                   : vhcopy_return_set(&set, 2);
      });
      if (std::string(limit) == "1") {
        EXPECT_EQ(raised, c.message);
      } else {
        EXPECT_EQ(raised, 0);
        EXPECT_EQ(given, 1);
        EXPECT_EQ(static_cast<size_t>(set.count), lines - 1) << "one set holds the rest";
      }
      endAllInvocations();
    }
  }
}

// A copy's records fetched from files, one by one and as record sets, against grep and head.
TEST_F(FetchedTargetSelection, CopiedFileRecordsPassTheTargetsGroupsAndCount) {
  sortedFile("a", 12000, 8);
  sortedFile("b", 9000, 9);
  const std::string task = "/COPY /FIELDS class 4 CHARACTER 1 /CONDITION isA class EQ \"a\" "
                           "/INFILE " + dir_ + "/a.raw STREAM LF /INFILE " + dir_ +
                           "/b.raw STREAM LF ";
  struct Case {
    std::string statements;
    std::string oracle;
  };
  const Case cases[] = {
      {"/OUTPROCEDURE /INCLUDE isA", "cat a.raw b.raw | grep '^...a'"},
      {"/OUTPROCEDURE /OMIT isA", "cat a.raw b.raw | grep -v '^...a'"},
      {"/OUTRECORDCOUNT 12500 /OUTPROCEDURE /OMIT isA",
       "cat a.raw b.raw | grep -v '^...a' | head -n 12500"},
  };
  for (const char* read : {"", "1"}) {
    if (*read != '\0') setenv("VARNHOLT_MBUFF_SIZE", read, 1);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("VARNHOLT_MBUFF_SIZE=") + read + " " + c.statements);
      const std::string expected = shell(c.oracle);
      ASSERT_EQ(setup(task + c.statements), 0) << varn_get_error_number();
      EXPECT_TRUE(fetchAll() == expected);
      endAllInvocations();
      ASSERT_EQ(setup(task + c.statements), 0) << varn_get_error_number();
      ASSERT_EQ(vhinvocation_attach(&handle_), 42);
      std::string sets;
      while (vh_copy_to_record_sets(fetchSelCollect, &sets) == 1) {
      }
      EXPECT_TRUE(sets == expected) << "as record sets";
      endAllInvocations();
    }
  }
}

// A copy of the records of the caller's input routine: the task's selection, then the target's.
TEST_F(FetchedTargetSelection, RoutineRecordsOfACopyPassTheTargetsGroupsAndCount) {
  const std::vector<std::string> records = {"b1", "a2", "d3", "c4", "a5", "c6", "b7", "a8"};
  const std::string head = "/COPY /INPROCEDURE 10 /FIELDS class 1 CHARACTER 1 "
                           "/CONDITION isA class EQ \"a\" /CONDITION isB class EQ \"b\" ";
  struct Case {
    std::string statements;
    std::string expected;
  };
  const Case cases[] = {
      {"/OUTPROCEDURE /INCLUDE isA", "a2\na5\na8\n"},
      {"/OUTPROCEDURE /OMIT isA /OMIT isB", "d3\nc4\nc6\n"},
      {"/OUTRECORDCOUNT 2 /OUTPROCEDURE /OMIT isB", "a2\nd3\n"},
      {"/OMIT isA /OUTPROCEDURE /INCLUDE isB", "b1\nb7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements);
    fetchSelRecords = &records;
    fetchSelNext = 0;
    ASSERT_EQ(setup(head + c.statements, reinterpret_cast<void*>(&fetchSelGive)), 0)
        << varn_get_error_number();
    EXPECT_EQ(fetchAll(), c.expected);
    endAllInvocations();
  }
}

// Records the caller releases to a sort whose groups (given before the targets) sort by keys of
// their own and reformat: written to a file and fetched by the caller, in one load and through
// sortwork, against grep, GNU sort and awk. Each line: a class letter a-d, a key of 6 letters
// from a small pool (equal keys show the release order), the line's number.
TEST_F(FetchedTargetSelection, ReleasedRecordsSortAndReformatByTheirGroups) {
  std::mt19937 rng(31);
  std::string keys[40];
  for (auto& k : keys) {
    for (int i = 0; i < 6; ++i) k += static_cast<char>('A' + rng() % 26);
  }
  std::vector<std::string> lines;
  for (int r = 0; r < 120000; ++r) {
    lines.push_back(static_cast<char>('a' + rng() % 4) + keys[rng() % 40] + std::to_string(r));
  }
  writeLines(lines);
  const std::string head =
      "/INPROCEDURE 20 /FIELDS class 1 CHARACTER 1, key 2 CHARACTER 6, last 5 CHARACTER 3, "
      "digit 8 CHARACTER 1 /CONDITION isA class EQ \"a\" /CONDITION isB class EQ \"b\" "
      "/CONDITION isC class EQ \"c\" /KEYS key "
      "/INCLUDE isB /KEYS digit DESCENDING, last /REFORMAT digit, key "
      "/INCLUDE isA /REFORMAT key, class /INCLUDE isC ";
  const std::string expected = shell(
      "{ grep '^b' in.txt | LC_ALL=C sort -s -k1.8,1.8r -k1.5,1.7 | "
      "awk '{print substr($0,8,1) substr($0,2,6)}'; grep '^a' in.txt | LC_ALL=C sort -s "
      "-k1.2,1.7 | awk '{print substr($0,2,6) substr($0,1,1)}'; grep '^c' in.txt | "
      "LC_ALL=C sort -s -k1.2,1.7; }");
  ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'),
            std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l[0] != 'd'; }));
  struct Case {
    const char* what;
    std::string memory;
    bool fetched;
    bool released;
  };
  const std::string work = "/MEMORY 1 MEGABYTES /WORKSPACE " + dir_ + " ";
  const Case cases[] = {
      {"into a file", "", false, true},
      {"fetched", "", true, true},
      {"into a file through sortwork", work, false, true},
      {"fetched through sortwork", work, true, true},
      {"read from a file and fetched", work, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((dir_ + "/out.txt").c_str());
    const std::string target =
        c.fetched ? "/OUTPROCEDURE" : "/OUTFILE " + dir_ + "/out.txt STREAM LF";
    std::string task = c.memory + head + target;
    if (!c.released) {
      task.replace(task.find("/INPROCEDURE 20"), 15, "/INFILE " + dir_ + "/in.txt STREAM LF");
    }
    ASSERT_EQ(setup(task), 0) << varn_get_error_number();
    if (c.released) {
      releaseAll(lines);
      if (HasFatalFailure()) return;
    }
    const std::string got = c.fetched ? fetchAll() : readFile("out.txt");
    EXPECT_TRUE(got == expected) << "output differs";
    endAllInvocations();
  }
}

// Records the caller releases to a copy into files: each is laid out by the task's group that
// took it, in the order released, against awk; the second target's own group after them.
TEST_F(FetchedTargetSelection, ReleasedRecordsOfACopyAreReformattedByTheirGroups) {
  const std::vector<std::string> lines = numberedLines(20000, 37, 3);
  const std::string task =
      "/COPY /INPROCEDURE 20 /FIELDS class 1 CHARACTER 1, rest 2 CHARACTER 5 "
      "/CONDITION isA class EQ \"a\" /CONDITION isB class EQ \"b\" "
      "/INCLUDE isA /REFORMAT rest, class /INCLUDE isB /REFORMAT class "
      "/OUTFILE " + dir_ + "/one.txt STREAM LF "
      "/OUTFILE " + dir_ + "/two.txt STREAM LF /OMIT isA";
  const std::string byGroup =
      "grep '^[ab]' in.txt | awk '/^a/{print substr($0,2,5) \"a\"} /^b/{print \"b\"}'";
  const std::string one = shell(byGroup);
  const std::string two = shell(byGroup + " | grep -v 'a$'");
  ASSERT_EQ(setup(task), 0) << varn_get_error_number();
  releaseAll(lines);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(readFile("one.txt") == one) << "first target differs";
  EXPECT_TRUE(readFile("two.txt") == two) << "second target differs";
}

// A copy's records from the caller's input routine into a file or to the fetch, and released
// into a file with the caller's fetch beside it: each laid out by the task's group that took it,
// in input order (a group's keys order nothing in a copy), in memory and through sortwork,
// against awk. (A copy cannot fetch what it is released alone: 362.)
TEST_F(FetchedTargetSelection, RoutineAndFetchedRecordsOfACopyAreReformattedByTheirGroups) {
  const std::vector<std::string> lines = numberedLines(120000, 41, 3);
  fetchSelRecords = &lines;
  const std::string head =
      "/COPY /HIDEOUTFILESFROMSETTARGET /INPROCEDURE 20 /FIELDS class 1 CHARACTER 1, "
      "number 2 CHARACTER 5 /CONDITION isA class EQ \"a\" /CONDITION isB class EQ \"b\" "
      "/INCLUDE isA /REFORMAT number, class /INCLUDE isB /KEYS number DESCENDING "
      "/REFORMAT class, number /INCLUDE ALL ";
  const std::string expected = shell(
      "awk '/^a/{print substr($0,2,5) \"a\"; next} /^b/{print \"b\" substr($0,2,5); next} "
      "{print}' in.txt");
  const std::string work = "/MEMORY 1 MEGABYTES /WORKSPACE " + dir_ + " ";
  const std::string file = "/OUTFILE " + dir_ + "/out.txt STREAM LF ";
  struct Case {
    const char* what;
    std::string memory;
    bool routine;  // else released
    bool written;  // into out.txt
    bool fetched;
  };
  const Case cases[] = {
      {"routine into a file", "", true, true, false},
      {"routine into a file through sortwork", work, true, true, false},
      {"routine to the fetch", "", true, false, true},
      {"released into a file and fetched", "", false, true, true},
      {"released into a file and fetched through sortwork", work, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((dir_ + "/out.txt").c_str());
    fetchSelNext = 0;
    const std::string targets =
        (c.written ? file : std::string()) + (c.fetched ? "/OUTPROCEDURE" : "");
    ASSERT_EQ(setup(c.memory + head + targets,
                    c.routine ? reinterpret_cast<void*>(&fetchSelGive) : nullptr),
              0)
        << varn_get_error_number();
    if (!c.routine) {
      releaseAll(lines);
      if (HasFatalFailure()) return;
    }
    if (c.fetched) {
      const std::string got = fetchAll();
      EXPECT_EQ(got.size(), expected.size());
      EXPECT_TRUE(got == expected) << "fetched records differ";
    }
    endAllInvocations();
    if (c.written) EXPECT_TRUE(readFile("out.txt") == expected) << "file target differs";
  }
}


// A copy's records of files fetched by the caller, each laid out by the task's group that took it
// (a catch-all group's as they are), after the target's own group, with whole and small reads,
// against awk.
TEST_F(FetchedTargetSelection, CopiedFileRecordsAreLaidOutByTheirGroupsForTheCaller) {
  sortedFile("a", 12000, 8);
  const std::string task =
      "/COPY /FIELDS key 1 CHARACTER 3, class 4 CHARACTER 1 /CONDITION isA class EQ \"a\" "
      "/CONDITION isB class EQ \"b\" /CONDITION isD class EQ \"d\" /INFILE " + dir_ +
      "/a.raw STREAM LF /OMIT isD /INCLUDE isA /REFORMAT key /INCLUDE isB /REFORMAT class, key "
      "/INCLUDE ALL ";
  const std::string a = "/^...a/{print substr($0,1,3)} ";
  const std::string b = "/^...b/{print substr($0,4,1) substr($0,1,3)} ";
  const std::string rest = "/^...c/{print}' a.raw";
  struct Case {
    std::string target;
    std::string oracle;
  };
  const Case cases[] = {
      {"/OUTPROCEDURE", "awk '" + a + b + rest},
      {"/OUTPROCEDURE /OMIT isB", "awk '" + a + rest},
  };
  for (const char* read : {"", "1"}) {
    if (*read != '\0') setenv("VARNHOLT_MBUFF_SIZE", read, 1);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("VARNHOLT_MBUFF_SIZE=") + read + " " + c.target);
      const std::string expected = shell(c.oracle);
      ASSERT_EQ(setup(task + c.target), 0) << varn_get_error_number();
      EXPECT_TRUE(fetchAll() == expected);
      endAllInvocations();
    }
  }
}

// A merge's records fetched by the caller, each laid out by the task's group that took it, in the
// merged order, against GNU sort's stable merge and awk.
TEST_F(FetchedTargetSelection, MergedRecordsAreLaidOutByTheirGroupsForTheCaller) {
  std::string inputs;
  const std::string files = mergedFiles(&inputs);
  const std::string task =
      "/MERGE /KEYS 1 CHARACTER 3 /FIELDS key 1 CHARACTER 3, class 4 CHARACTER 1 "
      "/CONDITION isC class EQ \"c\" /INCLUDE isC /REFORMAT class, key /INCLUDE ALL "
      "/OUTPROCEDURE" + inputs;
  const std::string expected =
      shell("LC_ALL=C sort -m -s -k1.1,1.3 " + files +
            " | awk '/^...c/{print substr($0,4,1) substr($0,1,3); next} {print}'");
  ASSERT_EQ(setup(task), 0) << varn_get_error_number();
  EXPECT_TRUE(fetchAll() == expected);
}


// The records handed to the caller carry no source: an ALIAS test in the fetched target's own
// groups stops the run with 1402 (error 2402) rather than reading every record as the first
// source's, in a sort, a merge and a copy of files.
// A condition of the fetched target that tests a record's source (ALIAS) takes the records of
// that source: a sort in memory and through sortwork, a merge and a copy, each record carrying
// its source's number to the fetch.
TEST_F(FetchedTargetSelection, AnAliasTestOfTheFetchedTargetTakesItsSourcesRecords) {
  const std::string inputs = " /INFILE " + sortedFile("a", 20000, 5) + " ALIAS one STREAM LF" +
                             " /INFILE " + sortedFile("b", 20000, 6) + " ALIAS two STREAM LF";
  const std::string sortwork = "/MEMORY 1 MEGABYTES /WORKSPACE " + dir_ + " ";
  const std::string runs[] = {"/KEYS 1 CHARACTER 3", sortwork + "/KEYS 1 CHARACTER 3",
                              "/MERGE /KEYS 1 CHARACTER 3", "/COPY"};
  struct Test {
    const char* condition;
    const char* file;  // each input is sorted already: the records kept, in order
  };
  const Test tests[] = {{"ALIAS EQ two", "b.txt"}, {"ALIAS NE two", "a.txt"}};
  for (const std::string& run : runs) {
    for (const Test& t : tests) {
      SCOPED_TRACE(run + ", " + t.condition);
      ASSERT_EQ(setup(run + inputs + " /CONDITION picked " + t.condition +
                      " /OUTPROCEDURE /INCLUDE picked"),
                0)
          << varn_get_error_number();
      EXPECT_TRUE(fetchAll() == readFile(t.file)) << "the fetched records differ";
      endAllInvocations();
    }
  }
}

// A sort with file targets and a target the caller fetches from writes the files and hands the
// caller the same sorted records through its own groups: from a file in one load and beyond
// memory, with the fetched target first or last, summarised, and from records the caller
// released; the files and the fetched records against GNU sort, grep and head.
TEST_F(FetchedTargetSelection, FilesAndTheCallersTargetBothTakeTheSortedRecords) {
  std::mt19937 rng(44);
  std::vector<std::string> lines;
  for (int r = 0; r < 120000; ++r) {
    lines.push_back(static_cast<char>('a' + rng() % 4) + std::to_string(rng() % 50000) + "-" +
                    std::to_string(r) + std::string(rng() % 30, 'z'));
  }
  writeLines(lines);
  const std::string sorted = "LC_ALL=C sort -s -k1.1,1.6 in.txt";
  // Files hidden from the caller's set-target calls may stand beside the caller's target.
  const std::string head = "/HIDEOUTFILESFROMSETTARGET /FIELDS class 1 CHARACTER 1 "
                           "/KEYS 1 CHARACTER 6 /CONDITION isC class EQ \"c\" ";
  const std::string input = "/INFILE " + dir_ + "/in.txt STREAM LF ";
  const std::string out = "/OUTFILE " + dir_ + "/out.txt STREAM LF ";
  struct Case {
    std::string task;
    std::string file;     // the file target's oracle
    std::string fetched;  // the fetched records' oracle
    bool released;
  };
  const Case cases[] = {
      {input + out + "/OUTPROCEDURE", sorted, sorted, false},
      {"/MEMORY 1 MEGABYTES " + input + out + "/OUTPROCEDURE", sorted, sorted, false},
      {"/MEMORY 1 MEGABYTES " + input + "/OUTPROCEDURE /INCLUDE isC " + out + "/OMIT isC",
       sorted + " | grep -v '^c'", sorted + " | grep '^c'", false},
      {"/OUTRECORDCOUNT 700 " + input + out + "/OUTPROCEDURE /OMIT isC",
       sorted + " | head -n 700", sorted + " | grep -v '^c' | head -n 700", false},
      {"/SUMMARIZE /MEMORY 1 MEGABYTES " + input + out + "/OUTPROCEDURE",
       "LC_ALL=C sort -s -u -k1.1,1.6 in.txt", "LC_ALL=C sort -s -u -k1.1,1.6 in.txt", false},
      {"/INPROCEDURE 50 " + out + "/OUTPROCEDURE /INCLUDE isC", sorted,
       sorted + " | grep '^c'", true},
      {"/MEMORY 1 MEGABYTES /INPROCEDURE 50 " + out + "/OUTPROCEDURE", sorted, sorted, true},
  };
  for (const Case& c : cases) {
    expectFileAndFetch(head + c.task, c.file, c.fetched, c.released ? &lines : nullptr);
    if (HasFatalFailure()) return;
  }
}

// A merge and a copy with file targets beside the caller's target: the file and the fetched
// records are the merged (or copied) records, each through its own groups, against GNU sort's
// stable merge, cat and grep.
TEST_F(FetchedTargetSelection, MergesAndCopiesHandTheCallerTheRecordsBesideTheirFiles) {
  std::string inputs;
  const std::string files = mergedFiles(&inputs);
  const std::string merged = "LC_ALL=C sort -m -s -k1.1,1.3 " + files;
  const std::string copied = "cat " + files;
  const std::string head = "/HIDEOUTFILESFROMSETTARGET /FIELDS class 4 CHARACTER 1 "
                           "/CONDITION isC class EQ \"c\" ";
  const std::string out = " /OUTFILE " + dir_ + "/out.txt STREAM LF ";
  struct Case {
    std::string task;
    std::string file;
    std::string fetched;
  };
  const Case cases[] = {
      {"/MERGE /KEYS 1 CHARACTER 3" + inputs + out + "/OUTPROCEDURE", merged, merged},
      {"/MERGE /KEYS 1 CHARACTER 3" + inputs + " /OUTPROCEDURE /INCLUDE isC" + out,
       merged, merged + " | grep '^...c'"},
      {"/COPY" + inputs + out + "/OMIT isC /OUTPROCEDURE", copied + " | grep -v '^...c'",
       copied},
  };
  for (const Case& c : cases) expectFileAndFetch(head + c.task, c.file, c.fetched);
}

// The last stage of a multi-process run ("Phase3Processor", a role read once per process, so
// each role runs in a fresh process) writes its file targets and hands the caller's target the
// same sorted records through its own groups, as a run of one process does: in one load and
// through sortwork, with the selections split between them, from released records, laid out
// by the fetched target's reformat, and in a merge and a copy; against GNU sort, grep and awk.
// A stage that hands its records on to the next stage ("Sorter") writes them to its stage
// output, and neither its file nor the caller's target takes any.
TEST_F(FetchedTargetSelection, TheLastStageOfAMultiProcessRunHandsTheCallerItsSortedRecords) {
  std::mt19937 rng(47);
  std::vector<std::string> lines;
  for (int r = 0; r < 80000; ++r) {
    lines.push_back(static_cast<char>('a' + rng() % 4) + std::to_string(rng() % 50000) + "-" +
                    std::to_string(r) + std::string(rng() % 20, 'z'));
  }
  writeLines(lines);
  const std::string sorted = "LC_ALL=C sort -s -k1.1,1.6 in.txt";
  const std::string head = "/HIDEOUTFILESFROMSETTARGET /FIELDS class 1 CHARACTER 1, "
                           "number 2 CHARACTER 5 /KEYS 1 CHARACTER 6 "
                           "/CONDITION isC class EQ \"c\" ";
  const std::string input = "/INFILE " + dir_ + "/in.txt STREAM LF ";
  const std::string out = "/OUTFILE " + dir_ + "/out.txt STREAM LF ";
  struct Case {
    std::string task;
    std::string file;     // the file target's oracle
    std::string fetched;  // the fetched records' oracle
    bool released;
  };
  const Case cases[] = {
      {input + out + "/OUTPROCEDURE", sorted, sorted, false},
      {"/MEMORY 1 MEGABYTES " + input + out + "/OUTPROCEDURE", sorted, sorted, false},
      {"/MEMORY 1 MEGABYTES " + input + "/OUTPROCEDURE /INCLUDE isC " + out + "/OMIT isC",
       sorted + " | grep -v '^c'", sorted + " | grep '^c'", false},
      {input + out + "/OUTPROCEDURE /INCLUDE isC /REFORMAT number, class", sorted,
       sorted + " | grep '^c' | awk '{print substr($0,2,5) substr($0,1,1)}'", false},
      {"/MEMORY 1 MEGABYTES /INPROCEDURE 50 " + out + "/OUTPROCEDURE /OMIT isC", sorted,
       sorted + " | grep -v '^c'", true},
  };
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("MPP_TYPE", "Phase3Processor", 1);
        for (const Case& c : cases) {
          expectFileAndFetch(head + c.task, c.file, c.fetched, c.released ? &lines : nullptr);
          if (HasFatalFailure()) break;
        }
        // A merge and a copy of that mix take the sort's road.
        std::string inputs;
        const std::string files = mergedFiles(&inputs);
        const std::string merged = "LC_ALL=C sort -m -s -k1.1,1.3 " + files;
        const std::string mixHead = "/HIDEOUTFILESFROMSETTARGET /FIELDS class 4 CHARACTER 1 "
                                    "/CONDITION isC class EQ \"c\" ";
        expectFileAndFetch(mixHead + "/MERGE /KEYS 1 CHARACTER 3" + inputs +
                               " /OUTPROCEDURE /INCLUDE isC " + out,
                           merged, merged + " | grep '^...c'");
        expectFileAndFetch(mixHead + "/COPY" + inputs + " " + out + "/OMIT isC /OUTPROCEDURE",
                           "cat " + files + " | grep -v '^...c'", "cat " + files);
        const bool failed = HasFailure();
        if (failed) std::fprintf(stderr, "%d %s\n", varn_get_error_number(), errorText().c_str());
        // The fresh process made a directory of its own and never reaches the tear-down.
        std::system(("rm -rf '" + dir_ + "'").c_str());
        std::exit(failed ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        const std::string stage = dir_ + "/stage.out";
        FILE* d = std::fopen(stage.c_str(), "wb");
        setenv("MPP_TYPE", "Sorter", 1);
        setenv("MPP_OUTPUT", ("1 " + std::to_string(fileno(d)) + " 0 ").c_str(), 1);
        bool failed = setup(head + input + out + "/OUTPROCEDURE") != 0;
        if (failed) std::fprintf(stderr, "%d %s\n", varn_get_error_number(), errorText().c_str());
        if (!failed) failed = !fetchAll().empty() || !readFile("out.txt").empty();
        endAllInvocations();
        std::fclose(d);
        // The stage output: every record behind its 2-byte length, in the sorted order.
        const std::string data = readFile("stage.out");
        std::string records;
        for (size_t at = 0; at + 2 <= data.size();) {
          const size_t n = static_cast<unsigned char>(data[at]) * 256u +
                           static_cast<unsigned char>(data[at + 1]);
          records += data.substr(at + 2, n) + "\n";
          at += 2 + n;
        }
        failed = failed || records != shell(sorted);
        std::system(("rm -rf '" + dir_ + "'").c_str());
        std::exit(failed ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// The records of the caller's input routine sorted into a file, in one load and through
// sortwork, with the task's groups, and beside a target the caller fetches from: against GNU
// sort and grep.
TEST_F(FetchedTargetSelection, RoutineRecordsOfASortAreWrittenIntoFiles) {
  std::mt19937 rng(45);
  std::vector<std::string> lines;
  for (int r = 0; r < 60000; ++r) {
    lines.push_back(static_cast<char>('a' + rng() % 4) + std::to_string(rng() % 9000) + "-" +
                    std::to_string(r));
  }
  writeLines(lines);
  fetchSelRecords = &lines;
  const std::string sorted = "LC_ALL=C sort -s -k1.1,1.5 in.txt";
  const std::string head = "/HIDEOUTFILESFROMSETTARGET /INPROCEDURE 20 /FIELDS class 1 "
                           "CHARACTER 1 /KEYS 1 CHARACTER 5 /CONDITION isC class EQ \"c\" ";
  const std::string out = "/OUTFILE " + dir_ + "/out.txt STREAM LF ";
  struct Case {
    std::string task;
    std::string file;
    std::string fetched;  // empty: nothing is fetched
  };
  const Case cases[] = {
      {out, sorted, ""},
      {"/MEMORY 1 MEGABYTES " + out, sorted, ""},
      {"/OMIT isC " + out, sorted + " | grep -v '^c'", ""},
      {"/MEMORY 1 MEGABYTES " + out + "/OUTPROCEDURE /INCLUDE isC", sorted,
       sorted + " | grep '^c'"},
  };
  for (const Case& c : cases) {
    fetchSelNext = 0;
    expectFileAndFetch(head + c.task, c.file, c.fetched, nullptr,
                       reinterpret_cast<void*>(&fetchSelGive));
  }
}

// A sort's records fetched through the target's /REFORMAT are laid out by it: read from a file
// (handed out after the merge), released in one load and beyond memory, and beside a file
// target that keeps the records whole; against GNU sort and awk.
TEST_F(FetchedTargetSelection, SortedRecordsAreLaidOutByTheFetchedTargetsReformat) {
  const std::vector<std::string> lines = numberedLines(50000, 46, 4);
  const std::string sorted = "LC_ALL=C sort -s -k1.2,1.6 in.txt";
  const std::string laidOut = sorted + " | awk '{print substr($0,2,5) substr($0,1,1)}'";
  const std::string head = "/HIDEOUTFILESFROMSETTARGET /FIELDS class 1 CHARACTER 1, "
                           "number 2 CHARACTER 5 /KEYS number /CONDITION isC class EQ \"c\" ";
  const std::string fetch = "/OUTPROCEDURE /REFORMAT number, class ";
  const std::string input = "/INFILE " + dir_ + "/in.txt STREAM LF ";
  const std::string out = "/OUTFILE " + dir_ + "/out.txt STREAM LF ";
  struct Case {
    std::string task;
    std::string fetched;
    bool released;
    bool file;  // a file target beside the caller's takes the sorted records whole
  };
  const Case cases[] = {
      {input + fetch, laidOut, false, false},
      {"/MEMORY 1 MEGABYTES " + input + fetch, laidOut, false, false},
      {"/INPROCEDURE 20 " + fetch, laidOut, true, false},
      {"/MEMORY 1 MEGABYTES /INPROCEDURE 20 " + fetch, laidOut, true, false},
      {input + out + "/OUTPROCEDURE /INCLUDE isC /REFORMAT number, class",
       sorted + " | grep '^c' | awk '{print substr($0,2,5) substr($0,1,1)}'", false, true},
  };
  const std::string whole = shell(sorted);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    const std::string fetched = shell(c.fetched);
    ASSERT_FALSE(fetched.empty());
    std::remove((dir_ + "/out.txt").c_str());
    ASSERT_EQ(setup(head + c.task), 0) << varn_get_error_number();
    if (c.released) releaseAll(lines);
    if (HasFatalFailure()) return;
    const std::string got = fetchAll();
    EXPECT_EQ(got.substr(0, 40), fetched.substr(0, 40));
    EXPECT_TRUE(got == fetched) << "fetched records differ";
    if (c.file) EXPECT_TRUE(readFile("out.txt") == whole) << "file target differs";
    endAllInvocations();
  }
}


// The target the caller fetches from writes its own field separator, as a file target with the
// same separator does: a reformat's delimited items and whole records are re-separated, in a
// copy (one by one, as record sets and as one set), a sort of one load, a sort through sortwork
// and a merge.
TEST_F(FetchedTargetSelection, FetchedRecordsCarryTheTargetsOwnSeparator) {
  std::mt19937 rng(44);
  std::string lines;
  for (int r = 0; r < 30000; ++r) {
    lines += std::to_string(rng() % 100000) + "," + std::string(1 + rng() % 6, 'a' + r % 26) +
             "," + std::to_string(r) + "\n";
  }
  std::ofstream(dir_ + "/in.csv") << lines;
  const std::string input = "/INFILE " + dir_ + "/in.csv STREAM LF ',' "
                            "/FIELDS n 1: CHARACTER, w 2: CHARACTER, r 3: CHARACTER ";
  struct Case {
    std::string task;
    std::string target;  // the target's statements after its name and separator
    std::string oracle;
    bool copy;  // the record sets are the copy's, else the sort's return
  };
  const std::string sorted = "LC_ALL=C sort -s -t, -k3,3 in.csv";
  const std::string laidOut = " | awk -F, '{print $2\";\"$3\";\"$1}'";
  const std::string mergedTwice = sorted + " > s.csv && LC_ALL=C sort -m -s -t, -k3,3 s.csv s.csv";
  const std::string merge = "/MERGE /INFILE " + dir_ + "/s.csv STREAM LF ',' /INFILE " + dir_ +
                            "/s.csv STREAM LF ',' /FIELDS n 1: CHARACTER, w 2: CHARACTER, "
                            "r 3: CHARACTER /KEYS r ";
  const Case cases[] = {
      {"/COPY " + input, "/REFORMAT r, n", "awk -F, '{print $3 \";\" $1}' in.csv", true},
      {"/COPY " + input, "", "tr , ';' < in.csv", true},
      {input + "/KEYS r", "/REFORMAT w, r, n", sorted + laidOut, false},
      {"/MEMORY 1 MEGABYTES " + input + "/KEYS r", "/REFORMAT w, r, n", sorted + laidOut, false},
      {input + "/KEYS r", "", sorted + " | tr , ';'", false},
      {"/MEMORY 1 MEGABYTES " + input + "/KEYS r", "", sorted + " | tr , ';'", false},
      // A merge of the sorted file (made by the oracle) with itself.
      {merge, "/REFORMAT w, r, n", mergedTwice + laidOut, false},
      {merge, "", mergedTwice + " | tr , ';'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task + c.target);
    const std::string expected = shell(c.oracle);
    ASSERT_FALSE(expected.empty());
    // The same target as a file: the oracle's form is the file target's too.
    std::remove((dir_ + "/out.csv").c_str());
    ASSERT_EQ(setup(c.task + "/OUTFILE " + dir_ + "/out.csv STREAM LF ';' " + c.target), 0)
        << varn_get_error_number();
    endAllInvocations();
    EXPECT_TRUE(readFile("out.csv") == expected) << "file target";
    ASSERT_EQ(setup(c.task + "/OUTPROCEDURE ';' " + c.target), 0) << varn_get_error_number();
    const std::string got = fetchAll();
    EXPECT_EQ(got.substr(0, 60), expected.substr(0, 60));
    EXPECT_TRUE(got == expected) << "fetched one by one";
    endAllInvocations();
    ASSERT_EQ(setup(c.task + "/OUTPROCEDURE ';' " + c.target), 0) << varn_get_error_number();
    ASSERT_EQ(vhinvocation_attach(&handle_), 42);
    const std::string sets = fetchedAsRecordSets(c.copy);
    EXPECT_EQ(sets.substr(0, 60), expected.substr(0, 60));
    EXPECT_TRUE(sets == expected) << "as record sets";
    endAllInvocations();
    ASSERT_EQ(setup(c.task + "/OUTPROCEDURE ';' " + c.target), 0) << varn_get_error_number();
    ASSERT_EQ(vhinvocation_attach(&handle_), 42);
    ReturnedRecordSet set{};
    int given = 0;
    ASSERT_EQ(raisedMessageNumber([&] {
                given = c.copy ? vhcopy_return_set(&set, 2) : vhsort_return_set(&set, 2, 0);
              }),
              0);
    ASSERT_EQ(given, 1);
    std::string whole;
    fetchSelCollect(&whole, &set);
    EXPECT_TRUE(whole == expected) << "as one set (mode 2)";
    endAllInvocations();
  }
}

// Records of inputs that declare their own delimiters (';', ',' with quoted fields, '|'), fetched
// by the caller through a reformat of their delimited fields, read each record's fields by its
// own input's delimiters, as python3's csv module and split read each file: a copy, a sort in
// memory and through sortwork, and a merge, fetched one by one and as record sets. (The run used
// to stop with "not built".)
TEST_F(FetchedTargetSelection, FetchedRecordsOfInputsWithTheirOwnDelimitersAreLaidOutByThem) {
  std::ofstream(dir_ + "/gen.py") << kMixedGenerator;
  shell("python3 gen.py 8000");
  const auto inputs = [&](const std::string& suffix) {
    return "/INFILE " + dir_ + "/a" + suffix + " STREAM LF FIELDSEPARATOR \";\" /INFILE " + dir_ +
           "/b" + suffix + " STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"' /INFILE " + dir_ +
           "/c" + suffix + " STREAM LF FIELDSEPARATOR \"|\" /FIELDS f1 1:, f2 2:, f3 3: "
           "/DERIVEDFIELD c1 f1 12 CHARACTER /DERIVEDFIELD c2 f2 12 CHARACTER "
           "/DERIVEDFIELD c3 f3 12 CHARACTER /DERIVEDFIELD bar \"|\" 1 CHARACTER ";
  };
  const std::string target = "/OUTPROCEDURE /REFORMAT c3, bar, c1, bar, c2";
  const std::string sortwork = "/MEMORY 1 MEGABYTES /WORKSPACE " + dir_ + " ";
  struct Case {
    std::string task;
    const char* oracle;
    bool copy;  // the record sets are the copy's, else the sort's return
  };
  const Case cases[] = {
      {"/COPY " + inputs(".csv"), "want.txt", true},
      {inputs(".csv") + "/KEYS f2 ", "sorted.txt", false},
      {sortwork + inputs(".csv") + "/KEYS f2 ", "sorted.txt", false},
      {"/MERGE " + inputs(".s.csv") + "/KEYS f2 ", "merged.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    const std::string expected = readFile(c.oracle);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(setup(c.task + target), 0) << varn_get_error_number() << errorText();
    const std::string got = fetchAll();
    EXPECT_EQ(got.substr(0, 80), expected.substr(0, 80));
    EXPECT_TRUE(got == expected) << "fetched one by one";
    endAllInvocations();
    ASSERT_EQ(setup(c.task + target), 0) << varn_get_error_number() << errorText();
    ASSERT_EQ(vhinvocation_attach(&handle_), 42);
    const std::string sets = fetchedAsRecordSets(c.copy);
    EXPECT_EQ(sets.substr(0, 80), expected.substr(0, 80));
    EXPECT_TRUE(sets == expected) << "as record sets";
    endAllInvocations();
  }
}

// Records of inputs whose separators and enclosing characters differ, fetched from a target with
// a separator of its own: a whole record takes that separator in place of its own input's (a
// separator inside quotes staying data), and a span of several delimited fields takes it
// between its fields, as python3's csv module and split read each file; a copy, a sort in memory
// and through sortwork, and a merge, fetched one by one and as record sets. (Each input's
// separators were kept.)
TEST_F(FetchedTargetSelection, FetchedRecordsOfInputsWithTheirOwnDelimitersTakeItsSeparator) {
  std::ofstream(dir_ + "/gen.py") << kMixedGenerator;
  shell("python3 gen.py 8000 '#'");
  const auto inputs = [&](const std::string& suffix) {
    return "/INFILE " + dir_ + "/a" + suffix + " STREAM LF FIELDSEPARATOR \";\" /INFILE " + dir_ +
           "/b" + suffix + " STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"' /INFILE " + dir_ +
           "/c" + suffix + " STREAM LF FIELDSEPARATOR \"|\" ";
  };
  const std::string fields = "/FIELDS f1 1:, f2 2:, r 2: - 3: ";
  const std::string whole = "/OUTPROCEDURE '#'";
  const std::string span = "/OUTPROCEDURE '#' /REFORMAT f1, r";
  const std::string sortwork = "/MEMORY 1 MEGABYTES /WORKSPACE " + dir_ + " ";
  struct Case {
    std::string task;
    std::string target;
    const char* oracle;
    bool copy;  // the record sets are the copy's, else the sort's return
  };
  const Case cases[] = {
      {"/COPY " + inputs(".csv"), whole, "whole.txt", true},
      {inputs(".csv") + fields + "/KEYS f2 ", whole, "whole_sorted.txt", false},
      {sortwork + inputs(".csv") + fields + "/KEYS f2 ", whole, "whole_sorted.txt", false},
      {"/MERGE " + inputs(".s.csv") + fields + "/KEYS f2 ", whole, "whole_merged.txt", false},
      {"/COPY " + inputs(".csv") + fields, span, "span.txt", true},
      {inputs(".csv") + fields + "/KEYS f2 ", span, "span_sorted.txt", false},
      {sortwork + inputs(".csv") + fields + "/KEYS f2 ", span, "span_sorted.txt", false},
      {"/MERGE " + inputs(".s.csv") + fields + "/KEYS f2 ", span, "span_merged.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task + c.target);
    const std::string expected = readFile(c.oracle);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(setup(c.task + c.target), 0) << varn_get_error_number() << errorText();
    const std::string got = fetchAll();
    EXPECT_EQ(got.substr(0, 80), expected.substr(0, 80));
    EXPECT_TRUE(got == expected) << "fetched one by one";
    endAllInvocations();
    ASSERT_EQ(setup(c.task + c.target), 0) << varn_get_error_number() << errorText();
    ASSERT_EQ(vhinvocation_attach(&handle_), 42);
    const std::string sets = fetchedAsRecordSets(c.copy);
    EXPECT_EQ(sets.substr(0, 80), expected.substr(0, 80));
    EXPECT_TRUE(sets == expected) << "as record sets";
    endAllInvocations();
  }
}

}  // namespace

// A copy's records from the caller's input routine to its fetch are laid out by the fetched
// target's own /REFORMAT (they were handed out as given), also of its own group, against awk;
// delimited ones by their delimited fields and a target's own separator.
TEST_F(FetchedTargetSelection, RoutineRecordsOfACopyAreLaidOutByTheFetchedTarget) {
  const std::vector<std::string> lines = numberedLines(20000, 47, 3);
  fetchSelRecords = &lines;
  const std::string head = "/COPY /INPROCEDURE 20 /FIELDS class 1 CHARACTER 1, "
                           "number 2 CHARACTER 5 /CONDITION isA class EQ \"a\" /OUTPROCEDURE ";
  struct Case {
    std::string target;
    std::string oracle;
  };
  const Case cases[] = {
      {"/REFORMAT number, class", "awk '{print substr($0,2,5) substr($0,1,1)}' in.txt"},
      {"/INCLUDE isA /REFORMAT class, number", "awk '/^a/{print substr($0,1,6)}' in.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string expected = shell(c.oracle);
    ASSERT_FALSE(expected.empty());
    fetchSelNext = 0;
    ASSERT_EQ(setup(head + c.target, reinterpret_cast<void*>(&fetchSelGive)), 0)
        << varn_get_error_number() << errorText();
    const std::string got = fetchAll();
    EXPECT_EQ(got.substr(0, 40), expected.substr(0, 40));
    EXPECT_TRUE(got == expected) << "fetched records differ";
    endAllInvocations();
  }
  // Delimited records: their fields are found by the source's separator, and a target's own
  // separator takes its place.
  const std::vector<std::string> delimitedLines = {"12,ab", "7,cd", ",e"};
  fetchSelRecords = &delimitedLines;
  const std::string delimited = "/COPY /INPROCEDURE 40 ',' /FIELDS n 1: CHARACTER, "
                                "w 2: CHARACTER ";
  const Case delimitedCases[] = {
      {"/OUTPROCEDURE /REFORMAT w, n", "ab12\ncd7\ne\n"},
      {"/OUTPROCEDURE ';'", "12;ab\n7;cd\n;e\n"},
      {"/OUTFILE " + dir_ + "/out.txt STREAM LF ';'", "12;ab\n7;cd\n;e\n"},
  };
  for (const Case& c : delimitedCases) {
    SCOPED_TRACE(c.target);
    fetchSelNext = 0;
    ASSERT_EQ(setup(delimited + c.target, reinterpret_cast<void*>(&fetchSelGive)), 0)
        << varn_get_error_number() << errorText();
    const bool fetched = c.target.find("/OUTPROCEDURE") != std::string::npos;
    const std::string got = fetched ? fetchAll() : std::string();
    endAllInvocations();
    EXPECT_EQ(fetched ? got : readFile("out.txt"), c.oracle);
  }
}

namespace {

// gen: for each line "n count separator order" of gen.txt, writes in<n>.txt of count delimited
// lines: a key of 6 letters from a small pool, a word, a field enclosed in double quotes that
// holds every separator of the tests (and doubled quotes), the line's number; in key order when
// the order is "key". check: for each line "n source target copies order columns" of check.txt,
// reads a target's records got<n>.txt as python3's csv reads them with the target's separator
// into got<n>.canon, and writes want<n>.txt: the records of in<n>.txt read with the source's
// separator, copies times over, in key order (stable) when asked, the columns asked; one record
// a line, fields apart by 0x1f.
const char kSeparatedRecords[] = R"(
import csv, random, sys
def gen(n, count, sep, order):
    random.seed(48 + int(n))
    keys = [''.join(random.choice('ABCDEFGH') for _ in range(6)) for _ in range(30)]
    pieces = ['ab', ',', ';', '|', ':', '"', 'c d', '']
    rows = []
    for r in range(int(count)):
        quoted = ''.join(random.choice(pieces) for _ in range(random.randint(0, 4)))
        rows.append([random.choice(keys), random.choice(['x', 'yy', 'zzz']),
                     '"' + quoted.replace('"', '""') + '"', str(r)])
    if order == 'key':
        rows.sort(key=lambda row: row[0])
    with open('in%s.txt' % n, 'w', newline='') as f:
        f.writelines(sep.join(row) + '\n' for row in rows)
def check(n, source, target, copies, order, columns):
    rows = list(csv.reader(open('in%s.txt' % n, newline=''), delimiter=source)) * int(copies)
    if order == 'key':
        rows.sort(key=lambda row: row[0])
    picked = range(4) if columns == 'all' else [int(c) for c in columns.split(',')]
    with open('want%s.txt' % n, 'w', newline='') as f:
        f.writelines('\x1f'.join(row[c] for c in picked) + '\n' for row in rows)
    got = list(csv.reader(open('got%s.txt' % n, newline=''), delimiter=target))
    with open('got%s.canon' % n, 'w', newline='') as f:
        f.writelines('\x1f'.join(row) + '\n' for row in got)
for line in open(sys.argv[1] + '.txt'):
    (gen if sys.argv[1] == 'gen' else check)(*line.split())
)";

}  // namespace

// Delimited records the calling program supplies take a target's own separator as records of a
// file source do: whole records are re-separated, separators inside enclosed fields staying
// data, and reformat items of delimited fields are found in them and written apart by the
// target's separator. Records of the caller's input routine and records released one by one
// (one source), in a copy and a sort, in one load and through sortwork, into files and to the
// fetch; a buffer the caller supplies beside a file (several sources) in a sort and a merge;
// against python3's csv module.
TEST_F(FetchedTargetSelection, SuppliedRecordsTakeTheTargetsOwnSeparator) {
  std::ofstream(dir_ + "/records.py") << kSeparatedRecords;
  const std::string fields =
      "/FIELDS k 1: CHARACTER, w 2: CHARACTER, q 3: CHARACTER, r 4: CHARACTER ";
  const std::string work = "/MEMORY 1 MEGABYTES /WORKSPACE " + dir_ + " ";
  const std::string file = "/OUTFILE " + dir_ + "/out.txt STREAM LF ";
  const std::string beside = "/HIDEOUTFILESFROMSETTARGET " + file;
  const std::string keys = "/KEYS 1 CHARACTER 6 ";
  enum Supply { kRoutine, kReleased, kBufferAndFile };
  struct Case {
    const char* what;
    std::string source;      // the separator of the records supplied
    std::string statements;  // the application, its keys and memory
    Supply supply;
    std::string targets;     // {} stands for the target's separator
    std::string target;      // the target's separator
    bool fetched;            // the records checked are fetched, else out.txt's
    const char* order;       // "key": sorted by k, stable
    const char* columns;     // the fields of each record checked
  };
  const Case cases[] = {
      {"routine copy into a file", ",", "/COPY ", kRoutine, file + "'{}'", ";", false, "in",
       "all"},
      {"routine copy to the fetch", ",", "/COPY ", kRoutine, "/OUTPROCEDURE '{}'", "|", true, "in",
       "all"},
      {"released copy into a file, fetched beside", "|", "/COPY ", kReleased,
       beside + "'{}' /OUTPROCEDURE '{}'", ",", true, "in", "all"},
      {"released copy into a file beside the fetch", "|", "/COPY ", kReleased,
       beside + "'{}' /OUTPROCEDURE '{}'", ",", false, "in", "all"},
      {"released sort to the fetch", ";", keys, kReleased, "/OUTPROCEDURE '{}'", ",", true, "key",
       "all"},
      {"released sort to the fetch through sortwork", ";", work + keys, kReleased,
       "/OUTPROCEDURE '{}'", ":", true, "key", "all"},
      {"released sort into a file through sortwork", ",", work + keys, kReleased, file + "'{}'",
       "|", false, "key", "all"},
      {"routine sort into a file", ":", keys, kRoutine, file + "'{}'", ";", false, "key", "all"},
      {"routine copy reformatted to the fetch", ",", "/COPY ", kRoutine,
       "/OUTPROCEDURE '{}' /REFORMAT r, k, w", ";", true, "in", "3,0,1"},
      {"released sort reformatted into a file through sortwork", "|", work + keys, kReleased,
       file + "'{}' /REFORMAT w, r", ",", false, "key", "1,3"},
      {"buffer and file sorted to the fetch", ",", keys, kBufferAndFile, "/OUTPROCEDURE '{}'",
       ";", true, "key", "all"},
      {"buffer and file merged into a file", ";", "/MERGE " + keys, kBufferAndFile,
       file + "'{}'", "|", false, "key", "all"},
  };
  // The inputs of every case first, then one check of them all (python3 starts slowly).
  const size_t count = sizeof cases / sizeof cases[0];
  std::string gen;
  std::string check;
  for (size_t n = 0; n < count; ++n) {
    const Case& c = cases[n];
    // Beyond a megabyte of memory where sortwork is asked for; in key order for a merge.
    const bool many = c.statements.find("/MEMORY") != std::string::npos;
    const bool merge = c.statements.find("/MERGE") != std::string::npos;
    gen += std::to_string(n) + (many ? " 60000 " : " 5000 ") + c.source +
           (merge ? " key\n" : " in\n");
    check += std::to_string(n) + " " + c.source + " " + c.target +
             (c.supply == kBufferAndFile ? " 2 " : " 1 ") + c.order + " " + c.columns + "\n";
  }
  std::ofstream(dir_ + "/gen.txt") << gen;
  std::ofstream(dir_ + "/check.txt") << check;
  ASSERT_EQ(std::system(("cd '" + dir_ + "' && python3 records.py gen").c_str()), 0);
  for (size_t n = 0; n < count; ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(c.what);
    const std::string input = "in" + std::to_string(n) + ".txt";
    const std::string supplied = readFile(input);
    std::vector<std::string> lines;
    {
      std::istringstream in(supplied);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    std::string targets = c.targets;
    for (size_t at; (at = targets.find("{}")) != std::string::npos;) {
      targets.replace(at, 2, c.target);
    }
    const std::string delimited = "FIELDSEPARATOR '" + c.source + "' ENCLOSEDBY '\"' ";
    const bool buffer = c.supply == kBufferAndFile;
    const std::string sources =
        buffer ? "/INBUFFER STREAM LF " + delimited + "/INFILE " + dir_ + "/" + input +
                     " STREAM LF " + delimited
               : "/INPROCEDURE 80 " + delimited;
    const std::string task = c.statements + sources + fields + targets;
    std::remove((dir_ + "/out.txt").c_str());
    fetchSelRecords = &lines;
    fetchSelNext = 0;
    handle_ = 0;
    int length = static_cast<int>(task.size());
    int bufferLength = static_cast<int>(supplied.size());
    ASSERT_EQ(varn_setup(task.data(), &length,
                         buffer ? const_cast<char*>(supplied.data()) : nullptr,
                         buffer ? &bufferLength : nullptr, nullptr, nullptr, nullptr, nullptr,
                         c.supply == kRoutine ? reinterpret_cast<void*>(&fetchSelGive) : nullptr,
                         &handle_),
              0)
        << varn_get_error_number() << errorText();
    if (c.supply == kReleased) releaseAll(lines);
    if (HasFatalFailure()) return;
    const std::string fetched = c.fetched ? fetchAll() : std::string();
    endAllInvocations();
    std::ofstream(dir_ + "/got" + std::to_string(n) + ".txt")
        << (c.fetched ? fetched : readFile("out.txt"));
  }
  ASSERT_EQ(std::system(("cd '" + dir_ + "' && python3 records.py check").c_str()), 0);
  for (size_t n = 0; n < count; ++n) {
    SCOPED_TRACE(cases[n].what);
    const std::string want = readFile("want" + std::to_string(n) + ".txt");
    const std::string got = readFile("got" + std::to_string(n) + ".canon");
    EXPECT_EQ(got.substr(0, 80), want.substr(0, 80));
    EXPECT_TRUE(got == want) << "records differ from python3's csv";
  }
}

// A /REFORMAT ahead of every target reshapes the records as they come in (an input reformat):
// the keys and the targets see the reshaped records. Records the caller releases or its input
// routine gives, fetched by the caller, are reshaped as GNU sort and awk make them; they were
// once handed out whole (a silent wrong result).
TEST_F(FetchedTargetSelection, SuppliedRecordsWithAnInputReformatAreReshaped) {
  const std::vector<std::string> lines = numberedLines(30000, 44, 4);
  const std::string fields = "/FIELDS class 1 CHARACTER 1, number 2 CHARACTER 5 ";
  const std::string reshape = "/REFORMAT number, class ";
  const std::string reshaped = "awk '{print substr($0,2,5) substr($0,1,1)}'";
  struct Case {
    const char* what;
    std::string task;
    bool routine;  // the records come from the input routine, else they are released
    std::string oracle;
  };
  const Case cases[] = {
      {"released, one load", "/INPROCEDURE 20 " + fields + reshape + "/KEYS number ", false,
       "LC_ALL=C sort -s -k1.2,1.6 in.txt | " + reshaped},
      {"released, through sortwork",
       "/MEMORY 1 MEGABYTES /WORKSPACE " + dir_ + " /INPROCEDURE 20 " + fields + reshape +
           "/KEYS number ",
       false, "LC_ALL=C sort -s -k1.2,1.6 in.txt | " + reshaped},
      {"routine, sorted", "/INPROCEDURE 20 " + fields + reshape + "/KEYS number DESCENDING ",
       true, "LC_ALL=C sort -s -r -k1.2,1.6 in.txt | " + reshaped},
      {"routine, copied", "/COPY /INPROCEDURE 20 " + fields + reshape, true,
       reshaped + " in.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string expected = shell(c.oracle);
    ASSERT_FALSE(expected.empty());
    fetchSelRecords = &lines;
    fetchSelNext = 0;
    const std::string task = c.task + "/OUTPROCEDURE";
    const int status = setup(task, c.routine ? reinterpret_cast<void*>(&fetchSelGive) : nullptr);
    ASSERT_EQ(status, 0) << errorText();
    if (!c.routine) releaseAll(lines);
    if (HasFatalFailure()) return;
    const std::string got = fetchAll();
    EXPECT_EQ(got.substr(0, 40), expected.substr(0, 40));
    EXPECT_TRUE(got == expected) << "fetched records differ from the oracle's";
    endAllInvocations();
  }
}
