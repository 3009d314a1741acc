// Field value extraction: the value of one processing descriptor (a node of a value tree) for the
// record under evaluation. Keys, conditions, reformats, summaries and output fields all read
// their values here; a per-record memo lets a node shared by several consumers be computed once.
#pragma once

#include <cstdint>

#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhfldesc.h"
#include "engine/fields/NullIndication.h"
#include "engine/fields/RecordInstance.h"

struct NullBlankValue;
struct ProcessingDescriptor;
struct RecordInstance;
struct SpanSeparators;
// A node of a value tree, as value extraction sees it.
using FieldValueNode = ProcessingDescriptor;
struct ValueEvaluationState;

// The record a value is extracted from, as the condition and key code hand it over.
struct ComparedRecord {
  const unsigned char* data;
  int32_t length;
  uint16_t sourceNumber;   // the number of the source the record came from
  // The bound record instance the values are read through, so that they come from its memo and
  // are the ones its other consumers read; none: a record of its own for the one value.
  RecordInstance* instance = nullptr;
  // The record's number for messages about it (records read before it and itself); 0 not known.
  double recordNumber = 0;
};

// Value states.
constexpr int32_t kValueValid = 0;
constexpr int32_t kValueConversionFailed = 2;
constexpr int32_t kValueRaised = 3;
constexpr int32_t kValueNull = 4;

// What travels with a value besides its bytes.
struct ValueResultFormat {
  int32_t precision;
  int32_t scale;            // fraction digits, -1 none; a conversion stores its failure position
  int32_t repeated;         // 1: the value holds repeated occurrences
  int32_t shortRecord;      // 1: the record ended before the field
  int32_t nullPosition;     // record position of the null indicator that was tested, -1 none
  int32_t enclosed;         // 1: the value keeps an enclosing character at each end
  int32_t enclosingLength;
  // A value spanning several delimited fields: where the separators between them lie in it (a
  // writer with another separator replaces them), else none.
  const SpanSeparators* separators;
};

// The empty result format: no scale, no null position.
inline ValueResultFormat vh_empty_result_format() {
  return ValueResultFormat{0, -1, 0, 0, -1, 0, 0, nullptr};
}

// The per-record memo. A node's memo index below slotCount names a slot; the slot names a bit of
// the per-record bit map and a cache entry (a negative entry: not memoised).
struct ValueMemoSlot {
  int32_t bit;
  int32_t entry;
};

struct ValueMemoEntry {
  const unsigned char* value;
  int32_t bitOffset;
  int32_t length;
  ValueResultFormat format;
  int32_t state;
  int32_t result;
  int32_t fieldOffset;      // the evaluation state's last record field
  int32_t fieldLength;
  int32_t fieldType;
  void* fieldAttributes;
  const void* info;         // the extraction's details as kept for a row of a batch, or none
};

struct ValueMemoRows;

// bits and entries are the bound record's: the memo's own, or while a batch is open the row of
// the bound record (see vh_value_memo_open_rows).
struct RecordValueMemo {
  int32_t slotCount;
  ValueMemoSlot* slots;
  int32_t bitWords;
  uint64_t* bits;
  ValueMemoEntry* entries;
  int32_t entryCount;
  uint64_t* ownBits;
  ValueMemoEntry* ownEntries;
  ValueMemoRows* rows;      // a batch's rows, or none before the first batch
  // A worker's copy: the memo whose open batch it reads. Binding a record copies the record's row
  // of that batch (what the target's conditions evaluated) into the copy's own bits and entries,
  // so that the worker evaluates those values no second time and writes nothing the memo's other
  // readers see. None for any other memo.
  const RecordValueMemo* rowsOf;
};

// The memo entry of a node's memo index for the current record, or none when the node is not
// memoised. *cached tells whether the entry already holds this record's value; otherwise the
// entry is marked as holding it from now on and the caller fills it in.
inline ValueMemoEntry* vh_value_memo_claim(RecordValueMemo* memo, int32_t index, bool* cached) {
  *cached = false;
  if (memo == nullptr || memo->bitWords <= 0 || index < 0 || index >= memo->slotCount) {
    return nullptr;
  }
  const ValueMemoSlot& slot = memo->slots[index];
  if (slot.entry < 0) return nullptr;
  uint64_t& word = memo->bits[slot.bit >> 6];
  const uint64_t mask = uint64_t{1} << (slot.bit & 63);
  *cached = (word & mask) != 0;
  word |= mask;
  return &memo->entries[slot.entry];
}

