// Field value extraction; see vhrvfld.h.
//
// Node buffers are the node's own and are reused for every record; nothing here allocates per
// record except the growth of a number-text buffer, which doubles.
#include "engine/conversions/vhrvfld.h"

#include <algorithm>
#include <cstring>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleConventions.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhmem.h"
#include "engine/api/InvocationContext.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/conversions/vhcven.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhcvfl.h"
#include "engine/conversions/vhcvobj.h"
#include "engine/conversions/vhcvstat.h"
#include "engine/definitions/vhgetcvd.h"
#include "engine/definitions/vhnumtxt.h"
#include "engine/definitions/vhvaldsc.h"
#include "engine/conversions/vhvalsvc.h"
#include "engine/conversions/vhsignfm.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/definitions/vhsrcenc.h"
#include "engine/definitions/vhsrcfld.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/fields/CountedGroups.h"
#include "engine/fields/DelimitedInputLayout.h"
#include "engine/fields/NullIndication.h"
#include "engine/fields/RecordInstance.h"
#include "engine/conversions/SpaceInEncoding.h"
#include "engine/conversions/vhresscl.h"
#include "engine/definitions/vhfldesc.h"
#include "engine/sort/vhlayrpt.h"
#include "engine/conversions/vhnormnum.h"
#include "engine/conversions/vhscltxt.h"
#include "engine/conversions/vhcondsel.h"
#include "engine/fields/vhdelimfld.h"
#include "engine/fields/vherrreport.h"
#include "engine/fields/vhrvecfl.h"
#include "engine/functions/vhfunceval.h"
#include "common/ValueHandling/DateTimeEdit.h"
#include "common/ValueHandling/vhregex.h"
#include "engine/functions/ValueKindText.h"

