// A field named in an expression; see vhvalchk.h.
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/vhckboo.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhvalchk.h"
#include "engine/fields/FieldResolution.h"
#include "engine/fields/SourceFields.h"

namespace {
constexpr int kMsgSidesIncompatible = 1486;  // FIELDSIDESNOTCOMPATIBLE
constexpr int kMsgSideNotExpected = 863;     // JSIDEIV
constexpr int kMsgAggregateNotExpected = 665;
constexpr int kMsgControlNotExpected = 667;
constexpr int32_t kJoinTask = 4;     // the task type of a join
constexpr int32_t kLayoutField = 2;  // a field's kind: a field of a record layout

// Whether the name is checked for a join's targets (both sides in view, none in effect): a field
// read from the records there needs the side whose part of a joined record holds it.
bool readsJoinedRecords(const FieldResolutionContext* context, const ValueNode* node) {
  return node->joinSide == 0 && context->currentSide == 0 && context->sideCount == 2 &&
         context->task != nullptr && context->task->taskType == kJoinTask;
}
}  // namespace

int vh_check_value_by_name(ValueNode* node, FieldResolutionContext* context,
                           ReferenceSet* references, ValueAttributes* result) {
  result->valid = 0;
  const int32_t savedSide = context->currentSide;
  const TextPosition savedLocation = context->currentSideLocation;
  int circular = 0;
  do {
    if (context->currentSide != 0) {
      if (node->joinSide != 0 && node->joinSide != context->currentSide) {
        vhck_report(kMsgSidesIncompatible, 32, &node->nameLocation);
        break;
      }
    } else if (node->joinSide != 0) {
      context->currentSide = node->joinSide;
      context->currentSideLocation = node->sideLocation;
    }
    if (fieldresolutioncontext_side(context) > context->sideCount) {
      vhck_report(kMsgSideNotExpected, 32, &context->currentSideLocation);
      break;
    }
    if (node->resolutionState == 2) break;
    if (node->resolutionState != 1) {
      FieldDefinition* field = fieldresolution_resolve_field(
          node->target, node->referenceKind == 1 ? 1 : 0, context, &node->nameLocation);
      if (field == nullptr) {
        node->resolutionState = 2;
        break;
      }
      node->target = field;
      node->referenceKind = 1;
      node->resolutionState = 1;
    }
    auto* field = static_cast<FieldDefinition*>(node->target);
    if (field->kind == 1) {
      vhck_report(kMsgControlNotExpected, 32, &node->nameLocation);
      break;
    }
    if (field->kind == 0) {
      vhck_report(kMsgAggregateNotExpected, 32, &node->nameLocation);
      break;
    }
    if (field->kind == kLayoutField && readsJoinedRecords(context, node)) {
      // Named without its side: the side whose sources alone hold the name (464 when both
      // sides' do), as if the name were qualified by it.
      node->joinSide = vhsourcefields_unqualified_join_side(context->task, field);
      if (node->joinSide == 0) break;
      context->currentSide = node->joinSide;
      context->currentSideLocation = node->nameLocation;
    }
    if (field->kind == 3) {
      circular = vhckclf(field, context, references, result);
    } else {
      vhchkfl(field, context, result);
    }
    if (result->valid == 1 && result->replacement != nullptr) {
      ValueNode* replaced = nullptr;
      vh_new_value_node(&replaced);
      *replaced = *node;
      replaced->target = result->replacement;
      replaced->referenceKind = 1;
      replaced->resolutionState = 1;
      auto* spec = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
      spec->valueKind = 0;
      spec->node = replaced;
      result->replacement = spec;
    }
  } while (false);
  context->currentSide = savedSide;
  context->currentSideLocation = savedLocation;
  return circular;
}
