// Function nodes, the function factory and the phases every node passes; see VHFunctionNode.h.
#include "engine/functions/VHFunctionNode.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/ResourceInterlude/MessageCatalogue.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhcrval.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/definitions/vhgetcvd.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/vhvalchk.h"
#include "engine/language/vhscan.h"
#include "engine/fields/RecordInstance.h"
#include "engine/execution/RunContext.h"
#include "engine/conversions/SpaceInEncoding.h"
#include "engine/functions/VHConversionFunctionNodes.h"
#include "engine/execution/vhclonemap.h"
#include "engine/conversions/vhopcls.h"
#include "engine/tasks/vhvalset.h"

namespace {

constexpr int kMsgExpectedKind = 1972;  // FUNEXPDT
constexpr int kNamePatternId = 10063;   // "%s, argument %d"
constexpr std::int32_t kMaximumCharacterLength = 65535;
constexpr int kMsgText = 3160;          // INFOMSG, the text as its only insert

constexpr size_t largerOf(size_t a, size_t b) { return a > b ? a : b; }
// Room for a node of any class the factory makes.
constexpr size_t kLargestNodeSize =
    largerOf(largerOf(sizeof(VHFunctionNode), sizeof(VHToCharFunctionNode)),
             largerOf(sizeof(VHToNumberFunctionNode), sizeof(VHToTextFunctionNode)));

struct FunctionRow {
  const char* name;
  std::int32_t minimum;  // -1: the node is not built
  std::int32_t maximum;
};

// Every function name, in the order names are compared, with the argument limits of the nodes
// that are built.
constexpr FunctionRow kFunctions[] = {
    {"LengthOf", 1, 1},
    {"Sqrt", -1, -1},
    {"ToDate", -1, -1},
    {"ToNumber", 1, 1},
    {"DateLastDay", -1, -1},
    {"DatePart", -1, -1},
    {"DateDiff", -1, -1},
    {"DateAdd", -1, -1},
    {"IsValidDate", 1, 1},
    {"Substring", -1, -1},
    {"ToChar", 1, 1},
    {"GetUserDefinedValue", 1, 1},
    {"SetUserDefinedValue", 2, 2},
    {"EvaluateExpressionList", -1, -1},
    {"Abs", -1, -1},
    {"ToUpper", -1, -1},
    {"ToLower", -1, -1},
    {"Translate", -1, -1},
    {"Mod", 2, 2},
    {"Pow", 2, 2},
    {"Rand", -1, -1},
    {"Trim", -1, -1},
    {"Round", -1, -1},
    {"Truncate", -1, -1},
    {"ToText", 1, 1},
    {"Encode", 2, 2},
    {"IsSubcubeRecord", 1, 1},
    {"CharacterLengthOf", -1, -1},
    {"GetExternalFunctionValue", 4, 32767},
    {"ToFile", -1, -1},
    {"IsValidNumber", 1, 1},
    {"TLVInternalFunctionHD_AbortIfVarSet", -1, -1},
    {"Replace", 3, 3},
    {"IfContainsAny", 3, 4},
    {"FindContainedValue", -1, -1},
    {"IfEqualsAny", 3, 4},
    {"URLDecode", -1, -1},
    {"RegExReplace", 3, 3},
    {"Pad", 4, 4},
};

bool sameName(const char* canonical, std::int32_t length, const char* text) {
  if (static_cast<std::int32_t>(std::strlen(canonical)) != length) return false;
  for (std::int32_t i = 0; i < length; ++i) {
    if (std::toupper(static_cast<unsigned char>(canonical[i])) !=
        std::toupper(static_cast<unsigned char>(text[i]))) {
      return false;
    }
  }
  return true;
}

// The token location of a kept task-text position; null when it names no line.
const TokenLocation* functionMessageLocation(const TextPosition* at, TokenLocation* scratch) {
  if (at == nullptr || at->line == nullptr) return nullptr;
  auto* line = const_cast<TaskTextLine*>(at->line);
  *scratch = TokenLocation{line, at->column, line, at->column};
  return scratch;
}

// The display name of argument n of the node, for messages about its value.
DescriptorName* argumentName(const char* pattern, const char* function, std::int32_t n) {
  char text[1024];
  const int written = std::snprintf(text, sizeof text, pattern, function, n);
  const std::int32_t length =
      written < 0 ? 0 : (written >= static_cast<int>(sizeof text) ? sizeof text - 1 : written);
  auto* name = static_cast<DescriptorName*>(vhgtmef(sizeof(DescriptorName)));
  auto* bytes = static_cast<char*>(vhgtmef(length + 1));
  std::memcpy(bytes, text, static_cast<size_t>(length));
  bytes[length] = '\0';
  name->length = length;
  name->text = bytes;
  return name;
}

// Ends the run with a terminating message that names a function whose node is not built: the
// factory knows the name, but nothing computes its value yet.
[[noreturn]] void raiseFunctionNotBuilt(const char* function) {
  char text[128];
  const int written = std::snprintf(text, sizeof text, "the function %s is not available", function);
  const int length =
      written < 0 ? 0 : (written >= static_cast<int>(sizeof text) ? sizeof text - 1 : written);
  vhperr_raise(kMsgText, 1024, 1, kInsertText, text, length);
}

void registerNode(VHFunctionNode* node) {
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector == nullptr) reportInternalError(__FILE__, __LINE__);
  collector->add(node);
}

}  // namespace