// A memo of slotCount slots, slot i naming bit i and entry i, from the general area.
RecordValueMemo* vh_new_value_memo(int32_t slotCount);
// A worker's copy of a memo: the same slots (shared, never written per record), its own empty
// bits and entries, no rows of its own: it reads the rows of the memo copied (rowsOf), which the
// copy's worker must not run beside a change of (the memo's batch is opened before the worker
// starts and not again until it has finished). Freed by vh_free_value_memo_copy.
RecordValueMemo* vh_copy_value_memo(const RecordValueMemo* memo);
void vh_free_value_memo_copy(RecordValueMemo* copy);
// Forgets every memoised value: called by the record instance for each new record.
void vh_value_memo_next_record(RecordValueMemo* memo);

// A batch of records that several consumers read one after another (a target's selection, the
// selection chain, then its writer): each record added gets a row of its own, which binding the
// record (vh_value_memo_bind) makes current, so that a value is evaluated once for the record
// whichever consumer asks first. Opening a batch forgets the previous one's rows; the rows and
// their store grow only when a larger batch comes.
void vh_value_memo_open_rows(RecordValueMemo* memo, int32_t count);
// Gives the record whose data lies at key a row of the open batch (once; a row's values start
// empty).
void vh_value_memo_add_row(RecordValueMemo* memo, const char* key);
// Binds the memo to the record at key: its row while it is one of the open batch's records,
// else the memo's own entries, emptied.
void vh_value_memo_bind(RecordValueMemo* memo, const char* key);
// Settles an entry just filled for the bound record of a row: a value outside the record's bytes
// (a node's own buffer, which the next record overwrites) and the details of size infoLength at
// info are copied into the rows' store. A value at a bit offset outside the record is left
// uncached. Nothing happens outside a batch's row.
void vh_value_memo_keep(RecordValueMemo* memo, int32_t index, ValueMemoEntry* entry,
                        const char* recordData, int32_t recordLength, const void* info,
                        int32_t infoLength);

// The blank test of a null indication (NULLIFEMPTY): true when the value is empty or consists
// only of the list's blank values; without a list, of spaces and tabs.
bool vh_is_blank_value(const NullBlankValue* strings, const unsigned char* data, int32_t length);

