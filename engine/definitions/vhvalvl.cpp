// Validation of a value by its value kind; see vhvalchk.h.
//
// Kinds 0-5 are the expression checks of this folder. The join-record value (6) is the joined
// record's side indicator; the value of a function call (9) is analysed by its function node.
#include "common/FieldHandling/JoinRecordLayout.h"
#include "engine/api/vherrframe.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhckref.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhvalchk.h"
#include "engine/fields/FieldResolution.h"
#include "engine/functions/VHFunctionNode.h"

namespace {
constexpr int kMsgJoinOnly = 1439;       // CONDVALIDONLYFORJOIN
constexpr int kMsgJoinInputSide = 1491;  // CONDINVALIDONJOININPUTSIDE
}

int vhvalvl(ValueSpec* value, const TextPosition* location, FieldResolutionContext* context,
            ReferenceSet* references, ValueAttributes* result) {
  switch (value->valueKind) {
    case 0:
      return vh_check_value_by_name(static_cast<ValueNode*>(value->node), context, references,
                                    result);
    case 1:
      vhvalctv(static_cast<ConditionOperand*>(value->node), location, context, result);
      return 0;
    case 2:
      return vhvalaen(value, location, context, references, result);
    case 3:
      return vhvalif(static_cast<ConditionalValue*>(value->node), location, context, references,
                     result);
    case 4:
      vh_value_page_number(result);
      return 0;
    case 5:
      vh_value_record_number(result);
      return 0;
    case 6:
      if (context->sideCount == 0 || context->currentSide != 0) {
        // Outside a join, or in a join input's own checks, there is no joined record to read.
        vhck_report(context->sideCount == 0 ? kMsgJoinOnly : kMsgJoinInputSide, 32, location);
        result->valid = 0;
        return 0;
      }
      result->valid = 1;
      result->dataType = 8;
      result->length = vh_join_record_length();
      result->usage |= kUsageJoinRecord;
      return 0;
    case 7:
      result->valid = 1;
      result->dataType = 8;
      result->length = 2;
      return 0;
    case 8:
      result->valid = 1;
      result->dataType = 20;
      result->length = 0;
      return 0;
    case 9:
      return vhfunction_analyse_operand(value, location, context, references, result);
    default:
      vhinterr("vhvalvl", 1);
  }
}
