// The reformatting output record procedures (see vhrfmr.h).
//
// The three writers share the steps of a batch: the reformat plan's scratch value is lent to the
// record instance for the call; whether records are re-separated is decided once; each record is
// located, its output length asked of its reformat entry (or taken from the record), and its data
// built at the cursor. Each writer adds its own framing. Record numbers in warnings count from the
// records already written to the target (or its partition).
#include "engine/records/vhrfmr.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/definitions/vhrecsel.h"
#include "engine/fields/RecordInstance.h"
#include "engine/fields/vhfldsep.h"
#include "engine/records/vhoupfn.h"
#include "engine/records/vhrfm1in.h"
#include "engine/records/vhrfmpln.h"

namespace {

// What the shared steps settle once per call.
struct Batch {
  SourceGeometry g;
  OutputReformatPlan* plan;
  const FieldSeparatorDescription* targetSeparator;
  const char* separatorBytes;
  int32_t separatorLength;
  int32_t reseparate;
  int32_t differentLengths;
  void* evaluationList;
  int32_t evaluationMode;
  void* savedScratch;
  RecordInstance* record;
  ValueEvaluationState* state;
  // Where the numbers of the sources of the call's records are, when they come with them (the
  // target tests them, or the inputs' delimiters differ); none otherwise.
  CallSources sources;
  // Inputs whose delimiters differ into a target with a separator of its own: each record is
  // re-separated from its own input's, reseparate and differentLengths being its own.
  int32_t perSource;
};

void beginBatch(Batch* b, RecLevelProcInfo* source, RecordInstance* record,
                ValueEvaluationState* state, OutputReformatPlan* plan,
                const FieldSeparatorDescription* targetSeparator, void* evaluationList,
                int32_t evaluationMode, const RecLevelProcInfo* target, char** records) {
  vh_source_geometry(source, &b->g);
  if (plan != nullptr || b->g.sources != nullptr) vh_call_sources(&b->sources, target, records);
  b->plan = plan;
  b->record = record;
  b->state = state;
  b->savedScratch = record->scratch;
  if (plan != nullptr) {
    if (record->scratch != nullptr) reportInternalError(__FILE__, __LINE__);
    record->scratch = plan->scratchValue;
  }
  b->targetSeparator = targetSeparator;
  b->reseparate = vh_reseparation_needed(b->g.single, targetSeparator);
  b->perSource =
      b->g.sources != nullptr && vh_geometry_reseparates(b->g, targetSeparator) != 0 ? 1 : 0;
  b->separatorBytes = targetSeparator != nullptr ? targetSeparator->bytes : nullptr;
  b->separatorLength = targetSeparator != nullptr ? targetSeparator->length : 0;
  b->differentLengths = b->reseparate != 0 && (b->g.single == nullptr ||
                                               b->g.single->length != b->separatorLength)
                            ? 1
                            : 0;
  b->evaluationList = evaluationList;
  b->evaluationMode = evaluationMode;
  record->recordsWrittenCall = 0;
}

void endBatch(Batch* b) { b->record->scratch = b->savedScratch; }

// One record of the batch, located and measured.
struct Located {
  const char* data;
  int32_t length;
  const FieldSeparatorDescription* separator;
  ReformatInputDescriptor* entry;
  int32_t outputLength;
};

// Records of inputs whose delimiters differ: the record is re-separated from its own input's
// separator, or copied as it is where that input's needs no change; the batch's decision is
// this record's until the next is located.
void chooseSourceCut(Batch* b, Located* r) {
  r->separator = vh_source_separator(b->g, b->record->inputIndex);
  b->reseparate = vh_reseparation_needed(r->separator, b->targetSeparator);
  b->differentLengths =
      b->reseparate != 0 ? vh_reseparation_changes_length(r->separator, b->separatorLength) : 0;
}

// Locates the record and asks its output length (shared step 5.1-5.3). False for a record that
// does not go to this target.
bool locate(Batch* b, char* stored, int32_t i, int32_t sourceIndex, int32_t writtenInCall,
            Located* r) {
  if (sourceIndex == -1) return false;
  r->data = vh_record_data(b->g, stored, &r->length);
  uint16_t joinedSources = 0;
  if (b->plan != nullptr && b->plan->joinedTrailer != 0) {
    // A joined record of a join: laid out by the entry of the group that took it, each side's
    // fields read where the input its record came from puts them.
    r->length = vhorfmi_joined_trailer(r->data, r->length, &joinedSources, &sourceIndex);
  }
  b->record->data = r->data;
  b->record->length = r->length;
  r->separator = vh_record_separator(b->g, r->data);
  r->entry = nullptr;
  // The record's fields are found by the delimiters of the input it came from (the fetch sets
  // the number of a record it hands over itself).
  if (b->sources.selection != nullptr) {
    b->record->inputIndex = vh_call_source(b->sources, stored, i);
  } else if (b->plan != nullptr && b->plan->joinedTrailer != 0) {
    b->record->inputIndex = joinedSources;
  }
  if (b->perSource != 0) chooseSourceCut(b, r);
  if (b->plan != nullptr) {
    if (sourceIndex < 0 || sourceIndex >= b->plan->entryCount) reportInternalError(__FILE__, __LINE__);
    // The record's number: the records already written to the target (or, when numbered by
    // partition, to its partition), this call's, and the first record's number.
    RecordInstance* rec = b->record;
    rec->counters[0] = b->plan->numberEachPartition != 0 ? vh_output_written_before(rec)
                                                          : rec->recordsWrittenTarget;
    rec->counters[1] = writtenInCall;
    rec->counters[2] = b->plan->numberStart;
    r->entry = b->plan->entries[sourceIndex];
    if (r->entry->copiedLength > 0) {
      // Bytes at fixed places of the record: nothing to evaluate, the length known.
      r->outputLength = r->entry->copiedLength;
      return true;
    }
    // The record's values are memoised in the entry's memo from its binding on: a value the
    // target's conditions and its steps share is evaluated once for the record (binding finds
    // the record's row, where the conditions left their values).
    RecordValueMemo* const memo = rec->valueMemo;
    rec->valueMemo = r->entry->valueMemo;
    recordinstance_bind_layout(rec, r->separator);
    r->entry->prepare(r->entry, b->record, b->state, b->evaluationList, b->evaluationMode);
    rec->valueMemo = memo;
    if (r->entry->placePlanValue != 0) b->record->reformatSlot = b->plan->planValue;
    r->outputLength =
        r->entry->length(r->entry, b->separatorBytes, b->separatorLength, b->reseparate);
    return true;
  }
  r->outputLength = r->length;
  if (b->differentLengths != 0) {
    r->outputLength = static_cast<int32_t>(vh_reseparated_length(
        r->data, r->length, r->separator, b->separatorBytes, b->separatorLength));
  }
  return true;
}

// Builds the record's data at out within room bytes; answers the bytes built, or -1 when a
// re-separated value did not fit.
int64_t build(Batch* b, const Located& r, char* out, int64_t room) {
  if (r.entry != nullptr && r.entry->targetDescriptor != nullptr) {
    return vhrfm_build_through_descriptor(r.entry, out, room);
  }
  if (r.entry != nullptr && r.entry->copiedLength > 0) {
    vhrfm_copy_places(r.entry, r.data, r.length, out);
    return r.entry->copiedLength;
  }
  if (r.entry != nullptr) {
    char* cursor = out;
    vhDoReformat(&cursor, room, r.entry->steps, r.entry->stepCount, r.separator,
                 b->separatorBytes, b->separatorLength, b->reseparate);
    return cursor == nullptr ? -1 : cursor - out;
  }
  if (b->reseparate != 0) {
    const int64_t full = vh_reseparate_copy(r.data, r.length, r.separator, b->separatorBytes,
                                            b->separatorLength, out, room);
    return std::min(full, room);
  }
  const int64_t take = std::min<int64_t>(r.length, room);
  std::memcpy(out, r.data, static_cast<size_t>(take));
  return take;
}

// A scratch area for records that are longer than the room left, grown on demand and freed at
// the end of the call.
struct Scratch {
  char* bytes = nullptr;
  int64_t size = 0;
  char* get(int64_t n) {
    if (n > size) {
      if (bytes != nullptr) vhfrmef(reinterpret_cast<void**>(&bytes));
      bytes = static_cast<char*>(vhgtmef(n));
      size = n;
    }
    return bytes;
  }
  ~Scratch() {
    if (bytes != nullptr) vhfrmef(reinterpret_cast<void**>(&bytes));
  }
};

// Builds a record of expected length l into exactly limit bytes at out (room bytes free there):
// in place when the whole record fits, else through the scratch area. Answers the built length
// (before the cut) or -1.
int64_t buildCut(Batch* b, const Located& r, char* out, int64_t room, int64_t limit,
                 Scratch* scratch) {
  if (r.outputLength <= room) {
    const int64_t built = build(b, r, out, room);
    return built;
  }
  char* area = scratch->get(r.outputLength);
  const int64_t built = build(b, r, area, r.outputLength);
  if (built >= 0) std::memcpy(out, area, static_cast<size_t>(std::min(built, limit)));
  return built;
}

void addTotals(OutputStatistics* stats, int32_t written, int32_t largest, double bytes,
               double truncated, double padded) {
  if (stats == nullptr) return;
  stats->recordsWritten += written;
  stats->largestLength = std::max(stats->largestLength, largest);
  stats->bytesWritten += bytes;
  stats->recordsTruncated += truncated;
  stats->recordsPadded += padded;
}

}  // namespace

