// Object numbering and the mode-independent operations; see SerializationStream.h.
#include "common/Generic/Serialization/SerializationStream.h"

#include "common/Generic/Serialization/SerializableInterface.h"
#include "common/Generic/Serialization/SerializableObjectFactory.h"
#include "common/Generic/Serialization/SerializationArchive.h"
#include "common/Generic/Serialization/SerializationException.h"
#include "common/Generic/Serialization/SerializationUnsupportedException.h"
#include "common/Generic/Utilities/InternalError.h"

// Writes or loads object references, strings, lists and sets through the typed operations of a
// derived stream, with loading_ choosing the direction. A start method has to come first, since it
// sets the archive and mode the other calls rely on. Both directions number objects from 1 in the
// order of first meeting, so the loader can tell a new object from a repeated one by comparing its
// number with objectCount_. The start methods leave that numbering alone, so it runs on for the
// life of the stream.
SerializationStream::SerializationStream()
    : archive_(nullptr), loading_(0), version_(0), factory_(nullptr), objectCount_(0) {}

SerializationStream::~SerializationStream() {
  for (RegisteredObject& entry : objects_) {
    // Entries registered while saving are not owned, so the caller's graph survives the stream.
    if (entry.owned) delete entry.object;
  }
}

void SerializationStream::startSaving(SerializationArchive* archive, int32_t version,
                                      bool writeVersion) {
  archive_ = archive;
  loading_ = 0;
  version_ = version;
  if (writeVersion) serializeInt32(version_);
}

void SerializationStream::startLoading(SerializationArchive* archive,
                                       SerializableObjectFactory* factory) {
  archive_ = archive;
  loading_ = 1;
  factory_ = factory;
  // Comes last because it reads through the archive and mode set above.
  serializeInt32(version_);
}

void SerializationStream::startLoadingVersion(SerializationArchive* archive, int32_t version,
                                              SerializableObjectFactory* factory) {
  archive_ = archive;
  loading_ = 1;
  version_ = version;
  factory_ = factory;
}

int32_t SerializationStream::requireVersion(int32_t minimum) const {
  if (version_ < minimum) throw new SerializationUnsupportedException();
  return version_;
}

const SerializationStream::RegisteredObject& SerializationStream::registerObject(
    SerializableInterface* object) {
  // Counting up first gives the first object 1 and keeps 0 free for null.
  ++objectCount_;
  objects_.push_back({object, isLoading(), objectCount_});
  byNumber_[objectCount_] = object;
  byObject_[object] = objectCount_;
  return objects_.back();
}

void SerializationStream::serializeObject(SerializableInterface*& object) {
  if (!isLoading()) {
    int64_t number = 0;
    if (object == nullptr) {
      serializeInt64(number);
      return;
    }
    auto seen = byObject_.find(object);
    if (seen != byObject_.end()) {
      number = seen->second;
      serializeInt64(number);
      return;
    }
    // Registering before the contents are written ends cycles: a reference back to this object
    // finds its number and writes only that. The number is copied at once because nested
    // registrations can move the storage of objects_.
    number = registerObject(object).number;
    serializeInt64(number);
    std::string className;
    object->getClassName(className);
    serializeBytes(className);
    object->serialize(*this);
    return;
  }
  int64_t number = 0;
  serializeInt64(number);
  // With two objects known, 3 announces a new one, 1 and 2 repeat one, and 4 is an error.
  if (number == 0) {
    object = nullptr;
  } else if (number == objectCount_ + 1) {
    std::string className;
    serializeBytes(className);
    SerializableInterface* made = factory_ != nullptr ? factory_->create(className) : nullptr;
    if (made == nullptr) throw new SerializationException(2);
    // From here on the stream owns the object, so it is still deleted if its serialize throws, and
    // references back to it inside its own contents resolve.
    registerObject(made);
    made->serialize(*this);
    object = made;
  } else if (number > objectCount_ + 1) {
    throw new SerializationException(1);
  } else {
    // A negative number also ends up here, matches no entry and loads as null.
    auto seen = byNumber_.find(number);
    object = seen != byNumber_.end() ? seen->second : nullptr;
  }
}

void SerializationStream::serializeCString(char*& text) {
  if (archive_ == nullptr) reportInternalError(__FILE__, __LINE__);
  if (!isLoading()) {
    // Null is written like an empty string, so it comes back as an array holding just the zero.
    const char* at = text != nullptr ? text : "";
    archive_->writeBytes(at, static_cast<int>(std::char_traits<char>::length(at)) + 1);
    return;
  }
  std::string read;
  for (;;) {
    char c = 0;
    archive_->readBytes(&c, 1);
    if (c == '\0') break;
    read += c;
  }
  // Assigned only once the terminator was found, so a read that throws leaves text as it was.
  text = new char[read.size() + 1];
  read.copy(text, read.size());
  text[read.size()] = '\0';
}

void SerializationStream::serializeChar(char& value) {
  if (archive_ == nullptr) reportInternalError(__FILE__, __LINE__);
  if (isLoading()) {
    archive_->readBytes(&value, 1);
  } else {
    archive_->writeBytes(&value, 1);
  }
}

void SerializationStream::serializeTextList(std::vector<std::string>& list, bool asText) {
  int32_t count = static_cast<int32_t>(list.size());
  serializeInt32(count);
  if (isLoading()) {
    if (count < 0) throw new SerializationException(0);
    // Elements are read one by one: a damaged count fails at the first missing one rather
    // than asking for memory for all of them.
    list.clear();
    // The old elements are already gone, so a failure midway leaves a partly filled list.
    for (int32_t i = 0; i < count; ++i) {
      list.emplace_back();
      if (asText) {
        serializeText(list.back());
      } else {
        serializeBytes(list.back());
      }
    }
    return;
  }
  for (std::string& element : list) {
    if (asText) {
      serializeText(element);
    } else {
      serializeBytes(element);
    }
  }
}

void SerializationStream::serializeInt64Set(std::set<int64_t>& values) {
  int32_t count = static_cast<int32_t>(values.size());
  serializeInt32(count);
  if (isLoading()) {
    if (count < 0) throw new SerializationException(0);
    values.clear();
    for (int32_t i = 0; i < count; ++i) {
      int64_t value = 0;
      serializeInt64(value);
      // Repeated values in the input collapse, so the set can end up smaller than count.
      values.insert(value);
    }
    return;
  }
  for (int64_t value : values) serializeInt64(value);
}
