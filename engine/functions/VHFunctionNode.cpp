// Function nodes, the function factory and the phases every node passes; see VHFunctionNode.h.
#include "engine/functions/VHFunctionNode.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/Generic/Utilities/UtfConversions.h"
#include "common/ResourceInterlude/MessageCatalogue.h"
#include "engine/api/RecordMessageReport.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/definitions/vhcrval.h"
#include "engine/definitions/vhckltos.h"
#include "engine/definitions/vhckref.h"
#include "engine/definitions/vhcmbtyp.h"
#include "engine/definitions/VHValueNodeHelper.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/fields/AlternateFormat.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/definitions/vhgetcvd.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/vhvalchk.h"
#include "engine/language/vhscan.h"
#include "engine/fields/RecordInstance.h"
#include "engine/execution/RunContext.h"
#include "engine/conversions/SpaceInEncoding.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/functions/VHAbsFunctionNode.h"
#include "engine/functions/VHCharacterFunctionNodes.h"
#include "engine/functions/VHCharacterLengthOfFunctionNode.h"
#include "engine/functions/VHConversionFunctionNodes.h"
#include "engine/functions/VHDateAddFunctionNode.h"
#include "engine/functions/VHDateDiffFunctionNode.h"
#include "engine/functions/VHDateLastDayFunctionNode.h"
#include "engine/functions/VHDatePartFunctionNode.h"
#include "engine/functions/VHLengthFunctionNode.h"
#include "engine/functions/VHModFunctionNode.h"
#include "engine/functions/VHPowFunctionNode.h"
#include "engine/functions/VHRandFunctionNode.h"
#include "engine/functions/VHRoundFunctionNode.h"
#include "engine/functions/VHReplaceFunctionNode.h"
#include "engine/functions/VHSquareRootFunctionNode.h"
#include "engine/functions/VHSubStringFunctionNode.h"
#include "engine/functions/VHToDateFunctionNode.h"
#include "engine/functions/VHToFileFunctionNode.h"
#include "engine/functions/VHToLowerFunctionNode.h"
#include "engine/functions/VHToUpperFunctionNode.h"
#include "engine/functions/VHTruncateFunctionNode.h"
#include "engine/functions/VHEncodeFunctionNode.h"
#include "engine/functions/VHEvaluateExpressionListFunctionNode.h"
#include "engine/functions/VHGetExternalFunctionValueFunctionNode.h"
#include "engine/functions/VHIfContainsAnyFunctionNode.h"
#include "engine/functions/VHIfEqualsAnyFunctionNode.h"
#include "engine/functions/VHIsSubcubeRecordFunctionNode.h"
#include "engine/functions/VHIsValidDateFunctionNode.h"
#include "engine/functions/VHIsValidNumberFunctionNode.h"
#include "engine/functions/VHPadFunctionNode.h"
#include "engine/functions/VHRegExReplaceFunctionNode.h"
#include "engine/functions/VHUserDefinedValueFunctionNode.h"
#include "engine/execution/vhclonemap.h"
#include "engine/conversions/vhopcls.h"
#include "engine/tasks/vhvalset.h"

namespace {

// Creates function nodes by name, checks their arguments and turns them into run-time value
// records. newFunctionNode picks a table row and gives the node its name and limits;
// vhfunction_analyse_operand checks the arguments and settles the result's attributes;
// vhfunction_build_operand clones the node and lets the clone build a conversion record per
// argument and one record for the result. Analysis has to come before building, since it works out
// the space character the clone copies. A result is either a constant folded at build time or a
// record whose first slot points at its node.
constexpr int kMsgExpectedKind = 1972;  // FUNEXPDT
constexpr int kNamePatternId = 10063;   // "%s, argument %d"
// The base getMaximumCharacterLength returns this, and buildRuntimeArguments takes that answer as
// the processing length of a result whose length varies.
constexpr std::int32_t kMaximumCharacterLength = 65535;
constexpr int kMsgConstantEncoding = 3038;  // FARGENC

// Makes the empty node of one function, registered with the invocation's object collector, which
// destroys it (and what it owns) when the invocation ends; without a run context it lies in the
// permanent area, never destroyed.
using NodeMaker = VHFunctionNode* (*)();

template <class Node>
VHFunctionNode* makeNode() {
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector == nullptr) return new (vhgtmps(sizeof(Node))) Node();
  auto* node = new Node();
  collector->add(node);
  return node;
}

// Rows are matched by name without regard to case. The limits are copied into the new node, where
// a negative one makes analyseArguments and the two count getters end the run.
struct FunctionRow {
  const char* name;
  std::int32_t minimum;  // the fewest and the most arguments
  std::int32_t maximum;
  NodeMaker make;  // null: the function's node is not built (-1 limits: not even its arguments)
};

// Every function name, in the order names are compared, with its argument limits and the maker
// of its node. One row a line.
const FunctionRow kFunctions[] = {
    {"LengthOf", 1, 1, makeNode<VHLengthFunctionNode>},
    {"Sqrt", 1, 1, makeNode<VHSquareRootFunctionNode>},
    {"ToDate", 2, 2, makeNode<VHToDateFunctionNode>},
    {"ToNumber", 1, 1, makeNode<VHToNumberFunctionNode>},
    {"DateLastDay", 2, 2, makeNode<VHDateLastDayFunctionNode>},
    {"DatePart", 2, 2, makeNode<VHDatePartFunctionNode>},
    {"DateDiff", 3, 3, makeNode<VHDateDiffFunctionNode>},
    {"DateAdd", 3, 3, makeNode<VHDateAddFunctionNode>},
    {"IsValidDate", 1, 1, makeNode<VHIsValidDateFunctionNode>},
    {"Substring", 2, 3, makeNode<VHSubStringFunctionNode>},
    {"ToChar", 1, 1, makeNode<VHToCharFunctionNode>},
    {"GetUserDefinedValue", 1, 1, makeNode<VHGetUserDefinedValueFunctionNode>},
    {"SetUserDefinedValue", 2, 2, makeNode<VHSetUserDefinedValueFunctionNode>},
    {"EvaluateExpressionList", 1, 32767, makeNode<VHEvaluateExpressionListFunctionNode>},
    {"Abs", 1, 1, makeNode<VHAbsFunctionNode>},
    {"ToUpper", 1, 2, makeNode<VHToUpperFunctionNode>},
    {"ToLower", 1, 2, makeNode<VHToLowerFunctionNode>},
    {"Translate", 3, 3, makeNode<VHTranslateFunctionNode>},
    {"Mod", 2, 2, makeNode<VHModFunctionNode>},
    {"Pow", 2, 2, makeNode<VHPowFunctionNode>},
    {"Rand", 0, 1, makeNode<VHRandFunctionNode>},
    {"Trim", 1, 3, makeNode<VHTrimFunctionNode>},
    {"Round", 1, 2, makeNode<VHRoundFunctionNode>},
    {"Truncate", 1, 2, makeNode<VHTruncateFunctionNode>},
    {"ToText", 1, 1, makeNode<VHToTextFunctionNode>},
    {"Encode", 2, 2, makeNode<VHEncodeFunctionNode>},
    {"IsSubcubeRecord", 1, 1, makeNode<VHIsSubcubeRecordFunctionNode>},
    {"CharacterLengthOf", 1, 1, makeNode<VHCharacterLengthOfFunctionNode>},
    {"GetExternalFunctionValue", 4, 32767, makeNode<VHGetExternalFunctionValueFunctionNode>},
    {"ToFile", 2, 2, makeNode<VHToFileFunctionNode>},
    {"IsValidNumber", 1, 1, makeNode<VHIsValidNumberFunctionNode>},
    {"TLVInternalFunctionHD_AbortIfVarSet", 1, 1,
     makeNode<VHAbortIfVarSetInternalFunctionNode>},
    {"Replace", 3, 3, makeNode<VHReplaceFunctionNode>},
    {"IfContainsAny", 3, 4, makeNode<VHIfContainsAnyFunctionNode>},
    {"FindContainedValue", 3, 4, makeNode<VHFindContainedValueFunctionNode>},
    {"IfEqualsAny", 3, 4, makeNode<VHIfEqualsAnyFunctionNode>},
    {"URLDecode", 1, 3, makeNode<VHURLDecodeFunctionNode>},
    {"RegExReplace", 3, 3, makeNode<VHRegExReplaceFunctionNode>},
    {"Pad", 4, 4, makeNode<VHPadFunctionNode>},
};

