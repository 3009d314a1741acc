// Function nodes and the function factory; see VHFunctionNode.h.
#include "engine/modules/VHFunctionNode.h"

#include <cctype>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"

namespace {

// Turns a function name from a task text into a node the parser can fill. A linear search of a
// constant table finds the row, whose canonical name and argument limits are copied into a node
// from the permanent area; the caller then appends operands one by one. A limit of -1 marks a
// known function without a node, so creating it succeeds and asking for its limits raises the
// error. Internal nodes skip the table and take exactly one argument.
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
    {"ToNumber", -1, -1},
    {"DateLastDay", -1, -1},
    {"DatePart", -1, -1},
    {"DateDiff", -1, -1},
    {"DateAdd", -1, -1},
    {"IsValidDate", 1, 1},
    {"Substring", -1, -1},
    {"ToChar", -1, -1},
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
    {"ToText", -1, -1},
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

// Compares lengths first because text has no terminator: "pad(" with length 3 matches Pad. The
// unsigned char casts keep toupper defined for bytes above 127.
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

}  // namespace

std::int32_t VHFunctionNode::getMinimumArgumentCount() const {
  if (minimumArguments < 0) vh_raise_not_built();
  return minimumArguments;
}

std::int32_t VHFunctionNode::getMaximumArgumentCount() const {
  if (maximumArguments < 0) vh_raise_not_built();
  return maximumArguments;
}

// Appends through lastArgument, so call order is kept without walking the list. An empty list is
// recognised by a null lastArgument, which newFunctionNode does not set; it relies on the area
// handing out zeroed memory.
void VHFunctionNode::addArgument(ValueSpec* operand) {
  auto* cell = static_cast<VHFunctionArgument*>(vhgtmps(sizeof(VHFunctionArgument)));
  cell->operand = operand;
  cell->next = nullptr;
  if (lastArgument == nullptr) arguments = cell;
  else lastArgument->next = cell;
  lastArgument = cell;
  ++argumentCount;
}

VHFunctionNode* newFunctionNode(std::int32_t length, const char* text) {
  if (text == nullptr || length <= 0) return nullptr;
  for (const FunctionRow& row : kFunctions) {
    if (!sameName(row.name, length, text)) continue;
    auto* node = static_cast<VHFunctionNode*>(vhgtmps(sizeof(VHFunctionNode)));
    // Stores the table's spelling, so "lengthof" becomes LengthOf. At most 39 characters are
    // copied, leaving the last byte for the terminator.
    std::strncpy(node->name, row.name, sizeof node->name - 1);
    node->minimumArguments = row.minimum;
    node->maximumArguments = row.maximum;
    return node;
  }
  return nullptr;
}

VHFunctionNode* vhfunction_new_internal(std::int32_t kind, const char* name) {
  auto* node = static_cast<VHFunctionNode*>(vhgtmps(sizeof(VHFunctionNode)));
  std::strncpy(node->name, name, sizeof node->name - 1);
  node->minimumArguments = 1;
  node->maximumArguments = 1;
  // A nonzero kind sets the node apart from language functions; internalWords and the internal
  // pointers are left to the caller.
  node->internalKind = kind;
  return node;
}
