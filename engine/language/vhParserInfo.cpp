// Planning questions of a parsed task and shared small routines; see vhParserInfo.h.
#include "engine/language/vhParserInfo.h"

#include <strings.h>

#include <cmath>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhlock.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/DerivedLayoutHelper.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/PartitionSchemeFuntions.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhrckey.h"
#include "engine/conversions/vhopcls.h"

namespace {

constexpr const char* kTrace = "vhParserInfo";
constexpr int32_t kUnitBytes = 0;
constexpr int32_t kUnitRecords = 2;

template <typename T>
T* permanent() {
  return static_cast<T*>(vhgtmps(static_cast<int64_t>(sizeof(T))));
}

// The record length range of a source: its greatest and smallest length (the smallest is the
// greatest when none is given).
bool lengthsOf(const InputEntry* entry, int32_t* greatest, int32_t* smallest) {
  *greatest = entry->maxRecordLength;
  *smallest = entry->minRecordLength > 0 ? entry->minRecordLength : entry->maxRecordLength;
  return *greatest > 0;
}

// The last scheme of the task with the name a target gives (names compare in any case).
const PartitionScheme* schemeNamed(const TaskDefinition* task, const NameReference* name) {
  if (name == nullptr) return nullptr;
  const PartitionScheme* found = nullptr;
  for (const PartitionScheme* scheme = task->partitionSchemes; scheme != nullptr;
       scheme = scheme->nextScheme) {
    if (scheme->schemeName.length == name->length &&
        strncasecmp(scheme->schemeName.data, name->text, static_cast<size_t>(name->length)) == 0) {
      found = scheme;
    }
  }
  return found;
}

}  // namespace

double vhparserinfo_records_from_size(int32_t unitKind, double averageLength, double size) {
  if (!(size > 0)) vhinterr(kTrace, 1);
  if (unitKind == kUnitRecords) return size;
  if (unitKind != kUnitBytes) vhinterr(kTrace, 2);
  return size / averageLength;
}

double vhparserinfo_average_length(int32_t greatest, int32_t smallest) {
  const float spread = static_cast<float>(greatest - smallest);
  const float average =
      static_cast<float>(smallest) + std::floor(spread * 983.0f / (spread + 983.0f));
  return average > 0 ? average : 1.0;
}

int vhparserinfo_estimate_records(const TaskDefinition* task, double* count) {
  double records = 0;
  int complete = 1;
  const InputList& inputs = task->inputList;
  if (inputs.dataSize > 0) {
    int32_t greatest = 0;
    int32_t smallest = 0;
    for (const InputEntry* entry = inputs.head; entry != nullptr; entry = entry->next) {
      int32_t g = 0, s = 0;
      if (!lengthsOf(entry, &g, &s)) {
        complete = 0;
        continue;
      }
      greatest = greatest > g ? greatest : g;
      smallest = smallest == 0 || s < smallest ? s : smallest;
    }
    if (greatest > 0) {
      records = vhparserinfo_records_from_size(
          inputs.dataSizeUnit, vhparserinfo_average_length(greatest, smallest), inputs.dataSize);
    } else if (inputs.dataSizeUnit == kUnitRecords) {
      records = inputs.dataSize;
    } else {
      complete = 0;
    }
  } else {
    if (inputs.head == nullptr) complete = 0;
    for (const InputEntry* entry = inputs.head; entry != nullptr; entry = entry->next) {
      int32_t greatest = 0, smallest = 0;
      if (entry->dataSize > 0 && lengthsOf(entry, &greatest, &smallest)) {
        records += vhparserinfo_records_from_size(
            entry->dataSizeUnit, vhparserinfo_average_length(greatest, smallest), entry->dataSize);
      } else if (entry->sourceKind == 2 && entry->sourcePart != nullptr &&
                 static_cast<const SourceSpecification*>(entry->sourcePart)->specKind == 1) {
        // A file source without a data size of its own is estimated from the file's size, which
        // the file information of the record input side does not give yet.
        vh_raise_not_built("not built: estimating records from a file's size");
      } else {
        complete = 0;
      }
    }
  }
  *count = std::ceil(records);
  return complete;
}

int vhparserinfo_record_count(const TaskDefinition* task, double* count) {
  if (task->recordCountSetting != -1) {
    *count = task->recordCountSetting;
    return 1;
  }
  if (vhparserinfo_estimate_records(task, count) == 1) return 1;
  *count = -1;
  return 0;
}

int vhparserinfo_has_input_reformat(const TaskDefinition* task) {
  return task->reformat != nullptr ? 1 : 0;
}

SemanticListItem* semantic_list_item_new() { return permanent<SemanticListItem>(); }