// ---- helper texts ----

const char* VHFunctionNodeHelper::getTextKindName(bool literal) {
  return literal ? "text string" : "text";
}

const char* VHFunctionNodeHelper::getNumberKindName(bool literal) {
  return literal ? "integral number" : "number";
}

const char* VHFunctionNodeHelper::getDateKindName(bool literal) {
  return literal ? "date/time pattern string" : "date/time";
}

const char* VHFunctionNodeHelper::getLargeObjectKindName(bool literal) {
  if (!literal) reportInternalError("VHFunctionNodeHelper", 361);
  return "large object";
}

void VHFunctionNodeHelper::joinKindNames(const char* const* names, int32_t count,
                                         const char** text, int32_t* length) {
  size_t total = 1;
  for (int32_t i = 0; i < count; ++i) total += std::strlen(names[i]) + 4;
  auto* out = static_cast<char*>(vhgtmef(static_cast<std::int64_t>(total)));
  size_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    const char* joint = i == 0 ? "" : (i + 1 == count ? " or " : ", ");
    std::memcpy(out + n, joint, std::strlen(joint));
    n += std::strlen(joint);
    std::memcpy(out + n, names[i], std::strlen(names[i]));
    n += std::strlen(names[i]);
  }
  out[n] = '\0';
  *text = out;
  *length = static_cast<int32_t>(n + 1);
}

// ---- construction ----

VHFunctionNode::VHFunctionNode()
    : name{},
      minimumArguments(0),
      maximumArguments(0),
      argumentCount(0),
      arguments(nullptr),
      lastArgument(nullptr),
      internalKind(0),
      internalWords{},
      internalArgument(nullptr),
      internalName(nullptr),
      argumentValues(nullptr),
      runtimeArguments(nullptr),
      runtimeArgumentCount(0),
      argumentValuesCloned(0),
      scratch(nullptr),
      scratchSize(0),
      spaceCharacter{},
      spaceLength(0),
      keepFirstArgument(0) {}

VHFunctionNode::VHFunctionNode(const VHFunctionNode& source)
    : VHFunctionNodeHelper(source),
      name{},
      minimumArguments(source.minimumArguments),
      maximumArguments(source.maximumArguments),
      argumentCount(source.argumentCount),
      arguments(source.arguments),
      lastArgument(source.lastArgument),
      internalKind(source.internalKind),
      internalWords{source.internalWords[0], source.internalWords[1], source.internalWords[2]},
      internalArgument(source.internalArgument),
      internalName(source.internalName),
      argumentValues(nullptr),
      runtimeArguments(source.runtimeArguments),
      runtimeArgumentCount(source.runtimeArgumentCount),
      argumentValuesCloned(source.argumentValues != nullptr ? 1 : 0),
      scratch(nullptr),
      scratchSize(source.scratchSize),
      spaceCharacter{},
      spaceLength(source.spaceLength),
      keepFirstArgument(source.keepFirstArgument) {
  // The operands belong to the task definition and are only read at run set-up, so a copy
  // shares them. A worker's copy takes the worker's clones of the argument values.
  std::memcpy(name, source.name, sizeof name);
  std::memcpy(spaceCharacter, source.spaceCharacter, sizeof spaceCharacter);
  if (argumentValuesCloned != 0) {
    argumentValues = new ProcessingDescriptor*[static_cast<size_t>(runtimeArgumentCount)];
    for (std::int32_t i = 0; i < runtimeArgumentCount; ++i) {
      ProcessingDescriptor* value = source.argumentValues[i];
      if (value == nullptr) {
        argumentValues[i] = nullptr;
        continue;
      }
      auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(value));
      argumentValues[i] = done != nullptr ? done : value->cloneProc(value);
    }
  }
  if (scratchSize > 0) scratch = new unsigned char[static_cast<size_t>(scratchSize)];
}

