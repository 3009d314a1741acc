// The Sybase connection: login, server detection, type tables, text queries and factories.
#include "common/DatabaseIo/Sybase/SybaseDatabaseConnection.h"

#include <cstring>
#include <memory>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/ColumnTypeDescription.h"
#include "common/DatabaseIo/Sybase/SybaseBulkCopyWriteSqlStatement.h"
#include "common/DatabaseIo/Sybase/SybaseColumnFormat.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseDriver.h"
#include "common/DatabaseIo/Sybase/SybaseDiagnostics.h"
#include "common/DatabaseIo/Sybase/SybaseReadSqlStatement.h"
#include "common/DatabaseIo/Sybase/SybaseServiceWrapper.h"
#include "common/DatabaseIo/Sybase/SybaseSqlStatement.h"
#include "common/DatabaseIo/Sybase/SybaseWriteSqlStatement.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {
// Names the place in internal errors; the number passed beside it tells which check failed.
const char kSybaseDatabaseConnectionSource[] =
    "HalvornEngine/implementation/DatabaseIo/Sybase/SybaseDatabaseConnection";
// Message numbers for StatusMessage. The first four report failures of the calls that create or
// remove a connection, where the connection's own diagnostics are not used.
constexpr int kMsgCloseFailed = 2152;        // cannot close the Sybase connection
constexpr int kMsgDiagnosticsMemory = 2154;  // cannot allocate sufficient memory
constexpr int kMsgConnectionMemory = 2156;   // cannot allocate sufficient memory
constexpr int kMsgDropFailed = 2158;         // cannot deallocate the Sybase connection
constexpr int kMsgConnectionSybaseError = 2163;        // SYBASE_ERROR

// A cell of the type tables: -1 not taken (0 recorded), -2 taken without a default, else
// taken with that default.
constexpr int32_t kNo = -1;
// Must stay distinct from kNo and from real defaults, since describe and getColumnInformation both
// branch on it.
constexpr int32_t kTaken = -2;

// One server type with its cells for length, precision and scale, and the code given to
// SybaseDataType. The name is compared exactly, so it must be in upper case.
struct TypeTableRow {
  const char* name;
  int32_t length;
  int32_t precision;
  int32_t scale;
  int32_t code;
};

// The names offered when the server is not ASE. getColumnInformation looks up VARCHAR, NUMERIC,
// DATETIME, BIT and BLOB here, so these rows must remain.
constexpr TypeTableRow kIqTypes[] = {
    {"BIGINT", kNo, kNo, kNo, 16},         {"BINARY", 255, kNo, kNo, 1},
    {"BIT", kNo, kNo, kNo, 11},            {"BLOB", kNo, kNo, kNo, 5},
    {"CHAR", 255, kNo, kNo, 0},            {"CLOB", kNo, kNo, kNo, 4},
    {"DATE", kNo, kNo, kNo, 27},           {"DATETIME", kNo, kNo, kNo, 12},
    {"DECIMAL", kNo, 30, 6, 17},           {"DOUBLE", kNo, kNo, kNo, 10},
    {"FLOAT", kNo, kNo, kNo, 10},          {"IMAGE", kNo, kNo, kNo, 5},
    {"INT", kNo, kNo, kNo, 8},             {"LONG BINARY", kNo, kNo, kNo, 5},
    {"LONG VARCHAR", kNo, kNo, kNo, 4},    {"MONEY", kNo, kNo, kNo, 16},
    {"NUMERIC", kNo, 30, 6, 16},           {"OLDBIT", kNo, kNo, kNo, 6},
    {"REAL", kNo, kNo, kNo, 9},            {"SMALLDATETIME", kNo, kNo, kNo, 12},
    {"SMALLINT", kNo, kNo, kNo, 7},        {"SMALLMONEY", kNo, kNo, kNo, 16},
    {"SYSNAME", kTaken, kNo, kNo, 18},     {"TEXT", kNo, kNo, kNo, 4},
    {"TIME", kNo, kNo, kNo, 12},           {"TIMESTAMP", kNo, kNo, kNo, 12},
    {"TINYINT", kNo, kNo, kNo, 6},         {"UNIQUEIDENTIFIER", kNo, kNo, kNo, 19},
    {"UNIQUEIDENTIFIERSTR", kNo, kNo, kNo, 0}, {"UNSIGNED BIGINT", kNo, kNo, kNo, 16},
    {"UNSIGNED INT", kNo, kNo, kNo, 16},   {"VARBINARY", 255, kNo, kNo, 19},
    {"VARCHAR", 255, kNo, kNo, 18},        {"XML", kNo, kNo, kNo, 4},
};

