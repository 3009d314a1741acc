// The copy application through the call interface: records of the caller's input routine and of
// files come back in their order, a short buffer gets the record's first bytes with warning 348,
// the end of the data stays the end, and records the caller releases reach a file as released.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/api/vhinvoc.h"
#include "engine/tasks/tests/CallerFetch.h"
#include "engine/sort/tests/TestFiles.h"
#include "engine/tasks/vhcca.h"
#include "engine/tasks/vhrat2rs.h"

namespace {

std::vector<std::string>* g_records = nullptr;
size_t g_next = 0;

int giveRecords(int*, char* buffer, int* length, int*) {
  if (g_next >= g_records->size()) return 3;
  const std::string& r = (*g_records)[g_next++];
  std::memcpy(buffer, r.data(), r.size());
  *length = static_cast<int>(r.size());
  return 0;
}

class CallerCopy : public CallerFetchTest {
 protected:
  void TearDown() override {
    CallerFetchTest::TearDown();
    g_records = nullptr;
  }

  // Sets up the task with the input routine that hands out the records.
  int setup(std::vector<std::string>* records, const std::string& text) {
    g_records = records;
    g_next = 0;
    return CallerFetchTest::setup(text, reinterpret_cast<void*>(&giveRecords));
  }
};

TEST_F(CallerCopy, RoutineRecordsComeBackInTheirOrder) {
  std::vector<std::string> records;
  for (int i = 0; i < 3000; ++i) records.push_back(std::to_string((i * 7919) % 3001) + "-rec");
  ASSERT_EQ(setup(&records, "/COPY /INPROCEDURE 40 /OUTPROCEDURE"), 0)
      << varn_get_error_number();
  EXPECT_EQ(fetchAll(), records);
  EXPECT_EQ(statistic(1), 3000u);
}

TEST_F(CallerCopy, RoutineRecordsPassTheTasksSelectionInTheirOrder) {
  std::vector<std::string> records = {"b2", "a1", "  ", "c3", "a4", "b5", "a6"};
  struct Case {
    const char* statements;
    std::vector<std::string> expected;  // what grep keeps of the records
  };
  const Case cases[] = {
      {"/FIELDS class 1 CHARACTER 1 /CONDITION isA class EQ \"a\" /INCLUDE isA",
       {"a1", "a4", "a6"}},
      {"/SKIPBLANK", {"b2", "a1", "c3", "a4", "b5", "a6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements);
    ASSERT_EQ(setup(&records, std::string("/COPY /INPROCEDURE 10 ") + c.statements + " /OUTPROCEDURE"),
              0)
        << varn_get_error_number();
    EXPECT_EQ(fetchAll(), c.expected);
    endAllInvocations();
  }
}

// Under the task's input reformat the routine's records come back reshaped in their order:
// the kept fields in the list's order, numbered as the routine gave them (before the task's
// group selects), as awk makes them of the same lines; fetched, and written to a file.
TEST_F(CallerCopy, RoutineRecordsAreReshapedByTheInputReformatInTheirOrder) {
  char work[] = "/tmp/tlv_copy_irfXXXXXX";
  ASSERT_NE(mkdtemp(work), nullptr);
  const std::string dir = work;
  std::vector<std::string> records;
  unsigned seed = 5502;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string name;
    for (int k = 0; k < 6; ++k) name += static_cast<char>('A' + next(3));
    char number[8];
    std::snprintf(number, sizeof number, "%05u", next(100000));
    std::string tail;
    for (int k = 0; k < 4; ++k) tail += static_cast<char>('a' + next(26));
    records.push_back(name + " " + number + " " + tail);
  }
  writeFile(dir + "/in.txt", lines(records));
  ASSERT_EQ(std::system(("cd '" + dir + "' && awk '{printf \"%s%010d%s\\n\", substr($0,14,4), "
                         "NR, substr($0,1,6)}' in.txt | awk 'substr($0,1,4) >= \"m\"' > want")
                            .c_str()),
            0);
  const std::string want = readFile(dir + "/want");
  EXPECT_GT(want.size(), 100000u);
  const std::string task =
      "/COPY /INPROCEDURE 20 /FIELDS name 1 CHARACTER 6, number 8 CHARACTER 5, tail 14 "
      "CHARACTER 4 /CONDITION late tail GE \"m\" /REFORMAT tail, RECORDNUMBER, name "
      "/INCLUDE late ";
  for (const std::string& target : {std::string("/OUTPROCEDURE"),
                                    "/OUTFILE " + dir + "/out.txt STREAM LF"}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(setup(&records, task + target), 0)
        << varn_get_error_number() << " " << lastMessage();
    const std::string fetched = target == "/OUTPROCEDURE" ? lines(fetchAll()) : "";
    endAllInvocations();
    const std::string got = target == "/OUTPROCEDURE" ? fetched : readFile(dir + "/out.txt");
    EXPECT_TRUE(got == want) << "output differs";
  }
  std::system(("rm -rf " + dir).c_str());
}

TEST_F(CallerCopy, AShortBufferGetsTheFirstBytesAndTheEndStays) {
  std::vector<std::string> records = {"abcdefghijkl", "xy"};
  ASSERT_EQ(setup(&records, "/COPY /INPROCEDURE 20 /OUTPROCEDURE"), 0)
      << varn_get_error_number();
  EXPECT_EQ(fetchIntoShortBuffer(10, 1, 12), "abcdefghij");
  EXPECT_EQ(fetchAll(), std::vector<std::string>{"xy"});
  expectEndOfDataStays();
}

// Files the copy reads itself: fetched by the caller, or written from released records.
class FileCopy : public CallerFetchFilesTest {};

TEST_F(FileCopy, FileRecordsAreFetchedInTheirOrderAcrossInputs) {
  std::vector<std::string> expected;
  std::ofstream a(dir_ + "/a.txt");
  std::ofstream b(dir_ + "/b.txt");
  for (int i = 0; i < 30000; ++i) {
    const std::string r = std::to_string((i * 7919) % 30011) + std::string(i % 50, 'r');
    (i < 20000 ? a : b) << r << '\n';
    expected.push_back(r);
  }
  a.close();
  b.close();
  for (const char* read : {"", "1"}) {
    SCOPED_TRACE(std::string("VARNHOLT_MBUFF_SIZE=") + read);
    if (*read != '\0') setenv("VARNHOLT_MBUFF_SIZE", read, 1);
    ASSERT_EQ(setup("/COPY /OUTPROCEDURE /INFILE " + dir_ + "/a.txt STREAM LF /INFILE " + dir_ +
                    "/b.txt STREAM LF"),
              0)
        << varn_get_error_number();
    EXPECT_EQ(fetchAll(), expected);
    EXPECT_EQ(statistic(1), 30000u);
    EXPECT_EQ(statistic(5, 1), 30000u);
    endAllInvocations();
  }
}

TEST_F(FileCopy, AShortBufferForAFileRecordGives348AndTheEndAnswersNothing) {
  std::ofstream(dir_ + "/in.txt") << "abcdefghijkl\nxy\n";
  ASSERT_EQ(setup("/COPY /OUTPROCEDURE /INFILE " + dir_ + "/in.txt STREAM LF"), 0)
      << varn_get_error_number();
  EXPECT_EQ(fetchIntoShortBuffer(10, 1, 12), "abcdefghij");
  EXPECT_EQ(fetchAll(), std::vector<std::string>{"xy"});
  expectEndOfDataStays();
}

// The record number of warning 348 counts the records handed out before it, and a short buffer
// on the block's own return leaves the record for the next call.
TEST_F(FileCopy, TheShortBuffersRecordNumberCountsAndTheBlockReturnLeavesTheRecord) {
  std::ofstream(dir_ + "/in.txt") << "ab\ncd\nabcdefghijkl\nxy\n";
  ASSERT_EQ(setup("/COPY /OUTPROCEDURE /INFILE " + dir_ + "/in.txt STREAM LF"), 0)
      << varn_get_error_number();
  ASSERT_EQ(vhinvocation_attach(&handle_), 42);
  auto* c = static_cast<CopyControl*>(vhcopy_holder()->control);
  char buffer[16] = {};
  int length = sizeof buffer;
  EXPECT_EQ(vh_copy_return_record(buffer, &length, c), 1);  // no block read yet
  ASSERT_EQ(vh_copy_next_record(c, buffer, &length), 1);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "ab");
  length = sizeof buffer;
  ASSERT_EQ(vh_copy_return_record(buffer, &length, c), 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "cd");
  length = 10;
  EXPECT_EQ(vh_copy_return_record(buffer, &length, c), 1);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(fetchIntoShortBuffer(10, 3, 12), "abcdefghij");
  length = sizeof buffer;
  ASSERT_EQ(vh_copy_return_record(buffer, &length, c), 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "xy");
  EXPECT_EQ(vh_copy_next_record(c, buffer, &length), 0);
  EXPECT_EQ(length, 0);
  length = sizeof buffer;
  EXPECT_EQ(vh_copy_return_record(buffer, &length, c), 1);  // finished
  EXPECT_EQ(statistic(1), 4u);
}

// The records of each set handed on, and the sizes of the sets.
struct SetCollector {
  std::vector<std::string> records;
  std::vector<int32_t> counts;
};

void collectSet(void* target, ReturnedRecordSet* set) {
  auto* c = static_cast<SetCollector*>(target);
  c->counts.push_back(set->count);
  for (int32_t i = 0; i < set->count; ++i) {
    const auto* r = reinterpret_cast<const unsigned char*>(set->records[i]);
    const size_t n = set->variable != 0 ? r[set->dataOffset - 2] * 256u + r[set->dataOffset - 1]
                                        : set->fixedLength;
    c->records.emplace_back(reinterpret_cast<const char*>(r + set->dataOffset), n);
  }
}

TEST_F(FileCopy, FileRecordsAreHandedOnAsRecordSetsUntilAnEmptySetEndsThem) {
  std::vector<std::string> expected;
  {
    std::ofstream a(dir_ + "/a.txt");
    for (int i = 0; i < 20000; ++i) {
      expected.push_back(std::to_string(i * 31) + std::string(i % 40, 's'));
      a << expected.back() << '\n';
    }
  }
  setenv("VARNHOLT_MBUFF_SIZE", "1", 1);  // small blocks: many sets
  ASSERT_EQ(setup("/COPY /OUTPROCEDURE /INFILE " + dir_ + "/a.txt STREAM LF"), 0)
      << varn_get_error_number();
  ASSERT_EQ(vhinvocation_attach(&handle_), 42);
  SetCollector collector;
  int sets = 0;
  while (vh_copy_to_record_sets(collectSet, &collector) == 1) ++sets;
  EXPECT_EQ(collector.records, expected);
  EXPECT_GT(sets, 1);
  ASSERT_EQ(collector.counts.size(), static_cast<size_t>(sets) + 1);
  EXPECT_EQ(collector.counts.back(), 0);  // the end is an empty set
  for (int i = 0; i < sets; ++i) EXPECT_GT(collector.counts[static_cast<size_t>(i)], 0);
}

TEST_F(FileCopy, ReleasedRecordsReachTheFileInTheirOrder) {
  std::string expected;
  ASSERT_EQ(setup("/COPY /INPROCEDURE 120 /OUTFILE " + dir_ + "/out.txt STREAM LF"), 0)
      << varn_get_error_number();
  for (int i = 0; i < 40000; ++i) {
    // Enough bytes to fill the copy's block several times, and an empty record among them.
    const std::string r = i == 7 ? std::string() : std::to_string(i * 31 % 977) + std::string(i % 100, 'z');
    int length = static_cast<int>(r.size());
    ASSERT_EQ(varn_release_record(r.data(), &length, &handle_), 0) << i;
    expected += r + "\n";
  }
  ASSERT_EQ(varn_release_end(&handle_), 0) << varn_get_error_number();
  EXPECT_TRUE(readFile(dir_ + "/out.txt") == expected) << "the file differs from the records";
  EXPECT_EQ(statistic(1), 40000u);
  EXPECT_EQ(statistic(5, 1), 40000u);
}

TEST_F(FileCopy, ReleasedRecordsPassTheTasksSelectionOnTheWayToTheFile) {
  ASSERT_EQ(setup("/COPY /INPROCEDURE 10 /FIELDS class 1 CHARACTER 1 "
                  "/CONDITION isA class EQ \"a\" /OMIT isA /SKIPBLANK /OUTFILE " +
                  dir_ + "/out.txt STREAM LF"),
            0)
      << varn_get_error_number();
  for (const std::string& r : {"b2", "a1", "  ", "c3", "a4"}) {
    int length = static_cast<int>(r.size());
    ASSERT_EQ(varn_release_record(r.data(), &length, &handle_), 0) << r;
  }
  ASSERT_EQ(varn_release_end(&handle_), 0) << varn_get_error_number();
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "b2\nc3\n");
}