// Slots of the value kinds (0-based); the child slots agree with ProcessingDescriptor.cpp.
// Kind 1, converted value (the routine in the descriptor's routine member; the target type and
// length are the descriptor's):
constexpr int kConvSlotSourceType = 0;
constexpr int kConvSlotChild = 1;
constexpr int kConvSlotSourceLength = 2;
constexpr int kConvSlotSourceFormat = 3;
constexpr int kConvSlotDigits = 4;
constexpr int kConvSlotDecimals = 5;
constexpr int kConvSlotOptions = 6;       // kConvertPadSource: the source is padded first
constexpr int kConvSlotTarget = 7;        // target buffer of the descriptor's length
constexpr int kConvSlotConverter = 8;     // a value-format converter object, or none
constexpr int kConvSlotSourceBuffer = 9;  // source buffer of the source length (padding)
constexpr int kConvSlotTranslation = 10;  // translation record of a field encoding routine
constexpr int kConvSlotFlags = 11;        // kConvFlagEncoding: the routine takes the record
constexpr int64_t kConvFlagEncoding = 1;
// The converter object is the large-object file copier rather than a value-format converter.
constexpr int64_t kConvFlagLobCopier = 2;
// The child is a number written as text in a file whose characters are not ASCII bytes: the
// routine reads the characters it spells (the ForeignNumberText in kConvSlotTranslation).
constexpr int64_t kConvFlagForeignText = 4;
// Kind 3, function of a padded value: child, routine data, pad buffer, output buffer.
constexpr int kFuncSlotChild = 0;
constexpr int kFuncSlotData = 1;
constexpr int kFuncSlotPadBuffer = 2;
constexpr int kFuncSlotOutput = 3;
// Kind 4 and 14, constants.
constexpr int kConstSlotBytes = 0;
constexpr int kConstSlotBitOffset = 1;
constexpr int kConstSlotLength = 2;
constexpr int kConstSlotState = 3;        // kind 4: value state; kind 14: 1 gives state 3
constexpr int kConstSlotPrecision = 4;
constexpr int kConstSlotScale = 5;
// Kinds 5, 6, 8, 9, 10: buffer in slot 0, its size in slot 1 (child slots 3 and 2 in 1-based).
constexpr int kBufSlotBuffer = 0;
constexpr int kBufSlotSize = 1;
constexpr int kFitSlotPattern = 3;        // kind 5: pad pattern bytes, or none
constexpr int kFitSlotPatternLength = 4;
// Kind 11, edited numeric from a numeric text: child, integer and fraction digits, grouping,
// buffer.
constexpr int kEditSlotChild = 0;
constexpr int kEditSlotIntegerDigits = 1;
constexpr int kEditSlotFractionDigits = 2;
constexpr int kEditSlotGrouping = 3;
constexpr int kEditSlotBuffer = 4;
// Kind 12, numeric text of a numeric value (a NumericTextRoutine in the routine member).
constexpr int kTextSlotChild = 0;
constexpr int kTextSlotWork = 1;          // work buffer of the work length + 1
constexpr int kTextSlotWorkLength = 2;
constexpr int kTextSlotScale = 3;         // the node's scale
constexpr int kTextSlotResultLength = 4;  // 0: the numeric text is the value
constexpr int kTextSlotResult = 5;        // result buffer
constexpr int kTextSlotPadSource = 6;     // 1: the value is padded to the work length first
constexpr int kTextSlotPadBuffer = 7;
// Kind 13, text routine: routine data, child, length, buffer (ValueTextRoutine in routine).
constexpr int kTextRoutineSlotData = 0;
constexpr int kTextRoutineSlotChild = 1;
constexpr int kTextRoutineSlotLength = 2;
constexpr int kTextRoutineSlotBuffer = 3;
// Kind 15 and 16: child, length or integer digits, digits, buffer.
constexpr int kDigitsSlotChild = 0;
constexpr int kDigitsSlotLength = 1;
constexpr int kDigitsSlotIntegerDigits = 2;
constexpr int kDigitsSlotBuffer = 3;
// Kinds 17, 18, 19, 28: buffer in slot 0.
// Kind 20, converted numeric value: first and second routine, text buffer and length, node
// scale, target buffer, pad flag, source length, pad buffer, source scale; child in slot 10.
constexpr int kTwoStepSlotFirst = 0;
constexpr int kTwoStepSlotSecond = 1;
constexpr int kTwoStepSlotText = 2;
constexpr int kTwoStepSlotTextLength = 3;
constexpr int kTwoStepSlotScale = 4;
constexpr int kTwoStepSlotTarget = 5;
constexpr int kTwoStepSlotPadSource = 6;
constexpr int kTwoStepSlotSourceLength = 7;
constexpr int kTwoStepSlotPadBuffer = 8;
constexpr int kTwoStepSlotSourceScale = 9;
constexpr int kTwoStepSlotChild = 10;
constexpr int kTwoStepSlotNaturalLength = 11;  // what the first routine writes; 0: the text length
// Kind 24, arithmetic (see vhcraeid): operand, class, operand, operation, result buffer, result
// length, state block, own-buffer flag, flags.
constexpr int kArithSlotFirst = 0;
constexpr int kArithSlotClass = 1;      // 0 numbers, 1 concatenation of texts
constexpr int kArithClassNumber = 0;
constexpr int kArithSlotSecond = 2;
constexpr int kArithSlotOperation = 3;
constexpr int kArithSlotResult = 4;
constexpr int kArithSlotResultLength = 5;
constexpr int kArithSlotFlags = 8;
constexpr int64_t kArithTwoOperand = 1;    // the routine is an ArithmeticRoutine
constexpr int64_t kArithNullsAbsent = 2;   // a null operand counts as absent
constexpr int64_t kArithVaryingText = 4;   // the concatenation's length varies by record
constexpr int64_t kArithTextJoin = 8;      // the routine is a TextJoinRoutine
// A concatenation of varying length: the operands (bit 0 the first, bit 1 the second) that are
// taken at their length in the record instead of padded to their declared length, and the
// larger result buffer the routine replaced the first one by (none until a record needs it).
constexpr int kArithSlotVaryingSides = 9;
constexpr int kArithSlotGrownResult = 10;
constexpr int kArithSlotGrownLength = 11;
// Kind 23, regular expression: child, the compiled expression (a vhregex record), and the text
// a value that does not match takes (bytes and length).
constexpr int kRegexSlotChild = 0;
constexpr int kRegexSlotExpression = 1;
constexpr int kRegexSlotFailureText = 2;
constexpr int kRegexSlotFailureLength = 3;
// Kind 26, substring: child, 1-based start, length (0 or less: to the end).
constexpr int kSubSlotChild = 0;
constexpr int kSubSlotStart = 1;
constexpr int kSubSlotLength = 2;
// Kind 32, datetime rewritten into another mask: child, the prepared edit (a DateTimeEdit),
// buffer and its length.
constexpr int kDateSlotChild = 0;
constexpr int kDateSlotEdit = 1;
constexpr int kDateSlotBuffer = 2;
constexpr int kDateSlotBufferLength = 3;
// Kind 29: the array of values by input index and its count.
constexpr int kBySourceSlotNodes = 0;
constexpr int kBySourceSlotCount = 1;

