// Reformat steps and the per-record build (see vhrfm1in.h).
#include "engine/records/vhrfm1in.h"

#include <algorithm>
#include <cstring>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/ShortByteCopy.h"
#include "common/XML/XmlSourceRecordDescriptor.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhoutdsc.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/sort/vhlayrpt.h"
#include "engine/fields/DelimitedInputLayout.h"
#include "engine/fields/RecordInstance.h"
#include "engine/functions/VHBuildRatUsingRecordDescriptor.h"
#include "engine/conversions/SpaceInEncoding.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/records/vhoutfmt.h"

namespace {

// Builds an output record from an input record by running a list of steps. Evaluation comes first:
// each active step's callback leaves a value pointer and a length in the step, pointing into the
// record, a step buffer or a computed result. Measuring and building then read that state, so
// vhrfm_entry_length and vhDoReformat depend on reformat_evaluate_fields having run for the same
// record. Entries made up of plain fixed copies can skip evaluation through vhrfm_settle_copy and
// vhrfm_copy_places. The remaining code sets steps up, merges neighbouring ones, converts
// encodings, and measures or chains fields.
constexpr int32_t kRecordNumberValue = 5;  // the value kind of the record number

// Copies bitLength bits from source (starting at bit sourceOffset, most significant first) to
// target at bit targetOffset, keeping the other bits of the target bytes.
void copyBits(const uint8_t* source, int32_t sourceOffset, uint8_t* target,
              int32_t targetOffset, int32_t bitLength) {
  // Bits are numbered from the top of each byte: bit 10 lies in byte 1 and is reached by a shift
  // of 5. The loop runs upward one bit at a time, which vhrfm1in_value_bits_step relies on when
  // source and target are the same buffer.
  for (int32_t i = 0; i < bitLength; ++i) {
    const int32_t s = sourceOffset + i;
    const int32_t t = targetOffset + i;
    const int bit = (source[s >> 3] >> (7 - (s & 7))) & 1;
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (t & 7));
    if (bit != 0) {
      target[t >> 3] = static_cast<uint8_t>(target[t >> 3] | mask);
    } else {
      target[t >> 3] = static_cast<uint8_t>(target[t >> 3] & ~mask);
    }
  }
}

// Whether the build writes the step's value with the target's separator in place of each
// separator its span of delimited fields has.
bool respans(const ReformatStep& s, int32_t reseparate) {
  // Bit steps and nested steps are excluded because the build writes those through branches of
  // their own. A count of zero also means no, so such a value is copied unchanged.
  return reseparate != 0 && s.reseparate != 0 && s.spanSeparators != nullptr &&
         s.spanSeparators->count > 0 && s.bitLength <= 0 && s.nested == 0;
}

// The length of the step's value once each noted separator is one of targetLength bytes.
int64_t respannedLength(const ReformatStep& s, int32_t targetLength) {
  // Computes the length without writing, so it must skip the same notes as writeRespanned. A
  // 7-byte value with two 1-byte separators and a 3-byte target separator gives 7 + 2 + 2 = 11.
  const SpanSeparators& notes = *s.spanSeparators;
  int64_t length = s.valueLength;
  int32_t from = 0;
  for (int32_t k = 0; k < notes.count; ++k) {
    const int32_t at = notes.offsets[k];
    // Offsets are expected in ascending order. A note that overlaps the one before it, or reaches
    // past the value's end, is ignored and its bytes count as ordinary text.
    if (at < from || at + notes.length > s.valueLength) continue;
    length += targetLength - notes.length;
    from = at + notes.length;
  }
  return length;
}

// Writes the step's value with the target's separator in place of each noted one, at most limit
// bytes of it; answers the whole length.
int64_t writeRespanned(const ReformatStep& s, char* out, int64_t limit, const char* target,
                       int32_t targetLength) {
  const SpanSeparators& notes = *s.spanSeparators;
  int64_t full = 0;
  auto put = [&](const char* bytes, int64_t n) {
    // Past the limit nothing more is stored, yet the count goes on. "ab,cd" with target separator
    // "::" and limit 5 stores "ab::c" and answers 6, which tells the caller that the value was
    // cut.
    if (full < limit && n > 0) {
      std::memmove(out + full, bytes, static_cast<size_t>(std::min(n, limit - full)));
    }
    full += n;
  };
  int32_t from = 0;
  for (int32_t k = 0; k < notes.count; ++k) {
    const int32_t at = notes.offsets[k];
    if (at < from || at + notes.length > s.valueLength) continue;
    put(s.value + from, at - from);
    put(target, targetLength);
    from = at + notes.length;
  }
  // The text behind the last accepted separator; with no accepted note this is the whole value.
  put(s.value + from, s.valueLength - from);
  return full;
}

}  // namespace

ReformatStep* vhrfm1in_new_array(int32_t count) {
  // The zeroed memory matters: a null callback, null pad pattern and zero nested, bitLength and
  // separatorsToAppend all mean that the feature is off, and vhrfm1in_step_init sets only some of
  // the fields.
  auto* steps = static_cast<ReformatStep*>(vhgtmef(static_cast<int64_t>(count) * sizeof(ReformatStep)));
  std::memset(steps, 0, static_cast<size_t>(count) * sizeof(ReformatStep));
  for (int32_t i = 0; i < count; ++i) {
    // Evaluating, measuring and building all pass over a step whose active is 0, so a new step has
    // to start switched on.
    steps[i].active = 1;
    steps[i].spareWords[0] = -1;
  }
  return steps;
}

void vhrfm1in_source_step(ReformatStep* step, RecordInstance* record, ValueEvaluationState*) {
  // The value is cut at the record's end and is not padded here; the build does that. With a
  // record of 10 bytes, position 8 and a fixed output length of 5, the value is the last 2 bytes.
  const int32_t position = step->sourcePosition;
  int32_t available = record->length - position;
  if (available < 0) available = 0;
  int32_t length = step->fixedLength != 0 ? step->outputLength : available;
  if (length > available) length = available;
  // A position behind the record is pulled back to its end, so the pointer stays valid for the
  // resulting length of 0.
  step->value = record->data + (position < record->length ? position : record->length);
  step->valueLength = length;
}