int vhrfmrf(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
            ValueEvaluationState* state, char** records, const int32_t* sourceIndexes,
            int64_t bytesFree, int32_t* count, char** cursor, RecordAddressTable* addresses) {
  auto* fmt = static_cast<FixedOutputFormat*>(target->format);
  Batch b{};
  beginBatch(&b, source, record, state, fmt->reformatPlan, fmt->fieldSeparator,
             fmt->evaluationList, fmt->evaluationMode, target, records);
  const int32_t r = fmt->recordLength;
  const int64_t alignPad = vh_alignment_pad(r, fmt->alignment);
  const int64_t slot = r + alignPad;
  const double before = vh_output_written_before(record);
  char* out = *cursor;
  int64_t room = bytesFree;
  int32_t consumed = 0;
  int32_t written = 0;
  double truncated = 0, padded = 0;
  for (; consumed < *count; ++consumed) {
    Located rec{};
    const int32_t entry = sourceIndexes != nullptr ? sourceIndexes[consumed] : 0;
    if (!locate(&b, records[consumed], consumed, entry, written, &rec)) {
      continue;
    }
    const int64_t excess = rec.outputLength > r ? rec.outputLength - r : 0;
    if (slot + excess > room) break;
    const int64_t built = build(&b, rec, out, room);
    if (built < 0) break;
    const double number = before + written + 1;
    if (built > r) {
      vh_output_length_warning(kOutputTruncated, record, number, out,
                               static_cast<int32_t>(built), r);
      ++truncated;
    } else if (built < r) {
      vh_output_length_warning(kOutputPadded, record, number, out,
                               static_cast<int32_t>(built), r);
      padding_fill(out + built, r - built, fmt->padPattern, fmt->padPatternLength,
                   fmt->fillByte);
      ++padded;
    }
    ++written;
    out += r;
    if (alignPad > 0) std::memset(out, fmt->alignmentFill, static_cast<size_t>(alignPad));
    out += alignPad;
    room -= slot;
  }
  record->recordsWrittenCall = written;
  addTotals(static_cast<OutputStatistics*>(target->counters), written, r,
            static_cast<double>(written) * r, truncated, padded);
  if (addresses != nullptr) vh_address_slot_mode(addresses, slot);
  *count = consumed;
  *cursor = out;
  endBatch(&b);
  return 42;
}

