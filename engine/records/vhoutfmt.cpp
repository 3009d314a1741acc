// Helpers shared by the output record procedures (see vhoutfmt.h).
#include "engine/records/vhoutfmt.h"

#include <climits>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"

#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrecrpt.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/definitions/vhrecsel.h"
#include "engine/fields/RecordInstance.h"
#include "engine/fields/vhfldsep.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhrpini.h"

namespace {
// Each kind of length change has two messages: one for a target without partitions, with four
// inserts, and a Partition one that also carries the partition number, with five. The insert count
// passed with a message must follow the choice.
constexpr int kMsgPadded = 279;               // RPADD
constexpr int kMsgPaddedPartition = 2454;     // RPADDPRT
constexpr int kMsgTruncated = 1860;           // RTRNCOUT
constexpr int kMsgTruncatedPartition = 2456;  // RTRNCOPT
constexpr int kMsgCut = 2131;                 // RTRNCOU2
constexpr int kMsgCutPartition = 2455;        // RTRNCOP2
}  // namespace

// The pattern restarts from its first byte on each call and is cut at the end: n = 10 with a
// 4-byte pattern copies 4, 4 and 2 bytes. Without a usable pattern the single fill byte is
// repeated.
void padding_fill(char* out, int64_t n, const char* pattern, int32_t patternLength,
                  uint8_t fill) {
  if (n <= 0) return;
  if (pattern == nullptr || patternLength <= 0) {
    std::memset(out, fill, static_cast<size_t>(n));
    return;
  }
  int64_t done = 0;
  while (done < n) {
    const int64_t take = n - done < patternLength ? n - done : patternLength;
    std::memcpy(out + done, pattern, static_cast<size_t>(take));
    done += take;
  }
}

// Fills the geometry from the source's record-level words first, then lets the format, if present,
// override them.
void vh_source_geometry(const RecLevelProcInfo* source, SourceGeometry* g) {
  // The organisation's own format tells the geometry when there is one; a source without one
  // carries it in its record-level words.
  g->variable = 0;
  g->dataOffset = source->dataOffset;
  g->recordLength = source->recordLength;
  g->prefixLength = 0;
  g->single = source->fieldSeparator;
  g->layouts = nullptr;
  switch (source->code) {
    case kLevelInputFixed:
      if (source->format != nullptr) {
        const auto* fmt = static_cast<const FixedInputFormat*>(source->format);
        g->dataOffset = fmt->prefixLength;
        g->recordLength = fmt->recordLength;
      }
      break;
    case kLevelInputVariable:
      g->variable = 1;
      g->prefixLength = source->prefixLength;
      if (source->format != nullptr) {
        const auto* fmt = static_cast<const VariableInputFormat*>(source->format);
        g->prefixLength = fmt->prefixLength;
        // The data starts right after the prefix; recordLength keeps the record-level value, since
        // this format does not replace it.
        g->dataOffset = fmt->prefixLength;
      }
      break;
    case kLevelProcessing:
      // The record-level flag counts only when it is exactly 1, while any nonzero variableInternal
      // in the format means variable.
      g->variable = source->variableFlag == 1 ? 1 : 0;
      g->prefixLength = source->prefixLength;
      g->layouts = source->layoutSeparators;
      g->sources = source->sourceSeparators;
      g->sourceCount = source->sourceSeparatorCount;
      if (source->format != nullptr) {
        const auto* fmt = static_cast<const RecordProcessingDescriptor*>(source->format);
        g->variable = fmt->variableInternal != 0 ? 1 : 0;
        g->dataOffset = fmt->keyAreaLength;
        g->recordLength = fmt->fixedRecordLength;
        g->prefixLength = fmt->prefixSize;
      }
      break;
    default:
      break;
  }
}

// A single separator wins over the layouts; with neither, the answer is null. Data must point past
// the prefix, because the layout number is read backwards from it.
const FieldSeparatorDescription* vh_record_separator(const SourceGeometry& g, const char* data) {
  if (g.single != nullptr || g.layouts == nullptr) return g.single;
  uint16_t layout = 0;
  // The 2-byte layout number stands just before the prefix: with a prefix of 4 it occupies data -
  // 6 and data - 5. The memcpy allows for an unaligned address.
  std::memcpy(&layout, data - g.prefixLength - 2, sizeof(layout));
  return g.layouts[layout];
}

const FieldSeparatorDescription* vh_source_separator(const SourceGeometry& g, int32_t source) {
  if (source < 0 || source >= g.sourceCount) reportInternalError(__FILE__, __LINE__);
  return g.sources[source];
}