// The same type name can carry another code than in the IQ table: MONEY is 14 here and 16 there,
// TIMESTAMP 1 here and 12 there. A row must therefore not be copied across unchecked.
// getColumnInformation needs VARCHAR, FLOAT, DATETIME, BIT and IMAGE.
constexpr TypeTableRow kAseTypes[] = {
    {"BINARY", 255, kNo, kNo, 1},          {"BIT", kNo, kNo, kNo, 11},
    {"CHAR", 255, kNo, kNo, 0},            {"DATE", kNo, kNo, kNo, 27},
    {"DATETIME", kNo, kNo, kNo, 12},       {"DECIMAL", kNo, kTaken, kTaken, 17},
    {"FLOAT", kNo, kNo, kNo, 10},          {"IMAGE", kNo, kNo, kNo, 5},
    {"INT", kNo, kNo, kNo, 8},             {"MONEY", kNo, kNo, kNo, 14},
    {"NCHAR", kTaken, kNo, kNo, 0},        {"NUMERIC", kNo, kTaken, kTaken, 16},
    {"NVARCHAR", kTaken, kNo, kNo, 0},     {"REAL", kNo, kNo, kNo, 9},
    {"SMALLDATETIME", kNo, kNo, kNo, 13},  {"SMALLINT", kNo, kNo, kNo, 7},
    {"SMALLMONEY", kNo, kNo, kNo, 15},     {"SYSNAME", kTaken, kNo, kNo, 0},
    {"TEXT", kNo, kNo, kNo, 4},            {"TIME", kNo, kNo, kNo, 28},
    {"TIMESTAMP", kNo, kNo, kNo, 1},       {"TINYINT", kNo, kNo, kNo, 6},
    {"UNICHAR", 255, kNo, kNo, 25},        {"UNIVARCHAR", 255, kNo, kNo, 25},
    {"VARBINARY", 255, kNo, kNo, 19},      {"VARCHAR", 255, kNo, kNo, 18},
};

// Turns the cells into a "not taken" flag and a value for each dimension. IQ's DECIMAL gives
// length not taken with 0, precision 30 and scale 6; ASE's DECIMAL gives kNoValue for precision
// and scale, as both are taken but have no default.
ColumnTypeDescription describe(const TypeTableRow& row, bool aseText) {
  auto value = [](int32_t cell) {
    if (cell == kNo) return 0;
    if (cell == kTaken) return ColumnTypeDescription::kNoValue;
    return cell;
  };
  // ASE's TEXT takes no length but records 255.
  const int32_t length = aseText ? 255 : value(row.length);
  return ColumnTypeDescription(row.name, row.length == kNo, length, row.precision == kNo,
                               value(row.precision), row.scale == kNo, value(row.scale),
                               row.code);
}

// Both lists are built once, at the first call, and live until the program ends, so the returned
// reference stays valid. Any kind of server other than ASE gets the IQ list.
const std::vector<ColumnTypeDescription>& typeTable(bool ase) {
  static const std::vector<ColumnTypeDescription> iq = [] {
    std::vector<ColumnTypeDescription> rows;
    for (const TypeTableRow& row : kIqTypes) rows.push_back(describe(row, false));
    return rows;
  }();
  static const std::vector<ColumnTypeDescription> aseRows = [] {
    std::vector<ColumnTypeDescription> rows;
    for (const TypeTableRow& row : kAseTypes) {
      rows.push_back(describe(row, std::strcmp(row.name, "TEXT") == 0));
    }
    return rows;
  }();
  return ase ? aseRows : iq;
}