// The length is compared before a character is read, so the text needs no terminating zero. For
// example, "lengthof" with length 8 matches "LengthOf", while "length" with length 6 fails at
// once.
bool sameName(const char* canonical, std::int32_t length, const char* text) {
  if (static_cast<std::int32_t>(std::strlen(canonical)) != length) return false;
  for (std::int32_t i = 0; i < length; ++i) {
    // The casts are needed because toupper is undefined for negative values, which a plain char
    // above 0x7F can be.
    if (std::toupper(static_cast<unsigned char>(canonical[i])) !=
        std::toupper(static_cast<unsigned char>(text[i]))) {
      return false;
    }
  }
  return true;
}

// The token location of a kept task-text position; null when it names no line.
const TokenLocation* functionMessageLocation(const TextPosition* at, TokenLocation* scratch) {
  // The result points at the caller's scratch, so it can be used only as long as that variable
  // lives.
  if (at == nullptr || at->line == nullptr) return nullptr;
  // Start and end of the location are the same point, because a kept position has one line and one
  // column and no extent.
  auto* line = const_cast<TaskTextLine*>(at->line);
  *scratch = TokenLocation{line, at->column, line, at->column};
  return scratch;
}

// The display name of argument n of the node, for messages about its value.
DescriptorName* argumentName(const char* pattern, const char* function, std::int32_t n) {
  // With the pattern "%s, argument %d", the function Round and n = 2 this gives "Round, argument
  // 2".
  char text[1024];
  const int written = std::snprintf(text, sizeof text, pattern, function, n);
  // snprintf returns the length the whole text would need, not what it wrote. A longer text is
  // therefore clipped to the 1023 bytes that are really in the buffer, and a negative return
  // becomes an empty name.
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

// Ends the run with the not-built stop (message 1402) naming a function whose node is not built:
// the factory knows the name, but nothing computes its value yet.
[[noreturn]] void raiseFunctionNotBuilt(const char* function) {
  char text[128];
  std::snprintf(text, sizeof text, "not built: the function %s", function);
  vh_raise_not_built(text);
}

// Stricter than makeNode: the clones handed in here come from plain new, so without a collector
// nothing would ever destroy them, and that case is an internal error.
void registerNode(VHFunctionNode* node) {
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector == nullptr) reportInternalError(__FILE__, __LINE__);
  collector->add(node);
}

}  // namespace

// ---- helper texts ----

int VHFunctionNodeHelper::describeTextArgument(const char** text, std::int32_t* length) {
  *text = getTextKindName(false);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

bool VHFunctionNodeHelper::expectTextArgument(std::int32_t* cls) {
  *cls = kTypeClassCharacter;
  return true;
}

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
  // A large object has a name only in the literal wording; asking for the other wording ends in an
  // internal error.
  if (!literal) reportInternalError("VHFunctionNodeHelper", 361);
  return "large object";
}

