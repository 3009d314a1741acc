// Piecewise reading and writing of ODBC large-object values.
#include "common/DatabaseIo/ODBC/OdbcLOBObject.h"

#include <cstring>
#include <string>

#include "common/DatabaseIo/ODBC/CLIStatementWithExceptions.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Moves one large value through the statement's getData, or through paramData and putData. A
// reader sets the source and opens with mode 1; a writer opens with another mode once an execution
// waits for data. copyFrom joins both sides, and driver failures end as a stored message and
// false.
const char kOdbcLOBObjectSource[] = "HalvornEngine/implementation/DatabaseIo/ODBC/OdbcLOBObject";

// Records the failure's message number and first argument on the object.
void recordFailure(LOBObject& object, const ExceptionWithStatus& failure) {
  const StatusMessage message = failure.getStatusMessage();
  const std::string text =
      message.getArguments().empty() ? std::string() : message.getArguments().front();
  object.setLastError(text.c_str(), message.getMessageId());
}
}  // namespace

void OdbcLOBObject::setReference(const char* reference, std::uint32_t length) {
  // The reference holds the bytes of a pointer, not the source itself, so its length must be the
  // pointer size and the source must outlive the reads.
  if (reference == nullptr || length != sizeof source_)
    reportInternalError(kOdbcLOBObjectSource, 71);
  std::memcpy(&source_, reference, sizeof source_);
}

bool OdbcLOBObject::open(int mode) {
  if (mode == 1) {
    // getData reaches the current row only, hence a source in a later row is refused.
    if (source_ != nullptr && source_->row > 0) reportInternalError(kOdbcLOBObjectSource, 96);
    setOpen(true);
    return true;
  }
  try {
    bool needsData = false;
    statement_->paramData(0, needsData);
  } catch (const ExceptionWithStatus& failure) {
    recordFailure(*this, failure);
    return false;
  }
  setOpen(true);
  return true;
}

bool OdbcLOBObject::close() {
  setOpen(false);
  return true;
}

bool OdbcLOBObject::read(void* buffer, std::uint32_t size, std::uint32_t& count) {
  count = 0;
  try {
    int64_t length = 0;
    bool isNull = false;
    statement_->getData(source_->column, source_->cType, buffer, size, length, isNull);
    if (isNull || length <= 0) {
      // A full piece loses the terminator: with 32768 bytes of room and a width of 2, a longer
      // value yields 32766 bytes. A shorter rest yields its own length, and null or nothing yields
      // 0 with true.
      count = 0;
    } else if (length >= static_cast<int64_t>(size)) {
      count = size - static_cast<uint32_t>(terminatorWidth_);
    } else {
      count = static_cast<uint32_t>(length);
    }
  } catch (const ExceptionWithStatus& failure) {
    recordFailure(*this, failure);
    return false;
  }
  return true;
}

bool OdbcLOBObject::write(const void* buffer, std::uint32_t size, std::uint32_t& count) {
  try {
    statement_->putData(buffer, size);
  } catch (const ExceptionWithStatus& failure) {
    recordFailure(*this, failure);
    count = 0;
    return false;
  }
  count = size;
  return true;
}

bool OdbcLOBObject::isSameKind(const LOBObject* other) const {
  return dynamic_cast<const OdbcLOBObject*>(other) != nullptr;
}

bool OdbcLOBObject::reservedOperation3() const { reportInternalError(kOdbcLOBObjectSource, 188); }

bool OdbcLOBObject::copyFrom(LOBObject* other) {
  // This moves the driver on to the next waiting parameter, so each call of copyFrom serves one
  // parameter.
  if (!open(2)) return false;
  std::string text;
  int code = 0;
  if (!other->open(1)) {
    // Nothing was read, so nothing is written: the parameter stays without its data and the
    // execution fails instead of storing an empty value.
    other->getLastError(text, code);
    setLastError(text.c_str(), code);
    close();
    return false;
  }
  uint64_t total = 0;
  bool ok = pumpFrom(other, &total);
  other->close();
  if (total == 0 && ok) {
    // An empty value is written as one piece of no bytes.
    uint32_t m = 0;
    ok = write("", 0, m);
  }
  close();
  return ok;
}
