// The sort application through the call interface: records the caller releases come back sorted,
// and what the caller sees at the end of the data, with a short buffer and in the statistics.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "talvane/varn.h"
#include "talvane/varn_records.h"
#include "talvane/varn_statistics.h"

namespace {

// Each test drives one invocation through handle_ in a fixed order: setup, release of the records,
// varn_release_end, then fetching. Tests that stop early or never end their invocation rely on
// TearDown to end it.
class CallerSort : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }

  // The text is passed with its length, and varn_setup stores the new invocation in handle_, which
  // the other helpers then use. With null for every routine, the records have to come through
  // release(). The status is returned unchecked so that each test asserts it itself.
  int setup(const std::string& text) {
    handle_ = 0;
    int length = static_cast<int>(text.size());
    return varn_setup(text.data(), &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, &handle_);
  }

  // A refused record stops this loop only: a fatal assertion in a helper returns from the helper,
  // and the calling test goes on.
  void release(const std::vector<std::string>& records) {
    for (const auto& r : records) {
      int length = static_cast<int>(r.size());
      ASSERT_EQ(varn_release_record(r.data(), &length, &handle_), 0) << r;
    }
  }

  // Every record up to the end of the data (status 2).
  std::vector<std::string> fetchAll() {
    std::vector<std::string> out;
    for (;;) {
      char buffer[512];
      // Reset in each round, because the call replaces the buffer size with the length of the
      // record it returned.
      int length = sizeof buffer;
      int status = varn_return_record(buffer, &length, &handle_);
      if (status == 2) break;
      EXPECT_EQ(status, 0);
      // An error that repeats would otherwise keep the loop running forever.
      if (status != 0) break;
      out.emplace_back(buffer, static_cast<size_t>(length));
    }
    return out;
  }

  // A refused query is recorded as a failure, but the test continues with whatever value holds,
  // initially 0.
  unsigned statistic(short id, short target = 1) {
    unsigned value = 0;
    EXPECT_EQ(varn_statistic(&id, &value, &target, &handle_), 0) << id;
    return value;
  }

  int handle_ = 0;
};

TEST_F(CallerSort, ReleasedRecordsComeBackInKeyOrderThenEndOfData) {
  ASSERT_EQ(setup("/INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 1"), 0);
  release({"c", "a", "b"});
  ASSERT_EQ(varn_release_end(&handle_), 0);
  EXPECT_EQ(fetchAll(), (std::vector<std::string>{"a", "b", "c"}));
  char buffer[8];
  int length = sizeof buffer;
  EXPECT_EQ(varn_return_record(buffer, &length, &handle_), 2) << "the end of data stays";
  EXPECT_EQ(length, 0);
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
  char buffer[16];
  // "abcdefg" sorts before "zzz" and has 7 bytes, so a length of 6 cuts off the "g". The rest is
  // not delivered later: the next fetch already gives "zzz".
  int length = 6;
  EXPECT_EQ(varn_return_record(buffer, &length, &handle_), 0) << "a warning does not fail";
  EXPECT_EQ(varn_get_error_number(), 1348);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "abcdef");
  EXPECT_EQ(fetchAll(), (std::vector<std::string>{"zzz"}));
}

TEST_F(CallerSort, StatisticsOfAFinishedSort) {
  ASSERT_EQ(setup("/INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 10"), 0);
  release({"cccccccccc", "aaaaaaaaaa", "bbbbbbbbbb"});
  ASSERT_EQ(varn_release_end(&handle_), 0);
  ASSERT_EQ(fetchAll().size(), 3u);
  EXPECT_EQ(statistic(1), 3u);
  // Three records of 10 bytes each make 30, on the input side here and for target 1 below.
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
  // A fixed seed and unsigned arithmetic that wraps give the same 3000 records in every run.
  // Lengths run from 1 to 20 and letters from a to d; the values are taken from bit 16 upwards
  // because the low bits of such a generator repeat quickly.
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
  // Closes the descriptor from mkstemp too, and flushes the records, which must be in the file
  // before sort reads it.
  std::fclose(file);
  FILE* gnu = popen(("LC_ALL=C sort -s " + std::string(input)).c_str(), "r");
  ASSERT_NE(gnu, nullptr);
  std::vector<std::string> expected;
  // The longest line is 20 letters, a line feed and the terminator, so each fgets reads one whole
  // line.
  char line[64];
  while (std::fgets(line, sizeof line, gnu) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    expected.push_back(text);
  }
  pclose(gnu);
  std::remove(input);
  // Records that compare equal are identical here, so their input order cannot affect the
  // comparison.
  EXPECT_EQ(sorted, expected);
  EXPECT_EQ(statistic(1), records.size());
}

}  // namespace

// ---- records given by the caller's input routine ----------------------------------------------

struct RoutineScript {
  std::vector<std::string> records;
  int endAnswer = 3;
  size_t next = 0;
  int calls = 0;
};
// The routine has no parameter through which the test passes its script, so it finds it here. It
// must be set before varn_setup, which already calls the routine.
RoutineScript* g_script = nullptr;

// On entry *length is the room in the buffer; on return it is the size of the record copied there.
// Answer 0 delivers a record, and once the script is used up every call gives endAnswer without
// touching the buffer.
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
    const std::string text = "/INPROCEDURE 10 /OUTPROCEDURE /KEYS 1 CHARACTER 2";
    int length = static_cast<int>(text.size());
    handle_ = 0;
    const int status = varn_setup(text.data(), &length, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, reinterpret_cast<void*>(&scriptedInput),
                                  &handle_);
    EXPECT_EQ(status, c.status) << varn_get_error_number();
    if (c.status != 0) {
      EXPECT_EQ(varn_get_error_number(), c.errorNumber);
    } else {
      // The call that answers 3 counts as well: two records take three calls, and no records take
      // one. The count is complete before anything is fetched, so setup has read all the input.
      EXPECT_EQ(script.calls, static_cast<int>(c.records.size()) + 1);
      EXPECT_EQ(fetchAll(), c.sorted);
      EXPECT_EQ(statistic(1), c.records.size());
    }
    // TearDown runs only after the last case, while script is gone at the end of each round, so
    // the invocation is ended here.
    varn_end(&handle_);
    g_script = nullptr;
  }
}