// Joins the names into one phrase for a message, in memory from vhgtmef. The names "text",
// "number" and "date/time" give "text, number or date/time".
void VHFunctionNodeHelper::joinKindNames(const char* const* names, int32_t count,
                                         const char** text, int32_t* length) {
  size_t total = 1;
  // Four bytes is the longest joint, " or ", and the starting 1 is for the terminating zero, so
  // the sum is never too small. The three names above need 25 bytes and a zero; 32 are requested.
  for (int32_t i = 0; i < count; ++i) total += std::strlen(names[i]) + 4;
  auto* out = static_cast<char*>(vhgtmef(static_cast<std::int64_t>(total)));
  size_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    // The test for the first name comes first, so a single name gets no joint. Two names give "a
    // or b" without a comma.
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

bool vhfunction_counting_evaluations = false;

namespace {
// Atomic so that threads evaluating at the same time lose no count. Relaxed order is enough
// because the number guards no other data.
std::atomic<std::int64_t> evaluationCount{0};
}  // namespace

std::int64_t vhfunction_evaluations() { return evaluationCount.load(std::memory_order_relaxed); }

// Adds one without looking at vhfunction_counting_evaluations, so a caller that wants the switch
// obeyed has to test it first.
void vhfunction_count_evaluation_slow() {
  evaluationCount.fetch_add(1, std::memory_order_relaxed);
}

// An empty node owns no argument values and has no scratch buffer. Both argument limits stay 0
// until newFunctionNode copies them from the table row.
VHFunctionNode::VHFunctionNode()
    : name{},
      argumentValuesCloned(0),
      scratch(nullptr),
      scratchSize(0),
      spaceCharacter{},
      spaceLength(0),
      internalOption(0),
      hasInternalOptionText(0),
      internalOptionText(nullptr),
      internalOptionTextLength(0),
      keepFirstArgument(0),
      minimumArguments(0),
      maximumArguments(0),
      internalKind(0),
      internalArgument(nullptr),
      internalName(nullptr) {}

// Copies a node for a build or for a worker. Operands are shared, while argument values are
// cloned, so argumentValuesCloned is set only if the source already has values. A copy of a node
// that was analysed but never built starts with none and gets its own in buildRuntimeArguments.
VHFunctionNode::VHFunctionNode(const VHFunctionNode& source)
    : VHFunctionNodeHelper(source),
      name{},
      argumentValuesCloned(source.argumentValues.count() > 0 ? 1 : 0),
      scratch(nullptr),
      scratchSize(source.scratchSize),
      spaceCharacter{},
      spaceLength(source.spaceLength),
      internalOption(source.internalOption),
      hasInternalOptionText(0),
      internalOptionText(nullptr),
      internalOptionTextLength(0),
      keepFirstArgument(source.keepFirstArgument),
      minimumArguments(source.minimumArguments),
      maximumArguments(source.maximumArguments),
      internalKind(source.internalKind),
      internalArgument(source.internalArgument),
      internalName(source.internalName) {
  // The operands belong to the task definition and are only read while the run is set up, so a
  // copy shares them, and the run-time information of the arguments.
  for (std::int32_t i = 0; i < source.arguments.count(); ++i) arguments.append(source.arguments[i]);
  for (std::int32_t i = 0; i < source.runtimeArguments.count(); ++i) {
    runtimeArguments.append(source.runtimeArguments[i]);
  }
  // A worker's copy takes the worker's clones of the argument values.
  for (std::int32_t i = 0; i < source.argumentValues.count(); ++i) {
    ProcessingDescriptor* value = source.argumentValues[i];
    // A null entry is kept as null, so that the position in the list still matches the argument
    // number.
    if (value == nullptr) {
      argumentValues.append(nullptr);
      continue;
    }
    // The record may have been cloned already through another path. Taking the clone the map knows
    // keeps one clone per record instead of making a second.
    auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(value));
    argumentValues.append(done != nullptr ? done : value->cloneProc(value));
  }
  std::memcpy(name, source.name, sizeof name);
  std::memcpy(spaceCharacter, source.spaceCharacter, sizeof spaceCharacter);
  // The option text is copied afresh through setInternalOptions; without a text, the option number
  // set in the initialiser list is all there is to take over.
  if (source.hasInternalOptionText != 0) {
    setInternalOptions(source.internalOption, source.internalOptionText,
                       source.internalOptionTextLength);
  }
  // Only the size is taken over, not the content. Each node needs its own buffer because results
  // are written into it, and two nodes sharing one would overwrite each other's values.
  if (scratchSize > 0) scratch = new unsigned char[static_cast<size_t>(scratchSize)];
}

VHFunctionNode::~VHFunctionNode() {
  delete[] scratch;
  // Set only in a copy whose constructor took over values. A node that built its values through
  // buildRuntimeArguments leaves them alone here.
  if (argumentValuesCloned != 0) {
    for (std::int32_t i = 0; i < argumentValues.count(); ++i) {
      ProcessingDescriptor* value = argumentValues[i];
      // The map is asked before deleteProc runs, so a value it does not know as a clone is not
      // released by this node.
      if (value != nullptr && vhclonedmemorymap_is_clone(value)) value->deleteProc(value);
    }
  }
  arguments.clear();
  argumentValues.clear();
  runtimeArguments.clear();
  // The option text lies in the general area, which the invocation releases.
}

// A text longer than the name field is cut so that the terminating zero still fits, and a length
// of zero or less gives an empty name.
void VHFunctionNode::setName(const char* text, std::int32_t length) {
  const std::int32_t n = length < static_cast<std::int32_t>(sizeof name) - 1
                             ? length
                             : static_cast<std::int32_t>(sizeof name) - 1;
  std::memcpy(name, text, static_cast<size_t>(n > 0 ? n : 0));
  name[n > 0 ? n : 0] = '\0';
}

// A null text clears the stored text but still sets the option number. A negative length means
// that the text ends with a zero and is measured here.
void VHFunctionNode::setInternalOptions(std::int32_t option, const char* text,
                                        std::int32_t length) {
  internalOption = option;
  if (text == nullptr) {
    hasInternalOptionText = 0;
    internalOptionText = nullptr;
    internalOptionTextLength = 0;
    return;
  }
  const std::int32_t n = length >= 0 ? length : static_cast<std::int32_t>(std::strlen(text));
  // The node keeps its own copy, so the caller's text need not live on after the call. The added
  // zero is not counted in internalOptionTextLength.
  auto* copy = static_cast<char*>(vhgtmef(n + 1));
  std::memcpy(copy, text, static_cast<size_t>(n));
  copy[n] = '\0';
  hasInternalOptionText = 1;
  internalOptionText = copy;
  internalOptionTextLength = n;
}

// A negative limit marks a function whose node is not built. Asking for it ends the run, so no
// caller goes on to compare an argument count with -1.
std::int32_t VHFunctionNode::getMinimumArgumentCount() const {
  if (minimumArguments < 0) raiseFunctionNotBuilt(name);
  return minimumArguments;
}

std::int32_t VHFunctionNode::getMaximumArgumentCount() const {
  if (maximumArguments < 0) raiseFunctionNotBuilt(name);
  return maximumArguments;
}

void VHFunctionNode::addArgument(ValueSpec* operand) { arguments.append(operand); }

// The index counts from 0, while the methods that take an argument number n count from 1 and
// therefore pass n - 1. An index outside the list gives null instead of an error.
ValueSpec* VHFunctionNode::getArgument(std::int32_t index) const {
  if (index < 0 || index >= arguments.count()) return nullptr;
  return arguments[index];
}

// Fills the start of the scratch buffer with the space of the result's encoding. The length is not
// compared with scratchSize, so the caller has to keep it within the buffer.
void VHFunctionNode::fillWithSpace(std::int32_t length) {
  if (scratch == nullptr || length <= 0) return;
  // Until analyseArguments has set a space character, the one-byte blank is used.
  if (spaceLength <= 0) {
    std::memset(scratch, ' ', static_cast<size_t>(length));
    return;
  }
  // Copies whole space characters and cuts the last one if it does not fit. With a two-byte space
  // and length 5, the copies at 0, 2 and 4 take 2, 2 and 1 bytes.
  for (std::int32_t at = 0; at < length; at += spaceLength) {
    const std::int32_t n = length - at < spaceLength ? length - at : spaceLength;
    std::memcpy(scratch + at, spaceCharacter, static_cast<size_t>(n));
  }
}

// ---- base behaviour of the operations ----

VHFunctionNode* VHFunctionNode::clone() const { return new VHFunctionNode(*this); }

// Every built function gives its own result format: a node of the base class is one whose
// function is known by name but not built.
void VHFunctionNode::getResultFormat(std::int32_t*, std::int32_t*, std::int32_t*, void**) {
  raiseFunctionNotBuilt(name);
}

