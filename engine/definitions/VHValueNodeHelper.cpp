// Values made by the engine; see VHValueNodeHelper.h.
#include "engine/definitions/VHValueNodeHelper.h"

#include <cstring>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/functions/VHFunctionNode.h"
#include "engine/functions/VHInternalFunctionNodes.h"

namespace {

// Passed to vhinterr with a number that tells the checks apart: 1 for the enclosing pair, 2 for a
// blank length, 3 for a literal length.
constexpr const char* kTrace = "VHValueNodeHelper";

// The kind decides what the untyped node is: 0 a ValueNode, 1 a ConditionOperand, 9 a function
// node, 8 no node. Nothing checks the match, so each caller must pass a pair that belongs
// together.
ValueSpec* newValue(int32_t kind, void* node) {
  auto* value = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
  value->valueKind = kind;
  value->node = node;
  return value;
}

// The meaning of valueWords depends on the kind. Kind 1 holds text address, length and encoding;
// kind 2 holds digits and their length, with repeatCount beside them; kind 6 keeps the address of
// its number in word 2.
ConditionOperand* newConstant(int32_t kind) {
  ConditionOperand* constant = nullptr;
  vh_new_condition_operand(&constant);
  constant->constantKind = kind;
  return constant;
}

// An anonymous value field over the value, and a resolved reference to it.
ValueSpec* anonymousField(ValueSpec* value, FieldDefinition** outField) {
  FieldDefinition* field = nullptr;
  vh_new_value_field(&field);
  field->value.value = value;
  ValueNode* node = nullptr;
  vh_new_value_node(&node);
  // The target is already the field itself, so the reference is marked resolved here and needs no
  // name lookup.
  node->target = field;
  node->referenceKind = 1;
  node->resolutionState = 1;
  if (outField != nullptr) *outField = field;
  return newValue(0, node);
}

// Replaces the value at the cursor by a reference to a field over the function, with the old value
// as its argument. Calls on one cursor therefore nest: compress, then reduce, gives
// reduce(compress(x)). The argument must be added before the cursor is overwritten, or the
// function would receive itself.
void wrap(VHFunctionNode* function, ValueSpec** cursor) {
  function->addArgument(*cursor);
  *cursor = anonymousField(newValue(9, function), nullptr);
}

}  // namespace

// The target must be of the type that referenceKind calls for; the last parameter is ignored.
ValueSpec* vh_make_field_value(void* target, int32_t referenceKind, int32_t) {
  ValueNode* node = nullptr;
  vh_new_value_node(&node);
  node->target = target;
  node->referenceKind = referenceKind;
  return newValue(0, node);
}

// Unlike anonymousField, this refers to an existing field and leaves resolutionState as the
// allocator set it. Without a position, nameLocation stays untouched too.
ValueSpec* vhgvnfld(FieldDefinition* field, const TextPosition* position) {
  if (field == nullptr) vhinterr("vhgvnfld", 1);
  ValueNode* node = nullptr;
  vh_new_value_node(&node);
  node->target = field;
  node->referenceKind = 1;
  if (position != nullptr) node->nameLocation = *position;
  return newValue(0, node);
}

// Kind 1 encloses and is the only kind that reads enclosingPair; kind 2 reduces. With any other
// kind the cursor keeps its value.
void vhvaluenode_make_function_field(int32_t kind, const TextListNode* enclosingPair,
                                     const void* argument, const void* name, ValueSpec** cursor) {
  VHFunctionNode* function = nullptr;
  if (kind == 1) {
    if (enclosingPair == nullptr || enclosingPair->length != 1) vhinterr(kTrace, 1);
    // Without a second text the opening character also closes, so a pair holding only a quote
    // encloses with quotes on both sides.
    const char* closing =
        enclosingPair->secondText != nullptr ? enclosingPair->secondText : enclosingPair->text;
    // The casts keep bytes above 127 positive where char is signed: 0xE9 is passed as 233, not
    // -23.
    function = vhfunction_new_enclose(static_cast<unsigned char>(enclosingPair->text[0]),
                                      static_cast<unsigned char>(closing[0]),
                                      enclosingPair->encoding, 0, nullptr);
  } else if (kind == 2) {
    function = vhfunction_new_reduce(0, nullptr);
  } else {
    return;
  }
  // Only the pointers are stored, so what they point to must live as long as the function node.
  function->internalArgument = argument;
  function->internalName = name;
  wrap(function, cursor);
}

