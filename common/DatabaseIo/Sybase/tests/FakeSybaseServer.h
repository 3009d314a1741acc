// An in-process stand-in of the Sybase client and a small server behind it, for the tests of the
// Sybase layer: a table store (select, insert by prepared statement, delete, truncate, bulk
// copy), language texts answered from a script, procedures, the client's and the server's
// message queues, and failures injected per operation or per row. Every call is logged as a
// short text ("connect TDSTEST", "language use sales", "options 5024 1", ...).
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/DatabaseIo/Sybase/SybaseServiceWrapper.h"

namespace sybtest {

// Serves both as a stored table and as the result set of a command. Values of all types are kept
// as text; valueOf() turns bound buffers into that text and fetch() turns it back.
struct FakeTable {
  struct Column {
    std::string name;
    int32_t length;
    // describe() reports this code as it stands. Where a binding is made with code 8, fetch() and
    // valueOf() treat the buffer as a 4-byte integer; any other code is handled as characters.
    int32_t type = 0;  // client type code (CHAR)
    int32_t precision = 0;
    int32_t scale = 0;
  };
  // Rows are matched to columns by position, so a row must be as wide as this list for a select by
  // column names. Tables that come into being through an insert have no columns here.
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;
};

// A command is set up by initiateCommand() or dynamicCommand(), given parameters, and run by
// send(), which queues the result types that results() then hands out one at a time. While a row
// result is current, describe(), bind() and fetch() work on the rows held in the command. The
// connection and context handles are ignored, so all connections see the same tables, settings and
// message queues. Refusals by the server appear through the queued results and messages, while
// send() itself still succeeds.
class FakeSybaseServer : public SybaseServiceWrapper {
 public:
  // The scripted world.
  std::string version = "Adaptive Server Enterprise/15.0.3/EBF 16548/P";
  std::map<std::string, FakeTable> tables;
  // Looked up after tableAnswers and before the stored tables. An entry here therefore hides a
  // select that the table store could answer.
  std::map<std::string, std::vector<std::string>> answers;  // exact text -> one-column rows
  std::map<std::string, FakeTable> tableAnswers;           // exact text -> rows
  // Tested before any other answer, even the version query. When several prefixes match, the one
  // that sorts first wins, so "delete" is taken before "delete from sales".
  std::map<std::string, std::string> refusals;  // text prefix -> server message text
  // An entry stays in force until the test removes it. Only operations that ask failing() heed it;
  // contextConfiguration() uses keys with the property number, such as "config " followed by the
  // number.
  std::map<std::string, int32_t> failures;      // operation -> status it answers
  std::vector<std::string> log;
  std::deque<SybaseClientMessage> clientMessages;
  std::deque<SybaseClientMessage> csMessages;
  std::deque<SybaseServerMessage> serverMessages;
  // The number counts executions over all commands of this server, failed ones included. After a
  // failure at 2, the next row sent is execution 3.
  std::map<int, std::string> rowFailures;  // execution number (from 1) -> server error text
  std::map<int, std::string> rowWarnings;  // execution number -> server print text
  // Empty turns the check off. The value is compared when the batch is finished, and a single
  // match discards all rows staged with it.
  std::string bulkRejectedValue;           // a bulk row whose first value is this is refused
  int executions = 0;
  // Raised on allocation and lowered on release, so a test can check that it is back at zero after
  // cleaning up.
  int contexts = 0;
  int connections = 0;

  void addClientMessage(const std::string& text) { clientMessages.push_back(client(text)); }
  void addCsMessage(const std::string& text) { csMessages.push_back(client(text)); }
  // The text has to fit the message's text field. Clearing the structure first leaves the unset
  // fields at zero and ends a shorter text with a NUL.
  void addServerMessage(int32_t number, int32_t severity, const std::string& text) {
    SybaseServerMessage m;
    std::memset(&m, 0, sizeof m);
    m.number = number;
    m.severity = severity;
    std::memcpy(m.text, text.data(), text.size());
    m.textLength = static_cast<int32_t>(text.size());
    serverMessages.push_back(m);
  }
  // Compares whole log lines, not parts of them: "language use sales" is found, "use sales" is
  // not.
  bool logged(const std::string& text) const {
    for (const auto& line : log) {
      if (line == text) return true;
    }
    return false;
  }
  int count(const std::string& text) const {
    int n = 0;
    // The comparison binds tighter than the addition, so each equal line adds 1 and each other
    // line adds 0.
    for (const auto& line : log) n += line == text;
    return n;
  }