// Searches the raw rows and not the descriptions, because the caller needs the type code and the
// unconverted cells. The reference points into a constant table and stays valid.
const TypeTableRow& findTypeRow(bool ase, const char* name) {
  if (ase) {
    for (const TypeTableRow& row : kAseTypes) {
      if (std::strcmp(row.name, name) == 0) return row;
    }
  } else {
    for (const TypeTableRow& row : kIqTypes) {
      if (std::strcmp(row.name, name) == 0) return row;
    }
  }
  // A name that is in neither row of the chosen table is an error of the program, not of the
  // user's data.
  reportInternalError(kSybaseDatabaseConnectionSource, 131);
}
}  // namespace

// Takes the context over: the destructor releases and deletes it. Later methods use it without a
// check, so null is refused here.
SybaseDatabaseConnection::SybaseDatabaseConnection(SybaseContext* context) : context_(context) {
  if (context_ == nullptr) {
    throwRuntimeExceptionWithStatus("context != NULL", kSybaseDatabaseConnectionSource,
                                    "SybaseDatabaseConnection");
  }
}

// Copies what is known about the server but takes a context of its own and not the other's
// connection handle. The new object still needs login before it can be used.
SybaseDatabaseConnection::SybaseDatabaseConnection(const SybaseDatabaseConnection& other,
                                                   SybaseContext* context)
    : DatabaseConnection(other),
      serverKind_(other.serverKind_),
      major_(other.major_),
      minor_(other.minor_),
      third_(other.third_),
      context_(context) {}

// The order matters: the connection is closed, then its handle dropped, and only then the context
// it was allocated from released. No failure of the close leaves the destructor as an
// AbstractExceptionWithStatus.
SybaseDatabaseConnection::~SybaseDatabaseConnection() {
  try {
    disconnectIfConnected();
  } catch (const AbstractExceptionWithStatus&) {
    // A connection that cannot be closed goes with its context.
  }
  // A handle is still here when login failed after the allocation or when closing failed. The
  // result of the drop is not checked, since a destructor has nobody to report it to.
  if (handle_ != nullptr) {
    context_->getServiceWrapper()->dropConnection(handle_);
    handle_ = nullptr;
  }
  context_->release();
  delete context_;
}

SybaseServiceWrapper* SybaseDatabaseConnection::getServiceWrapper() const {
  return context_->getServiceWrapper();
}

// The number passed in identifies the calling method in the internal error.
void SybaseDatabaseConnection::checkConnected(int line) const {
  if (!isConnected()) reportInternalError(kSybaseDatabaseConnectionSource, line);
}

// Doubles the quotes, so O'Neil becomes O''Neil. The enclosing quotes are not added; the caller
// writes them.
std::string SybaseDatabaseConnection::literal(const std::string& text) {
  std::string quoted = text;
  StringHelper::replaceAll(quoted, "'", "''");
  return quoted;
}

// The parameters hold the password scrambled; the plain text exists only in the returned string,
// which login overwrites after use.
std::string SybaseDatabaseConnection::plainPassword() const {
  const DatabaseConnectionParameters* parameters = getParameters();
  if (parameters == nullptr) reportInternalError(kSybaseDatabaseConnectionSource, 171);
  return unscramble_string(parameters->password);
}

// Replaces the caller's list. The default must be one of the kinds listed, and here it is also the
// first.
void SybaseDatabaseConnection::getSupportedAuthenticationKinds(std::vector<int32_t>& kinds,
                                                               int32_t& defaultKind) {
  kinds.clear();
  kinds.push_back(2);
  kinds.push_back(1);
  defaultKind = 2;
}

