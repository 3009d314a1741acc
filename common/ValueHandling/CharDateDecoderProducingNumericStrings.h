// Reads a character date into the numeric record YYYYMMDDHHMISS.fffffffff: the compiled mask
// of the source pattern in the decoder's own allocator.
#pragma once

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/ValueHandling/DateDecoder.h"
#include "common/ValueHandling/DatePartWriters.h"
#include "common/ValueHandling/DateTimeEdit.h"

class CharDateDecoderProducingNumericStrings : public DateDecoder {
 public:
  GarbageCollectedMemoryAllocator* getAllocator() { return &allocator_; }
  DateTimeEdit& getEdit() { return edit_; }
  bool isPrepared() const { return prepared_; }
  void setPrepared() { prepared_ = true; }
  // Parses a text into the 24-character record; false for an invalid text.
  bool decode(const char* text, std::int32_t length, char* record) const {
    int status, matchStatus;
    parseDateToNumericStrings(text, length, &edit_, record, 24, &status, &matchStatus);
    return status != 2;
  }

 private:
  DefaultGarbageCollectedMemoryAllocator allocator_;
  DateTimeEdit edit_{};
  bool prepared_ = false;
};
