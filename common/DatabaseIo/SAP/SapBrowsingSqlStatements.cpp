// SAP browsing statements.
#include "common/DatabaseIo/SAP/SapBrowsingSqlStatements.h"

#include "common/DatabaseIo/SAP/SapSystemConnection.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace {
// Runs SAP function modules that describe functions, business objects and methods, and turns their
// rows into result objects. A statement builds a call, adds blank-padded import texts and the
// output fields, executes it and reads the rows as strings. The values of a row stand in the order
// of the addOutputField calls, so those calls and the row indexes must change together. Three
// statements do all this in doExecute; the one for method parameters spreads it over
// setObjectMethod, doExecute and readParameterInfo, to be called in that order.
const char kSapBrowsingSqlStatementsSource[] =
    "HalvornEngine/implementation/DatabaseIo/SAP/SapBrowsingSqlStatements";
constexpr int32_t kBrowseRows = 100;

// value := text, as a fixed character value of length in the locale's encoding (blank-padded).
void addText(SapReadSqlStatementHelper& call, const std::string& path, uint32_t length,
             const std::string& text) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateFixedChar(length, kEncodingLocal);
  std::unique_ptr<ValueFormat> format(creator->getValueFormat());
  // Cut first, then padded, so the value has exactly the length its format declares: for length
  // 30, a pattern of 5 characters gets 25 blanks, and one of 35 loses its last 5.
  std::string value = text.substr(0, length);
  value.resize(length, ' ');
  call.addImportParameter(path, *format, value);
}

std::unique_ptr<SapReadSqlStatementHelper> newCall(const std::string& module,
                                                   SapSystemConnection* connection) {
  return std::make_unique<SapReadSqlStatementHelper>(module, connection, kBrowseRows, true);
}
}  // namespace

void SapFindFunctionsSqlStatement::doExecute(MessageWriterInterface& writer) {
  std::vector<std::vector<std::string>> rows;
  // Reading is inside the try block as well, and results are added only after it. A failure
  // halfway through the rows therefore leaves no partial list.
  try {
    auto call = newCall("RFC_FUNCTION_SEARCH", getSapConnection());
    addText(*call, "FUNCNAME", 30, m_pattern);
    call->addOutputField("FUNCTIONS.FUNCNAME");
    call->addOutputField("FUNCTIONS.STEXT");
    call->execute(writer);
    call->readAllRows(writer, rows);
  } catch (const AbstractExceptionWithStatus&) {
    return;
  }
  for (const std::vector<std::string>& row : rows) {
    m_results.push_back(new FunctionDescription(row[0], row[1], "", ""));
  }
}

void SapFunctionListForObjectSqlStatement::doExecute(MessageWriterInterface& writer) {
  // The base class holds a general ObjectDescription, but the call needs the SAP internal name, so
  // an object of another type is an internal error.
  auto* object = dynamic_cast<SapObjectDescription*>(m_object);
  if (object == nullptr) reportInternalError(kSapBrowsingSqlStatementsSource, 60);
  auto call = newCall("SWO_QUERY_API_METHODS", getSapConnection());
  addText(*call, "OBJTYPE", 20, object->getInternalId());
  addText(*call, "WITH_IMPL_METHODS", 1, "X");
  addText(*call, "WITH_INTERNAL_API_METHODS", 1, "X");
  addText(*call, "WITH_TEXTS", 1, "X");
  for (const char* field : {"API_METHODS.FUNCTION", "API_METHODS.SHORTTEXT",
                            "API_METHODS.DESCRIPT", "API_METHODS.METHODNAME"}) {
    call->addOutputField(field);
  }
  call->execute(writer);
  std::vector<std::vector<std::string>> rows;
  call->readAllRows(writer, rows);
  for (const std::vector<std::string>& row : rows) {
    // A method without SHORTTEXT is described by its DESCRIPT text. The object's internal name and
    // METHODNAME go along, so the result still tells which method the module implements.
    m_results.push_back(new FunctionDescription(row[0], row[1].empty() ? row[2] : row[1],
                                                object->getInternalId(), row[3]));
  }
}

