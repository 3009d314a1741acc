// A field named in an expression; see vhvalchk.h.
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/vhckboo.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhvalchk.h"
#include "engine/fields/FieldResolution.h"

namespace {
constexpr int kMsgSidesIncompatible = 1486;  // FIELDSIDESNOTCOMPATIBLE
constexpr int kMsgSideNotExpected = 863;     // JSIDEIV
constexpr int kMsgAggregateNotExpected = 665;
constexpr int kMsgControlNotExpected = 667;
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
