// The statement /EXTRACTAS; see vhsaext.h. Only the keyword before the source's name is its own;
// every other rule of grammars/extractas.y is the shared column-extraction grammar's (vhdcx07).
#include "engine/language/vhsaext.h"

#include "engine/api/vhperr.h"
#include "engine/language/vhdcx07.h"
#include "engine/language/vhkw.h"
#include "engine/language/vhsaval.h"
#include "common/MessageFormatting/MessageRecord.h"

namespace {

constexpr int kTokenSource = 640;
constexpr int kMsgExpectingKeyword = 2205;  // "expecting the %.*s keyword"

}  // namespace

int vhsaext(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  switch (rule) {
    case kColumnExtractionKeywordRule:  // source_keyword: SOURCE
      vhsa_set_none(result);
      return kAnswerContinue;
    case kColumnExtractionKeywordErrorRule: {  // source_keyword: error
      vhsa_set_none(result);
      if (*reportErrors != 0) {
        const char* spelling = nullptr;
        int length = 0;
        vhkw_spelling(kTokenSource, &spelling, &length);
        vhperr(kMsgExpectingKeyword, 32, locationTop, 1, kInsertText, spelling, length);
        *reportErrors = 0;
      }
      return kAnswerError;
    }
    default:
      return vhdcx07(task, rule, valueTop, locationTop, reportErrors, result, reader, "vhsaext");
  }
}