// "SRV[sales]" gives the server "SRV" and the database "sales". The last "[" counts, and text
// behind the "]" is dropped. Without a complete pair the whole text is the server and the database
// stays empty.
void SybaseDatabaseConnection::splitServerName(const std::string& text, std::string& server,
                                               std::string& database) {
  server = text;
  database.clear();
  const size_t open = text.rfind('[');
  if (open == std::string::npos) return;
  const size_t close = text.find(']', open + 1);
  if (close == std::string::npos) return;
  server = text.substr(0, open);
  database = text.substr(open + 1, close - open - 1);
}

// Reads the product from the whole text, but the numbers only from the part between the first two
// slashes: "Adaptive Server Enterprise/15.7/EBF" gives kAse and 15, 7, 0. Without a slash the
// whole text is split at the dots.
void SybaseDatabaseConnection::parseVersion(const std::string& version, int32_t& kind,
                                            int64_t& major, int64_t& minor, int64_t& third) {
  if (version.find("Adaptive Server Enterprise") != std::string::npos) {
    kind = kAse;
  } else if (version.find("Adaptive Server IQ") != std::string::npos ||
             version.find("Sybase IQ") != std::string::npos) {
    kind = kIq;
  } else {
    kind = kUnknown;
  }
  std::string numbers = version;
  const size_t first = version.find('/');
  if (first != std::string::npos) {
    const size_t second = version.find('/', first + 1);
    numbers = version.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                     : second - first - 1);
  }
  int64_t* targets[] = {&major, &minor, &third};
  // Set first, so that a version with fewer than three parts leaves 0 in the others and no old
  // value remains.
  for (int64_t* target : targets) *target = 0;
  size_t token = 0;
  size_t position = 0;
  while (position <= numbers.size() && token < 3) {
    size_t dot = numbers.find('.', position);
    if (dot == std::string::npos) dot = numbers.size();
    const std::string part = numbers.substr(position, dot - position);
    // For the last part this passes the end of the text, which ends the loop.
    position = dot + 1;
    // An empty part takes no place: "15..7" is read as 15 and 7.
    if (part.empty()) continue;
    long value = 0;
    // A part that is no number leaves 0 but still uses up its place, so the parts after it do not
    // move forward.
    if (StringHelper::parseLong(part, value, INT32_MIN, INT32_MAX)) *targets[token] = value;
    ++token;
  }
}

// The steps depend on each other: the handle, then its message handling, then the properties,
// which the client must know before it connects, then the connection itself, and last the change
// to the wanted database. A failure at any step throws, and the destructor clears up what exists
// by then.
void SybaseDatabaseConnection::login() {
  const DatabaseConnectionParameters* parameters = getParameters();
  if (parameters == nullptr) reportInternalError(kSybaseDatabaseConnectionSource, 232);
  SybaseServiceWrapper& w = *context_->getServiceWrapper();
  void* context = context_->getContextHandle();
  void* handle = nullptr;
  SybaseDiagnostics::checkDiagnosticResult(w.allocateConnection(context, &handle),
                                           StatusMessage(kMsgConnectionMemory, 2));
  // The handle is kept at once, so that a failed login drops it with the connection.
  handle_ = handle;
  // Message handling must be switched on before the diagnostics object below can collect messages
  // for this handle. Until then only the plain return codes can be checked.
  SybaseDiagnostics::checkDiagnosticResult(
      w.connectionDiagnostics(handle, sybase::kInit, sybase::kUnused, sybase::kUnused, nullptr),
      StatusMessage(kMsgDiagnosticsMemory, 2));
  SybaseDiagnostics diagnostics(handle, context, &w);
  std::string user = parameters->userName;
  diagnostics.checkReturnCode(w.connectionProperties(handle, sybase::kSet,
                                                     sybase::kPropertyUserName, user.data(),
                                                     static_cast<int32_t>(user.size()), nullptr));
  std::string password = plainPassword();
  // The status is only stored here. Checking it at once could throw and skip the overwriting of
  // the password.
  const int32_t passwordStatus = w.connectionProperties(
      handle, sybase::kSet, sybase::kPropertyPassword, password.data(),
      static_cast<int32_t>(password.size()), nullptr);
  // The plain password lives no longer than the call that hands it over.
  std::fill(password.begin(), password.end(), '\0');
  diagnostics.checkReturnCode(passwordStatus);
  int32_t on = 1;
  // Bulk copy must be enabled before connecting; the client cannot add it to an open connection.
  diagnostics.checkReturnCode(w.connectionProperties(handle, sybase::kSet,
                                                     sybase::kPropertyBulkLogin, &on,
                                                     sybase::kUnused, nullptr));
  std::string server;
  std::string database;
  splitServerName(parameters->databaseName, server, database);
  diagnostics.checkReturnCode(w.connect(handle, server.data(), static_cast<int32_t>(server.size())));
  // Set before the "use" statement, because that already runs on this connection. If it fails, the
  // destructor finds an open connection to close.
  setConnected(true);
  // A name without brackets, or with "[]", leaves the user in the login's default database.
  if (!database.empty()) {
    SybaseSimpleSqlStatement use(this, false);
    use.setSqlText("use " + database);
    SilentMessageWriter silent;
    use.execute(silent);
  }
}

