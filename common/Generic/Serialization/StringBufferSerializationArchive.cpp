// In-memory archive; see StringBufferSerializationArchive.h.
#include "common/Generic/Serialization/StringBufferSerializationArchive.h"

#include <cstring>

#include "common/Generic/Serialization/SerializationException.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
// Keeps written bytes in a chain of strings whose capacity serves as the buffer size, so a full
// buffer is moved aside instead of being reallocated and copied. Reading works on current_ alone,
// from position_, after setContents has filled it.
constexpr size_t kBufferSize = 10000;
}

StringBufferSerializationArchive::StringBufferSerializationArchive() : position_(0), total_(0) {
  current_.reserve(kBufferSize);
}

void StringBufferSerializationArchive::readBytes(void* target, int length) {
  // Checked before anything is copied, so a failing read leaves position_ unchanged.
  if (length < 0 || length > remaining()) throw new SerializationException(0);
  if (length > 0) std::memcpy(target, current_.data() + position_, static_cast<size_t>(length));
  position_ += length;
}

void StringBufferSerializationArchive::writeBytes(const void* source, int length) {
  if (length <= 0) return;
  const char* bytes = static_cast<const char*>(source);
  size_t room = current_.capacity() - current_.size();
  size_t n = static_cast<size_t>(length);
  if (n <= room) {
    current_.append(bytes, n);
  } else {
    current_.append(bytes, room);
    earlier_.push_back(std::move(current_));
    current_ = std::string();
    // With 5000 bytes of room and 30000 to write, 5000 fill the old buffer and the other 25000 go
    // into a new one reserved for 35000.
    current_.reserve(n - room + kBufferSize);
    current_.append(bytes + room, n - room);
  }
  total_ += length;
}

void StringBufferSerializationArchive::getContents(std::string& contents) const {
  contents.clear();
  contents.reserve(static_cast<size_t>(total_));
  for (const std::string& buffer : earlier_) contents += buffer;
  contents += current_;
}

void StringBufferSerializationArchive::setContents(const std::string& contents) {
  // Only an archive that has not yet moved a buffer to earlier_ may be given contents.
  if (!earlier_.empty()) reportInternalError(__FILE__, __LINE__);
  current_ = contents;
  position_ = 0;
  total_ = static_cast<int>(contents.size());
}
