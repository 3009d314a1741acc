// An exception message that its maker completes before handing it to a notifier.
#pragma once

#include <string>

#include "common/Generic/Utilities/ExceptionMessage.h"

class BasicExceptionMessage : public ExceptionMessage {
 public:
  // Appends a message to be reported with this one; takes ownership.
  virtual void addChainedMessage(BasicExceptionMessage* message) = 0;
  // Takes ownership; the one held before is deleted unless it is the same pointer.
  virtual void setRecordInformation(RecordInformation* information) = 0;
  virtual void setSystemErrorText(const std::string& text) = 0;
  // Stores the code and its C library text, so both the code and the text count as set.
  virtual void setSystemErrorCode(int code) = 0;
  virtual void setUserFlag(bool flag) = 0;
  virtual void setUserValue(int value) = 0;
  // Stores a pointer the message does not own.
  virtual void setUserData(void* data) = 0;

  // New messages owned by the caller: a catalogue number, up to four inserts, a severity 0-3.
  static BasicExceptionMessage* create(int number, int severity);
  static BasicExceptionMessage* create(int number, const std::string& a1, int severity);
  static BasicExceptionMessage* create(int number, const std::string& a1, const std::string& a2,
                                       int severity);
  static BasicExceptionMessage* create(int number, const std::string& a1, const std::string& a2,
                                       const std::string& a3, int severity);
  static BasicExceptionMessage* create(int number, const std::string& a1, const std::string& a2,
                                       const std::string& a3, const std::string& a4, int severity);
  // Inserts given as text and byte count.
  static BasicExceptionMessage* create(int number, const char* t1, int l1, int severity);
  static BasicExceptionMessage* create(int number, const char* t1, int l1, const char* t2, int l2,
                                       int severity);
  static BasicExceptionMessage* create(int number, const char* t1, int l1, const char* t2, int l2,
                                       const char* t3, int l3, int severity);

  // Forms with more inserts than the catalogue supports: each stops the process.
  static BasicExceptionMessage* create(int number, const std::string& a1, const std::string& a2,
                                       const std::string& a3, const std::string& a4,
                                       const std::string& a5, int severity);
  static BasicExceptionMessage* create(int number, const std::string& a1, const std::string& a2,
                                       const std::string& a3, const std::string& a4,
                                       const std::string& a5, const std::string& a6, int severity);
  static BasicExceptionMessage* create(int number, const std::string& a1, const std::string& a2,
                                       const std::string& a3, const std::string& a4,
                                       const std::string& a5, const std::string& a6,
                                       const std::string& a7, int severity);
  static BasicExceptionMessage* create(int number, const std::string& a1, const std::string& a2,
                                       const std::string& a3, const std::string& a4,
                                       const std::string& a5, const std::string& a6,
                                       const std::string& a7, const std::string& a8, int severity);
  static BasicExceptionMessage* create(int number, const char* t1, int l1, const char* t2, int l2,
                                       const char* t3, int l3, const char* t4, int l4, int severity);
  static BasicExceptionMessage* create(int number, const char* t1, int l1, const char* t2, int l2,
                                       const char* t3, int l3, const char* t4, int l4,
                                       const char* t5, int l5, int severity);
  static BasicExceptionMessage* create(int number, const char* t1, int l1, const char* t2, int l2,
                                       const char* t3, int l3, const char* t4, int l4,
                                       const char* t5, int l5, const char* t6, int l6, int severity);
  static BasicExceptionMessage* create(int number, const char* t1, int l1, const char* t2, int l2,
                                       const char* t3, int l3, const char* t4, int l4,
                                       const char* t5, int l5, const char* t6, int l6,
                                       const char* t7, int l7, int severity);
  static BasicExceptionMessage* create(int number, const char* t1, int l1, const char* t2, int l2,
                                       const char* t3, int l3, const char* t4, int l4,
                                       const char* t5, int l5, const char* t6, int l6,
                                       const char* t7, int l7, const char* t8, int l8,
                                       int severity);
};