// Login comes before detectServer, whose query demands a connected object. The kind of
// authentication is handed back from the parameters as it is.
void SybaseDatabaseConnection::doConnect(int32_t& kind, MessageWriterInterface& writer) {
  const DatabaseConnectionParameters* parameters = getParameters();
  if (parameters == nullptr) reportInternalError(kSybaseDatabaseConnectionSource, 270);
  kind = parameters->authenticationKind;
  login();
  setConnected(true);
  setIdentifierQuote("");
  detectServer();
}

// The version is queried on a further connection. createConnection only logs in and does not
// detect the server again, so this does not call itself without end.
void SybaseDatabaseConnection::detectServer() {
  std::vector<std::string> values;
  queryTextColumn("select ver = @@version", values, true);
  if (values.empty()) reportInternalError(kSybaseDatabaseConnectionSource, 281);
  std::string version = values.front();
  // Bounds the text, which also goes into the error message below.
  if (version.size() > 255) version.resize(255);
  int32_t kind = kUnknown;
  parseVersion(version, kind, major_, minor_, third_);
  if (kind == kUnknown) {
    throw ExceptionWithStatus(StatusMessage(
        kMsgConnectionSybaseError,
        "the server is neither Adaptive Server Enterprise nor Sybase IQ: " + version, 2));
  }
  // Stored only once the product is known, so an unknown server fails the connect and leaves the
  // former kind in place.
  serverKind_ = kind;
}

// Opens a second connection with the same parameters and server data. It gets a context of its own
// because each connection deletes its context in the destructor. The caller owns the result.
DatabaseConnection* SybaseDatabaseConnection::createConnection() {
  checkConnected(295);
  auto context = std::make_unique<SybaseContext>(context_->getServiceWrapper());
  context->initialize();
  // From here on the copy owns the context. If login throws, the pointer destroys the copy, and
  // with it the handle and the context.
  std::unique_ptr<SybaseDatabaseConnection> copy(
      new SybaseDatabaseConnection(*this, context.release()));
  // The copy has no handle yet, so it must not count as connected before its own login.
  copy->setConnected(false);
  copy->login();
  copy->setConnected(true);
  copy->setIdentifierQuote("");
  return copy.release();
}

// A second call finds no handle and does nothing. Closing is forced, so results still waiting do
// not hold it up. If it fails, handle_ stays set and the destructor can still drop it.
void SybaseDatabaseConnection::disconnect() {
  if (handle_ == nullptr) return;
  SybaseServiceWrapper& w = *context_->getServiceWrapper();
  SybaseDiagnostics::checkDiagnosticResult(w.closeConnection(handle_, sybase::kForceClose),
                                           StatusMessage(kMsgCloseFailed, 2));
  void* handle = handle_;
  // Cleared before the drop is checked: a failed drop throws, and the destructor must not drop the
  // same handle again.
  handle_ = nullptr;
  SybaseDiagnostics::checkDiagnosticResult(w.dropConnection(handle),
                                           StatusMessage(kMsgDropFailed, 2));
}