int vhrfmrv(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
            ValueEvaluationState* state, char** records, const int32_t* sourceIndexes,
            int64_t bytesFree, int32_t* count, char** cursor, RecordAddressTable* addresses) {
  auto* fmt = static_cast<VariableOutputFormat*>(target->format);
  Batch b{};
  beginBatch(&b, source, record, state, fmt->reformatPlan, fmt->fieldSeparator,
             fmt->evaluationList, fmt->evaluationMode, target, records);
  const int32_t p = fmt->leadingLength;
  const int32_t q = b.g.prefixLength;
  // The framing in front of and behind the data, as written.
  int32_t front = 0;
  int32_t back = 0;
  if (p != 0) {
    front = 2 + p;
  } else if (fmt->trailer != 0) {
    front = 4;
    back = 4;
  } else if (fmt->headerSuppressed != 1) {
    front = fmt->headerLength == 4 ? 4 : 2;
  }
  const uint16_t typeBits = fmt->recordType != 0 ? 0x4000 : 0;
  if (addresses != nullptr) vh_address_list_mode(addresses);
  const double before = vh_output_written_before(record);
  char* out = *cursor;
  int64_t room = bytesFree;
  int32_t consumed = 0;
  int32_t written = 0;
  int32_t largest = 0;
  double bytes = 0, truncated = 0, padded = 0;
  bool tableFull = false;
  Scratch scratch;
  for (; consumed < *count && !tableFull; ++consumed) {
    Located rec{};
    const int32_t entry = sourceIndexes != nullptr ? sourceIndexes[consumed] : 0;
    if (!locate(&b, records[consumed], consumed, entry, written, &rec)) {
      continue;
    }
    const int32_t l = rec.outputLength;
    int32_t d = l;
    if (l > fmt->maximumLength) {
      d = fmt->maximumLength;
    } else if (l < fmt->minimumLength) {
      d = fmt->minimumLength;
    }
    // A Micro Focus record of 1 to 3 bytes still fills 4 data bytes, as its reader passes over.
    const int64_t shortFill = typeBits != 0 && d < 4 ? 4 - d : 0;
    const int64_t framed = front + static_cast<int64_t>(d) + back + shortFill;
    const int64_t pad = shortFill + vh_alignment_pad(framed, fmt->alignment);
    const int64_t slot = front + static_cast<int64_t>(d) + back + pad;
    if (slot > room) break;
    char* body = out + front;
    const int64_t built = buildCut(&b, rec, body, room - front, d, &scratch);
    if (built < 0) break;
    if (addresses != nullptr) tableFull = vh_address_append(addresses, out) != 0;
    const double number = before + consumed + 1;
    if (built > d) {
      // The body holds the record as cut.
      vh_output_length_warning(kOutputTruncated, record, number, body,
                               static_cast<int32_t>(built), fmt->maximumLength, d);
      ++truncated;
    } else if (built < d) {
      if (l < fmt->minimumLength) {
        vh_output_length_warning(kOutputPadded, record, number, body,
                                 static_cast<int32_t>(built), fmt->minimumLength);
        ++padded;
      }
      padding_fill(body + built, d - built, fmt->padPattern, fmt->padPatternLength,
                   fmt->fillByte);
    }
    // The framing goes in after the data, which may have been built over its place.
    if (p != 0) {
      const int32_t value = p + d + (fmt->selfCounting != 0 ? 2 : 0);
      out[0] = static_cast<char>((value >> 8) & 0xFF);
      out[1] = static_cast<char>(value & 0xFF);
      char* leading = out + 2;
      std::memset(leading, 0, static_cast<size_t>(p));
      if (q > 0) {
        std::memcpy(leading, rec.data - q, static_cast<size_t>(std::min(p, q)));
      }
    } else if (fmt->trailer != 0) {
      const uint32_t word = static_cast<uint32_t>(d);
      std::memcpy(out, &word, 4);
      std::memcpy(body + d, &word, 4);
    } else if (front == 4) {
      out[0] = static_cast<char>(typeBits >> 8);
      out[1] = 0;
      out[2] = static_cast<char>((d >> 8) & 0xFF);
      out[3] = static_cast<char>(d & 0xFF);
    } else if (front == 2) {
      const uint16_t word = static_cast<uint16_t>(d | typeBits);
      out[0] = static_cast<char>(word >> 8);
      out[1] = static_cast<char>(word & 0xFF);
    }
    if (pad > 0) std::memset(body + d + back, fmt->alignmentFill, static_cast<size_t>(pad));
    ++written;
    bytes += d;
    largest = std::max(largest, d);
    out += slot;
    room -= slot;
  }
  record->recordsWrittenCall = written;
  addTotals(static_cast<OutputStatistics*>(target->counters), written, largest, bytes, truncated,
            padded);
  *count = consumed;
  *cursor = out;
  endBatch(&b);
  return 42;
}