namespace {

constexpr int32_t kMaxEditedLength = 256;

// The outputs of one evaluation, gathered so the kinds can pass them on.
struct Value {
  const unsigned char* data;
  int32_t bitOffset;
  int32_t length;
  ValueResultFormat format;
  int32_t state;
};

int evaluate(ProcessingDescriptor* node, RecordInstance* record, ValueEvaluationState* state,
             Value* out);

int evaluateChild(ProcessingDescriptor* child, RecordInstance* record,
                  ValueEvaluationState* state, Value* out) {
  if (child == nullptr) reportInternalError(__FILE__, __LINE__);
  return vhrvfld(child, record, state, &out->data, &out->bitOffset, &out->length, &out->format,
                 &out->state);
}

unsigned char* buffer(const ProcessingDescriptor* node, int slot) {
  return static_cast<unsigned char*>(node->slot[slot].pointer);
}

// Fills a buffer with the node's blank pattern (plain blanks without one).
void fillBlank(const ProcessingDescriptor* node, unsigned char* target, int32_t length) {
  fill_with_pattern(node->padText.length > 0 ? node->padText.bytes : nullptr,
                    node->padText.length, target, length);
}

bool isBlankOrTab(unsigned char c) { return c == ' ' || c == '\t'; }

// Null test 4: the indicator is a value of its own. A plain field of the record is the byte at
// its offset; any other value is evaluated for the record and its first byte is the indicator,
// at the place in the record its bytes lie (0 when they lie outside it). An indicator of no bytes
// says not null, and so does a test without an indicator value (one whose place no layout gives).
bool indicatorIsNull(ProcessingDescriptor* indicator, RecordInstance* record,
                     ValueEvaluationState* state, ValueResultFormat* format) {
  if (indicator == nullptr) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(record->data);
  if (indicator->kind == kDescRecordField) {
    const auto offset = static_cast<int32_t>(indicator->slot[kFieldSlotOffset].word);
    const auto length = static_cast<int32_t>(indicator->slot[kFieldSlotLength].word);
    if (length <= 0 || offset < 0 || offset >= record->length) return false;
    format->nullPosition = offset;
    return bytes[offset] == 0;
  }
  Value value{};
  evaluateChild(indicator, record, state, &value);
  if (value.data == nullptr || value.length <= 0) return false;
  const bool inRecord = bytes != nullptr && value.data >= bytes && value.data < bytes + record->length;
  format->nullPosition = inRecord ? static_cast<int32_t>(value.data - bytes) : 0;
  return value.data[0] == 0;
}

// The null test of a record field at offset; the indicator's position goes to the format.
bool fieldIsNull(const ProcessingDescriptor* node, RecordInstance* record,
                 ValueEvaluationState* state, int32_t offset, const unsigned char* data,
                 int32_t length, ValueResultFormat* format) {
  const auto* spec = static_cast<const NullIndicationSpec*>(node->nullIndication);
  const int32_t kind = spec != nullptr ? spec->kind : 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(record->data);
  switch (kind) {
    case kNullNever:
      break;
    case kNullAlways:
      return true;
    case kNullIfBlank:
      return vh_is_blank_value(static_cast<const NullBlankValue*>(spec->datum.pointer), data,
                                   length);
    case kNullIndicatorByte: {
      const int32_t position = spec->datum.position;
      format->nullPosition = position;
      return position >= 0 && position < record->length && bytes[position] == 0;
    }
    case kNullIndicatorValue:
      return indicatorIsNull(static_cast<ProcessingDescriptor*>(spec->datum.pointer), record, state,
                             format);
    default:
      reportInternalError(__FILE__, __LINE__);
  }
  // The descriptor's own test: the byte just before the field.
  if (node->nullTest == 3) {
    format->nullPosition = offset - 1;
    return offset >= 1 && offset - 1 < record->length && bytes[offset - 1] == 0;
  }
  return node->nullTest == 1;
}

// A field of the record (kind 0): cut where the record ends, then the null test.
void recordField(ProcessingDescriptor* node, RecordInstance* record, ValueEvaluationState* state,
                 Value* out) {
  const auto offset = static_cast<int32_t>(node->slot[kFieldSlotOffset].word);
  auto length = static_cast<int32_t>(node->slot[kFieldSlotLength].word);
  const auto bit = static_cast<int32_t>(node->slot[kFieldSlotBitOffset].word);
  const int32_t needed = bit > 0 ? offset + (length + bit + 6) / 8 : offset + length;
  if (needed > record->length) {
    const int32_t remaining = record->length - offset;
    length = bit > 0 ? remaining * 8 - bit + 1 : remaining;
    if (length <= 0) {
      length = 0;
      out->format.shortRecord = 1;
    }
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(record->data);
  out->data = bytes + (offset < record->length ? offset : record->length);
  out->bitOffset = bit;
  out->length = length;
  if (fieldIsNull(node, record, state, offset, out->data, length, &out->format)) {
    out->state = kValueNull;
  }
  state->valueOffset = offset;
  state->valueLength = length;
  state->dataType = node->dataType;
  state->attributes = node->formatSettings;
}

// The value as a byte field of exactly want bytes in the node's buffer: padded with the pad byte
// or cut.
const unsigned char* padded(const Value& v, unsigned char* target, int32_t want, uint8_t pad) {
  if (v.length >= want) return v.data;
  if (v.length > 0) std::memmove(target, v.data, static_cast<size_t>(v.length));
  std::memset(target + (v.length > 0 ? v.length : 0), pad,
              static_cast<size_t>(want - (v.length > 0 ? v.length : 0)));
  return target;
}

// Conversions of a field of the record have their failures raised here, with the field's place
// in the record, rather than by the routine itself.
bool isRecordField(const ProcessingDescriptor* child) {
  return child != nullptr && child->kind == kDescRecordField;
}

// A value read from the record as it stands has its failed conversion reported with its bytes
// and place.
bool isReadFromRecord(const ProcessingDescriptor* child) {
  return child != nullptr && vhrvfld_read_from_record(child);
}

// A value whose conversion failures its own report routine takes: a record number (an
// arithmetic result or an extraction converted for its field fails as the conversion does).
bool reportsOwnFailures(const ProcessingDescriptor* child) {
  return child != nullptr && valuerecord_get_error_callback(child) == vherrreport_record_number;
}

// Names the value as the one under evaluation in the thread's current pair while its failure is
// raised, with the record being evaluated and the place of the value last read in it, so that
// the value's own report routine takes the failure; the pair is as before afterwards.
class ValueFailureNamed {
 public:
  ValueFailureNamed(const RecordInstance* record, const ValueEvaluationState* state,
                    ProcessingDescriptor* node) {
    recordinstance_get_current(&current_, &currentState_);
    if (current_ == nullptr || currentState_ == nullptr || record == nullptr) {
      currentState_ = nullptr;
      return;
    }
    current_->data = record->data;
    current_->length = record->length;
    if (state != currentState_) {
      currentState_->valueOffset = state->valueOffset;
      currentState_->valueLength = state->valueLength;
    }
    currentState_->dataType = node->dataType;
    saved_ = currentState_->valueUnderEvaluation;
    currentState_->valueUnderEvaluation = node;
  }
  ~ValueFailureNamed() {
    if (currentState_ != nullptr) currentState_->valueUnderEvaluation = saved_;
  }
  ValueFailureNamed(const ValueFailureNamed&) = delete;
  ValueFailureNamed& operator=(const ValueFailureNamed&) = delete;

 private:
  RecordInstance* current_ = nullptr;
  ValueEvaluationState* currentState_ = nullptr;
  void* saved_ = nullptr;
};

void raiseWithPlace(int code, const RecordInstance* record, const ProcessingDescriptor* field,
                    const Value& in) {
  recordinstance_raise_value_failure(code, record != nullptr ? record->data : nullptr,
                                     record != nullptr ? record->length : 0, field, in.data,
                                     in.length);
}

// A function's value that fails its conversion (the function reported a failed one with the
// record already) is raised as the routine raises it, the run ending with it, but with its
// inserts: the value's bytes, the type the converting node reads it as and the value's place in
// the record (0 when it lies outside it), in the order the message's text takes them.
void raiseAsItStands(int code, const RecordInstance* record, const ProcessingDescriptor* node,
                     const Value& in) {
  const char* type = nullptr;
  int32_t typeLength = 0;
  vh_data_type_name(node->dataType, node->formatSettings, &type, &typeLength);
  const int32_t length = in.data != nullptr && in.length > 0 ? in.length : 0;
  const auto* bytes =
      record != nullptr ? reinterpret_cast<const unsigned char*>(record->data) : nullptr;
  int32_t position = bytes != nullptr && length > 0 && in.data >= bytes &&
                             in.data + length <= bytes + record->length
                         ? static_cast<int32_t>(in.data - bytes) + 1
                         : 0;
  if (code == kConversionInvalid || code == 410) {
    vhperr_raise_resumable(code, 3, kInsertHex, in.data, length, kInsertText, type, typeLength,
                           kInsertInteger, &position, 4);
  } else if (code == 2720) {
    vhperr_raise_resumable(code, 2, kInsertText, type, typeLength, kInsertInteger, &position, 4);
  } else {
    vhperr_raise_resumable(code, 3, kInsertText, type, typeLength, kInsertHex, in.data, length,
                           kInsertInteger, &position, 4);
  }
}

// How a failed conversion of a value is raised: not at all (the state asks for no raise, or the
// value reports its own failures); as it stands (a function's value: a failed one was reported
// by its function, and its conversion ends the run); with the bytes and place
// of a field read from the record; or, for a value the record does not hold as it is (an
// expression's result), under the converting value's name at the place of the last field of
// the record its evaluation read, and by that name alone when it read none (2565).
enum class FailureRaise { kNone, kAsItStands, kWithPlace, kNamed };

FailureRaise failureRaise(const ProcessingDescriptor* child, const ValueEvaluationState& state) {
  if (state.conversionFlag == 0 || child == nullptr) return FailureRaise::kNone;
  if (isReadFromRecord(child)) return FailureRaise::kWithPlace;
  if (child->kind == kDescFunctionValue) return FailureRaise::kAsItStands;
  return FailureRaise::kNamed;
}

struct Place {
  int32_t offset;
  int32_t length;
};

void raiseFailure(FailureRaise raise, int code, const RecordInstance* record,
                  ValueEvaluationState* state, ProcessingDescriptor* node,
                  const ProcessingDescriptor* child, const Value& in, Place read) {
  if (raise == FailureRaise::kAsItStands) {
    raiseAsItStands(code, record, node, in);
  } else if (raise == FailureRaise::kWithPlace) {
    raiseWithPlace(code, record, child, in);
  } else if (raise == FailureRaise::kNamed) {
    state->valueOffset = read.offset;
    state->valueLength = read.length;
    ValueFailureNamed named(record, state, node);
    vhperr_raise_resumable(code, 0);
  }
}

void converted(ProcessingDescriptor* node, RecordInstance* record, ValueEvaluationState* state,
               Value* out) {
  Value in{};
  state->valueOffset = -1;
  state->valueLength = 0;
  evaluateChild(node->slot[kConvSlotChild].descriptor, record, state, &in);
  unsigned char* target = buffer(node, kConvSlotTarget);
  out->data = target;
  out->length = node->length;
  if (in.state == kValueNull) {
    if (node->dataType == 19) {
      bitfield_clear(target, 1, node->length);
    } else {
      fillBlank(node, target, node->length);
    }
    out->state = kValueNull;
    return;
  }
  if (in.format.enclosed != 0 && node->slot[kConvSlotConverter].pointer == nullptr &&
      (node->slot[kConvSlotFlags].word & kConvFlagEncoding) == 0 && node->dataType != 0) {
    // A field read with its enclosing characters is taken into another type by its text
    // between them ("7" is the number 7); a failure then shows and places that text.
    const int32_t width = in.format.enclosingLength > 0 ? in.format.enclosingLength : 1;
    if (in.length >= 2 * width) {
      in.data += width;
      in.length -= 2 * width;
      in.format.enclosed = 0;
      in.format.enclosingLength = 0;
    }
  }
  // What the routine reads: the value itself, or the characters a number written in a foreign
  // encoding spells (a failure still shows and places the value's own bytes).
  Value text = in;
  unsigned char ascii[kLongestForeignNumberText];
  if ((node->slot[kConvSlotFlags].word & kConvFlagForeignText) != 0 && in.bitOffset == 0) {
    const auto* form =
        static_cast<const ForeignNumberText*>(node->slot[kConvSlotTranslation].pointer);
    text.data = ascii;
    text.length = vh_foreign_number_ascii(form, in.data, in.length, ascii);
  }
  const unsigned char* source = text.data;
  int32_t sourceLength = text.length;
  const auto options = static_cast<uint32_t>(node->slot[kConvSlotOptions].word);
  if ((options & kConvertPadSource) != 0 && in.bitOffset == 0) {
    const auto want = static_cast<int32_t>(node->slot[kConvSlotSourceLength].word);
    if (sourceLength < want) {
      source = padded(text, buffer(node, kConvSlotSourceBuffer), want, node->padByte);
    }
    sourceLength = want;
  }
  // A plain routine does not raise itself: its failure is raised below with the value's place
  // or name.
  ConversionStatus status{state->conversionFlag, -1, in.format.scale};
  int code = kConversionSuccess;
  FailureRaise raise = FailureRaise::kNone;
  bool ownReport = false;
  const ProcessingDescriptor* child = node->slot[kConvSlotChild].descriptor;
  const Place read{state->valueOffset, state->valueLength};
  if (void* object = node->slot[kConvSlotConverter].pointer; object != nullptr) {
    // A converter object writes what it can into the target (or gives the copier's text) and
    // reports no place: a refused value is a failed conversion.
    const int64_t objectKind = (node->slot[kConvSlotFlags].word & kConvFlagLobCopier) != 0
                                   ? kConverterLobCopier
                                   : kConverterValueFormat;
    if (vh_convert_through_object(object, objectKind, record, state, source, sourceLength, target,
                                  node->length, &out->data, &out->length) != kConversionSuccess) {
      out->state = kValueConversionFailed;
    }
    out->format.scale = -1;
    return;
  }
  if (in.bitOffset > 0) {
    code = vh_copy_bits(source, in.bitOffset, sourceLength, target, 1, node->length);
  } else if ((node->slot[kConvSlotFlags].word & kConvFlagEncoding) != 0) {
    code = reinterpret_cast<FieldEncodingRoutine>(node->routine)(
        source, sourceLength, target, node->length, node->slot[kConvSlotTranslation].pointer,
        &status);
  } else {
    auto routine = reinterpret_cast<ConversionRoutine>(node->routine);
    if (routine == nullptr) vh_raise_not_built("not built: a conversion between these data types");
    if (BitConversionRoutine bits = vh_bit_conversion_routine(routine)) {
      code = bits(source, 1, sourceLength, target, 1, node->length);
    } else {
      // A value with a report routine of its own is reported by that routine.
      if (reportsOwnFailures(child)) {
        ownReport = true;
        status.raise = 0;
      } else {
        raise = failureRaise(child, *state);
        status.raise = 0;
      }
      code = routine(source, sourceLength, target, node->length, &status);
    }
  }
  if (code != kConversionSuccess) {
    out->state = kValueConversionFailed;
    raiseFailure(raise, code, record, state, node, child, in, read);
    if (ownReport) vherrreport_own_failure(code, record, child);
  }
  out->format.scale = status.position;
}

// The text of an enclosed value (its first byte the opening, its last the closing character)
// written to target, at most room bytes: the closing character doubled inside counts once.
int32_t reducedInto(const unsigned char* value, int32_t length, unsigned char* target,
                    int32_t room) {
  const unsigned char closing = value[length - 1];
  int32_t n = 0;
  for (int32_t i = 1; i < length - 1 && n < room; ++i) {
    target[n++] = value[i];
    if (value[i] == closing && i + 1 < length - 1 && value[i + 1] == closing) ++i;
  }
  return n;
}

void fitted(ProcessingDescriptor* node, RecordInstance* record, ValueEvaluationState* state,
            Value* out) {
  // The child's value is made in out itself (a copy through the stack cost more than the fit);
  // what the fit reads of it is kept before out changes.
  evaluateChild(node->slot[2].descriptor, record, state, out);
  const unsigned char* const inData = out->data;
  const int32_t inLength = out->length;
  const int32_t inState = out->state;
  const int32_t inEnclosed = out->format.enclosed;
  if (inState != kValueNull && inLength == node->length && inEnclosed == 0) return;
  unsigned char* target = buffer(node, kBufSlotBuffer);
  out->data = target;
  out->length = node->length;
  if (inState == kValueNull) {
    fillBlank(node, target, node->length);
    return;
  }
  int32_t kept = 0;
  if (inEnclosed != 0 && inLength >= 2) {
    // A field read with its enclosing characters takes its text: without them, each doubled
    // closing character once.
    kept = reducedInto(inData, inLength, target, node->length);
    out->format.enclosed = 0;
    out->format.enclosingLength = 0;
  } else {
    kept = inLength < node->length ? (inLength > 0 ? inLength : 0) : node->length;
    if (kept > 0) std::memmove(target, inData, static_cast<size_t>(kept));
  }
  if (kept < node->length) {
    const auto* pattern = static_cast<const uint8_t*>(node->slot[kFitSlotPattern].pointer);
    const auto patternLength = static_cast<int32_t>(node->slot[kFitSlotPatternLength].word);
    if (pattern != nullptr && patternLength > 0) {
      fill_with_pattern(pattern, patternLength, target + kept, node->length - kept);
    } else {
      std::memset(target + kept, node->padByte, static_cast<size_t>(node->length - kept));
    }
  }
}

// A buffer of the node that holds at least size bytes: grown by doubling (the old one freed).
unsigned char* grownBuffer(ProcessingDescriptor* node, int32_t size) {
  auto have = static_cast<int32_t>(node->slot[kBufSlotSize].word);
  if (node->slot[kBufSlotBuffer].pointer != nullptr && have >= size) {
    return buffer(node, kBufSlotBuffer);
  }
  int32_t grow = have * 2 < kMaxEditedLength ? have * 2 : kMaxEditedLength;
  if (grow < size) grow = size;
  if (node->slot[kBufSlotBuffer].pointer != nullptr) vhfrmef(&node->slot[kBufSlotBuffer].pointer);
  node->slot[kBufSlotBuffer].pointer = vhgtmef(grow);
  node->slot[kBufSlotSize].word = grow;
  return buffer(node, kBufSlotBuffer);
}

[[gnu::noinline]]
void numberText(ProcessingDescriptor* node, RecordInstance* record, ValueEvaluationState* state,
                Value* out) {
  Value in{};
  evaluateChild(node->slot[2].descriptor, record, state, &in);
  *out = in;
  if (in.state == kValueNull) return;
  unsigned char* target = grownBuffer(node, in.length + 3);
  int32_t scale = 0;
  int32_t written = 0;
  const int valid = vh_parse_number_text(reinterpret_cast<const char*>(in.data), in.length, target,
                                         &scale, vhlocale_conventions(), &written, 0, 0);
  out->data = target;
  out->length = written;
  out->format.scale = scale;
  if (valid != '*') out->state = kValueConversionFailed;
}

[[gnu::noinline]]
void copied(ProcessingDescriptor* node, RecordInstance* record, ValueEvaluationState* state,
            Value* out, bool terminated) {
  Value in{};
  evaluateChild(node->slot[1].descriptor, record, state, &in);
  *out = in;
  const int32_t length = in.length > 0 ? in.length : 0;
  unsigned char* target = grownBuffer(node, length + (terminated ? 1 : 0));
  if (length > 0) std::memmove(target, in.data, static_cast<size_t>(length));
  if (terminated) target[length] = 0;
  out->data = target;
}

[[gnu::noinline]]
void editedFromText(ProcessingDescriptor* node, RecordInstance* record,
                    ValueEvaluationState* state, Value* out) {
  Value in{};
  evaluateChild(node->slot[kEditSlotChild].descriptor, record, state, &in);
  unsigned char* target = buffer(node, kEditSlotBuffer);
  out->data = target;
  out->length = node->length;
  out->format = in.format;
  if (in.state == kValueNull) {
    fillBlank(node, target, node->length);
    out->state = kValueNull;
    return;
  }
  // A number's text stands right-aligned in its natural length (328 bytes for a double): the
  // leading blanks go before the text is cut to what the edit takes, or only blanks are left.
  const auto* text = reinterpret_cast<const char*>(in.data);
  int32_t length = in.length;
  while (length > 0 && *text == ' ') {
    ++text;
    --length;
  }
  char reduced[kMaxEditedLength + 8];
  const int32_t take = length < kMaxEditedLength ? length : kMaxEditedLength;
  const int32_t n = vh_numeric_text_reduce(text, take, reduced);
  const int code = vhconsen(reduced, n, reinterpret_cast<char*>(target), node->length,
                            static_cast<int32_t>(node->slot[kEditSlotIntegerDigits].word),
                            static_cast<int32_t>(node->slot[kEditSlotFractionDigits].word),
                            static_cast<int>(node->slot[kEditSlotGrouping].word));
  if (code != kConversionSuccess) out->state = kValueRaised;
}

[[gnu::noinline]]
void numericText(ProcessingDescriptor* node, RecordInstance* record, ValueEvaluationState* state,
                 Value* out) {
  Value in{};
  // The place the state holds afterwards is that of the last field of the record the value
  // read, or none.
  state->valueOffset = -1;
  state->valueLength = 0;
  evaluateChild(node->slot[kTextSlotChild].descriptor, record, state, &in);
  out->format = in.format;
  const auto workLength = static_cast<int32_t>(node->slot[kTextSlotWorkLength].word);
  const auto resultLength = static_cast<int32_t>(node->slot[kTextSlotResultLength].word);
  if (in.state == kValueNull) {
    unsigned char* target =
        resultLength > 0 ? buffer(node, kTextSlotResult) : buffer(node, kTextSlotWork);
    const int32_t n = resultLength > 0 ? resultLength : workLength;
    fillBlank(node, target, n);
    out->data = target;
    out->length = n;
    out->state = kValueNull;
    return;
  }
  const unsigned char* source = in.data;
  int32_t sourceLength = in.length;
  if (node->slot[kTextSlotPadSource].word != 0 && sourceLength < workLength) {
    source = padded(in, buffer(node, kTextSlotPadBuffer), workLength, node->padByte);
    sourceLength = workLength;
  }
  auto routine = reinterpret_cast<NumericTextRoutine>(node->routine);
  if (routine == nullptr) reportInternalError(__FILE__, __LINE__);
  int32_t scale = in.format.scale;
  char* text = nullptr;
  int32_t textLength = 0;
  // A value that reports its own failures (a record number) raises nothing here: its report
  // routine is given the record being evaluated, which need not be the thread's current one.
  const ProcessingDescriptor* child = node->slot[kTextSlotChild].descriptor;
  const bool ownReport = reportsOwnFailures(child);
  const FailureRaise raise = ownReport ? FailureRaise::kNone : failureRaise(child, *state);
  const Place read{state->valueOffset, state->valueLength};
  ConversionStatus status{0, -1, -1};
  const int code = routine(source, sourceLength, reinterpret_cast<char*>(buffer(node, kTextSlotWork)),
                           &scale, &text, &textLength, &status);
  if (code != kConversionSuccess) {
    if (ownReport) vherrreport_own_failure(code, record, child);
    raiseFailure(raise, code, record, state, node, child, in, read);
    out->state = kValueConversionFailed;
    out->data = reinterpret_cast<const unsigned char*>(text);
    out->length = text != nullptr ? textLength : 0;
    return;
  }
  out->format.scale = scale;
  if (resultLength <= 0) {
    out->data = reinterpret_cast<const unsigned char*>(text);
    out->length = textLength;
    return;
  }
  unsigned char* target = buffer(node, kTextSlotResult);
  const auto nodeScale = static_cast<int32_t>(node->slot[kTextSlotScale].word);
  char aligned[kMaxEditedLength + 8];
  const char* formatted = text;
  int32_t formattedLength = textLength;
  int32_t formattedScale = scale;
  if (nodeScale >= 0 && scale >= 0 && nodeScale != scale) {
    const int32_t want = textLength + (nodeScale > scale ? nodeScale - scale : 0) + 4;
    if (want <= kMaxEditedLength &&
        vh_align_numeric_text(text, textLength, aligned, want, scale, 0) == kConversionSuccess) {
      formatted = aligned;
      formattedLength = want;
      formattedScale = nodeScale;
    }
  }
  ConversionStatus formatting{0, -1, -1};
  const int formattedCode =
      vh_format_scaled_text(formatted, formattedLength, formattedScale,
                            reinterpret_cast<char*>(target), resultLength, &formatting);
  if (formattedCode != kConversionSuccess) {
    if (ownReport) vherrreport_own_failure(formattedCode, record, child);
    raiseFailure(raise, formattedCode, record, state, node, child, in, read);
    out->state = kValueConversionFailed;
  }
  out->data = target;
  out->length = resultLength;
}

[[gnu::noinline]]
void textRoutine(ProcessingDescriptor* node, RecordInstance* record, ValueEvaluationState* state,
                 Value* out) {
  Value in{};
  evaluateChild(node->slot[kTextRoutineSlotChild].descriptor, record, state, &in);
  unsigned char* target = buffer(node, kTextRoutineSlotBuffer);
  const auto length = static_cast<int32_t>(node->slot[kTextRoutineSlotLength].word);
  out->format = in.format;
  if (in.state == kValueNull) {
    fillBlank(node, target, length);
    out->data = target;
    out->length = length;
    out->state = kValueNull;
    return;
  }
  auto routine = reinterpret_cast<ValueTextRoutine>(node->routine);
  if (routine == nullptr) vh_raise_not_built("not built: a text form of this value");
  const unsigned char* result = target;
  int32_t resultLength = length;
  const int code = routine(in.data, in.length, node->slot[kTextRoutineSlotData].pointer,
                           &out->format, target, length, &result, &resultLength);
  out->data = result;
  out->length = resultLength;
  if (code != kConversionSuccess) {
    state->pendingState = state->pendingState != 0 ? state->pendingState : kValueConversionFailed;
  }
}

[[gnu::noinline]]
void scaledDigits(ProcessingDescriptor* node, RecordInstance* record, ValueEvaluationState* state,
                  Value* out) {
  Value in{};
  evaluateChild(node->slot[kDigitsSlotChild].descriptor, record, state, &in);
  unsigned char* target = buffer(node, kDigitsSlotBuffer);
  out->data = target;
  out->length = node->length;
  out->format = in.format;
  if (in.state == kValueNull) {
    fillBlank(node, target, node->length);
    out->state = kValueNull;
    return;
  }
  if (in.state != kValueValid) {
    std::memset(target, '0', static_cast<size_t>(node->length));
    out->state = in.state;
    return;
  }
  const auto integerDigits = static_cast<int32_t>(node->slot[kDigitsSlotIntegerDigits].word);
  char text[kMaxEditedLength + 8];
  const int32_t take = in.length < kMaxEditedLength ? in.length : kMaxEditedLength;
  std::memcpy(text, in.data, static_cast<size_t>(take));
  int32_t fraction = take - integerDigits - 1;
  if (fraction < 0) fraction = 0;
  if (vh_format_scaled_digits(text, take, reinterpret_cast<char*>(target), node->length,
                              integerDigits, fraction) != kConversionSuccess) {
    out->state = kValueRaised;
  }
}

[[gnu::noinline]]
void twoStep(ProcessingDescriptor* node, RecordInstance* record, ValueEvaluationState* state,
             Value* out) {
  Value in{};
  evaluateChild(node->slot[kTwoStepSlotChild].descriptor, record, state, &in);
  char* text = reinterpret_cast<char*>(buffer(node, kTwoStepSlotText));
  const auto textLength = static_cast<int32_t>(node->slot[kTwoStepSlotTextLength].word);
  auto second = reinterpret_cast<ConversionRoutine>(node->slot[kTwoStepSlotSecond].pointer);
  unsigned char* target = second != nullptr ? buffer(node, kTwoStepSlotTarget)
                                            : reinterpret_cast<unsigned char*>(text);
  const int32_t targetLength = second != nullptr ? node->length : textLength;
  out->data = target;
  out->length = targetLength;
  out->format = in.format;
  if (in.state == kValueNull) {
    fillBlank(node, target, targetLength);
    out->state = kValueNull;
    return;
  }
  const unsigned char* source = in.data;
  int32_t sourceLength = in.length;
  const auto want = static_cast<int32_t>(node->slot[kTwoStepSlotSourceLength].word);
  if (node->slot[kTwoStepSlotPadSource].word != 0 && sourceLength < want) {
    source = padded(in, buffer(node, kTwoStepSlotPadBuffer), want, node->padByte);
    sourceLength = want;
  }
  auto first = reinterpret_cast<ConversionRoutine>(node->slot[kTwoStepSlotFirst].pointer);
  // The first routine's failure in a field of the record is raised below with the field's
  // place, not by the routine; other values raise as they stand.
  const int32_t raiseFirst = record != nullptr ? record->raiseConversionErrors : 1;
  const ProcessingDescriptor* child = node->slot[kTwoStepSlotChild].descriptor;
  const bool fieldPlace = isReadFromRecord(child) && raiseFirst != 0;
  ConversionStatus firstStatus{fieldPlace ? 0 : raiseFirst, -1, -1};
  char numeric[kMaxEditedLength + 8];
  // The first routine writes the natural length of the source; older nodes give none and use
  // the aligned length.
  auto natural = static_cast<int32_t>(node->slot[kTwoStepSlotNaturalLength].word);
  if (natural <= 0) natural = textLength;
  if (natural > kMaxEditedLength) natural = kMaxEditedLength;
  int code = first(source, sourceLength, numeric, natural, &firstStatus);
  if (code != kConversionSuccess && fieldPlace) raiseWithPlace(code, record, child, in);
  const auto sourceScale = static_cast<int32_t>(node->slot[kTwoStepSlotSourceScale].word);
  const auto nodeScale = static_cast<int32_t>(node->slot[kTwoStepSlotScale].word);
  if (code == kConversionSuccess) {
    code = vh_align_numeric_text(numeric, natural, text, textLength, -1, sourceScale - nodeScale);
  }
  if (code == kConversionSuccess && second != nullptr) {
    ConversionStatus status{state->conversionFlag, -1, -1};
    code = second(text, textLength, target, targetLength, &status);
    out->format.scale = status.position;
  }
  if (code != kConversionSuccess) out->state = kValueConversionFailed;
}

// A datetime rewritten from its own mask into the node's (kind 32). A value the source mask
// does not read is blanks and fails with 975, naming the value and the part that failed; the
// blanks order before every date, as the keys order such values.
[[gnu::noinline]]
void dateReformat(ProcessingDescriptor* node, RecordInstance* record, ValueEvaluationState* state,
                  Value* out) {
  Value in{};
  ProcessingDescriptor* child = node->slot[kDateSlotChild].descriptor;
  evaluateChild(child, record, state, &in);
  unsigned char* target = buffer(node, kDateSlotBuffer);
  const auto room = static_cast<int32_t>(node->slot[kDateSlotBufferLength].word);
  const int32_t blank = node->length < room ? node->length : room;
  out->data = target;
  out->format = in.format;
  if (in.state == kValueNull || in.state == kValueRaised) {
    // A value whose failure was reported already (a date read through a component's mask) is
    // not reported again: it stays blanks.
    fillBlank(node, target, blank);
    out->length = blank;
    out->state = in.state;
    return;
  }
  int32_t written = room;
  int status = 0;
  int failedPart = 0;
  vh_edit_date_time_value(reinterpret_cast<const char*>(in.data), in.length > 0 ? in.length : 0,
                          reinterpret_cast<char*>(target), &written,
                          static_cast<const DateTimeEdit*>(node->slot[kDateSlotEdit].pointer),
                          &status, &failedPart);
  out->length = written;
  if (status == 0) return;
  fillBlank(node, target, blank);
  out->length = blank;
  out->state = kValueConversionFailed;
  if (state->conversionFlag == 0) return;
  char part[520];
  int32_t partLength = 0;
  valuekind_get_text(failedPart, part, &partLength);
  ValueFailureNamed named(record, state, isRecordField(child) ? child : node);
  vhperr_raise_resumable(975, 2, kInsertText, in.data, in.length, kInsertText, part, partLength);
  out->state = kValueRaised;
}

[[gnu::noinline]]
void arithmetic(ProcessingDescriptor* node, RecordInstance* record, ValueEvaluationState* state,
                Value* out) {
  Value operand[2]{};
  const int slots[2] = {kArithSlotFirst, kArithSlotSecond};
  const int64_t flags = node->slot[kArithSlotFlags].word;
  const bool varyingText = (flags & kArithVaryingText) != 0;
  const int64_t keepLength = varyingText ? node->slot[kArithSlotVaryingSides].word : 0;
  for (int i = 0; i < 2; ++i) {
    ProcessingDescriptor* child = node->slot[slots[i]].descriptor;
    operand[i].format = vh_empty_result_format();
    if (child->kind == kDescRecordField) {
      // A plain field operand is read here and padded to its declared length, unless the
      // concatenation takes it at its length in the record.
      recordField(child, record, state, &operand[i]);
      unsigned char* pad = buffer(child, kFieldSlotBuffer);
      const int32_t declared = child->length;
      if ((keepLength & (int64_t{1} << i)) == 0 && operand[i].state != kValueNull &&
          operand[i].bitOffset == 0 && pad != nullptr &&
          operand[i].length < declared &&
          declared <= static_cast<int32_t>(child->slot[kFieldSlotBufferLength].word)) {
        operand[i].data = padded(operand[i], pad, declared, child->padByte);
        operand[i].length = declared;
      }
    } else {
      evaluateChild(child, record, state, &operand[i]);
    }
  }
  unsigned char* result = buffer(node, kArithSlotResult);
  const auto resultLength = static_cast<int32_t>(node->slot[kArithSlotResultLength].word);
  out->data = result;
  out->length = resultLength;
  for (auto& o : operand) {
    if (o.state != kValueNull) continue;
    if ((flags & kArithNullsAbsent) == 0) {
      // A null concatenation of varying length is empty: its buffer may be shorter than the
      // declared length.
      if (varyingText) out->length = 0;
      else fillBlank(node, result, resultLength);
      out->state = kValueNull;
      return;
    }
    o.length = 0;
  }
  const int32_t keep = operand[0].state == kValueNull ? operand[1].state : operand[0].state;
  const int32_t raise = state->conversionFlag;
  state->conversionFlag = 0;
  int code;
  if ((flags & (kArithTextJoin | kArithTwoOperand)) != 0) {
    if ((flags & kArithTextJoin) != 0) {
      unsigned char* joined = nullptr;
      int32_t joinedLength = 0;
      code = reinterpret_cast<TextJoinRoutine>(node->routine)(
          node, operand[0].data, operand[0].length, operand[1].data, operand[1].length, &joined,
          &joinedLength);
      out->data = joined;
      out->length = joinedLength;
    } else {
      code = reinterpret_cast<ArithmeticRoutine>(node->routine)(
          operand[0].data, operand[0].length, operand[1].data, operand[1].length, result,
          resultLength, operand[0].bitOffset);
    }
    out->format = operand[0].format.scale >= 0 || operand[0].format.precision != 0
                      ? operand[0].format
                      : operand[1].format;
    if (node->slot[kArithSlotClass].word == kArithClassNumber) {
      // The scale of a computed number follows the operation, as for the in-place form: the
      // larger scale for add and subtract, their sum for multiply, none for divide or when
      // either scale is unknown. (The first operand's scale alone cut the fraction of 37 + 1.5
      // or of 19.25 * 1.1 short.)
      const int32_t a = operand[0].format.scale;
      const int32_t b = operand[1].format.scale;
      const int64_t op = node->slot[kArithSlotOperation].word;
      int32_t scale = -1;
      if (a >= 0 && b >= 0 && op != 3) scale = op == 2 ? a + b : a > b ? a : b;
      out->format.scale = scale;
    }
  } else {
    const int32_t n = operand[0].length < resultLength ? operand[0].length : resultLength;
    if (n > 0) std::memmove(result, operand[0].data, static_cast<size_t>(n));
    ConversionStatus status{0, -1, -1};
    code = reinterpret_cast<int (*)(void*, const void*, int32_t, ConversionStatus*)>(
        node->routine)(result, operand[1].data, resultLength, &status);
    const int32_t a = operand[0].format.scale;
    const int32_t b = operand[1].format.scale;
    if (a >= 0 && b >= 0) {
      const int64_t op = node->slot[kArithSlotOperation].word;
      if (op == 2) out->format.scale = a + b;
      else if (op == 0 || op == 1) out->format.scale = a > b ? a : b;
      if (out->format.scale > 0) vh_normalise_result_scale(out->format.scale, result, resultLength);
    }
  }
  state->conversionFlag = raise;
  out->state = keep;
  if (code != kConversionSuccess) {
    out->state = kValueRaised;
    if (raise != 0) {
      const char* name = node->name != nullptr ? node->name->text : "";
      const int32_t nameLength = node->name != nullptr ? node->name->length : 0;
      ValueFailureNamed named(record, state, node);
      vhperr_raise_resumable(1025, 1, kInsertText, name, nameLength);
    }
  }
}

// A delimited field of the record (kinds 7 and 21). The plain form knows only the null-string
// test; the enclosed form applies every null test, to the value without its enclosing
// characters when the locator found them.
void delimited(ProcessingDescriptor* node, RecordInstance* record, ValueEvaluationState* state,
               Value* out) {
  const bool enclosed = node->kind == kDescEnclosed;
  if (enclosed) {
    vh_locate_enclosed_field(record, &out->format, &out->data, &out->length, node);
  } else {
    vh_locate_delimited_field(record, &out->format, &out->data, &out->length, node);
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(record->data);
  // A value built in the node's buffer (a piece of an enclosed field) lies outside the record.
  const int32_t offset = out->data != nullptr && out->data >= bytes &&
                                 out->data <= bytes + record->length
                             ? static_cast<int32_t>(out->data - bytes)
                             : -1;
  const unsigned char* inner = out->data;
  int32_t innerLength = out->length;
  if (enclosed && out->format.enclosed != 0 && innerLength >= 2 * out->format.enclosingLength) {
    inner += out->format.enclosingLength;
    innerLength -= 2 * out->format.enclosingLength;
  }
  const auto* spec = static_cast<const NullIndicationSpec*>(node->nullIndication);
  bool isNull = false;
  if (enclosed) {
    isNull = fieldIsNull(node, record, state, offset, inner, innerLength, &out->format);
  } else if (spec != nullptr && spec->kind == kNullIfBlank) {
    isNull = vh_is_blank_value(static_cast<const NullBlankValue*>(spec->datum.pointer), inner,
                                   innerLength);
  }
  if (isNull) out->state = kValueNull;
  state->valueOffset = offset;
  state->valueLength = out->length;
  state->dataType = node->dataType;
  state->attributes = node->formatSettings;
}

// Match data big enough for the pattern, kept per thread so that matching allocates only when a
// pattern with more groups than any before is first used.
pcre2_match_data* matchData(uint32_t pairs) {
  struct Cache {
    pcre2_match_data* data = nullptr;
    uint32_t pairs = 0;
    ~Cache() {
      if (data != nullptr) pcre2_match_data_free(data);
    }
  };
  thread_local Cache cache;
  if (cache.pairs < pairs) {
    if (cache.data != nullptr) pcre2_match_data_free(cache.data);
    cache.data = pcre2_match_data_create(pairs, nullptr);
    cache.pairs = cache.data != nullptr ? pairs : 0;
  }
  return cache.data;
}

// An inner value matched against the node's expression (kind 23): a match builds the value from
// the capture layout; no match raises 970 when the evaluation state asks and gives state 2 with
// the node's failure text.
[[gnu::noinline]]
int regexValue(ProcessingDescriptor* node, RecordInstance* record, ValueEvaluationState* state,
               Value* out) {
  Value in{};
  evaluateChild(node->slot[kRegexSlotChild].descriptor, record, state, &in);
  *out = in;
  if (in.state == kValueNull) return 0;
  const auto* expression = static_cast<const vhregex*>(node->slot[kRegexSlotExpression].pointer);
  if (expression == nullptr || expression->compiled == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  const auto* code = static_cast<const pcre2_code*>(expression->compiled);
  pcre2_match_data* data = matchData(static_cast<uint32_t>(expression->groupCount) + 1);
  if (data == nullptr) vhperr_raise(84, 1024, 0);
  const int found =
      pcre2_match(code, in.data != nullptr ? in.data : reinterpret_cast<const unsigned char*>(""),
                  static_cast<PCRE2_SIZE>(in.length > 0 ? in.length : 0), 0, 0, data, nullptr);
  if (found >= 0) {
    vh_regex_build_value(in.data, in.length, pcre2_get_ovector_pointer(data), node, &out->data,
                         &out->length);
    return found;
  }
  out->data = static_cast<const unsigned char*>(node->slot[kRegexSlotFailureText].pointer);
  out->length = static_cast<int32_t>(node->slot[kRegexSlotFailureLength].word);
  if (out->data == nullptr) out->length = 0;
  out->bitOffset = 0;
  out->state = kValueConversionFailed;
  if (state->conversionFlag != 0) {
    const char* name = node->name != nullptr ? node->name->text : "";
    const int32_t nameLength = node->name != nullptr ? node->name->length : 0;
    const int32_t position = state->valueOffset >= 0 ? state->valueOffset + 1 : 0;
    const char* pattern = expression->pattern != nullptr ? expression->pattern : "";
    ValueFailureNamed named(record, state, node);
    vhperr_raise_resumable(970, 3, kInsertText, name, nameLength, kInsertInteger, &position, 4,
                           kInsertText, pattern, static_cast<int32_t>(std::strlen(pattern)));
  }
  return 0;
}

// Repeated occurrences of a value (kind 22): the inner value holds them one after another where
// its source keeps them (the record, or the work block of a file's per-value object, which the
// next value overwrites); they are copied out into the node's own block, grown to the largest
// value met, and the value keeps its repeated mark.
void occurrences(ProcessingDescriptor* node, Value* out) {
  const int32_t length = out->length > 0 ? out->length : 0;
  if (out->data == nullptr || length == 0) return;
  auto& block = node->slot[kOccurrencesSlotCopy].pointer;
  auto& size = node->slot[kOccurrencesSlotCopySize].word;
  if (block == nullptr || size < length) {
    if (block != nullptr) vhfrmef(&block);
    block = vhgtmef(length);
    size = length;
  }
  std::memmove(block, out->data, static_cast<size_t>(length));
  out->data = static_cast<const unsigned char*>(block);
}

// A value of one side of a joined record (the right side's offset R in bytes 0-3, the sides
// present in bytes 4-5): the side's value read with the side's range as the record, [6, R) for
// the left side and [R, end) for the right one. The values of a side the record does not hold
// are null.
[[gnu::noinline]]
int joinSideValue(ProcessingDescriptor* node, RecordInstance* record, ValueEvaluationState* state,
                  Value* out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(record->data);
  const int32_t length = record->length;
  const auto side = static_cast<int32_t>(node->slot[1].word);
  uint32_t offset = 0;
  uint16_t present = 0;
  if (length >= 6) {
    std::memcpy(&offset, bytes, 4);
    std::memcpy(&present, bytes + 4, 2);
  }
  if ((present & side) == 0 || offset < 6 || offset > static_cast<uint32_t>(length)) {
    out->data = nullptr;
    out->length = 0;
    out->state = kValueNull;
    state->valueOffset = -1;
    state->valueLength = 0;
    return 0;
  }
  const int32_t start = side == 1 ? 6 : static_cast<int32_t>(offset);
  const int32_t end = side == 1 ? static_cast<int32_t>(offset) : length;
  RecordInstance sideRecord{};
  sideRecord.data = record->data + start;
  sideRecord.length = end - start;
  sideRecord.delimitedInfo = static_cast<const DelimitedScanInfo*>(node->slot[2].pointer);
  // The side's record is read by its own input: the joined record's number holds its place among
  // the side's inputs (1 more, in the side's slot; 0 not known: the side's first input), the
  // slots counted as left + left slots x right.
  const auto leftSlots = static_cast<int32_t>(node->slot[5].word);
  const int32_t slot = leftSlots <= 0 ? 0
                       : side == 1    ? record->inputIndex % leftSlots
                                      : record->inputIndex / leftSlots;
  const int32_t input = slot > 0 ? slot - 1 : 0;
  sideRecord.inputIndex = static_cast<uint16_t>(node->slot[3].word + input);
  if (const auto* scans = static_cast<const DelimitedScanInfo* const*>(node->slot[4].pointer)) {
    sideRecord.delimitedInfo = scans[input];
  }
  sideRecord.raiseConversionErrors = record->raiseConversionErrors;
  sideRecord.sourceName = record->sourceName;
  sideRecord.sourceNameLength = record->sourceNameLength;
  sideRecord.joinSide = side;
  const int result = evaluateChild(node->slot[0].descriptor, &sideRecord, state, out);
  if (state->valueOffset >= 0) state->valueOffset += start;
  return result;
}

// A field its record's counts place (kind 33): its child reads the field from the record as it
// starts at the place the counts give; where the record lacks the field's occurrence the value
// is null. A record that ends before a count holds none of the field.
int countPlaced(ProcessingDescriptor* node, RecordInstance* record, ValueEvaluationState* state,
                Value* out) {
  const auto* reading = static_cast<const CountedReading*>(node->slot[1].pointer);
  const auto* bytes = reinterpret_cast<const unsigned char*>(record->data);
  const double number = record->counters[0] + record->counters[1] + record->counters[2];
  const auto recordNumber = static_cast<int32_t>(std::min<double>(number, INT32_MAX));
  int64_t place = 0;
  int64_t span = 0;
  const int held =
      vh_counted_read_place(reading, bytes, record->length, recordNumber, &place, &span);
  if (held == 0) {
    out->data = nullptr;
    out->length = 0;
    out->state = kValueNull;
    state->valueOffset = -1;
    state->valueLength = 0;
    state->dataType = node->dataType;
    state->attributes = node->formatSettings;
    return 0;
  }
  if (held < 0 || place > record->length) place = record->length;
  RecordInstance shifted = *record;
  shifted.data = record->data + place;
  // A field that holds counted groups ends where the record's last occurrence of them does.
  shifted.length = static_cast<int32_t>(
      std::min<int64_t>(record->length - place, held > 0 ? span : record->length - place));
  shifted.valueMemo = nullptr;
  const int result = evaluateChild(node->slot[0].descriptor, &shifted, state, out);
  if (state->valueOffset >= 0) state->valueOffset += static_cast<int32_t>(place);
  return result;
}

int evaluate(ProcessingDescriptor* node, RecordInstance* record, ValueEvaluationState* state,
             Value* out) {
  switch (node->kind) {
    case kDescCountPlaced:
      return countPlaced(node, record, state, out);
    case kDescRecordField:
      recordField(node, record, state, out);
      return 0;
    case kDescConverted:
      converted(node, record, state, out);
      return 0;
    case kDescConditional: {
      ProcessingDescriptor* leaf = nullptr;
      vhcond_select_leaf(record, state, node, &leaf);
      return evaluateChild(leaf, record, state, out);
    }
    case kDescDelimited:
    case kDescEnclosed:
      delimited(node, record, state, out);
      return 0;
    case kDescRegex:
      return regexValue(node, record, state, out);
    case kDescCodeBaseValue:
      vhrvecfl_evaluate_value(node, record, state, &out->data, &out->length, &out->format,
                              &out->state);
      return 0;
    case kDescFunctionValue:
      vhfunctionnode_evaluate_cached(node, record, state, &out->data, &out->length, &out->format,
                                     &out->state);
      return 0;
    case kDescFunction: {
      Value in{};
      evaluateChild(node->slot[kFuncSlotChild].descriptor, record, state, &in);
      unsigned char* pad = buffer(node, kFuncSlotPadBuffer);
      const unsigned char* value = in.data;
      int32_t length = in.length;
      if (in.state == kValueNull) {
        fillBlank(node, pad, node->length);
        value = pad;
        length = node->length;
      } else if (length < node->length) {
        value = padded(in, pad, node->length, node->padByte);
        length = node->length;
      }
      unsigned char* output = buffer(node, kFuncSlotOutput);
      out->length = reinterpret_cast<ValueFunction>(node->routine)(
          value, length, output, node->padByte, node->slot[kFuncSlotData].pointer);
      out->data = output;
      out->format = in.format;
      out->state = in.state == kValueNull ? kValueValid : in.state;
      return 0;
    }
    case kDescConstant:
    case kDescFlaggedConstant:
      out->data = buffer(node, kConstSlotBytes);
      out->length = static_cast<int32_t>(node->slot[kConstSlotLength].word);
      if (node->kind == kDescConstant) {
        out->bitOffset = static_cast<int32_t>(node->slot[kConstSlotBitOffset].word);
        out->state = static_cast<int32_t>(node->slot[kConstSlotState].word);
        out->format.precision = static_cast<int32_t>(node->slot[kConstSlotPrecision].word);
        out->format.scale = static_cast<int32_t>(node->slot[kConstSlotScale].word);
      } else {
        out->state = node->slot[kConstSlotState].word != 0 ? kValueRaised : kValueValid;
      }
      return 0;
    case kDescFitted:
      fitted(node, record, state, out);
      return 0;
    case kDescCut:
      evaluateChild(node->slot[1].descriptor, record, state, out);
      if (out->length > node->length) out->length = node->length;
      return 0;
    case kDescNumberText:
      numberText(node, record, state, out);
      return 0;
    case kDescTerminated:
      copied(node, record, state, out, true);
      return 0;
    case kDescCopied:
      copied(node, record, state, out, false);
      return 0;
    case kDescEditedFromText:
      editedFromText(node, record, state, out);
      return 0;
    case kDescNumericText:
      numericText(node, record, state, out);
      return 0;
    case kDescTextRoutine:
      textRoutine(node, record, state, out);
      return 0;
    case kDescNormalised: {
      Value in{};
      evaluateChild(node->slot[kDigitsSlotChild].descriptor, record, state, &in);
      unsigned char* target = buffer(node, kDigitsSlotBuffer);
      const auto length = static_cast<int32_t>(node->slot[kDigitsSlotLength].word);
      vh_normalise_numeric(reinterpret_cast<const char*>(in.data),
                           in.state == kValueNull ? 0 : in.length, reinterpret_cast<char*>(target),
                           length);
      out->data = target;
      out->length = length;
      out->format = in.format;
      out->state = in.state;
      return 0;
    }
    case kDescScaledDigits:
      scaledDigits(node, record, state, out);
      return 0;
    case kDescReportLine: {
      const int32_t word = vh_report_line_word();
      unsigned char* target = buffer(node, 0);
      const int32_t n = node->length < 4 ? node->length : 4;
      std::memcpy(target, &word, static_cast<size_t>(n));
      out->data = target;
      out->length = n;
      return 0;
    }
    case kDescRecordNumber: {
      const double sum = record->counters[0] + record->counters[1] + record->counters[2];
      uint32_t low = 0;
      uint32_t high = 0;
      vh_double_to_uint64(sum, &low, &high);  // raises per the current evaluation state
      const uint64_t number = (static_cast<uint64_t>(high) << 32) | low;
      unsigned char* target = buffer(node, 0);
      std::memcpy(target, &number, 8);
      out->data = target;
      out->length = 8;
      return 0;
    }
    case kDescIndicator: {
      unsigned char* target = buffer(node, 0);
      std::memcpy(target, &record->inputIndex, 2);
      out->data = target;
      out->length = 2;
      return 0;
    }
    case kDescTwoStep:
      twoStep(node, record, state, out);
      return 0;
    case kDescOccurrences:
      evaluateChild(node->slot[0].descriptor, record, state, out);
      if (out->format.repeated != 0) occurrences(node, out);
      return 0;
    case kDescArithmetic:
      arithmetic(node, record, state, out);
      return 0;
    case kDescSubstring: {
      Value in{};
      evaluateChild(node->slot[kSubSlotChild].descriptor, record, state, &in);
      *out = in;
      const auto start = static_cast<int32_t>(node->slot[kSubSlotStart].word);
      const auto want = static_cast<int32_t>(node->slot[kSubSlotLength].word);
      if (in.length < start || start < 1) {
        out->data = nullptr;
        out->length = 0;
        return 0;
      }
      out->data = in.data + start - 1;
      out->length = want > 0 && start + want - 1 <= in.length ? want : in.length - start + 1;
      return 0;
    }
    case kDescNull:
      out->data = nullptr;
      out->length = 0;
      out->state = kValueNull;
      return 0;
    case kDescNotNullFlag: {
      auto* flag = reinterpret_cast<unsigned char*>(&node->slot[1].word);
      if (node->slot[0].descriptor == nullptr) {
        // A constant indicator: the byte it was made with.
        out->data = flag;
        out->length = 1;
        out->state = kValueValid;
        return 0;
      }
      Value in{};
      evaluateChild(node->slot[0].descriptor, record, state, &in);
      *flag = in.state == kValueNull ? 0 : 1;
      out->data = flag;
      out->length = 1;
      out->state = in.state;
      return 0;
    }
    case kDescJoinSide:
      return joinSideValue(node, record, state, out);
    case kDescDateReformat:
      dateReformat(node, record, state, out);
      return 0;
    case kDescBySource: {
      ProcessingDescriptor** nodes = sourceDescriptors(node);
      const auto count = static_cast<int32_t>(node->slot[kSourceCountSlot].word);
      if (nodes == nullptr || record->inputIndex >= count || nodes[record->inputIndex] == nullptr) {
        reportInternalError("vhrvfld", 2580);
      }
      return evaluateChild(nodes[record->inputIndex], record, state, out);
    }
    default:
      vhinterr("VHRVFLD", 1);
  }
}

}  // namespace

void vh_read_foreign_number_text(ProcessingDescriptor* conversion) {
  if (conversion == nullptr || conversion->kind != kDescConverted ||
      conversion->slot[kConvSlotFlags].word != 0 || conversion->routine == nullptr)
    return;
  if (!vh_is_number_text_type(static_cast<int32_t>(conversion->slot[kConvSlotSourceType].word)) ||
      !isReadFromRecord(conversion->slot[kConvSlotChild].descriptor))
    return;
  const InvocationContext* invocation = vhctx();
  // A number field has no encoding of its own but the ASCII of an XML document's numbers,
  // which the rule of the sources tells.
  const int32_t encoding =
      invocation != nullptr ? vh_number_text_encoding(invocation->firstTask, kEncodingDefaultAscii)
                            : -1;
  if (!vh_encoding_is_foreign_text(encoding)) return;
  ForeignNumberText* form = vh_foreign_number_text(encoding, nullptr, nullptr);
  if (form == nullptr) return;
  conversion->slot[kConvSlotTranslation].pointer = form;
  conversion->slot[kConvSlotFlags].word = kConvFlagForeignText;
}

RecordValueMemo* vh_new_value_memo(int32_t slotCount) {
  auto* memo = static_cast<RecordValueMemo*>(vhgtmef(sizeof(RecordValueMemo)));
  memo->slotCount = slotCount;
  memo->bitWords = (slotCount + 63) / 64;
  memo->slots = static_cast<ValueMemoSlot*>(vhgtmef(sizeof(ValueMemoSlot) * (slotCount + 1)));
  memo->bits = static_cast<uint64_t*>(vhgtmef(8 * (memo->bitWords + 1)));
  memo->entries = static_cast<ValueMemoEntry*>(vhgtmef(sizeof(ValueMemoEntry) * (slotCount + 1)));
  memo->entryCount = slotCount;
  memo->ownBits = memo->bits;
  memo->ownEntries = memo->entries;
  memo->rows = nullptr;
  memo->rowsOf = nullptr;
  for (int32_t i = 0; i < slotCount; ++i) memo->slots[i] = ValueMemoSlot{i, i};
  vh_value_memo_next_record(memo);
  return memo;
}

namespace {

// A worker's copy of a memo is written for every record it evaluates (the bits, the entries and
// the bound pointers): it takes cache lines of its own, so that copies made one after another for
// workers running side by side, and the blocks around them, never share a line.
constexpr uintptr_t kMemoLine = 64;

int64_t lineRounded(int64_t bytes) {
  return (bytes + static_cast<int64_t>(kMemoLine) - 1) & ~static_cast<int64_t>(kMemoLine - 1);
}

}  // namespace

RecordValueMemo* vh_copy_value_memo(const RecordValueMemo* memo) {
  if (memo == nullptr) return nullptr;
  const int64_t headBytes = lineRounded(sizeof(RecordValueMemo));
  const int64_t bitBytes = lineRounded(8 * (int64_t{memo->bitWords} + 1));
  const int64_t entryBytes =
      lineRounded(static_cast<int64_t>(sizeof(ValueMemoEntry)) * (memo->entryCount + 1));
  // The block's address is kept just in front of the first line, for vh_free_value_memo_copy.
  const int64_t total = headBytes + bitBytes + entryBytes;
  auto* block = static_cast<char*>(vhgtmef(total + sizeof(void*) + kMemoLine - 1));
  const uintptr_t first =
      (reinterpret_cast<uintptr_t>(block) + sizeof(void*) + kMemoLine - 1) & ~(kMemoLine - 1);
  auto* lines = reinterpret_cast<char*>(first);
  std::memcpy(lines - sizeof(void*), &block, sizeof(void*));
  std::memset(lines, 0, static_cast<size_t>(total));
  auto* copy = reinterpret_cast<RecordValueMemo*>(lines);
  *copy = *memo;
  copy->ownBits = reinterpret_cast<uint64_t*>(lines + headBytes);
  copy->ownEntries = reinterpret_cast<ValueMemoEntry*>(lines + headBytes + bitBytes);
  copy->bits = copy->ownBits;
  copy->entries = copy->ownEntries;
  copy->rows = nullptr;
  copy->rowsOf = memo->rowsOf != nullptr ? memo->rowsOf : memo;
  return copy;
}

void vh_free_value_memo_copy(RecordValueMemo* copy) {
  if (copy == nullptr) return;
  void* block = nullptr;
  std::memcpy(&block, reinterpret_cast<char*>(copy) - sizeof(void*), sizeof(void*));
  vhfrmef(&block);
}

void vh_value_memo_next_record(RecordValueMemo* memo) {
  if (memo != nullptr) std::memset(memo->bits, 0, 8 * static_cast<size_t>(memo->bitWords));
}

// The rows of a batch: a row per record, found by the record's address through an open-addressed
// table, and a store of blocks that are kept from batch to batch for the values copied out of
// the nodes' buffers.
struct ValueMemoRows {
  int32_t capacity;          // rows the arrays hold
  int32_t count;             // rows of the open batch
  uint64_t* bits;            // capacity x bitWords
  ValueMemoEntry* entries;   // capacity x entryCount
  int32_t tableSize;         // a power of two, at least twice capacity
  const char** keys;
  int32_t* rowOf;
  struct Block {
    char* bytes;
    int64_t size;
  };
  Block* blocks;
  int32_t blockCount;
  int32_t blockCapacity;
  int32_t block;             // the block being filled
  int64_t used;              // bytes of it in use
};

namespace {

uint32_t rowSlot(const char* key, int32_t tableSize) {
  uint64_t h = reinterpret_cast<uintptr_t>(key);
  h ^= h >> 29;
  h *= 0x9e3779b97f4a7c15ULL;
  return static_cast<uint32_t>(h >> 32) & static_cast<uint32_t>(tableSize - 1);
}

// The open batch's row of the record at key, or -1.
int32_t findRow(const ValueMemoRows* rows, const char* key) {
  if (rows == nullptr || rows->count == 0) return -1;
  for (uint32_t at = rowSlot(key, rows->tableSize);;
       at = (at + 1) & static_cast<uint32_t>(rows->tableSize - 1)) {
    if (rows->keys[at] == key) return rows->rowOf[at];
    if (rows->keys[at] == nullptr) return -1;
  }
}

// n bytes of the store that stay where they are until the next batch is opened.
char* storeBytes(ValueMemoRows* rows, int64_t n) {
  n = (n + 7) & ~int64_t{7};
  while (rows->block < rows->blockCount) {
    ValueMemoRows::Block& b = rows->blocks[rows->block];
    if (b.size - rows->used >= n) {
      char* at = b.bytes + rows->used;
      rows->used += n;
      return at;
    }
    ++rows->block;
    rows->used = 0;
  }
  if (rows->blockCount == rows->blockCapacity) {
    const int32_t capacity = rows->blockCapacity > 0 ? rows->blockCapacity * 2 : 8;
    auto* blocks = static_cast<ValueMemoRows::Block*>(
        vhgtmef(static_cast<int64_t>(sizeof(ValueMemoRows::Block)) * capacity));
    if (rows->blockCount > 0) {
      std::memcpy(blocks, rows->blocks, sizeof(ValueMemoRows::Block) * rows->blockCount);
      vhfrmef(reinterpret_cast<void**>(&rows->blocks));
    }
    rows->blocks = blocks;
    rows->blockCapacity = capacity;
  }
  const int64_t size = std::max<int64_t>(n, 64 * 1024);
  rows->blocks[rows->blockCount++] =
      ValueMemoRows::Block{static_cast<char*>(vhgtmef(size)), size};
  rows->block = rows->blockCount - 1;
  rows->used = n;
  return rows->blocks[rows->block].bytes;
}

}  // namespace

void vh_value_memo_open_rows(RecordValueMemo* memo, int32_t count) {
  if (memo == nullptr) return;
  if (memo->rows == nullptr) {
    memo->rows = static_cast<ValueMemoRows*>(vhgtmef(sizeof(ValueMemoRows)));
    std::memset(memo->rows, 0, sizeof(ValueMemoRows));
  }
  ValueMemoRows* rows = memo->rows;
  if (count > rows->capacity) {
    // Batches keep one size through a run: this happens once or twice.
    int32_t capacity = rows->capacity > 0 ? rows->capacity : 1024;
    while (capacity < count) capacity *= 2;
    if (rows->bits != nullptr) {
      vhfrmef(reinterpret_cast<void**>(&rows->bits));
      vhfrmef(reinterpret_cast<void**>(&rows->entries));
      vhfrmef(reinterpret_cast<void**>(&rows->keys));
      vhfrmef(reinterpret_cast<void**>(&rows->rowOf));
    }
    rows->bits = static_cast<uint64_t*>(
        vhgtmef(int64_t{8} * memo->bitWords * capacity + 8));
    rows->entries = static_cast<ValueMemoEntry*>(
        vhgtmef(static_cast<int64_t>(sizeof(ValueMemoEntry)) * memo->entryCount * capacity + 8));
    rows->tableSize = 2 * capacity;
    rows->keys = static_cast<const char**>(vhgtmef(int64_t{8} * rows->tableSize));
    rows->rowOf = static_cast<int32_t*>(vhgtmef(int64_t{4} * rows->tableSize));
    rows->capacity = capacity;
  }
  std::memset(static_cast<void*>(rows->keys), 0, sizeof(char*) * rows->tableSize);
  rows->count = 0;
  rows->block = 0;
  rows->used = 0;
  memo->bits = memo->ownBits;
  memo->entries = memo->ownEntries;
}

void vh_value_memo_add_row(RecordValueMemo* memo, const char* key) {
  ValueMemoRows* rows = memo != nullptr ? memo->rows : nullptr;
  if (rows == nullptr || rows->count >= rows->capacity) reportInternalError(__FILE__, __LINE__);
  uint32_t at = rowSlot(key, rows->tableSize);
  while (rows->keys[at] != nullptr) {
    if (rows->keys[at] == key) return;
    at = (at + 1) & static_cast<uint32_t>(rows->tableSize - 1);
  }
  const int32_t row = rows->count++;
  rows->keys[at] = key;
  rows->rowOf[at] = row;
  std::memset(rows->bits + static_cast<int64_t>(row) * memo->bitWords, 0,
              8 * static_cast<size_t>(memo->bitWords));
}

void vh_value_memo_bind(RecordValueMemo* memo, const char* key) {
  if (memo == nullptr) return;
  if (memo->rowsOf != nullptr) {
    // A worker's copy: the record's row of the open batch, when it has one, is copied in; the
    // row is only read.
    const ValueMemoRows* rows = memo->rowsOf->rows;
    const int32_t row = findRow(rows, key);
    memo->bits = memo->ownBits;
    memo->entries = memo->ownEntries;
    if (row < 0) {
      vh_value_memo_next_record(memo);
      return;
    }
    std::memcpy(memo->bits, rows->bits + static_cast<int64_t>(row) * memo->bitWords,
                8 * static_cast<size_t>(memo->bitWords));
    std::memcpy(static_cast<void*>(memo->entries),
                rows->entries + static_cast<int64_t>(row) * memo->entryCount,
                sizeof(ValueMemoEntry) * static_cast<size_t>(memo->entryCount));
    return;
  }
  const int32_t row = findRow(memo->rows, key);
  if (row < 0) {
    memo->bits = memo->ownBits;
    memo->entries = memo->ownEntries;
    vh_value_memo_next_record(memo);
    return;
  }
  memo->bits = memo->rows->bits + static_cast<int64_t>(row) * memo->bitWords;
  memo->entries = memo->rows->entries + static_cast<int64_t>(row) * memo->entryCount;
}

void vh_value_memo_keep(RecordValueMemo* memo, int32_t index, ValueMemoEntry* entry,
                        const char* recordData, int32_t recordLength, const void* info,
                        int32_t infoLength) {
  entry->info = nullptr;
  if (memo == nullptr || memo->entries == memo->ownEntries) return;
  const auto* value = reinterpret_cast<const char*>(entry->value);
  const bool inRecord = value == nullptr || entry->length <= 0 ||
                        (recordData != nullptr && value >= recordData &&
                         value + entry->length <= recordData + recordLength);
  if (!inRecord) {
    if (entry->bitOffset != 0) {
      const ValueMemoSlot& slot = memo->slots[index];
      memo->bits[slot.bit >> 6] &= ~(uint64_t{1} << (slot.bit & 63));
      return;
    }
    char* copy = storeBytes(memo->rows, entry->length);
    std::memcpy(copy, value, static_cast<size_t>(entry->length));
    entry->value = reinterpret_cast<const unsigned char*>(copy);
  }
  if (info != nullptr && infoLength > 0) {
    char* copy = storeBytes(memo->rows, infoLength);
    std::memcpy(copy, info, static_cast<size_t>(infoLength));
    entry->info = copy;
  }
  // The notes of a span's separators lie in the node's buffer too, which the next record's
  // extraction overwrites.
  if (entry->format.separators != nullptr) {
    const SpanSeparators& notes = *entry->format.separators;
    const size_t offsetsSize = sizeof(int32_t) * static_cast<size_t>(notes.count);
    char* copy = storeBytes(memo->rows, static_cast<int32_t>(sizeof(SpanSeparators) + offsetsSize));
    auto* offsets = reinterpret_cast<int32_t*>(copy + sizeof(SpanSeparators));
    if (notes.count > 0) std::memcpy(offsets, notes.offsets, offsetsSize);
    auto* kept = reinterpret_cast<SpanSeparators*>(copy);
    *kept = SpanSeparators{offsets, notes.count, notes.length};
    entry->format.separators = kept;
  }
}

int vhrvfld_evaluate(ProcessingDescriptor* node, RecordInstance* record,
                     ValueEvaluationState* state, ValueMemoEntry* entry,
                     const unsigned char** value, int32_t* bitOffset, int32_t* length,
                     ValueResultFormat* format, int32_t* valueState) {
  state->valueUnderEvaluation = node;
  state->pendingState = 0;
  Value out{nullptr, 0, 0, vh_empty_result_format(), kValueValid};
  const int result = evaluate(node, record, state, &out);
  if (out.state == kValueValid) out.state = state->pendingState;
  state->pendingState = 0;
  *value = out.data;
  *bitOffset = out.bitOffset;
  *length = out.length;
  *format = out.format;
  *valueState = out.state;
  if (entry != nullptr) {
    *entry = ValueMemoEntry{out.data,          out.bitOffset,      out.length,
                            out.format,        out.state,          result,
                            state->valueOffset, state->valueLength, state->dataType,
                            state->attributes, nullptr};
    vh_value_memo_keep(record->valueMemo, node->memoIndex, entry, record->data, record->length,
                       nullptr, 0);
  }
  return result;
}

namespace {

// The condition form's evaluation through instance, which conversion failures are raised for;
// its setting is as before afterwards, also when the failure unwinds.
void conditionValue(const ProcessingDescriptor* descriptor, RecordInstance* instance,
                    const unsigned char** data, int32_t* length, int32_t* nullState,
                    ValueResultFormat* format) {
  struct RaisingConversions {
    RecordInstance* instance;
    int32_t saved;
    ~RaisingConversions() { instance->raiseConversionErrors = saved; }
  } raising{instance, instance->raiseConversionErrors};
  instance->raiseConversionErrors = 1;
  ValueEvaluationState state{};
  state.conversionFlag = 1;
  int32_t bitOffset = 0;
  int32_t valueState = 0;
  vhrvfld(const_cast<ProcessingDescriptor*>(descriptor), instance, &state, data, &bitOffset,
          length, format, &valueState);
  *nullState = valueState == kValueNull ? kValueNull : 0;
}

// The condition form's value with its format. The bound record the value's other consumers read
// (its memo answers for them all), or a record of its own for the value. The own record is
// cleared only on that road: clearing it for every bound record cost more than the value itself.
void comparedValue(const ProcessingDescriptor* descriptor, const ComparedRecord* record,
                   const unsigned char** data, int32_t* length, int32_t* nullState,
                   ValueResultFormat* format) {
  if (record->instance != nullptr) {
    conditionValue(descriptor, record->instance, data, length, nullState, format);
    return;
  }
  RecordInstance own{};
  own.data = reinterpret_cast<const char*>(record->data);
  own.length = record->length;
  own.inputIndex = record->sourceNumber;
  own.counters[0] = record->recordNumber;
  conditionValue(descriptor, &own, data, length, nullState, format);
}

}  // namespace

void vhrvfld(const ProcessingDescriptor* descriptor, const ComparedRecord* record,
             const unsigned char** data, int32_t* length, int32_t* nullState) {
  if (vh_fixed_place_value(descriptor, record, data, length)) {
    *nullState = 0;
    return;
  }
  ValueResultFormat format{};
  comparedValue(descriptor, record, data, length, nullState, &format);
}

bool vhrvfld_read_from_record(const ProcessingDescriptor* descriptor) {
  switch (descriptor->kind) {
    case kDescRecordField:
    case kDescDelimited:
    case kDescEnclosed:
    case kDescCountPlaced:
      return true;
    default:
      return false;
  }
}

bool vhrvfld_enclosed_text(const ProcessingDescriptor* descriptor, const ComparedRecord* record,
                           const unsigned char** data, int32_t* length) {
  if (descriptor == nullptr || descriptor->kind != kDescEnclosed) return false;
  ValueResultFormat format{};
  int32_t nullState = 0;
  const unsigned char* value = nullptr;
  int32_t valueLength = 0;
  comparedValue(descriptor, record, &value, &valueLength, &nullState, &format);
  const int32_t width = format.enclosingLength > 0 ? format.enclosingLength : 1;
  if (nullState == kValueNull || format.enclosed == 0 || valueLength < 2 * width) return false;
  *data = value + width;
  *length = valueLength - 2 * width;
  return true;
}

int vh_align_numeric_text(const char* text, int32_t length, char* out, int32_t outLength,
                          int32_t textScale, int32_t power) {
  int32_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  if (i == length) {
    std::memset(out, ' ', static_cast<size_t>(outLength));
    return kConversionSuccess;
  }
  char scaled[kMaxEditedLength + 8];
  const char* t = text + i;
  int32_t n = length - i;
  if (textScale >= 0) {
    if (n > kMaxEditedLength) return kConversionDecimalOverflow;
    std::memcpy(scaled, t, static_cast<size_t>(n));
    int32_t scale = -1;
    vh_scale_text(scaled, &n, &scale, textScale, sizeof scaled);
    t = scaled;
  }
  const LocaleConventions* locale = vhlocale_conventions();
  const char* point = locale != nullptr && locale->decimalPointLength > 0 ? locale->decimalPoint : ".";
  const int32_t pointLength = locale != nullptr && locale->decimalPointLength > 0
                                  ? locale->decimalPointLength
                                  : 1;
  char sign = 0;
  char digits[kMaxEditedLength + 8];
  int32_t count = 0;
  bool afterPoint = false;
  for (int32_t k = 0; k < n; ++k) {
    if (k == 0 && (t[k] == '+' || t[k] == '-')) {
      sign = t[k];
      continue;
    }
    if (!afterPoint && k + pointLength <= n &&
        std::memcmp(t + k, point, static_cast<size_t>(pointLength)) == 0) {
      afterPoint = true;
      k += pointLength - 1;
      continue;
    }
    if (t[k] < '0' || t[k] > '9') continue;
    if (count >= kMaxEditedLength) return kConversionDecimalOverflow;
    digits[count++] = t[k];
    if (afterPoint) --power;
  }
  // Written from the right end.
  int32_t at = outLength;
  const int32_t first = sign != 0 ? 1 : 0;
  auto put = [&](char c) {
    if (at <= first) return false;
    out[--at] = c;
    return true;
  };
  if (power >= 0) {
    for (int32_t k = 0; k < power; ++k) {
      if (!put('0')) return kConversionDecimalOverflow;
    }
    for (int32_t k = count - 1; k >= 0; --k) {
      if (!put(digits[k])) return kConversionDecimalOverflow;
    }
  } else {
    const int32_t fraction = -power;
    int32_t k = count - 1;
    for (int32_t f = 0; f < fraction; ++f) {
      if (!put(k >= 0 ? digits[k--] : '0')) return kConversionDecimalOverflow;
    }
    for (int32_t p = pointLength - 1; p >= 0; --p) {
      if (!put(point[p])) return kConversionDecimalOverflow;
    }
    for (; k >= 0; --k) {
      if (!put(digits[k])) return kConversionDecimalOverflow;
    }
  }
  while (at > first) out[--at] = '0';
  if (sign != 0) out[0] = sign;
  return kConversionSuccess;
}

int vh_format_scaled_text(const char* text, int32_t textLength, int32_t textScale, char* target,
                          int32_t targetLength, ConversionStatus* status) {
  char work[kMaxEditedLength + 8];
  int32_t n = textLength < kMaxEditedLength ? textLength : kMaxEditedLength;
  std::memcpy(work, text, static_cast<size_t>(n));
  int32_t keep = textScale + targetLength - textLength;
  if (keep < 0) keep = 0;
  int32_t scale = textScale;
  if (textScale > keep) vh_scale_text(work, &n, &scale, keep, sizeof work);
  return vhcenen(work, n, target, targetLength, status);
}

// Null test 2: the value consists only of null strings, matched from its end.
bool vh_is_blank_value(const NullBlankValue* strings, const unsigned char* data, int32_t length) {
  if (length <= 0) return true;
  if (strings == nullptr) {
    for (int32_t i = 0; i < length; ++i) {
      if (!isBlankOrTab(data[i])) return false;
    }
    return true;
  }
  int32_t end = length;
  while (end > 0) {
    const NullBlankValue* match = nullptr;
    for (const NullBlankValue* s = strings; s != nullptr; s = s->next) {
      if (s->length > 0 && s->length <= end &&
          std::memcmp(data + end - s->length, s->bytes, static_cast<size_t>(s->length)) == 0) {
        match = s;
        break;
      }
    }
    if (match == nullptr) return false;
    end -= match->length;
  }
  return true;
}

#undef PCRE2_CODE_UNIT_WIDTH