// The command belongs to the caller, who gives it back through dropCommand.
void* SybaseDatabaseConnection::allocateCommand() {
  SybaseServiceWrapper* w = context_->getServiceWrapper();
  SybaseDiagnostics diagnostics(handle_, context_->getContextHandle(), w);
  void* command = nullptr;
  diagnostics.checkReturnCode(w->allocateCommand(handle_, &command));
  return command;
}

// Clears the caller's pointer before anything can throw, so a command is not dropped twice. A null
// command is an internal error, not a silent return.
void SybaseDatabaseConnection::dropCommand(void*& command) {
  if (command == nullptr) reportInternalError(kSybaseDatabaseConnectionSource, 325);
  SybaseServiceWrapper* w = context_->getServiceWrapper();
  SybaseDiagnostics diagnostics(handle_, context_->getContextHandle(), w);
  void* handle = command;
  command = nullptr;
  // The client refuses to drop a command with results waiting, so these are cancelled first. Both
  // calls run before either status is checked; otherwise a failed cancel would leave the command
  // allocated.
  const int32_t cancelled = w->cancel(nullptr, handle, sybase::kCancelAll);
  const int32_t dropped = w->dropCommand(handle);
  diagnostics.checkReturnCode(cancelled);
  diagnostics.checkReturnCode(dropped);
}

// Sends one text and walks through its results. readRows is called once for each set of rows, not
// for each row, and must fetch that set to its end before the next results can be asked for.
void SybaseDatabaseConnection::runQuery(const std::string& sqlText,
                                        const std::function<void(void*)>& readRows) {
  SybaseServiceWrapper& w = *getServiceWrapper();
  SybaseDiagnostics diagnostics(handle_, context_->getContextHandle(), &w);
  void* command = allocateCommand();
  try {
    diagnostics.checkReturnCode(w.initiateCommand(command, sybase::kLanguageCommand,
                                                  sqlText.data(),
                                                  static_cast<int32_t>(sqlText.size()),
                                                  sybase::kUnused));
    diagnostics.checkReturnCode(w.send(command));
    int32_t type = 0;
    int32_t status = 0;
    while ((status = w.results(command, &type)) == sybase::kSucceed) {
      // The client answers success for the call even when the command behind it failed, so the
      // failure is raised here. Result types other than failure and rows are passed over.
      if (type == sybase::kCommandFail) diagnostics.checkReturnCode(sybase::kFail);
      if (type == sybase::kRowResult) readRows(command);
    }
    // The loop ends at the last result as well as on an error; the check of the status tells them
    // apart.
    diagnostics.checkReturnCode(status);
  } catch (...) {
    try {
      dropCommand(command);
    } catch (const AbstractExceptionWithStatus&) {
      // The first failure is the one reported.
    }
    throw;
  }
  // Stands outside the try block: if this drop fails, the handler above would call dropCommand
  // again with a pointer that is already null.
  dropCommand(command);
}

// Ends the transaction of this connection only. Statements from createStatementToWrite work on
// connections of their own and are not touched.
void SybaseDatabaseConnection::commitTransaction() {
  if (!isConnected()) return;
  SybaseSimpleSqlStatement statement(this, false);
  statement.setSqlText("commit transaction");
  SilentMessageWriter silent;
  statement.execute(silent);
}

void SybaseDatabaseConnection::rollbackTransaction() {
  // Without a connection there is nothing to undo, since the server rolls back an open transaction
  // when its connection ends.
  if (!isConnected()) return;
  SybaseSimpleSqlStatement statement(this, false);
  statement.setSqlText("rollback transaction");
  SilentMessageWriter silent;
  statement.execute(silent);
}

