// A user error of the code base: a catalogue message number with its inserts and severity.
#pragma once

#include <string>
#include <vector>

#include "common/Generic/Utilities/Cloneable.h"

class ExceptionSubjectId;
class RecordInformation;

class ExceptionMessage : public virtual Cloneable {
 public:
  ~ExceptionMessage() override = default;

  // Where in the task the error lies; null when unknown.
  virtual ExceptionSubjectId* getSubjectId() const = 0;
  // Number of the message in the catalogue.
  virtual int getMessageNumber() const = 0;
  virtual int getArgumentCount() const = 0;
  // Insert text number index; out of range throws std::out_of_range("vector").
  virtual std::string getArgument(int index) const = 0;
  virtual const std::vector<std::string>& getArguments() const = 0;
  // 0 informational, 1 warning, 2 error, 3 terminating.
  virtual int getSeverity() const = 0;
  virtual int getDisposition() const = 0;
  virtual bool hasRecordInformation() const = 0;
  // The record in error (not a copy); null when none.
  virtual RecordInformation* getRecordInformation() const = 0;
  // Chained message number index; out of range throws std::out_of_range("vector").
  virtual ExceptionMessage* getChainedMessage(int index) const = 0;
  virtual int getChainedMessageCount() const = 0;
  // Copies the operating-system error text (empty when none); true when one was set.
  virtual bool getSystemErrorText(std::string& text) const = 0;
  // Stores the operating-system error code (0 when none); true when one was set.
  virtual bool getSystemErrorCode(int& code) const = 0;
  virtual bool getUserFlag() const { return false; }
  virtual int getUserValue() const { return 0; }
  virtual void* getUserData() const { return nullptr; }
};