// The base has no answer to give, so a function for which this is asked has to override it.
int VHFunctionNode::mayBeNull(std::int32_t*) { reportInternalError("VHFunctionNode", 1423); }

int VHFunctionNode::getExpectedArgumentDescription(std::int32_t, const char** text,
                                                   std::int32_t* length) {
  *text = nullptr;
  *length = 0;
  // No description by default. analyseArguments turns the null text into an empty one when it
  // reports a mismatch.
  return 0;
}

bool VHFunctionNode::getExpectedArgumentClass(std::int32_t, std::int32_t* cls) {
  *cls = kTypeClassUndefined;
  // False means that arguments of every type class are accepted: analyseArguments then skips the
  // class comparison and the undefined class is not looked at.
  return false;
}

std::int32_t VHFunctionNode::getResultDataType() { raiseFunctionNotBuilt(name); }

bool VHFunctionNode::getFixedResultLength(std::int32_t* length) {
  *length = 0;
  return false;
}

std::int32_t VHFunctionNode::getResultEncoding() { reportInternalError("VHFunctionNode", 1490); }

// Accepts every argument by default. It is reached through validateArgument, after the type class
// has been compared.
bool VHFunctionNode::checkArgument(std::int32_t, ValueAttributes*, const TextPosition*) {
  return true;
}

// The step analyseArguments calls. Passing on to checkArgument lets a function that does not need
// the context override just the simpler method; one that overrides this method has to call
// checkArgument itself if it still wants it.
bool VHFunctionNode::validateArgument(std::int32_t n, ValueAttributes* argument,
                                      FieldResolutionContext*, const TextPosition* at) {
  return checkArgument(n, argument, at);
}

// Analyses argument n, counted from 1. A nonzero return raises the flag that analyseArguments
// hands back to its caller.
int VHFunctionNode::analyseArgument(std::int32_t n, const TextPosition* at,
                                    FieldResolutionContext* context, ReferenceSet* references,
                                    ValueAttributes* result) {
  return vhvalvl(getArgument(n - 1), at, context, references, result);
}

// Analyses an argument and, if it has a processing format, puts its alternate form in its place.
// The node's operand list changes, so later steps work with the substituted operand.
int VHFunctionNode::analyseArgumentInAlternateFormat(std::int32_t n, const TextPosition* at,
                                                     FieldResolutionContext* context,
                                                     ReferenceSet* references,
                                                     ValueAttributes* result) {
  // The qualified call runs the base analysis even in a class that overrides analyseArgument. The
  // repeated analyses further down are ordinary calls and do reach the override.
  int flag = VHFunctionNode::analyseArgument(n, at, context, references, result);
  if (result == nullptr || result->hasProcessingFormat == 0) return flag;
  // A value that is no field reference is first given a value field of its own, so that the
  // argument is a field the alternate form can stand for.
  ValueSpec* argument = getArgument(n - 1);
  if (argument->valueKind != 0) {
    FieldDefinition* own = nullptr;
    vh_new_value_field(&own);
    own->value.value = argument;
    argument = vhgvnfld(own, at);
    // The new reference has to be in the list before the next call, because the analysis fetches
    // the operand from there and would otherwise see the old one.
    arguments.set(n - 1, argument);
    flag = analyseArgument(n, at, context, references, result);
  }
  // The operand is passed by address and may come back as a different one, so it is stored again
  // and its attributes are analysed once more.
  alternateformat_substitute_operand(&argument);
  arguments.set(n - 1, argument);
  return analyseArgument(n, at, context, references, result);
}

// Never returns null: an operand for which no value can be created ends the run here, so
// buildRuntimeArguments uses the result without a test.
FieldProcessingInfo* VHFunctionNode::buildRuntimeArgument(std::int32_t n,
                                                          ProcessingContext* context) {
  FieldProcessingInfo* info = create_value_for_operand(context, getArgument(n - 1), nullptr);
  if (info == nullptr) vh_raise_not_built("not built: a function argument of this kind");
  return info;
}

// Asks for the argument in its own type, length and encoding by default. A function that computes
// in another form, such as a double, overrides this, and buildRuntimeArguments converts the
// argument accordingly.
void VHFunctionNode::getArgumentFormat(std::int32_t, FieldProcessingInfo* argument,
                                       std::int32_t* type, std::int32_t* length,
                                       std::int32_t* fixed, void** format) {
  *type = static_cast<std::int32_t>(argument->dataType);
  *length = static_cast<std::int32_t>(argument->length);
  *fixed = argument->fixedLength;
  *format = argument->encoding;
}

// Counts from 0, unlike the neighbouring methods that take an argument number. By default the
// first argument alone decides how the length of a varying result is classified.
bool VHFunctionNode::isExtentArgument(std::int32_t index) { return index == 0; }

int VHFunctionNode::getArgumentConversionOption(std::int32_t) { return 1; }

// When true, arguments of varying length no longer make buildRuntimeArguments mark a fixed result
// as varying.
bool VHFunctionNode::ignoresArgumentVariability() { return false; }

std::int32_t VHFunctionNode::getMaximumCharacterLength() { return kMaximumCharacterLength; }

// Type 22 keeps its type and the other numeric types become 16. The class is tested first, so a
// type that is not numeric ends in an internal error instead of falling into the 16.
std::int32_t VHFunctionNode::getTextConversionDataType(std::int32_t dataType) {
  if (vhdtclas(dataType) != kTypeClassNumeric) reportInternalError("VHFunctionNode", 1466);
  return dataType == 22 ? 22 : 16;
}

int VHFunctionNode::evaluate(RecordInstance*, ValueEvaluationState*, const unsigned char**,
                             std::int32_t*, std::int32_t*, ValueResultFormat*, std::int32_t*) {
  raiseFunctionNotBuilt(name);
}

// Fetches the converted value of argument n, counted from 1, for use in evaluate. The bytes belong
// to the argument's record or to the reading engine, so the caller must not release them.
int VHFunctionNode::readArgument(std::int32_t n, RecordInstance* record,
                                 ValueEvaluationState* state, const unsigned char** value,
                                 std::int32_t* length, ValueResultFormat* format,
                                 std::int32_t* status) {
  // The list is filled by buildRuntimeArguments or by copying a built node. Reading an argument
  // before that ends here.
  if (n < 1 || n > argumentValues.count()) reportInternalError("VHFunctionNode", 4);
  ProcessingDescriptor* argument = argumentValues[n - 1];
  // A constant is answered straight from its slots, without the record or the state. That also
  // lets makeValueRecord evaluate a function over constants when there is no current record.
  if (argument->kind == kDescConstant) {
    *value = static_cast<const unsigned char*>(argument->slot[kConstSlotBytes].pointer);
    *length = static_cast<std::int32_t>(argument->slot[kConstSlotLength].word);
    *status = static_cast<std::int32_t>(argument->slot[kConstSlotState].word);
    *format = vh_empty_result_format();
    return 0;
  }
  std::int32_t bitOffset = 0;
  return vhrvfld(argument, record, state, value, &bitOffset, length, format, status);
}