// One source whose separator needs changing is enough to answer 1 for the whole input; the single
// separator is consulted only when there is no per-source table.
int vh_geometry_reseparates(const SourceGeometry& g, const FieldSeparatorDescription* target) {
  if (g.sources == nullptr) return vh_reseparation_needed(g.single, target);
  for (int32_t i = 0; i < g.sourceCount; ++i) {
    if (vh_reseparation_needed(g.sources[i], target) != 0) return 1;
  }
  return 0;
}

// Decides once per call where vh_call_source will find source numbers. The order matters: a number
// stored in the record comes first, then the list parallel to the kept addresses, then a lookup by
// address.
void vh_call_sources(CallSources* sources, const RecLevelProcInfo* target, char** records) {
  *sources = CallSources{};
  auto* s = static_cast<RecordSelection*>(target->recordSelection);
  if (s == nullptr || s->testsSource == 0) return;
  if (s->storedSourceOffset != INT32_MIN) {  // placed by the run (vhrecsel: not placed)
    sources->selection = s;
    return;
  }
  if (s->lastSources != nullptr && records >= s->kept && records < s->kept + s->keptCapacity) {
    sources->selection = s;
    // The same index serves both arrays: records at kept + 5 gives beside at lastSources + 5.
    sources->beside = s->lastSources + (records - s->kept);
    return;
  }
  if (s->lastSources != nullptr && s->sourcesForFields != 0) {
    sources->selection = s;
    sources->byAddress = 1;
    return;
  }
  // Fields need the source and nothing can supply it, so this is an internal error. When only
  // testsSource is set, the sources stay empty and vh_call_source answers 0.
  if (s->sourcesForFields != 0) reportInternalError(__FILE__, __LINE__);
}

uint16_t vh_call_source(const CallSources& sources, const char* stored, int32_t i) {
  // Tested first because selection is also set in this case, and the general lookup below would
  // otherwise be taken without a parallel list.
  if (sources.byAddress != 0) return vh_output_selection_kept_source(sources.selection, stored);
  if (sources.selection == nullptr) return 0;
  return vh_output_selection_source(sources.selection, stored, sources.beside, i);
}

// Partition number 0 means the target is not partitioned, so the count of the whole target
// applies.
double vh_output_written_before(const RecordInstance* record) {
  return record->partitionNumber != 0 ? record->recordsWrittenPartition
                                      : record->recordsWrittenTarget;
}

void vh_output_length_warning(int kind, const RecordInstance* record, double number,
                              const char* data, int32_t length, int32_t limit, int32_t shown) {
  const int32_t target = record->targetIndex + 1;
  // A negative shown means the whole length is displayed. With length 120 and shown 80, only 80
  // bytes are passed for display, but the message still reports 120.
  const int32_t bytes = shown >= 0 ? shown : length;
  const int32_t partition = record->partitionNumber;
  const int32_t show = vhmsgctl_show_record();
  int message = 0;
  if (partition == 0) {
    message = kind == kOutputPadded ? kMsgPadded : kind == kOutputTruncated ? kMsgTruncated : kMsgCut;
    record_message_report(data, bytes, show, 0, message, 2, 4, kInsertDouble, &number, 8,
                          kInsertInteger, &target, 4, kInsertInteger, &length, 4, kInsertInteger,
                          &limit, 4);
    return;
  }
  if (kind == kOutputCutByDescriptor) {
    // The catalogue's text of this one names the target before the partition.
    record_message_report(data, bytes, show, 0, kMsgCutPartition, 2, 5, kInsertDouble, &number,
                          8, kInsertInteger, &target, 4, kInsertInteger, &partition, 4,
                          kInsertInteger, &length, 4, kInsertInteger, &limit, 4);
    return;
  }
  message = kind == kOutputPadded ? kMsgPaddedPartition : kMsgTruncatedPartition;
  // Partition goes before target here, the reverse of the cut message. Both are integer inserts,
  // so swapping them would go unnoticed and print wrong numbers.
  record_message_report(data, bytes, show, 0, message, 2, 5, kInsertDouble, &number, 8,
                        kInsertInteger, &partition, 4, kInsertInteger, &target, 4, kInsertInteger,
                        &length, 4, kInsertInteger, &limit, 4);
}

// Only a change of mode resets the count and cursor; repeated calls in list mode leave the
// addresses already gathered in place.
void vh_address_list_mode(RecordAddressTable* table) {
  if (table->mode == 1) return;
  table->mode = 1;
  table->count = 0;
  table->cursor = table->base;
}

// Count and cursor are left alone, and the slot size is replaced on each call. A later return to
// list mode starts the list afresh.
void vh_address_slot_mode(RecordAddressTable* table, int64_t slotSize) {
  table->mode = 2;
  table->slotSize = slotSize;
}
