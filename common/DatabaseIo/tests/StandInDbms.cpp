// The stand-in DBMS of the database layer's tests.
#include "common/DatabaseIo/tests/StandInDbms.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/ColumnTypeDescription.h"
#include "common/DatabaseIo/DatabaseDriverInformation.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace standin {

namespace TALVANE_UNITY_ID {

const char kSource[] = "DatabaseIo/tests/StandInDbms";

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct TypeSpec {
  const char* name;
  int32_t code;
  bool length;
  bool precision;
  bool scale;
  int32_t valueType;
};

const TypeSpec kTypes[] = {
    {"CHAR()", 96, true, false, false, 1},     {"VARCHAR()", 12, true, false, false, 1},
    {"VARCHAR2()", 1, true, false, false, 1},  {"VARCHAR2", 1, true, false, false, 1},
    {"NUMBER()", 2, false, true, true, 2},     {"INTEGER", 4, false, false, false, 2},
    {"DATE", 12, true, false, false, 3},       {"BITS()", 14, true, false, false, 4},
    {"RAW()", 23, true, false, false, 5},      {"BLOB", 113, false, false, false, 6},
    {"TIMESTAMP () WITH TIME ZONE", 181, false, true, false, 3},
    {"UNSUPPORTED", 999, true, false, false, 0},
};

const TypeSpec& typeOf(const std::string& name) {
  for (const TypeSpec& spec : kTypes) {
    if (name == spec.name) return spec;
  }
  reportInternalError(kSource, __LINE__);
}

ValueFormat* fixedChar(uint32_t length, int encoding) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateFixedChar(length, static_cast<EncodingEnum>(encoding));
  return creator->getValueFormat();
}

ValueFormat* fixedRaw(uint32_t length) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateFixedRaw(length);
  return creator->getValueFormat();
}

}  // namespace TALVANE_UNITY_ID

using namespace TALVANE_UNITY_ID;

RecordingMessageWriter::RecordingMessageWriter() : start_(now()) {}

void RecordingMessageWriter::writeMessage(const StatusMessage& message) {
  std::lock_guard<std::mutex> guard(mutex_);
  messages_.push_back(
      {message.getMessageId(), message.getArguments(), message.getSeverity(), now() - start_});
}

std::vector<WrittenMessage> RecordingMessageWriter::messages() {
  std::lock_guard<std::mutex> guard(mutex_);
  return messages_;
}

