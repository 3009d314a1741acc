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
#include <string>
#include <vector>

#include "common/DatabaseIo/BindFieldInformation.h"
#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/FunctionModuleParameterInfo.h"
#include "common/DatabaseIo/IOSqlStatement.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "common/Generic/Utilities/ColumnNumberPlaceholder.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/DefaultDateTimePattern.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {
const char kIOSqlStatementFunctionCallSource[] =
    "HalvornEngine/implementation/DatabaseIo/IOSqlStatement";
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

// A character constant for a date parameter: accepted when its text has exactly the date and
// time parts the parameter needs, in the default date-time forms ("0000-01-01", "00:00:00" or
// both, one blank apart); the field then takes the character date format of those parts.
bool acceptDateConstant(const ValueDescriptor& value, FieldInformation& field, int32_t parts) {
  // A column of an import table holds one text per row, each of which must be a date.
  int32_t rows = 0;
  const bool table = field.getRowCount(rows);
  static const unsigned char kNoRecord = 0;
  WorkBuffer work(nullptr, 0, 0xFFFFFFFFu);
  ValueSlice text{nullptr, 0};
  ValueExtractionInformation information{};
  std::vector<uint32_t> starts;
  if (table) information.context = &starts;
  if (value.extractValueGrowing(&kNoRecord, 65535, nullptr, work, text, information) !=
          ValueDescriptor::kFound ||
      text.data == nullptr) {
    return false;
  }
  if (!table) starts.assign(1, 1);
  if (starts.size() != static_cast<size_t>(table ? rows : 1)) {
    reportInternalError(kIOSqlStatementFunctionCallSource, 90);
  }
  for (size_t j = starts.size(); j-- > 0;) {
    const uint32_t start = starts[j] - 1;
    const uint32_t end = j + 1 < starts.size() ? starts[j + 1] - 1 : text.length;
    if (start > end || end > text.length) {
      reportInternalError(kIOSqlStatementFunctionCallSource, 93);
    }
    const std::string written = StringHelper::trimBlanks(
        std::string(reinterpret_cast<const char*>(text.data) + start, end - start));
    if (!hasExactDateTimeParts(written.data(), static_cast<int32_t>(written.size()), parts)) {
      return false;
    }
  }
  ValueFormat* made = nullptr;
  const char* typeText = nullptr;
  makeDateTimeFormat(parts, &made, &typeText);
  std::unique_ptr<ValueFormat> format(made);
  field.setValueFormat(*format);
  field.setFieldName(typeText);
  return true;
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
    if (parameterValues == nullptr) reportInternalError(kIOSqlStatementFunctionCallSource, 2180);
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
          if (!inner->isImportParameter())
            reportInternalError(kIOSqlStatementFunctionCallSource, 2235);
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
                                       node->getDottedPath(), m_functionName, 2);
      if (a == b && a != kDateType) continue;
      if (a == kDateType && b == kDateType) {
        if (m_parameterValues == nullptr || field.getValueId() == nullptr) {
          reportInternalError(kIOSqlStatementFunctionCallSource, 2262);
        }
        ValueDescriptor* value = m_parameterValues->getFieldValue(*field.getValueId());
        if (value == nullptr) reportInternalError(kIOSqlStatementFunctionCallSource, 2265);
        if (value->isConstant()) reportInternalError(kIOSqlStatementFunctionCallSource, 2266);
        const int needed = format->getDateTimeParts();
        const int carried = ValueFormat::getDateTimeParts(*field.getValueFormat());
        if ((needed & ~carried) != 0) {
          int32_t count = 0;
          findings.emplace_back(field.getRowCount(count) ? kMsgDateFieldsIncomplete
                                                          : kMsgDateFieldIncomplete,
                                node->getDottedPath(), 2);
        }
        continue;
      }
      if (b == kDateType && a == kCharacterType) {
        if (m_parameterValues == nullptr || field.getValueId() == nullptr) {
          reportInternalError(kIOSqlStatementFunctionCallSource, 2280);
        }
        ValueDescriptor* value = m_parameterValues->getFieldValue(*field.getValueId());
        if (value == nullptr) reportInternalError(kIOSqlStatementFunctionCallSource, 2283);
        if (!value->isConstant()) {
          findings.push_back(incompatible);
          continue;
        }
        if (acceptDateConstant(*value, field, format->getDateTimeParts())) continue;
        findings.push_back(incompatible);
        continue;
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
    if (node == nullptr || m_parameterValues == nullptr)
      reportInternalError(kIOSqlStatementFunctionCallSource, 2330);
    const int32_t index = node->getParameterIndex();
    if (index < 0 || index > tree->getIndexCount())
      reportInternalError(kIOSqlStatementFunctionCallSource, 2332);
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
