// The work of the calls that complete a defined task before its run.
//
// Refusals follow the engine's rule for the call interface: a definition fault is issued at
// severity 32 (terminating under the call interface) and the call then ends with 77 QUIT, so
// the message is seen whatever the run mode; faults of the caller's buffers, readers and writers
// and of the source and target numbers are raised at once.
#include "engine/api/vhsrcapi.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/Generic/Utilities/CountedText.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/VarnApiSourceReader.h"
#include "engine/api/vhcallerspec.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhsrcset.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/conversions/vhcvtyln.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/definitions/vhkeyset.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/language/QualifiedNamePart.h"
#include "engine/language/vhsymb.h"
#include "talvane/varn_settings.h"

namespace {

// Issues a definition fault and ends the call.
[[noreturn]] void failWith(int number, int count, ...) {
  va_list inserts;
  va_start(inserts, count);
  vhperr_v(number, 32, nullptr, count, inserts);
  va_end(inserts);
  vhperr_raise(77, 1024, 0);
}

char* permanentCopy(const char* text, int32_t length) {
  CountedText source{length, const_cast<char*>(text)};
  CountedText copy{};
  vhtext_copy_permanent(&source, &copy);
  return copy.data;
}

// The sources the caller's calls address: the selected join side's for a join.
InputList* callerInputs(TaskDefinition* task) {
  if (task->taskType != 4) return &task->inputList;
  // A join whose side the caller has not selected yet: the call cannot know which side it means.
  if (task->currentJoinSide == nullptr) vhperr_raise(1210, 1024, 0);
  return &task->currentJoinSide->inputs;
}

// ---- keys ----

// The engine type and format of a call-interface data-format code (997 for an unknown code).
void callDataType(int32_t code, int32_t* engineType, void** settings) {
  vh_call_format(engineType, settings, code);
}

struct Collation {
  int32_t number = 0;
  void* sequence = nullptr;
  int32_t kind = 0;
};

// The collating sequence the caller named; a length of 0 names none.
Collation namedCollation(const char* name, int32_t length) {
  Collation collation;
  if (vh_resolve_collating_name(&collation.number, &collation.sequence, &collation.kind, name,
                                length, nullptr) == 0) {
    vhperr_raise(77, 1024, 0);
  }
  return collation;
}

void checkCollationUse(const FieldDefinition* field, const Collation& collation) {
  if (vh_check_collating_sequence_use(field, collation.number, collation.sequence, 1, nullptr) ==
      0) {
    vhperr_raise(77, 1024, 0);
  }
}

// Gives a field the collation of its key.
void setCollation(FieldDefinition* field, const Collation& collation) {
  int32_t* number = nullptr;
  void** sequence = nullptr;
  int32_t* kind = nullptr;
  if (collation.number == 0 && collation.sequence == nullptr) return;
  if (vh_field_value_refs(field, &number, &sequence, &kind) == 0) return;
  *number = collation.number;
  *sequence = collation.sequence;
  *kind = collation.kind;
}

void appendKey(TaskDefinition* task, void* field, int32_t direction) {
  if (direction != 1 && direction != 2) failWith(992, 0);
  KeyDefinition* key = nullptr;
  vh_new_key(&key);
  vh_key_set_field(key, field);
  key->order = direction;
  vh_add_key(&task->keys, key);
}

void requireSortOrMerge(const TaskDefinition* task) {
  if (task->taskType != 1 && task->taskType != 2) vhperr_raise(989, 1024, 0);
}

// A key field made from its position part: checked before it joins the task's field list.
FieldDefinition* keyField(TaskDefinition* task, PositionPart* part, const Collation& collation) {
  FieldDefinition candidate{};
  candidate.kind = 2;
  candidate.layout.positionPart = part;
  checkCollationUse(&candidate, collation);
  FieldDefinition* field = vh_add_layout_field(&task->layoutFields, &task->layoutFieldsTail, part);
  setCollation(field, collation);
  return field;
}

// ---- the data dictionary ----

constexpr int32_t kFieldSymbol = 0;

// A field or named value of the task by its name in the symbol table, or none. A negative
// length, or a length for a name the caller did not give, is the caller's fault.
FieldDefinition* dictionaryEntry(const char* name, int32_t length) {
  if (length < 0 || (name == nullptr && length > 0)) failWith(981, 0);
  if (length == 0) return nullptr;
  QualifiedNamePart part{length, name, 0, nullptr};
  SymbolEntry* entry = nullptr;
  if (vhsymb_resolve(&part, kFieldSymbol, &entry) != kSymbolFound || entry == nullptr) {
    return nullptr;
  }
  return static_cast<FieldDefinition*>(entry->data);
}

[[noreturn]] void notInDictionary(const char* name, int32_t length) {
  failWith(980, 1, kInsertText, name, length);
}

// ---- named values ----

constexpr int32_t kConstantValue = 1;
constexpr int32_t kArithmeticValue = 2;
constexpr int32_t kTextConstant = 1;
constexpr int32_t kIntegerConstant = 3;
constexpr int32_t kLongIntegerConstant = 4;
constexpr int32_t kNumberTextConstant = 5;
constexpr int32_t kBinaryConstant = 6;  // a value of an engine type: type, length, bytes
constexpr int32_t kDoubleCode = 11;
constexpr int32_t kNegation = 5;

FieldDefinition* namedValue(TaskDefinition* task, const char* name, int32_t length) {
  FieldDefinition* field = dictionaryEntry(name, length);
  if (field == nullptr || field->kind != 3) notInDictionary(name, length);
  return field;
}

ValueSpec* newConstant(int32_t constantKind, ConditionOperand** operand) {
  vh_new_condition_operand(operand);
  (*operand)->constantKind = constantKind;
  auto* value = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
  value->valueKind = kConstantValue;
  value->node = *operand;
  return value;
}

// The magnitude of a value as its constant, under a negation node when the value is negative.
ValueSpec* signedValue(ValueSpec* magnitude, bool negative) {
  if (!negative) return magnitude;
  ArithmeticNode* node = nullptr;
  vh_new_small_node(&node);
  node->nodeArity = 1;
  node->op = kNegation;
  node->left = magnitude;
  auto* value = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
  value->valueKind = kArithmeticValue;
  value->node = node;
  return value;
}

// The constant of a named value: the value itself or the operand of a one-operand expression.
ConditionOperand* constantOf(const ValueSpec* value) {
  if (value == nullptr) return nullptr;
  if (value->valueKind == kArithmeticValue) {
    const auto* node = static_cast<const ArithmeticNode*>(value->node);
    if (node == nullptr || node->nodeArity != 1) return nullptr;
    value = node->left;
    if (value == nullptr) return nullptr;
  }
  if (value->valueKind != kConstantValue) return nullptr;
  return static_cast<ConditionOperand*>(value->node);
}

int32_t longestCharacterField() {
  return vhctx()->conversionSettings != nullptr ? 32767 : 65535;
}

}  // namespace

