// Parameter nodes of function modules and the engine's copy of their properties.
#include "common/DatabaseIo/FunctionModuleParameterInfo.h"

#include <memory>
#include <vector>

#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/DatabaseDataType.h"
#include "common/DatabaseIo/SapBrowsingTypes.h"
#include "common/Generic/Utilities/SiblingChain.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/ValueHandling/ValueFormat.h"

// Deletes parameter trees, names a node by its path and copies a tree into plain property nodes.
// Deletion and copying both treat siblings in a loop and go down only through the first child. The
// copy runs from functionparameters_copy_properties into copyChildren, which calls propertiesOf
// for each node, sets the links and then descends. Nothing in the copy points back into the tree,
// as the value formats are cloned.
FunctionModuleParameterInfo::~FunctionModuleParameterInfo() {
  // A function module may have many parameters: its siblings are deleted one after another.
  FunctionModuleParameterInfo* sibling = nextSibling_;
  // The link is cleared before the chain is deleted, so this node no longer refers to siblings
  // that are going away.
  nextSibling_ = nullptr;
  deleteSiblingChain(sibling, &FunctionModuleParameterInfo::nextSibling_);
  delete firstChild_;
}

// For a parameter P under the function module F, with a field Q, the path of Q is "P.Q". Called on
// F itself it gives "F", because the root is left out only when the walk reaches it from below.
std::string FunctionModuleParameterInfo::getDottedPath() const {
  std::vector<std::string> names;
  for (const FunctionModuleParameterInfo* node = this; node != nullptr; node = node->parent_) {
    // The root is the function module itself, not part of a parameter's path.
    if (node->parent_ == nullptr && node != this) break;
    // The walk goes upwards, so each name goes to the front to put the outermost one first.
    names.insert(names.begin(), node->getName());
  }
  return StringHelper::join(names, ".");
}

namespace {

// The properties of one node, without links.
FunctionModuleParameterProperties* propertiesOf(const FunctionModuleParameterInfo& node) {
  auto* properties = new FunctionModuleParameterProperties();
  const ColumnInformation& column = node.getColumnInformation();
  properties->name = node.getName();
  properties->texts = column.getTexts();
  properties->secondText = node.getDescription();
  properties->direction = node.getDirection();
  properties->nullable = column.isNullable();
  // A column without a format leaves the type, length and encoding properties as the new node was
  // constructed.
  if (ColumnFormat* format = column.getColumnFormat()) {
    if (const DatabaseDataType* type = format->getDataType()) {
      properties->typeName = type->getTypeName();
    }
    if (format->hasValueFormat()) {
      const ValueFormat* value = format->getValueFormat();
      properties->valueType = getValueType(*value);
      // The clone lets the copy outlive the parameter tree.
      properties->valueFormat.reset(static_cast<ValueFormat*>(value->clone()));
    }
    // Length, precision and scale are copied only when the format has them; otherwise the node
    // keeps its initial values.
    if (format->hasLength()) properties->length = format->getLength();
    if (format->hasPrecision()) properties->precision = format->getPrecision();
    if (format->hasScale()) properties->scale = format->getScale();
    properties->dateTimePartsMask = format->getDateTimeParts();
    properties->columnEncoding = format->getCharacterEncoding();
  }
  properties->table = node.isTable();
  properties->returnStructure = node.isReturnStructure();
  properties->optional = node.isOptional();
  return properties;
}

// Copies the children of node under copy, in their order, and their subtrees.
void copyChildren(const FunctionModuleParameterInfo& node, FunctionModuleParameterProperties* copy) {
  // The first child hangs from copy and each later one from the sibling before it: children A, B,
  // C give copy to A, A to B, B to C. Recursion is as deep as the nesting, not as long as the
  // parameter list.
  FunctionModuleParameterProperties* previous = nullptr;
  for (const FunctionModuleParameterInfo* child = node.getFirstChild(); child != nullptr;
       child = child->getNextSibling()) {
    FunctionModuleParameterProperties* made = propertiesOf(*child);
    if (previous == nullptr) {
      copy->firstChild = made;
    } else {
      previous->nextSibling = made;
    }
    previous = made;
    copyChildren(*child, made);
  }
}

}  // namespace

FunctionModuleParameterProperties* functionparameters_copy_properties(
    const FunctionModuleParameterInfoTree& tree) {
  // The result is never null: a tree without a root gives a single node without children. The
  // properties of the tree's own root are not copied.
  auto* root = new FunctionModuleParameterProperties();
  if (tree.getRoot() != nullptr) copyChildren(*tree.getRoot(), root);
  return root;
}
