// The copy application through the call interface: records of the caller's input routine come
// back in their order, a short buffer gets the record's first bytes with warning 348, and the end
// of the data stays the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "talvane/varn.h"
#include "talvane/varn_records.h"
#include "talvane/varn_statistics.h"

namespace {

// Feeds records from a vector to a copy through an input routine and takes them back one call at a
// time. The routine reaches its data through these two globals, which setup points at the test's
// vector and rewinds before it starts the invocation. The handle that setup passes on is then used
// for each record and statistic call.
std::vector<std::string>* g_records = nullptr;
size_t g_next = 0;

// Answers 0 with one record copied and its length set, or 3 once the vector is used up. The copy
// does not look at the room in buffer, so a test's records must fit the length its /INPROCEDURE
// names.
int giveRecords(int*, char* buffer, int* length, int*) {
  if (g_next >= g_records->size()) return 3;
  const std::string& r = (*g_records)[g_next++];
  std::memcpy(buffer, r.data(), r.size());
  *length = static_cast<int>(r.size());
  return 0;
}

class CallerCopy : public ::testing::Test {
 protected:
  void TearDown() override {
    endAllInvocations();
    g_records = nullptr;
  }

  int setup(std::vector<std::string>* records, const std::string& text) {
    g_records = records;
    g_next = 0;
    handle_ = 0;
    int length = static_cast<int>(text.size());
    return varn_setup(text.data(), &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      reinterpret_cast<void*>(&giveRecords), &handle_);
  }

  int handle_ = 0;
};

TEST_F(CallerCopy, RoutineRecordsComeBackInTheirOrder) {
  std::vector<std::string> records;
  // As 3001 is prime, the 3000 numbers all differ, and they start 0, 1917, 833, so a copy that
  // sorted or dropped records would not match.
  for (int i = 0; i < 3000; ++i) records.push_back(std::to_string((i * 7919) % 3001) + "-rec");
  ASSERT_EQ(setup(&records, "/COPY /INPROCEDURE 40 /OUTPROCEDURE"), 0)
      << varn_get_error_number();
  std::vector<std::string> got;
  for (;;) {
    char buffer[64];
    // The length carries the buffer's room in and the record's length out, so it must be set again
    // before each call.
    int length = sizeof buffer;
    const int status = varn_return_record(buffer, &length, &handle_);
    if (status == 2) break;
    ASSERT_EQ(status, 0);
    got.emplace_back(buffer, static_cast<size_t>(length));
  }
  EXPECT_EQ(got, records);
  short id = 1;
  short target = 1;
  unsigned value = 0;
  ASSERT_EQ(varn_statistic(&id, &value, &target, &handle_), 0);
  EXPECT_EQ(value, 3000u);
}

TEST_F(CallerCopy, AShortBufferGetsTheFirstBytesAndTheEndStays) {
  std::vector<std::string> records = {"abcdefghijkl", "xy"};
  ASSERT_EQ(setup(&records, "/COPY /INPROCEDURE 20 /OUTPROCEDURE"), 0)
      << varn_get_error_number();
  char buffer[16] = {};
  // Ten is less than both the array's 16 bytes and the record's 12, so "kl" is cut off.
  int length = 10;
  EXPECT_EQ(varn_return_record(buffer, &length, &handle_), 0);
  // The call itself answers 0; the warning shows only in the error number, here 1348.
  EXPECT_EQ(varn_get_error_number(), 1348);
  char text[512];
  int textLength = sizeof text;
  varn_get_error_message(text, &textLength);
  const std::string message(text, static_cast<size_t>(textLength > 0 ? textLength : 0));
  EXPECT_NE(message.find("buffer (10) for record 1 is smaller than target record (12)"),
            std::string::npos)
      << message;
  EXPECT_EQ(length, 10);
  EXPECT_EQ(std::string(buffer, 10), "abcdefghij");
  length = sizeof buffer;
  // The next call moves on to the second record; the two bytes cut off are not delivered late.
  EXPECT_EQ(varn_return_record(buffer, &length, &handle_), 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "xy");
  for (int again = 0; again < 2; ++again) {
    length = sizeof buffer;
    EXPECT_EQ(varn_return_record(buffer, &length, &handle_), 2);
    EXPECT_EQ(length, 0);
  }
}

}  // namespace
