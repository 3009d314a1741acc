// The aggregation options of a task; see vhaggopt.h.
#include "engine/tasks/vhaggopt.h"

#include <algorithm>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhconvdf.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhfldatt.h"
#include "engine/conversions/vhopcls.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/VHValueNodeHelper.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhchkfl.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhkyinf.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/definitions/vhvalchk.h"
#include "engine/fields/FieldResolution.h"
#include "engine/functions/Condition.h"
#include "engine/language/vhrsymbl.h"
#include "engine/tasks/vhhryproc.h"
#include "engine/language/vhsymref.h"
#include "engine/tasks/vhhryopt.h"
#include "engine/tasks/vhvcopt.h"
#include "engine/api/vhwarn.h"
#include "engine/definitions/vhckref.h"
#include "engine/files/FileChain.h"
#include "common/MessageFormatting/MessageRecord.h"

namespace {

// Checks what a task asks of multi-level grouping and decides whether a summarizing sort runs as a
// grouping instead. A named dimension set is looked up, then its groups are checked one after
// another: each dimension's field is resolved first, then its hierarchies, then its labels, since
// each step uses what the one before it found. The outcomes stay in the checked structures as
// states, 1 for passed and 2 for failed, and later steps read them to skip what has already
// failed. The checks of task options, with a reporting and a quiet form, and the sort conversion
// with its memory estimate are entered separately.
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

// A bit tested with & in the combined types of all sources or targets, so one matching entry is
// enough to set it.
constexpr int32_t kCallerRecords = 4;
constexpr uint32_t kFixedRecords = 1;
constexpr int32_t kPlacedPositionKind = 1;
constexpr int32_t kDelimitedPart = 2;
constexpr int32_t kCharacterDataType = 0;
constexpr int32_t kNamedSource = 2;     // sources or targets the calling program serves
constexpr int32_t kTypeDatetime = 15;
constexpr int32_t kTypeSort = 1;

// 1 when the task has neither records of the calling program as a source or target nor report
// options on a target (the silent form of vh_task_source_target_checks).
bool sourcesAndTargetsAllowed(const TaskDefinition* task) {
  if (task->inputList.head != nullptr &&
      (vhgtityp_all(&task->inputList) & kCallerRecords) != 0)
    return false;
  if (task->outputList.head != nullptr &&
      (vhgtotyp_all(&task->outputList) & kCallerRecords) != 0)
    return false;
  // The walk ends at the list's tail as well as at a null link, so entries chained behind the tail
  // are not looked at.
  for (const OutputEntry* output = task->outputList.head; output != nullptr;
       output = output->next) {
    if (output->reportDefinition != nullptr) return false;
    if (output == task->outputList.tail) break;
  }
  return true;
}

// Resolves and checks a field as written; the field, or none after a reported fault.
FieldDefinition* checkedField(void* reference, FieldResolutionContext* context,
                              const TextPosition* location, ValueAttributes* attributes) {
  // A missing reference gives none without a message from here.
  if (reference == nullptr) return nullptr;
  FieldDefinition* field = condition_resolve_field(reference, 0, context, location);
  if (field == nullptr) return nullptr;
  // The attributes are reset first because the decision below reads valid after vhchkfl has filled
  // them in. On success they stay filled for the caller.
  vh_init_field_attributes(attributes);
  vhchkfl(field, context, attributes);
  return attributes->valid == 1 ? field : nullptr;
}

// A delimited field in fixed-length records: its value's length varies, which the expansion
// of a fixed-length record cannot take.
bool delimitedInFixedRecords(const FieldDefinition* field, const TaskDefinition* task) {
  // The order of the tests matters: the layout is read only for a field of kind 2, and subKind
  // only once a position part is known to exist.
  if (field->kind != 2 || field->layout.positionPart == nullptr ||
      field->layout.positionPart->subKind != kDelimitedPart) {
    return false;
  }
  // One named source with fixed-length records decides the answer. The cast of sourcePart holds
  // for kNamedSource alone, so entries of other kinds are passed over without being read.
  for (const InputEntry* input = task->inputList.head; input != nullptr; input = input->next) {
    const auto* source = input->sourceKind == kNamedSource
                             ? static_cast<const SourceSpecification*>(input->sourcePart)
                             : nullptr;
    if (source != nullptr && source->recordFormat == kFixedRecords) return true;
    if (input == task->inputList.tail) break;
  }
  return false;
}

// Text running to the record's end whose bytes a summed field shares: the expansion writes an
// element above the leaves over the text from its place to the record's end, where the fold
// writes the group's total too; the record has no place for both (a shorter element leaves the
// total's place outside the record).
bool textToEndHoldingSummedField(const FieldDefinition* field, const TaskDefinition* task) {
  if (field->kind != 2 || field->layout.positionPart == nullptr) return false;
  const PositionPart* at = field->layout.positionPart;
  // A length of 0 or less means the text has no end of its own. Text from position 11 with length
  // 0 reaches a summed field at 21 to 24 and is a candidate; the same text with length 8 already
  // fails the length test, and the costlier search for shared bytes is not made.
  return at->subKind == kPlacedPositionKind && at->positional.length <= 0 &&
         at->positional.startPosition >= 1 && at->positional.dataType == kCharacterDataType &&
         vh_field_shares_summed_bytes(task, field) != 0;
}

}  // namespace

