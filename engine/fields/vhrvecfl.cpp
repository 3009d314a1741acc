// Values of the shared code base in engine evaluations; see vhrvecfl.h.
//
// The result cache is the record's value memo (vhrvfld.h): the value record's memo index names a
// slot, the slot a bit of the per-record bit map and an entry. A set bit means the entry holds
// this record's result; binding the next record clears the bit map, nothing else.
#include "engine/fields/vhrvecfl.h"

#include <cstring>

#include "common/FieldHandling/DelimitedFieldValue.h"
#include "common/FieldHandling/EnclosedFieldScanner.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/ValueToVHInternalFieldConverter.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/execution/vhclonemap.h"
#include "engine/fields/NullIndication.h"
#include "engine/fields/RecordInstance.h"

namespace {

// The cache entry's copy of an extraction's description (made once per entry).
constexpr int kCodeValueSlotCached = 5;

// Installed by valuerecord_from_function_value as the record error handler; both arguments are
// ignored, so the answer is the same for every value record.
int defaultRecordError(ProcessingDescriptor*, int) { return vhperr_handle_record_error(); }

// Guards the untyped slot: the cast is right only for a record of kind kDescCodeBaseValue with its
// value set. The code after the check counts on reportInternalError not returning.
const ValueDescriptor* valueOf(const ProcessingDescriptor* record) {
  if (record == nullptr || record->kind != kDescCodeBaseValue ||
      record->slot[kCodeValueSlotValue].pointer == nullptr) {
    reportInternalError("vhrvecfl", 60);
  }
  return static_cast<const ValueDescriptor*>(record->slot[kCodeValueSlotValue].pointer);
}

bool blankByte(uint8_t c) { return c == ' ' || c == '\t'; }

// The blank test of kind 2: empty, or made wholly of the list's blank values (the last entry
// that matches at the end is cut off, repeatedly); without a list, of spaces and tabs.
bool blankIsNull(const NullBlankValue* list, const unsigned char* data, int32_t length) {
  // An empty value is blank whatever the list holds. compute hands over length 0 for a missing
  // value without a default, so under kNullIfBlank such a value is null as well as missing.
  if (length <= 0) return true;
  if (list == nullptr) {
    for (int32_t i = 0; i < length; ++i) {
      if (!blankByte(data[i])) return false;
    }
    return true;
  }
  // Works from the end towards the start. With the entries space and tab, the bytes space, space,
  // tab go from 3 to 2 to 1 to 0 and count as blank; with an X in front, the loop stops at 1
  // without a match and the value is not null.
  int32_t remaining = length;
  while (remaining > 0) {
    const NullBlankValue* match = nullptr;
    for (const NullBlankValue* v = list; v != nullptr; v = v->next) {
      // Entries of length 0 are skipped because they would match without shortening the value and
      // the loop would not end. The second test keeps the comparison from starting before the
      // data.
      if (v->length > 0 && v->length <= remaining &&
          std::memcmp(data + remaining - v->length, v->bytes, static_cast<size_t>(v->length)) == 0) {
        match = v;
      }
    }
    if (match == nullptr) return false;
    remaining -= match->length;
  }
  return true;
}

// The null test of a value record's indication; the indicator offset goes to the description.
bool isNull(const ProcessingDescriptor* value, RecordInstance* record,
            ValueEvaluationState* state, const unsigned char* data, int32_t length,
            int32_t rawOffset, ExtractedValueInfo* extracted) {
  const auto* spec = static_cast<const NullIndicationSpec*>(value->nullIndication);
  // A value record without an indication has no way to be null, so nothing is read and the
  // indicator offset stays -1 from the reset.
  if (spec == nullptr) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(record->data);
  switch (spec->kind) {
    case kNullNever:
      return false;
    case kNullAlways:
      return true;
    case kNullIfBlank: {
      const unsigned char* text = data;
      int32_t n = length;
      // The value still carries its enclosing characters here, so one width is cut from each end
      // before the blank test. Four bytes made of a quote, two spaces and a quote leave n = 2 and
      // count as blank; a bare pair of quotes leaves n = 0 and is null too. A value shorter than
      // two widths is tested whole, which keeps n from going negative.
      if (extracted->enclosed != 0 && n >= 2 * extracted->enclosingWidth) {
        text += extracted->enclosingWidth;
        n -= 2 * extracted->enclosingWidth;
      }
      return blankIsNull(static_cast<const NullBlankValue*>(spec->datum.pointer), text, n);
    }
    case kNullIndicatorValue: {
      const auto* indicator = static_cast<const ProcessingDescriptor*>(spec->datum.pointer);
      if (indicator == nullptr) reportInternalError("NullIndication", 913);
      // An indicator that is a plain record field is read straight from the record at a 0-based
      // offset, without an evaluation. A zero byte means null; an offset outside the record means
      // not null, though the offset is still noted in the description.
      if (indicator->kind == kDescRecordField) {
        const auto at = static_cast<int32_t>(indicator->slot[0].word);
        extracted->nullIndicatorOffset = at;
        return at >= 0 && at < record->length && bytes[at] == 0;
      }
      // Other indicators are evaluated by nullindication_is_null; the offset stays -1 unless that
      // call sets it.
      int32_t offset = -1;
      const bool null = nullindication_is_null(spec, record, state, &offset);
      extracted->nullIndicatorOffset = offset;
      return null;
    }
    case kNullIndicatorByte: {
      // The indicator is the byte just before the raw value: a value at offset 5 has it at offset
      // 4. A value at the start of the record (0) or not lying in it (-1) has no such byte and is
      // not null.
      const int32_t at = rawOffset - 1;
      extracted->nullIndicatorOffset = at;
      return rawOffset >= 1 && at < record->length && bytes[at] == 0;
    }
    default:
      reportInternalError("vhrvecfl", 100);
  }
}

// Steps 3 to 7 of an extraction.
int32_t compute(ProcessingDescriptor* value, RecordInstance* record, ValueEvaluationState* state,
                const unsigned char** data, int32_t* length, int32_t* bitOffsetPlusOne,
                int32_t* missingCount, ExtractedValueInfo* extracted, int32_t* nullCode) {
  // The description is filled only where something applies further down, so it has to start from
  // the defaults; callers may pass one that is uninitialised or left from another record.
  extractedvalueinfo_reset(extracted);
  const ValueDescriptor* descriptor = valueOf(value);
  const auto* information =
      static_cast<const ProcessedRecordInformation*>(record->processedRecordInformation);
  EnclosureAnalysis enclosure{};
  SeparatorDescription separators{};
  ValueExtractionInformation how{};
  how.enclosureAnalysis = &enclosure;
  how.separatorDescription = &separators;
  const auto* recordBytes = reinterpret_cast<const unsigned char*>(record->data);
  // A negative record length is taken as 0, since the unsigned conversion would turn it into a
  // huge one.
  const uint32_t recordLength = record->length > 0 ? static_cast<uint32_t>(record->length) : 0;
  // The work area belongs to the value record and is kept from one extraction to the next, so it
  // grows to the largest need met and is then reused. A result may lie in it, and the next
  // extraction with the same value record can then overwrite that result.
  ValueSlice work{static_cast<unsigned char*>(value->slot[kCodeValueSlotWork].pointer),
                  static_cast<uint32_t>(value->slot[kCodeValueSlotWorkLength].word)};
  ValueSlice out{nullptr, 0};
  int answer =
      descriptor->extractValue(recordBytes, recordLength, information, work, out, how);
  // When the area is too small, extractValue leaves the needed size in work.length. With 0 bytes
  // at hand and 40 needed, a 40-byte area is made and the extraction runs again from the start.
  while (answer == ValueDescriptor::kWorkTooSmall) {
    // The conversion flag is cleared during the retry and put back afterwards, so the caller finds
    // it unchanged.
    const int32_t saved = state->conversionFlag;
    state->conversionFlag = 0;
    const auto have = static_cast<uint32_t>(value->slot[kCodeValueSlotWorkLength].word);
    const uint32_t needed = work.length;
    // A request that is no larger than the present area would repeat without end, so it is an
    // internal error.
    if (needed <= have) reportInternalError("vhrvecfl", 135);
    if (value->slot[kCodeValueSlotWork].pointer != nullptr) {
      // The old area is freed before the new one is made; its contents are not carried over,
      // because the retry produces the value afresh.
      vhfrmef(&value->slot[kCodeValueSlotWork].pointer);
    }
    value->slot[kCodeValueSlotWork].pointer = vhgtmef(needed);
    value->slot[kCodeValueSlotWorkLength].word = needed;
    work = ValueSlice{static_cast<unsigned char*>(value->slot[kCodeValueSlotWork].pointer), needed};
    out = ValueSlice{nullptr, 0};
    // The first attempt may have filled part of this, so it is cleared; that also clears the two
    // pointers, which must be set again before the call.
    how = ValueExtractionInformation{};
    how.enclosureAnalysis = &enclosure;
    how.separatorDescription = &separators;
    answer = descriptor->extractValue(recordBytes, recordLength, information, work, out, how);
    state->conversionFlag = saved;
  }
  *data = out.data;
  *length = static_cast<int32_t>(out.length);
  *bitOffsetPlusOne = how.bitPosition;
  *missingCount = how.missingFieldCount;
  extracted->missing = 0;
  // A default replaces a missing value completely: missing stays 0, so the callers treat it as
  // present, and the null test below sees the default's bytes. Only without a default is the value
  // reported missing, with null data and length 0.
  if (answer == ValueDescriptor::kMissing) {
    const auto defaultLength = static_cast<int32_t>(value->slot[kCodeValueSlotDefaultLength].word);
    if (defaultLength > 0) {
      *data = static_cast<const unsigned char*>(value->slot[kCodeValueSlotDefault].pointer);
      *length = defaultLength;
      *bitOffsetPlusOne = 0;
    } else {
      extracted->missing = 1;
      *data = nullptr;
      *length = 0;
    }
  }
  // Without configured separators the description keeps the values of the reset, among them
  // mergeWhitespace 1. The separator, blanks and scanner are pointers to what the extraction
  // named, not copies.
  if (separators.configured) {
    extracted->delimited = 1;
    extracted->mergeWhitespace = separators.kind != 0 ? 1 : 0;
    extracted->separator = reinterpret_cast<const uint8_t*>(separators.separator);
    extracted->separatorLength = static_cast<int32_t>(separators.separatorLength);
    extracted->scanner = const_cast<DelimitedFieldScanner*>(separators.scanner);
    extracted->blanks = reinterpret_cast<const uint8_t*>(separators.blank);
    extracted->bytesPerCharacter = separators.blankSize;
    extracted->enclosingDefined = separators.enclosed != nullptr ? 1 : 0;
  }
  // This has to come before the null test, which uses enclosed and enclosingWidth to strip the
  // value. A width of 0 is raised to 1 so that a character is cut at each end.
  if (enclosure.enclosed != 0) {
    extracted->enclosed = 1;
    extracted->opening = reinterpret_cast<const uint8_t*>(enclosure.opening);
    extracted->closing = reinterpret_cast<const uint8_t*>(enclosure.closing);
    extracted->doubledClosings = enclosure.doubled;
    extracted->enclosingWidth = enclosure.width > 0 ? enclosure.width : 1;
  }
  // Index of the last byte, hence -1 for an empty or missing value.
  extracted->lastIndex = *length - 1;
  // Where the value's raw bytes lie in the record, when they do.
  int32_t rawOffset = -1;
  // The raw bytes count only when they lie wholly inside the record; a value built elsewhere has
  // no offset in it. For a record of 80 bytes, a raw start at byte 10 with length 5 gives offset
  // 10, and a start at 78 with length 5 gives -1. The kNullIndicatorByte test depends on this
  // offset.
  if (how.rawStart != nullptr && recordBytes != nullptr && how.rawStart >= recordBytes &&
      how.rawStart + how.rawLength <= recordBytes + recordLength) {
    rawOffset = static_cast<int32_t>(how.rawStart - recordBytes);
    state->valueOffset = rawOffset;
    state->valueLength = static_cast<int32_t>(how.rawLength);
  } else {
    state->valueOffset = -1;
    state->valueLength = 0;
  }
  *nullCode = isNull(value, record, state, *data, *length, rawOffset, extracted) ? kExtractNull
                                                                                 : kExtractNotNull;
  // Type and character set come from the value record's definition, not from this record's
  // contents.
  state->dataType = value->dataType;
  state->characterSet = value->formatSettings;
  return extracted->missing;
}

// One description per value record, allocated on first use and overwritten by later extractions;
// codebasevalue_release_record frees a clone's.
ExtractedValueInfo* cachedInfo(ProcessingDescriptor* value) {
  if (value->slot[kCodeValueSlotCached].pointer == nullptr) {
    value->slot[kCodeValueSlotCached].pointer = vhgtmef(sizeof(ExtractedValueInfo));
  }
  return static_cast<ExtractedValueInfo*>(value->slot[kCodeValueSlotCached].pointer);
}

}  // namespace

