/*
 * Turns a value converter's failure status into an engine message number and raises that message
 * when the calling thread's evaluation state asks for it. For an overflow the number depends on
 * the class vhopcls gives the target data type; the two other statuses have one fixed number each.
 * The number is returned whether or not the message was raised.
 */
#include "engine/conversions/ConversionExceptionHandlerOfVarnholt.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/fields/RecordInstance.h"
#include "engine/conversions/vhopcls.h"

namespace {
constexpr int32_t kStatusOverflow = 258;
constexpr int32_t kStatusNegativeUnsigned = 259;
constexpr int32_t kStatusUninterpretable = 65282;
}  // namespace

// Only the target type influences the message, so the source type and detail are not kept.
ConversionExceptionHandlerOfVarnholt::ConversionExceptionHandlerOfVarnholt(int32_t, int32_t,
                                                                           int32_t targetType)
    : targetType_(targetType) {}

int ConversionExceptionHandlerOfVarnholt::handle(const ConversionStatus* status) {
  int code = 42;
  switch (*status) {
    case kStatusOverflow:
      switch (vhopcls(targetType_)) {
        case kClassCharacter:
        case kClassLargeObject:
          code = 42;
          break;
        case kClassDecimal:
          code = 73;  // CVDOF
          break;
        case kClassInteger:
          code = 72;  // CVIOF
          break;
        case kClassFloat:
          code = 74;  // CVFOF
          break;
        case kClassEdited:
          code = 561;  // CVEOF
          break;
        case kClassScientific:
          code = 2709;  // CVSOF
          break;
        default:
          reportInternalError("ConversionExceptionHandlerOfVarnholt", 127);
      }
      break;
    case kStatusNegativeUnsigned:
      code = 1024;  // CVNEGTOUNSIGN
      break;
    case kStatusUninterpretable:
      code = 83;  // CVROP
      break;
    default:
      reportInternalError("ConversionExceptionHandlerOfVarnholt", 139);
  }
  // An overflow into a character or large-object target keeps 42, so it ends here and raises
  // nothing. An overflow into a decimal target arrives below with 73.
  if (code == 42) return 42;
  if (vh_conversion_errors_raised(nullptr) != 0) vhperr_raise_resumable(code, 0);
  return code;
}

int vh_conversion_errors_raised(const int32_t* flag) {
  if (flag != nullptr) return *flag;
  // Both pointers start as null, so a thread without a current evaluation state answers 0.
  RecordInstance* record = nullptr;
  ValueEvaluationState* state = nullptr;
  recordinstance_get_current(&record, &state);
  return state != nullptr ? state->conversionFlag : 0;
}
