// Validation settings given when an invocation is made decide whether its tasks report
// unresolved environment variables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/MessageCapture.h"
#include "talvane/tlv.h"
#include "engine/api/varninternal.h"
#include "talvane/varn.h"

namespace {

class ValidationSettingsCall : public ::testing::Test {
 protected:
  void TearDown() override {
    endAllInvocations();
    std::remove(log_.c_str());
  }
  // Makes an invocation with the settings text and defines a task that names
  // $TLVDataDirectory; the message numbers of its log.
  std::vector<int> define(const char* settings) {
    unsetenv("TLVDataDirectory");
    std::remove(log_.c_str());
    int handle = 0;
    EXPECT_EQ(tlv_new_invocation_internal(&handle, 1, 0, settings), 0);
    const std::string text =
        "/RUNTIMEVARIABLES /INFILE $TLVDataDirectory/in.dat 10 /OUTFILE out.dat "
        "/KEYS 1 CHARACTER 2";
    varn_define_application(text.data(), static_cast<int>(text.size()), log_.data(),
                            static_cast<int>(log_.size()), &handle);
    varn_end(&handle);
    return messageNumbersInLog(log_);
  }
  std::string log_ = "/tmp/tlv_validation_" + std::to_string(getpid()) + ".log";
};

bool has(const std::vector<int>& numbers, int number) {
  for (int n : numbers) {
    if (n == number) return true;
  }
  return false;
}

TEST_F(ValidationSettingsCall, IgnoringUnresolvedVariablesSilencesTheirWarning) {
  EXPECT_TRUE(has(define(""), 2536));
  EXPECT_FALSE(has(define("VALIDATION_SETTING_UNRESOLVED_ENV_VARS=VALIDATION_SETTING_VALUE_IGNORE"),
                   2536));
}

// A text constant that kept an unresolved reference is judged by the same setting when ToNumber
// finds it is no number: an error by default, a warning, or nothing at all.
TEST_F(ValidationSettingsCall, AConstantWithAnUnresolvedVariableFollowsTheSetting) {
  unsetenv("TLV_RTV_UNSET");
  const std::string text =
      "/RUNTIMEVARIABLES /INFILE in.dat 10 /FIELDS t 1 CHARACTER 10 "
      "/DERIVEDFIELD v FUNCTIONCALL ToNumber(\"$TLV_RTV_UNSET\") 8 EN "
      "/KEYS t /OUTFILE out.dat /REFORMAT t, v";
  struct Case {
    const char* settings;
    bool reported;       // 2530 and 2079 in the log
    bool prepared;       // the task was completed for its run
  } cases[] = {
      {"", true, false},
      {"VALIDATION_SETTING_UNRESOLVED_ENV_VARS=VALIDATION_SETTING_VALUE_TREAT_AS_WARNING", true,
       true},
      {"VALIDATION_SETTING_UNRESOLVED_ENV_VARS=VALIDATION_SETTING_VALUE_IGNORE", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    std::remove(log_.c_str());
    int handle = 0;
    ASSERT_EQ(tlv_new_invocation_internal(&handle, 1, 0, c.settings), 0);
    ASSERT_NE(varn_define_application(text.data(), static_cast<int>(text.size()), log_.data(),
                                      static_cast<int>(log_.size()), &handle),
              -1);
    // The function's argument is judged when the task is completed for its run.
    const int result = varn_prepare_internal(handle);
    varn_end(&handle);
    const std::vector<int> numbers = messageNumbersInLog(log_);
    EXPECT_EQ(has(numbers, 2530), c.reported);
    EXPECT_EQ(has(numbers, 2079), c.reported);
    EXPECT_EQ(result != -1, c.prepared) << result;
  }
}

}  // namespace