// The non-zero defaults matter: 0 is a real offset, so -1 stands for no indicator, and a width of
// 0 would strip nothing from an enclosed value.
void extractedvalueinfo_reset(ExtractedValueInfo* info) {
  *info = ExtractedValueInfo{};
  info->mergeWhitespace = 1;
  info->enclosingWidth = 1;
  info->nullIndicatorOffset = -1;
  info->last = -1;
}

// The form without the memo: it computes on each call and neither reads nor stores a cached
// result.
int32_t vhrvecfl_evaluate_value(ProcessingDescriptor* value, RecordInstance* record,
                                ValueEvaluationState* state, const unsigned char** data,
                                int32_t* length, int32_t* bitOffsetPlusOne,
                                int32_t* missingCount, ExtractedValueInfo* extracted,
                                int32_t* nullCode) {
  return compute(value, record, state, data, length, bitOffsetPlusOne, missingCount, extracted,
                 nullCode);
}

int32_t vhrvecfl_extract_value(ProcessingDescriptor* value, RecordInstance* record,
                               ValueEvaluationState* state, const unsigned char** data,
                               int32_t* length, int32_t* bitOffsetPlusOne,
                               int32_t* missingCount, ExtractedValueInfo* extracted,
                               int32_t* nullCode) {
  // Set before the memo is asked, so that it is right for a cached result too.
  state->valueUnderEvaluation = value;
  bool cached = false;
  ValueMemoEntry* entry = vh_value_memo_claim(record->valueMemo, value->memoIndex, &cached);
  if (cached) {
    *data = entry->value;
    *length = entry->length;
    *bitOffsetPlusOne = entry->bitOffset;
    *missingCount = entry->result;
    *nullCode = entry->state;
    *extracted = entry->info != nullptr ? *static_cast<const ExtractedValueInfo*>(entry->info)
                                        : *cachedInfo(value);
    // compute leaves these four in the state as a side effect; a cached result must restore them,
    // or the caller would see those of the value evaluated before.
    state->valueOffset = entry->fieldOffset;
    state->valueLength = entry->fieldLength;
    state->dataType = entry->fieldType;
    state->characterSet = entry->fieldAttributes;
    return extracted->missing;
  }
  const int32_t missing = compute(value, record, state, data, length, bitOffsetPlusOne,
                                  missingCount, extracted, nullCode);
  // Without an entry the result is simply not kept, and the next request computes it again.
  if (entry != nullptr) {
    // This interface reports no format, so the entry gets an empty one. The entry's info starts as
    // null; the copy in cachedInfo is what a cached read falls back on when it stays null, so it
    // is refreshed each time.
    ValueResultFormat format = vh_empty_result_format();
    *entry = ValueMemoEntry{*data,        *bitOffsetPlusOne,  *length,
                            format,       *nullCode,          *missingCount,
                            state->valueOffset, state->valueLength, state->dataType,
                            state->characterSet, nullptr};
    *cachedInfo(value) = *extracted;
    vh_value_memo_keep(record->valueMemo, value->memoIndex, entry, record->data, record->length,
                       extracted, static_cast<int32_t>(sizeof *extracted));
  }
  return missing;
}

