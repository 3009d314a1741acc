// Exception reporters: the engine's notifiers for the code base's user errors. Each exception
// message and its chained messages become the engine's own numbered messages, reported through
// the invocation's channels; a terminating one then stops the engine call with message 77.
#pragma once

#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/Generic/Utilities/ExceptionSubjectId.h"

class ExceptionMessage;
struct MessageRecord;
struct TokenLocation;

// Where a token stands in the task text, as the subject of a code-base message. Keeps a copy of
// the location (the lines it points to live as long as the task text).
class TTokenPosition : public ExceptionSubjectId {
 public:
  // An empty position: no line, column 0.
  TTokenPosition();
  explicit TTokenPosition(const TokenLocation& location);
  ~TTokenPosition() override;
  TTokenPosition(const TTokenPosition&) = delete;
  TTokenPosition& operator=(const TTokenPosition&) = delete;

  // A new position holding a copy of the location, owned by the invocation's object collector
  // from then on (the caller never deletes it); null outside an invocation.
  static TTokenPosition* newCollected(const TokenLocation& location);

  // Copies the whole location record.
  void init(const TokenLocation& location);
  ExceptionSubjectId* clone() const override;
  // A position has no name of its own: fills nothing, false.
  bool getSubjectName(std::string& name) const override;
  const TokenLocation& location() const { return *location_; }
  // The held location, for the message formatter's place insert.
  const TokenLocation* position() const { return location_; }

 private:
  TokenLocation* location_;
};

// Severity types of the code base (0 informational, 1 warning, 2 error, 3 terminating) against
// engine severities (1, 2, 32, 1024), and the conversion of a code-base message to records.
class ExceptionStackHelper {
 public:
  // With escalate set an error becomes terminating when the invocation runs as a program call
  // (run mode 5) or its message mode is 2.
  static int toSeverity(int severityType, bool escalate);
  static int toSeverityType(int severity);
  // The message followed depth first by its chained messages, as a new chain of records (or the
  // engine chain the message carries, unchanged). first and last receive its ends.
  static void toMessageRecords(const ExceptionMessage& message, bool forceInformational,
                               bool escalate, bool addTokenPosition, MessageRecord** first,
                               MessageRecord** last);
};

class TExceptionReporter : public ExceptionNotifier {
 public:
  TExceptionReporter(const TExceptionReporter&) = delete;
  TExceptionReporter& operator=(const TExceptionReporter&) = delete;
  ~TExceptionReporter() override;

  void notify(BasicExceptionMessage* message) override;
  void notifyException(BasicExceptionMessage* message, bool mustReport) override;
  virtual bool escalatesErrors() const { return false; }
  virtual bool addsTokenPosition() const { return false; }

  // Messages to precede the next error (severity 32 or more) reported through this reporter; the
  // reporter owns them until then. Null clears.
  void setPendingMessages(MessageRecord* chain);

 protected:
  TExceptionReporter();
  // The base algorithm of notifyException.
  void report(const ExceptionMessage& message);

 private:
  int handle_;
  MessageRecord* context_ = nullptr;
};

// Used while a task runs: severities stay as the messages give them.
class TRuntimeExceptionReporter : public TExceptionReporter {
 public:
  TRuntimeExceptionReporter() = default;
  ~TRuntimeExceptionReporter() override = default;
};

// Used while a task is defined: errors may become terminating, the token's place is shown, and
// nothing is reported while the message mode is 0.
class TValidationExceptionReporter : public TExceptionReporter {
 public:
  TValidationExceptionReporter() = default;
  ~TValidationExceptionReporter() override = default;
  void notifyException(BasicExceptionMessage* message, bool mustReport) override;
  bool escalatesErrors() const override { return true; }
  bool addsTokenPosition() const override { return true; }
};

// A record's number, severity and first 4-byte integer insert (0 when none); answers the
// record's insert count.
int vhmsg_record_summary(const MessageRecord* record, int* number, int* severity, int* code);
// A new code-base message (owned by the caller) carrying the record chain, so that reporting it
// later reproduces the chain. The chain stays the caller's.
BasicExceptionMessage* vhmsg_record_to_exception_message(MessageRecord* record);
