// The engine's handler of value-conversion failures: the answer by target class, and the raise
// while a record is evaluated.
#include "engine/conversions/ConversionExceptionHandlerOfVarnholt.h"

#include <gtest/gtest.h>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/fields/RecordInstance.h"

namespace {

class ConversionHandler : public InvocationTest {};

TEST_F(ConversionHandler, StatusesMapByTargetClass) {
  struct Case {
    int targetType;
    int status;
    int code;
  } cases[] = {{0, 258, 42},   {21, 258, 42},    {1, 258, 73},  {8, 258, 72},   {10, 258, 74},
               {16, 258, 561}, {22, 258, 2709},  {0, 259, 1024}, {8, 259, 1024}, {1, 65282, 83}};
  RecordInstance record{};
  ValueEvaluationState state{};
  valueevaluationstate_init(&state);
  state.conversionFlag = 0;  // only answer, raise nothing
  recordinstance_set_current(&record, &state);
  for (const Case& c : cases) {
    ConversionExceptionHandlerOfVarnholt handler(0, 0, c.targetType);
    ConversionStatus status = c.status;
    EXPECT_EQ(handler.handle(&status), c.code) << c.targetType << " " << c.status;
  }
  recordinstance_set_current(nullptr, nullptr);
}

// A given flag answers for itself; without one a fresh evaluation state raises, one told not to
// does not, and a thread that evaluates no record raises nothing.
TEST_F(ConversionHandler, TheRaiseFlagComesFromTheCallerOrTheCurrentRecord) {
  const int32_t off = 0;
  const int32_t on = 1;
  EXPECT_EQ(vh_conversion_errors_raised(&off), 0);
  EXPECT_EQ(vh_conversion_errors_raised(&on), 1);
  EXPECT_EQ(vh_conversion_errors_raised(nullptr), 0);
  RecordInstance record{};
  ValueEvaluationState state{};
  valueevaluationstate_init(&state);
  recordinstance_set_current(&record, &state);
  EXPECT_EQ(vh_conversion_errors_raised(nullptr), 1);
  EXPECT_EQ(vh_conversion_errors_raised(&off), 0);
  state.conversionFlag = 0;
  EXPECT_EQ(vh_conversion_errors_raised(nullptr), 0);
  recordinstance_set_current(nullptr, nullptr);
}

TEST_F(ConversionHandler, RaisesInRecordEvaluation) {
  RecordInstance record{};
  ValueEvaluationState state{};
  valueevaluationstate_init(&state);
  recordinstance_set_current(&record, &state);
  ConversionExceptionHandlerOfVarnholt handler(0, 0, 8);
  ConversionStatus overflow = ConversionOverflow;
  EXPECT_EQ(raisedMessageNumber([&] { handler.handle(&overflow); }), 72);
  ConversionExceptionHandlerOfVarnholt text(0, 0, 0);
  EXPECT_EQ(raisedMessageNumber([&] { EXPECT_EQ(text.handle(&overflow), 42); }), 0);
  recordinstance_set_current(nullptr, nullptr);
  EXPECT_DEATH(
      {
        ConversionStatus odd = 7;
        handler.handle(&odd);
      },
      "139 in ConversionExceptionHandlerOfVarnholt");
}

}  // namespace