int vhparserinfo_list_count(const SemanticListItem* first) {
  int count = 0;
  for (; first != nullptr; first = first->next) ++count;
  return count;
}

int vhparserinfo_any_date_period(const KeyDefinition* first) {
  for (; first != nullptr; first = first->next) {
    if (first->datePart != 0) return 1;
  }
  return 0;
}

int vhfield_items_complete(KeyDefinition* first, FieldResolutionContext* context) {
  int valid = 1;
  for (; first != nullptr; first = first->next) {
    ValueAttributes attributes;
    vh_init_field_attributes(&attributes);
    if (vhrckey(context, first, &attributes) == 0) valid = 0;
  }
  return valid;
}

int vhparserinfo_size_partitioned_output(const TaskDefinition* task) {
  for (const OutputEntry* output = task->outputList.head; output != nullptr;
       output = output->next) {
    const TargetSpecification* spec = output->targetSpecification;
    if (spec == nullptr || spec->specKind != 1 || spec->specPart == nullptr) continue;
    const auto* name = static_cast<const NameReference*>(
        static_cast<const TargetFilePart*>(spec->specPart)->partitionScheme);
    const PartitionScheme* scheme = schemeNamed(task, name);
    if (scheme == nullptr || scheme->sizeOption == nullptr) continue;
    if (scheme->sizeOption->sizeKind == 1 && (scheme->distribution == 0 || scheme->distribution == 1)) {
      return 1;
    }
  }
  return 0;
}

int64_t vh_text_length_as_given(const char*, int64_t length) { return length; }

void vhmsgsink_init(MessageSink* sink) {
  sink->report = vhmsgsink_report;
  sink->raise = vhmsgsink_raise;
}

void vhmsgsink_report(void*, MessageRecord* chain) {
  vhmsg_push_pending(&chain);
  vhrptex();
}

void vhmsgsink_raise(void*, MessageRecord* chain) {
  vhmsg_push_pending(&chain);
  vhperr_raise_pending();
}

void vhmsglog_write_text(FILE* stream, const char* text) {
  if (text == nullptr || stream == nullptr) return;
  vhmsgout_lock();
  std::fputs(text, stream);
  vhmsgout_unlock();
}

DynamicLayoutDefinition* vhtrl_new_spec() { return permanent<DynamicLayoutDefinition>(); }

LayoutModification* vhtrl_new_modification(int32_t kind, NameReference* field,
                                           NameReference* anchor, ValueSpec* newField,
                                           const char* alias, int32_t aliasLength,
                                           int32_t nullOption) {
  auto* change = permanent<LayoutModification>();
  change->kind = kind;
  change->field = field;
  change->anchor = anchor;
  change->newField = newField;
  change->alias = CountedText{aliasLength, const_cast<char*>(alias)};
  change->nullOption = nullOption;
  return change;
}

int32_t* vhtrl_new_pair() { return static_cast<int32_t*>(vhgtmps(2 * sizeof(int32_t))); }
int32_t* vhtrl_new_flags() { return static_cast<int32_t*>(vhgtmps(2 * sizeof(int32_t))); }
int32_t* vhtrl_new_quad() { return static_cast<int32_t*>(vhgtmps(4 * sizeof(int32_t))); }

void vhaggpath_merge_statistics(AggregationPathStatistics* fresh,
                                AggregationPathStatistics** accumulated) {
  AggregationPathStatistics* into = *accumulated;
  if (into == nullptr) {
    *accumulated = fresh;
    return;
  }
  into->identity[0] = fresh->identity[0];
  into->identity[1] = fresh->identity[1];
  into->totals[0] += fresh->totals[0];
  into->totals[1] += fresh->totals[1];
  if (fresh->greatest > into->greatest) into->greatest = fresh->greatest;
  if (into->greatestValue != nullptr && fresh->greatestValue != nullptr &&
      *fresh->greatestValue > *into->greatestValue) {
    *into->greatestValue = *fresh->greatestValue;
  }
  // The accumulated record's partitions count; a path with fewer adds nothing to the others.
  const int32_t shared = into->partitionCount < fresh->partitionCount ? into->partitionCount
                                                                      : fresh->partitionCount;
  for (int32_t i = 0; i < shared; ++i) {
    AggregationPartitionEntry& to = into->partitions[i];
    const AggregationPartitionEntry& from = fresh->partitions[i];
    if (to.statistics != nullptr && from.statistics != nullptr) {
      to.statistics->merge(*from.statistics);
      continue;
    }
    if (from.greatest > to.greatest) to.greatest = from.greatest;
    for (int k = 0; k < 4; ++k) to.totals[k] += from.totals[k];
  }
}
