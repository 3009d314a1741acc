// The /COMPRESSWORKFILES statement; see vhsacsw.h.
#include "engine/language/vhsacsw.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhsaval.h"

namespace {

constexpr int kMsgUnexpectedToken = 132;  // PUPAR

// Rules of grammars/compressworkfiles.y.
enum CompressionRule {
  kStatement = 1,   // compression_body trailing_errors statement_end
  kNoErrors,        // trailing_errors: (empty)
  kTrailingError,   // trailing_errors: trailing_errors error
  kEndKeyword,      // statement_end: statement keyword
  kEndOfText,       // statement_end: end of text
  kBody,            // compression_body: compression_mode
  kOn,              // compression_mode: ON
  kOff,             // compression_mode: OFF
  kDynamic,         // compression_mode: DYNAMIC
  kModeError,       // compression_mode: error
};

}  // namespace

int vhsacsw(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  switch (rule) {
    case kStatement:
      return vhsa_end_statement(valueTop, locationTop);
    case kNoErrors:
    case kBody:
      return 2;
    case kTrailingError:
    case kModeError:
      if (*reportErrors != 0) vhperr(kMsgUnexpectedToken, 32, locationTop, 0);
      *reportErrors = 0;
      return rule == kModeError ? 3 : 2;
    case kEndKeyword:
    case kEndOfText:
      *result = *valueTop;
      return 2;
    case kOn:
      task->compressWorkFiles = 1;
      return 2;
    case kOff:
      task->compressWorkFiles = 2;
      return 2;
    case kDynamic:
      task->compressWorkFiles = 3;
      return 2;
    default:
      vhinterr("vhsacsw", 1);
  }
}