namespace {

// Writes the target's header line once, in front of its first record: the header plan run on an
// empty record with the maximum raised to 65535; it changes no statistic. False when it did not
// fit (the flag stays 0 and nothing is consumed).
bool writeStreamHeader(RecLevelProcInfo* source, RecLevelProcInfo* target,
                       RecordInstance* record, ValueEvaluationState* state, int64_t* room,
                       char** cursor) {
  auto* fmt = static_cast<StreamOutputFormat*>(target->format);
  StreamHeaderRecord* header = fmt->header;
  RecordInstance privateRecord = *record;
  privateRecord.scratch = nullptr;
  ValueEvaluationState privateState{};
  if (state != nullptr) privateState = *state;
  RecLevelProcInfo empty{};
  empty.code = kLevelInputFixed;
  empty.recordLength = 0;
  empty.fieldSeparator =
      source->fieldSeparator != nullptr ? source->fieldSeparator : fmt->fieldSeparator;
  char none = 0;
  char* records[1] = {&none};
  OutputStatistics* stats = static_cast<OutputStatistics*>(target->counters);
  OutputStatistics saved{};
  if (stats != nullptr) saved = *stats;
  const int32_t maximum = fmt->maximumLength;
  OutputReformatPlan* plan = fmt->reformatPlan;
  fmt->maximumLength = 65535;
  fmt->reformatPlan = header->plan;
  fmt->header = nullptr;
  // The line comes from no source: the target's selection, which finds the sources of its records
  // (by their addresses among those it kept, when the inputs' delimiters differ), is not asked.
  RecLevelProcInfo headerTarget = *target;
  headerTarget.recordSelection = nullptr;
  int32_t one = 1;
  char* out = *cursor;
  vhrfmrs(&empty, &headerTarget, &privateRecord, &privateState, records, nullptr, *room, &one,
          &out, nullptr);
  fmt->header = header;
  fmt->maximumLength = maximum;
  fmt->reformatPlan = plan;
  if (stats != nullptr) *stats = saved;
  if (one != 1) return false;
  *header->written = 1;
  *room -= out - *cursor;
  *cursor = out;
  return true;
}

bool endsWithString(const char* data, int64_t length, const char* terminator, int32_t n) {
  if (n <= 0 || length < n) return false;
  // A one-byte terminator (a line feed) is one comparison, not a call.
  if (n == 1) return data[length - 1] == terminator[0];
  return std::memcmp(data + length - n, terminator, static_cast<size_t>(n)) == 0;
}

}  // namespace