bool RecordingMessageWriter::waitFor(int id, double seconds) {
  const double end = now() + seconds;
  while (now() < end) {
    for (const WrittenMessage& message : messages()) {
      if (message.id == id) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

DataType::DataType(const std::string& name, bool attributesKnown)
    : DatabaseDataType(typeOf(name).code, name) {
  valueType_ = typeOf(name).valueType;
  if (attributesKnown) revealAttributes();
}

void DataType::revealAttributes() {
  const TypeSpec& spec = typeOf(getTypeName());
  hasLength_ = spec.length;
  hasPrecision_ = spec.precision;
  hasScale_ = spec.scale;
}

ColumnFormatOf::ColumnFormatOf(const std::string& typeName, int32_t length, int32_t precision,
                               int32_t scale, bool locale)
    : ColumnFormat(new DataType(typeName), length, precision, scale, -1, -1, false, -1),
      locale_(locale) {}

ColumnFormatOf::ColumnFormatOf(const std::string& typeName)
    : ColumnFormat(new DataType(typeName, false), -1, -1, -1, -1, -1, false, -1), locale_(false) {
  static_cast<DataType*>(const_cast<DatabaseDataType*>(getDataType()))->revealAttributes();
}

int32_t ColumnFormatOf::getValueType() const {
  return static_cast<const DataType*>(getDataType())->getValueType();
}

ValueFormat* ColumnFormatOf::createValueFormat() {
  ++createCalls_;
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  const uint32_t length = getLength() < 0 ? 0 : static_cast<uint32_t>(getLength());
  switch (getValueType()) {
    case 1:
    case 3:
      creator->designateFixedChar(length, static_cast<EncodingEnum>(locale_ ? 7 : 9));
      break;
    case 2:
      creator->designateBinaryFloat(8);
      break;
    case 4:
      creator->designateBit(length);
      break;
    case 5:
      creator->designateFixedRaw(length);
      break;
    default:
      return nullptr;
  }
  return creator->getValueFormat();
}

ReadStatement::ReadStatement(Connection* connection, bool ownsConnection) : standIn_(connection) {
  setConnection(connection, ownsConnection);
}

void ReadStatement::doExecute(MessageWriterInterface& writer) {
  auto found = standIn_->results().find(sqlText_);
  if (found == standIn_->results().end()) {
    throw ExceptionWithStatus(StatusMessage(1958, sqlText_, 2));
  }
  standIn_->executed().push_back(sqlText_);
  result_ = &found->second;
  nextRow_ = 0;
  layout_ = RecordLayout();
  for (const Result::Column& column : result_->columns) {
    FieldInformation field;
    const ColumnValueId id(column.name);
    field.setValueId(id);
    field.setColumnName(column.name);
    std::unique_ptr<ValueFormat> format(fixedChar(column.length, 9));
    field.setValueFormat(*format);
    if (column.nullable) {
      field.setNullIndicatorId(ColumnValueNullIndicatorId(id));
      std::unique_ptr<ValueFormat> indicator(fixedRaw(1));
      field.setNullIndicatorFormat(*indicator);
    } else {
      field.clearNullIndicator();
    }
    layout_.addField(field);
  }
}

void ReadStatement::readIntoBuffer(unsigned char* area, uint32_t size, uint32_t& bytesUsed,
                                   uint32_t& records, MessageWriterInterface& writer) {
  bytesUsed = 0;
  records = 0;
  while (result_ != nullptr && nextRow_ < result_->rows.size()) {
    uint32_t rowLength = 0;
    for (const Result::Column& column : result_->columns) {
      rowLength += column.length + (column.nullable ? 1 : 0);
    }
    if (bytesUsed + rowLength > size) break;
    unsigned char* position = area + bytesUsed;
    const std::vector<std::string>& row = result_->rows[nextRow_];
    for (size_t c = 0; c < result_->columns.size(); ++c) {
      const Result::Column& column = result_->columns[c];
      if (column.nullable) *position++ = 0;
      memset(position, ' ', column.length);
      memcpy(position, row[c].data(), std::min<size_t>(row[c].size(), column.length));
      position += column.length;
    }
    bytesUsed += rowLength;
    ++records;
    ++nextRow_;
  }
}

CreateTableStatement::CreateTableStatement(Connection* connection) {
  setConnection(connection, false);
}

void CreateTableStatement::doExecute(MessageWriterInterface& writer) {
  static_cast<Connection*>(getConnection())->executed().push_back(getSqlText());
}

BlockingStatement::BlockingStatement(Connection* connection, const std::string& tableName,
                                     std::function<void()> call)
    : tableName_(tableName), call_(std::move(call)) {
  setConnection(connection, false);
}

void BlockingStatement::doExecute(MessageWriterInterface& writer) {
  ++runs_;
  if (failures_ > 0) {
    --failures_;
    throw ExceptionWithStatus(StatusMessage(9999, tableName_, 2));
  }
  startExecutionTimer(writer);
  call_();
  stopExecutionTimer();
}

void BlockingStatement::reportBlockedOperation(MessageWriterInterface& writer) {
  writer.writeMessage(StatusMessage(3122, tableName_, 1));
}

Connection::Connection(Profile profile)
    : profile_(profile),
      results_(std::make_shared<std::map<std::string, Result>>()),
      executed_(std::make_shared<std::vector<std::string>>()) {}

ReadSqlStatement* Connection::createStatementToRead(bool directRead, bool onFurtherConnection) {
  if (onFurtherConnection) {
    return new ReadStatement(static_cast<Connection*>(createConnection()), true);
  }
  return new ReadStatement(this, false);
}

WriteSqlStatement* Connection::createStatementToWrite(int32_t, int32_t) {
  reportInternalError(kSource, __LINE__);
}

CreateTableSqlStatement* Connection::createStatementToCreateTable() {
  return new CreateTableStatement(this);
}

ColumnFormat* Connection::createColumnFormat(const std::string& dataTypeText) {
  return new ColumnFormatOf(dataTypeText);
}

void Connection::getColumnTypeDescription(ColumnTypeDescription*& descriptions, int32_t& count) {
  std::vector<ColumnTypeDescription> list;
  getColumnTypeDescription(list);
  count = static_cast<int32_t>(list.size());
  descriptions = new ColumnTypeDescription[list.size()];
  for (size_t i = 0; i < list.size(); ++i) descriptions[i] = list[i];
}

void Connection::getColumnTypeDescription(std::vector<ColumnTypeDescription>& descriptions) {
  for (const TypeSpec& spec : kTypes) {
    descriptions.emplace_back(spec.name, !spec.length, spec.length ? 2000 : 0, !spec.precision,
                              ColumnTypeDescription::kNoValue, !spec.scale,
                              ColumnTypeDescription::kNoValue, spec.code);
  }
}

void Connection::getColumnInformation(const std::string& columnName, const ValueFormat& format,
                                      int32_t option, ColumnInformation& column) {
  column = ColumnInformation(columnName, "",
                             new ColumnFormatOf("VARCHAR()", static_cast<int32_t>(
                                                                 format.getByteLength()),
                                                -1, -1),
                             true);
}

DbmsId Connection::getDbmsId() {
  switch (profile_) {
    case Profile::Oracle:
      return kDbmsOracle;
    case Profile::Sybase:
      return kDbmsSybase;
    case Profile::Sap:
      return kDbmsSap;
    case Profile::Teradata:
      return kDbmsTeradata;
    case Profile::Odbc:
      return kDbmsOtherOdbc;
  }
  return kDbmsOtherOdbc;
}

SchemaListSqlStatement* Connection::createSchemaListSqlStatement() {
  reportInternalError(kSource, __LINE__);
}

TableListForSchemaAndTableTypeSqlStatement*
Connection::createTableListForSchemaAndTableTypeSqlStatement(const std::string&, int32_t) {
  reportInternalError(kSource, __LINE__);
}

void Connection::getSupportedAuthenticationKinds(std::vector<int32_t>& kinds,
                                                 int32_t& defaultKind) {
  switch (profile_) {
    case Profile::Oracle:
      kinds = {2, 3, 1};
      defaultKind = 2;
      return;
    case Profile::Odbc:
      kinds = {1};
      defaultKind = 1;
      return;
    case Profile::Sap:
      kinds = {};
      defaultKind = 0;
      return;
    case Profile::Teradata:
    case Profile::Sybase:
      kinds = {2, 1};
      defaultKind = 2;
      return;
  }
}

int32_t Connection::getBindLengthSize() {
  switch (profile_) {
    case Profile::Oracle:
      return 0;
    case Profile::Odbc:
      return 8;
    default:
      return 4;
  }
}

int32_t Connection::getBindIndicatorSize() {
  switch (profile_) {
    case Profile::Oracle:
    case Profile::Sybase:
      return 2;
    case Profile::Odbc:
      return 8;
    default:
      return 4;
  }
}

int32_t Connection::getNullIndicatorValue() {
  return profile_ == Profile::Sap || profile_ == Profile::Teradata ? 0 : -1;
}

DatabaseConnection* Connection::createConnection() {
  if (!isConnected()) reportInternalError(kSource, __LINE__);
  auto* further = new Connection(*this);
  further->setConnected(false);
  SilentMessageWriter silent;
  int32_t kind = further->getAuthenticationKind();
  further->doConnect(kind, silent);
  further->setConnected(true);
  return further;
}

FindFunctionsSqlStatement* Connection::createFindFunctionsSqlStatement() {
  reportInternalError(kSource, __LINE__);
}

ObjectTreeSqlStatement* Connection::createObjectTreeSqlStatement() {
  reportInternalError(kSource, __LINE__);
}

FunctionListForObjectSqlStatement* Connection::createFunctionListForObjectSqlStatement(
    ObjectDescription*) {
  reportInternalError(kSource, __LINE__);
}

void Connection::doConnect(int32_t& kind, MessageWriterInterface& writer) {
  if (failLogon_) {
    failLogon_ = false;
    throw ExceptionWithStatus(StatusMessage(9998, getDatabaseName(), 2));
  }
  ++connects_;
}

void Connection::setConnectionAttributes(MessageWriterInterface& writer, int32_t kind) {
  DatabaseConnection::setConnectionAttributes(writer, kind);
  setCharacterSet(reportedCharacterSet_, reportedCharacterSetId_, 7);
}

std::string Connection::getDbmsName() {
  switch (profile_) {
    case Profile::Oracle:
      return "ORACLE";
    case Profile::Sybase:
      return "SYBASE";
    case Profile::Teradata:
      return "TERADATA";
    case Profile::Odbc:
      return "STANDIN-ODBC";
    case Profile::Sap:
      reportInternalError(kSource, __LINE__);
  }
  return std::string();
}

void BindField::mapColumnFormat(const ValueFormat& fieldFormat, ColumnFormat& columnFormat,
                                ValueFormat*& bindFormat, int32_t& typeCode, int32_t& length) {
  const ValueFormat* format = nullptr;
  try {
    format = columnFormat.getValueFormat();
  } catch (const RuntimeExceptionWithStatus&) {
    return;
  }
  bindFormat = static_cast<ValueFormat*>(format->clone());
  typeCode = columnFormat.getDataType()->getTypeCode();
  length = static_cast<int32_t>(format->getByteLength());
}

void BindField::mapFieldFormat(const ValueFormat& fieldFormat, ValueFormat*& bindFormat,
                               int32_t& typeCode, int32_t& length) {
  bindFormat = static_cast<ValueFormat*>(fieldFormat.clone());
  typeCode = 96;
  length = static_cast<int32_t>(fieldFormat.getByteLength());
}

Driver::~Driver() {
  if (deleteEntry_ != nullptr && wrapperObject_ != nullptr) deleteEntry_(wrapperObject_);
}

void Driver::setServiceWrapper(ServiceWrapperGetEntryPoint getEntry,
                               ServiceWrapperDeleteEntryPoint deleteEntry) {
  wrapperObject_ = getEntry();
  deleteEntry_ = deleteEntry;
}

DatabaseConnection* Driver::createConnection() {
  switch (kind_) {
    case 0:
      return new Connection(Profile::Oracle);
    case 1:
      return new Connection(Profile::Sybase);
    case 6:
      return new Connection(Profile::Teradata);
    case 7:
      return new Connection(Profile::Sap);
    default:
      return new Connection(Profile::Odbc);
  }
}

DatabaseDriverInformation* Driver::createDatabaseDriverInformation() {
  return newDatabaseDriverInformationOfKind(kind_);
}

void Driver::fillDataSourceNames(std::vector<std::string>& names) { names.push_back("standin"); }

OdbcDriver::~OdbcDriver() {
  if (deleteEntry_ != nullptr && wrapperObject_ != nullptr) deleteEntry_(wrapperObject_);
}

void OdbcDriver::setServiceWrapper(ServiceWrapperGetEntryPoint getEntry,
                                   ServiceWrapperDeleteEntryPoint deleteEntry) {
  wrapperObject_ = getEntry();
  deleteEntry_ = deleteEntry;
}

bool OdbcDriver::findDataSourceKey(const std::string& dataSource, const std::string& key,
                                   bool& found, std::string& value) {
  auto source = dataSources_->find(dataSource);
  if (source == dataSources_->end()) return false;
  auto entry = source->second.find(key);
  found = entry != source->second.end();
  if (found) value = entry->second;
  return true;
}

void OdbcDriver::fillDataSourceNames(std::vector<std::string>& names) {
  for (const auto& source : *dataSources_) names.push_back(source.first);
}

DatabaseDriver* DriverManager::createDriver(int32_t kind, HalvornEngineExecutionEnvironment*) {
  if (kind >= 2 && kind <= 5) return new OdbcDriver(kind, &dataSources_);
  return new Driver(kind);
}

}  // namespace standin
