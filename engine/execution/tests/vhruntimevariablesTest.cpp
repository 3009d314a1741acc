// Runtime variables: references resolved from the environment, then from the invocation's table,
// else kept; the warnings each name gets, once per invocation.
#include "engine/execution/vhruntimevariables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/vhperr.h"
#include "engine/execution/ValidationSettingsOfVarnholt.h"
#include "engine/language/QualifiedNamePart.h"
#include "engine/language/vhparse.h"

namespace {

// Exercises the substitution of variable references inside parser values while an invocation is
// running. The string tests prepare the environment and call substitute, which runs its texts in
// one callMapped invocation and hands back the new texts, the marks and the message numbers read
// from the log. Because the texts of one call share an invocation, a warning that repeats within
// it can be told from one that is given once. The last test calls callMapped itself, since it
// needs values that are not strings. Environment changes reach the whole process, so each test
// sets or unsets the names it depends on.
class RuntimeVariables : public ::testing::Test {
 protected:
  void TearDown() override {
    endAllInvocations();
    std::remove(log_.c_str());
  }

  // Substitutes each text as a string value in one invocation; the results (and the strings'
  // resolution marks) and the log's message numbers.
  std::vector<int> substitute(const std::vector<std::string>& texts,
                              std::vector<std::string>* results, const char* settings = "",
                              std::vector<int32_t>* marks = nullptr) {
    // A test may call this twice; without the removal, messages of the earlier call could be
    // counted again.
    std::remove(log_.c_str());
    int handle = 0;
    callMapped(
        [&](StateRecord*) {
          vhctx_set_run_mode(4, 2);
          // Applied before the first substitution, because the settings decide whether an
          // unresolved name is reported at all.
          validation_settings_apply_text(settings);
          vhmsglog_open_for_text_task(log_.data(), static_cast<int>(log_.size()));
          for (const auto& text : texts) {
            ParserValue value{};
            value.kind = kValueString;
            // A string value carries its length in first.integer and its text in second.text;
            // substitution replaces both in place, so the results are read from the same two
            // members.
            value.first.integer = static_cast<int32_t>(text.size());
            value.second.text = text.data();
            vhruntimevariables_substitute_value(&value);
            // A std::string must not be built from a null pointer, so a null text is read from an
            // empty literal; this relies on the length being 0 then. Results are appended, so a
            // caller that reuses the vector clears it first.
            results->emplace_back(value.second.text != nullptr ? value.second.text : "",
                                  static_cast<size_t>(value.first.integer));
            if (marks != nullptr) marks->push_back(value.fifth);
          }
          vhmsglog_close();
        },
        StatePair{0, 7}, &handle);
    // Read only after the invocation has closed the log.
    return messageNumbersInLog(log_);
  }

  // The process id keeps test processes that run at the same time from sharing a log.
  std::string log_ = "/tmp/tlv_rtv_" + std::to_string(getpid()) + ".log";
};

TEST_F(RuntimeVariables, AnUndefinedNameStaysAndIsReportedOnce) {
  unsetenv("UNDEF_X");
  std::vector<std::string> results;
  // Two spellings of one name, with and without braces, give a single 2079: the warning goes by
  // the name, not by the text of the reference.
  EXPECT_EQ(substitute({"a/$UNDEF_X", "${UNDEF_X}.dat"}, &results), std::vector<int>{2079});
  EXPECT_EQ(results, (std::vector<std::string>{"a/$UNDEF_X", "${UNDEF_X}.dat"}));
}

TEST_F(RuntimeVariables, DataDirectoryDefaultsToTheWorkingDirectory) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  unsetenv("TLVDataDirectory");
  std::vector<std::string> results;
  // The default fills the reference in, yet its use is still reported, with 2536 instead of the
  // 2079 of a name that stays unresolved.
  EXPECT_EQ(substitute({"$TLVDataDirectory/in.dat"}, &results), std::vector<int>{2536});
  EXPECT_EQ(results[0], std::string(cwd) + "/in.dat");

  setenv("TLVDataDirectory", "/data", 1);
  results.clear();
  // Covers the percent spelling too; the empty answer means that a value from the environment
  // raises no message.
  EXPECT_TRUE(substitute({"%TLVDataDirectory%/in.dat"}, &results).empty());
  EXPECT_EQ(results[0], "/data/in.dat");
  unsetenv("TLVDataDirectory");
}

