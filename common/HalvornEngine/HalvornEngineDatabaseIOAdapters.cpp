// Database inputs and outputs of the engine over read and write statements.
#include "common/HalvornEngine/HalvornEngineDatabaseIOAdapters.h"

#include <memory>
#include <typeinfo>
#include <vector>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/DatabaseConnection.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/DatabaseIo/TableID.h"
#include "common/DatabaseIo/WriteSqlStatement.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/ExceptionSubjectId.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/NotBuilt.h"
#include "common/HalvornEngine/HalvornEngineDatabaseDescriptions.h"
#include "common/HalvornEngine/HalvornEngineMessageWriter.h"
#include "common/HalvornEngine/HalvornEngineParameters.h"
#include "common/HalvornEngine/HalvornEngineStatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {

// Wraps one database-layer statement so that the engine can read from or write to a table, an SQL
// text or a function module. Initialisation picks the kind from the access type, lets the input or
// output subclass create the statement, and keeps it with the access's message subject in members
// shared by the later calls. It must therefore come before any other call. An input then takes the
// record layout, prepares and answers its descriptor, while an output takes commit settings at
// creation and a record handler later. Both turn the engine's field objects into the database
// layer's field information.
const char kHalvornEngineDatabaseIOAdaptersSource[] =
    "HalvornEngine/HalvornEngineDatabaseIOAdapters.cpp";
// These values select the branch in initialise; any other access type throws there before a
// statement exists.
constexpr int32_t kAccessTable = 0;
constexpr int32_t kAccessSql = 1;
constexpr int32_t kAccessFunction = 2;
// An output refuses the read disposition, and the update disposition makes initialise pass three
// column lists instead of one.
constexpr int32_t kDispositionRead = 0;
constexpr int32_t kDispositionUpdate = 3;