  int32_t allocateContext(int32_t version, void** context) override;
  int32_t initializeClientLibrary(void* context, int32_t version) override;
  int32_t exitClientLibrary(void* context, int32_t option) override;
  int32_t dropContext(void* context) override;
  int32_t allocateConnection(void* context, void** connection) override;
  int32_t connect(void* connection, const char* server, int32_t length) override;
  int32_t closeConnection(void* connection, int32_t option) override;
  int32_t dropConnection(void* connection) override;
  int32_t connectionProperties(void* connection, int32_t action, int32_t property, void* buffer,
                               int32_t length, int32_t* outLength) override;
  int32_t connectionOptions(void* connection, int32_t action, int32_t option, void* buffer,
                            int32_t length, int32_t* outLength) override;
  int32_t allocateCommand(void* connection, void** command) override;
  int32_t initiateCommand(void* command, int32_t kind, const char* text, int32_t length,
                          int32_t option) override;
  int32_t dynamicCommand(void* command, int32_t kind, const char* id, int32_t idLength,
                         const char* text, int32_t length) override;
  int32_t send(void* command) override;
  int32_t cancel(void* connection, void* command, int32_t kind) override;
  int32_t dropCommand(void* command) override;
  int32_t describe(void* command, int32_t item, SybaseDataFormat* format) override;
  int32_t resultInformation(void* command, int32_t kind, void* buffer, int32_t length,
                            int32_t* outLength) override;
  int32_t bind(void* command, int32_t item, SybaseDataFormat* format, void* buffer,
               int32_t* lengths, int16_t* indicators) override;
  int32_t setParameter(void* command, SybaseDataFormat* format, void* data, int32_t* lengths,
                       int16_t* indicators) override;
  int32_t results(void* command, int32_t* resultType) override;
  int32_t fetch(void* command, int32_t type, int32_t offset, int32_t option,
                int32_t* rowsRead) override;
  int32_t connectionDiagnostics(void* connection, int32_t action, int32_t kind, int32_t index,
                                void* buffer) override;
  int32_t contextDiagnostics(void* context, int32_t action, int32_t kind, int32_t index,
                             void* buffer) override;
  int32_t contextConfiguration(void* context, int32_t action, int32_t property, void* buffer,
                               int32_t length, int32_t* outLength) override;
  int32_t allocateLocale(void* context, void** locale) override;
  int32_t dropLocale(void* context, void* locale) override;
  int32_t dateTimeInformation(void* context, int32_t action, void* locale, int32_t kind,
                              int32_t item, void* buffer, int32_t length,
                              int32_t* outLength) override;
  int32_t convert(void* context, SybaseDataFormat* sourceFormat, const void* source,
                  SybaseDataFormat* targetFormat, void* target, int32_t* outLength) override;
  int32_t allocateBulkCopy(void* connection, int32_t version, void** descriptor) override;
  int32_t bulkCopyProperties(void* descriptor, int32_t action, int32_t property, void* buffer,
                             int32_t length, int32_t* outLength) override;
  int32_t initializeBulkCopy(void* descriptor, int32_t direction, const char* table,
                             int32_t length) override;
  int32_t bindBulkCopyColumn(void* descriptor, int32_t column, SybaseDataFormat* format,
                             void* data, int32_t* lengths, int16_t* indicators) override;
  int32_t transferBulkCopyRows(void* descriptor, int32_t* rows) override;
  int32_t finishBulkCopy(void* descriptor, int32_t kind, int32_t* rows) override;
  int32_t dropBulkCopy(void* descriptor) override;

 private:
  // Describes caller memory and never owns it. The value of row r lies at data + r * length, with
  // its length in lengths[r] and its null mark in indicators[r]. The count is taken over by bind()
  // alone and stays 1 for parameters and bulk columns.
  struct Binding {
    int32_t type = 0;
    int32_t length = 0;
    int32_t format = 0;
    void* data = nullptr;
    int32_t* lengths = nullptr;
    int16_t* indicators = nullptr;
    int32_t count = 1;
  };
  // The object behind a command handle. Either kind or dynamicKind is in use, as setting up one
  // resets the other, and send() chooses the action from them.
  struct Command {
    int32_t kind = 0;
    std::string text;
    std::string procedure;
    // The insert text outlives the prepare step, since later executions carry no text and
    // runExecute() takes the table name from here.
    std::string prepared;
    int32_t dynamicKind = 0;
    // Result types still to be reported, in order. An empty queue is what makes results() answer
    // the end of results.
    std::deque<int32_t> results;
    FakeTable result;
    size_t nextRow = 0;
    // Keyed by the column number from 1. Bindings survive a new send(), so fetch() has to cope
    // with some that the current row is too narrow for.
    std::map<int32_t, Binding> bindings;
    std::vector<Binding> parameters;
    // Set while the return status of a procedure is the current result; describe() and
    // resultInformation() then show one integer column. fetch() resets it and reports the end of
    // data without delivering a row.
    bool statusResult = false;
  };
  struct Bulk {
    std::string table;
    std::map<int32_t, Binding> bindings;
    // Rows transferred but not yet finished. They reach the table only through finishBulkCopy().
    std::vector<std::vector<std::string>> staged;
  };
  static SybaseClientMessage client(const std::string& text);
  bool failing(const std::string& operation, int32_t& status);
  void runLanguage(Command& command);
  void runExecute(Command& command);
  void fail(Command& command, const std::string& text);
  std::string valueOf(const Binding& binding, size_t row) const;

