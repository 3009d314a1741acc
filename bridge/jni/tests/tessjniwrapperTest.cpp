/*
 * Checks the parts of the library frame that work without a virtual machine, which is why null
 * pointers can be passed throughout.
 */
#include "cmake/TestSupport.h"

#include "bridge/jni/tessjniwrapper.h"

namespace TALVANE_UNITY_ID {

// 65538 is 0x00010002, the value of JNI_VERSION_1_2.
TEST(LibraryFrame, LoadAnswersJniOneTwo) { EXPECT_EQ(JNI_OnLoad(nullptr, nullptr), 65538); }

TEST(LibraryFrame, ConditionCheckWritesItsLineOnlyWhenAsked) {
  struct Case {
    int value;
    bool report;
    bool answer;
    std::string line;
  };
  // Only values above 0 pass, so -5 fails just as 0 does.
  const Case cases[] = {
      {0, true, false, "TESSJNI Error : step failed\n"},
      {1, true, true, ""},
      {0, false, false, ""},
      {-5, true, false, "TESSJNI Error : step failed\n"},
  };
  for (const auto& c : cases) {
    // Capture restarts for each case, so a line is compared with its own call alone.
    testing::internal::CaptureStderr();
    EXPECT_EQ(checkValidCondition(c.value, c.report, "step failed"), c.answer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.value;
  }
}

TEST(LibraryFrame, LegacyNamesDoNothing) {
  EXPECT_EQ(FindClass(nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(AddPathClassSource(nullptr, 0), 0);
  EXPECT_EQ(execute_java_constructor(nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(is_subclass_of(nullptr, nullptr, nullptr), 0);
}

}  // namespace TALVANE_UNITY_ID