VHFunctionNode::~VHFunctionNode() {
  delete[] scratch;
  if (argumentValuesCloned != 0) {
    for (std::int32_t i = 0; i < runtimeArgumentCount; ++i) {
      ProcessingDescriptor* value = argumentValues[i];
      if (value != nullptr && vhclonedmemorymap_is_clone(value)) value->deleteProc(value);
    }
    delete[] argumentValues;
  }
}

std::int32_t VHFunctionNode::getMinimumArgumentCount() const {
  if (minimumArguments < 0) raiseFunctionNotBuilt(name);
  return minimumArguments;
}

std::int32_t VHFunctionNode::getMaximumArgumentCount() const {
  if (maximumArguments < 0) raiseFunctionNotBuilt(name);
  return maximumArguments;
}

void VHFunctionNode::addArgument(ValueSpec* operand) {
  auto* cell = static_cast<VHFunctionArgument*>(vhgtmps(sizeof(VHFunctionArgument)));
  cell->operand = operand;
  cell->next = nullptr;
  if (lastArgument == nullptr) arguments = cell;
  else lastArgument->next = cell;
  lastArgument = cell;
  ++argumentCount;
}

ValueSpec* VHFunctionNode::getArgument(std::int32_t index) const {
  if (index < 0) return nullptr;
  const VHFunctionArgument* cell = arguments;
  for (std::int32_t i = 0; cell != nullptr && i < index; ++i) cell = cell->next;
  return cell != nullptr ? cell->operand : nullptr;
}

// ---- base behaviour of the operations ----

VHFunctionNode* VHFunctionNode::clone() const { return new VHFunctionNode(*this); }

// Every built function gives its own result format: a node of the base class is one whose
// function is known by name but not built.
void VHFunctionNode::getResultFormat(std::int32_t*, std::int32_t*, std::int32_t*, void**) {
  raiseFunctionNotBuilt(name);
}

int VHFunctionNode::getExpectedArgumentDescription(std::int32_t, const char** text,
                                                   std::int32_t* length) {
  *text = nullptr;
  *length = 0;
  return 0;
}

bool VHFunctionNode::getExpectedArgumentClass(std::int32_t, std::int32_t* cls) {
  *cls = kTypeClassUndefined;
  return false;
}

std::int32_t VHFunctionNode::getResultDataType() { raiseFunctionNotBuilt(name); }

std::int32_t VHFunctionNode::getResultTextKind() { reportInternalError("VHFunctionNode", 1490); }

bool VHFunctionNode::checkArgument(std::int32_t, ValueAttributes*, const TextPosition*) {
  return true;
}

int VHFunctionNode::analyseArgument(std::int32_t n, const TextPosition* at,
                                    FieldResolutionContext* context, ReferenceSet* references,
                                    ValueAttributes* result) {
  return vhvalvl(getArgument(n - 1), at, context, references, result);
}

FieldProcessingInfo* VHFunctionNode::createArgumentValue(std::int32_t n,
                                                         ProcessingContext* context) {
  FieldProcessingInfo* info = create_value_for_operand(context, getArgument(n - 1), nullptr);
  if (info == nullptr) vh_raise_not_built("not built: a function argument of this kind");
  return info;
}