int vhapi_add_source_file(TaskDefinition* task, const char* name, int32_t length) {
  return vhaddinf(name, length, task);
}

void vhapi_add_work_space_directory(TaskDefinition* task, const char* name, int32_t length) {
  // A directory name with a NUL inside its length would be used cut at the NUL, another
  // directory than the one asked for: it is not added, as an empty name is not.
  if (name != nullptr && length > 0 &&
      std::memchr(name, '\0', static_cast<size_t>(length)) != nullptr) {
    vhperr(1928, 2, nullptr, 0);
    return;
  }
  vh_add_workspace_directory(name, length, task);
}

int vhapi_add_datetime_format(TaskDefinition*, const char* format, int32_t length) {
  return vh_add_datetime_format(format, length);
}

void vhapi_add_key(TaskDefinition* task, const char* fieldName, int32_t nameLength,
                   int32_t direction, const char* sequenceName, int32_t sequenceLength) {
  requireSortOrMerge(task);
  FieldDefinition* field = dictionaryEntry(fieldName, nameLength);
  int32_t* type = nullptr;
  void** settings = nullptr;
  if (field == nullptr || vh_field_length_refs(field, &type, &settings) == 0) {
    notInDictionary(fieldName, nameLength);
  }
  Collation collation = namedCollation(sequenceName, sequenceLength);
  checkCollationUse(field, collation);
  setCollation(field, collation);
  appendKey(task, field, direction);
}

