// The aggregation options of a task; see vhaggopt.h.
#include "engine/tasks/vhaggopt.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhconvdf.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhfldatt.h"
#include "engine/conversions/vhopcls.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/definitions/vhvalchk.h"
#include "engine/fields/FieldResolution.h"
#include "engine/functions/Condition.h"
#include "engine/language/vhrsymbl.h"
#include "engine/language/vhsymref.h"
#include "engine/tasks/vhhryopt.h"
#include "common/MessageFormatting/MessageRecord.h"

namespace {

constexpr int kMsgNoAggregateStable = 2199;        // AGSTBLNA
constexpr int kMsgNoAggregateSequence = 2203;      // AGCSEQNA
constexpr int kMsgNoAggregateReformat = 2208;      // AGIRFMNA
constexpr int kMsgDuplicateDimension = 2218;       // AGDUPDMN
constexpr int kMsgNoAggregateKeys = 2226;          // AGKEYSNA
constexpr int kMsgCallerRecords = 2277;            // MLAT
constexpr int kMsgDuplicateLabel = 2279;           // DUPLABEL
constexpr int kMsgDimensionLimit = 2280;           // AGDMNLIM
constexpr int kMsgReportOptions = 2282;            // ROST
constexpr int kMsgLabelType = 2286;                // AGLABTYP
constexpr int kMsgDuplicateHierarchy = 2397;       // AGDUPHRY

constexpr int kMsgUnsupportedOption = 269;        // PQLUN

constexpr int32_t kCallerRecords = 4;
constexpr uint32_t kFixedRecords = 1;
constexpr int32_t kDelimitedPart = 2;
constexpr int32_t kNamedSource = 2;     // sources or targets the calling program serves
constexpr int32_t kTypeDatetime = 15;
constexpr int32_t kValueNull = 8;

// The default label of a dimension: the null value.
ValueSpec* defaultLabel() {
  auto* value = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
  *value = ValueSpec{};
  value->valueKind = kValueNull;
  return value;
}

// Resolves and checks a field as written; the field, or none after a reported fault.
FieldDefinition* checkedField(void* reference, FieldResolutionContext* context,
                              const TextPosition* location, ValueAttributes* attributes) {
  if (reference == nullptr) return nullptr;
  FieldDefinition* field = condition_resolve_field(reference, 0, context, location);
  if (field == nullptr) return nullptr;
  vh_init_field_attributes(attributes);
  vhchkfl(field, context, attributes);
  return attributes->valid == 1 ? field : nullptr;
}

// A delimited field in fixed-length records: its value's length varies, which the expansion
// of a fixed-length record cannot take.
bool delimitedInFixedRecords(const FieldDefinition* field, const TaskDefinition* task) {
  if (field->kind != 2 || field->layout.positionPart == nullptr ||
      field->layout.positionPart->subKind != kDelimitedPart) {
    return false;
  }
  for (const InputEntry* input = task->inputList.head; input != nullptr; input = input->next) {
    const auto* source = input->sourceKind == kNamedSource
                             ? static_cast<const SourceSpecification*>(input->sourcePart)
                             : nullptr;
    if (source != nullptr && source->recordFormat == kFixedRecords) return true;
    if (input == task->inputList.tail) break;
  }
  return false;
}

}  // namespace

int vh_dimension_needs_label(const AggregationDimension* dimension, int32_t kind) {
  if (kind != kDimensionSetSubcube) return 1;
  if (dimension->hierarchies == nullptr) return 0;
  if (dimension->field != nullptr && vhdflddt(dimension->field) == kTypeDatetime) return 1;
  for (const HierarchyReference* h = dimension->hierarchies; h != nullptr; h = h->nextHierarchy) {
    if (h->orphanHandling != nullptr && h->orphanHandling->include != 0) return 1;
  }
  return 0;
}

int vh_dimension_check_labels(AggregationDimension* dimension, LabelItem* labels,
                              FieldResolutionContext* context) {
  ValueAttributes fieldAttributes{};
  vh_init_field_attributes(&fieldAttributes);
  vhchkfl(dimension->field, context, &fieldAttributes);
  for (LabelItem* item = labels; item != nullptr; item = item->nextLabelItem) {
    if (item->state == 2) continue;
    ValueAttributes attributes{};
    FieldDefinition* named = checkedField(item->field, context, &item->fieldLocation, &attributes);
    if (named == nullptr) {
      item->state = 2;
      continue;
    }
    if (named != dimension->field) continue;
    if (dimension->label != nullptr) {
      vhck_report(kMsgDuplicateLabel, 32, &item->fieldLocation);
      item->state = 2;
      continue;
    }
    ValueAttributes value{};
    vh_init_field_attributes(&value);
    ReferenceSet references;
    vhvalvl(item->label, &item->labelLocation, context, &references, &value);
    if (value.valid != 1) {
      item->state = 2;
      continue;
    }
    int32_t message = 0;
    if (vhconvdf(static_cast<int32_t>(value.dataType), value.format, value.length,
                 static_cast<int32_t>(fieldAttributes.dataType), fieldAttributes.format,
                 fieldAttributes.length, &message) != 0) {
      item->state = 1;
      dimension->label = item->label;
    } else {
      vhck_report(kMsgLabelType, 32, &item->labelLocation);
      item->state = 2;
    }
  }
  int valid = 1;
  for (const LabelItem* item = labels; item != nullptr; item = item->nextLabelItem) {
    if (item->state == 2) valid = 0;
  }
  if (dimension->label == nullptr) dimension->label = defaultLabel();
  return valid;
}