// On false for an argument that is no text literal, the message has already been given, so the
// caller just stops. On true the text points into the operand and is not a copy.
bool VHFunctionNode::getConstantTextArgument(std::int32_t n, const TextPosition* at,
                                             const char** text, std::int32_t* length) {
  if (requireTextLiteralArgument(name, n, getArgument(n - 1), at) == 0) return false;
  return valuereference_literal_text(getArgument(n - 1), text, length, nullptr) != 0;
}

// The value is meaningful only when the return is true. Constants of other kinds than the four
// tested are refused before a conversion is tried.
bool VHFunctionNode::getNumericConstantArgument(const ValueAttributes* argument, double* value) {
  if (argument == nullptr || argument->isConstant != 1) return false;
  const std::int32_t kind = argument->constant.constantKind;
  if (kind != 6 && kind != 8 && kind != 11 && kind != 16) return false;
  return vh_constant_to_double(&argument->constant, value) != 0;
}

bool VHFunctionNode::getIntegralConstantArgument(const ValueAttributes* argument,
                                                 std::int64_t* value) {
  double number = 0;
  if (!getNumericConstantArgument(argument, &number)) return false;
  // Cuts towards zero: 2.9 becomes 2 and -2.9 becomes -2. The range test below is written as a
  // negation so that it also refuses NaN, for which both comparisons are false. Its lower bound is
  // exclusive, so -2^63 itself is refused too.
  const double whole = std::trunc(number);
  // 2^63 is the first double outside the 64-bit range.
  if (!(whole > -9223372036854775808.0 && whole < 9223372036854775808.0)) return false;
  *value = static_cast<std::int64_t>(whole);
  return true;
}

// Requires that getArgumentFormat asked for an 8-byte double for this argument, since the bytes
// are taken as one. The number is 0 for a null or too short value; the returned status tells a
// null from a real zero.
std::int32_t VHFunctionNode::readDoubleArgument(std::int32_t n, RecordInstance* record,
                                                ValueEvaluationState* state, double* number) {
  const unsigned char* bytes = nullptr;
  std::int32_t length = 0;
  std::int32_t status = 0;
  ValueResultFormat format = vh_empty_result_format();
  readArgument(n, record, state, &bytes, &length, &format, &status);
  *number = 0;
  if (status == 0 && bytes != nullptr && length >= static_cast<std::int32_t>(sizeof(double))) {
    // Copied byte by byte because the value need not be aligned for a double.
    std::memcpy(number, bytes, sizeof(double));
  }
  return status;
}

// Writes the result into the node's scratch buffer, which must hold at least 8 bytes. The returned
// pointer leads into that buffer, so the next evaluation of the same node overwrites the value.
void VHFunctionNode::storeDoubleResult(double number, std::int32_t status,
                                       const unsigned char** value, std::int32_t* bitOffset,
                                       std::int32_t* length, ValueResultFormat* format) {
  // A null result still has 8 defined bytes, filled with spaces. The status itself is not returned
  // from here; evaluate has to pass it on.
  if (status == kValueNull) {
    fillWithSpace(8);
  } else {
    std::memcpy(scratch, &number, sizeof number);
  }
  *value = scratch;
  *bitOffset = 0;
  *length = 8;
  *format = vh_empty_result_format();
  format->scale = -1;
}

// The count gives the number of inserts that follow, and they must have the form vhmsg_build_v
// reads, since the compiler cannot check them.
void VHFunctionNode::reportWithRecord(RecordInstance* record, int number, int count, ...) {
  MessageRecord* chain = nullptr;
  va_list inserts;
  va_start(inserts, count);
  chain = vhmsg_build_v(number, 32, count, inserts);
  va_end(inserts);
  // Without a record the message is still given, with null data and length 0.
  record_message_attach_record(record != nullptr ? record->data : nullptr,
                               record != nullptr ? record->length : 0, vhmsgctl_show_record(), 0,
                               chain);
}

void VHFunctionNode::reportExpectedKind(std::int32_t n, const char* kinds, std::int32_t kindsLength,
                                        const TextPosition* at) {
  TokenLocation scratchLocation{};
  // The three inserts have to stay in this order: function name, argument number, expected kinds.
  // The number is passed by address with its size of 4 bytes.
  vhperr(kMsgExpectedKind, 32, functionMessageLocation(at, &scratchLocation), 3, kInsertText,
         name, static_cast<int>(std::strlen(name)), kInsertInteger, &n, 4, kInsertText, kinds,
         kindsLength);
}

// ---- text literals ----

int fieldproperties_length_open(const ValueAttributes* attributes) {
  // Length 0 alone does not mean open: analyseArguments gives a fixed result occurrence 1, so a
  // fixed text of length 0 is not open, while a varying result with length 0 is.
  return attributes->length == 0 && attributes->occurrence != 1 ? 1 : 0;
}

// Returns 1 only for a constant operand that holds a text. On 0 the outputs are left untouched.
// The text points into the operand's own storage, and the encoding may be null if the caller does
// not need it.
int valuereference_literal_text(const ValueSpec* operand, const char** text, std::int32_t* length,
                                std::int32_t* encoding) {
  // The value kind is tested before the node is cast, because the node of another kind of operand
  // is not a ConditionOperand.
  if (operand == nullptr || operand->valueKind != 1 || operand->node == nullptr) return 0;
  const auto* constant = static_cast<const ConditionOperand*>(operand->node);
  if (constant->constantKind != 1) return 0;
  *text = reinterpret_cast<const char*>(constant->valueWords[0]);
  *length = static_cast<std::int32_t>(constant->valueWords[1]);
  if (encoding != nullptr) *encoding = static_cast<std::int32_t>(constant->valueWords[2]);
  return 1;
}

// True only if the bytes form valid UTF-8 and at least one lies outside ASCII. The bytes C3 A9
// pass under a Unicode encoding; "abc" fails because it is pure ASCII, and a lone E9 fails because
// it is an incomplete sequence.
bool literal_read_as_utf8(std::int32_t textEncoding, const char* literal, std::int32_t length) {
  if (!CharacterEncodingHelper::isUnicodeEncoding(static_cast<EncodingEnum>(textEncoding)) ||
      literal == nullptr || length <= 0) {
    return false;
  }
  bool ascii = true;
  // The loop ends at the first byte of 0x80 or above, since one is enough to settle the question.
  for (std::int32_t i = 0; i < length && ascii; ++i) {
    ascii = static_cast<unsigned char>(literal[i]) < 0x80;
  }
  const auto bytes = static_cast<std::uint32_t>(length);
  return !ascii && check_utf8_text(literal, &bytes);
}