// Routines that value nodes carry.
// Kind 3: the padded value, its length, the output buffer, the pad byte and the routine's data;
// returns the result length.
using ValueFunction = int32_t (*)(const unsigned char* value, int32_t length, unsigned char* out,
                                  uint8_t padByte, void* data);
// Kind 13: value, length, data, result format, buffer, buffer length, out value, out length;
// returns 42 or a value state to pend.
using ValueTextRoutine = int (*)(const unsigned char* value, int32_t length, void* data,
                                 ValueResultFormat* format, unsigned char* buffer,
                                 int32_t bufferLength, const unsigned char** out,
                                 int32_t* outLength);
// Kind 24, two-operand form: (first, length, second, length, result, result length, bit offset).
using ArithmeticRoutine = int (*)(const void* first, int32_t firstLength, const void* second,
                                  int32_t secondLength, void* result, int32_t resultLength,
                                  int32_t bitOffset);
// Kind 24 with kArithTextJoin: (node, first, length, second, length, out result, out result
// length). Writes both texts one after the other in the node's result buffer, each at its width
// (a fixed side at its declared length), replacing the buffer by a larger one when a varying
// result needs more, and gives the result and its length.
using TextJoinRoutine = int (*)(ProcessingDescriptor* node, const void* first,
                                int32_t firstLength, const void* second, int32_t secondLength,
                                unsigned char** result, int32_t* resultLength);
// A field encoding routine: a conversion routine with the field's translation record.
struct ConversionStatus;
using FieldEncodingRoutine = int (*)(const void* source, int32_t sourceLength, void* target,
                                     int32_t targetLength, const void* translation,
                                     ConversionStatus* status);

// The evaluation behind vhrvfld when the record's memo does not hold the node's value yet:
// evaluates node and, when entry is given (the memo's entry claimed for it), keeps the result in
// it.
int vhrvfld_evaluate(ProcessingDescriptor* node, RecordInstance* record,
                     ValueEvaluationState* state, ValueMemoEntry* entry,
                     const unsigned char** value, int32_t* bitOffset, int32_t* length,
                     ValueResultFormat* format, int32_t* valueState);

// Evaluates node for the record: *value, *bitOffset, *length, *format and *valueState (0 valid,
// 2 a conversion failed, 3 a failure was raised, 4 null). Returns the node's secondary result (0
// for most kinds). The pointer stays valid until the node is evaluated again. A kind this build
// whose service is not built yet raises message 1402. A value the record's memo already holds
// is answered here, without a call: a value used several times in a record costs one evaluation
// and a copy for each further use.
inline int vhrvfld(ProcessingDescriptor* node, RecordInstance* record, ValueEvaluationState* state,
                   const unsigned char** value, int32_t* bitOffset, int32_t* length,
                   ValueResultFormat* format, int32_t* valueState) {
  bool cached = false;
  ValueMemoEntry* entry = vh_value_memo_claim(record->valueMemo, node->memoIndex, &cached);
  if (!cached) {
    return vhrvfld_evaluate(node, record, state, entry, value, bitOffset, length, format,
                            valueState);
  }
  state->valueUnderEvaluation = node;
  state->pendingState = 0;
  *value = entry->value;
  *bitOffset = entry->bitOffset;
  *length = entry->length;
  *format = entry->format;
  *valueState = entry->state;
  state->valueOffset = entry->fieldOffset;
  state->valueLength = entry->fieldLength;
  state->dataType = entry->fieldType;
  state->attributes = entry->fieldAttributes;
  return entry->result;
}

