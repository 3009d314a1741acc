// One-byte integer conversions, the translated compare, the code-point narrowing and the guarded
// sortwork operation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/api/vherrframe.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhbytecv.h"
#include "engine/fields/RecordInstance.h"
#include "engine/sort/vhkeycmp.h"

namespace {

using ByteConversionTest = DefinitionsTest;

TEST(ByteConversion, SignedBytesBecomeDoublesAndIntegers) {
  struct Case {
    unsigned char byte;
    int32_t value;
  };
  const std::vector<Case> cases = {{0xFF, -1}, {0x80, -128}, {0x7F, 127}, {0x00, 0}, {0x01, 1}};
  for (const Case& c : cases) {
    // No case yields 99, so a conversion that leaves its target untouched fails the comparison.
    double asDouble = 99.0;
    ConversionStatus status{0, 7, -1};
    EXPECT_EQ(vh_byte_to_double(&c.byte, 1, &asDouble, 8, &status), 42);
    EXPECT_EQ(asDouble, static_cast<double>(c.value)) << int(c.byte);
    EXPECT_EQ(status.position, 0);
    int32_t asInt = 99;
    // The status may be null; the conversion still answers 42.
    EXPECT_EQ(vh_byte_to_int(&c.byte, 1, &asInt, 4, nullptr), 42);
    EXPECT_EQ(asInt, c.value) << int(c.byte);
  }
}

TEST(ByteConversion, IntegersOutsideASignedByteGive72WithoutRaisingWhenNotAsked) {
  struct Case {
    int32_t value;
    int expected;
    unsigned char byte;
  };
  // An overflow still stores the low eight bits instead of clamping: 128 leaves 0x80, -129 leaves
  // 0x7F and 65535 leaves 0xFF. Only the result 72 tells these from the values that fit.
  const std::vector<Case> cases = {{-128, 42, 0x80}, {127, 42, 0x7F}, {-1, 42, 0xFF},
                                   {128, 72, 0x80},  {-129, 72, 0x7F}, {65535, 72, 0xFF}};
  for (const Case& c : cases) {
    unsigned char byte = 0;
    // The leading 0 keeps an overflow a plain return value; the next test passes 1 there and the
    // same conversion ends the call.
    ConversionStatus status{0, 0, -1};
    EXPECT_EQ(vh_int_to_byte(&c.value, 4, &byte, 1, &status), c.expected) << c.value;
    EXPECT_EQ(byte, c.byte) << c.value;
  }
}

TEST_F(ByteConversionTest, AnOverflowRaises72WhenTheStatusOrTheCurrentRecordAsks) {
  int32_t value = 128;
  unsigned char byte = 0;
  CallOutcome outcome = call([&](StateRecord*) {
    ConversionStatus status{1, 0, -1};
    vh_int_to_byte(&value, 4, &byte, 1, &status);
  });
  // A raised message n ends the call with error number 1000 + n, hence 1072 for 72.
  EXPECT_EQ(outcome.result.errorNumber, 1072);

  // The raise ended the first call, so the second one starts from a cleared handle and a new
  // state.
  handle_ = 0;
  setState(2, &handle_);
  RecordInstance record{};
  record.raiseConversionErrors = 1;
  outcome = call([&](StateRecord*) {
    recordinstance_set_current(&record);
    // With a null status the decision falls to the thread's current record, whose flag is set
    // above.
    EXPECT_EQ(vh_conversion_raises(nullptr), 1);
    vh_int_to_byte(&value, 4, &byte, 1, nullptr);
  });
  // The reset stands outside the call because the raise leaves the body before its end. It also
  // keeps the current record from pointing at a local after the test, and with it gone a null
  // status no longer raises.
  recordinstance_set_current(nullptr);
  EXPECT_EQ(outcome.result.errorNumber, 1072);
  EXPECT_EQ(vh_conversion_raises(nullptr), 0);
}

// Stand-ins for the integer converters of other types: a 2-byte integer.
int intToShort(const void* source, int32_t, void* target, int32_t, ConversionStatus* status) {
  int32_t value;
  std::memcpy(&value, source, 4);
  auto narrowed = static_cast<int16_t>(value);
  std::memcpy(target, &narrowed, 2);
  // The positions 5 here and 6 in the reverse converter are markers: finding them in the caller's
  // status proves that it was handed through to the converter. Both converters write to it
  // unchecked, so they need a non-null status.
  static_cast<ConversionStatus*>(status)->position = 5;
  return 42;
}
int shortToInt(const void* source, int32_t, void* target, int32_t, ConversionStatus* status) {
  int16_t value;
  std::memcpy(&value, source, 2);
  int32_t widened = value;
  std::memcpy(target, &widened, 4);
  static_cast<ConversionStatus*>(status)->position = 6;
  return 42;
}

TEST(ByteConversion, ByteToAndFromAnotherTypeGoesThroughA32BitInteger) {
  const unsigned char byte = 0xFE;
  int16_t asShort = 0;
  ConversionStatus status{0, 0, -1};
  // The byte 0xFE is widened with its sign to the integer -2, which the converter then stores as a
  // short.
  EXPECT_EQ(vh_byte_to_type(intToShort, &byte, 1, &asShort, 2, &status), 42);
  EXPECT_EQ(asShort, -2);
  EXPECT_EQ(status.position, 5);

  unsigned char back = 0;
  EXPECT_EQ(vh_type_to_byte(shortToInt, &asShort, 2, &back, 1, &status), 42);
  EXPECT_EQ(back, 0xFE);
  EXPECT_EQ(status.position, 6);
  // 300 fits both the short and the 32-bit integer between, so the 72 can only come from the last
  // step, the narrowing to a byte.
  const int16_t tooLarge = 300;
  EXPECT_EQ(vh_type_to_byte(shortToInt, &tooLarge, 2, &back, 1, &status), 72);
}

TEST(SmallRoutines, TranslatedCompareOrdersByTheTableThenByLength) {
  unsigned char table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
  // Both letters get the weight of 'B', so they tie with each other and sort below 'C'.
  table['a'] = 'B';  // 'a' sorts between 'A' and 'C' as if upper case
  table['b'] = 'B';
  struct Case {
    const char* first;
    const char* second;
    int expected;
  };
  // The first differing weight decides, and the length counts only after a tie over the shorter
  // text. In "aZ" against "bA" the first letters tie and 'Z' over 'A' gives 1. The results are
  // exactly -1, 0 or 1, not just a sign.
  const std::vector<Case> cases = {{"a", "b", 0},    {"a", "C", -1}, {"C", "a", 1},
                                   {"ab", "a", 1},   {"a", "ab", -1}, {"", "", 0},
                                   {"aZ", "bA", 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(vh_compare_translated(reinterpret_cast<const unsigned char*>(c.first),
                                    reinterpret_cast<const unsigned char*>(c.second),
                                    static_cast<int32_t>(std::strlen(c.first)),
                                    static_cast<int32_t>(std::strlen(c.second)), table),
              c.expected)
        << c.first << " vs " << c.second;
  }
}

TEST(SmallRoutines, CodePointsOutsideThePlaneBecomeTheSubstitutionCode) {
  // With plane 1 asked for, 0x10041 loses its plane and becomes 0x41. 0x00041 and 0x2001A lie in
  // other planes and are replaced, the latter although its low 16 bits equal those of the
  // substitution code. The substitution code itself is stored whole, not cut to 0x1A.
  const uint32_t source[] = {0x10041, 0x1FFFF, 0x00041, 0x2001A, 0x1001A};
  uint32_t target[5] = {};
  vh_map_code_points(1, 5, source, target, 0x1001A);
  EXPECT_EQ(target[0], 0x41u);
  EXPECT_EQ(target[1], 0xFFFFu);
  EXPECT_EQ(target[2], 0x1001Au);
  EXPECT_EQ(target[3], 0x1001Au);
  EXPECT_EQ(target[4], 0x1001Au);  // equal to the substitution code: kept as it is
}

TEST(SmallRoutines, DeviceEntriesMatchOnFileRecordsUnlessContentionIsIgnored) {
  int fileA = 0;
  int fileB = 0;
  // Cleared first, since a setting inherited from the environment would make the differing file
  // records match.
  unsetenv("VARNHOLT_IGNORE_CONTENTION");
  EXPECT_TRUE(vh_device_entry_matches(7, 7, &fileA, &fileA));
  EXPECT_FALSE(vh_device_entry_matches(7, 7, &fileA, &fileB));
  EXPECT_FALSE(vh_device_entry_matches(7, 8, &fileA, &fileA));
  // Even the value "0" switches the file comparison off, so it is the variable's presence that
  // counts. The two numbers must still agree.
  setenv("VARNHOLT_IGNORE_CONTENTION", "0", 1);
  EXPECT_TRUE(vh_device_entry_matches(7, 7, &fileA, &fileB));
  EXPECT_FALSE(vh_device_entry_matches(7, 8, &fileA, &fileA));
  unsetenv("VARNHOLT_IGNORE_CONTENTION");
}

TEST(SmallRoutines, SameTypeAndLengthComparesBothWords) {
  const TypeAndLength a{8, 4};
  const TypeAndLength b{8, 4};
  const TypeAndLength c{8, 2};
  const TypeAndLength d{9, 4};
  EXPECT_EQ(vh_same_type_and_length(&a, &b), 1);
  EXPECT_EQ(vh_same_type_and_length(&a, &c), 0);
  EXPECT_EQ(vh_same_type_and_length(&a, &d), 0);
}

// The message that sortworkOperation raises, or 0 to let it return normally; each case sets it
// just before its call and clears it afterwards.
int g_raise = 0;
void sortworkOperation(void*, void* request) {
  *static_cast<int*>(request) += 1;
  // The request is counted before the raise, so the count of 1 holds for operations that stop as
  // well and shows that none is retried.
  if (g_raise != 0) vhperr_raise(g_raise, 1024, 0);
}

TEST_F(ByteConversionTest, AStoppedSortworkOperationReturns184AndAnInternalErrorGoesOn) {
  struct Case {
    int raised;
    int returned;       // what the guarded call returns, 0 when it does not return
    int callError;      // the call's error number
  };
  // Message 77 is absorbed: the guarded call returns 184 and the outer call succeeds. Messages 20
  // and 365 pass through, so the assignment to returned never happens, it stays 0, and the call
  // ends with 1020 or 1365.
  const std::vector<Case> cases = {
      {0, 42, 0}, {77, 184, 0}, {20, 0, 1020}, {365, 0, 1365}};
  for (const Case& c : cases) {
    // A case that raised through the guard ended its invocation, so every case begins with a new
    // one.
    handle_ = 0;
    setState(2, &handle_);
    int returned = 0;
    int calls = 0;
    g_raise = c.raised;
    CallOutcome outcome = call([&](StateRecord*) {
      returned = vh_try_sortwork_operation(sortworkOperation, nullptr, &calls);
    });
    g_raise = 0;
    EXPECT_EQ(calls, 1) << c.raised;
    EXPECT_EQ(returned, c.returned) << c.raised;
    EXPECT_EQ(outcome.result.errorNumber, c.callError) << c.raised;
  }
}

TEST_F(ByteConversionTest, TheCompareScratchGoesToTheCallingThreadsInvocation) {
  vh_set_compare_scratch(&handle_);  // no key comparison context yet: nothing happens
  KeyCompareContext mine{};
  KeyCompareContext theirs{};
  char myBlock = 0;
  char theirBlock = 0;
  vhctx()->keyCompareContext = &mine;
  vh_set_compare_scratch(&myBlock);
  EXPECT_EQ(mine.scratchBuffer, &myBlock);

  // A second invocation on another thread: each thread reaches its own context.
  std::thread other([&] {
    int handle = 0;
    // A failed assertion here leaves only the thread's function; the test then goes on to the join
    // and fails on the scratch check after it.
    ASSERT_EQ(vhinvocation_attach(&handle), 42);
    vhctx()->keyCompareContext = &theirs;
    vh_set_compare_scratch(&theirBlock);
    // The context is a local of the test, so it is detached before the invocation that points to
    // it is freed.
    vhctx()->keyCompareContext = nullptr;
    vhinvocation_free(&handle);
  });
  // The join comes before the checks so that the other thread's write is complete and visible, and
  // before the locals it captured go out of scope.
  other.join();
  EXPECT_EQ(theirs.scratchBuffer, &theirBlock);
  // Still the first block: the other thread's call did not reach this thread's context.
  EXPECT_EQ(mine.scratchBuffer, &myBlock);
  // Detached so that the invocation, which outlives this body, keeps no pointer to a local.
  vhctx()->keyCompareContext = nullptr;
}

}  // namespace
