// Oracle large objects over their locators.
#include "common/DatabaseIo/Oracle/OracleLOBObject.h"

#include <cstring>
#include <string>

#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"
#include "common/DatabaseIo/Oracle/OciServiceContext.h"
#include "common/DatabaseIo/Oracle/OciServiceWrapper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
const char kOracleLOBObjectSource[] =
    "HalvornEngine/implementation/DatabaseIo/Oracle/OracleLOBObject";
// 32768 bytes, the same as getTransferSize gives for a chunk of 8192.
constexpr uint32_t kDefaultPieceSize = 4 * 8192;
}  // namespace

// The copy shares the locator pointer and goes on at the same piece offset. connection_ is left
// out of the initializers because setConnection refuses an object that already has one.
OracleLOBObject::OracleLOBObject(const OracleLOBObject& other)
    : DatabaseLOBObject(other),
      locator_(other.locator_),
      characterSetId_(other.characterSetId_),
      characterSetForm_(other.characterSetForm_),
      nextPieceOffset_(other.nextPieceOffset_) {
  // A clone travels to another thread: it gets an error handle of its own.
  if (other.connection_ != nullptr) setConnection(other.connection_);
}

// An exception must not leave a destructor, so a failed close is swallowed. The error handle is
// freed last because lobClose needs it, and the connection must still exist at that point. The
// locator itself is not freed here.
OracleLOBObject::~OracleLOBObject() {
  if (isOpen() && locator_ != nullptr && connection_ != nullptr) {
    try {
      connection_->getOciServiceContext()->lobClose(errorHandle_, locator_);
    } catch (const AbstractExceptionWithStatus&) {
      // Nothing is left to report a close to while the object goes.
    }
  }
  if (errorHandle_ != nullptr) {
    connection_->getOciServiceContext()->getEnvironment()->handleFree(errorHandle_,
                                                                      oci::kHandleError);
  }
}

// The reference holds the bytes of the locator pointer, not the large object's data, so its length
// must be exactly the size of a pointer. It is copied bytewise since the buffer need not be
// aligned.
void OracleLOBObject::setReference(const char* reference, std::uint32_t length) {
  if (reference == nullptr || length != sizeof locator_)
    reportInternalError(kOracleLOBObjectSource, 60);
  std::memcpy(&locator_, reference, sizeof locator_);
}

// Can be called once per object: a second call would overwrite the error handle without freeing
// it. A null connection or one of another kind fails the cast and is an internal error.
void OracleLOBObject::setConnection(DatabaseConnection* connection) {
  auto* oracle = dynamic_cast<Oci8DatabaseConnection*>(connection);
  if (oracle == nullptr || connection_ != nullptr) reportInternalError(kOracleLOBObjectSource, 66);
  connection_ = oracle;
  OCIEnvironment* environment = connection_->getOciServiceContext()->getEnvironment();
  if (environment->handleAlloc(&errorHandle_, oci::kHandleError) != oci::kSuccess) {
    // Cleared so that no later step takes a handle that was never allocated for a valid one.
    errorHandle_ = nullptr;
    environment->throwOciError(nullptr, oci::kHandleEnvironment);
  }
}

// Keeps the message number and only the first argument as text, or an empty text if the message
// has none.
void OracleLOBObject::recordFailure(const AbstractExceptionWithStatus& failure) {
  const StatusMessage message = failure.getStatusMessage();
  const std::string text =
      message.getArguments().empty() ? std::string() : message.getArguments().front();
  setLastError(text.c_str(), message.getMessageId());
}

bool OracleLOBObject::openLocator(int mode) {
  // Mode 1 opens for reading and 2 for reading and writing; copyFrom uses 1 for its source and 2
  // for its target.
  if (mode != 1 && mode != 2) reportInternalError(kOracleLOBObjectSource, 86);
  try {
    connection_->getOciServiceContext()->lobOpen(errorHandle_, locator_,
                                                 static_cast<uint8_t>(mode));
  } catch (const AbstractExceptionWithStatus& failure) {
    recordFailure(failure);
    return false;
  }
  // Large object offsets count from 1, which leaves 0 free for read to mark the end.
  nextPieceOffset_ = 1;
  setOpen(true);
  return true;
}

// Closing an object without a locator or one that is not open counts as success. After a failed
// close the open flag stays set, so a later close or the destructor tries again.
bool OracleLOBObject::close() {
  if (locator_ == nullptr) return true;
  if (!isOpen()) return true;
  try {
    connection_->getOciServiceContext()->lobClose(errorHandle_, locator_);
  } catch (const AbstractExceptionWithStatus& failure) {
    recordFailure(failure);
    return false;
  }
  setOpen(false);
  return true;
}