// Any kind but a subcube needs a label for every dimension. In a subcube the need comes from
// hierarchies alone: a dimension without one gives 0, and otherwise either a labelled hierarchy or
// a single reference whose orphan handling includes orphans gives 1.
int vh_dimension_needs_label(const AggregationDimension* dimension, int32_t kind) {
  if (kind != kDimensionSetSubcube) return 1;
  if (dimension->hierarchies == nullptr) return 0;
  if (vh_hierarchy_labelled_dimension(dimension) != 0) return 1;
  for (const HierarchyReference* h = dimension->hierarchies; h != nullptr; h = h->nextHierarchy) {
    if (h->orphanHandling != nullptr && h->orphanHandling->include != 0) return 1;
  }
  return 0;
}

// Finds the label of one dimension in the set's label list, which all dimensions and groups share.
// Items for other fields are passed over with their state unchanged, so they remain available to
// later dimensions. The dimension's field must already be resolved, as it is both the match and
// the target of the type test.
int vh_dimension_check_labels(AggregationDimension* dimension, LabelItem* labels,
                              FieldResolutionContext* context) {
  ValueAttributes fieldAttributes{};
  vh_init_field_attributes(&fieldAttributes);
  vhchkfl(dimension->field, context, &fieldAttributes);
  for (LabelItem* item = labels; item != nullptr; item = item->nextLabelItem) {
    // An item that failed for an earlier dimension is not resolved again, so its fault is not
    // reported a second time.
    if (item->state == 2) continue;
    ValueAttributes attributes{};
    FieldDefinition* named = checkedField(item->field, context, &item->fieldLocation, &attributes);
    if (named == nullptr) {
      item->state = 2;
      continue;
    }
    if (named != dimension->field) continue;
    // A label found here came from an earlier item of this list, since the null default is given
    // only after the loop. With two items for one field, the first gets state 1 and the second is
    // reported and gets state 2.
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
    // A nonzero result means the label's value can be converted to the dimension field's type and
    // length. The number received in message is not read; a refusal is reported as kMsgLabelType
    // at the label's place.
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
  // The whole list is judged, not just this dimension's items: one failed item makes the result 0
  // for each dimension checked after it, whichever field it names.
  int valid = 1;
  for (const LabelItem* item = labels; item != nullptr; item = item->nextLabelItem) {
    if (item->state == 2) valid = 0;
  }
  // The default label of a dimension: the null value.
  if (dimension->label == nullptr) dimension->label = valuespec_new_function();
  return valid;
}

// Goes on after a faulty dimension so that one call reports the faults of the whole group. A fault
// in the field itself skips the rest of that dimension's checks; a hierarchy fault lets the
// remaining hierarchies be checked but skips the labels.
int vh_aggregation_check_group(AggregationGroup* group, FieldResolutionContext* context,
                               int32_t kind, LabelItem* labels, OrphanItem* orphanItems) {
  // A group is checked once. On a second pass the labels set by the first would make matching
  // label items look like duplicates.
  if (group->checkState != 0) vhinterr("vhAggregationOptions", 1);
  bool valid = true;
  int32_t count = 0;
  for (AggregationDimension* d = group->dimensions; d != nullptr; d = d->nextDimension) {
    ++count;
    ValueAttributes attributes{};
    d->field = checkedField(d->fieldReference, context, &d->fieldLocation, &attributes);
    d->fieldCheckState = d->field != nullptr ? 1 : 2;
    if (d->field == nullptr) {
      valid = false;
      continue;
    }
    bool repeated = false;
    // Only earlier dimensions are compared, so for A, B, A the third is reported, at its own
    // location. Earlier dimensions that failed to resolve hold no field and cannot match.
    for (const AggregationDimension* e = group->dimensions; e != d; e = e->nextDimension) {
      if (e->field == d->field) repeated = true;
    }
    if (repeated) {
      vhck_report(kMsgDuplicateDimension, 32, &d->fieldLocation);
      valid = false;
      continue;
    }
    bool dimensionValid = true;
    // A hierarchy dimension the task derives: the expansion writes an element above the leaves
    // over the dimension's value in the record, and a derived value has no place there (the
    // records could not show the element, and only fields the records hold are updated).
    if (d->hierarchies != nullptr && d->field->kind == 3) {
      vhck_report(kMsgUnsupportedOption, 32, &d->fieldLocation);
      valid = false;
      continue;
    }
    if (d->hierarchies != nullptr && (delimitedInFixedRecords(d->field, context->task) ||
                                      textToEndHoldingSummedField(d->field, context->task))) {
      vhck_report(kMsgUnsupportedOption, 32, &d->fieldLocation);
      valid = false;
      continue;
    }
    const int32_t valueClass = vhdtclas(vhdflddt(d->field));
    for (HierarchyReference* h = d->hierarchies; h != nullptr; h = h->nextHierarchy) {
      // Each reference is resolved before it is compared, as names count only between two resolved
      // references. The break keeps a reference to one message even if several earlier ones match.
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
    // A dimension the records do not hold (a derived field) has no place for its label: the
    // grouping sets that drop it could not show it dropped.
    if (dimensionValid && vh_dimension_needs_label(d, kind) == 1 && d->field->kind != 2) {
      vhck_report(kMsgUnsupportedOption, 32, &d->fieldLocation);
      dimensionValid = false;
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

// Numbers the groups from 1 in list order and checks them all, even after one has failed. Label
// items keep their states from group to group, so a label found bad in group 1 is skipped in group
// 2 but still fails its dimensions that need labels.
int vh_aggregation_check_groups(DimensionSet* set, FieldResolutionContext* context) {
  int valid = 1;
  int32_t number = 1;
  for (AggregationGroup* group = set->groups; group != nullptr;
       group = group->nextGroup, ++number) {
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
  // Until this succeeds dimensionSetName points to a NameReference, which is what the cast relies
  // on.
  if (vhrsymbl(static_cast<NameReference*>(groupBy.dimensionSetName), kSymbolDimensionSet,
               &found) != 1) {
    groupBy.resolutionState = 2;
    return 0;
  }
  groupBy.resolutionState = 1;
  // From here the same pointer leads to the DimensionSet itself. Code that casts it must look at
  // resolutionState first.
  groupBy.dimensionSetName = found;
  FieldResolutionContext context{};
  fieldresolutioncontext_setup(&context, task);
  return vh_aggregation_check_groups(static_cast<DimensionSet*>(found), &context);
}

namespace {

// The findings of the multi-level checks, each reported when report is set; 1 when none.
int multilevelFindings(TaskDefinition* task, bool report) {
  int valid = 1;
  // Counts a finding whether or not it is reported, which keeps the answers of the reporting and
  // quiet forms alike.
  auto finding = [&](int number, const TextPosition* at) {
    if (report) vhck_report(number, 32, at);
    valid = 0;
  };
  if (task->keys != nullptr) finding(kMsgNoAggregateKeys, &task->keysLocation);
  if (task->stableSetting == 1) finding(kMsgNoAggregateStable, &task->stableLocation);
  if (task->checkSequence != 0) finding(kMsgNoAggregateSequence, &task->checkSequenceLocation);
  if (task->reformat != nullptr) {
    // The message points at the dimension set's name, not at the reformat, and has no position
    // when the task names no set.
    finding(kMsgNoAggregateReformat, task->groupBy.dimensionSetName != nullptr
                                         ? &task->groupBy.dimensionSetLocation
                                         : nullptr);
  }
  // The two branches must test the same conditions: a rule added to one and not the other would
  // let the quiet form accept a task that the reporting form refuses.
  if (report) {
    if (vh_task_source_target_checks(task) != 1) valid = 0;
  } else if (!sourcesAndTargetsAllowed(task)) {
    valid = 0;
  }
  return valid;
}

}  // namespace

int vh_multilevel_checks(TaskDefinition* task) { return multilevelFindings(task, true); }

// Gives the same answer without messages, for a caller that is only asking whether the task would
// pass.
int vh_multilevel_checks_quiet(TaskDefinition* task) { return multilevelFindings(task, false); }

// Caller records are reported once at most, with sources tested before targets, while report
// options are reported for each output that has them.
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

namespace {

constexpr int kMsgMoreMemoryForGrouping = 2201;  // MOMEMAGG
constexpr int32_t kTypeEditedNumeric = 16;
constexpr int32_t kTypeBit = 19;
constexpr int32_t kEntryOverhead = 19;

// The type and given length (0 none) of a field at a fixed place, and whether it has an
// external null indication.
struct FieldSize {
  int32_t type = 0;
  int32_t length = 0;
  bool varying = true;
  bool nullable = false;
};

// Anything but a field at a fixed place keeps the defaults, length 0 and varying. The null
// indication is read before the position is tested, so a varying field still counts its null byte.
// A fixed place without a length gives length 0 but not varying, which the key estimate treats
// differently.
FieldSize sizeOf(const void* field) {
  FieldSize size;
  const auto* f = static_cast<const FieldDefinition*>(field);
  if (f == nullptr || f->kind != 2) return size;
  size.nullable = f->layout.nullIndication > 1;
  const PositionPart* at = f->layout.positionPart;
  if (at == nullptr || at->subKind != 1) return size;
  size.type = at->positional.dataType;
  size.length = std::max(0, at->positional.length);
  size.varying = false;
  return size;
}

// Adding 3 and clearing the two low bits gives 0 for 0, 4 for 4 and 8 for 5.
int64_t roundUp4(int64_t n) { return (n + 3) & ~int64_t{3}; }

}  // namespace

// Estimates the bytes one group takes: the expected record, the summary values, the keys, their
// markers and null bytes, and a fixed overhead. For fixed records of 80 bytes, a 4-byte summed
// field and a 10-byte character key, neither nullable, it gives 80 + 4 + 19 + 10 = 113.
int64_t vh_aggregation_entry_estimate(const InputEntry* firstInput, const InputEntry* lastInput,
                                      const SummaryFieldEntry* summaries,
                                      const KeyDefinition* keys) {
  int32_t longest = 0;
  int32_t shortest = 0;
  filechain_get_common_record_length_range(firstInput, lastInput, &longest, &shortest);
  if (longest <= 0) {
    // Records whose lengths the sources do not tell: each holds every key and summary field.
    auto reach = [&](const void* field) {
      const auto* f = static_cast<const FieldDefinition*>(field);
      const PositionPart* at = f != nullptr && f->kind == 2 ? f->layout.positionPart : nullptr;
      // The last byte a field reaches, from its 1-based start: position 21 with length 4 gives 24.
      // Fields without a given length add nothing.
      if (at != nullptr && at->subKind == 1 && at->positional.length > 0)
        longest = std::max(longest, at->positional.startPosition - 1 + at->positional.length);
    };
    for (const SummaryFieldEntry* e = summaries; e != nullptr; e = e->next) reach(e->field);
    for (const KeyDefinition* k = keys; k != nullptr; k = k->next) reach(k->resolvedField);
    shortest = longest;
  }
  if (shortest > longest) shortest = longest;
  const float spread = static_cast<float>(std::max(0, longest - shortest));
  // The expected length lies between shortest and longest, and the share of the spread that is
  // added shrinks as the spread grows. Lengths 100 to 200 give 100 + 90 = 190; lengths 100 to 1083
  // give 100 + 491 = 591. Less than 983 is ever added, and equal lengths add nothing.
  const int64_t r =
      std::max<int64_t>(1, shortest + static_cast<int64_t>(spread * 983.0F / (spread + 983.0F)));
  const int64_t g = std::max(longest, 1);
  int64_t values = 0;
  int64_t valueMarker = 0;
  int64_t valueNulls = 0;
  for (const SummaryFieldEntry* e = summaries; e != nullptr; e = e->next) {
    const FieldSize f = sizeOf(e->field);
    // A value of its given length (cut to the longest record); one of varying length the
    // expected record's.
    values += f.length > 0 ? std::min<int64_t>(f.length, g) : r;
    // Each such value adds 4 bytes of its own, while the marker is assigned, not summed, and so
    // counts once per entry however many there are.
    if (f.length == 0 || f.type == kTypeEditedNumeric) {
      values += 4;
      valueMarker = 4;
    }
    if (f.nullable) ++valueNulls;
  }
  int64_t keyBytes = 0;
  int64_t keyMarker = 0;
  int64_t keyNulls = 0;
  for (const KeyDefinition* k = keys; k != nullptr; k = k->next) {
    const FieldSize f = sizeOf(k->resolvedField != nullptr ? k->resolvedField : k->field);
    int64_t bytes = 0;
    if (f.length == 0) {
      // Without a given length, a varying key is taken at the expected record's length, and one at
      // a fixed place at a set size by type.
      bytes = f.varying ? r : f.type == kTypeEditedNumeric ? 10 : 16;
    } else {
      bytes = std::min<int64_t>(f.length, g);
      // Bits are rounded up to whole bytes: 12 bits take 2.
      if (f.type == kTypeBit) bytes = (bytes + 7) / 8;
    }
    if (f.type == kTypeEditedNumeric) bytes += 3;
    // Replaces the size worked out so far and must come before the next addition: a datetime key
    // without a given length counts 24 + 8 = 32.
    if (f.type == kTypeDatetime) bytes = 24;
    if (f.length == 0 || f.type == kTypeEditedNumeric) {
      bytes += 8;
      keyMarker = 4;
    }
    keyBytes += bytes;
    if (f.nullable) ++keyNulls;
  }
  // Null bytes are rounded up per area, not per field: one nullable key adds 4 bytes, and so do
  // four.
  return r + values + valueMarker + roundUp4(valueNulls) + kEntryOverhead + keyBytes + keyMarker +
         roundUp4(keyNulls);
}

// Turns a summarizing sort into a grouping when the estimate fits the task's memory. Above that it
// stays a sort, with a warning if the larger limit would have been enough and no message from here
// if even that is too small.
void vh_grouping_sort_conversion(TaskDefinition* task) {
  if (task->taskType != kTypeSort || task->summarizedFields == nullptr) return;
  // Eligibility is judged before a key is derived, so a sort without keys is still seen without
  // them here.
  if (vh_aggregation_eligible(task) != 1) return;
  // A sort without keys groups whole records: the whole record is judged as its one key, and
  // becomes its one dimension when the task converts.
  const bool derived = task->keys == nullptr;
  if (derived) {
    task->keys = vh_derived_whole_record_key(task);
    if (task->keys == nullptr) return;
  }
  int64_t taskMemory = 0;
  int64_t mostMemory = 0;
  int64_t needed = 0;
  vh_grouping_estimate(task, &taskMemory, &mostMemory, &needed);
  // A conversion returns at once, leaving a derived key in place for the converted task.
  if (needed <= taskMemory) {
    vh_convert_to_single_group(task);
    return;
  }
  if (needed <= mostMemory) {
    // The warning states the need in units of 1048576 bytes: 157286400 bytes are shown as 150.
    double megabytes = static_cast<double>(needed) / 1048576.0;
    vhpfwarn(kMsgMoreMemoryForGrouping, 1, kInsertDouble, &megabytes, 8);
  }
  // The derived key served only the estimate. Left in place, it would turn a sort without keys
  // into one with a key over the whole record.
  if (derived) task->keys = nullptr;
}
