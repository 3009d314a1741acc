// The /GROUPBY statement; see vhsagrp.h.
#include "engine/language/vhsagrp.h"

#include "engine/api/vherrframe.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhsaexp.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymref.h"

namespace {

// Fills the task's one group-by record from the reductions of a /GROUPBY statement. The name and
// option rules run first and leave their phrases on the stack; the definition rule then reads both
// and writes the record. The rules shared by all statements are answered by vhsa_frame_rule before
// the switch is reached.
constexpr int kGroupByMsgNameMissing = 120;  // PNMIV

// Rules of grammars/groupby.y after the five frame rules.
enum GroupByRule {
  // Counting starts at 6 because rules 1 to 5 are the frame's. The last enumerator, 10, is also
  // the upper bound of the range check in vhsagrp.
  kGroupByDefinition = 6,  // groupby_definition: simple_name preaggregated_option
  kNotAggregated,          // preaggregated_option: (empty)
  kPreaggregated,          // preaggregated_option: PREAGGREGATED
  kGroupByName,            // simple_name: WORD
  kGroupByNoName,          // simple_name: error
};

}  // namespace

int vhsagrp(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kGroupByNoName) vhinterr("vhsagrp", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  switch (rule) {
    case kGroupByDefinition: {
      vhsa_set_none(result);
      // The whole record is reset first, so a second /GROUPBY on the same task keeps nothing from
      // the earlier one.
      task->groupBy = GroupBySpec{};
      const ParserValue* name = top - 1;
      if (name->kind == kValueWord) {
        NameReference* reference = nullptr;
        vhsymref_new(&reference, vhsa_length(name), vhsa_text(name));
        task->groupBy.dimensionSetName = reference;
      }
      // Place and flag are stored even when the name was refused; a null dimensionSetName is then
      // the sign of it.
      task->groupBy.dimensionSetLocation = vhsa_position(at - 1);
      task->groupBy.preaggregated = vhsa_code_of(top, 0) == 1 ? 1 : 0;
      return kAnswerContinue;
    }
    case kNotAggregated:
      return vhsa_answer_none(result);
    case kPreaggregated:
      return vhsa_answer_code(result, 1);
    case kGroupByName: return vhsa_simple_name(top, at, reportErrors, result);
    default:  // kGroupByNoName
      return vhsa_error_rule(kGroupByMsgNameMissing, reportErrors, at, result);
  }
}