// The form for engine evaluations, also without the memo: it turns the description into a result
// format and a value state. Bit position and missing count are dropped, and described may be null,
// in which case a local description serves.
void vhrvecfl_evaluate_value(ProcessingDescriptor* value, RecordInstance* record,
                             ValueEvaluationState* state, const unsigned char** data,
                             int32_t* length, ValueResultFormat* format, int32_t* valueState,
                             ExtractedValueInfo* described) {
  int32_t bit = 0;
  int32_t missingCount = 0;
  int32_t nullCode = 0;
  ExtractedValueInfo own;
  ExtractedValueInfo& extracted = described != nullptr ? *described : own;
  const int32_t missing = compute(value, record, state, data, length, &bit, &missingCount,
                                  &extracted, &nullCode);
  // shortRecord and enclosed are only ever set here, not cleared, so the caller must pass a fresh
  // format. A missing value filled from its default does not count as short.
  if (missing != 0) format->shortRecord = 1;
  if (extracted.enclosed != 0) {
    format->enclosed = 1;
    format->enclosingLength = extracted.enclosingWidth;
  }
  format->nullPosition = extracted.nullIndicatorOffset;
  *valueState = nullCode == kExtractNull ? kValueNull : kValueValid;
  state->attributes = value->formatSettings;
}