// Collects the first column of all rows as text, across all result sets. The list is emptied
// first, so after a failure it holds only the rows read by then.
void SybaseDatabaseConnection::queryTextColumn(const std::string& sqlText,
                                               std::vector<std::string>& values,
                                               bool onFurtherConnection) {
  if (sqlText.empty()) reportInternalError(kSybaseDatabaseConnectionSource, 352);
  checkConnected(353);
  values.clear();
  std::unique_ptr<DatabaseConnection> further;
  SybaseDatabaseConnection* target = this;
  // A connection with results still waiting cannot take another command, so a further one lets the
  // query run beside them. It is closed when the method returns.
  if (onFurtherConnection) {
    further.reset(createConnection());
    target = static_cast<SybaseDatabaseConnection*>(further.get());
  }
  SybaseServiceWrapper& w = *target->getServiceWrapper();
  // Must use the handle and context of the connection that runs the query, as the messages are
  // queued there.
  SybaseDiagnostics diagnostics(target->handle_, target->context_->getContextHandle(), &w);
  target->runQuery(sqlText, [&](void* command) {
    SybaseDataFormat format;
    std::memset(&format, 0, sizeof format);
    // The client converts the column to text whatever its type is, and writes one row per fetch
    // into the buffer. The buffer has one byte more than the 256 announced.
    format.dataType = sybase::kChar;
    format.format = sybase::kNullTerminated;
    format.maximumLength = 256;
    format.count = 1;
    char text[257] = {0};
    int32_t length = 0;
    int16_t indicator = 0;
    // Binding must come before the first fetch and is repeated for each result set.
    diagnostics.checkReturnCode(w.bind(command, 1, &format, text, &length, &indicator));
    int32_t rows = 0;
    int32_t fetched = 0;
    while ((fetched = w.fetch(command, sybase::kUnused, sybase::kUnused, sybase::kUnused,
                              &rows)) == sybase::kSucceed) {
      // Ends the text within the buffer even if the client filled all 256 bytes.
      text[256] = '\0';
      // An indicator of -1 marks null, which becomes an empty string, so callers cannot tell it
      // from a blank value. Trailing blanks and tabs are cut next, since CHAR columns come padded.
      std::string value(indicator == -1 ? "" : text);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
      values.push_back(value);
      std::memset(text, 0, sizeof text);
    }
    // The end of the rows and a failed fetch both leave the loop; only the check separates them.
    diagnostics.checkReturnCode(fetched);
  });
}

// The further connection logs in with the same user, so the answer holds for this one too. The
// padding of the CHAR is cut by queryTextColumn.
std::string SybaseDatabaseConnection::getCurrentUser() {
  std::vector<std::string> values;
  queryTextColumn("select cast(suser_name() as CHAR) as username", values, true);
  if (values.empty()) reportInternalError(kSybaseDatabaseConnectionSource, 410);
  return values.front();
}

// Without a further connection the statement reads on this one, which is then busy until its
// results are read or cancelled.
ReadSqlStatement* SybaseDatabaseConnection::createStatementToRead(bool,
                                                                  bool onFurtherConnection) {
  checkConnected(416);
  if (!onFurtherConnection) return new SybaseReadSqlStatement(this, false);
  return new SybaseReadSqlStatement(createConnection(), true);
}

// A load method other than 0 asks for bulk copy, which is used on any server but IQ. On IQ the
// method is ignored and the ordinary write statement is made. Either way the statement gets a
// connection of its own, apart from this one's transaction.
WriteSqlStatement* SybaseDatabaseConnection::createStatementToWrite(int32_t loadMethod,
                                                                    int32_t tableDisposition) {
  checkConnected(423);
  if (loadMethod != 0 && serverKind_ != kIq) {
    return new SybaseBulkCopyWriteSqlStatement(createConnection(), loadMethod, tableDisposition);
  }
  return new SybaseWriteSqlStatement(createConnection(), tableDisposition);
}

CreateTableSqlStatement* SybaseDatabaseConnection::createStatementToCreateTable() {
  checkConnected(431);
  return new SybaseCreateTableSqlStatement(createConnection());
}

