// Small shared routines: numeric texts with an exponent, date/time component keywords, the caller
// part of a source and the bit test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdefsml.h"

namespace {

using SmallDefinitionRoutinesTest = InvocationTest;

TEST_F(SmallDefinitionRoutinesTest, ExponentTextsAreWrittenOutInFull) {
  struct Case {
    const char* text;
    const char* expected;  // null: not convertible
  };
  const std::vector<Case> cases = {
      {"1.5E3", "1500"},   {"1.5E-3", "0.0015"}, {"12E-1", "1.2"},   {"12E+1", "120"},
      {"0012.500", "12.5"}, {"0.0", "0"},        {"1200", "1200"},  {".5E0", ".5"},
      {"0.5E0", "0.5"},    {"5E-1", "0.5"},      {"1E/", nullptr},  {"1E", "1"},
      {"1E70000", nullptr}, {"1E-70000", nullptr},
  };
  for (const Case& c : cases) {
    char out[64] = {};
    int32_t length = -1;
    const int answer = vh_expand_exponent_text(c.text, static_cast<int32_t>(std::strlen(c.text)),
                                               out, &length, 0);
    if (c.expected == nullptr) {
      EXPECT_EQ(answer, 0) << c.text;
      continue;
    }
    ASSERT_EQ(answer, 1) << c.text;
    EXPECT_EQ(std::string(out, static_cast<size_t>(length)), c.expected) << c.text;
    int32_t measured = -1;
    EXPECT_EQ(vh_expand_exponent_text(c.text, static_cast<int32_t>(std::strlen(c.text)), nullptr,
                                      &measured, 1),
              1);
    EXPECT_EQ(measured, length) << c.text;
  }
}

TEST_F(SmallDefinitionRoutinesTest, ResultsLongerThanTheLongestEditedNumericAreRefused) {
  int32_t length = 0;
  EXPECT_EQ(vh_expand_exponent_text("1E300", 5, nullptr, &length, 1), 1);
  EXPECT_EQ(length, 301);
  char settings = 0;
  vhctx()->conversionSettings = &settings;  // the longest edited numeric is then 256
  EXPECT_EQ(vh_expand_exponent_text("1E300", 5, nullptr, &length, 1), 0);
  EXPECT_EQ(vh_expand_exponent_text("1E254", 5, nullptr, &length, 1), 1);
  EXPECT_EQ(vh_expand_exponent_text("1E255", 5, nullptr, &length, 1), 0);
  vhctx()->conversionSettings = nullptr;
}

TEST(SmallDefinitionRoutines, DateTimeComponentKeywords) {
  struct Case {
    const char* word;
    int32_t mask;
  };
  const std::vector<Case> cases = {{"DAY", 1},     {"month", 4},    {"YEAR", 8},
                                   {"DATE", 15},   {"HOUR", 48},    {"MINUTE", 64},
                                   {"SECOND", 128}, {"TIME", 240},  {"WEEK", 0},
                                   {"DAYS", 0}};
  for (const Case& c : cases) {
    CountedText word{static_cast<int32_t>(std::strlen(c.word)), const_cast<char*>(c.word)};
    EXPECT_EQ(vhisdckw(&word), c.mask) << c.word;
  }
}

TEST(SmallDefinitionRoutines, SeveralBits) {
  struct Case {
    int64_t word;
    int answer;
  };
  for (const Case& c : std::vector<Case>{{8, 0}, {12, 1}, {0, 0}, {-3, 0}, {1, 0}, {3, 1}}) {
    EXPECT_EQ(vh_has_several_bits(c.word), c.answer) << c.word;
  }
}

TEST_F(SmallDefinitionRoutinesTest, OnlyACallerSourceHasACallerPart) {
  InputEntry* caller = nullptr;
  vh_new_caller_input(&caller);
  ASSERT_NE(vhrcs_caller_part(caller), nullptr);
  EXPECT_EQ(vhrcs_caller_part(caller)->callerFormat, 9);
  InputEntry* file = nullptr;
  vh_new_file_input(&file, nullptr);
  EXPECT_EQ(vhrcs_caller_part(file), nullptr);
}

}  // namespace