// Nothing changes per record, because vhrfm1in_step_init has already stored the constant's pointer
// and length. The empty callback still differs from vhrfm1in_source_step, which copiesAPlace
// checks for.
void vhrfm1in_constant_step(ReformatStep*, RecordInstance*, ValueEvaluationState*) {}

void vhrfm1in_key_copy_step(ReformatStep* step, RecordInstance* record, ValueEvaluationState*) {
  // The span is taken as given, without looking at the record's length, so the record must hold at
  // least sourcePosition + sourceLength bytes.
  step->value = record->data + step->sourcePosition;
  step->valueLength = step->sourceLength;
}

void vhrfm1in_key_copy_nillable_step(ReformatStep* step, RecordInstance* record,
                                     ValueEvaluationState* state) {
  // The byte at copyIndicator decides for each record: zero has the value node evaluated, while
  // any other value takes the bytes already in the record.
  if (record->data[step->copyIndicator] == 0) {
    vhrfm1in_value_step(step, record, state);
    return;
  }
  step->value = record->data + step->sourcePosition;
  step->valueLength = step->sourceLength;
}

void vhrfm1in_table_text_step(ReformatStep* step, RecordInstance* record,
                              ValueEvaluationState*) {
  const auto* data = reinterpret_cast<const unsigned char*>(record->data);
  uint32_t start = 0;
  uint32_t length = 0;
  // A negative record length is raised to 0 first, since as an unsigned number it would look like
  // a huge record.
  XmlSourceRecordDescriptor::tableTextSpan(data, static_cast<uint32_t>(std::max(record->length, 0)),
                                           step->sourcePosition, step->sourceLength, &start,
                                           &length);
  step->value = record->data + start;
  step->valueLength = static_cast<int32_t>(length);
}

namespace {

void prepareSteps(ReformatStep* steps, int32_t count, RecordInstance* record,
                  ValueEvaluationState* state) {
  for (int32_t i = 0; i < count; ++i) {
    ReformatStep* step = &steps[i];
    if (step->active == 0) continue;
    // The step's own value is prepared even when it has a nested list: the build copies that value
    // whole if it already has the full length, and uses the nested steps only otherwise. Both must
    // therefore be current.
    if (step->stepCallback != nullptr) step->stepCallback(step, record, state);
    if (step->nested == 1) prepareSteps(step->nestedSteps, step->nestedCount, record, state);
  }
}

}  // namespace

int reformat_evaluate_fields(ReformatInputDescriptor* entry, RecordInstance* record,
                             ValueEvaluationState* state, void*, int32_t) {
  // Without a cache of its own, or when the record was bound with the entry's cache (emptied
  // then, and already holding what the target's conditions evaluated), the steps run as they are.
  if (entry->valueMemo == nullptr || record->valueMemo == entry->valueMemo) {
    prepareSteps(entry->steps, entry->stepCount, record, state);
    return 42;
  }
  // A value the steps use more than once is evaluated once for the record: the entry's cache,
  // emptied, stands in for the record's own while the steps run.
  struct MemoInPlace {
    RecordInstance* record;
    RecordValueMemo* saved;
    ~MemoInPlace() { record->valueMemo = saved; }  // also when a value's failure unwinds
  } inPlace{record, record->valueMemo};
  // The guard above has already saved the record's own cache, so this assignment has to stay
  // behind it. Binding to the record's data comes before the steps run, so that they do not meet
  // values of an earlier record.
  record->valueMemo = entry->valueMemo;
  vh_value_memo_bind(entry->valueMemo, record->data);
  prepareSteps(entry->steps, entry->stepCount, record, state);
  return 42;
}

namespace {

int64_t stepsLength(const ReformatStep* steps, int32_t count, int32_t targetLength,
                    int32_t reseparate) {
  // Must agree with what vhDoReformat writes. Fixed and bit steps count their output length
  // whatever the value; others count the current value, so they need an evaluated record. The sum
  // is kept in 64 bits while it grows.
  int64_t total = 0;
  for (int32_t i = 0; i < count; ++i) {
    const ReformatStep& s = steps[i];
    if (s.active == 0) continue;
    if (s.bitLength > 0 || s.fixedLength != 0) {
      total += s.outputLength;
    } else if (respans(s, reseparate)) {
      total += respannedLength(s, targetLength);
    } else {
      total += s.valueLength;
    }
    // Separators behind a step count even when its value is empty, as the build appends them
    // regardless of the value's length.
    total += static_cast<int64_t>(s.separatorsToAppend) * targetLength;
  }
  return total;
}

}  // namespace

int32_t vhrfm_entry_length(ReformatInputDescriptor* entry, const char* targetSeparator,
                           int32_t targetSeparatorLength, int32_t reseparate) {
  (void)targetSeparator;
  // The address of this function also serves as a mark: vhrfm_settle_copy accepts only entries
  // that measure with it.
  return static_cast<int32_t>(
      stepsLength(entry->steps, entry->stepCount, targetSeparatorLength, reseparate));
}

namespace {

// A step that copies the bytes at a fixed place of the record as they are, padded with its fill
// byte to its length.
bool copiesAPlace(const ReformatStep& s) {
  // Each condition rules out something vhrfm_copy_places does not do, such as converting, pattern
  // padding, bit moves or separators. Encoding kind 4 is excluded because the build pads it with
  // 0x20 instead of the step's fill byte. A new step feature that changes the written bytes needs
  // a condition here as well.
  return s.kind == kStepSourceField && s.stepCallback == vhrfm1in_source_step &&
         s.finishCallback == nullptr && s.fixedLength != 0 && s.bitLength <= 0 && s.nested == 0 &&
         s.padPattern == nullptr && s.conversion == nullptr && s.reseparate == 0 &&
         s.separatorsToAppend == 0 && s.encodingKind != 4 && s.sourcePosition >= 0 &&
         s.outputLength > 0;
}

}  // namespace

