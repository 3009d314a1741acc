// The root of the system objects and the error helpers the whole family shares.
#include "common/Generic/System/SystemObject.h"

#include <errno.h>
#include <string.h>

#include "common/Generic/Utilities/InternalError.h"

void SystemObject::setLastErrorFromErrno() { reportInternalError("SystemObject", 227); }

void SystemObject::setLastError(const std::string&, int) {
  reportInternalError("SystemObject", 241);
}

std::string SystemObject::getErrorText(int number) {
  char buffer[4096];
  // The GNU form returns a pointer that may or may not be the buffer.
  const char* text = strerror_r(number, buffer, sizeof buffer);
  return std::string(text);
}

int SystemObject::getSystemErrorNumber() { return errno; }

bool SystemObject::isLockUnavailableError() {
  int number = errno;
  return number == EACCES || number == EAGAIN;
}

bool SystemObject::isErrorOfKind(int number, int kind) {
  switch (kind) {
    case 0:
      return number == EEXIST;
    case 1:
    case 2:
      return number == ETIMEDOUT;
    default:
      return false;
  }
}