int vhrfmrs_write_header(RecLevelProcInfo* source, RecLevelProcInfo* target,
                         RecordInstance* record, ValueEvaluationState* state, int64_t bytesFree,
                         char** cursor) {
  const auto* fmt = static_cast<const StreamOutputFormat*>(target->format);
  if (fmt->header == nullptr || *fmt->header->written != 0) return 1;
  return writeStreamHeader(source, target, record, state, &bytesFree, cursor) ? 1 : 0;
}

int vhrfmrs(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
            ValueEvaluationState* state, char** records, const int32_t* sourceIndexes,
            int64_t bytesFree, int32_t* count, char** cursor, RecordAddressTable* addresses) {
  auto* fmt = static_cast<StreamOutputFormat*>(target->format);
  if (fmt->terminatorKind != 4 && fmt->terminatorKind != 5) vhinterr("VHRFMRS", 1);
  int64_t room = bytesFree;
  if (fmt->header != nullptr && *fmt->header->written == 0 && *count > 0) {
    if (!writeStreamHeader(source, target, record, state, &room, cursor)) {
      *count = 0;
      return 42;
    }
  }
  Batch b{};
  beginBatch(&b, source, record, state, fmt->reformatPlan, fmt->fieldSeparator,
             fmt->evaluationList, fmt->evaluationMode, target, records);
  const bool kind4 = fmt->terminatorKind == 4;
  const int32_t w = fmt->width > 0 ? fmt->width : 1;
  const int32_t n = fmt->terminatorLength;
  if (addresses != nullptr) vh_address_list_mode(addresses);
  const double before = vh_output_written_before(record);
  char* out = *cursor;
  int32_t consumed = 0;
  int32_t written = 0;
  int32_t largest = 0;
  double bytes = 0, truncated = 0, padded = 0;
  bool tableFull = false;
  for (; consumed < *count && !tableFull; ++consumed) {
    Located rec{};
    const int32_t entry = sourceIndexes != nullptr ? sourceIndexes[consumed] : 0;
    if (!locate(&b, records[consumed], consumed, entry, written, &rec)) {
      continue;
    }
    const int64_t body = std::max(fmt->minimumLength, rec.outputLength);
    const int64_t ending = kind4 ? 2 * w : n;
    if (body + ending + vh_alignment_pad(body + ending, fmt->alignment) > room) break;
    const int64_t built = build(&b, rec, out, room);
    if (built < 0) break;
    if (addresses != nullptr) tableFull = vh_address_append(addresses, out) != 0;
    const double number = before + consumed + 1;
    int32_t data = static_cast<int32_t>(built);
    int32_t keepsOwn = 0;
    if (kind4) {
      const StreamEnding e = vh_stream_ending(fmt, out, data);
      data = e.dataLength;
      keepsOwn = e.keepsOwn;
    } else if (endsWithString(out, data, fmt->terminatorString, n)) {
      data -= n;
    }
    int32_t counted = data;
    if (data > fmt->maximumLength) {
      vh_output_length_warning(kOutputTruncated, record, number, out, data,
                               fmt->maximumLength);
      data = fmt->maximumLength;
      keepsOwn = 0;
      if (kind4) {
        const StreamEnding e = vh_stream_ending(fmt, out, data);
        data = e.dataLength;
        keepsOwn = e.keepsOwn;
      } else if (endsWithString(out, data, fmt->terminatorString, n)) {
        data -= n;
      }
      counted = data;
      ++truncated;
    } else if (data < fmt->minimumLength) {
      vh_output_length_warning(kOutputPadded, record, number, out, data,
                               fmt->minimumLength);
      const int32_t fill = fmt->minimumLength - data;
      if (keepsOwn != 0) {
        char own[4];
        std::memcpy(own, out + data - w, static_cast<size_t>(w));
        padding_fill(out + data - w, fill, fmt->padPattern, fmt->padPatternLength, fmt->fillByte);
        std::memcpy(out + data - w + fill, own, static_cast<size_t>(w));
      } else {
        padding_fill(out + data, fill, fmt->padPattern, fmt->padPatternLength, fmt->fillByte);
      }
      data += fill;
      ++padded;
    }
    char* end = out + data;
    if (kind4) {
      if (keepsOwn == 0) {
        std::memcpy(end, fmt->terminators->entries + 3 * w, static_cast<size_t>(w));
        std::memcpy(end + w, fmt->terminators->entries, static_cast<size_t>(w));
        end += 2 * w;
      }
    } else if (n > 0) {
      std::memcpy(end, fmt->terminatorString, static_cast<size_t>(n));
      end += n;
    }
    const int64_t size = end - out;
    const int64_t pad = vh_alignment_pad(size, fmt->alignment);
    if (pad > 0) std::memset(end, fmt->alignmentFill, static_cast<size_t>(pad));
    ++written;
    bytes += counted;
    largest = std::max(largest, counted);
    out = end + pad;
    room -= size + pad;
  }
  record->recordsWrittenCall = written;
  addTotals(static_cast<OutputStatistics*>(target->counters), written, largest, bytes, truncated,
            padded);
  *count = consumed;
  *cursor = out;
  endBatch(&b);
  return 42;
}