const TokenLocation* VHFunctionNodeHelper::messageLocation(const TextPosition* at,
                                                          TokenLocation* scratch) {
  return functionMessageLocation(at, scratch);
}

// Silent with return 1 for a text literal; otherwise it gives the message itself and returns 0, so
// the caller must not report the same argument again.
int VHFunctionNodeHelper::requireTextLiteralArgument(const char* function, std::int32_t n,
                                                     const ValueSpec* operand,
                                                     const TextPosition* at) {
  const char* text = nullptr;
  std::int32_t length = 0;
  if (valuereference_literal_text(operand, &text, &length, nullptr) != 0) return 1;
  TokenLocation scratchLocation{};
  const char* kind = getTextKindName(true);
  vhperr(kMsgExpectedKind, 32, functionMessageLocation(at, &scratchLocation), 3, kInsertText,
         function, static_cast<int>(std::strlen(function)), kInsertInteger, &n, 4, kInsertText,
         kind, static_cast<int>(std::strlen(kind)));
  return 0;
}

// Converts from encoding to firstEncoding. On success the output is separate memory and never the
// caller's text; on failure the message has been given and the outputs are unchanged.
int VHFunctionNodeHelper::convertTextLiteral(const char* function, std::int32_t n,
                                             std::int32_t encoding, const char* text,
                                             std::int32_t length, std::int32_t firstEncoding,
                                             const char** out, std::int32_t* outLength) {
  // An empty text is the same in every encoding.
  if (length <= 0 || areEncodingsCompatible(0, static_cast<EncodingEnum>(encoding), 0,
                                            static_cast<EncodingEnum>(firstEncoding))) {
    // At least one byte is requested, so an empty text still gets a valid pointer. No terminating
    // zero is added, so the copy has to be used together with its length.
    auto* copy = static_cast<char*>(vhgtmef(length > 0 ? length : 1));
    if (length > 0) std::memcpy(copy, text, static_cast<size_t>(length));
    *out = copy;
    *outLength = length;
    return 1;
  }
  char* converted = nullptr;
  std::int32_t convertedLength = 0;
  if (roundTripConvert(0, static_cast<EncodingEnum>(encoding), 0,
                       static_cast<EncodingEnum>(firstEncoding), text, length, &converted,
                       &convertedLength)) {
    *out = converted;
    *outLength = convertedLength;
    return 1;
  }
  const char* from = CharacterEncodingHelper::getEncodingName(static_cast<EncodingEnum>(encoding));
  const char* to =
      CharacterEncodingHelper::getEncodingName(static_cast<EncodingEnum>(firstEncoding));
  // The message carries no position because this method is not given one. It names both encodings,
  // the literal, the argument number and the function instead.
  vhperr(kMsgConstantEncoding, 32, nullptr, 5, kInsertText, from,
         static_cast<int>(std::strlen(from)), kInsertText, text, length, kInsertInteger, &n, 4,
         kInsertText, function, static_cast<int>(std::strlen(function)), kInsertText, to,
         static_cast<int>(std::strlen(to)));
  return 0;
}

// ---- analysis ----

void VHFunctionNode::analyseArguments(const TextPosition* at, FieldResolutionContext* context,
                                      ReferenceSet* references, ValueAttributes* result,
                                      std::int32_t* flag) {
  // A function whose node is not built cannot be checked, nor run.
  if (minimumArguments < 0) raiseFunctionNotBuilt(name);
  *flag = 0;
  // The result starts as valid, and the loop can only take that away.
  result->valid = 1;
  result->nullIndication = 1;
  // Kind 1 is the starting point, and it stays so when no argument counts towards the extent. The
  // maximum has a meaning only while the combined kind is 3.
  std::int32_t extentKind = 1;
  std::int32_t extentMaximum = 0;
  for (std::int32_t i = 0; i < arguments.count(); ++i) {
    const std::int32_t n = i + 1;
    ValueAttributes argument;
    vh_init_field_attributes(&argument);
    const int checked = analyseArgument(n, at, context, references, &argument);
    // keepFirstArgument protects just the first operand from being replaced; later arguments
    // accept a proposal regardless of it.
    if ((i != 0 || keepFirstArgument == 0) && argument.replacement != nullptr) {
      // The check proposed another operand for this argument: it takes its place.
      arguments.set(i, static_cast<ValueSpec*>(argument.replacement));
      // The attributes still describe the operand that was replaced, so they are reset and filled
      // from the new one before the checks below read them.
      vh_init_field_attributes(&argument);
      vhvalvl(getArgument(i), at, context, references, &argument);
    }
    if (checked != 0) *flag = 1;
    // One invalid argument makes the whole result invalid, but the loop goes on so that the
    // remaining arguments are analysed and can give their own messages.
    if (argument.valid == 0) {
      result->valid = 0;
      continue;
    }
    if (argument.nullable != 0) result->nullable = 1;
    // The first argument whose indication differs from 1 decides, and later ones do not change it.
    // Arguments with 1, 3 and 2 give 3.
    if (result->nullIndication == 1 && argument.nullIndication != 1) {
      result->nullIndication = argument.nullIndication;
    }
    if (isExtentArgument(i)) {
      extentKind =
          vh_combine_extent_kinds(extentKind, static_cast<std::int32_t>(argument.occurrence));
      // While the combined kind is 3, the largest count is kept, so counts of 10 and 40 give 40.
      // Another kind drops what was gathered so far.
      if (extentKind == 3) {
        if (argument.occurrenceCount > extentMaximum) extentMaximum = argument.occurrenceCount;
      } else {
        extentMaximum = 0;
      }
    }
    std::int32_t expected = 0;
    if (getExpectedArgumentClass(n, &expected) &&
        vhdtclas(static_cast<std::int32_t>(argument.dataType)) != expected) {
      // Set before the validity test below, so validateArgument does not see an argument of the
      // wrong class.
      result->valid = 0;
      const char* text = nullptr;
      std::int32_t length = 0;
      getExpectedArgumentDescription(n, &text, &length);
      reportExpectedKind(n, text != nullptr ? text : "", length, at);
    }
    // Tests the whole result, not just this argument: after one failure the later arguments are no
    // longer validated and their flags are not merged.
    if (result->valid != 0) {
      if (!validateArgument(n, &argument, context, at)) result->valid = 0;
      result->flagWord |= argument.flagWord;
    }
  }
  // getResultFormat is asked only when all arguments passed, so an implementation can rely on
  // their having been checked.
  if (result->valid == 0) return;
  std::int32_t type = 0;
  std::int32_t length = 0;
  std::int32_t variable = 0;
  void* format = nullptr;
  getResultFormat(&type, &length, &variable, &format);
  result->dataType = static_cast<uint32_t>(type);
  // A varying result is stored with length 0. Together with an occurrence other than 1,
  // fieldproperties_length_open reads this as open.
  result->length = variable != 0 ? 0 : length;
  result->format = format;
  // A fixed length decides by itself; the extent gathered from the arguments matters only for a
  // varying result.
  if (variable == 0) {
    result->occurrence = 1;
  } else if (extentKind == 1) {
    result->occurrence = 2;
  } else if (extentKind == 3) {
    result->occurrenceCount = extentMaximum;
    result->occurrence = 3;
    // Occurrence 3 is kept only for a maximum of 0 or 1. A maximum of 1 gives occurrence 3 with
    // count 1, while 40 gives occurrence 4 with count 0.
    if (extentMaximum > 1) {
      result->occurrence = 4;
      result->occurrenceCount = 0;
    }
  } else {
    result->occurrence = static_cast<uint32_t>(extentKind);
  }
  result->constant.constantDigits = -1;  // a computed value: no digits of a constant
  // The space is kept in the node: clones copy it, fillWithSpace writes it and makeValueRecord
  // uses it as the padding of the result.
  space_in_encoding(type, static_cast<const FieldEncodingDescriptor*>(format), spaceCharacter,
                    &spaceLength);
}