TEST_F(FileCopy, AReleasedRecordLongerThanTheInputsRecordsIs270) {
  ASSERT_EQ(setup("/COPY /INPROCEDURE 20 /OUTFILE " + dir_ + "/out.txt STREAM LF"), 0)
      << varn_get_error_number();
  const std::string fits(20, 'a');
  int length = 20;
  ASSERT_EQ(varn_release_record(fits.data(), &length, &handle_), 0);
  const std::string tooLong(21, 'x');
  length = 21;
  EXPECT_EQ(varn_release_record(tooLong.data(), &length, &handle_), -1);
  EXPECT_EQ(varn_get_error_number(), 1270);
}

// The task's memory limit reaches the run's plan as bytes; a limit beyond what 64 signed bits
// hold is the largest they hold, not an overflowed conversion.
TEST(RunPlanLimit, TheTasksLimitIsClampedToSigned64Bits) {
  struct Case {
    double limit;
    int64_t planned;
  };
  const Case cases[] = {
      {0, 0}, {-5, 0}, {4096, 4096}, {9.3e18, INT64_MAX}, {1e30, INT64_MAX},
  };
  for (const Case& c : cases) {
    RunPlan plan{};
    vh_run_plan_init(&plan, c.limit, 1);
    EXPECT_EQ(plan.memoryLimit, c.planned) << c.limit;
    EXPECT_EQ(plan.callerInvolved, 1);
  }
}

}  // namespace