// Wraps a code-base value in an engine record. The record points to the value without copying it,
// so the value must outlive the record; type, length and encoding are read from it once, here.
ProcessingDescriptor* valuerecord_from_function_value(const ValueDescriptor* value) {
  ProcessingDescriptor* record = vh_new_processing_descriptor(kDescCodeBaseValue);
  record->slot[kCodeValueSlotValue].pointer = const_cast<ValueDescriptor*>(value);
  record->nullIndication = nullindication_new();
  ValueInfo info;
  info.describeValue(*value);
  record->dataType = info.getDataType();
  record->length = info.getLength();
  // The encoding descriptor moves into the general area, where engine records keep theirs.
  if (FieldEncodingDescriptor* descriptor = info.takeDescriptor()) {
    // The bytes are copied and the original is deleted, so the descriptor must hold nothing that
    // its destructor frees and the copy still needs.
    void* block = vhgtmef(sizeof *descriptor);
    std::memcpy(block, descriptor, sizeof *descriptor);
    delete descriptor;
    record->formatSettings = block;
  }
  record->cloneProc = codebasevalue_clone_record;
  record->deleteProc = codebasevalue_release_record;
  record->recordErrorHandler = defaultRecordError;
  return record;
}

void valuerecord_set_default(ProcessingDescriptor* value, const unsigned char* bytes,
                             int32_t length) {
  // The old default is freed before the new bytes are copied, so bytes must not point into it. The
  // new bytes are copied, and the caller keeps its own.
  if (value->slot[kCodeValueSlotDefault].pointer != nullptr) {
    vhfrmef(&value->slot[kCodeValueSlotDefault].pointer);
  }
  // compute decides by this length alone whether there is a default, so a length of 0 or less
  // removes it.
  value->slot[kCodeValueSlotDefaultLength].word = 0;
  if (length <= 0) return;
  value->slot[kCodeValueSlotDefault].pointer = vhgtmef(length);
  std::memcpy(value->slot[kCodeValueSlotDefault].pointer, bytes, static_cast<size_t>(length));
  value->slot[kCodeValueSlotDefaultLength].word = length;
}

