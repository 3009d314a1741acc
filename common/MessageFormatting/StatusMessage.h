// Messages of the database side: a self-contained, copyable message value (number, text
// arguments, severity type and optional attachments), and the exceptions that carry one.
#pragma once

#include <string>
#include <vector>

#include "common/Generic/Utilities/Cloneable.h"

class RecordInformation;

// What a message is about (a field, a task item); made by the engine adapters.
class StatusMessageSubjectID {
 public:
  virtual ~StatusMessageSubjectID() = default;
  virtual StatusMessageSubjectID* clone() const = 0;
};

// A class whose objects can be the subject of a message; owns a copy of its id.
class StatusMessageSubject {
 public:
  StatusMessageSubject() = default;
  StatusMessageSubject(const StatusMessageSubject& other);
  StatusMessageSubject& operator=(const StatusMessageSubject& other);
  virtual ~StatusMessageSubject();

  void setSubjectId(const StatusMessageSubjectID& id);
  void clearSubjectId();
  const StatusMessageSubjectID* getSubjectId() const { return subjectId_; }

 private:
  StatusMessageSubjectID* subjectId_ = nullptr;
};

class StatusMessage : public Cloneable {
 public:
  // Severity types: 0 informational, 1 warning, 2 error, 3 terminating.
  StatusMessage(int messageId, int severity);
  StatusMessage(int messageId, const std::string& a1, int severity);
  StatusMessage(int messageId, const std::string& a1, const std::string& a2, int severity);
  StatusMessage(int messageId, const std::string& a1, const std::string& a2,
                const std::string& a3, int severity);
  StatusMessage(int messageId, const std::string& a1, const std::string& a2,
                const std::string& a3, const std::string& a4, int severity);
  StatusMessage(int messageId, const std::string& a1, const std::string& a2,
                const std::string& a3, const std::string& a4, const std::string& a5,
                int severity);
  // A deep copy: associated messages, record information and subject id are cloned.
  StatusMessage(const StatusMessage& other);
  StatusMessage& operator=(const StatusMessage& other);
  ~StatusMessage() override;
  Cloneable* clone() const override;

  int getMessageId() const { return messageId_; }
  const std::vector<std::string>& getArguments() const { return arguments_; }
  int getSeverity() const { return severity_; }
  void setSeverity(int severity) { severity_ = severity; }
  // 1 marks a performance message.
  int getDisposition() const { return disposition_; }
  void setDisposition(int disposition) { disposition_ = disposition; }

  // Takes ownership.
  void addAssociatedMessage(StatusMessage* message);
  const std::vector<StatusMessage*>& getAssociatedMessages() const { return associated_; }
  void clearAssociatedMessages();

  // Takes ownership; the one held before is deleted unless it is the same object.
  void setRecordInformation(RecordInformation* information);
  RecordInformation* getRecordInformation() const { return recordInformation_; }

  // Keeps a clone of the subject's id, or none when it has none.
  void setSubject(const StatusMessageSubject& subject);
  void setSubjectId(const StatusMessageSubjectID& id);
  void clearSubjectId();
  const StatusMessageSubjectID* getSubjectId() const { return subjectId_; }

  void setSystemErrorText(const std::string& text);
  // Copies the text out; true when one was set.
  bool getSystemErrorText(std::string& text) const;
  // A line that goes with the message (a datafile's system error, for one).
  void setAdditionalText(const std::string& text);
  // Copies the text out; true when one was set.
  bool getAdditionalText(std::string& text) const;

 private:
  void release();
  void copyFrom(const StatusMessage& other);

  int messageId_;
  std::vector<std::string> arguments_;
  std::vector<StatusMessage*> associated_;  // owned
  StatusMessageSubjectID* subjectId_ = nullptr;  // owned
  int severity_;
  int disposition_ = 0;
  RecordInformation* recordInformation_ = nullptr;  // owned
  std::string systemErrorText_;
  bool hasSystemErrorText_ = false;
  std::string additionalText_;
  bool hasAdditionalText_ = false;
};

// The exceptions of the database side: each owns a copy of its message.
class AbstractExceptionWithStatus {
 public:
  explicit AbstractExceptionWithStatus(const StatusMessage& message);
  AbstractExceptionWithStatus(const AbstractExceptionWithStatus& other);
  AbstractExceptionWithStatus& operator=(const AbstractExceptionWithStatus&) = delete;
  virtual ~AbstractExceptionWithStatus();
  // A copy of the message.
  StatusMessage getStatusMessage() const { return *message_; }

 private:
  StatusMessage* message_;
};

// An ordinary failure.
class ExceptionWithStatus : public AbstractExceptionWithStatus {
 public:
  using AbstractExceptionWithStatus::AbstractExceptionWithStatus;
  ~ExceptionWithStatus() override = default;
};

// A broken assertion.
class RuntimeExceptionWithStatus : public AbstractExceptionWithStatus {
 public:
  using AbstractExceptionWithStatus::AbstractExceptionWithStatus;
  ~RuntimeExceptionWithStatus() override = default;
};

// Throws a RuntimeExceptionWithStatus with message 1326 (ASSERT): the condition as written, the
// source file's name (the path after its last ':', '/' or '\') and the location tag.
[[noreturn]] void throwRuntimeExceptionWithStatus(const char* condition, const char* sourcePath,
                                                  const char* location);
// The same with the line number as the location.
[[noreturn]] void throwRuntimeExceptionWithStatusAtLine(const char* condition,
                                                        const char* sourcePath, int line);
