// The statement /DBCOLUMNSEXTRACT; see vhsadcx.h. Only the TABLE keyword is its own; every other
// rule of grammars/dbcolumnsextract.y is the shared column-extraction grammar's (vhdcx07).
#include "engine/language/vhsadcx.h"

#include "engine/language/vhdcx07.h"
#include "engine/language/vhsaval.h"

namespace {

constexpr int kMsgExpectingTable = 1154;  // PEXTABLEKW

}  // namespace

int vhsadcx(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  switch (rule) {
    case kColumnExtractionKeywordRule:  // table_keyword: TABLE
      vhsa_set_none(result);
      return kAnswerContinue;
    case kColumnExtractionKeywordErrorRule:  // table_keyword: error
      return vhsa_error_rule(kMsgExpectingTable, reportErrors, locationTop, result);
    default:
      return vhdcx07(task, rule, valueTop, locationTop, reportErrors, result, reader, "vhsadcx");
  }
}