void VHFunctionNode::getArgumentFormat(std::int32_t, FieldProcessingInfo* argument,
                                       std::int32_t* type, std::int32_t* length,
                                       std::int32_t* fixed, void** format) {
  *type = static_cast<std::int32_t>(argument->dataType);
  *length = static_cast<std::int32_t>(argument->length);
  *fixed = argument->fixedLength;
  *format = argument->encoding;
}

std::int32_t VHFunctionNode::getMaximumCharacterLength() { return kMaximumCharacterLength; }

std::int32_t VHFunctionNode::getNumericResultType(std::int32_t dataType) {
  if (vhdtclas(dataType) != kTypeClassNumeric) reportInternalError("VHFunctionNode", 1466);
  return dataType == 22 ? 22 : 16;
}

int VHFunctionNode::evaluate(RecordInstance*, ValueEvaluationState*, const unsigned char**,
                             std::int32_t*, std::int32_t*, ValueResultFormat*, std::int32_t*) {
  raiseFunctionNotBuilt(name);
}

int VHFunctionNode::readArgument(std::int32_t n, RecordInstance* record,
                                 ValueEvaluationState* state, const unsigned char** value,
                                 std::int32_t* length, ValueResultFormat* format,
                                 std::int32_t* status) {
  if (n < 1 || n > runtimeArgumentCount) reportInternalError("VHFunctionNode", 4);
  std::int32_t bitOffset = 0;
  return vhrvfld(argumentValues[n - 1], record, state, value, &bitOffset, length, format, status);
}

void VHFunctionNode::reportExpectedKind(std::int32_t n, const char* kinds, std::int32_t kindsLength,
                                        const TextPosition* at) {
  TokenLocation scratchLocation{};
  vhperr(kMsgExpectedKind, 32, functionMessageLocation(at, &scratchLocation), 3, kInsertText,
         name, static_cast<int>(std::strlen(name)), kInsertInteger, &n, 4, kInsertText, kinds,
         kindsLength);
}

// ---- analysis ----

void VHFunctionNode::analyseArguments(const TextPosition* at, FieldResolutionContext* context,
                                      ReferenceSet* references, ValueAttributes* result,
                                      std::int32_t* flag) {
  // A function whose node is not built cannot be checked, nor run.
  if (minimumArguments < 0) raiseFunctionNotBuilt(name);
  *flag = 0;
  result->valid = 1;
  result->nullIndication = 1;
  for (std::int32_t i = 0; i < argumentCount; ++i) {
    const std::int32_t n = i + 1;
    ValueAttributes argument;
    vh_init_field_attributes(&argument);
    const int checked = analyseArgument(n, at, context, references, &argument);
    if ((i != 0 || keepFirstArgument == 0) && argument.replacement != nullptr) {
      // The check proposed another operand for this argument: it takes its place.
      std::int32_t index = 0;
      for (VHFunctionArgument* cell = arguments; cell != nullptr; cell = cell->next, ++index) {
        if (index == i) cell->operand = static_cast<ValueSpec*>(argument.replacement);
      }
      vh_init_field_attributes(&argument);
      vhvalvl(getArgument(i), at, context, references, &argument);
    }
    if (checked != 0) *flag = 1;
    if (argument.valid == 0) {
      result->valid = 0;
      continue;
    }
    if (argument.nullable != 0) result->nullable = 1;
    if (result->nullIndication == 1 && argument.nullIndication != 1) {
      result->nullIndication = argument.nullIndication;
    }
    std::int32_t expected = 0;
    if (getExpectedArgumentClass(n, &expected) &&
        vhdtclas(static_cast<std::int32_t>(argument.dataType)) != expected) {
      result->valid = 0;
      const char* text = nullptr;
      std::int32_t length = 0;
      getExpectedArgumentDescription(n, &text, &length);
      reportExpectedKind(n, text != nullptr ? text : "", length, at);
    }
    if (result->valid != 0 && !checkArgument(n, &argument, at)) result->valid = 0;
  }
  if (result->valid == 0) return;
  std::int32_t type = 0;
  std::int32_t length = 0;
  std::int32_t variable = 0;
  void* format = nullptr;
  getResultFormat(&type, &length, &variable, &format);
  result->dataType = static_cast<uint32_t>(type);
  result->length = variable != 0 ? 0 : length;
  result->format = format;
  result->occurrence = 1;
  result->constant.constantDigits = -1;  // a computed value: no digits of a constant
  space_in_encoding(type, static_cast<const FieldEncodingDescriptor*>(format), spaceCharacter,
                    &spaceLength);
}

