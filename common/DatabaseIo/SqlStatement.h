// The root of every database statement: the connection it runs on, its work run once, its
// value-format conversion environment, identifier quoting with the connection's quote, and a
// timer that watches one blocking database call.
//
// Statement classes derive from SqlStatement virtually, so that every concrete statement has
// exactly one SqlStatement part, made by the most-derived class: a class that sets the
// connection does it through setConnection in its own constructor.
//
// The watched call is never interrupted: when it runs longer than the blocking timeout, the
// timer thread reports it once (reportBlockedOperation, message 3122 of the write statement),
// and message 3121 follows on the statement's thread when the call returns.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "common/DatabaseIo/HalvornEngineExecutionEnvironment.h"

class DatabaseConnection;
class MessageWriterInterface;
class SqlStatementExecutionTimer;
class ThreadSystemObject;
class ValueFormatConversionEnvironment;

class SqlStatement {
 public:
  SqlStatement();
  SqlStatement(const SqlStatement&) = delete;
  SqlStatement& operator=(const SqlStatement&) = delete;
  // Deletes an owned connection, then the timer thread, the timer and the environment.
  virtual ~SqlStatement();

  // Runs doExecute once; after a failure (its exception passes on) a later call runs it again.
  void execute(MessageWriterInterface& writer);
  // Keeps the execution option, then execute.
  void executeWithOption(bool option, MessageWriterInterface& writer);
  bool isExecuted() const { return executed_; }
  bool getExecutionOption() const { return executionOption_; }

  DatabaseConnection* getConnection() const { return connection_; }
  bool ownsConnection() const { return ownsConnection_; }
  void setExecutionEnvironment(HalvornEngineExecutionEnvironment* environment) {
    executionEnvironment_ = environment;
  }
  HalvornEngineExecutionEnvironment* getExecutionEnvironment() const {
    return executionEnvironment_;
  }
  // The statement's conversion environment, made on first use with the run's time stamp and
  // Unicode services when the connection has a run environment.
  ValueFormatConversionEnvironment* getValueFormatConversionEnvironment();

  // The name enclosed in the connection's identifier quote, unless it already begins and ends
  // with it.
  std::string quoteIdentifier(const std::string& name) const;
  // Splits at the last ".": the qualifier before it (empty when there is none), the name after.
  static void splitQualifiedName(const std::string& fullName, std::string& qualifier,
                                 std::string& name);
  // The quoted qualifier, "." and the quoted name; the quoted name alone without a qualifier.
  std::string quoteQualifiedName(const std::string& fullName) const;

  // Bracket one blocking call: start before it, stop after it (on the statement's thread).
  void startExecutionTimer(MessageWriterInterface& writer);
  void stopExecutionTimer();
  // The milliseconds after which a watched call is reported.
  int32_t getBlockingTimeout() const { return blockingTimeout_; }

  // Called by the timer thread when the timeout expired: reports once.
  void onBlockingTimeout(MessageWriterInterface& writer);
  // Called when the watched call returned: message 3121 when a blocked report was made.
  void reportOperationComplete(MessageWriterInterface& writer);

 protected:
  // The statement's work.
  virtual void doExecute(MessageWriterInterface& writer) = 0;
  // Reports a blocked call; a statement watched by the timer must implement it (the base stops
  // with an internal error).
  virtual void reportBlockedOperation(MessageWriterInterface& writer);

  // Sets the connection; owns says whether the destructor deletes it.
  void setConnection(DatabaseConnection* connection, bool owns) {
    connection_ = connection;
    ownsConnection_ = owns;
  }
  void setExecuted(bool executed) { executed_ = executed; }

 private:
  DatabaseConnection* connection_ = nullptr;
  bool ownsConnection_ = true;
  bool executed_ = false;
  ValueFormatConversionEnvironment* conversionEnvironment_ = nullptr;  // owned, made on demand
  HalvornEngineExecutionEnvironment* executionEnvironment_ = nullptr;  // not owned
  int32_t blockingTimeout_;
  SqlStatementExecutionTimer* executionTimer_ = nullptr;  // owned
  ThreadSystemObject* timerThread_ = nullptr;             // owned
  MessageWriterInterface* timerWriter_ = nullptr;         // the watched call's reports
  std::atomic<bool> blockedReported_{false};  // set by the timer thread
  bool executionOption_ = false;
};

// Milliseconds from TLV_DBIO_BLOCKING_OPERATION_TIMEOUT (seconds), read at every statement's
// construction: 120000 when it is unset, not a decimal number, or not a number of seconds from
// 1 to 2147483 (the milliseconds must fit 32 bits).
int32_t getBlockingOperationTimeout();