TEST_F(RuntimeVariables, ValidationSettingsDecideWhetherUnresolvedNamesAreReported) {
  unsetenv("UNDEF_X");
  unsetenv("TLVDataDirectory");
  const std::vector<std::string> texts{"a/$UNDEF_X", "$TLVDataDirectory/in.dat"};
  std::vector<std::string> results;
  EXPECT_EQ(substitute(texts, &results,
                       "VALIDATION_SETTING_UNRESOLVED_ENV_VARS=VALIDATION_SETTING_VALUE_IGNORE"),
            std::vector<int>{});
  EXPECT_EQ(results[0], "a/$UNDEF_X");  // ignoring the name changes nothing else
  results.clear();
  // The same two texts now give both warnings, in the order of the texts, which shows that the
  // empty list above came from the setting.
  EXPECT_EQ(substitute(texts, &results,
                       "VALIDATION_SETTING_UNRESOLVED_ENV_VARS=VALIDATION_SETTING_VALUE_TREAT_AS_WARNING"),
            (std::vector<int>{2079, 2536}));
}

TEST_F(RuntimeVariables, StringsAreMarkedResolvedOrNot) {
  unsetenv("UNDEF_X");
  setenv("TLV_RTV_SET", "v", 1);
  std::vector<std::string> results;
  std::vector<int32_t> marks;
  // The third text mixes both cases: its first reference is replaced and its second stays, and one
  // unresolved reference is enough to mark the whole string unresolved. A text without references
  // counts as resolved.
  substitute({"$TLV_RTV_SET", "a/$UNDEF_X", "$TLV_RTV_SET/$UNDEF_X", "plain"}, &results, "",
             &marks);
  EXPECT_EQ(results, (std::vector<std::string>{"v", "a/$UNDEF_X", "v/$UNDEF_X", "plain"}));
  EXPECT_EQ(marks, (std::vector<int32_t>{kValueReferencesResolved, kValueReferenceUnresolved,
                                          kValueReferenceUnresolved, kValueReferencesResolved}));
  unsetenv("TLV_RTV_SET");
}

// A qualified name's name parts are substituted one by one; its subscripts and values of other
// kinds are left alone, and an empty result leaves no text.
TEST_F(RuntimeVariables, NamePartsAndOtherKindsOfValues) {
  setenv("TLV_RTV_PART", "FIELD", 1);
  setenv("TLV_RTV_EMPTY", "", 1);
  std::string outer = "REC";
  std::string inner = "$TLV_RTV_PART";
  std::string empty = "$TLV_RTV_EMPTY";
  // The parts are linked from the innermost outwards: the name $TLV_RTV_PART, then subscript 2,
  // then REC. They point into the strings above, which must outlive the substitution.
  QualifiedNamePart outerPart{3, outer.data(), 0, nullptr};
  QualifiedNamePart subscript{0, nullptr, 2, &outerPart};
  QualifiedNamePart innerPart{static_cast<int32_t>(inner.size()), inner.data(), 0, &subscript};
  ParserValue name{};
  name.kind = kValueNone;
  name.first.pointer = &innerPart;
  ParserValue integer{};
  integer.kind = kValueInteger;
  integer.first.integer = 7;
  ParserValue word{};
  word.kind = kValueWord;
  word.first.integer = static_cast<int32_t>(empty.size());
  word.second.text = empty.data();
  int handle = 0;
  callMapped(
      [&](StateRecord*) {
        vhruntimevariables_substitute_value(&name);
        vhruntimevariables_substitute_value(&integer);
        vhruntimevariables_substitute_value(&word);
      },
      StatePair{0, 7}, &handle);
  EXPECT_EQ(std::string(innerPart.text, static_cast<size_t>(innerPart.length)), "FIELD");
  EXPECT_EQ(subscript.text, nullptr);
  EXPECT_EQ(subscript.subscript, 2);
  // Compares pointers, not characters: a part without a reference must keep the very text it had.
  EXPECT_EQ(outerPart.text, outer.data());
  EXPECT_EQ(integer.first.integer, 7);
  EXPECT_EQ(word.second.text, nullptr);
  EXPECT_EQ(word.first.integer, 0);
  EXPECT_EQ(word.fifth, 0);  // only strings carry the mark
  unsetenv("TLV_RTV_PART");
  unsetenv("TLV_RTV_EMPTY");
}

}  // namespace