ColumnFormat* SybaseDatabaseConnection::createColumnFormat(const std::string& dataTypeText) {
  return new SybaseColumnFormat(new SybaseDataType(dataTypeText));
}

// Hands out a copy allocated with new[], which the caller must free with delete[].
void SybaseDatabaseConnection::getColumnTypeDescription(ColumnTypeDescription*& descriptions,
                                                        int32_t& count) {
  const std::vector<ColumnTypeDescription>& table = typeTable(serverKind_ == kAse);
  count = static_cast<int32_t>(table.size());
  descriptions = new ColumnTypeDescription[table.size()];
  for (size_t i = 0; i < table.size(); ++i) descriptions[i] = table[i];
}

void SybaseDatabaseConnection::getColumnTypeDescription(
    std::vector<ColumnTypeDescription>& descriptions) {
  const std::vector<ColumnTypeDescription>& table = typeTable(serverKind_ == kAse);
  // Appends; entries already in the caller's list stay.
  descriptions.insert(descriptions.end(), table.begin(), table.end());
}

// Chooses the server type for a field's value type. Value type 2 on IQ finds NUMERIC and gives
// length 0, precision 30 and scale 6; on ASE it becomes FLOAT with all three 0.
void SybaseDatabaseConnection::getColumnInformation(const std::string& columnName,
                                                    const ValueFormat& format, int32_t option,
                                                    ColumnInformation& column) {
  const bool ase = serverKind_ == kAse;
  const char* name = nullptr;
  switch (getValueType(format)) {
    case 1:
      name = "VARCHAR";
      break;
    case 2:
      name = ase ? "FLOAT" : "NUMERIC";
      break;
    case 3:
      name = "DATETIME";
      break;
    case 4:
      name = "BIT";
      break;
    case 6:
      name = ase ? "IMAGE" : "BLOB";
      break;
    default:
      // Value types without a counterpart leave the caller's column unchanged, and no error is
      // raised.
      return;
  }
  const TypeTableRow& row = findTypeRow(ase, name);
  auto* type = new SybaseDataType(row.code, row.name);
  auto* columnFormat = new SybaseColumnFormat(type);
  // Turns "not taken" into 0. The tests for kTaken below keep its -2 from being stored as a real
  // length, precision or scale.
  auto dimension = [](int32_t cell) { return cell == kNo ? 0 : cell; };
  if (row.length != kTaken) columnFormat->setLength(dimension(row.length));
  if (row.precision != kTaken) columnFormat->setPrecision(dimension(row.precision));
  if (row.scale != kTaken) columnFormat->setScale(dimension(row.scale));
  column = ColumnInformation(columnName, "", columnFormat, option != 0);
}

// Like the other statements made with createConnection, it can be read while this connection does
// other work.
SchemaListSqlStatement* SybaseDatabaseConnection::createSchemaListSqlStatement() {
  checkConnected(489);
  return new SybaseSchemaListSqlStatement(createConnection());
}

TableListForSchemaAndTableTypeSqlStatement*
SybaseDatabaseConnection::createTableListForSchemaAndTableTypeSqlStatement(
    const std::string& schema, int32_t tableType) {
  checkConnected(496);
  return new SybaseTableListForSchemaAndTableTypeSqlStatement(createConnection(), schema,
                                                              tableType);
}

// Not available for Sybase: a call is an internal error, as with the object tree and function list
// below.
FindFunctionsSqlStatement* SybaseDatabaseConnection::createFindFunctionsSqlStatement() {
  reportInternalError(kSybaseDatabaseConnectionSource, 502);
}

ObjectTreeSqlStatement* SybaseDatabaseConnection::createObjectTreeSqlStatement() {
  reportInternalError(kSybaseDatabaseConnectionSource, 506);
}

FunctionListForObjectSqlStatement*
SybaseDatabaseConnection::createFunctionListForObjectSqlStatement(ObjectDescription*) {
  reportInternalError(kSybaseDatabaseConnectionSource, 511);
}