// ---- run-time values ----

FieldProcessingInfo* VHFunctionNode::buildRuntimeArguments(ProcessingContext* context,
                                                           ValueSpec* own) {
  char pattern[1024];
  int patternLength = static_cast<int>(sizeof pattern);
  resource_text_get(kNamePatternId, pattern, &patternLength);
  std::int32_t anyVariable = 0;
  // Both lists are emptied first, so building the same node again does not leave old entries in
  // front of the new ones.
  argumentValues.clear();
  runtimeArguments.clear();
  for (std::int32_t n = 1; n <= arguments.count(); ++n) {
    FieldProcessingInfo* argument = buildRuntimeArgument(n, context);
    runtimeArguments.append(argument);
    // One argument of varying length is enough to mark the result as varying, even if the result's
    // own format is fixed.
    if (!ignoresArgumentVariability() && argument->varyingLength != 0) anyVariable = 1;
    std::int32_t type = 0;
    std::int32_t length = 0;
    std::int32_t fixed = 0;
    void* format = nullptr;
    getArgumentFormat(n, argument, &type, &length, &fixed, &format);
    const int option = getArgumentConversionOption(n);
    // Converts from the argument's own type, encoding and length to the form getArgumentFormat
    // asked for. evaluate therefore reads converted values and not the raw argument.
    ProcessingDescriptor* value = vh_get_conversion_descriptor(
        argument->valueDescriptor, static_cast<std::int32_t>(argument->dataType),
        argument->encoding, static_cast<std::int32_t>(argument->length), type, format, length, -1,
        -1, fixed != 0 ? kConvertFixedLength : 0);
    (void)option;  // every argument's conversion takes the engine's one form
    vh_set_descriptor_name(value, argumentName(pattern, name, n));
    // Appended once per pass, so argument n lies at position n - 1, which readArgument relies on.
    argumentValues.append(value);
  }
  std::int32_t type = 0;
  std::int32_t length = 0;
  std::int32_t variable = 0;
  void* format = nullptr;
  // Asked again after the loop, when the run-time information of the arguments is available to the
  // implementation.
  getResultFormat(&type, &length, &variable, &format);
  if (variable != 0) length = getMaximumCharacterLength();
  // Must follow the loop: the decision to fold looks at argumentValues, and folding evaluates the
  // function, which reads them.
  ProcessingDescriptor* record = makeValueRecord();
  auto* encoding = static_cast<FieldEncodingDescriptor*>(format);
  FieldProcessingInfo* info = nullptr;
  // A folded value has a known length, so the record's own is used. A varying text that folds to 3
  // bytes gets length 3 here and not the maximum.
  if (record->kind == kDescConstant) {
    info = vh_new_field_processing_info(static_cast<uint32_t>(type),
                                        static_cast<uint32_t>(record->length), anyVariable, 0,
                                        nullptr, record, nullptr, encoding, nullptr, nullptr);
  } else {
    // The node's own record takes the processing length; a record the node handed on (its
    // argument's) keeps its own.
    if (record->kind == kDescFunctionValue && record->slot[0].pointer == this) {
      record->length = length;
    }
    // A varying format always marks the result as varying; a fixed one takes the mark from its
    // arguments.
    info = vh_new_field_processing_info(static_cast<uint32_t>(type), static_cast<uint32_t>(length),
                                        variable != 0 ? 1 : anyVariable, 0, nullptr, record,
                                        nullptr, encoding, nullptr, nullptr);
    if (variable != 0) info->fixedLength = 0;
  }
  (void)own;  // the function's operand is the caller's; its field record has none
  return info;
}

// Decides whether makeValueRecord folds the call. A function without arguments counts as constant,
// because nothing in the loop speaks against it.
bool VHFunctionNode::hasConstantArguments() {
  bool constant = true;
  for (std::int32_t i = 0; i < argumentValues.count(); ++i) {
    const ProcessingDescriptor* value = argumentValues[i];
    if (value->kind == kDescConstant) continue;
    // A nested function that was not folded itself still counts as constant if its own arguments
    // are, which is found by asking its node in turn.
    if (value->kind == kDescFunctionValue && vhfunction_node_of(value)->hasConstantArguments()) {
      continue;
    }
    constant = false;
  }
  return constant;
}