void vh_make_enclosed_value_field(char opening, char closing, ValueSpec** cursor) {
  auto* bytes = static_cast<char*>(vhgtmps(2));
  bytes[0] = opening;
  bytes[1] = closing;
  auto* pair = static_cast<TextListNode*>(vhgtmps(sizeof(TextListNode)));
  std::memset(pair, 0, sizeof *pair);
  // Both texts are single bytes of one two-byte block without a terminator; the length of 1
  // applies to each.
  pair->text = bytes;
  pair->secondText = bytes + 1;
  pair->length = 1;
  pair->encoding = kEncodingAscii;
  vhvaluenode_make_function_field(1, pair, *cursor, nullptr, cursor);
}

void vhvaluenode_make_compress_field(int32_t elementMode, ValueSpec** cursor) {
  wrap(vhfunction_new_compress(elementMode), cursor);
}

void vh_make_reduced_value_field(const void* argument, ValueSpec** cursor) {
  VHFunctionNode* function = vhfunction_new_reduce(0, nullptr);
  function->internalArgument = argument;
  wrap(function, cursor);
}

// The text is a single blank whatever the length: 5 is stored beside a one-character text. Word 1
// must not be taken as the number of bytes present at word 0.
ValueSpec* vh_make_blank_constant(int32_t length, ConditionOperand** outConstant) {
  if (length < 0) vhinterr(kTrace, 2);
  ConditionOperand* constant = newConstant(1);
  constant->valueWords[0] = reinterpret_cast<uintptr_t>(length > 0 ? " " : "");
  constant->valueWords[1] = static_cast<uintptr_t>(length);
  constant->valueWords[2] = 8;
  if (outConstant != nullptr) *outConstant = constant;
  return newValue(1, constant);
}

ValueSpec* vh_make_blank_value_field(int32_t length) {
  return anonymousField(vh_make_blank_constant(length, nullptr), nullptr);
}

ValueSpec* vh_new_literal_field(const char* bytes, int32_t length, int32_t encoding) {
  if (length < 0) vhinterr(kTrace, 3);
  // Widened before adding 1, as a length of 2147483647 would overflow in 32 bits. The extra byte
  // also keeps the request above zero for an empty literal.
  auto* copy = static_cast<char*>(vhgtmps(static_cast<int64_t>(length) + 1));
  if (length > 0) std::memcpy(copy, bytes, static_cast<size_t>(length));
  ConditionOperand* constant = newConstant(1);
  constant->valueWords[0] = reinterpret_cast<uintptr_t>(copy);
  constant->valueWords[1] = static_cast<uintptr_t>(length);
  constant->valueWords[2] = static_cast<uintptr_t>(encoding);
  return anonymousField(newValue(1, constant), nullptr);
}

// The count goes into repeatCount while the text stays one digit, so 16 zero bits need no
// 16-character text.
ValueSpec* vh_make_zero_bits_constant(int32_t count, ConditionOperand** outConstant) {
  ConditionOperand* constant = newConstant(2);
  constant->repeatCount = count;
  constant->valueWords[0] = reinterpret_cast<uintptr_t>("0");
  constant->valueWords[1] = 1;
  if (outConstant != nullptr) *outConstant = constant;
  return newValue(1, constant);
}

ValueSpec* vh_make_side_field_reference(const void* nameValue, int32_t joinSide,
                                        const TextPosition& location, ValueNode** outNode) {
  NameReference* name = vhsymref_from_operand(static_cast<const ParserValue*>(nameValue));
  // An operand that yields no name gives a null result and clears outNode, so callers must test
  // for it.
  if (name == nullptr) {
    if (outNode != nullptr) *outNode = nullptr;
    return nullptr;
  }
  ValueNode* node = nullptr;
  vh_new_value_node(&node);
  // The target is a name here, not a field, so the node is not marked resolved.
  node->target = name;
  node->joinSide = joinSide;
  node->nameLocation = location;
  if (outNode != nullptr) *outNode = node;
  return newValue(0, node);
}

