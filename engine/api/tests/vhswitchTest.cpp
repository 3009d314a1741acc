/*
 * Checks how the engine reads its settings from environment variables: exact on/off values, plain
 * integers, levels derived from them, and whole-value copies. The plain tests set a variable, ask,
 * and remove it, because the environment is shared by the whole process. The tests on the
 * invocation fixture add the rule that some switches keep their first answer until the next
 * invocation, so there the order of setting and asking matters.
 */
#include "engine/api/vhswitch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhmem.h"

namespace {

// A null value removes the variable, which the cases keep apart from setting it to an empty
// string.
void put(const char* name, const char* value) {
  if (value == nullptr)
    unsetenv(name);
  else
    setenv(name, value, 1);
}

// The 15 is the length of the variable's name and the 2 that of "33". The whole value has to
// match, so a leading zero or a trailing blank already counts as off.
TEST(SwitchRead, OnlyTheExactValueCountsAsOn) {
  struct Case {
    const char* value;
    int on;
  };
  const std::string longValue(256, '3');
  const Case cases[] = {{"33", 1}, {"033", 0}, {"33 ", 0}, {"3", 0},
                        {"", 0},   {nullptr, 0}, {longValue.c_str(), 0}};
  for (const Case& c : cases) {
    put("TLV_TEST_SWITCH", c.value);
    EXPECT_EQ(vhswitch_read("TLV_TEST_SWITCH", 15, "33", 2), c.on) << (c.value ? c.value : "unset");
  }
  unsetenv("TLV_TEST_SWITCH");
}

TEST(SwitchRead, ComparesAgainstAnyCountedValueAndAValueOf255CharactersIsRead) {
  const std::string v255(255, 'x');
  setenv("TLV_TEST_SWITCH", v255.c_str(), 1);
  EXPECT_EQ(vhswitch_read("TLV_TEST_SWITCH", 15, v255.data(), 255), 1);
  // The name is taken by its length, not up to a NUL.
  EXPECT_EQ(vhswitch_read("TLV_TEST_SWITCHES", 15, v255.data(), 255), 1);
  unsetenv("TLV_TEST_SWITCH");
}

// 2147483647 is accepted and 2147483648 is not. Signs, blanks and suffixes are refused, while
// leading zeros are allowed.
TEST(EnvironmentInteger, AcceptsOnlyPlainDecimalDigitsUpToTheInt32Maximum) {
  struct Case {
    const char* value;
    int found;
    std::int32_t number;
  };
  const Case cases[] = {
      {"0", 1, 0},           {"42", 1, 42},          {"007", 1, 7},
      {"2147483647", 1, 2147483647}, {"2147483648", 0, 0}, {"99999999999999999999", 0, 0},
      {"-1", 0, 0},          {"+1", 0, 0},           {" 1", 0, 0},
      {"1 ", 0, 0},          {"1k", 0, 0},           {"", 0, 0},
      {nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    put("TLV_TEST_INT", c.value);
    // Starting from -99 shows that a refused or missing value also writes the result, as 0.
    std::int32_t value = -99;
    EXPECT_EQ(vhgetenv_int("TLV_TEST_INT", &value), c.found) << (c.value ? c.value : "unset");
    EXPECT_EQ(value, c.number) << (c.value ? c.value : "unset");
  }
  unsetenv("TLV_TEST_INT");
}

TEST(IgnoreContention, IsOneUnlessTheVariableHoldsANumber) {
  struct Case {
    const char* value;
    std::int32_t setting;
  };
  const Case cases[] = {{nullptr, 1}, {"", 1}, {"0", 0}, {"3", 3}, {"x", 1}, {"-1", 1}};
  for (const Case& c : cases) {
    put("VARNHOLT_IGNORE_CONTENTION", c.value);
    EXPECT_EQ(vh_get_ignore_contention(), c.setting) << (c.value ? c.value : "unset");
  }
  unsetenv("VARNHOLT_IGNORE_CONTENTION");
}

// The value 0 gives 2, the value 1 gives 1 and the larger values tried give 0, whatever the level.
// Without a usable number the level decides: level 3 gives 2, levels 1 and 2 give 1.
TEST(PerformanceLevel, FollowsTheSettingPerLevel) {
  struct Case {
    const char* value;
    int level;
    int setting;
  };
  const Case cases[] = {
      {nullptr, 3, 2}, {nullptr, 1, 1}, {"-1", 3, 2}, {"-1", 2, 1}, {"x", 3, 2},
      {"0", 3, 2},     {"0", 1, 2},     {"1", 3, 1},  {"1", 1, 1},  {"7", 3, 0},
      {"7", 1, 0},     {"2", 2, 0},
  };
  for (const Case& c : cases) {
    put("VARNHOLT_PERFORMANCE_MESSAGES", c.value);
    EXPECT_EQ(vhperf_level(c.level), c.setting)
        << (c.value ? c.value : "unset") << " at level " << c.level;
  }
  unsetenv("VARNHOLT_PERFORMANCE_MESSAGES");
}

// A requested value other than 0 is passed through, even with the variable at "0": 9 stays 9. With
// nothing requested, the result is 1 for type 1 without summaries, and 0 for type 2, for 3
// summaries or for the variable at "0".
TEST(IntegratedSummary, AllowedUnlessZeroAndChosenOnlyForAPlainSort) {
  struct Case {
    const char* isum;
    int type, requested, summaries;
    int result;
  };
  const Case cases[] = {
      {nullptr, 1, 0, 0, 1}, {"x", 1, 0, 0, 1},  {"5", 1, 0, 0, 1}, {"0", 1, 0, 0, 0},
      {nullptr, 2, 0, 0, 0}, {nullptr, 1, 0, 3, 0}, {nullptr, 1, 7, 0, 7}, {"0", 5, 9, 0, 9},
  };
  for (const Case& c : cases) {
    put("VARNHOLT_ISUM", c.isum);
    int result = -1;
    vh_isum_select(c.type, c.requested, c.summaries, 0, &result);
    EXPECT_EQ(result, c.result) << (c.isum ? c.isum : "unset") << " type " << c.type;
  }
  unsetenv("VARNHOLT_ISUM");
}

using EnvironmentCopy = InvocationTest;

// The whole value is copied, long ones and empty ones included; an unset variable answers false.
TEST_F(EnvironmentCopy, CopiesTheWholeValueAndAnswersFalseWhenUnset) {
  const std::string longValue(4000, 'v');
  const char* values[] = {"/data/tasks/", "", longValue.c_str()};
  for (const char* value : values) {
    put("TLV_TEST_COPY", value);
    char* copy = nullptr;
    ASSERT_TRUE(vhgetenv_copy("TLV_TEST_COPY", &copy));
    ASSERT_NE(copy, nullptr);
    // The copy has to be memory of its own, since a later change of the variable may overwrite
    // what getenv returned; the caller frees it.
    EXPECT_NE(copy, getenv("TLV_TEST_COPY"));
    EXPECT_STREQ(copy, value);
    vhfrmef(reinterpret_cast<void**>(&copy));
  }
  unsetenv("TLV_TEST_COPY");
  // Starting from a non-null pointer shows that the failing call itself sets it to null.
  char* copy = reinterpret_cast<char*>(1);
  EXPECT_FALSE(vhgetenv_copy("TLV_TEST_COPY", &copy));
  EXPECT_EQ(copy, nullptr);
}

using CachedSwitch = InvocationTest;

TEST_F(CachedSwitch, KeepsTheFirstAnswerForTheInvocationAndRereadsInTheNext) {
  struct Case {
    const char* name;
    int (*ask)();
  };
  const Case cases[] = {{"VARNHOLT_INTERNAL", vhswitch_internal},
                        {"VARNHOLT_TIMETRACE", vhswitch_timetrace},
                        {"VARNHOLT_MEMORY", vhswitch_memory},
                        {"VARNHOLT_DEBUG", vhswitch_debug},
                        {"QUILLET_DEBUG", vhswitch_quillet_debug}};
  for (const Case& c : cases) {
    unsetenv(c.name);
    EXPECT_EQ(c.ask(), 0) << c.name;
    // The question before this line has already fixed the answer 0. The variable stays set across
    // renew(), so the next invocation reads 1 and keeps it after the variable is removed.
    setenv(c.name, "33", 1);
    EXPECT_EQ(c.ask(), 0) << c.name << " changed within the invocation";
  }
  renew();
  for (const Case& c : cases) {
    EXPECT_EQ(c.ask(), 1) << c.name << " in the next invocation";
    unsetenv(c.name);
    EXPECT_EQ(c.ask(), 1) << c.name;
  }
}

TEST_F(CachedSwitch, UncachedSwitchesFollowTheEnvironment) {
  // Removed first, because this switch answers for the phases and for DBIO and would hide their
  // own variables. Note that phase argument 2 belongs to the variable ending in PHASE3.
  unsetenv("VARNHOLT_TIMETRACE");
  struct Case {
    const char* name;
    int (*ask)();
  };
  const Case cases[] = {
      {"VARNHOLT_TIMETRACE_PHASE1", [] { return vhswitch_timetrace_phase(1); }},
      {"VARNHOLT_TIMETRACE_PHASE3", [] { return vhswitch_timetrace_phase(2); }},
      {"VARNHOLT_TIMETRACE_PHASE1", vhswitch_any_timetrace},
      {"VARNHOLT_TIMETRACE_PHASE3", vhswitch_any_timetrace},
      {"VARNHOLT_TIMETRACE_DBIO", vhswitch_timetrace_dbio},
      {"VARNHOLT_DISPLAY_RECORD", vhswitch_display_record},
  };
  for (const Case& c : cases) {
    setenv(c.name, "33", 1);
    EXPECT_EQ(c.ask(), 1) << c.name;
    unsetenv(c.name);
    EXPECT_EQ(c.ask(), 0) << c.name;
  }
  EXPECT_EQ(vhswitch_timetrace_phase(2), 0);
  setenv("VARNHOLT_TIMETRACE_PHASE1", "33", 1);
  EXPECT_EQ(vhswitch_timetrace_phase(2), 0) << "phase 1 switch must not answer for phase 3";
  unsetenv("VARNHOLT_TIMETRACE_PHASE1");
}

TEST_F(CachedSwitch, TimetraceAnswersForEveryPhaseWithoutTheirOwnSwitches) {
  setenv("VARNHOLT_TIMETRACE", "33", 1);
  unsetenv("VARNHOLT_TIMETRACE_PHASE1");
  unsetenv("VARNHOLT_TIMETRACE_PHASE3");
  unsetenv("VARNHOLT_TIMETRACE_DBIO");
  EXPECT_EQ(vhswitch_timetrace_phase(1), 1);
  EXPECT_EQ(vhswitch_timetrace_phase(2), 1);
  EXPECT_EQ(vhswitch_any_timetrace(), 1);
  EXPECT_EQ(vhswitch_timetrace_dbio(), 1);
  unsetenv("VARNHOLT_TIMETRACE");
}

TEST_F(CachedSwitch, ThreadsOfOneInvocationAskingAtOnceAllGetTheSameAnswer) {
  setenv("VARNHOLT_INTERNAL", "33", 1);
  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread writes its own element and no lock is needed.
  std::vector<int> answers(8, -1);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&answers, i] {
      int a = 1;
      // With &= a single 0 among the 200 answers leaves the thread's result at 0.
      for (int k = 0; k < 200; ++k) a &= vhswitch_internal();
      answers[i] = a;
    });
  for (auto& t : threads) t.join();
  for (int a : answers) EXPECT_EQ(a, 1);
  unsetenv("VARNHOLT_INTERNAL");
}

}  // namespace