int vhrfmr1(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
            ValueEvaluationState* state, char** stored, int32_t sourceIndex, char* destination,
            int32_t* length) {
  constexpr int kMsgBufferTooSmall = 348;  // RNFIT
  auto* fmt = static_cast<VariableOutputFormat*>(target->format);
  Batch b{};
  beginBatch(&b, source, record, state, fmt->reformatPlan,
             fmt->reseparateOff != 0 ? nullptr : fmt->fieldSeparator, fmt->evaluationList,
             fmt->evaluationMode, target, stored);
  if (sourceIndex == -1) {
    endBatch(&b);
    return 2;
  }
  Located rec{};
  locate(&b, *stored, 0, sourceIndex, 0, &rec);
  const int32_t l = rec.outputLength;
  int32_t d = l;
  int kind = -1;
  if (l > fmt->maximumLength) {
    d = fmt->maximumLength;
    kind = kOutputTruncated;
  } else if (l < fmt->minimumLength) {
    d = fmt->minimumLength;
    kind = kOutputPadded;
  }
  // A negative length from the caller is a buffer of no room.
  const int32_t size = std::max(*length, 0);
  const bool spare = size < d;
  if (spare && fmt->spareRecord == nullptr) reportInternalError(__FILE__, __LINE__);
  char* out = spare ? fmt->spareRecord : destination;
  Scratch scratch;
  int64_t built = buildCut(&b, rec, out, spare ? d : size, d, &scratch);
  if (built < 0) built = 0;
  const double number = vh_output_written_before(record) + record->recordsWrittenCall + 1;
  auto* stats = static_cast<OutputStatistics*>(target->counters);
  double truncated = 0, padded = 0;
  // The record is shown as built (cut to the room it was built in).
  const auto shown = static_cast<int32_t>(std::min<int64_t>(built, spare ? d : size));
  if (kind == kOutputTruncated) {
    vh_output_length_warning(kind, record, number, out, l, fmt->maximumLength, shown);
    truncated = 1;
  } else if (kind == kOutputPadded) {
    vh_output_length_warning(kind, record, number, out, l, fmt->minimumLength, shown);
    if (built < d) std::memset(out + built, fmt->fillByte, static_cast<size_t>(d - built));
    padded = 1;
  }
  int32_t delivered = d;
  if (spare) {
    std::memcpy(destination, out, static_cast<size_t>(size));
    vhperr(kMsgBufferTooSmall, 2, nullptr, 3, kInsertInteger, &size, 4, kInsertDouble, &number, 8,
           kInsertInteger, &d, 4);
    delivered = size;
    truncated = 1;  // the caller received less than the record
  }
  addTotals(stats, 1, delivered, delivered, truncated, padded);
  *length = delivered;
  endBatch(&b);
  return 0;
}

