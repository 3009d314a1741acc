// The parameters of a function-module call: where each field of the parameter-value record goes
// in the module's parameter tree, the checks of the fields against the tree (all findings in
// one error) and one bind field per parameter field for the DBMS layer to move the values into
// the call.
//
// A field's path is matched with the module's name in front. A path ending in a column-number
// name ("###ColumnNumber###" n "###") names the n-th leaf, counted from 0, of the import table
// the rest of the path names.
#include <memory>
#include <set>

#include "common/DatabaseIo/BindFieldInformation.h"
#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/FunctionModuleParameterInfo.h"
#include "common/DatabaseIo/IOSqlStatement.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "common/Generic/Utilities/ColumnNumberPlaceholder.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/NotBuilt.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {
const char kSource[] = "HalvornEngine/implementation/DatabaseIo/IOSqlStatement";
constexpr int kMsgRequiredImportMissing = 2760;  // a required import parameter has no value
constexpr int kMsgNotAParameter = 2761;          // not a parameter of the function module
constexpr int kMsgIncompatibleType = 2762;       // a value of this type cannot be assigned
constexpr int kMsgDateFieldIncomplete = 2870;    // a date/time field misses components
constexpr int kMsgDateFieldsIncomplete = 2872;   // date/time fields miss components
constexpr int kMsgColumnOfNestedTable = 2919;    // a column of a table in a table
constexpr int kMsgTableWithNestedTables = 2921;  // an import table that holds tables
constexpr int kMsgTooManyTableValues = 2922;     // more values than the table has columns

constexpr int kCharacterType = 1;
constexpr int kDateType = 3;
constexpr int kRawType = 5;

using Node = FunctionModuleParameterInfo;

// The node a full path names, and the table when the path ends in a column number.
void findParameter(const FunctionModuleParameterInfoTree* tree, std::vector<std::string> path,
                   Node*& node, Node*& table) {
  node = nullptr;
  table = nullptr;
  if (tree == nullptr) return;
  long column = 0;
  if (path.size() > 1 && parse_column_number_placeholder(path.back(), column)) {
    path.pop_back();
    table = tree->findNode(path);
    if (table == nullptr) return;
    PreOrderTreeIterator<Node> walk;
    walk.reset(table);
    long leaves = 0;
    while (walk.next()) {
      Node* current = nullptr;
      int32_t depth = 0;
      walk.getCurrent(current, depth);
      if (current->getFirstChild() != nullptr) continue;
      if (++leaves > column) {
        node = current;
        return;
      }
    }
    return;
  }
  node = tree->findNode(path);
}

// The parameter column's parent names and its own name text, joined with dots.
std::string columnPath(const ColumnInformation& column) {
  std::vector<std::string> names = column.getTexts();
  names.push_back(column.getTableText());
  return StringHelper::join(names, ".");
}
}  // namespace

void IOSqlStatement::setFunctionCall(const std::string& functionName,
                                     const std::vector<std::vector<std::string>>& parameterPaths,
                                     const std::vector<FieldInformation>& parameterFields,
                                     const RecordDescriptor* parameterValues, void* context,
                                     const std::vector<std::string>& requestedOutputs,
                                     bool check) {
  m_functionName = functionName;
  m_checkParameters = check;
  if (check) {
    m_parameterPaths = parameterPaths;
    m_parameterFields = parameterFields;
    if (parameterValues == nullptr) reportInternalError(kSource, 2180);
    delete m_parameterValues;
    m_parameterValues = dynamic_cast<RecordDescriptor*>(parameterValues->clone());
    m_parameterContext = context;
  }
  m_requestedOutputs = requestedOutputs;
}

