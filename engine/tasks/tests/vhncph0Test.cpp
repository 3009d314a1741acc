// Phase 0 of varn_setup: the caller's source and target buffers must fit the task's buffer
// sources and targets, and the task text must have a length.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/api/tests/CallHarness.h"
#include "talvane/varn.h"

namespace {

class SetupBuffers : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }
};

TEST_F(SetupBuffers, BuffersThatDoNotFitTheTaskAreRefused) {
  char source[16] = "abcdefghij";
  char target[16];
  // Each row breaks one rule: the buffers handed over disagree with the sources or targets the
  // text names, or the length is zero. Two INBUFFER sources with one caller buffer give 3251,
  // while one INBUFFER with none gives 1214.
  struct Case {
    const char* text;
    int length;  // -1: the text's own
    bool withSource;
    bool withTarget;
    int errorNumber;
  } cases[] = {
      {"/INFILE in.dat 10 /OUTFILE out.dat", 0, false, false, 1217},
      {"/INFILE in.dat 10 /OUTFILE out.dat", -1, true, false, 1213},
      {"/INBUFFER 10 /OUTFILE out.dat", -1, false, false, 1214},
      {"/INBUFFER 10 /INBUFFER 10 /OUTFILE out.dat", -1, true, false, 3251},
      {"/INFILE in.dat 10 /OUTFILE out.dat", -1, false, true, 1215},
      {"/INFILE in.dat 10 /OUTBUFFER 10", -1, false, false, 1216},
      {"/INFILE in.dat 10 /OUTBUFFER 10 /OUTBUFFER 10", -1, false, true, 3252},
  };
  for (const Case& c : cases) {
    int handle = 0;
    // Zero counts as a given length, so the first row passes 0 for a text that is not empty and
    // expects 1217.
    int length = c.length >= 0 ? c.length : static_cast<int>(std::strlen(c.text));
    // Both lengths are passed by address in every row, so only a null buffer pointer marks a
    // buffer as absent.
    int sourceLength = 10;
    int targetLength = sizeof target;
    EXPECT_EQ(varn_setup(c.text, &length, c.withSource ? source : nullptr, &sourceLength,
                         c.withTarget ? target : nullptr, &targetLength, nullptr, nullptr,
                         nullptr, &handle),
              -1)
        << c.text;
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.text;
    // Ends this row's invocation before the next set-up; TearDown does so only after the last row.
    endAllInvocations();
  }
}

}  // namespace