// ---- run-time values ----

FieldProcessingInfo* VHFunctionNode::buildRuntimeArguments(ProcessingContext* context,
                                                           ValueSpec* own) {
  char pattern[1024];
  int patternLength = static_cast<int>(sizeof pattern);
  resource_text_get(kNamePatternId, pattern, &patternLength);
  const std::int32_t count = argumentCount;
  argumentValues = count > 0 ? static_cast<ProcessingDescriptor**>(
                                   vhgtmef(static_cast<std::int64_t>(count) * sizeof(void*)))
                             : nullptr;
  runtimeArguments = count > 0 ? static_cast<FieldProcessingInfo**>(
                                     vhgtmef(static_cast<std::int64_t>(count) * sizeof(void*)))
                               : nullptr;
  runtimeArgumentCount = count;
  std::int32_t anyVariable = 0;
  for (std::int32_t n = 1; n <= count; ++n) {
    FieldProcessingInfo* argument = createArgumentValue(n, context);
    runtimeArguments[n - 1] = argument;
    if (argument->varyingLength != 0) anyVariable = 1;
    std::int32_t type = 0;
    std::int32_t length = 0;
    std::int32_t fixed = 0;
    void* format = nullptr;
    getArgumentFormat(n, argument, &type, &length, &fixed, &format);
    ProcessingDescriptor* value = vh_get_conversion_descriptor(
        argument->valueDescriptor, static_cast<std::int32_t>(argument->dataType),
        argument->encoding, static_cast<std::int32_t>(argument->length), type, format, length, -1,
        -1, fixed != 0 ? kConvertFixedLength : 0);
    vh_set_descriptor_name(value, argumentName(pattern, name, n));
    argumentValues[n - 1] = value;
  }
  std::int32_t type = 0;
  std::int32_t length = 0;
  std::int32_t variable = 0;
  void* format = nullptr;
  getResultFormat(&type, &length, &variable, &format);
  if (variable != 0) length = getMaximumCharacterLength();
  ProcessingDescriptor* record = makeValueRecord();
  auto* encoding = static_cast<FieldEncodingDescriptor*>(format);
  record->dataType = type;
  FieldProcessingInfo* info = nullptr;
  if (record->kind == kDescConstant) {
    info = vh_new_field_processing_info(static_cast<uint32_t>(type),
                                        static_cast<uint32_t>(record->length), anyVariable, 0,
                                        nullptr, record, nullptr, encoding, nullptr, nullptr);
  } else {
    record->length = length;
    info = vh_new_field_processing_info(static_cast<uint32_t>(type), static_cast<uint32_t>(length),
                                        variable != 0 ? 1 : anyVariable, 0, nullptr, record,
                                        nullptr, encoding, nullptr, nullptr);
    if (variable != 0) info->fixedLength = 0;
  }
  (void)own;
  return info;
}

bool VHFunctionNode::hasConstantArguments() {
  bool constant = true;
  for (std::int32_t i = 0; i < runtimeArgumentCount; ++i) {
    const ProcessingDescriptor* value = argumentValues[i];
    if (value->kind == kDescConstant) continue;
    if (value->kind == kDescFunctionValue && vhfunction_node_of(value)->hasConstantArguments()) {
      continue;
    }
    constant = false;
  }
  return constant;
}

