// The /COPY statement; see vhsacpy.h.
#include "engine/language/vhsacpy.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhsaval.h"

namespace {

// Rules of grammars/copy.y.
enum CopyRule {
  kStatement = 1,      // copy_option trailing_errors statement_end
  kNoErrors,           // trailing_errors: (empty)
  kCopyTrailingError,  // trailing_errors: trailing_errors error
  kEndKeyword,         // statement_end: statement keyword
  kEndOfText,          // statement_end: end of text
  kKeepOrder,          // copy_option: (empty)
  kAllowReordering,    // copy_option: ALLOWREORDERING
};

}  // namespace

int vhsacpy(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  switch (rule) {
    case kStatement:
      return vhsa_end_statement(valueTop, locationTop);
    case kNoErrors:
      return 2;
    case kCopyTrailingError:
      if (*reportErrors != 0) vhperr(132, 32, locationTop, 0);
      *reportErrors = 0;
      return 2;
    case kEndKeyword:
    case kEndOfText:
      // The terminator's own value is the statement's result, to be handed back.
      *result = *valueTop;
      return 2;
    case kKeepOrder:
      if (task->copyOrder == 0) task->copyOrder = 2;
      return 2;
    case kAllowReordering: {
      if (task->copyOrder != 0) {
        if (*reportErrors != 0) {
          SourceLocation copy{};
          copy.startLine = const_cast<TaskTextLine*>(task->copyLocation.line);
          copy.startColumn = copy.endColumn = task->copyLocation.column;
          copy.endLine = copy.startLine;
          vhperr(226, 2, &copy, 0);
        }
        return 3;
      }
      task->copyOrder = 1;
      return 2;
    }
    default:
      vhinterr("vhsacpy", 1);
  }
}
