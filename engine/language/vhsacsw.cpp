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
  kCompressWorkStatement = 1,  // compression_body trailing_errors statement_end
  kCompressWorkNoErrors,       // trailing_errors: (empty)
  kCompressWorkTrailingError,  // trailing_errors: trailing_errors error
  kCompressWorkEndKeyword,     // statement_end: statement keyword
  kCompressWorkEndOfText,      // statement_end: end of text
  kCompressWorkBody,           // compression_body: compression_mode
  kOn,                         // compression_mode: ON
  kOff,                        // compression_mode: OFF
  kDynamic,                    // compression_mode: DYNAMIC
  kModeError,                  // compression_mode: error
};

}  // namespace

int vhsacsw(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  switch (rule) {
    case kCompressWorkStatement: return vhsa_end_statement(valueTop, locationTop);
    case kCompressWorkNoErrors:
    case kCompressWorkBody: return 2;
    case kCompressWorkTrailingError:
    case kModeError:
      if (*reportErrors != 0) vhperr(kMsgUnexpectedToken, 32, locationTop, 0);
      *reportErrors = 0;
      return rule == kModeError ? 3 : 2;
    case kCompressWorkEndKeyword:
    case kCompressWorkEndOfText: *result = *valueTop; return 2;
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
