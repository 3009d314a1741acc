// Gzip input; see GzipInputByteStream.h.
#include "common/Generic/Utilities/GzipInputByteStream.h"

#include <algorithm>
#include <cstring>

#include "common/Generic/Utilities/GzipWrapper.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
constexpr int kMsgCompressionError = 1406;
constexpr int kMsgUnexpectedEnd = 1407;
constexpr int kMsgBadCrc = 1408;
constexpr int kMsgInvalidFormat = 1409;
constexpr int kResetOperation = 3;

// Bits of the fourth header byte, fixed_[3]; each tells that an optional header part is present.
constexpr unsigned char kFlagHeaderCrc = 2;
constexpr unsigned char kFlagExtra = 4;
constexpr unsigned char kFlagName = 8;
constexpr unsigned char kFlagComment = 16;

// Each byte is widened to unsigned before its shift, as a top byte of 0x80 or more would not fit a
// signed int. The bytes 78 56 34 12 give 0x12345678.
uint32_t littleEndian32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
}  // namespace

GzipInputByteStream::GzipInputByteStream(int64_t bufferSize, InputByteStreamInterface* inner,
                                         GarbageCollectedMemoryAllocator* allocator)
    : CompressedInputByteStream(bufferSize, inner, allocator),
      gzip_(new GzipWrapper(0)),
      stage_(HeaderStage::kFixed),
      fixed_{},
      have_(0),
      extraLeft_(0),
      anyHeaderByte_(false),
      afterMember_(false),
      trailer_{},
      trailerHave_(0) {
  codec_ = gzip_;
}

// True means go on: either the header is complete and code_ is 0, or the pending bytes ran out and
// the walk resumes after a refill. False means the input has ended or the header is bad.
bool GzipInputByteStream::readMemberHeader() {
  // The walk takes what is pending and keeps its place when the header goes on beyond it.
  while (stage_ != HeaderStage::kDone && pending_ > 0) {
    anyHeaderByte_ = true;
    switch (stage_) {
      case HeaderStage::kFixed: {
        // Collects the ten fixed bytes across refills: if 4 are pending now, have_ becomes 4 and
        // the next call takes at most 6.
        int64_t n = std::min<int64_t>(pending_, 10 - have_);
        std::memcpy(fixed_ + have_, next_, static_cast<size_t>(n));
        have_ += static_cast<int32_t>(n);
        skip(n);
        if (have_ < 10) break;
        // The two gzip identification bytes, then method 8, which is deflate.
        if (fixed_[0] != 0x1f || fixed_[1] != 0x8b || fixed_[2] != 8) {
          fail(kMsgInvalidFormat, 0);
          return false;
        }
        have_ = 0;
        extraLeft_ = 0;
        stage_ = HeaderStage::kExtraLength;
        break;
      }
      case HeaderStage::kExtraLength:
        if ((fixed_[3] & kFlagExtra) == 0) {
          stage_ = HeaderStage::kName;
          break;
        }
        // The length comes low byte first, and have_ counts which byte this is: 0x05 then 0x01
        // gives 5 | 256 = 261 bytes to skip.
        extraLeft_ |= static_cast<int64_t>(*next_) << (8 * have_);
        skip(1);
        if (++have_ == 2) {
          have_ = 0;
          stage_ = HeaderStage::kExtra;
        }
        break;
      case HeaderStage::kExtra: {
        // Skips no more than is pending; extraLeft_ carries the remainder to the next refill. A
        // length of 0 skips nothing and moves straight on to the name.
        int64_t n = std::min(pending_, extraLeft_);
        skip(n);
        extraLeft_ -= n;
        if (extraLeft_ == 0) stage_ = HeaderStage::kName;
        break;
      }
      case HeaderStage::kName:
      case HeaderStage::kComment: {
        unsigned char flag = stage_ == HeaderStage::kName ? kFlagName : kFlagComment;
        HeaderStage following =
            stage_ == HeaderStage::kName ? HeaderStage::kComment : HeaderStage::kHeaderCrc;
        if ((fixed_[3] & flag) == 0) {
          stage_ = following;
          break;
        }
        // Name and comment end with a zero byte. Without one in the pending bytes, all of them are
        // dropped and the stage stays, so the search goes on after the refill. When it is found,
        // the + 1 skips the zero byte too.
        const void* end = std::memchr(next_, 0, static_cast<size_t>(pending_));
        if (end == nullptr) {
          skip(pending_);
          break;
        }
        skip(static_cast<const unsigned char*>(end) - next_ + 1);
        stage_ = following;
        break;
      }
      case HeaderStage::kHeaderCrc:
        if ((fixed_[3] & kFlagHeaderCrc) == 0) {
          stage_ = HeaderStage::kDone;
          break;
        }
        skip(1);
        // have_ counts the two bytes because they may arrive in different refills. It must return
        // to 0, since the next header starts collecting from it.
        if (++have_ == 2) {
          have_ = 0;
          stage_ = HeaderStage::kDone;
        }
        break;
      case HeaderStage::kDone:
        break;
    }
  }
  // Flags whose parts are absent need no bytes: finish the walk over them.
  while (stage_ != HeaderStage::kDone && have_ == 0 &&
         ((stage_ == HeaderStage::kExtraLength && (fixed_[3] & kFlagExtra) == 0) ||
          (stage_ == HeaderStage::kName && (fixed_[3] & kFlagName) == 0) ||
          (stage_ == HeaderStage::kComment && (fixed_[3] & kFlagComment) == 0) ||
          (stage_ == HeaderStage::kHeaderCrc && (fixed_[3] & kFlagHeaderCrc) == 0))) {
    // Needed when the pending bytes end exactly with a header part. A ten-byte header without
    // flags leaves the loop above at kExtraLength with nothing pending, and these steps carry it
    // to kDone without waiting for a byte that may never come.
    stage_ = stage_ == HeaderStage::kExtraLength ? HeaderStage::kName
             : stage_ == HeaderStage::kName      ? HeaderStage::kComment
             : stage_ == HeaderStage::kComment   ? HeaderStage::kHeaderCrc
                                                 : HeaderStage::kDone;
  }
  if (stage_ == HeaderStage::kDone) {
    // The walk is set back for the next member before this one's data is decoded.
    stage_ = HeaderStage::kFixed;
    have_ = 0;
    anyHeaderByte_ = false;
    afterMember_ = false;
    code_ = 0;
    return true;
  }
  if (pending_ == 0 && innerStatus_ == kEnd) {
    // afterMember_ is false until a member has ended, so a wholly empty input is a format error,
    // while an end right behind a trailer is normal.
    if (afterMember_ && !anyHeaderByte_) {
      code_ = kFinished;  // the input ends cleanly after a member
      return false;
    }
    fail(kMsgInvalidFormat, 0);  // no header at all, or one cut short
    return false;
  }
  return true;
}

