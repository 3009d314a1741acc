// Reads gzip files: members one after the other, each a header, raw deflate data and a trailer
// of CRC-32 and length. A header may be of any length (long names or extra fields are read
// across refills); a CRC-32 or length that differs from the data is an error that stops the run.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/CompressedInputByteStream.h"

class GzipWrapper;

class GzipInputByteStream : public CompressedInputByteStream {
 public:
  // Takes ownership of inner.
  GzipInputByteStream(int64_t bufferSize, InputByteStreamInterface* inner,
                      GarbageCollectedMemoryAllocator* allocator);
  // An input stream allocates its buffer only.
  static int64_t getMemoryRequirement(int64_t bufferSize) { return bufferSize; }


 protected:
  bool endOfMember() override;
  bool readMemberHeader() override;

 private:
  // Where the walk over a header that arrives in pieces stands.
  enum class HeaderStage { kFixed, kExtraLength, kExtra, kName, kComment, kHeaderCrc, kDone };

  GzipWrapper* gzip_;  // the codec, seen as its own class
  HeaderStage stage_;
  unsigned char fixed_[10];
  int32_t have_;        // bytes of the current fixed-size piece collected
  int64_t extraLeft_;   // bytes of the extra field still to skip
  bool anyHeaderByte_;  // some byte of the member header was seen
  bool afterMember_;    // a complete member ended: the input may end cleanly here
  unsigned char trailer_[8];
  int32_t trailerHave_;
};