// Fetches the tree as flat rows; ID and PARENT are passed on as keys, from which the hierarchy can
// be put together.
void SapObjectTreeSqlStatement::doExecute(MessageWriterInterface& writer) {
  auto call = newCall("RPY_BOR_TREE_INIT", getSapConnection());
  addText(*call, "FILTER_OBJECT_TYPES.ALLOBJTYPS", 1, "X");
  addText(*call, "FILTER_MISCELLANEOUS.COMPHIER", 1, "X");
  for (const char* field : {"BOR_TREE.ID", "BOR_TREE.PARENT", "BOR_TREE.TYPE", "BOR_TREE.NAME",
                            "BOR_TREE.EXT_NAME", "BOR_TREE.SHORT_TEXT", "BOR_TREE.INT_ID"}) {
    call->addOutputField(field);
  }
  call->execute(writer);
  std::vector<std::vector<std::string>> rows;
  call->readAllRows(writer, rows);
  for (const std::vector<std::string>& row : rows) {
    const std::string& type = row[2];
    const std::string& shortText = row[5];
    // Type "0" gives object type 0, named by EXT_NAME or, if that is empty, by NAME, with the
    // short text kept apart. Other types give 1 and use the short text as the name, falling back
    // to NAME. A short text that serves as the name is not passed a second time.
    if (type != "0") {
      const bool named = !shortText.empty();
      m_results.push_back(new SapObjectDescription(row[0], row[1], 1,
                                                   named ? shortText : row[3],
                                                   named ? "" : shortText, row[6]));
    } else {
      m_results.push_back(new SapObjectDescription(row[0], row[1], 0,
                                                   row[4].empty() ? row[3] : row[4], shortText,
                                                   row[6]));
    }
  }
}

SapObjectMethodParameterInfo::SapObjectMethodParameterInfo(const std::string& name,
                                                           const std::string& direction,
                                                           const std::string& position)
    : name_(name), direction_(direction == "I" ? 1 : direction == "E" ? 2 : 3), position_(0) {
  // position_ is replaced only after a successful parse: "3" gives 3, while a text that is no
  // number keeps the 0 set above.
  long value = 0;
  if (StringHelper::parseLong(position, value, INT64_MIN, INT64_MAX)) position_ = value;
}

// The list owns its entries, so pointers from readParameterInfo and findParameter are valid only
// as long as the statement.
SapGetParametersOfObjectMethodSqlStatement::~SapGetParametersOfObjectMethodSqlStatement() {
  for (SapObjectMethodParameterInfo* parameter : parameters_) delete parameter;
}

void SapGetParametersOfObjectMethodSqlStatement::setObjectMethod(const std::string& objectType,
                                                                 const std::string& methodName) {
  // Assigning the new call destroys the one before it, with its parameters and output fields.
  call_ = newCall("SWO_QUERY_PARAMETERS", getSapConnection());
  // The length is the text's own size, so unlike the fixed widths of the other statements nothing
  // is cut or padded.
  addText(*call_, "OBJTYPE", static_cast<uint32_t>(objectType.size()), objectType);
  addText(*call_, "VERBTYPE", 1, "M");
  addText(*call_, "VERB", static_cast<uint32_t>(methodName.size()), methodName);
  call_->addOutputField("INFO.FUNCPNAME");
  call_->addOutputField("INFO.ELEMTYPE");
  call_->addOutputField("INFO.EDITORDER");
}

// Only starts the call; the rows stay with call_ until readParameterInfo fetches them.
void SapGetParametersOfObjectMethodSqlStatement::doExecute(MessageWriterInterface& writer) {
  if (call_ == nullptr) reportInternalError(kSapBrowsingSqlStatementsSource, 140);
  call_->execute(writer);
}

const std::vector<SapObjectMethodParameterInfo*>&
SapGetParametersOfObjectMethodSqlStatement::readParameterInfo(MessageWriterInterface& writer) {
  if (call_ == nullptr) reportInternalError(kSapBrowsingSqlStatementsSource, 147);
  std::vector<std::vector<std::string>> rows;
  call_->readAllRows(writer, rows);
  for (const std::vector<std::string>& row : rows) {
    parameters_.push_back(new SapObjectMethodParameterInfo(row[0], row[1], row[2]));
  }
  return parameters_;
}

// Searches what readParameterInfo has stored, so before that call nothing is found. The comparison
// is case-sensitive.
const SapObjectMethodParameterInfo* SapGetParametersOfObjectMethodSqlStatement::findParameter(
    const std::string& name) const {
  for (const SapObjectMethodParameterInfo* parameter : parameters_) {
    if (parameter->getName() == name) return parameter;
  }
  return nullptr;
}

// 0 stands both for an unknown name and for a parameter whose position text was no number;
// findParameter tells the two apart.
int64_t SapGetParametersOfObjectMethodSqlStatement::getParameterPosition(
    const std::string& name) const {
  const SapObjectMethodParameterInfo* parameter = findParameter(name);
  return parameter != nullptr ? parameter->getPosition() : 0;
}