ProcessingDescriptor* VHFunctionNode::makeValueRecord() {
  ProcessingDescriptor* record = nullptr;
  if (hasConstantArguments()) {
    // Folded: evaluated once now, on an empty record over the node buffer.
    RecordInstance instance{};
    instance.data = reinterpret_cast<const char*>(scratch);
    instance.length = 0;
    ValueEvaluationState state;
    valueevaluationstate_init(&state);
    ValueResultFormat format = vh_empty_result_format();
    const unsigned char* value = nullptr;
    std::int32_t bitOffset = 0;
    std::int32_t length = 0;
    std::int32_t status = 0;
    evaluate(&instance, &state, &value, &bitOffset, &length, &format, &status);
    void* copy = nullptr;
    if (length > 0) {
      copy = vhgtmef(length);
      std::memcpy(copy, value, static_cast<size_t>(length));
    }
    record = vh_new_value_descriptor(copy, bitOffset, length);
    record->slot[kConstSlotState].word = status;
    record->slot[kConstSlotScale].word = format.scale;
    record->dataType = getResultDataType();
  } else {
    record = vh_new_processing_descriptor(kDescFunctionValue);
    record->slot[0].pointer = this;
    record->cloneProc = functionvalue_clone_record;
    record->deleteProc = functionvalue_release_record;
  }
  auto* nameRecord = static_cast<DescriptorName*>(vhgtmef(sizeof(DescriptorName)));
  nameRecord->length = static_cast<int32_t>(std::strlen(name));
  nameRecord->text = name;
  record->name = nameRecord;
  std::memcpy(record->padText.bytes, spaceCharacter, sizeof spaceCharacter);
  record->padText.length = spaceLength;
  record->padByte = ' ';  // a text result shorter than its use is filled with blanks
  return record;
}

// ---- factory and engine entry points ----

VHFunctionNode* newFunctionNode(std::int32_t length, const char* text) {
  if (text == nullptr || length <= 0) return nullptr;
  for (const FunctionRow& row : kFunctions) {
    if (!sameName(row.name, length, text)) continue;
    void* place = vhgtmps(kLargestNodeSize);
    VHFunctionNode* node = nullptr;
    if (std::strcmp(row.name, "ToChar") == 0) node = new (place) VHToCharFunctionNode();
    else if (std::strcmp(row.name, "ToNumber") == 0) node = new (place) VHToNumberFunctionNode();
    else if (std::strcmp(row.name, "ToText") == 0) node = new (place) VHToTextFunctionNode();
    else node = new (place) VHFunctionNode();
    std::strncpy(node->name, row.name, sizeof node->name - 1);
    node->minimumArguments = row.minimum;
    node->maximumArguments = row.maximum;
    return node;
  }
  return nullptr;
}

VHFunctionNode* vhfunction_new_internal(std::int32_t kind, const char* name) {
  auto* node = new (vhgtmps(sizeof(VHFunctionNode))) VHFunctionNode();
  std::strncpy(node->name, name, sizeof node->name - 1);
  node->minimumArguments = 1;
  node->maximumArguments = 1;
  node->internalKind = kind;
  return node;
}

int vhfunction_analyse_operand(ValueSpec* operand, const TextPosition* at,
                               FieldResolutionContext* context, ReferenceSet* references,
                               ValueAttributes* result) {
  auto* node = static_cast<VHFunctionNode*>(operand->node);
  if (node == nullptr) reportInternalError(__FILE__, __LINE__);
  std::int32_t flag = 0;
  node->analyseArguments(at, context, references, result, &flag);
  return flag;
}

FieldProcessingInfo* vhfunction_build_operand(ProcessingContext* context, ValueSpec* operand) {
  const auto* node = static_cast<const VHFunctionNode*>(operand->node);
  if (node == nullptr) reportInternalError(__FILE__, __LINE__);
  VHFunctionNode* copy = node->clone();
  registerNode(copy);
  return copy->buildRuntimeArguments(context, operand);
}

VHFunctionNode* vhfunction_node_of(const ProcessingDescriptor* record) {
  if (record == nullptr || record->kind != kDescFunctionValue || record->slot[0].pointer == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  return static_cast<VHFunctionNode*>(record->slot[0].pointer);
}

ProcessingDescriptor* functionvalue_clone_record(ProcessingDescriptor* record) {
  auto* copy = static_cast<ProcessingDescriptor*>(vhclonememoryfragment(record));
  VHFunctionNode* node = vhfunction_node_of(record)->clone();
  registerNode(node);
  copy->slot[0].pointer = node;
  return copy;
}

void functionvalue_release_record(ProcessingDescriptor* record) {
  if (record == nullptr || !vhclonedmemorymap_is_clone(record)) return;
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector != nullptr) collector->destroy(vhfunction_node_of(record));
  vhclonememoryfragment_free(record);
}