void vhrfm_settle_copy(ReformatInputDescriptor* entry) {
  // Zero means that the direct copy does not apply. It is set before any check, so every early
  // return leaves the shortcut off, including when an entry that once qualified is settled again.
  entry->copiedLength = 0;
  if (entry->targetDescriptor != nullptr || entry->placePlanValue != 0 ||
      entry->valueMemo != nullptr || entry->prepare != reformat_evaluate_fields ||
      entry->length != vhrfm_entry_length || entry->stepCount <= 0) {
    return;
  }
  int64_t total = 0;
  for (int32_t i = 0; i < entry->stepCount; ++i) {
    const ReformatStep& s = entry->steps[i];
    if (s.active == 0) continue;
    // One step that does not qualify rules out the whole entry, because the direct copy has no way
    // to mix with evaluated steps.
    if (!copiesAPlace(s)) return;
    total += s.outputLength;
  }
  // Active steps of 4, 10 and 6 bytes give a copied length of 20. A sum beyond 32 bits keeps the
  // shortcut off instead of wrapping.
  if (total > 0 && total <= INT32_MAX) entry->copiedLength = static_cast<int32_t>(total);
}

void vhrfm_copy_places(const ReformatInputDescriptor* entry, const char* data, int32_t length,
                       char* out) {
  // Reads the record directly and leaves the steps untouched, so no evaluation is needed first. It
  // suits only entries that vhrfm_settle_copy gave a copiedLength, and out must have room for that
  // many bytes.
  for (int32_t i = 0; i < entry->stepCount; ++i) {
    const ReformatStep& s = entry->steps[i];
    if (s.active == 0) continue;
    // With a record of 12 bytes, position 8 and output length 6, 4 bytes are copied and 2 fill
    // bytes follow. A position behind the record gives only fill bytes.
    const int32_t available = length > s.sourcePosition ? length - s.sourcePosition : 0;
    const int32_t n = std::min(available, s.outputLength);
    if (n > 0) {
      copyShortBytes(reinterpret_cast<unsigned char*>(out),
                     reinterpret_cast<const unsigned char*>(data) + s.sourcePosition,
                     static_cast<uint32_t>(n));
    }
    if (n < s.outputLength) {
      std::memset(out + n, s.fillByte, static_cast<size_t>(s.outputLength - n));
    }
    out += s.outputLength;
  }
}

int32_t vhrfm_descriptor_entry_length(ReformatInputDescriptor* entry, const char*, int32_t,
                                      int32_t) {
  // Starts from the fixed overhead and adds each value up to the cap in spareWords[1]: with a cap
  // of 10, a value of 14 bytes counts as 10. Steps without a positive cap or without a value add
  // nothing.
  int64_t length = entry->descriptorOverhead;
  for (int32_t i = 0; i < entry->stepCount; ++i) {
    const ReformatStep& step = entry->steps[i];
    if (step.spareWords[1] <= 0 || step.active == 0 || step.value == nullptr) continue;
    length += std::min(std::max(step.valueLength, 0), step.spareWords[1]);
  }
  return static_cast<int32_t>(length);
}

int64_t vhrfm_build_through_descriptor(const ReformatInputDescriptor* entry, char* out,
                                       int64_t room) {
  // The value arrays of one record: made once per thread, again only for a longer list.
  struct ArraysOfThread {
    OutputValueArrays* arrays = nullptr;
    ~ArraysOfThread() { outputvalues_free(arrays); }
  };
  thread_local ArraysOfThread own;
  // Arrays made for a longer list are kept for shorter ones, so their count can exceed this
  // entry's stepCount. The thread's last arrays are freed by the destructor when the thread ends.
  if (own.arrays == nullptr || own.arrays->count < entry->stepCount) {
    outputvalues_free(own.arrays);
    own.arrays = outputvalues_new(entry);
  }
  uint32_t length = 0;
  int32_t limit = 0;
  // A negative room is passed as 0, because the cast to unsigned would otherwise turn it into a
  // very large one.
  if (outputvalues_build(entry, reinterpret_cast<unsigned char*>(out),
                         static_cast<uint64_t>(room > 0 ? room : 0), own.arrays, &length,
                         &limit) == 0) {
    // A length is never negative, so -1 tells a failed build apart from one that wrote zero bytes.
    return -1;
  }
  return static_cast<int64_t>(length);
}

void vhDoReformat_fit(const ReformatStep* step, uint8_t fill, const char* value,
                      int32_t valueLength, char* target, int32_t outputLength) {
  // A missing value (a joined record's absent side) has no bytes, nor a place for them.
  if (step->padPattern != nullptr) {
    // A step with a pad pattern must get a value that already fits, because cutting at a byte
    // count could split a character. convertValue and convertSpan therefore shorten at a whole
    // character beforehand.
    if (outputLength < valueLength) vhinterr("VHRFM1IN", 1);
    if (step->encodingKind == 4) {
      padding_fill(target, outputLength, step->encodedSpace, step->encodedSpaceLength, fill);
      return;
    }
    if (valueLength > 0) std::memmove(target, value, static_cast<size_t>(valueLength));
    padding_fill(target + valueLength, outputLength - valueLength, step->padPattern,
                 step->padPatternLength, fill);
    return;
  }
  // Without a pattern the value is cut or padded by bytes: "ABC" becomes "AB" for length 2, and
  // "ABC" plus two fill bytes for length 5. The moves tolerate overlap, since vhDoReformat passes
  // the same address as value and target.
  if (outputLength <= valueLength) {
    std::memmove(target, value, static_cast<size_t>(outputLength));
    return;
  }
  if (valueLength > 0) std::memmove(target, value, static_cast<size_t>(valueLength));
  std::memset(target + valueLength, fill, static_cast<size_t>(outputLength - valueLength));
}