int vhrfmr1_lays_out(const RecLevelProcInfo* source, const RecLevelProcInfo* target) {
  if (target == nullptr || target->code != kLevelOutputVariable) return 0;
  const auto* fmt = static_cast<const VariableOutputFormat*>(target->format);
  if (fmt->reformatPlan != nullptr) return 1;
  if (fmt->reseparateOff != 0 || source == nullptr) return 0;
  SourceGeometry g{};
  vh_source_geometry(source, &g);
  // Records of several layouts are re-separated one by one by the writer, not here; records of
  // inputs whose delimiters differ here, each from its own input's.
  if (g.sources != nullptr) return vh_geometry_reseparates(g, fmt->fieldSeparator);
  return g.single != nullptr ? vh_reseparation_needed(g.single, fmt->fieldSeparator) : 0;
}

int64_t vhrfmr_build_record(OutputReformatPlan* plan, int32_t entryIndex, RecordInstance* record,
                            ValueEvaluationState* state, void* evaluationList,
                            int32_t evaluationMode, const char* data, int32_t length, char* out,
                            int64_t room, const FieldSeparatorDescription* separator,
                            const FieldSeparatorDescription* targetSeparator) {
  if (plan == nullptr || plan->entryCount <= 0) reportInternalError(__FILE__, __LINE__);
  ReformatInputDescriptor* entry =
      plan->entries[entryIndex >= 0 && entryIndex < plan->entryCount ? entryIndex : 0];
  void* savedScratch = record->scratch;
  record->scratch = plan->scratchValue;
  record->data = data;
  record->length = length;
  record->counters[0] = record->recordsWrittenTarget;
  record->counters[1] = 0;
  record->counters[2] = plan->numberStart;
  recordinstance_bind_layout(record, nullptr);
  entry->prepare(entry, record, state, evaluationList, evaluationMode);
  if (entry->placePlanValue != 0) record->reformatSlot = plan->planValue;
  const int32_t reseparate =
      separator != nullptr ? vh_reseparation_needed(separator, targetSeparator) : 0;
  const char* bytes = targetSeparator != nullptr ? targetSeparator->bytes : nullptr;
  const int32_t bytesLength = targetSeparator != nullptr ? targetSeparator->length : 0;
  const int32_t needed = entry->length(entry, bytes, bytesLength, reseparate);
  int64_t built = -int64_t{needed};
  if (needed <= room && entry->targetDescriptor != nullptr) {
    built = vhrfm_build_through_descriptor(entry, out, room);
  } else if (needed <= room) {
    char* cursor = out;
    vhDoReformat(&cursor, room, entry->steps, entry->stepCount,
                 reseparate != 0 ? separator : nullptr, bytes, bytesLength, reseparate);
    built = cursor == nullptr ? 0 : cursor - out;
  }
  record->scratch = savedScratch;
  return built;
}