ProcessingDescriptor* codebasevalue_clone_record(ProcessingDescriptor* value) {
  if (value == nullptr) return nullptr;
  // A record reached by several paths is cloned once; later requests get the same clone.
  if (auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(value))) {
    return done;
  }
  auto* copy = static_cast<ProcessingDescriptor*>(vhclonememoryfragment(value));
  auto* cloned = dynamic_cast<ValueDescriptor*>(valueOf(value)->clone());
  if (cloned == nullptr) reportInternalError("vhrvecfl", 300);
  // With a current collector the cloned value is registered there, and the release hands it back
  // through the same collector.
  if (ObjectCollector* collector = objectcollector_current()) collector->add(cloned);
  copy->slot[kCodeValueSlotValue].pointer = cloned;
  // The work area and the cached description must not be shared: both records would write into
  // them, and releasing the clone would free the original's. The clone starts with length 0 and
  // gets its own area on the first extraction that needs one.
  copy->slot[kCodeValueSlotWork].pointer = nullptr;
  copy->slot[kCodeValueSlotWorkLength].word = 0;
  copy->slot[kCodeValueSlotCached].pointer = nullptr;
  copy->nullIndication =
      nullindication_clone(static_cast<NullIndicationSpec*>(value->nullIndication));
  return copy;
}

void codebasevalue_release_record(ProcessingDescriptor* value) {
  // Originals are left alone; only records made by cloning are released here.
  if (value == nullptr || !vhclonedmemorymap_is_clone(value)) return;
  if (value->slot[kCodeValueSlotWork].pointer != nullptr) {
    vhfrmef(&value->slot[kCodeValueSlotWork].pointer);
  }
  if (value->slot[kCodeValueSlotCached].pointer != nullptr) {
    vhfrmef(&value->slot[kCodeValueSlotCached].pointer);
  }
  // What the record's slots point to must go before the fragment that holds the slots, which is
  // freed last.
  if (ObjectCollector* collector = objectcollector_current()) {
    collector->destroy(value->slot[kCodeValueSlotValue].pointer);
  }
  nullindication_release_clone(static_cast<NullIndicationSpec*>(value->nullIndication));
  vhclonememoryfragment_free(value);
}

// Hands the object to the current collector; without one nothing happens.
void processedrecordinformation_collect(ProcessedRecordInformation* information) {
  if (ObjectCollector* collector = objectcollector_current()) collector->add(information);
}