void vhDoReformat(char** cursor, int64_t bytesFree, ReformatStep* steps, int32_t stepCount,
                  const FieldSeparatorDescription* recordSeparator, const char* targetSeparator,
                  int32_t targetSeparatorLength, int32_t reseparate) {
  (void)recordSeparator;
  // On success the caller's cursor ends up behind the last byte written. Apart from the variable
  // re-separated case, the writes are not checked against bytesFree, so the target must be as
  // large as the measured length.
  char* out = *cursor;
  for (int32_t i = 0; i < stepCount; ++i) {
    ReformatStep& s = steps[i];
    if (s.active == 0) continue;
    int64_t written = 0;
    if (respans(s, reseparate)) {
      // The span's separators become the target's, then a fixed step is cut or padded.
      if (s.fixedLength != 0) {
        const int64_t full =
            writeRespanned(s, out, s.outputLength, targetSeparator, targetSeparatorLength);
        // The limit has already cut a value that is too long, so only a shorter one is left to
        // pad. It lies in the output by now, which is why out is passed as both value and target.
        if (full < s.outputLength) {
          vhDoReformat_fit(&s, s.encodingKind == 4 ? 0x20 : s.fillByte, out,
                           static_cast<int32_t>(full), out, s.outputLength);
        }
        written = s.outputLength;
      } else {
        // The separators that follow the step are reserved first, so a value is accepted only if
        // they fit behind it too.
        const int64_t room =
            bytesFree - static_cast<int64_t>(targetSeparatorLength) * s.separatorsToAppend;
        written = respannedLength(s, targetSeparatorLength);
        // A null cursor reports that the record does not fit. Nothing of this step has been
        // written then, but the steps before it have already filled their part of the output.
        if (written > room) {
          *cursor = nullptr;
          return;
        }
        writeRespanned(s, out, written, targetSeparator, targetSeparatorLength);
      }
    } else if (s.bitLength > 0) {
      // The field's bits go from the target bit on; the other bits of the bytes they touch are
      // zero, except those of a first byte that holds the bit fields before them. The next value
      // starts behind the bytes the field completes.
      const int32_t touched = (s.targetBitBase + s.bitLength + 7) / 8;
      // Clearing comes before the bits are copied. For a target bit base of 6 and 4 bits, (6 + 4 +
      // 7) / 8 = 2 bytes are touched; if the first is shared, only the second is cleared and the
      // earlier fields keep their bits.
      if (s.bitsShareFirstByte == 0) {
        std::memset(out, 0, static_cast<size_t>(touched));
      } else if (touched > 1) {
        std::memset(out + 1, 0, static_cast<size_t>(touched - 1));
      }
      copyBits(reinterpret_cast<const uint8_t*>(s.value), s.sourceBitOffset,
               reinterpret_cast<uint8_t*>(out), s.targetBitBase, s.bitLength);
      written = s.outputLength;
    } else if (s.fixedLength != 0 && s.outputLength != s.valueLength) {
      // Only a value whose length differs from the output length gets here. A nested step whose
      // value is complete is copied in one piece by the last branch, and its parts are fitted one
      // by one only when the record was too short.
      if (s.nested == 1) {
        char* inner = out;
        // Passing 0 for reseparate keeps the inner call out of the re-separating branch, the one
        // that can set the cursor to null. The inner end position is not used: the outer step
        // advances by its own output length.
        vhDoReformat(&inner, INT64_MAX, s.nestedSteps, s.nestedCount, recordSeparator,
                     targetSeparator, targetSeparatorLength, 0);
      } else if (s.nested != 0) {
        vhinterr("VHRFM1IN", 2);
      } else {
        vhDoReformat_fit(&s, s.encodingKind == 4 ? 0x20 : s.fillByte, s.value, s.valueLength, out,
                         s.outputLength);
      }
      written = s.outputLength;
    } else {
      // A value that failed may have no bytes at all.
      if (s.valueLength > 0) std::memmove(out, s.value, static_cast<size_t>(s.valueLength));
      written = s.valueLength;
    }
    out += written;
    bytesFree -= written;
    // Separators go out after each branch alike, and again even for an empty value, in step with
    // stepsLength.
    for (int32_t k = 0; k < s.separatorsToAppend; ++k) {
      std::memcpy(out, targetSeparator, static_cast<size_t>(targetSeparatorLength));
      out += targetSeparatorLength;
      bytesFree -= targetSeparatorLength;
    }
  }
  *cursor = out;
}

ReformatStep* vhrfm1in_merge(const ReformatStep* first, const ReformatStep* second,
                             uint8_t taskFill) {
  // A null answer means that the two steps stay separate. Patterns, conversions and bit fields are
  // refused because they work on one field's bytes and would give another result over the joined
  // span.
  if (first->padPattern != nullptr || second->padPattern != nullptr) return nullptr;
  if (first->conversion != nullptr || second->conversion != nullptr) return nullptr;
  if (first->bitLength > 0 || second->bitLength > 0) return nullptr;
  if (first->layoutIndex != second->layoutIndex) return nullptr;
  if (first->kind != second->kind) return nullptr;
  // Computed values combine through the expression layer, which is not part of this module.
  if (first->kind != kStepSourceField) return nullptr;
  // Only the first step may be the product of an earlier merge, so a run of fields has to be
  // merged from left to right.
  if (second->nested != 0) vhinterr("VHRFM1IN", 3);
  // The fields must touch in the record: one at position 10 with length 4 joins only one at 14. If
  // that one has length 6, the merged step starts at 10 with length 10.
  if (second->sourcePosition != first->sourcePosition + first->outputLength) return nullptr;
  if (first->positionSet != 0) return nullptr;
  if (first->fixedLength != second->fixedLength) return nullptr;
  ReformatStep* merged = vhrfm1in_new_array(1);
  *merged = *second;
  merged->sourcePosition = first->sourcePosition;
  merged->sourceDescription[0] = first->sourceDescription[0];
  merged->sourceDescription[1] = first->sourceDescription[1];
  merged->outputLength = first->outputLength + second->outputLength;
  const bool described =
      first->sourceDescription[0] != nullptr || second->sourceDescription[0] != nullptr;
  // When the record ends early, one fit over the joined length would pad with a single fill byte.
  // The nested list is built where the parts may need different padding; otherwise the plain
  // merged step is enough.
  if (first->fixedLength != 0 && (first->nested != 0 || (described && taskFill != 0x20))) {
    // Each part keeps its own fit: the merged step holds the two (or the first's list and the
    // second).
    const int32_t firstCount = first->nested != 0 ? first->nestedCount : 1;
    ReformatStep* list = vhrfm1in_new_array(firstCount + 1);
    if (first->nested != 0) {
      // The earlier list is copied and not taken over, so first still refers to its own. The copy
      // is shallow: pointers inside the steps are shared by both lists.
      std::memcpy(list, first->nestedSteps, sizeof(ReformatStep) * static_cast<size_t>(firstCount));
    } else {
      list[0] = *first;
    }
    list[firstCount] = *second;
    merged->nested = 1;
    merged->nestedSteps = list;
    merged->nestedCount = firstCount + 1;
  }
  return merged;
}

