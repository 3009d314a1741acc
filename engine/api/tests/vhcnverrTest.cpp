// Conversion errors of field evaluation: the message that names the failing field.
#include "engine/api/vhcnverr.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/fields/FieldEvaluationContext.h"

namespace {

// Checks how a conversion error met while evaluating a field is turned into a message naming that
// field. A test body runs inside a call in state 2, queues an error as pending, ties it to a field
// in a conversion context and calls the handler. The handler either issues a message of its own in
// place of the pending one, or answers 0 and leaves the error untouched. The tests tell these
// apart by the answer, the pending chain and the number the caller sees.
class FieldConversionError : public ::testing::Test {
 protected:
  void SetUp() override { setState(2, &handle_); }
  void TearDown() override { endAllInvocations(); }
  int handle_ = 0;
};

TEST_F(FieldConversionError, ANamedFieldGetsOneMessageWithItsNameAndThePendingSeverity) {
  struct Case {
    int pending;
    int issued;
  };
  // Errors 83 and 410 share one message and 2720 has its own, while the other three fall back to
  // 1902. The caller sees the number raised by 1000, so a pending 83 arrives as 3559.
  const Case cases[] = {{83, 2559}, {410, 2559}, {2720, 2781}, {74, 1902}, {1024, 1902},
                        {55, 1902}};
  for (const Case& c : cases) {
    // The handler raises out of the body before its answer can be assigned, so this starting value
    // has to survive the call.
    int answer = -1;
    CallOutcome outcome = callMapped(
        [&](StateRecord*) {
          FieldEvaluationContext field{"AMOUNT", 6, 0};
          ConversionErrorContext* context = vhcnverr_new_context();
          context->evaluation = &field;
          // Queueing makes the message pending without raising it, and its severity of 32 is the
          // one the field's message is issued with.
          context->pending = vhmsg_queue(c.pending, 32, 0);
          answer = vhcnverr_field_evaluation_error(context);
        },
        StatePair{2, 2}, &handle_);
    // Severity 32 ends a call of the call interface: the caller sees the field's message.
    EXPECT_EQ(answer, -1) << "the handler raised";
    EXPECT_EQ(outcome.returned, -1);
    EXPECT_EQ(outcome.result.errorNumber, c.issued + 1000) << c.pending;
    if (c.issued != 2781) {  // the catalogue has no text for 2781 yet
      EXPECT_NE(std::string(outcome.result.text).find("AMOUNT"), std::string::npos)
          << outcome.result.text;
    }
    // The failed call has freed the invocation, so the next case asks for a new one with a handle
    // of 0.
    handle_ = 0;
    setState(2, &handle_);
  }
}

TEST_F(FieldConversionError, AWarningIsReportedAndThePendingOneDiscarded) {
  int answer = -1;
  int number = 0;
  callMapped(
      [&](StateRecord*) {
        FieldEvaluationContext field{"TOTAL", 5, 0};
        ConversionErrorContext* context = vhcnverr_new_context();
        context->evaluation = &field;
        context->pending = vhmsg_queue(2720, 2, 0);
        answer = vhcnverr_field_evaluation_error(context);
        // The queued 2720 has been replaced by the reported 2781. Left pending, it would be a
        // second message for the same error.
        EXPECT_EQ(vhmsg_first_pending(), nullptr);
        number = vhrc_message_number();
      },
      StatePair{2, 2}, &handle_);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(number, 2781);
}

TEST_F(FieldConversionError, UnnamedOrSelfRaisingFieldsAreLeftToTheActions) {
  struct Case {
    const char* name;
    int length;
    int raiseErrors;
  };
  // Either condition is enough to decline: a length of zero, with or without a name pointer, or a
  // set raiseErrors flag on a field that does have a name.
  const Case cases[] = {{nullptr, 0, 0}, {"", 0, 0}, {"X", 1, 1}};
  for (const Case& c : cases) {
    callMapped(
        [&](StateRecord*) {
          FieldEvaluationContext field{c.name, c.length, c.raiseErrors};
          ConversionErrorContext* context = vhcnverr_new_context();
          context->evaluation = &field;
          context->pending = vhmsg_queue(83, 32, 0);
          EXPECT_EQ(vhcnverr_field_evaluation_error(context), 0);
          EXPECT_EQ(vhmsg_first_pending(), context->pending) << "the error stays pending";
          // The declined error is removed by hand, because the cases share one invocation and the
          // next one expects its own message to be first in the chain.
          vhmsg_discard_pending();
        },
        StatePair{2, 2}, &handle_);
  }
}

}  // namespace
