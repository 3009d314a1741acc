// The phase-1 average extension: its length, and the counts (beyond 32 bits) and sums it carries
// from one fold to the next.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/conversions/vhdtypes.h"
#include "engine/execution/vhAvgExt.h"
#include "engine/tasks/vhsum.h"

namespace TALVANE_UNITY_ID {

// Of these two kinds only kAverage takes room in the extension.
constexpr uint32_t kTotal = 2;
constexpr uint32_t kAverage = 6;

TEST(AverageExtension, TakesACountAndTheLongestValueOfEachAverage) {
  SummaryControl* summary = vhsmini_new_control();
  vhsmini_add_field(summary, kAverage, kTypeSignedInteger, 0, 8);
  // 8 bytes for the count and 8 for the integer sum.
  EXPECT_EQ(vhavgext_length(summary), 16);
  vhsmini_add_field(summary, kTotal, kTypeSignedInteger, 8, 8);  // not an average: no room
  EXPECT_EQ(vhavgext_length(summary), 16);
  // An edited numeric's sum varies in length: 2 more bytes for its length.
  SummaryField* edited = vhsmini_add_field(summary, kAverage, kTypeEditedNumeric, 16, 5);
  EXPECT_EQ(vhavgext_length(summary), 16 + 8 + 2 + edited->accumulatorLength);
}

TEST(AverageExtension, CarriesSumsAndCountsAndAnAbsentValueAsCountZero) {
  SummaryControl* from = vhsmini_new_control();
  SummaryField* integer = vhsmini_add_field(from, kAverage, kTypeSignedInteger, 0, 8);
  SummaryField* none = vhsmini_add_field(from, kAverage, kTypeSignedInteger, 8, 8);
  SummaryField* edited = vhsmini_add_field(from, kAverage, kTypeEditedNumeric, 16, 5);
  const int64_t sum = 30;
  // The accumulators are filled by hand, standing for the state after some values have been
  // folded.
  std::memcpy(integer->accumulated, &sum, 8);
  integer->accumulatedLength = 8;
  // More values than 32 bits count.
  integer->count = 5000000003.0;
  none->accumulatedPresent = 0;
  none->count = 0;
  const unsigned char decimal[] = {1, 0, 2, '1', '2', '5'};  // 12.5
  std::memcpy(edited->accumulated, decimal, sizeof decimal);
  edited->accumulatedLength = sizeof decimal;
  edited->count = 2;
  // Sized for the longest values, so the bytes written can be fewer.
  std::vector<unsigned char> buffer(static_cast<size_t>(vhavgext_length(from)));
  const int32_t written = vhavgext_write(buffer.data(), from);
  // The integer takes 16 bytes, the absent value only its 8-byte count, and the edited sum 8 + 2 +
  // 6, together 40.
  EXPECT_EQ(written, 16 + 8 + 8 + 2 + 6);
  // Writing sets the counts back to 0, so the next fold starts anew and counts nothing twice.
  EXPECT_EQ(integer->count, 0);
  EXPECT_EQ(edited->count, 0);

  // Gets the same fields in the same order: the 40 bytes hold counts, a length and sums, but
  // nothing that names a field.
  SummaryControl* to = vhsmini_new_control();
  SummaryField* integer2 = vhsmini_add_field(to, kAverage, kTypeSignedInteger, 0, 8);
  SummaryField* none2 = vhsmini_add_field(to, kAverage, kTypeSignedInteger, 8, 8);
  SummaryField* edited2 = vhsmini_add_field(to, kAverage, kTypeEditedNumeric, 16, 5);
  vhavgext_read(to, buffer.data(), written);
  int64_t read = 0;
  // What is read arrives as new values and counts, ready to be folded in, not in the accumulators.
  std::memcpy(&read, integer2->newValue, 8);
  EXPECT_EQ(read, 30);
  // Lies above 4294967295, so a count squeezed through 32 bits would come back different; a double
  // holds it exactly.
  EXPECT_EQ(integer2->newCount, 5000000003.0);
  EXPECT_EQ(integer2->newPresent, 1);
  EXPECT_EQ(none2->newPresent, 0);
  EXPECT_EQ(none2->newCount, 0);
  EXPECT_EQ(edited2->newCount, 2);
  ASSERT_EQ(edited2->newLength, 6);
  EXPECT_EQ(std::memcmp(edited2->newValue, decimal, 6), 0);
}

}  // namespace TALVANE_UNITY_ID