// A field at a fixed place that the record holds whole and that is never null (a condition's
// commonest value, read for every record): true with its bytes where they lie, as the evaluation
// would answer, without its memo and state; false for every other value.
inline bool vh_fixed_place_value(const ProcessingDescriptor* descriptor,
                                 const ComparedRecord* record, const unsigned char** data,
                                 int32_t* length) {
  if (descriptor->kind != kDescRecordField || descriptor->nullTest != 0) return false;
  const auto* spec = static_cast<const NullIndicationSpec*>(descriptor->nullIndication);
  const auto offset = static_cast<int64_t>(descriptor->slot[kFieldSlotOffset].word);
  const auto fieldLength = static_cast<int64_t>(descriptor->slot[kFieldSlotLength].word);
  const RecordInstance* bound = record->instance;
  const int32_t recordLength = bound != nullptr ? bound->length : record->length;
  if ((spec != nullptr && spec->kind != kNullNever) ||
      descriptor->slot[kFieldSlotBitOffset].word != 0 || offset < 0 ||
      fieldLength < 0 || offset + fieldLength > recordLength) {
    return false;
  }
  const auto* bytes =
      bound != nullptr ? reinterpret_cast<const unsigned char*>(bound->data) : record->data;
  *data = bytes + offset;
  *length = static_cast<int32_t>(fieldLength);
  return true;
}

// The condition and key code's form: the value of the descriptor for a record given by its bytes
// and source number, with its null state (0 or 4; a failed conversion counts as valid).
void vhrvfld(const ProcessingDescriptor* descriptor, const ComparedRecord* record,
             const unsigned char** data, int32_t* length, int32_t* nullState);

// Makes a conversion node whose child is a number written as text in the record (a field at a
// fixed place, delimited or placed by its counts) of files whose characters are not ASCII bytes
// (all the task's file sources in UTF-16, UTF-32 or an EBCDIC code page, none an XML document:
// vh_number_text_encoding) read the characters the field spells, as keys, joins and conditions
// read them; a failure shows the field's own bytes and place. Other nodes are left as they are.
void vh_read_foreign_number_text(ProcessingDescriptor* conversion);

// Whether a value is read from the record as it stands: a field at a fixed place, a delimited
// field (with or without its enclosing characters) or a field its record's counts place.
bool vhrvfld_read_from_record(const ProcessingDescriptor* descriptor);

// The text of an enclosed delimited field of the record between its enclosing characters (each
// doubled closing character kept as it stands), through the condition form; false, data and
// length untouched, when the descriptor reads no enclosed field or the record holds the field
// without enclosing characters (or null).
bool vhrvfld_enclosed_text(const ProcessingDescriptor* descriptor, const ComparedRecord* record,
                           const unsigned char** data, int32_t* length);

// Aligns a numeric text to a power of ten into out (outLength bytes, sized by vhscllen): blanks
// stay blanks; a text scale >= 0 first adjusts the text to that scale; the digits after the
// locale's decimal point lower the power by their count; a leading sign keeps the first byte; a
// power p >= 0 appends p zeros, a power -k puts the last k digits after the decimal point. The
// remaining bytes on the left are '0'. Returns 42, or 73 when the output is too short.
int vh_align_numeric_text(const char* text, int32_t length, char* out, int32_t outLength,
                          int32_t textScale, int32_t power);

// Formats a numeric text of the given scale into an edited numeric of targetLength bytes: at
// most (scale + targetLength - textLength, at least 0) fraction digits are kept, rounded. A
// failure is raised as the status says (by the current evaluation state without one).
int vh_format_scaled_text(const char* text, int32_t textLength, int32_t textScale, char* target,
                          int32_t targetLength, ConversionStatus* status = nullptr);