// Returns the bare function value; unlike wrap, it puts no anonymous field around it.
ValueSpec* vh_make_encode_enclosed_value(ValueSpec* value, int32_t enclosingSource,
                                         int32_t dataSource, int32_t enclosingTarget,
                                         int32_t dataTarget, int32_t convertEnclosing,
                                         int32_t elementMode) {
  VHFunctionNode* function = vhfunction_new_encode_enclosed(
      enclosingSource, dataSource, enclosingTarget, dataTarget, convertEnclosing, elementMode);
  function->addArgument(value);
  return newValue(9, function);
}

ValueSpec* vh_make_double_constant(double value) {
  ConditionOperand* constant = newConstant(6);
  // The constant keeps only an address, so the number needs allocated storage that outlives this
  // call.
  auto* bytes = static_cast<double*>(vhgtmps(sizeof(double)));
  *bytes = value;
  constant->valueWords[0] = 11;
  constant->valueWords[1] = 8;
  constant->valueWords[2] = reinterpret_cast<uintptr_t>(bytes);
  return newValue(1, constant);
}

// Kind 8 carries no node, so readers must check the kind before following the pointer.
ValueSpec* valuespec_new_function() { return newValue(8, nullptr); }

FieldDefinition* valuefield_new_null() {
  FieldDefinition* field = nullptr;
  vh_new_value_field(&field);
  field->value.value = valuespec_new_function();
  return field;
}

ValueSpec* vh_make_bit_text_constant(const char* text, int32_t repeatCount,
                                     ConditionOperand** outConstant) {
  // A null text counts as empty. The stored length excludes the terminator, and the copy is
  // skipped at length 0, when text may be null.
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  auto* copy = static_cast<char*>(vhgtmps(static_cast<int64_t>(length + 1)));
  if (length > 0) std::memcpy(copy, text, length);
  ConditionOperand* constant = newConstant(2);
  constant->repeatCount = repeatCount;
  constant->valueWords[0] = reinterpret_cast<uintptr_t>(copy);
  constant->valueWords[1] = length;
  if (outConstant != nullptr) *outConstant = constant;
  return newValue(1, constant);
}

ValueSpec* vh_make_datetime_text_field(const char* text, int32_t length, void* dateFormat) {
  ConditionOperand* constant = nullptr;
  // The empty blank constant supplies the kind and encoding; its text and length are then
  // replaced. A negative length is treated as 0 here, whereas vh_new_literal_field reports it.
  ValueSpec* value = vh_make_blank_constant(0, &constant);
  auto* copy = static_cast<char*>(vhgtmps(length > 0 ? length : 1));
  if (length > 0) std::memcpy(copy, text, static_cast<size_t>(length));
  constant->valueWords[0] = reinterpret_cast<uintptr_t>(copy);
  constant->valueWords[1] = static_cast<uintptr_t>(length > 0 ? length : 0);
  FieldDefinition* field = nullptr;
  ValueSpec* reference = anonymousField(value, &field);
  auto* range = static_cast<SubstringRange*>(vhgtmps(sizeof(SubstringRange)));
  // Start 1 with length 0 means from the first character to the end, so the whole text is taken.
  range->start = 1;
  range->length = 0;
  // These settings belong to the field, not the reference; the reference returned sees them
  // because it points to this field.
  field->value.derivationKind = 7;
  field->value.derivationArgument = range;
  field->value.dataType = 15;
  auto* settings = static_cast<void**>(vhgtmps(3 * sizeof(void*)));
  settings[0] = dateFormat;
  field->value.formatSettings = settings;
  return reference;
}

FieldDefinition* vh_new_named_value_field(FieldDefinition* field, TaskDefinition* task) {
  FieldDefinition* valueField = nullptr;
  vh_new_value_field(&valueField);
  valueField->value.value = vhgvnfld(field, nullptr);
  // An empty tail means an empty list, so the first field becomes head and tail. After adding A
  // and then B, valueFields is A, A links to B, and the tail is B.
  if (task->valueFieldsTail == nullptr) task->valueFields = valueField;
  else task->valueFieldsTail->value.nextValueField = valueField;
  task->valueFieldsTail = valueField;
  return valueField;
}