int32_t vhrfm1in_count_repeated_values(const ReformatStep* steps, int32_t count,
                                       int32_t increment, int32_t (*nodeType)(const void* node)) {
  // The result starts at one increment and grows by one for each step whose value node occurred
  // earlier. Nodes A, B, A, A with increment 8 give 8 + 8 + 8 = 24.
  int32_t total = increment;
  for (int32_t i = 0; i < count; ++i) {
    const ReformatStep& s = steps[i];
    if (s.kind != kStepComputed || s.valueNode == nullptr) continue;
    const int32_t type = nodeType(s.valueNode);
    if (type != 7 && type != 21 && type != 22) continue;
    for (int32_t j = 0; j < i; ++j) {
      // Nodes are compared by address, so two equal but separate nodes do not count as a repeat.
      // The break lets a step count once however many earlier steps share its node.
      if (steps[j].kind == kStepComputed && steps[j].valueNode == s.valueNode) {
        total += increment;
        break;
      }
    }
  }
  return total;
}

namespace {

// The bytes of a value node for the record and their count (0 for a null value); without a
// caller's evaluation state the node is evaluated with a fresh one.
const char* evaluateValue(ProcessingDescriptor* node, RecordInstance* record,
                          ValueEvaluationState* state, int32_t* length,
                          const SpanSeparators** separators = nullptr) {
  ValueEvaluationState own{};
  if (state == nullptr) {
    valueevaluationstate_init(&own);
    state = &own;
  }
  const unsigned char* value = nullptr;
  int32_t bitOffset = 0;
  *length = 0;
  ValueResultFormat format = vh_empty_result_format();
  int32_t valueState = kValueValid;
  vhrvfld(node, record, state, &value, &bitOffset, length, &format, &valueState);
  // Null values, missing bytes and negative lengths all become length 0, so callers need to test
  // only the length.
  if (valueState == kValueNull || value == nullptr || *length < 0) *length = 0;
  // An empty value gets no separator notes, which also clears those a step still has from the
  // record before.
  if (separators != nullptr) *separators = *length > 0 ? format.separators : nullptr;
  // In a report line a value whose conversion failed (it overflowed) shows '#'s.
  if ((valueState == kValueConversionFailed || valueState == kValueRaised) && *length > 0 &&
      vhrs_report_is_active() != 0) {
    // The value shows at most kReportOverflowTextLength characters of '#': a shorter value keeps
    // its own length, and a longer one is cut to that.
    if (*length > kReportOverflowTextLength) *length = kReportOverflowTextLength;
    return vhrs_overflow_text();
  }
  return reinterpret_cast<const char*>(value);
}

}  // namespace

void vhrfm1in_value_step(ReformatStep* step, RecordInstance* record, ValueEvaluationState* state) {
  // Separator notes are requested only for steps that may be re-separated; for others
  // spanSeparators is left as it is.
  step->value = evaluateValue(static_cast<ProcessingDescriptor*>(step->valueNode), record, state,
                              &step->valueLength,
                              step->reseparate != 0 ? &step->spanSeparators : nullptr);
}

// A converting step's span of delimited fields: its fields converted one by one, each separator
// between them converted into the target's encoding as well, with notes of where those lie.
// Made on the step's first span; the bytes and notes grow only for a longer span.
struct SpanConversion {
  // These bytes are reused for each record. A step's value points straight into them after a span
  // conversion, so it holds only until the step's next one.
  char* bytes;
  int64_t capacity;
  int64_t length;
  int32_t* offsets;
  int32_t offsetCapacity;
  // Refers to the offsets array above, so it has to be set again whenever that array is replaced;
  // convertSpan does this at its end.
  SpanSeparators notes;
  char sourceSeparator[16];      // the separator last converted, as the record has it
  // Zero means that no converted separator is kept, which forces the next span to convert its own.
  int32_t sourceSeparatorLength;
  char separator[64];            // it in the target's encoding
  int32_t separatorLength;
};