  // Held by pointer because the address of the object is the handle given to the caller; it must
  // not move when the vector grows.
  std::vector<std::unique_ptr<Command>> commands_;
  std::vector<std::unique_ptr<Bulk>> bulks_;
  // Belongs to the whole server, not to one connection. It empties the rows of selects on stored
  // tables but leaves scripted answers and the version query untouched.
  bool formatOnly_ = false;
  int locales_ = 0;
};


inline SybaseClientMessage FakeSybaseServer::client(const std::string& text) {
  SybaseClientMessage m;
  std::memset(&m, 0, sizeof m);
  m.severity = 1;
  m.number = 1;
  std::memcpy(m.text, text.data(), text.size());
  m.textLength = static_cast<int32_t>(text.size());
  return m;
}

// Leaves status alone when nothing is injected, so callers may use it only after a true result.
inline bool FakeSybaseServer::failing(const std::string& operation, int32_t& status) {
  auto it = failures.find(operation);
  if (it == failures.end()) return false;
  status = it->second;
  return true;
}

inline int32_t FakeSybaseServer::allocateContext(int32_t version, void** context) {
  // Logged before the failure check, so a failed attempt is visible in the log as well.
  log.push_back("allocateContext " + std::to_string(version));
  int32_t status = 0;
  if (failing("allocateContext", status)) return status;
  // Counting first makes the first handle 0x1001, which is not null. The number is no real
  // address, and no method of this class dereferences a context.
  ++contexts;
  *context = reinterpret_cast<void*>(static_cast<intptr_t>(0x1000 + contexts));
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::initializeClientLibrary(void*, int32_t version) {
  log.push_back("init " + std::to_string(version));
  int32_t status = 0;
  return failing("initializeClientLibrary", status) ? status : sybase::kSucceed;
}
inline int32_t FakeSybaseServer::exitClientLibrary(void*, int32_t option) {
  log.push_back("exit " + std::to_string(option));
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::dropContext(void*) {
  log.push_back("dropContext");
  --contexts;
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::allocateConnection(void*, void** connection) {
  int32_t status = 0;
  if (failing("allocateConnection", status)) return status;
  // Counted only after the failure check, so a failed allocation needs no matching
  // dropConnection(). As with contexts, the handle is a number and not an address.
  ++connections;
  *connection = reinterpret_cast<void*>(static_cast<intptr_t>(0x2000 + connections));
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::connect(void*, const char* server, int32_t length) {
  log.push_back("connect " + std::string(server, static_cast<size_t>(length)));
  int32_t status = 0;
  if (failing("connect", status)) {
    // An injected connect failure also queues a client message, so the caller's error path finds a
    // text when it reads the diagnostics. For most other operations a test has to queue one
    // itself.
    addClientMessage("ct_connect(): network packet layer: internal net library error");
    return status;
  }
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::closeConnection(void*, int32_t option) {
  log.push_back("close " + std::to_string(option));
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::dropConnection(void*) {
  --connections;
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::connectionProperties(void*, int32_t action, int32_t property,
                                                      void* buffer, int32_t length, int32_t*) {
  // User name and password arrive as characters with a length; the buffer of any other property is
  // read as a 32-bit integer and must hold one. The action makes no difference, and nothing is
  // written back to the buffer.
  if (property == sybase::kPropertyUserName) {
    log.push_back("user " + std::string(static_cast<const char*>(buffer),
                                        static_cast<size_t>(length)));
  } else if (property == sybase::kPropertyPassword) {
    log.push_back("password " + std::string(static_cast<const char*>(buffer),
                                            static_cast<size_t>(length)));
  } else {
    log.push_back("property " + std::to_string(property) + " " +
                  std::to_string(*static_cast<int32_t*>(buffer)));
  }
  (void)action;
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::connectionOptions(void*, int32_t, int32_t option, void* buffer,
                                                   int32_t, int32_t*) {
  const int32_t value = *static_cast<int32_t*>(buffer);
  log.push_back("options " + std::to_string(option) + " " + std::to_string(value));
  // The one option with an effect on later commands; the others are merely logged.
  if (option == sybase::kOptionFormatOnly) formatOnly_ = value != 0;
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::allocateCommand(void*, void** command) {
  int32_t status = 0;
  if (failing("allocateCommand", status)) return status;
  commands_.push_back(std::make_unique<Command>());
  *command = commands_.back().get();
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::initiateCommand(void* handle, int32_t kind, const char* text,
                                                 int32_t length, int32_t option) {
  auto* command = static_cast<Command*>(handle);
  command->kind = kind;
  command->dynamicKind = 0;
  // The text is taken by its length and needs no terminating NUL. A language text is logged when
  // it is sent, not here.
  command->text.assign(text, static_cast<size_t>(length));
  // A new command starts with an empty parameter list. For a procedure this means setParameter()
  // has to come after this call, while repeated sends can go on using the same parameters.
  command->parameters.clear();
  if (kind == sybase::kRpcCommand) {
    command->procedure = command->text;
    log.push_back("rpc " + command->text + " " + std::to_string(option));
  }
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::dynamicCommand(void* handle, int32_t kind, const char* id,
                                                int32_t idLength, const char* text,
                                                int32_t length) {
  auto* command = static_cast<Command*>(handle);
  command->kind = 0;
  // The parameter list is deliberately not touched here, in contrast to initiateCommand().
  // Parameters bound once thus serve many executions, each of which reads what then lies in the
  // caller's buffers.
  command->dynamicKind = kind;
  const std::string name(id, static_cast<size_t>(idLength));
  // Only a prepare reads the text. The id is logged but not used to tell statements apart: a
  // command holds one prepared text, and a new prepare replaces it.
  if (kind == sybase::kDynamicPrepare) {
    command->prepared.assign(text, static_cast<size_t>(length));
    log.push_back("prepare " + name + " " + command->prepared);
  } else {
    log.push_back("dynamic " + std::to_string(kind) + " " + name);
  }
  return sybase::kSucceed;
}
inline void FakeSybaseServer::fail(Command& command, const std::string& text) {
  // The message has to be queued along with the failed result, because the caller learns the
  // reason from the diagnostics and not from results().
  addServerMessage(2601, 14, text + "\n");
  command.results = {sybase::kCommandFail, sybase::kCommandDone};
}
inline void FakeSybaseServer::runLanguage(Command& command) {
  const std::string& text = command.text;
  log.push_back("language " + text);
  // Checked first, so a test can refuse any text. Refusing "truncate table " while leaving "delete
  // from " alone, for example, leads a writer into its fallback.
  for (const auto& refusal : refusals) {
    if (text.compare(0, refusal.first.size(), refusal.first) == 0) {
      fail(command, refusal.second);
      return;
    }
  }
  // Drops the rows of the previous text, so that a command without a row result does not offer old
  // ones to fetch().
  command.result = FakeTable();
  command.nextRow = 0;
  // The table is copied, so rows inserted or deleted while the result is being read do not change
  // it.
  auto rowsOf = [&](const FakeTable& table) {
    command.result = table;
    command.results = {sybase::kRowResult, sybase::kCommandDone};
  };
  if (text == "select ver = @@version") {
    FakeTable t;
    t.columns = {{"ver", 255}};
    t.rows = {{version}};
    rowsOf(t);
    return;
  }
  auto tableAnswer = tableAnswers.find(text);
  if (tableAnswer != tableAnswers.end()) {
    rowsOf(tableAnswer->second);
    return;
  }
  auto answer = answers.find(text);
  if (answer != answers.end()) {
    FakeTable t;
    t.columns = {{"value", 255}};
    for (const auto& v : answer->second) t.rows.push_back({v});
    rowsOf(t);
    return;
  }
  // Understands just a column list and a table name. In "select a, b from sales" the word from is
  // found at 11, so the list is the 4 characters from 7 and the name starts at 17. Whatever
  // follows the name would count as part of it, so a text with a where clause belongs in answers
  // or tableAnswers.
  if (text.compare(0, 7, "select ") == 0) {
    const size_t from = text.find(" from ");
    const std::string name = text.substr(from + 6);
    auto table = tables.find(name);
    if (table == tables.end()) {
      fail(command, name + " not found. Specify owner.objectname or use sp_help to check whether "
                           "the object exists (sp_help may produce lots of output).");
      return;
    }
    std::string list = text.substr(7, from - 7);
    while (!list.empty() && list.front() == ' ') list.erase(0, 1);
    if (list == "*") {
      rowsOf(table->second);
    } else {
      FakeTable t;
      std::vector<size_t> picks;
      size_t start = 0;
      // Splits at a comma followed by a blank: "a, b" gives "a" from 0 and, with the comma at 1,
      // "b" from 3. Columns come out in the order of the list, and a name the table does not have
      // adds none.
      while (start <= list.size()) {
        size_t comma = list.find(", ", start);
        const std::string column =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        for (size_t c = 0; c < table->second.columns.size(); ++c) {
          if (table->second.columns[c].name == column) picks.push_back(c);
        }
        if (comma == std::string::npos) break;
        start = comma + 2;
      }
      for (size_t c : picks) t.columns.push_back(table->second.columns[c]);
      for (const auto& row : table->second.rows) {
        std::vector<std::string> picked;
        for (size_t c : picks) picked.push_back(row[c]);
        t.rows.push_back(picked);
      }
      rowsOf(t);
    }
    // The columns stay, so a caller can still describe the result although the first fetch()
    // reports the end of data.
    if (formatOnly_) command.result.rows.clear();
    return;
  }
  // The name is the rest of the text after 15 or 12 characters, told apart by the first letter. A
  // table not known yet is created empty and the command succeeds.
  if (text.compare(0, 15, "truncate table ") == 0 || text.compare(0, 12, "delete from ") == 0) {
    const std::string name = text.substr(text[0] == 't' ? 15 : 12);
    tables[name].rows.clear();
  }
  // Texts without a scripted answer or a meaning here, such as "use sales", succeed without an
  // effect.
  command.results = {sybase::kCommandSucceed, sybase::kCommandDone};
}
inline std::string FakeSybaseServer::valueOf(const Binding& binding, size_t row) const {
  // The two marks are stored in the tables like any other text, so a test can tell a null from an
  // empty string. The indicator is checked before the data, as the buffer of a null value may hold
  // leftovers.
  if (binding.data == nullptr) return "<none>";
  if (binding.indicators != nullptr && binding.indicators[row] == -1) return "<null>";
  // Rows lie one fixed length apart: with a length of 10, row 2 starts at byte 20.
  const auto* data = static_cast<const char*>(binding.data) + row * binding.length;
  if (binding.type == 8) {
    int32_t v = 0;
    std::memcpy(&v, data, 4);
    return std::to_string(v);
  }
  // Without a lengths array the full width is taken, padding included.
  const int32_t length = binding.lengths != nullptr ? binding.lengths[row] : binding.length;
  return std::string(data, static_cast<size_t>(length));
}
inline void FakeSybaseServer::runExecute(Command& command) {
  // Counted before the failure tables are searched, which makes the first execution number 1.
  ++executions;
  std::vector<std::string> values;
  // Row 0 is the place the parameter was bound to. A caller that wants another row of its column
  // area sent has to bind the address of that row.
  for (const Binding& p : command.parameters) values.push_back(valueOf(p, 0));
  std::string line = command.procedure.empty() ? "execute id0" : "call " + command.procedure;
  for (const auto& v : values) line += " [" + v + "]";
  // Written before the outcome is known, so the log also holds rows that are refused and never
  // reach a table. Two values 7 and null give "execute id0 [7] [<null>]".
  log.push_back(line);
  auto failure = rowFailures.find(executions);
  if (failure != rowFailures.end()) {
    // Leaves before the row is stored and before rowWarnings is looked at; an execution listed in
    // both maps only fails.
    fail(command, failure->second);
    return;
  }
  auto warning = rowWarnings.find(executions);
  // The print text goes with a successful execution: the row is still stored and no failed result
  // is queued.
  if (warning != rowWarnings.end()) addServerMessage(50000, 10, warning->second);
  std::string table = command.procedure.empty() ? command.prepared : "exec " + command.procedure;
  if (command.procedure.empty()) {
    // Cuts the name out of the insert text. In "insert into sales (a) values (?)" the first mark
    // is at 6 and the bracket's blank at 17, which leaves 17 - 6 - 6 = 5 characters from 12,
    // "sales".
    const size_t into = table.find(" into ");
    table = table.substr(into + 6, table.find(" (") - into - 6);
  }
  // The calls of a procedure P are collected as rows of a table "exec P", where a test can read
  // the values passed. The table is created on the first row.
  tables[table].rows.push_back(values);
  command.results = {sybase::kCommandSucceed, sybase::kCommandDone};
  if (!command.procedure.empty()) {
    // Replaces the plain success, so the caller has to read past a status result before it sees
    // the command as done.
    command.results = {sybase::kStatusResult, sybase::kCommandDone};
    command.statusResult = true;
  }
}
inline int32_t FakeSybaseServer::send(void* handle) {
  auto* command = static_cast<Command*>(handle);
  int32_t status = 0;
  if (failing("send", status)) return status;
  // Discards results the caller left unread, which would otherwise be reported as belonging to the
  // new command.
  command->results.clear();
  command->statusResult = false;
  // Preparing and deallocating touch no table, so a faulty insert text would show up at its
  // execution and not here.
  if (command->dynamicKind == sybase::kDynamicPrepare ||
      command->dynamicKind == sybase::kDynamicDeallocate) {
    command->results = {sybase::kCommandSucceed, sybase::kCommandDone};
  } else if (command->dynamicKind == sybase::kDynamicDescribeInput) {
    command->results = {sybase::kDescribeResult, sybase::kCommandDone};
  } else if (command->dynamicKind == sybase::kDynamicExecute ||
             command->kind == sybase::kRpcCommand) {
    runExecute(*command);
  } else {
    runLanguage(*command);
  }
  return sybase::kSucceed;
}
// Cancelling the current result skips its remaining rows, and also the closing "done" if that is
// next. Cancelling all forgets the pending results. The command may be null, as for a cancel on
// the connection; then the call is just logged.
inline int32_t FakeSybaseServer::cancel(void*, void* handle, int32_t kind) {
  log.push_back("cancel " + std::to_string(kind));
  auto* command = static_cast<Command*>(handle);
  if (command != nullptr && kind == sybase::kCancelCurrent) {
    command->nextRow = command->result.rows.size();
    if (!command->results.empty() && command->results.front() == sybase::kCommandDone) {
      command->results.pop_front();
    }
  }
  if (command != nullptr && kind == sybase::kCancelAll) command->results.clear();
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::dropCommand(void* handle) {
  // The handle is compared and not dereferenced, so an unknown one simply yields a failure. After
  // success the handle and all its bindings are gone.
  for (auto it = commands_.begin(); it != commands_.end(); ++it) {
    if (it->get() == handle) {
      commands_.erase(it);
      return sybase::kSucceed;
    }
  }
  return sybase::kFail;
}
inline int32_t FakeSybaseServer::describe(void* handle, int32_t item, SybaseDataFormat* format) {
  auto* command = static_cast<Command*>(handle);
  std::memset(format, 0, sizeof *format);
  // Neither case has a column list of its own, so every item is described as a 4-byte integer.
  if (command->statusResult || command->dynamicKind == sybase::kDynamicDescribeInput) {
    format->dataType = 8;
    format->maximumLength = 4;
    return sybase::kSucceed;
  }
  // Items count from 1. Asking for an item beyond the last column fails.
  if (item < 1 || item > static_cast<int32_t>(command->result.columns.size())) return sybase::kFail;
  const FakeTable::Column& column = command->result.columns[static_cast<size_t>(item - 1)];
  std::memcpy(format->name, column.name.data(), column.name.size());
  format->nameLength = static_cast<int32_t>(column.name.size());
  format->dataType = column.type;
  format->maximumLength = column.length;
  format->precision = column.precision;
  format->scale = column.scale;
  format->status = 0;
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::resultInformation(void* handle, int32_t kind, void* buffer,
                                                   int32_t, int32_t*) {
  auto* command = static_cast<Command*>(handle);
  // Any other kind of information, such as a row count, is answered with 1 whatever the command
  // did.
  if (kind == sybase::kColumnCount) {
    *static_cast<int32_t*>(buffer) =
        command->statusResult ? 1 : static_cast<int32_t>(command->result.columns.size());
  } else {
    *static_cast<int32_t*>(buffer) = 1;
  }
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::bind(void* handle, int32_t item, SybaseDataFormat* format,
                                      void* buffer, int32_t* lengths, int16_t* indicators) {
  auto* command = static_cast<Command*>(handle);
  Binding b;
  b.type = format->dataType;
  b.length = format->maximumLength;
  b.format = format->format;
  b.count = format->count;
  b.data = buffer;
  b.lengths = lengths;
  b.indicators = indicators;
  // Binding the same item again replaces the earlier buffer. The memory must stay valid as long as
  // rows are fetched with it.
  command->bindings[item] = b;
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::setParameter(void* handle, SybaseDataFormat* format, void* data,
                                              int32_t* lengths, int16_t* indicators) {
  auto* command = static_cast<Command*>(handle);
  Binding b;
  b.type = format->dataType;
  b.length = format->maximumLength;
  b.data = data;
  b.lengths = lengths;
  b.indicators = indicators;
  // Parameters are appended, so the order of the calls decides the order of the values in the row
  // and in the log.
  command->parameters.push_back(b);
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::results(void* handle, int32_t* resultType) {
  auto* command = static_cast<Command*>(handle);
  // At the end resultType is left as the caller had it, so it must not be read then.
  if (command->results.empty()) return sybase::kEndResults;
  *resultType = command->results.front();
  command->results.pop_front();
  if (*resultType == sybase::kStatusResult) command->statusResult = true;
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::fetch(void* handle, int32_t, int32_t, int32_t,
                                       int32_t* rowsRead) {
  auto* command = static_cast<Command*>(handle);
  int32_t status = 0;
  // Injected failures leave the position in the rows unchanged.
  if (failing("fetch", status)) return status;
  if (command->statusResult) {
    command->statusResult = false;
    return sybase::kEndData;
  }
  // The arrays bound for a buffer take as many rows as the bound count says.
  int32_t capacity = 1;
  // Without bindings, or with counts of 1, one row is read per call. With a count of 100 and 250
  // rows the calls deliver 100, 100 and 50 rows, and the fourth reports the end of data.
  for (const auto& entry : command->bindings) capacity = std::max(capacity, entry.second.count);
  int32_t rows = 0;
  while (rows < capacity && command->nextRow < command->result.rows.size()) {
    const auto& row = command->result.rows[command->nextRow];
    for (auto& [item, b] : command->bindings) {
      // Passes over bindings that remain from an earlier, wider result.
      if (item < 1 || static_cast<size_t>(item) > row.size()) continue;
      const std::string& value = row[static_cast<size_t>(item - 1)];
      char* target = static_cast<char*>(b.data) + static_cast<size_t>(rows) * b.length;
      if (b.type == 8) {
        // The stored text must be a number here, as std::stoi throws otherwise.
        const int32_t v = std::stoi(value);
        std::memcpy(target, &v, 4);
      } else {
        // Longer values are cut to the buffer. A terminated string gives up one more byte for its
        // NUL: "abcdef" in a buffer of 5 becomes "abcd" with a reported length of 4.
        size_t n = std::min(value.size(), static_cast<size_t>(b.length));
        if (b.format == sybase::kNullTerminated && n == static_cast<size_t>(b.length)) --n;
        std::memcpy(target, value.data(), n);
        if (b.format == sybase::kNullTerminated) target[n] = '\0';
        // This format is filled with blanks to the full width; the reported length still counts
        // the value alone.
        if (b.format == 4) std::memset(target + n, ' ', static_cast<size_t>(b.length) - n);
        if (b.lengths != nullptr) b.lengths[rows] = static_cast<int32_t>(n);
      }
      // Fetched values are never marked null, so a "<null>" stored by an insert comes back as that
      // text.
      if (b.indicators != nullptr) b.indicators[rows] = 0;
    }
    ++rows;
    ++command->nextRow;
  }
  if (rowsRead != nullptr) *rowsRead = rows;
  return rows > 0 ? sybase::kSucceed : sybase::kEndData;
}

// Messages are numbered from 1, oldest first. Reading one does not remove it; the queue of the
// given kind stays until it is cleared. Kinds other than the server's use the client queue, and
// actions not handled here succeed without an effect.
inline int32_t FakeSybaseServer::connectionDiagnostics(void*, int32_t action, int32_t kind,
                                                       int32_t index, void* buffer) {
  int32_t status = 0;
  if (failing("connectionDiagnostics", status)) return status;
  if (kind == sybase::kServerMessage) {
    if (action == sybase::kStatus) *static_cast<int32_t*>(buffer) = int32_t(serverMessages.size());
    if (action == sybase::kGet) {
      if (index < 1 || index > static_cast<int32_t>(serverMessages.size())) return sybase::kFail;
      *static_cast<SybaseServerMessage*>(buffer) = serverMessages[static_cast<size_t>(index - 1)];
    }
    if (action == sybase::kClear) serverMessages.clear();
    return sybase::kSucceed;
  }
  if (action == sybase::kStatus) *static_cast<int32_t*>(buffer) = int32_t(clientMessages.size());
  if (action == sybase::kGet) {
    if (index < 1 || index > static_cast<int32_t>(clientMessages.size())) return sybase::kFail;
    *static_cast<SybaseClientMessage*>(buffer) = clientMessages[static_cast<size_t>(index - 1)];
  }
  if (action == sybase::kClear) clientMessages.clear();
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::contextDiagnostics(void*, int32_t action, int32_t,
                                                    int32_t index, void* buffer) {
  int32_t status = 0;
  // Only the initialization can be made to fail, so the message queue remains readable when an
  // entry for this operation is set.
  if (action == sybase::kInit && failing("contextDiagnostics", status)) return status;
  if (action == sybase::kStatus) *static_cast<int32_t*>(buffer) = int32_t(csMessages.size());
  if (action == sybase::kGet) {
    if (index < 1 || index > static_cast<int32_t>(csMessages.size())) return sybase::kFail;
    *static_cast<SybaseClientMessage*>(buffer) = csMessages[static_cast<size_t>(index - 1)];
  }
  if (action == sybase::kClear) csMessages.clear();
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::contextConfiguration(void*, int32_t, int32_t property, void*,
                                                      int32_t, int32_t*) {
  log.push_back("config " + std::to_string(property));
  int32_t status = 0;
  // With the property number in the key, a test can let one setting fail while the others succeed.
  if (failing("config " + std::to_string(property), status)) return status;
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::allocateLocale(void*, void** locale) {
  int32_t status = 0;
  if (failing("allocateLocale", status)) return status;
  // The counter's own address serves as the handle, because it is not null; all locales share it,
  // and dropLocale() does not look at it.
  ++locales_;
  *locale = &locales_;
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::dropLocale(void*, void*) {
  --locales_;
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::dateTimeInformation(void*, int32_t, void*, int32_t kind,
                                                     int32_t, void* buffer, int32_t, int32_t*) {
  log.push_back("datetime " + std::to_string(kind) + " " +
                std::to_string(*static_cast<int32_t*>(buffer)));
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::convert(void*, SybaseDataFormat*, const void*,
                                         SybaseDataFormat*, void*, int32_t*) {
  // No conversion is done and the target is left untouched, so callers take their path for a
  // failed conversion.
  return sybase::kFail;
}
inline int32_t FakeSybaseServer::allocateBulkCopy(void*, int32_t version, void** descriptor) {
  log.push_back("blk_alloc " + std::to_string(version));
  int32_t status = 0;
  if (failing("allocateBulkCopy", status)) return status;
  bulks_.push_back(std::make_unique<Bulk>());
  *descriptor = bulks_.back().get();
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::bulkCopyProperties(void*, int32_t, int32_t property, void*,
                                                    int32_t, int32_t*) {
  log.push_back("blk_props " + std::to_string(property));
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::initializeBulkCopy(void* descriptor, int32_t direction,
                                                    const char* table, int32_t length) {
  const std::string name(table, static_cast<size_t>(length));
  log.push_back("blk_init " + std::to_string(direction) + " " + name);
  int32_t status = 0;
  if (failing("initializeBulkCopy", status)) {
    // Queued so that the caller finds a server message for the failed start. The table name is not
    // set in this case.
    addServerMessage(4806, 16, "You cannot run the non-logged version of bulk copy in this database.");
    return status;
  }
  static_cast<Bulk*>(descriptor)->table = name;
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::bindBulkCopyColumn(void* descriptor, int32_t column,
                                                    SybaseDataFormat* format, void* data,
                                                    int32_t* lengths, int16_t* indicators) {
  Binding b;
  b.type = format->dataType;
  b.length = format->maximumLength;
  b.data = data;
  b.lengths = lengths;
  b.indicators = indicators;
  // Keyed by column number, so staged rows follow the column order whatever the order of the
  // calls.
  static_cast<Bulk*>(descriptor)->bindings[column] = b;
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::transferBulkCopyRows(void* descriptor, int32_t* rows) {
  auto* bulk = static_cast<Bulk*>(descriptor);
  log.push_back("blk_rowxfer " + std::to_string(*rows));
  // The values are copied out at once, so the caller may refill its buffers for the next transfer.
  for (int32_t r = 0; r < *rows; ++r) {
    std::vector<std::string> row;
    for (const auto& [column, b] : bulk->bindings) {
      row.push_back(b.data == nullptr ? "" : valueOf(b, static_cast<size_t>(r)));
    }
    bulk->staged.push_back(row);
  }
  return sybase::kSucceed;
}
inline int32_t FakeSybaseServer::finishBulkCopy(void* descriptor, int32_t kind, int32_t* rows) {
  auto* bulk = static_cast<Bulk*>(descriptor);
  log.push_back("blk_done " + std::to_string(kind));
  int32_t done = 0;
  bool refused = false;
  // All staged rows are checked before any is stored, so a batch goes in completely or not at all.
  // If one of three rows holds the rejected value, no row is stored, the count is 0 and the call
  // fails with a message.
  for (const auto& row : bulk->staged) {
    if (!row.empty() && !bulkRejectedValue.empty() && row.front() == bulkRejectedValue) {
      refused = true;
    }
  }
  // A cancel drops the staged rows too, but succeeds when none of them was refused.
  if (kind == sybase::kBulkCancel || refused) {
    if (refused) addServerMessage(548, 16, "Check constraint violation occurred.");
    bulk->staged.clear();
    if (rows != nullptr) *rows = 0;
    return refused ? sybase::kFail : sybase::kSucceed;
  }
  for (const auto& row : bulk->staged) tables[bulk->table].rows.push_back(row);
  done = static_cast<int32_t>(bulk->staged.size());
  // Emptied so that the next batch on the same descriptor neither stores nor counts these rows
  // again.
  bulk->staged.clear();
  if (rows != nullptr) *rows = done;
  return sybase::kSucceed;
}
// Rows still staged are lost with the descriptor; finishBulkCopy() has to come first if they are
// to be kept.
inline int32_t FakeSybaseServer::dropBulkCopy(void* descriptor) {
  log.push_back("blk_drop");
  for (auto it = bulks_.begin(); it != bulks_.end(); ++it) {
    if (it->get() == descriptor) {
      bulks_.erase(it);
      return sybase::kSucceed;
    }
  }
  return sybase::kFail;
}

}  // namespace sybtest
