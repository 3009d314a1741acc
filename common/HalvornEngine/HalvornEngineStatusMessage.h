// The one form in which a database-layer status message reaches the engine: an engine
// exception message around a copy of the status message, whose associated messages become
// chained messages. Status severity 0 and 1 stay, every other severity becomes 2 (error): a
// database message never ends a run by its own severity. The subject of a status message, when
// it has one, is the task-text position of the engine object it is about.
#pragma once

#include <string>
#include <vector>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/MessageFormatting/StatusMessage.h"

class ExceptionSubjectId;

// A status message's subject that points at an engine subject id (not owned).
class HalvornEngineStatusMessageSubjectID : public StatusMessageSubjectID {
 public:
  explicit HalvornEngineStatusMessageSubjectID(ExceptionSubjectId* subject) : subject_(subject) {}
  StatusMessageSubjectID* clone() const override {
    return new HalvornEngineStatusMessageSubjectID(subject_);
  }
  ExceptionSubjectId* getExceptionSubjectId() const { return subject_; }

 private:
  ExceptionSubjectId* subject_;  // not owned
};

// The engine's notifiers take the completable message form, so the wrapper is one.
class HalvornEngineStatusMessage : public BasicExceptionMessage {
 public:
  // Copies the message and converts its associated messages; a subject of another kind than
  // HalvornEngineStatusMessageSubjectID throws 1326.
  explicit HalvornEngineStatusMessage(const StatusMessage& statusMessage);
  HalvornEngineStatusMessage(const HalvornEngineStatusMessage& other);
  HalvornEngineStatusMessage& operator=(const HalvornEngineStatusMessage&) = delete;
  ~HalvornEngineStatusMessage() override;
  Cloneable* clone() const override { return new HalvornEngineStatusMessage(*this); }

  // Gives the message the subject when it has none yet; a subject it has is kept.
  void setSubjectID(ExceptionSubjectId* subject);
  const StatusMessage& getStatusMessage() const { return statusMessage_; }

  ExceptionSubjectId* getSubjectId() const override;
  int getMessageNumber() const override { return statusMessage_.getMessageId(); }
  int getArgumentCount() const override {
    return static_cast<int>(statusMessage_.getArguments().size());
  }
  std::string getArgument(int index) const override;
  const std::vector<std::string>& getArguments() const override {
    return statusMessage_.getArguments();
  }
  int getSeverity() const override;
  // 1 when the status message's disposition is 1 (a performance message), else 0.
  int getDisposition() const override { return hasDisposition() ? 1 : 0; }
  bool hasDisposition() const { return statusMessage_.getDisposition() == 1; }
  bool hasRecordInformation() const override {
    return statusMessage_.getRecordInformation() != nullptr;
  }
  // None throws 1326.
  RecordInformation* getRecordInformation() const override;
  ExceptionMessage* getChainedMessage(int index) const override;
  int getChainedMessageCount() const override { return static_cast<int>(chained_.size()); }
  // The system error text, else the additional text: either is the message's extra line.
  bool getSystemErrorText(std::string& text) const override {
    return statusMessage_.getSystemErrorText(text) || statusMessage_.getAdditionalText(text);
  }
  // A status message carries no error code.
  bool getSystemErrorCode(int& code) const override {
    code = 0;
    return false;
  }

  // Completing the message: chained messages are taken over, the record information and the
  // error text go to the status message; an error code is kept as its C library text. The user
  // values are not kept (a status message has none).
  void addChainedMessage(BasicExceptionMessage* message) override { chained_.push_back(message); }
  void setRecordInformation(RecordInformation* information) override {
    statusMessage_.setRecordInformation(information);
  }
  void setSystemErrorText(const std::string& text) override {
    statusMessage_.setSystemErrorText(text);
  }
  void setSystemErrorCode(int code) override;
  void setUserFlag(bool) override {}
  void setUserValue(int) override {}
  void setUserData(void*) override {}

 private:
  void convertAssociatedMessages();

  StatusMessage statusMessage_;
  std::vector<BasicExceptionMessage*> chained_;  // owned
};

class AbstractExceptionWithStatus;
class ExceptionNotifier;

// The failure rule of the engine adapters: the exception's message as a HalvornEngineStatusMessage
// with the subject attached (a subject the message has is kept), handed to the notifier by
// notifyException with must-report set, or by notify.
void halvornengine_report_failure(const AbstractExceptionWithStatus& exception,
                                  ExceptionSubjectId* subject, ExceptionNotifier* notifier,
                                  bool throughNotifyException);