// Collects the eight trailer bytes, possibly over several calls, then checks them against the
// decoded data and prepares for another member. True with an incomplete trailer leaves code_ as it
// was.
bool GzipInputByteStream::endOfMember() {
  int64_t n = std::min<int64_t>(pending_, 8 - trailerHave_);
  std::memcpy(trailer_ + trailerHave_, next_, static_cast<size_t>(n));
  trailerHave_ += static_cast<int32_t>(n);
  skip(n);
  if (trailerHave_ < 8) {
    if (innerStatus_ == kEnd) {
      fail(kMsgUnexpectedEnd, 0);
      return false;
    }
    return true;  // the rest of the trailer comes with the next refill
  }
  // Data whose check sum or length differs is corrupt: stop rather than pass it on as good.
  uint32_t crc = littleEndian32(trailer_);
  uint32_t size = littleEndian32(trailer_ + 4);
  // The trailer holds the length modulo 2^32, so the count is cut to 32 bits before comparing: a
  // member of 5368709120 bytes stores 1073741824.
  if (crc != static_cast<uint32_t>(gzip_->getCrc()) ||
      size != static_cast<uint32_t>(gzip_->getTotalOut())) {
    fail(kMsgBadCrc, 0);
    return false;
  }
  trailerHave_ = 0;
  // The reset must follow the comparison, because it restarts the CRC and zlib's totals.
  code_ = gzip_->resetDecompression();
  if (!gzip_->isOk(code_)) {
    fail(kMsgCompressionError, kResetOperation);
    return false;
  }
  // Another member may follow, so a header is looked for next; afterMember_ lets the input end
  // here instead.
  code_ = kHeaderDue;
  afterMember_ = true;
  return true;
}
