// The last-error store shared by all Unix system objects. Not locked: an object that is shared
// between threads records failures only under its own lock.
#include "common/Generic/System/UnixSystemObject.h"

#include <errno.h>

int UnixSystemObject::getLastError(std::string& text, int& number) const {
  text = lastErrorText_;
  number = lastErrorNumber_;
  return lastErrorNumber_;
}

void UnixSystemObject::setLastErrorFromErrno() { setLastErrorNumber(errno); }

void UnixSystemObject::setLastError(const std::string& text, int number) {
  lastErrorText_ = text;
  lastErrorNumber_ = number;
}

void UnixSystemObject::setLastErrorNumber(int number) {
  lastErrorNumber_ = number;
  lastErrorText_ = getErrorText(number);
}

void UnixSystemObject::copyLastError(const SystemObject& other) {
  other.getLastError(lastErrorText_, lastErrorNumber_);
}