void vhapi_add_positional_key(TaskDefinition* task, int32_t position, int32_t length,
                              int32_t dataType, int32_t direction, const char* sequenceName,
                              int32_t sequenceLength) {
  requireSortOrMerge(task);
  // Positions count from 1, as in a field statement; another would address bytes before the record.
  if (position < 1) failWith(128, 0);
  PositionPart* part = nullptr;
  vh_new_positional_position(&part);
  part->positional.startPosition = position;
  callDataType(dataType, &part->positional.dataType, &part->positional.formatSettings);
  int32_t checked = length;
  // Any length the type cannot take, a missing one included, is the one fault 113 here.
  if (vh_check_type_length(part->positional.dataType, &checked) != 42) failWith(113, 0);
  part->positional.length = checked;
  Collation collation = namedCollation(sequenceName, sequenceLength);
  appendKey(task, keyField(task, part, collation), direction);
}

void vhapi_add_delimited_key(TaskDefinition* task, int32_t fieldNumber, int32_t dataType,
                             int32_t direction, const char* sequenceName,
                             int32_t sequenceLength) {
  requireSortOrMerge(task);
  if (fieldNumber < 1) failWith(503, 0);  // field numbers count from 1, as in a field statement
  PositionPart* part = nullptr;
  vh_new_delimited_position(&part);
  part->delimited.startField = fieldNumber;
  callDataType(dataType, &part->delimited.dataType, &part->delimited.formatSettings);
  Collation collation = namedCollation(sequenceName, sequenceLength);
  appendKey(task, keyField(task, part, collation), direction);
}

void vhapi_set_source_file(TaskDefinition* task, int32_t number, const char* name,
                           int32_t length) {
  vh_set_source_file_name(task, number, name, length);
}

void vhapi_set_target_file(TaskDefinition* task, int32_t number, const char* name,
                           int32_t length) {
  vh_set_target_file_name(task, number, name, length);
}

void vhapi_set_source_buffer(TaskDefinition* task, const void* buffer, int32_t length) {
  // A negative length would only be refused when the run opens the source; refuse it here,
  // where the caller made it.
  if (length < 0) vhperr_raise(211, 1024, 0);
  if (buffer == nullptr && length > 0) vhperr_raise(1010, 1024, 0);
  InputEntry* source = nullptr;
  const InputList* list = task->taskType == 4 ? callerInputs(task) : &task->inputList;
  for (InputEntry* entry = list->head; entry != nullptr; entry = entry->next) {
    if (entry->hiddenFromSetSource == 0 && vhgtityp(entry) == 2) {
      source = entry;
      break;
    }
    if (entry == list->tail) break;
  }
  if (source == nullptr) vhperr_raise(2274, 1024, 0);
  CallerSourceSpecification* spec = vhsrc_caller_spec(source);
  if (spec->kind == 2) vhperr_raise(1018, 1024, 0);
  spec->kind = 1;
  spec->buffer.address = buffer;
  spec->buffer.length = length;
}

void vhapi_set_target_buffer(TaskDefinition* task, void* buffer, int32_t* length) {
  // As for sources: a missing or negative length is refused at the call.
  if (length == nullptr || *length < 0) vhperr_raise(212, 1024, 0);
  if (buffer == nullptr && *length > 0) vhperr_raise(1010, 1024, 0);
  OutputEntry* target = nullptr;
  for (OutputEntry* entry = task->outputList.head; entry != nullptr; entry = entry->next) {
    if (entry->hiddenFromSetTarget == 0 && vhgtotyp(entry) == 2) {
      target = entry;
      break;
    }
  }
  if (target == nullptr) vhperr_raise(2275, 1024, 0);
  CallerTargetSpecification* spec = vhtgt_caller_spec(target);
  if (spec->kind == 2) vhperr_raise(1020, 1024, 0);
  spec->kind = 1;
  spec->buffer.address = buffer;
  spec->buffer.capacity = *length;
  spec->buffer.lengthVariable = length;
}

void vhapi_set_source_reader(TaskDefinition* task, int32_t number, varn_source_reader* reader) {
  if (task->taskType == 4) callerInputs(task);
  InputEntry* source = vhinput_by_number(task, number, 0);
  if (source == nullptr || vhgtityp(source) != 2) {
    vhperr_raise(1001, 1024, 1, kInsertInteger, &number, 4);
  }
  SourceReader* adapter = vh_new_varn_api_source_reader(reader);
  CallerSourceSpecification* spec = vhsrc_caller_spec(source);
  if (spec->kind == 1) vhperr_raise(1018, 1024, 0);
  spec->kind = 2;
  spec->reader = adapter;
}