namespace {

void appendConverted(SpanConversion* span, const char* bytes, int64_t n) {
  if (n <= 0) return;
  // Capacity doubles from 256 until the bytes fit: with 250 held and 300 to add, it goes to 1024.
  // The old bytes are copied before they are freed, and the appended bytes must not come from this
  // same buffer.
  if (span->length + n > span->capacity) {
    int64_t capacity = span->capacity > 0 ? span->capacity : 256;
    while (capacity < span->length + n) capacity *= 2;
    auto* grown = static_cast<char*>(vhgtmef(capacity));
    if (span->length > 0) std::memcpy(grown, span->bytes, static_cast<size_t>(span->length));
    if (span->bytes != nullptr) vhfrmef(reinterpret_cast<void**>(&span->bytes));
    span->bytes = grown;
    span->capacity = capacity;
  }
  std::memcpy(span->bytes + span->length, bytes, static_cast<size_t>(n));
  span->length += n;
}

// Converts the step's value field by field into its span conversion; false, with nothing
// changed, when a separator cannot be converted (the whole value is converted then).
bool convertSpan(ReformatStep* step, RecordInstance* record,
                 UnicodeConverterOfVarnholt* converter) {
  // The caller must have checked that there is at least one note, because the first offset is read
  // below to find the separator.
  const SpanSeparators& notes = *step->spanSeparators;
  constexpr auto kMostSeparatorBytes =
      static_cast<int32_t>(sizeof(SpanConversion{}.sourceSeparator));
  if (notes.length <= 0 || notes.length > kMostSeparatorBytes) return false;
  if (step->spanConversion == nullptr) {
    step->spanConversion = static_cast<SpanConversion*>(vhgtmef(sizeof(SpanConversion)));
    std::memset(step->spanConversion, 0, sizeof(SpanConversion));
  }
  SpanConversion* span = step->spanConversion;
  const int32_t position = step->sourcePosition + 1;
  const char* converted = nullptr;
  int32_t length = 0;
  int code = 0;
  // The separator in the target's encoding: converted when first met (inputs whose delimiters
  // differ may bring another).
  const char* first = step->value + notes.offsets[0];
  // The length is compared before the bytes, so that memcmp reads only what was stored. While the
  // delimiter stays the same, the converted form is reused from record to record.
  if (span->sourceSeparatorLength != notes.length ||
      std::memcmp(span->sourceSeparator, first, static_cast<size_t>(notes.length)) != 0) {
    converter->convertField(record->data, record->length, position, first, notes.length,
                            &converted, &length, &code);
    if (code != 0 || length <= 0 || length > static_cast<int32_t>(sizeof span->separator)) {
      // Forgets the kept separator, so that a later record cannot match it by accident and the
      // conversion is tried again.
      span->sourceSeparatorLength = 0;
      return false;
    }
    std::memcpy(span->separator, converted, static_cast<size_t>(length));
    span->separatorLength = length;
    std::memcpy(span->sourceSeparator, first, static_cast<size_t>(notes.length));
    span->sourceSeparatorLength = notes.length;
  }
  // The old offsets are freed without being copied, since each span notes its separators afresh.
  if (span->offsetCapacity < notes.count) {
    if (span->offsets != nullptr) vhfrmef(reinterpret_cast<void**>(&span->offsets));
    span->offsets = static_cast<int32_t*>(
        vhgtmef(static_cast<int64_t>(sizeof(int32_t)) * std::max(notes.count, 4)));
    span->offsetCapacity = std::max(notes.count, 4);
  }
  span->length = 0;
  int32_t noted = 0;
  int32_t from = 0;
  auto convertPart = [&](int32_t at, int32_t n) {
    if (n <= 0) return;
    converter->convertField(record->data, record->length, position, step->value + at, n,
                            &converted, &length, &code);
    appendConverted(span, converted, length);
  };
  for (int32_t k = 0; k < notes.count; ++k) {
    const int32_t at = notes.offsets[k];
    // A skipped note is not lost: from stays where it is, so those bytes are converted as part of
    // the surrounding text.
    if (at < from || at + notes.length > step->valueLength) continue;
    convertPart(from, at - from);
    // Noted before the separator is appended, so the offset marks its first byte in the converted
    // text, which may lie elsewhere than in the source.
    span->offsets[noted++] = static_cast<int32_t>(span->length);
    appendConverted(span, span->separator, span->separatorLength);
    from = at + notes.length;
  }
  convertPart(from, step->valueLength - from);
  int64_t total = span->length;
  // A fixed step is cut at a whole character, and separators no longer wholly inside are dropped
  // from the notes. Cut to 10 bytes, a 2-byte separator at offset 9 would end at 11, so its note
  // goes.
  if (step->fixedLength != 0 && total > step->outputLength) {
    total = static_cast<int64_t>(CharacterEncodingHelper::wholeCharacterPrefix(
        span->bytes, static_cast<int32_t>(total), step->outputLength,
        converter->getTargetEncoding()));
    while (noted > 0 && span->offsets[noted - 1] + span->separatorLength > total) --noted;
  }
  // The step now describes the converted bytes. The notes must change together with the value,
  // because vhDoReformat applies their offsets to it; the source notes are last read before this
  // point.
  span->notes = SpanSeparators{span->offsets, noted, span->separatorLength};
  step->value = span->bytes;
  step->valueLength = static_cast<int32_t>(total);
  step->spanSeparators = noted > 0 ? &span->notes : nullptr;
  return true;
}

}  // namespace

namespace {

// The bytes a converting step converts: the field's in the record (cut at its end) or the
// computed value.
void convertedValue(ReformatStep* step, RecordInstance* record, ValueEvaluationState* state) {
  // The source length limits the bytes here, not the output length as in vhrfm1in_source_step,
  // because converting can change how many bytes the text takes. A source length of 0 means the
  // rest of the record.
  if (step->kind == kStepSourceField) {
    const int32_t position = step->sourcePosition;
    int32_t available = record->length - position;
    if (available < 0) available = 0;
    const int32_t length = step->sourceLength > 0 && step->sourceLength < available
                               ? step->sourceLength
                               : available;
    step->value = record->data + (position < record->length ? position : record->length);
    step->valueLength = length;
  } else {
    vhrfm1in_value_step(step, record, state);
  }
}

// Converts the step's value by its converter.
void convertValue(ReformatStep* step, RecordInstance* record) {
  // An empty value needs no conversion; a fixed step is then filled entirely by the build's
  // padding.
  if (step->valueLength <= 0) return;
  auto* converter = static_cast<UnicodeConverterOfVarnholt*>(step->conversion);
  if (step->kind != kStepSourceField && step->spanSeparators != nullptr &&
      step->spanSeparators->count > 0 && convertSpan(step, record, converter)) {
    return;
  }
  // The whole value is converted in one piece from here on, so notes about the unconverted bytes
  // would point to the wrong places and are dropped.
  step->spanSeparators = nullptr;
  const char* converted = nullptr;
  int32_t length = 0;
  int code = 0;
  converter->convertField(record->data, record->length, step->sourcePosition + 1, step->value,
                          step->valueLength, &converted, &length, &code);
  // Cutting at a character boundary may leave the value a little shorter than the output length,
  // and the build pads the difference. Without it, vhDoReformat_fit would stop with an internal
  // error for a step with a pad pattern.
  if (step->fixedLength != 0 && length > step->outputLength) {
    length = static_cast<int32_t>(CharacterEncodingHelper::wholeCharacterPrefix(
        converted, length, step->outputLength, converter->getTargetEncoding()));
  }
  step->value = converted;
  step->valueLength = length;
}

}  // namespace

void vhrfm1in_converting_step(ReformatStep* step, RecordInstance* record,
                              ValueEvaluationState* state) {
  // The order is fixed: convertValue works on the value, length and notes that this call leaves in
  // the step.
  convertedValue(step, record, state);
  convertValue(step, record);
}

