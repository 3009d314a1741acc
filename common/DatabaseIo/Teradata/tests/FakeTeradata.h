// An in-process Teradata wrapper for the tests that need no database: a session whose queries
// are answered from a script (by the first entry whose text the query contains), whose requests
// record the texts they run, and whose logon answers a chosen status. Every text asked is kept.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/DatabaseIo/Teradata/TeradataCLIInterfaces.h"
#include "common/DatabaseIo/Teradata/TeradataDatabaseConnection.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace fakeTeradata {

// What a query containing `text` answers: rows, or a failure of the severity.
struct Answer {
  std::string text;
  std::vector<std::string> rows;
  int failureSeverity = 0;  // 0: no failure
};

// The one state that the fakes share: Environment, Session, Request and Load hold a reference to
// it, so it must outlive them. A test may change it at any time, and the next query or logon sees
// the change because nothing is copied from it beforehand.
struct Script {
  std::vector<Answer> answers;
  std::vector<TeradataColumnDescription> columns;  // what every describe answers
  // A text is added before its answer is looked up, so refused queries are listed too. It grows
  // until a test clears it.
  std::vector<std::string> asked;  // every query and request text, in order
  int logonSeverity = 0;           // a status of this severity from logon (0: none)
  std::string loggedOnPassword;
  int32_t serverVersion = 13;
  uint64_t bytesSent = 0;
};

// Runs one statement in two steps: setSqlText keeps the text and execute records and judges it.
// Setting a text without executing it leaves no trace in the script.
class Request : public TeradataCLIRequest {
 public:
  explicit Request(Script& script) : script_(script) {}
  StatusMessage* describe(std::vector<TeradataColumnDescription>& columns) override {
    columns = script_.columns;
    return nullptr;
  }
  StatusMessage* setSqlText(const std::string& text) override {
    text_ = text;
    return nullptr;
  }
  StatusMessage* execute() override {
    script_.asked.push_back(text_);
    for (const Answer& answer : script_.answers) {
      // Unlike executeQuery, a matching entry without a failure does not end the search here. With
      // the entries "delete" (severity 0) and then "delete from" (severity 2), a delete is still
      // refused. Rows of an entry are ignored.
      if (text_.find(answer.text) != std::string::npos && answer.failureSeverity != 0) {
        // 9001 marks a failure that came through a request; executeQuery answers 9002, so a test
        // can tell which way a statement went.
        return new StatusMessage(9001, "refused: " + text_, answer.failureSeverity);
      }
    }
    return nullptr;
  }

 private:
  Script& script_;
  std::string text_;
};

// An export without rows.
class Export : public TeradataCLIExport {
 public:
  StatusMessage* beginTable(const std::string&, const std::string&, uint32_t) override {
    return nullptr;
  }
  StatusMessage* startLoad(uint32_t, std::vector<StatusMessage>& messages) override {
    // Severity 0 puts an informational message in the list while the null return still means
    // success.
    messages.emplace_back(9003, "export", 0);
    return nullptr;
  }
  StatusMessage* prepareSession(bool) override { return nullptr; }
  // The object deletes itself, so it must come from new, as createExport makes it, and must not be
  // touched after this call.
  void release() override { delete this; }
  StatusMessage* setSqlText(const std::string&) override { return nullptr; }
  StatusMessage* fetchRows(unsigned char*, uint32_t, uint32_t& rows) override {
    // Zero rows with a null status tells the caller that there is no data, not that the fetch
    // failed.
    rows = 0;
    return nullptr;
  }
};

// A load that takes every row and counts the bytes.
class Load : public TeradataLoadObject {
 public:
  explicit Load(Script& script) : script_(script) {}
  StatusMessage* beginTable(const std::string&, const std::string&, uint32_t) override {
    return nullptr;
  }
  StatusMessage* startLoad(uint32_t, std::vector<StatusMessage>& messages) override {
    messages.emplace_back(9004, "load", 0);
    return nullptr;
  }
  StatusMessage* prepareSession(bool) override { return nullptr; }
  void release() override { delete this; }
  StatusMessage* setUtilityText(const std::string&) override { return nullptr; }
  StatusMessage* setColumns(const std::vector<TeradataColumnDescription>&) override {
    return nullptr;
  }
  StatusMessage* setColumnLists(const std::vector<std::string>&, const std::vector<std::string>&,
                                const std::vector<std::string>&) override {
    return nullptr;
  }
  StatusMessage* enableSequenceColumn() override { return nullptr; }
  void* setEndOfTaskCommit(bool) override { return nullptr; }
  StatusMessage* sendRows(const unsigned char*, uint32_t bytes) override {
    // The sum is kept in the script and not in the load, so it can still be read after release has
    // deleted the load. Several loads of one script add to the same sum.
    script_.bytesSent += bytes;
    return nullptr;
  }
  StatusMessage* endLoad(bool, bool& succeeded, bool& nothingApplied, uint64_t& errorRows,
                         StatusMessage*& error, StatusMessage*& information) override {
    // Each output is set, since a caller may pass uninitialised variables: a success that applied
    // rows, with no rejected rows and no messages to free.
    succeeded = true;
    nothingApplied = false;
    errorRows = 0;
    error = nullptr;
    information = nullptr;
    return nullptr;
  }