void vhapi_set_target_writer(TaskDefinition* task, int32_t number, varn_target_writer* writer) {
  OutputEntry* target = vhoutput_by_number(task, number);
  if (target == nullptr || vhgtotyp(target) != 2) {
    vhperr_raise(2270, 1024, 1, kInsertInteger, &number, 4);
  }
  if (writer == nullptr || writer->buffer_full == nullptr) vhperr_raise(1016, 1024, 0);
  CallerTargetSpecification* spec = vhtgt_caller_spec(target);
  if (spec->kind == 1) vhperr_raise(1020, 1024, 0);
  spec->kind = 2;
  spec->writer = writer;
}

void vhapi_set_text_value(TaskDefinition* task, const char* name, int32_t nameLength,
                          const char* text, int32_t textLength) {
  FieldDefinition* field = namedValue(task, name, nameLength);
  ValueSpec* value = field->value.value;
  if (value == nullptr || value->valueKind != kConstantValue) {
    failWith(983, 1, kInsertText, name, nameLength);
  }
  auto* constant = static_cast<ConditionOperand*>(value->node);
  if (constant == nullptr || constant->constantKind != kTextConstant) failWith(979, 1, kInsertText, name, nameLength);
  if (textLength < 0 || textLength > longestCharacterField() ||
      (text == nullptr && textLength > 0)) {
    failWith(984, 0);
  }
  // A text constant keeps its bytes and its length in its first two value words.
  constant->valueWords[0] = reinterpret_cast<uintptr_t>(permanentCopy(text, textLength));
  constant->valueWords[1] = static_cast<uintptr_t>(textLength);
}

void vhapi_set_numeric_value(TaskDefinition* task, const char* name, int32_t nameLength,
                             double value) {
  FieldDefinition* field = namedValue(task, name, nameLength);
  ConditionOperand* constant = constantOf(field->value.value);
  if (constant == nullptr) failWith(983, 1, kInsertText, name, nameLength);
  const bool storedDouble = constant->constantKind == kBinaryConstant &&
                            static_cast<int32_t>(constant->valueWords[0]) == kDoubleCode;
  if (constant->constantKind != kIntegerConstant && constant->constantKind != kLongIntegerConstant &&
      constant->constantKind != kNumberTextConstant && !storedDouble) {
    failWith(982, 1, kInsertText, name, nameLength);
  }
  ConditionOperand* operand = nullptr;
  ValueSpec* magnitude = nullptr;
  bool integral = std::nearbyint(value) == value && value > -2147483648.0 && value <= 2147483647.0;
  if (integral) {
    // An integer constant keeps its value in its first value word.
    magnitude = newConstant(kIntegerConstant, &operand);
    operand->valueWords[0] = static_cast<uintptr_t>(static_cast<int64_t>(std::fabs(value)));
  } else {
    // Any other value (a fraction, or beyond the 32-bit range such as -2147483648) is kept
    // exactly as a double: a binary constant of code 11 holds its type, length and bytes.
    magnitude = newConstant(kBinaryConstant, &operand);
    auto* bytes = static_cast<double*>(vhgtmps(sizeof(double)));
    *bytes = std::fabs(value);
    operand->valueWords[0] = static_cast<uintptr_t>(kDoubleCode);
    operand->valueWords[1] = sizeof(double);
    operand->valueWords[2] = reinterpret_cast<uintptr_t>(bytes);
  }
  // The value changes in place: whatever refers to the named value sees the new one.
  ValueSpec* stored = signedValue(magnitude, std::signbit(value) && value != 0.0);
  field->value.value->valueKind = stored->valueKind;
  field->value.value->node = stored->node;
}

void vhapi_set_input_size(TaskDefinition* task, double value, int32_t kind) {
  if (value == 0.0) value = 1.0;
  if (!(value > 0.0)) failWith(242, 0);
  InputList* list = callerInputs(task);
  list->dataSize = value;
  list->dataSizeUnit = kind;
}
