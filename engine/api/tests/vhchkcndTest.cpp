// Messages for failed file operations: the name and the system error as inserts.
#include "engine/api/vhchkcnd.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"

namespace {

// Checks how a failed file operation becomes a message with two inserts, the file name and the
// system error code. vhchkcnd raises at severity 1024, so that test catches the raise in an error
// frame and inspects the pending message there. At severity 2 it returns to its caller, and at 32
// it ends the process.
class FailedOperation : public InvocationTest {};

TEST_F(FailedOperation, ARaisedReadFailureCarriesTheNameAndTheCode) {
  ErrorFrame frame{};
  int number = 0;
  int64_t code = 0;
  std::string name;
  // The handler answers kFrameJump, which abandons the raising body and continues in the last
  // function, where the message is still pending.
  vherrframe_guard(
      frame, [](ErrorFrame*, int*) { return kFrameJump; }, nullptr,
      [] { vhchkcnd(2, 81, 1024, nullptr, "in.dat", 6, nullptr, 0); },
      [&] {
        MessageRecord* pending = vhmsg_first_pending();
        ASSERT_NE(pending, nullptr);
        number = pending->number;
        ASSERT_EQ(pending->insertCount, 2);
        // The name insert is read by its length, not up to a terminator. It is copied because the
        // message is discarded before the checks.
        name.assign(static_cast<const char*>(pending->inserts[0].pointer),
                    static_cast<size_t>(pending->inserts[0].length));
        EXPECT_EQ(pending->inserts[1].type, kInsertSystemError);
        code = pending->inserts[1].value;
        vhmsg_discard_pending();
      });
  EXPECT_EQ(number, 81);
  EXPECT_EQ(name, "in.dat");
  EXPECT_EQ(code, 2);
}

TEST_F(FailedOperation, AWarningReturnsAndOtherSeveritiesAreInternalErrors) {
  EXPECT_EQ(raisedMessageNumber([] { vhchkcnd(0, 184, 2, nullptr, "out.dat", 7, nullptr, 0); }), 0);
  EXPECT_EQ(raisedMessageNumber([] { vhchkcnd(0, 184, 1024, nullptr, "out.dat", 7, nullptr, 0); }),
            184);
  EXPECT_DEATH(vhchkcnd(0, 184, 32, nullptr, "x", 1, nullptr, 0), "VHCHKCND");
}

}  // namespace
