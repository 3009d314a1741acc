// Root of every operating-system resource object: the last-error contract and the error helpers.
#pragma once

#include <string>

class SystemObject {
 public:
  virtual ~SystemObject() = default;

  // Copies the last recorded failure into text and number; returns the number (0 when none).
  virtual int getLastError(std::string& text, int& number) const = 0;

  // Records errno and its text as the last failure. The root version stops the process: only
  // objects that keep a last error may record one.
  virtual void setLastErrorFromErrno();

  // Records text and number unchanged as the last failure. The root version stops the process.
  virtual void setLastError(const std::string& text, int number);

  // The C library's message text for an error number.
  static std::string getErrorText(int number);

  // The calling thread's current errno.
  static int getSystemErrorNumber();

  // True when errno says a non-waiting record lock found the region held (EACCES or EAGAIN).
  static bool isLockUnavailableError();

  // Kind 0: the object exists (EEXIST); kinds 1 and 2: a wait expired (ETIMEDOUT); else false.
  static bool isErrorOfKind(int number, int kind);

 protected:
  SystemObject() = default;
  SystemObject(const SystemObject&) = default;
  SystemObject& operator=(const SystemObject&) = default;
};