void vhrfm1in_zoned_converting_step(ReformatStep* step, RecordInstance* record,
                                    ValueEvaluationState* state) {
  convertedValue(step, record, state);
  const int32_t length = step->valueLength;
  // A record that ends inside the number lacks its last digit: a trailing sign is not there.
  const bool carriesSign = step->zonedSignLast != 0 ? length == step->sourceLength : length > 0;
  if (carriesSign) {
    // Keeps the copy within the step's output length. The digit is changed in shortBuffer and not
    // in the record, as other steps may read the same bytes.
    if (length > step->outputLength) vhinterr("VHRFM1IN", 5);
    std::memcpy(step->shortBuffer, step->value, static_cast<size_t>(length));
    auto* digit = reinterpret_cast<unsigned char*>(step->shortBuffer) +
                  (step->zonedSignLast != 0 ? length - 1 : 0);
    const int zone = *digit >> 4;
    const int value = *digit & 0x0F;
    const bool positive = zone == 0xC || zone == 0xA || zone == 0xE || zone == 0xF;
    const bool negative = zone == 0xD || zone == 0xB;
    // The table holds ten positive digits followed by ten negative ones: 0xC3 takes entry 3 and
    // 0xD5 takes entry 15. A byte with another zone, or with a low half above 9, stays as it is.
    if (value <= 9 && (positive || negative)) *digit = step->zonedSigns[(negative ? 10 : 0) + value];
    step->value = step->shortBuffer;
  }
  // Runs after the sign has been replaced, so that the converter sees the table's byte instead of
  // the zoned one.
  convertValue(step, record);
}

void vhrfm1in_bit_step(ReformatStep* step, RecordInstance* record, ValueEvaluationState*) {
  const int32_t position = step->sourcePosition;
  // Counts the bytes touched and not just the bits: offset 5 with 6 bits gives (5 + 6 + 7) / 8 =
  // 2. shortBuffer must hold that many; vhrfm1in_step_init allocates it by the same formula.
  const int32_t span = (step->sourceBitOffset + step->bitLength + 7) / 8;
  if (position + span <= record->length) {
    step->value = record->data + position;
  } else {
    // The record ends inside the field: its missing bytes count as zero bits.
    const int32_t have = record->length > position ? record->length - position : 0;
    std::memset(step->shortBuffer, 0, static_cast<size_t>(span));
    if (have > 0) std::memcpy(step->shortBuffer, record->data + position, static_cast<size_t>(have));
    step->value = step->shortBuffer;
  }
  step->valueLength = span;
}

void vhrfm1in_value_bits_step(ReformatStep* step, RecordInstance* record,
                              ValueEvaluationState* state) {
  vhrfm1in_bit_step(step, record, state);
  // Moved forward within the step's buffer: each bit is read before a later one is written.
  auto* bits = reinterpret_cast<uint8_t*>(step->shortBuffer);
  // Shifts the field so that its first bit becomes the top bit of the buffer. For a record that
  // ended early, the source already is this buffer.
  copyBits(reinterpret_cast<const uint8_t*>(step->value), step->sourceBitOffset, bits, 0,
           step->bitLength);
  const int32_t bytes = (step->bitLength + 7) / 8;
  // Clears what is left behind the field in its last byte. For 10 bits, 2 are used in the second
  // byte, and 0xFF00 >> 2 leaves 0xC0 as its mask.
  if (const int32_t used = step->bitLength % 8; used != 0) {
    bits[bytes - 1] = static_cast<uint8_t>(bits[bytes - 1] & (0xFF00u >> used));
  }
  step->value = step->shortBuffer;
  step->valueLength = bytes;
}

void vhrfm1in_zero_bits_step(ReformatStep* step, RecordInstance*, ValueEvaluationState*) {
  // Uses the same span as vhrfm1in_bit_step, so the build can read the zeros at the step's usual
  // source bit offset without treating it differently.
  const int32_t span = (step->sourceBitOffset + step->bitLength + 7) / 8;
  std::memset(step->shortBuffer, 0, static_cast<size_t>(span));
  step->value = step->shortBuffer;
  step->valueLength = span;
}

void vhrfm1in_step_padding(const ReformatSettings* settings, const ReformatItem* item,
                           ReformatStep* step) {
  // The fill byte is set in every case, and it is all that pads the step if one of the returns
  // below leaves the pattern null.
  step->fillByte = item->dataType == kItemTypeLargeObject ? 0x20 : settings->fillByte;
  step->padPattern = nullptr;
  step->padPatternLength = 0;
  if (item->dataType != kItemTypeCharacter || item->encoding == nullptr) return;
  uint8_t space[4] = {};
  int32_t length = 0;
  space_in_encoding(item->dataType, item->encoding, space, &length);
  if (length <= 0) return;
  std::memcpy(step->encodedSpace, space, static_cast<size_t>(length));
  step->encodedSpaceLength = length;
  // The pattern gets memory of its own because the space array ends with this call, while the step
  // uses the pattern for each record.
  auto* pattern = static_cast<char*>(vhgtmef(length));
  std::memcpy(pattern, space, static_cast<size_t>(length));
  step->padPattern = pattern;
  step->padPatternLength = length;
}