// Makes the record that stands for the function's value: a constant if the arguments are constant,
// else a record that refers to this node. The argument values must have been built before.
ProcessingDescriptor* VHFunctionNode::makeValueRecord() {
  ProcessingDescriptor* record = nullptr;
  if (hasConstantArguments()) {
    // Folded: evaluated once now, with the thread's current record pointed at the node buffer
    // (no bytes). The record's own data and length come back afterwards, so that whatever the
    // thread was doing with it goes on with its record.
    RecordInstance* current = nullptr;
    ValueEvaluationState* currentState = nullptr;
    recordinstance_get_current(&current, &currentState);
    RecordInstance local{};
    ValueEvaluationState localState;
    valueevaluationstate_init(&localState);
    // The thread's own record and state are used when there are any; otherwise the local ones
    // serve, which live only until the folding is done.
    RecordInstance* instance = current != nullptr ? current : &local;
    ValueEvaluationState* state = currentState != nullptr ? currentState : &localState;
    const char* savedData = instance->data;
    const std::int32_t savedLength = instance->length;
    instance->data = reinterpret_cast<const char*>(scratch);
    instance->length = 0;
    ValueResultFormat format = vh_empty_result_format();
    const unsigned char* value = nullptr;
    std::int32_t bitOffset = 0;
    std::int32_t length = 0;
    std::int32_t status = 0;
    // An evaluation can end in an exception. Data and length are restored before it is passed on,
    // or the thread's record would go on pointing at this node's scratch buffer.
    try {
      evaluate(instance, state, &value, &bitOffset, &length, &format, &status);
    } catch (...) {
      instance->data = savedData;
      instance->length = savedLength;
      throw;
    }
    instance->data = savedData;
    instance->length = savedLength;
    void* copy = nullptr;
    // The value may lie in the scratch buffer, which a later evaluation overwrites, so the
    // constant gets bytes of its own. An empty value has a null pointer and length 0.
    if (length > 0) {
      copy = vhgtmef(length);
      std::memcpy(copy, value, static_cast<size_t>(length));
    }
    record = vh_new_value_descriptor(copy, bitOffset, length);
    // The status is stored with the constant, so a call that folds to null stays null:
    // readArgument takes it from this same slot.
    record->slot[kConstSlotState].word = status;
    record->slot[kConstSlotScale].word = format.scale;
    record->dataType = getResultDataType();
    // The state now names the folded record as its value. If the thread has a state of its own,
    // this changes that one and not a copy.
    state->valueUnderEvaluation = record;
    state->valueLength = length;
    state->dataType = record->dataType;
  } else {
    record = vh_new_processing_descriptor(kDescFunctionValue);
    // vhfunction_node_of reads this slot to get back from the record to the node, so the node must
    // live as long as the record.
    record->slot[0].pointer = this;
    // The record needs procedures of its own because the node behind it must be cloned and
    // destroyed together with it; copying the record alone would leave two records sharing one
    // node.
    record->cloneProc = functionvalue_clone_record;
    record->deleteProc = functionvalue_release_record;
  }
  auto* nameRecord = static_cast<DescriptorName*>(vhgtmef(sizeof(DescriptorName)));
  nameRecord->length = static_cast<int32_t>(std::strlen(name));
  // Points at the name stored in the node and not at a copy, which is a further reason why the
  // node has to outlive the record.
  nameRecord->text = name;
  record->name = nameRecord;
  // The whole array is copied, and padText.length tells how many of its bytes form the space
  // character.
  std::memcpy(record->padText.bytes, spaceCharacter, sizeof spaceCharacter);
  record->padText.length = spaceLength;
  record->padByte = ' ';  // a text result shorter than its use is filled with blanks
  return record;
}

// ---- factory and engine entry points ----

VHFunctionNode* newFunctionNode(std::int32_t length, const char* text) {
  // Null is also the answer for an unknown name, so the caller has to test the result before using
  // it.
  if (text == nullptr || length <= 0) return nullptr;
  for (const FunctionRow& row : kFunctions) {
    if (!sameName(row.name, length, text)) continue;
    // A function whose node is not built gets a node of the base, which takes its arguments
    // and stops as not built when the task's checks or the run reach it.
    VHFunctionNode* node = row.make != nullptr ? row.make() : makeNode<VHFunctionNode>();
    // The spelling comes from the table and not from the task text, so messages show "LengthOf"
    // even if the task says "LENGTHOF".
    node->setName(row.name, static_cast<std::int32_t>(std::strlen(row.name)));
    node->minimumArguments = row.minimum;
    node->maximumArguments = row.maximum;
    return node;
  }
  return nullptr;
}

namespace {
constexpr std::uint32_t kSubcubeTestMark = 4;  // the flag IsSubcubeRecord gives its result
}  // namespace

int vhfunction_analyse_operand(ValueSpec* operand, const TextPosition* at,
                               FieldResolutionContext* context, ReferenceSet* references,
                               ValueAttributes* result) {
  // The cast is not checked, so the operand has to be one whose node is a function node; only a
  // null node is caught.
  auto* node = static_cast<VHFunctionNode*>(operand->node);
  if (node == nullptr) reportInternalError(__FILE__, __LINE__);
  std::int32_t flag = 0;
  node->analyseArguments(at, context, references, result, &flag);
  // A value that tests the subcube of its record is refused where the test has no meaning (a
  // key, a summarised field, a selection of a task that does not aggregate) with 2288.
  if ((result->flagWord & kSubcubeTestMark) != 0) result->usage |= kUsageSubcube;
  return flag;
}

// Builds a clone and leaves the task's own node without run-time values, so the same operand can
// be built several times, each time with its own buffer and argument records.
FieldProcessingInfo* vhfunction_build_operand(ProcessingContext* context, ValueSpec* operand) {
  const auto* node = static_cast<const VHFunctionNode*>(operand->node);
  if (node == nullptr) reportInternalError(__FILE__, __LINE__);
  VHFunctionNode* copy = node->clone();
  // Registered before the build, so the collector already owns the clone if building its arguments
  // ends in an exception.
  registerNode(copy);
  return copy->buildRuntimeArguments(context, operand);
}

// Never returns null: a null record, a record of another kind or an empty slot is an internal
// error, so callers use the node directly.
VHFunctionNode* vhfunction_node_of(const ProcessingDescriptor* record) {
  if (record == nullptr || record->kind != kDescFunctionValue || record->slot[0].pointer == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  return static_cast<VHFunctionNode*>(record->slot[0].pointer);
}

// Cloning the node also clones its argument values, so a nested function is copied down to its
// innermost arguments.
ProcessingDescriptor* functionvalue_clone_record(ProcessingDescriptor* record) {
  auto* copy = static_cast<ProcessingDescriptor*>(vhclonememoryfragment(record));
  VHFunctionNode* node = vhfunction_node_of(record)->clone();
  registerNode(node);
  // The copied fragment still refers to the source's node; without this step both records would
  // evaluate through the same scratch buffer.
  copy->slot[0].pointer = node;
  return copy;
}

void functionvalue_release_record(ProcessingDescriptor* record) {
  // Original records are left alone, since only clones are released through here. A null record is
  // accepted and ignored.
  if (record == nullptr || !vhclonedmemorymap_is_clone(record)) return;
  ObjectCollector* collector = runcontext_get_object_collector();
  // The node goes first because it is found through the record, which the next step frees.
  // Destroying the node in turn releases the argument values it cloned.
  if (collector != nullptr) collector->destroy(vhfunction_node_of(record));
  vhclonememoryfragment_free(record);
}
