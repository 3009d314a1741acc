// The SAP parameter tree.
#include "common/DatabaseIo/SAP/SapFunctionModuleParameterInfo.h"

#include "common/DatabaseIo/SAP/SapCLIEnvironmentWithExceptions.h"
#include "common/DatabaseIo/SAP/SapColumnFormat.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"

namespace {
// Builds the tree of a function module's parameters from the SAP records: a root for the module,
// one node per top-level parameter and, below it, one per field at every depth. The tree
// constructor makes the first level and addChildren recurses for the rest. Direction, optional
// flag and return mark are settled at the parameter and handed down unchanged. Nodes keep pointers
// into the records, which belong to the function object, so isTable may be asked only while those
// records exist.
const char kSapFunctionModuleParameterInfoSource[] =
    "HalvornEngine/implementation/DatabaseIo/SAP/SapFunctionModuleParameterInfo";

// A missing text and a failed conversion both give an empty string, not an error, so a node's name
// can be empty.
std::string localText(const std::string* sap, SapCLIEnvironmentWithExceptions& environment) {
  std::string local;
  if (sap == nullptr || !environment.convertFromSapText(*sap, local)) local.clear();
  return local;
}

// The comparison is exact and respects case, unlike hasName.
bool isReturnType(const std::string& typeName) {
  return typeName == "BAPIRETURN" || typeName == "BAPIRETURN1" || typeName == "BAPIRET2";
}

// Appends the nodes of the records as children of parent, in order, with their own fields below.
void addChildren(SapFunctionModuleParameterInfo* parent,
                 const std::vector<SapFieldDescription>& records, const std::string& functionName,
                 const std::vector<std::string>& pathNames, int32_t direction, bool optional,
                 bool returnStructure, SapCLIEnvironmentWithExceptions& environment) {
  FunctionModuleParameterInfo* last = nullptr;
  for (const SapFieldDescription& record : records) {
    auto* node = new SapFunctionModuleParameterInfo(&record, functionName, pathNames, direction,
                                                    optional, returnStructure, environment);
    node->setParent(parent);
    // The first node hangs from the parent, each later one from its predecessor, which keeps the
    // record order.
    if (last == nullptr) {
      parent->setFirstChild(node);
    } else {
      last->setNextSibling(node);
    }
    last = node;
    // Copied per node so that siblings don't see each other's names. With parameter ORDER, field
    // ITEM and its field QTY, ITEM gets {ORDER} and QTY gets {ORDER, ITEM}.
    std::vector<std::string> below = pathNames;
    below.push_back(node->getName());
    addChildren(node, record.fields, functionName, below, direction, optional, returnStructure,
                environment);
  }
}
}  // namespace

SapFunctionModuleParameterInfo::SapFunctionModuleParameterInfo(const std::string& functionName)
    : name_(functionName) {}

SapFunctionModuleParameterInfo::SapFunctionModuleParameterInfo(
    const SapFieldDescription* record, const std::string& functionName,
    const std::vector<std::string>& pathNames, int32_t direction, bool optional,
    bool returnStructure, SapCLIEnvironmentWithExceptions& environment)
    : nodeNumber_(static_cast<int32_t>(record->nodeNumber)), direction_(direction),
      optional_(optional), returnStructure_(returnStructure),
      name_(localText(record->name, environment)),
      secondText_(localText(record->secondText, environment)), record_(record) {
  // The SAP text length goes before the value length; both are int32_t, so a swap would compile
  // unnoticed. Precision is passed as 0, decimals as the scale.
  auto* format = new SapColumnFormat(
      new SapDataType(record->typeCode, localText(record->typeName, environment)),
      record->sapTextLength, record->length, 0, record->decimals,
      environment.getSapTextEncoding());
  column_ = new ColumnInformation(name_, functionName, format, false);
  // The path holds the names above this node, not its own; a top-level parameter has an empty one.
  column_->getTexts() = pathNames;
}

SapFunctionModuleParameterInfo::~SapFunctionModuleParameterInfo() { delete column_; }

const ColumnInformation& SapFunctionModuleParameterInfo::getColumnInformation() const {
  if (column_ == nullptr) reportInternalError(kSapFunctionModuleParameterInfoSource, 96);
  return *column_;
}

bool SapFunctionModuleParameterInfo::hasName(const std::string& name) const {
  return StringHelper::compareIgnoringCase(name, name_) == 0;
}

bool SapFunctionModuleParameterInfo::isTable() const {
  return record_ != nullptr && record_->typeCode == sap::kTable;
}

SapFunctionModuleParameterInfoTree::SapFunctionModuleParameterInfoTree(
    const std::string& functionName, const std::vector<SapParameterDescription*>& parameters,
    int32_t count, SapCLIEnvironmentWithExceptions& environment)
    : FunctionModuleParameterInfoTree(count), functionName_(functionName) {
  auto* root = new SapFunctionModuleParameterInfo(functionName);
  setRootNode(root);
  FunctionModuleParameterInfo* last = nullptr;
  for (const SapParameterDescription* record : parameters) {
    int32_t direction = record->direction;
    // Tables parameters are treated as changing ones, so no node carries direction 7.
    if (direction == 7) {
      direction = 3;
    } else if (direction != 1 && direction != 2 && direction != 3) {
      reportInternalError(kSapFunctionModuleParameterInfoSource, 140);
    }
    // Tests the record's direction because the local one has already become 3. A table with
    // direction 7 and flag 0 is optional; one with direction 1 and flag 0 is not.
    const bool optional =
        record->optional != 0 || (record->typeCode == sap::kTable && record->direction == 7);
    // Decided by the parameter's own type: a BAPIRET2 structure nested in another type is not
    // marked.
    const bool returnStructure = isReturnType(localText(record->typeName, environment));
    auto* node = new SapFunctionModuleParameterInfo(record, functionName, {}, direction, optional,
                                                    returnStructure, environment);
    node->setParent(root);
    if (last == nullptr) {
      root->setFirstChild(node);
    } else {
      last->setNextSibling(node);
    }
    last = node;
    addChildren(node, record->fields, functionName, {node->getName()}, direction, optional,
                returnStructure, environment);
  }
}