int vh_aggregation_check_group(AggregationGroup* group, FieldResolutionContext* context,
                               int32_t kind, LabelItem* labels, OrphanItem* orphanItems) {
  if (group->checkState != 0) vhinterr("vhAggregationOptions", 1);
  bool valid = true;
  int32_t count = 0;
  for (AggregationDimension* d = group->dimensions; d != nullptr; d = d->next) {
    ++count;
    ValueAttributes attributes{};
    d->field = checkedField(d->fieldReference, context, &d->fieldLocation, &attributes);
    d->fieldCheckState = d->field != nullptr ? 1 : 2;
    if (d->field == nullptr) {
      valid = false;
      continue;
    }
    bool repeated = false;
    for (const AggregationDimension* e = group->dimensions; e != d; e = e->next) {
      if (e->field == d->field) repeated = true;
    }
    if (repeated) {
      vhck_report(kMsgDuplicateDimension, 32, &d->fieldLocation);
      valid = false;
      continue;
    }
    bool dimensionValid = true;
    if (d->hierarchies != nullptr && delimitedInFixedRecords(d->field, context->task)) {
      vhck_report(kMsgUnsupportedOption, 32, &d->fieldLocation);
      valid = false;
      continue;
    }
    const int32_t valueClass = vhdtclas(vhdflddt(d->field));
    for (HierarchyReference* h = d->hierarchies; h != nullptr; h = h->nextHierarchy) {
      if (vh_hierarchy_resolve(h, orphanItems, valueClass) != 1) dimensionValid = false;
      for (const HierarchyReference* e = d->hierarchies; e != h; e = e->nextHierarchy) {
        if (h->resolutionState == 1 && e->resolutionState == 1 &&
            e->hierarchyName == h->hierarchyName) {
          vhck_report(kMsgDuplicateHierarchy, 32, &h->hierarchyLocation);
          dimensionValid = false;
          break;
        }
      }
    }
    if (dimensionValid && vh_dimension_needs_label(d, kind) == 1 &&
        vh_dimension_check_labels(d, labels, context) != 1) {
      dimensionValid = false;
    }
    if (!dimensionValid) valid = false;
  }
  const int32_t limit = kind == kDimensionSetCube ? kCubeDimensionLimit : kDimensionLimit;
  if (count > limit) {
    vhperr(kMsgDimensionLimit, 32, nullptr, 2, kInsertInteger, &count, 4, kInsertInteger, &limit,
           4);
  }
  group->checkState = valid ? 1 : 2;
  return valid ? 1 : 0;
}

int vh_aggregation_check_groups(DimensionSet* set, FieldResolutionContext* context) {
  int valid = 1;
  int32_t number = 1;
  for (AggregationGroup* group = set->groups; group != nullptr; group = group->next, ++number) {
    group->groupNumber = number;
    if (vh_aggregation_check_group(group, context, set->aggregationKind, set->labelItems,
                                   set->orphanItems) != 1) {
      valid = 0;
    }
  }
  return valid;
}

int vh_aggregation_resolve_and_check(TaskDefinition* task) {
  GroupBySpec& groupBy = task->groupBy;
  if (groupBy.resolutionState == 1) return 1;
  if (groupBy.resolutionState == 2 || groupBy.dimensionSetName == nullptr) return 0;
  void* found = nullptr;
  if (vhrsymbl(static_cast<NameReference*>(groupBy.dimensionSetName), kSymbolDimensionSet,
               &found) != 1) {
    groupBy.resolutionState = 2;
    return 0;
  }
  groupBy.resolutionState = 1;
  groupBy.dimensionSetName = found;
  FieldResolutionContext context{};
  fieldresolutioncontext_setup(&context, task);
  return vh_aggregation_check_groups(static_cast<DimensionSet*>(found), &context);
}

int vh_multilevel_checks(TaskDefinition* task) {
  int valid = 1;
  if (task->keys != nullptr) {
    vhck_report(kMsgNoAggregateKeys, 32, &task->keysLocation);
    valid = 0;
  }
  if (task->stableSetting == 1) {
    vhck_report(kMsgNoAggregateStable, 32, &task->stableLocation);
    valid = 0;
  }
  if (task->checkSequence != 0) {
    vhck_report(kMsgNoAggregateSequence, 32, &task->checkSequenceLocation);
    valid = 0;
  }
  if (task->reformat != nullptr) {
    vhck_report(kMsgNoAggregateReformat, 32,
                task->groupBy.dimensionSetName != nullptr ? &task->groupBy.dimensionSetLocation
                                                          : nullptr);
    valid = 0;
  }
  if (vh_task_source_target_checks(task) != 1) valid = 0;
  return valid;
}

int vh_task_source_target_checks(TaskDefinition* task) {
  int valid = 1;
  if (task->inputList.head != nullptr && (vhgtityp_all(&task->inputList) & kCallerRecords) != 0) {
    vhck_report(kMsgCallerRecords, 32, nullptr);
    valid = 0;
  } else if (task->outputList.head != nullptr &&
             (vhgtotyp_all(&task->outputList) & kCallerRecords) != 0) {
    vhck_report(kMsgCallerRecords, 32, nullptr);
    valid = 0;
  }
  for (OutputEntry* output = task->outputList.head; output != nullptr; output = output->next) {
    if (output->reportDefinition != nullptr) {
      vhck_report(kMsgReportOptions, 32, &output->location);
      valid = 0;
    }
    if (output == task->outputList.tail) break;
  }
  return valid;
}
