// The one implementation of BasicExceptionMessage; made only by BasicExceptionMessage::create.
#pragma once

#include <string>
#include <vector>

#include "common/Generic/Utilities/BasicExceptionMessage.h"

// Holds a message as plain fields plus two kinds of owned objects, the chained messages and the
// record information. The two optional system error values each have a flag, so that 0 or an empty
// text can be a real value.
class BasicExceptionMessageImp : public BasicExceptionMessage {
 public:
  BasicExceptionMessageImp(int number, std::vector<std::string> arguments, int severity);
  ~BasicExceptionMessageImp() override;

  // A member-wise copy would leave two messages deleting the same owned pointers; clone() is the
  // way to copy.
  BasicExceptionMessageImp(const BasicExceptionMessageImp&) = delete;
  BasicExceptionMessageImp& operator=(const BasicExceptionMessageImp&) = delete;

  Cloneable* clone() const override;

  // Messages of this class have no subject, so callers must expect null.
  ExceptionSubjectId* getSubjectId() const override { return nullptr; }
  int getMessageNumber() const override { return number_; }
  int getArgumentCount() const override { return static_cast<int>(arguments_.size()); }
  std::string getArgument(int index) const override;
  // Refers to the message's own vector and is valid only while the message lives, whereas
  // getArgument returns a copy.
  const std::vector<std::string>& getArguments() const override { return arguments_; }
  int getSeverity() const override { return severity_; }
  int getDisposition() const override { return disposition_; }
  bool hasRecordInformation() const override { return recordInformation_ != nullptr; }
  // Null when none was set; otherwise the message keeps ownership, and a later
  // setRecordInformation with another pointer deletes the object returned here.
  RecordInformation* getRecordInformation() const override { return recordInformation_; }
  ExceptionMessage* getChainedMessage(int index) const override;
  int getChainedMessageCount() const override { return static_cast<int>(chained_.size()); }
  bool getSystemErrorText(std::string& text) const override;
  bool getSystemErrorCode(int& code) const override;
  bool getUserFlag() const override { return userFlag_; }
  int getUserValue() const override { return userValue_; }
  void* getUserData() const override { return userData_; }

  void addChainedMessage(BasicExceptionMessage* message) override;
  void setRecordInformation(RecordInformation* information) override;
  void setSystemErrorText(const std::string& text) override;
  void setSystemErrorCode(int code) override;
  void setUserFlag(bool flag) override { userFlag_ = flag; }
  void setUserValue(int value) override { userValue_ = value; }
  void setUserData(void* data) override { userData_ = data; }

 private:
  // What the message says.
  int number_;
  std::vector<std::string> arguments_;
  std::vector<BasicExceptionMessage*> chained_;  // owned
  int severity_;
  // No setter changes this; clone() carries it over.
  int disposition_ = 0;
  RecordInformation* recordInformation_ = nullptr;  // owned

  // The operating-system error that caused it.
  std::string systemErrorText_;
  // Set by both setters, since storing a code also stores its text; a text alone leaves
  // hasSystemErrorCode_ false.
  bool hasSystemErrorText_ = false;
  int systemErrorCode_ = 0;
  bool hasSystemErrorCode_ = false;

  // Carried and copied for the engine's message converter.
  bool userFlag_ = true;
  int userValue_ = 0;
  void* userData_ = nullptr;  // not owned
};