// Makes a null list and an empty one look the same to callers. The result is a reference to the
// caller's own list or to one shared empty list, so nothing is copied and the access must outlive
// its use.
const std::vector<std::string>& listOf(const std::vector<std::string>* list) {
  static const std::vector<std::string> none;
  return list != nullptr ? *list : none;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Table identifiers.

HalvornEngineDatabaseTableIDAdapter::HalvornEngineDatabaseTableIDAdapter(TableID* tableId)
    : tableId_(tableId) {
  if (tableId == nullptr) reportInternalError(kHalvornEngineDatabaseIOAdaptersSource, 44);
}

// The identifier was handed over at construction, so it must not be deleted elsewhere. Copying is
// disabled in the class, which keeps this the single delete.
HalvornEngineDatabaseTableIDAdapter::~HalvornEngineDatabaseTableIDAdapter() { delete tableId_; }

bool HalvornEngineDatabaseTableIDAdapter::equals(const HalvornEngineDatabaseTableID& other) const {
  const auto& adapter = dynamic_cast<const HalvornEngineDatabaseTableIDAdapter&>(other);
  if (tableId_ == nullptr || adapter.tableId_ == nullptr)
    reportInternalError(kHalvornEngineDatabaseIOAdaptersSource, 52);
  // Compares the identifiers by value, not by address, so two adapters made by separate getTableID
  // calls can still be equal.
  return *tableId_ == *adapter.tableId_;
}

// ---------------------------------------------------------------------------------------------
// The common part.

HalvornEngineDatabaseIOAdapter::~HalvornEngineDatabaseIOAdapter() {
  // A statement that was never made is the creation's failure, reported there: raising 1326
  // here would end the process from a destructor.
  if (m_sqlStatementPtr == nullptr) return;
  // Destructors are noexcept by default, so a status exception leaving this one would end the
  // process. Swallowing it also lets the delete below run after a failed close.
  try {
    m_sqlStatementPtr->close();
  } catch (const AbstractExceptionWithStatus&) {
  }
  delete m_sqlStatementPtr;
}

// Each branch casts the access to its own parameter class, creates the statement through a virtual
// method and then fills it. Because of those virtual calls this is a separate step after
// construction: in a base constructor the subclass versions would not be reached. Nothing is
// caught here, and a statement already stored is released by the destructor.
void HalvornEngineDatabaseIOAdapter::initialise(DatabaseConnection* connection,
                                                const HalvornEngineDatabaseAccessParams& access,
                                                ExceptionNotifier* notifier) {
  HalvornEngineMessageWriter writer(notifier);
  switch (access.getAccessType()) {
    case kAccessTable: {
      const auto& table = dynamic_cast<const HalvornEngineDatabaseTableAccessParams&>(access);
      // The pointer has to be stored before afterStatementCreated runs, because the output's
      // version fetches the statement from this member.
      m_sqlStatementPtr = createStatementForTableAccess(connection, access);
      afterStatementCreated(access, true);
      // Kept for the later calls that catch exceptions and report them against this subject. It is
      // not owned, so it must stay alive as long as the adapter uses it.
      subject_ = table.getTableNameSubjectID();
      const std::string tableName = table.getTableName();
      const std::vector<std::string>& columns = listOf(table.getColumnNames());
      // Without a column list, null or empty, the statement gets the table name alone, even for
      // the update disposition.
      if (columns.empty()) {
        m_sqlStatementPtr->setTableName(tableName);
      } else if (table.getDisposition() == kDispositionUpdate) {
        // The update list holds the WHENMATCHED UPDATE columns, the match list the columns
        // WHENNOTMATCHED INSERT names: each goes to the statement's list of that use.
        m_sqlStatementPtr->setTableNameAndColumnLists(
            tableName, columns, listOf(table.getUpdateColumnNames()),
            listOf(table.getMatchColumnNames()), writer);
      } else {
        m_sqlStatementPtr->setTableNameAndColumns(tableName, columns);
      }
      m_sqlStatementPtr->setSourceOrTargetNumber(table.getSourceOrTargetNumber());
      break;
    }
    case kAccessSql: {
      const auto& sql = dynamic_cast<const HalvornEngineDatabaseSQLAccessParams&>(access);
      m_sqlStatementPtr = createStatementForSQLAccess(connection);
      afterStatementCreated(access, false);
      subject_ = sql.getSqlTextSubjectID();
      m_sqlStatementPtr->setSqlText(sql.getSqlText());
      break;
    }
    case kAccessFunction: {
      const auto& function =
          dynamic_cast<const HalvornEngineDatabaseFunctionAccessParams&>(access);
      // No afterStatementCreated follows here: the output reports an internal error instead of
      // creating such a statement, and the input does not override that hook.
      m_sqlStatementPtr = createStatementForFunctionAccess(connection);
      subject_ = function.getFunctionNameSubjectID();
      std::vector<std::vector<std::string>> paths;
      std::vector<HalvornEngineField*> fields;
      bool given = false;
      const_cast<HalvornEngineDatabaseFunctionAccessParams&>(function).getImportParameters(
          paths, fields, given);
      // One entry is built per import field, in the order of the fields.
      std::vector<FieldInformation> informations;
      informations.reserve(fields.size());
      for (const HalvornEngineField* field : fields) {
        informations.push_back(makeFieldInformation(*field));
      }
      // The parameters to extract, as the statement's requested outputs ("A.B").
      std::vector<std::string> outputs;
      // A null list means that no outputs are requested by name, and the statement then receives
      // an empty vector.
      if (const auto* names = function.getExtractParameterNames(); names != nullptr) {
        for (const std::vector<std::string>& path : *names) {
          std::string dotted;
          // The dot is added only once the text is non-empty: for the path {"A", "B"} the first
          // pass gives "A" and the second appends ".B", making "A.B".
          for (const std::string& part : path) dotted += (dotted.empty() ? "" : ".") + part;
          outputs.push_back(dotted);
        }
      }
      const std::string name = function.getFunctionName();
      m_sqlStatementPtr->setFunctionName(name);
      m_sqlStatementPtr->setFunctionCall(name, paths, informations,
                                         function.getImportRecordDescriptor(),
                                         function.getParameterFileReader(), outputs, given);
      break;
    }
    default:
      throwRuntimeExceptionWithStatus(
          "false", kHalvornEngineDatabaseIOAdaptersSource,
          "HalvornEngineDatabaseIOAdapter::HalvornEngineDatabaseIOAdapter::3");
  }
  // Reached only after one of the three branches has stored a statement, since the default branch
  // throws.
  m_sqlStatementPtr->setTableNameForMessages(access.getName());
}

// Copies just the properties the field supplies and leaves the others as FieldInformation
// constructs them. It serves both record layouts and the import parameters of a function.
FieldInformation HalvornEngineDatabaseIOAdapter::makeFieldInformation(
    const HalvornEngineField& field) {
  FieldInformation information;
  std::string text;
  if (field.getNameInfo() != nullptr && field.getNameInfo()->getSubjectName(text)) {
    information.setColumnName(text);
  }
  // The same string is reused for the type name, so the column name is removed first.
  text.clear();
  if (field.getDataTypeInfo() != nullptr && field.getDataTypeInfo()->getSubjectName(text)) {
    information.setTypeText(text);
  }
  if (field.getValueId() != nullptr) information.setValueId(*field.getValueId());
  if (field.getValueFormat() != nullptr) information.setValueFormat(*field.getValueFormat());
  // The indicator's identifier and format are optional separately, so a field may set one without
  // the other. A field with no indicator has it cleared explicitly instead of being left at the
  // constructed state.
  if (field.hasNullIndicator()) {
    if (field.getNullIndicatorValueId() != nullptr) {
      information.setNullIndicatorId(*field.getNullIndicatorValueId());
    }
    if (field.getNullIndicatorFormat() != nullptr) {
      information.setNullIndicatorFormat(*field.getNullIndicatorFormat());
    }
  } else {
    information.clearNullIndicator();
  }
  information.setNullTypeField(field.isNullTypeField());
  // The initial zero is never passed on as a count: the row count is set only when the field says
  // it has one.
  int32_t rows = 0;
  if (field.getTableRowCount(rows)) information.setRowCount(rows);
  // The subject for messages comes from the type information, not the name, and is set even when
  // that pointer is null.
  information.setSubjectId(HalvornEngineStatusMessageSubjectID(field.getDataTypeInfo()));
  return information;
}

// Adds the fields in layout order, counting from 0, and hands the whole layout to the statement at
// once. The hook runs inside the try block, so for an input a status exception while preparing
// also ends as a reported failure and false, although the layout has already been set.
bool HalvornEngineDatabaseIOAdapter::setRecordLayout(const HalvornEngineRecordLayout& layout,
                                                     ExceptionNotifier* notifier) {
  try {
    RecordLayout recordLayout;
    for (int32_t i = 0; i < layout.getFieldCount(); ++i) {
      recordLayout.addField(makeFieldInformation(*layout.getField(i)));
    }
    m_sqlStatementPtr->setRecordLayout(recordLayout);
    afterRecordLayout(notifier);
    return true;
  } catch (const AbstractExceptionWithStatus& exception) {
    halvornengine_report_failure(exception, subject_, notifier, false);
    return false;
  }
}

HalvornEngineDatabaseTableID* HalvornEngineDatabaseIOAdapter::getTableID(
    ExceptionNotifier* notifier) {
  HalvornEngineMessageWriter writer(notifier);
  // The new adapter takes ownership of the identifier at once and treats a null one as an internal
  // error. Status exceptions are not caught here, so the caller must handle them.
  return new HalvornEngineDatabaseTableIDAdapter(m_sqlStatementPtr->createTableID(writer));
}

// ---------------------------------------------------------------------------------------------
// Inputs.

IOSqlStatement* HalvornEngineDatabaseInputAdapter::createStatementForTableAccess(
    DatabaseConnection* connection, const HalvornEngineDatabaseAccessParams& access) {
  const auto& table = dynamic_cast<const HalvornEngineDatabaseTableAccessParams&>(access);
  // Only table access can permit direct reading; the SQL and function variants pass false for this
  // argument.
  ReadSqlStatement* statement =
      connection->createStatementToRead(table.isDirectReadAllowed(), true);
  if (!(statement != nullptr)) {
    throwRuntimeExceptionWithStatus("m_sqlStatementPtr != NULL",
                                    kHalvornEngineDatabaseIOAdaptersSource,
                                    "createStatementForTableAccess");
  }
  return statement;
}

IOSqlStatement* HalvornEngineDatabaseInputAdapter::createStatementForSQLAccess(
    DatabaseConnection* connection) {
  // No access parameters reach this method, so direct reading is fixed to false. The text itself
  // is set afterwards by initialise.
  ReadSqlStatement* statement = connection->createStatementToRead(false, true);
  if (!(statement != nullptr)) {
    throwRuntimeExceptionWithStatus("m_sqlStatementPtr != NULL",
                                    kHalvornEngineDatabaseIOAdaptersSource,
                                    "createStatementForSQLAccess");
  }
  return statement;
}

IOSqlStatement* HalvornEngineDatabaseInputAdapter::createStatementForFunctionAccess(
    DatabaseConnection* connection) {
  ReadSqlStatement* statement = connection->createStatementToRead(false, true);
  if (statement == nullptr) reportInternalError(kHalvornEngineDatabaseIOAdaptersSource, 200);
  return statement;
}

void HalvornEngineDatabaseInputAdapter::afterRecordLayout(ExceptionNotifier* notifier) {
  HalvornEngineMessageWriter writer(notifier);
  ReadSqlStatement* statement = getReadSqlStatement();
  // The statement is prepared first and the descriptor made second; getRecordDescriptor later
  // hands out what this step created.
  statement->prepare(writer);
  statement->createRecordDescriptor();
}

ReadSqlStatement* HalvornEngineDatabaseInputAdapter::getReadSqlStatement() const {
  // A dynamic_cast of a null pointer gives null, so the single check below covers both a missing
  // statement and one of the wrong kind.
  auto* readSqlStatementPtr = dynamic_cast<ReadSqlStatement*>(m_sqlStatementPtr);
  if (!(readSqlStatementPtr != nullptr)) {
    throwRuntimeExceptionWithStatus("readSqlStatementPtr!=NULL",
                                    kHalvornEngineDatabaseIOAdaptersSource,
                                    "HalvornEngineDatabaseInputAdapter::getReadSqlStatement");
  }
  return readSqlStatementPtr;
}

// Describes the columns in three steps on the adapter's own statement, then gives the caller a
// separate array. Failures leave as exceptions before the output pointer is assigned, so a normal
// return is always true.
bool HalvornEngineDatabaseInputAdapter::describeColumns(
    const std::string* tableText, ExceptionNotifier* notifier,
    HalvornEngineDatabaseColumnDescriptionArray** columns, bool skipRefinement) {
  HalvornEngineMessageWriter writer(notifier);
  ReadSqlStatement* statement = getReadSqlStatement();
  // This changes the adapter's own statement, not a temporary one, so the name given by initialise
  // is replaced. A null text leaves the statement as it is.
  if (tableText != nullptr) statement->setTableName(*tableText);
  statement->describeColumns(writer);
  // Skipping leaves out only this arrangement of large object columns; the completion below runs
  // either way.
  if (!skipRefinement) statement->arrangeLargeObjectColumns(writer);
  const ColumnList& described = statement->completeColumnDescriptions(writer);
  std::vector<ColumnInformation> copies;
  copies.reserve(static_cast<size_t>(described.getColumnCount()));
  for (int32_t i = 0; i < described.getColumnCount(); ++i) {
    // The column list counts from 1 and the loop from 0: with three columns, i runs 0, 1, 2 and
    // columns 1, 2, 3 are read.
    copies.push_back(described.getColumnInformation(i + 1));
  }
  *columns = new HalvornEngineDatabaseColumnDescriptionArrayAdapter(copies);
  return true;
}

bool HalvornEngineDatabaseInputAdapter::getColumnDescriptions(
    ExceptionNotifier* notifier, HalvornEngineDatabaseColumnDescriptionArray** columns,
    bool skipRefinement) {
  // Status exceptions pass through to the caller here, unlike in getColumnDescriptionsForTable,
  // which reports them and answers false.
  return describeColumns(nullptr, notifier, columns, skipRefinement);
}

bool HalvornEngineDatabaseInputAdapter::getColumnDescriptionsForTable(
    const std::string& tableText, ExceptionNotifier* notifier,
    HalvornEngineDatabaseColumnDescriptionArray** columns, bool skipRefinement) {
  // On a status exception the caller gets false and its columns pointer is left unassigned, so it
  // must not be read or deleted unless it was initialised.
  try {
    return describeColumns(&tableText, notifier, columns, skipRefinement);
  } catch (const AbstractExceptionWithStatus& exception) {
    halvornengine_report_failure(exception, subject_, notifier, false);
    return false;
  }
}

RecordDescriptor* HalvornEngineDatabaseInputAdapter::getRecordDescriptor() {
  return getReadSqlStatement()->getRecordDescriptor();
}

// The answer is the statement's own result, and rows must not be null because it is dereferenced.
// Status exceptions pass on to the caller.
bool HalvornEngineDatabaseInputAdapter::getEstimatedRowCount(int64_t* rows,
                                                             ExceptionNotifier* notifier) {
  HalvornEngineMessageWriter writer(notifier);
  return getReadSqlStatement()->getEstimatedRowCount(*rows, writer);
}

// ---------------------------------------------------------------------------------------------
// Outputs.

IOSqlStatement* HalvornEngineDatabaseOutputAdapter::createStatementForTableAccess(
    DatabaseConnection* connection, const HalvornEngineDatabaseAccessParams& access) {
  const auto& table = dynamic_cast<const HalvornEngineDatabaseTableAccessParams&>(access);
  // Checked before the connection is asked for anything, so no write statement is ever requested
  // with the read disposition.
  if (table.getDisposition() == kDispositionRead)
    reportInternalError(kHalvornEngineDatabaseIOAdaptersSource, 281);
  WriteSqlStatement* statement =
      connection->createStatementToWrite(table.getLoadMethod(), table.getDisposition());
  if (statement == nullptr) reportInternalError(kHalvornEngineDatabaseIOAdaptersSource, 284);
  return statement;
}

IOSqlStatement* HalvornEngineDatabaseOutputAdapter::createStatementForSQLAccess(
    DatabaseConnection* connection) {
  // The load method and disposition are fixed here, whereas table access takes both from its
  // parameters.
  WriteSqlStatement* statement = connection->createStatementToWrite(0, 1);
  if (statement == nullptr) reportInternalError(kHalvornEngineDatabaseIOAdaptersSource, 291);
  return statement;
}

IOSqlStatement* HalvornEngineDatabaseOutputAdapter::createStatementForFunctionAccess(
    DatabaseConnection*) {
  // A function module is never a target.
  reportInternalError(kHalvornEngineDatabaseIOAdaptersSource, 297);
}

void HalvornEngineDatabaseOutputAdapter::afterStatementCreated(
    const HalvornEngineDatabaseAccessParams& access, bool tableAccess) {
  // Works only because initialise has already stored the statement; otherwise this call would
  // throw.
  WriteSqlStatement* statement = getWriteSqlStatement();
  statement->setAbortIfError(access.isAbortIfError());
  // Commit option 1: the load stops at its first refused record and what it wrote since the
  // last commit is rolled back.
  const int32_t option = access.isAbortIfError() ? 1 : 0;
  const HalvornEngineCommitInterval* interval = access.getCommitInterval();
  // Without an interval, kind and count are both 0 but the abort option still counts: an access
  // that aborts on error gives (0, 0, 1), one that does not gives (0, 0, 0).
  if (interval != nullptr) {
    statement->setCommitMode(interval->commitKind, interval->recordCount, option);
  } else {
    statement->setCommitMode(0, 0, option);
  }
  // The flag guards the cast: initialise passes true only from the branch that has already cast
  // the same access to table parameters.
  if (tableAccess) {
    const auto& table = dynamic_cast<const HalvornEngineDatabaseTableAccessParams&>(access);
    statement->setDbmsSettings(table.getTeradataOptions());
  }
}

WriteSqlStatement* HalvornEngineDatabaseOutputAdapter::getWriteSqlStatement() const {
  auto* writeSqlStatementPtr = dynamic_cast<WriteSqlStatement*>(m_sqlStatementPtr);
  if (!(writeSqlStatementPtr != nullptr)) {
    throwRuntimeExceptionWithStatus("writeSqlStatementPtr!=NULL",
                                    kHalvornEngineDatabaseIOAdaptersSource,
                                    "HalvornEngineDatabaseOutputAdapter::getWriteSqlStatement");
  }
  return writeSqlStatementPtr;
}

void HalvornEngineDatabaseOutputAdapter::setRecordHandler(void* handler) {
  // Kept so that getRecordHandler can return the same pointer; the adapter never deletes it.
  recordHandler_ = handler;
  // The handler is the descriptor of the records the engine writes: the statement binds their
  // values through it.
  WriteSqlStatement* statement = getWriteSqlStatement();
  statement->setRecordHandler(handler);
  // A cast from void* is not checked at run time, so the caller must pass a pointer that was a
  // RecordDescriptor pointer when it was converted.
  statement->setRecordDescriptor(static_cast<RecordDescriptor*>(handler));
}

bool HalvornEngineDatabaseOutputAdapter::checkSqlText(ExceptionNotifier* notifier) {
  try {
    HalvornEngineMessageWriter writer(notifier);
    getWriteSqlStatement()->checkSqlText(writer);
    return true;
  } catch (const AbstractExceptionWithStatus& exception) {
    halvornengine_report_failure(exception, nullptr, notifier, false);
    return false;
  }
}

bool HalvornEngineDatabaseOutputAdapter::executeStatement(bool value,
                                                          ExceptionNotifier* notifier) {
  // The writer and the statement lookup are inside the try block too, so a status exception from
  // any of these steps is reported against the access's subject and answered with false.
  try {
    HalvornEngineMessageWriter writer(notifier);
    getWriteSqlStatement()->executeWithOption(value, writer);
    return true;
  } catch (const AbstractExceptionWithStatus& exception) {
    halvornengine_report_failure(exception, subject_, notifier, false);
    return false;
  }
}
