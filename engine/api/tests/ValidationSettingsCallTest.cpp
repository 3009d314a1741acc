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

}  // namespace