void vhrfm1in_step_init(const ReformatItem* item, const ReformatSettings* settings,
                        int32_t layoutIndex, int32_t itemKind, int32_t adjacency,
                        int32_t conversionWanted, ReformatStep* step, int32_t currentPosition,
                        int32_t* endOut, int32_t* startOut) {
  // A negative length counts as 0, that is, as not given. The step is expected to come zeroed from
  // vhrfm1in_new_array, since several fields, positionSet among them, are read or left without
  // being set here.
  const int32_t given = item->length > 0 ? item->length : 0;
  int32_t start = 0;
  int32_t end = given;
  step->layoutIndex = layoutIndex;
  step->fixedLength = itemKind != kItemFreeLength ? 1 : 0;
  step->reseparate = item->sourceCount >= 2 || item->delimitedSource != 0 ? 1 : 0;
  step->kind = item->sourceKind;
  switch (item->sourceKind) {
    case kStepSourceField:
      step->sourcePosition = item->sourcePosition;
      step->sourceDescription[0] = item->descriptions[0];
      step->sourceDescription[1] = item->descriptions[1];
      step->outputLength = given;
      step->stepCallback = vhrfm1in_source_step;
      if (given == 0 && item->dataType != kItemTypeBits) {
        // Without a length the item is the rest of the record.
        const int32_t rest = settings->recordLength - item->sourcePosition;
        // For a record length of 80 and position 60, the rest is 20 bytes. The step becomes
        // variable, so a record of another length yields what it really has, and this figure
        // serves only for the positions.
        step->outputLength = rest > 0 ? rest : 0;
        step->fixedLength = 0;
        end = step->outputLength;
      }
      break;
    case kStepConstant:
      step->value = item->constant;
      step->valueLength = item->constantLength;
      // Without a length of its own the item takes the constant's, so the value fits exactly; a
      // given length makes the build cut or pad it.
      step->outputLength = given > 0 ? given : item->constantLength;
      step->stepCallback = vhrfm1in_constant_step;
      end = step->outputLength;
      break;
    default:
      // Any kind other than a source field or a constant is treated as computed, and its value
      // node is evaluated for each record.
      step->kind = kStepComputed;
      step->valueNode = item->valueNode;
      step->outputLength = given;
      step->stepCallback = vhrfm1in_value_step;
      if (item->relative != 0 && given == 0) {
        if (adjacency == 0) start = currentPosition;
        // With no length given, the size is known only once the value is evaluated, so the step
        // has to be variable.
        step->fixedLength = 0;
      } else if (item->defaultLength != 0 && given == 0) {
        step->fixedLength = 0;
        start = 0;
      }
      break;
  }
  // Comes before the bit field part, which removes the pad pattern again because bits are never
  // padded as text.
  if (step->fixedLength != 0) vhrfm1in_step_padding(settings, item, step);
  if (item->dataType == kItemTypeBits && item->bitLength > 0) {
    // A bit field spans the bytes its bits touch; its bits keep their place in them.
    step->bitLength = item->bitLength;
    step->sourceBitOffset = item->bitOffset;
    step->targetBitBase = item->bitOffset;
    // For offset 3 and 7 bits this is (3 + 7 + 7) / 8 = 2 bytes, and it replaces whatever length
    // was set above.
    step->outputLength = (item->bitOffset + item->bitLength + 7) / 8;
    step->fixedLength = 1;
    step->padPattern = nullptr;
    step->padPatternLength = 0;
    step->shortBuffer = static_cast<char*>(vhgtmef(step->outputLength));
    step->stepCallback = vhrfm1in_bit_step;
    end = step->outputLength;
  }
  // This only stores the converter. The callback chosen above stays in place and does not use it;
  // vhrfm1in_converting_step is one that does.
  step->conversion = conversionWanted != 0 ? item->conversion : nullptr;
  step->itemDescriptions[0] = item->descriptions[0];
  step->itemDescriptions[1] = item->descriptions[1];
  step->nested = 0;
  if (adjacency == 1) {
    // A step may be placed only once. The mark is also read by vhrfm1in_merge, which will not
    // extend a first step that has its position set.
    if (step->positionSet != 0) vhinterr("VHRFM1IN", 4);
    step->positionSet = 1;
    // With a current position of 20 and an output length of 8, the step reports 20 to 28. In the
    // other cases the end is a length and not a position.
    start = currentPosition;
    end = currentPosition + step->outputLength;
  }
  *startOut = start;
  *endOut = end;
}

FieldDefinition* vh_new_record_number_field() {
  FieldDefinition* field = nullptr;
  vh_new_value_field(&field);
  auto* value = static_cast<ValueSpec*>(vhgtmef(sizeof(ValueSpec)));
  // Zeroed first, so that apart from the value kind the specification carries no stray settings.
  std::memset(value, 0, sizeof *value);
  value->valueKind = kRecordNumberValue;
  field->value.value = value;
  field->check.attributes.usage |= 0x1;  // marks the record-number field
  return field;
}

int32_t vh_field_list_length(MeasuredField* fields, int32_t count, RecordInstance* record,
                             ValueEvaluationState* context) {
  int64_t bytes = 0;
  int64_t bits = 0;
  for (int32_t i = 0; i < count; ++i) {
    MeasuredField& f = fields[i];
    if (f.extracted != 0) {
      int32_t length = 0;
      // An extracted field has no place in the record, so its value is computed, and a null one
      // counts 0 bytes.
      f.data = evaluateValue(f.info->valueDescriptor, record, context, &length);
      f.currentLength = length;
      bytes += length;
      continue;
    }
    const int32_t left = record->length > f.position ? record->length - f.position : 0;
    f.data = record->data + (f.position < record->length ? f.position : record->length);
    if (f.bitLength > 0) {
      // Only bits the record really has are counted: with 1 byte left, offset 6 and 4 bits wanted,
      // 2 remain. For a bit field currentLength is in bits, for others in bytes.
      int32_t have = left * 8 - f.bitOffset;
      if (have < 0) have = 0;
      f.currentLength = f.bitLength < have ? f.bitLength : have;
      bits += f.bitOffset + f.currentLength;
    } else {
      f.currentLength = f.length < left ? f.length : left;
      bytes += f.currentLength;
    }
  }
  // Bits are summed over the list, each with its offset, and turned into bytes once, rounding
  // down. Fields at offset 0 with 3 bits and offset 3 with 5 bits give 3 + 8 = 11 bits, which is 1
  // byte.
  return static_cast<int32_t>(bytes + bits / 8);
}

ChainedDescriptor* vh_build_derived_chain(ProcessingContext* context,
                                          const DerivedFieldRequest* fields, int32_t* slotCount,
                                          int32_t* flag) {
  *slotCount = 1;
  *flag = 0;
  // With no request the outputs keep their defaults of one slot and no flag, and the null answer
  // means that there is no chain.
  if (fields == nullptr) return nullptr;
  ProcessingDescriptor* chain = nullptr;
  ProcessingDescriptor* previous = nullptr;
  int32_t slots = 0;
  for (const DerivedFieldRequest* field = fields; field != nullptr; field = field->next) {
    ProcessingDescriptor* binding = vh_new_output_descriptor();
    // Each binding is given the latest one that carries a condition, or the first, as its
    // previous. After requests with condition, without and with again, the third is therefore
    // bound to the first and not to the second.
    vh_bind_output_descriptor(context, field->condition, field->value, field->defaultFlag,
                              binding, previous, &slots);
    if (chain == nullptr) chain = binding;
    // A field without a condition after the first only ends the previous decision.
    if (previous == nullptr || field->condition != nullptr) previous = binding;
    // One request is enough to set the flag, and later fields do not reset it.
    if (field->flagRequest != 0) *flag = 1;
  }
  *slotCount = slots > 1 ? slots : 1;
  // Only the first binding is handed over as the head of the chain.
  return vh_new_chained_descriptor(nullptr, chain);
}