void IOSqlStatement::checkFunctionParameters(FunctionModuleParameterInfoTree* tree) {
  std::vector<StatusMessage> findings;
  std::set<const Node*> checkedTables;
  for (size_t i = 0; i < m_parameterPaths.size() && i < m_parameterFields.size(); ++i) {
    FieldInformation& field = m_parameterFields[i];
    std::vector<std::string> path{m_functionName};
    path.insert(path.end(), m_parameterPaths[i].begin(), m_parameterPaths[i].end());
    Node* node = nullptr;
    Node* table = nullptr;
    findParameter(tree, path, node, table);
    if (node != nullptr && node->isImportParameter()) {
      node->setMapped(1);
      if (table != nullptr && checkedTables.insert(table).second) {
        // Every node inside an import table takes values as the table does.
        PreOrderTreeIterator<Node> walk;
        walk.reset(table);
        walk.next();  // the table itself
        while (walk.next()) {
          Node* inner = nullptr;
          int32_t depth = 0;
          walk.getCurrent(inner, depth);
          if (!inner->isImportParameter()) reportInternalError(kSource, 2235);
          if (inner->isTable()) {
            findings.emplace_back(kMsgTableWithNestedTables, table->getDottedPath(), 2);
            break;
          }
        }
        for (Node* up = table->getParent(); up != nullptr; up = up->getParent()) {
          if (up->isTable()) {
            findings.emplace_back(kMsgColumnOfNestedTable, table->getDottedPath(), 2);
            break;
          }
        }
      }
      // The value's type against the parameter's.
      const ColumnInformation& column = node->getColumnInformation();
      const int a = field.getValueFormat() != nullptr ? getValueType(*field.getValueFormat()) : 0;
      ColumnFormat* format = column.getColumnFormat();
      const int b = format != nullptr ? format->getValueType() : 0;
      const StatusMessage incompatible(kMsgIncompatibleType, field.getFieldName(),
                                       column.getTableText(), m_functionName, 2);
      if (a == b && a != kDateType) continue;
      if (a == kDateType && b == kDateType) {
        if (m_parameterValues == nullptr || field.getValueId() == nullptr) {
          reportInternalError(kSource, 2262);
        }
        ValueDescriptor* value = m_parameterValues->getFieldValue(*field.getValueId());
        if (value == nullptr) reportInternalError(kSource, 2265);
        if (value->isConstant()) reportInternalError(kSource, 2266);
        const int needed = format->getDateTimeParts();
        const int carried = ValueFormat::getDateTimeParts(*field.getValueFormat());
        if ((needed & ~carried) != 0) {
          int32_t count = 0;
          findings.emplace_back(field.getAttribute(count) ? kMsgDateFieldsIncomplete
                                                          : kMsgDateFieldIncomplete,
                                columnPath(column), 2);
        }
        continue;
      }
      if (b == kDateType && a == kCharacterType) {
        if (m_parameterValues == nullptr || field.getValueId() == nullptr) {
          reportInternalError(kSource, 2280);
        }
        ValueDescriptor* value = m_parameterValues->getFieldValue(*field.getValueId());
        if (value == nullptr) reportInternalError(kSource, 2283);
        if (!value->isConstant()) {
          findings.push_back(incompatible);
          continue;
        }
        // Recognising the date and time parts written in a constant's text needs the value
        // layer's date parsing of texts.
        notbuilt_stop("not built: character constants as values of date parameters of function "
                      "modules");
      }
      if (a == kCharacterType && b == kRawType) continue;
      findings.push_back(incompatible);
      continue;
    }
    if (table != nullptr) {
      findings.emplace_back(kMsgTooManyTableValues, field.getColumnName(), m_functionName, 2);
    } else {
      findings.emplace_back(kMsgNotAParameter, field.getColumnName(), m_functionName, 2);
    }
  }
  if (tree != nullptr && tree->getRoot() != nullptr) {
    PreOrderTreeIterator<Node> walk;
    walk.reset(tree->getRoot());
    while (walk.next()) {
      Node* node = nullptr;
      int32_t depth = 0;
      walk.getCurrent(node, depth);
      if (node == tree->getRoot()) continue;
      if (node->isImportParameter() && node->getFirstChild() == nullptr && !node->isOptional() &&
          node->getMapped() == 0) {
        findings.emplace_back(kMsgRequiredImportMissing, node->getDottedPath(), m_functionName,
                              2);
      }
    }
  }
  throwCollectedMessages(findings);
}

void IOSqlStatement::bindFunctionParameters(FunctionModuleParameterInfoTree* tree,
                                            MessageWriterInterface& writer) {
  if (tree == nullptr) return;
  for (BindFieldInformation* field : m_parameterBindFieldInformation) delete field;
  m_parameterBindFieldInformation.assign(static_cast<size_t>(tree->getIndexCount()) + 1, nullptr);
  for (size_t i = 0; i < m_parameterPaths.size() && i < m_parameterFields.size(); ++i) {
    std::vector<std::string> path{m_functionName};
    path.insert(path.end(), m_parameterPaths[i].begin(), m_parameterPaths[i].end());
    Node* node = nullptr;
    Node* table = nullptr;
    findParameter(tree, path, node, table);
    if (node == nullptr || m_parameterValues == nullptr) reportInternalError(kSource, 2330);
    const int32_t index = node->getParameterIndex();
    if (index < 0 || index > tree->getIndexCount()) reportInternalError(kSource, 2332);
    BindFieldInformation* bindField = newBindFieldInformation();
    delete m_parameterBindFieldInformation[static_cast<size_t>(index)];
    m_parameterBindFieldInformation[static_cast<size_t>(index)] = bindField;
    bindField->setColumnNumber(static_cast<int32_t>(i + 1));
    bindField->setTableText(m_functionName);
    bindField->setUpForWriteFromRecord(m_parameterFields[i], *m_parameterValues,
                                       node->getColumnInformation(), false);
    if (const StatusMessage* message = bindField->getMessage()) {
      if (message->getSeverity() == 2) throw ExceptionWithStatus(*message);
      writer.writeMessage(*message);
    }
  }
}
