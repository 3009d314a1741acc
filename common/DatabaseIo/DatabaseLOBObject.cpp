// What every database large object shares.
#include "common/DatabaseIo/DatabaseLOBObject.h"

#include "common/Generic/Utilities/InternalError.h"

namespace {
// Holds what database large objects have in common: the last error, a transfer buffer allocated on
// first use, and the loop that copies another object's content into this one through that buffer.
// The operations at the end have no general implementation and stop with an internal error when
// they are reached here.
const char kDatabaseLOBObjectSource[] = "HalvornEngine/implementation/DatabaseIo/DatabaseLOBObject";
}

// The copy gets a buffer of its own with the same size, because each destructor deletes its buffer
// and a shared one would be deleted twice. The bytes in the buffer are not copied.
DatabaseLOBObject::DatabaseLOBObject(const DatabaseLOBObject& other)
    : LOBObject(other),
      open_(other.open_),
      lastErrorText_(other.lastErrorText_),
      lastErrorCode_(other.lastErrorCode_),
      kindFlag_(other.kindFlag_),
      transferBuffer_(other.transferBuffer_ ? new unsigned char[other.transferBufferSize_]
                                            : nullptr),
      transferBufferSize_(other.transferBufferSize_) {}

DatabaseLOBObject::~DatabaseLOBObject() { delete[] transferBuffer_; }

// The code is handed back both through the parameter and as the result.
int DatabaseLOBObject::getLastError(std::string& text, int& code) const {
  text = lastErrorText_;
  code = lastErrorCode_;
  return lastErrorCode_;
}

// A null text is stored as an empty one, since a std::string must not be assigned from a null
// pointer.
void DatabaseLOBObject::setLastError(const char* text, int code) {
  lastErrorText_ = text != nullptr ? text : "";
  lastErrorCode_ = code;
}

// The size is asked for only at the first call and then kept with the buffer. The object stays the
// owner, so callers must not free the address.
void DatabaseLOBObject::getTransferBuffer(void*& address, std::uint32_t& size) {
  if (transferBuffer_ == nullptr) {
    transferBufferSize_ = getTransferSize();
    transferBuffer_ = new unsigned char[transferBufferSize_];
  }
  address = transferBuffer_;
  size = transferBufferSize_;
}

bool DatabaseLOBObject::pumpFrom(LOBObject* other, std::uint64_t* written) {
  void* buffer = nullptr;
  std::uint32_t size = 0;
  getTransferBuffer(buffer, size);
  *written = 0;
  // If each read fills a buffer of 32768 bytes, a source of 70000 bytes takes reads of 32768,
  // 32768 and 4464, and a fourth read of 0 bytes ends the loop with success.
  for (;;) {
    std::uint32_t n = 0;
    if (!other->read(buffer, size, n)) {
      std::string text;
      int code = 0;
      // The source's error is taken over, so the caller finds it by asking this object, whichever
      // side failed to read.
      other->getLastError(text, code);
      setLastError(text.c_str(), code);
      return false;
    }
    if (n == 0) return true;
    std::uint32_t m = 0;
    // On failure, written keeps the total of the earlier rounds.
    if (!write(buffer, n, m)) return false;
    *written += m;
  }
}

void DatabaseLOBObject::setEncoding(EncodingEnum encoding) {
  reportInternalError(kDatabaseLOBObjectSource, 240);
}

bool DatabaseLOBObject::hasExplicitEncoding() const {
  reportInternalError(kDatabaseLOBObjectSource, 209);
}

void DatabaseLOBObject::reservedOperation1() { reportInternalError(kDatabaseLOBObjectSource, 255); }

void DatabaseLOBObject::reservedOperation2() { reportInternalError(kDatabaseLOBObjectSource, 272); }

bool DatabaseLOBObject::makeReference(std::string& reference, long number) {
  reportInternalError(kDatabaseLOBObjectSource, 97);
}

std::string DatabaseLOBObject::getFullReference() const {
  reportInternalError(kDatabaseLOBObjectSource, 150);
}

std::string DatabaseLOBObject::getShortName() const {
  reportInternalError(kDatabaseLOBObjectSource, 166);
}