 private:
  Script& script_;
};

// Turns the script into answers for the connection. Objects it creates get the same script, apart
// from the export, which needs none.
class Session : public TeradataCLISession {
 public:
  explicit Session(Script& script) : script_(script) {}
  StatusMessage* initialize() override { return nullptr; }
  StatusMessage* logon(const std::string&, const std::string&,
                       const std::string& password) override {
    // Stored before the severity is looked at, so the password can be checked even when the logon
    // is refused.
    script_.loggedOnPassword = password;
    if (script_.logonSeverity == 0) return nullptr;
    return new StatusMessage(9000, "logon", script_.logonSeverity);
  }
  TeradataCLIRequest* createRequest() override { return new Request(script_); }
  TeradataLoadObject* createFastLoad() override { return new Load(script_); }
  TeradataLoadObject* createMultiLoad() override { return new Load(script_); }
  TeradataLoadObject* createTPump() override { return new Load(script_); }
  TeradataCLIExport* createExport() override { return new Export(); }
  StatusMessage* executeQuery(const std::string& text, std::vector<std::string>& rows,
                              bool) override {
    script_.asked.push_back(text);
    for (const Answer& answer : script_.answers) {
      // The first match wins, so a text contained in another must come later: "dbc.databases"
      // placed before "dbc.databasesx" would answer the queries of both views.
      if (text.find(answer.text) == std::string::npos) continue;
      if (answer.failureSeverity != 0) {
        return new StatusMessage(9002, "failed: " + text, answer.failureSeverity);
      }
      // The rows are appended; what the caller already had in the vector stays in front.
      rows.insert(rows.end(), answer.rows.begin(), answer.rows.end());
      return nullptr;
    }
    return nullptr;  // no script entry: no rows
  }
  StatusMessage* getServerVersion(int32_t& version) override {
    version = script_.serverVersion;
    return nullptr;
  }
  void getIdentifierQuote(std::string& quote) override { quote = "\""; }

 private:
  Script& script_;
};

// Entry point of the fakes: the connection gets its session from here, and each call makes a new
// one over the same script.
class Environment : public TeradataCLIEnvironment {
 public:
  explicit Environment(Script& script) : script_(script) {}
  StatusMessage* configure(const void*) override { return nullptr; }
  TeradataCLISession* createSession() override { return new Session(script_); }

 private:
  Script& script_;
};

// Keeps copies of the messages written.
class KeepingWriter : public MessageWriterInterface {
 public:
  void writeMessage(const StatusMessage& message) override { messages.emplace_back(message); }
  std::vector<StatusMessage> messages;
};

// A connection over the scripted environment, connected as user with password.
struct Harness {
  // Only prepares the parameters. Connecting is a separate step, so a test can set the logon
  // severity in the script first. The password is stored scrambled, the form in which the
  // connection parameters carry it.
  explicit Harness(const std::string& user = "u", const std::string& password = "p")
      : environment(new TeradataEnvironmentHolder(new Environment(script))),
        connection(&environment) {
    parameters.databaseName = "tdtest";
    parameters.userName = user;
    parameters.password = scramble_string(password);
    parameters.authenticationKind = 2;
  }
  ~Harness() { delete environment; }
  void connect() {
    int32_t kind = 0;
    connection.connect(parameters, kind, writer);
  }

  // Must stay the first member: members are initialised in the order of declaration, and the
  // environment is built with a reference to the script, then the connection with the address of
  // the environment pointer.
  Script script;
  TeradataEnvironmentHolder* environment;
  TeradataDatabaseConnection connection;
  DatabaseConnectionParameters parameters;
  KeepingWriter writer;
};

}  // namespace fakeTeradata