// Reads one piece per call. The end shows as a call that returns true with count 0, so callers
// must test count and not just the result.
bool OracleLOBObject::read(void* buffer, std::uint32_t size, std::uint32_t& count) {
  count = 0;
  if (nextPieceOffset_ == 0) return true;
  // An amount of 0 asks Oracle to deliver everything up to the end in pieces; lobRead replaces it
  // with the amount of this piece.
  uint32_t amount = 0;
  const int32_t status = connection_->getOciServiceContext()->lobRead(
      errorHandle_, locator_, &amount, nextPieceOffset_, buffer, size, characterSetId_,
      characterSetForm_);
  if (status == oci::kNeedData) {
    // More is to come: after a first piece of 1000 the offset goes from 1 to 1001.
    nextPieceOffset_ += amount;
  } else {
    // This was the last piece. Its amount is still returned below, and the next call stops at the
    // check for 0.
    nextPieceOffset_ = 0;
  }
  count = amount;
  return true;
}

bool OracleLOBObject::isSameKind(const LOBObject* other) const {
  return dynamic_cast<const OracleLOBObject*>(other) != nullptr;
}

// Has no return statement and so relies on reportInternalError not coming back, as do the write
// and copyFrom of the external object.
bool OracleLOBObject::reservedOperation3() const {
  reportInternalError(kOracleLOBObjectSource, 125);
}

// Four chunks per transfer, so a chunk of 8132 gives 32528. If the chunk size cannot be read, the
// failure is recorded but the default is still usable; the cast is needed because recording
// changes the object.
std::uint32_t OracleInternalLOBObject::getTransferSize() const {
  uint32_t chunk = 0;
  try {
    connection_->getOciServiceContext()->lobGetChunkSize(errorHandle_, locator_, &chunk);
  } catch (const AbstractExceptionWithStatus& failure) {
    const_cast<OracleInternalLOBObject*>(this)->recordFailure(failure);
    return kDefaultPieceSize;
  }
  return chunk == 0 ? kDefaultPieceSize : 4 * chunk;
}

bool OracleInternalLOBObject::open(int mode) { return openLocator(mode); }

// Appends at the current offset, so consecutive calls after an open write consecutive pieces. On
// failure count stays 0 and the offset does not move.
bool OracleInternalLOBObject::write(const void* buffer, std::uint32_t size,
                                    std::uint32_t& count) {
  count = 0;
  uint32_t amount = size;
  try {
    connection_->getOciServiceContext()->lobWrite(errorHandle_, locator_, &amount,
                                                  nextPieceOffset_, const_cast<void*>(buffer),
                                                  size, characterSetId_, characterSetForm_);
  } catch (const AbstractExceptionWithStatus& failure) {
    recordFailure(failure);
    return false;
  }
  // Advances by what lobWrite left in amount, not by the size asked for.
  nextPieceOffset_ += amount;
  count = amount;
  return true;
}

// Frees the locator passed in and leaves locator_ as it is; a failure is only recorded, since
// nothing is returned.
void OracleInternalLOBObject::freeLocator(void* locator) {
  try {
    connection_->getOciServiceContext()->descriptorFree(locator, oci::kDescriptorLob);
  } catch (const AbstractExceptionWithStatus& failure) {
    recordFailure(failure);
  }
}

// Opens the source for reading, then this object for writing, and lets pumpFrom move the data
// between them.
bool OracleInternalLOBObject::copyFrom(LOBObject* other) {
  std::string text;
  int code = 0;
  if (!other->open(1)) {
    // The caller asks this object for the error, so the source's is carried over. If the open of
    // this object fails, openLocator has already recorded it here.
    other->getLastError(text, code);
    setLastError(text.c_str(), code);
    return false;
  }
  if (!open(2)) {
    other->close();
    return false;
  }
  uint64_t written = 0;
  const bool ok = pumpFrom(other, &written);
  // Both are closed on every path, the failed ones included.
  close();
  other->close();
  return ok;
}

// External objects can only be read, so any mode but 1 is an internal error and not a failure
// recorded for the caller.
bool OracleExternalLOBObject::open(int mode) {
  if (mode != 1) reportInternalError(kOracleLOBObjectSource, 199);
  return openLocator(mode);
}

bool OracleExternalLOBObject::write(const void*, std::uint32_t, std::uint32_t&) {
  reportInternalError(kOracleLOBObjectSource, 204);
}

bool OracleExternalLOBObject::copyFrom(LOBObject*) {
  reportInternalError(kOracleLOBObjectSource, 208);
}
