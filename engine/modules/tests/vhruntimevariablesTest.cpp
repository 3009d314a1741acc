// Runtime variables: references resolved from the environment, then from the invocation's table,
// else kept; the warnings each name gets, once per invocation.
#include "engine/modules/vhruntimevariables.h"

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
#include "common/MessageFormatting/ValidationSettings.h"

namespace {

// Checks how references in task texts are replaced and which warnings result. The helper runs a
// list of texts through one invocation, collects the resulting texts and returns the message
// numbers read from a log file. Sharing the invocation across the list makes the once-only
// reporting visible, while a second call of the helper starts afresh. Tests set or remove the
// environment variables they depend on first.
class RuntimeVariables : public ::testing::Test {
 protected:
  void TearDown() override {
    endAllInvocations();
    std::remove(log_.c_str());
  }

  // Substitutes each text in one invocation; the results and the log's message numbers.
  std::vector<int> substitute(const std::vector<std::string>& texts,
                              std::vector<std::string>* results, const char* settings = "") {
    // Drops the log of an earlier call in the same test, so that its numbers are not counted
    // again.
    std::remove(log_.c_str());
    int handle = 0;
    callMapped(
        [&](StateRecord*) {
          vhctx_set_run_mode(4, 2);
          // Applied before the first text, since the settings decide whether a name is reported.
          validation_settings_apply_text(settings);
          vhmsglog_open_for_text_task(log_.data(), static_cast<int>(log_.size()));
          for (const auto& text : texts) {
            const char* token = text.data();
            int32_t length = static_cast<int32_t>(text.size());
            // Token and length go in and come out: the call may point them at a replacement text.
            // The result is copied by length at once, while the invocation is still running.
            vhruntimevariables_substitute_token(&token, &length);
            results->emplace_back(token, static_cast<size_t>(length));
          }
          vhmsglog_close();
        },
        StatePair{0, 7}, &handle);
    return messageNumbersInLog(log_);
  }

  std::string log_ = "/tmp/tlv_rtv_" + std::to_string(getpid()) + ".log";
};

TEST_F(RuntimeVariables, AnUndefinedNameStaysAndIsReportedOnce) {
  unsetenv("UNDEF_X");
  std::vector<std::string> results;
  // Two spellings of one name give a single 2079, and both texts stay exactly as written.
  EXPECT_EQ(substitute({"a/$UNDEF_X", "${UNDEF_X}.dat"}, &results), std::vector<int>{2079});
  EXPECT_EQ(results, (std::vector<std::string>{"a/$UNDEF_X", "${UNDEF_X}.dat"}));
}

TEST_F(RuntimeVariables, DataDirectoryDefaultsToTheWorkingDirectory) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  unsetenv("TLVDataDirectory");
  std::vector<std::string> results;
  // Without the variable, the working directory takes its place and 2536 is issued.
  EXPECT_EQ(substitute({"$TLVDataDirectory/in.dat"}, &results), std::vector<int>{2536});
  EXPECT_EQ(results[0], std::string(cwd) + "/in.dat");

  setenv("TLVDataDirectory", "/data", 1);
  // The helper appends, so old results must go before index 0 is read again.
  results.clear();
  // A value from the environment brings no message, and the percent form resolves like the dollar
  // form.
  EXPECT_TRUE(substitute({"%TLVDataDirectory%/in.dat"}, &results).empty());
  EXPECT_EQ(results[0], "/data/in.dat");
  unsetenv("TLVDataDirectory");
}

TEST_F(RuntimeVariables, ValidationSettingsDecideWhetherUnresolvedNamesAreReported) {
  unsetenv("UNDEF_X");
  unsetenv("TLVDataDirectory");
  const std::vector<std::string> texts{"a/$UNDEF_X", "$TLVDataDirectory/in.dat"};
  std::vector<std::string> results;
  // Ignoring suppresses both 2079 and 2536.
  EXPECT_EQ(substitute(texts, &results,
                       "VALIDATION_SETTING_UNRESOLVED_ENV_VARS=VALIDATION_SETTING_VALUE_IGNORE"),
            std::vector<int>{});
  EXPECT_EQ(results[0], "a/$UNDEF_X");  // ignoring the name changes nothing else
  results.clear();
  // As warnings, the numbers follow the order of the texts: 2079 for the first, 2536 for the
  // second.
  EXPECT_EQ(substitute(texts, &results,
                       "VALIDATION_SETTING_UNRESOLVED_ENV_VARS=VALIDATION_SETTING_VALUE_TREAT_AS_WARNING"),
            (std::vector<int>{2079, 2536}));
}

}  // namespace
