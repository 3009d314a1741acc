// Mainframe record streams and the raw-to-record adapter; see VHCRecordStream.h.
#include "engine/files/VHCRecordStream.h"

#include <algorithm>

#include "common/Generic/Utilities/InternalError.h"

namespace {

// Turns a stream of bytes into records and records into mainframe blocks. The adapter's write()
// attaches each chunk to the input stream and pulls records from it until no complete one is left,
// passing each on to the output stream before asking for the next. A record cut by the end of a
// chunk waits in the input stream's carry buffer, where the next chunk completes it. The output
// stream collects records in its own buffer and writes that out when the next record does not fit.
// The last part-filled block comes out through close(), not through the destructor.
constexpr int64_t kCarryCapacity = 65536;
constexpr int kSegmentWhole = 0;
constexpr int kSegmentFirst = 1;
constexpr int kSegmentLast = 2;
constexpr int kSegmentMiddle = 3;

// 800 is 0x0320 and becomes the bytes 03 20; bits above the low 16 are dropped, so lengths must
// stay below 65536.
void putBigEndian16(unsigned char* at, int64_t value) {
  at[0] = static_cast<unsigned char>((value >> 8) & 0xFF);
  at[1] = static_cast<unsigned char>(value & 0xFF);
}

}  // namespace

VHCRecordStream::VHCRecordStream(VHCFileInterface* file, int64_t capacity)
    : buffer_(new VHCBuffer(capacity)), file_(file) {}

VHCRecordStream::~VHCRecordStream() { delete buffer_; }

void VHCRecordStream::nextRecord(const unsigned char**, int64_t*) {
  reportInternalError(__FILE__, __LINE__);
}

void VHCRecordStream::putRecord(const unsigned char*, int64_t) {
  reportInternalError(__FILE__, __LINE__);
}

// ---- Input streams ----

void VHCRecordInputStream::nextRecord(const unsigned char** record, int64_t* length) {
  *record = nullptr;
  *length = 0;
  int64_t appended = 0;  // bytes moved from the attached buffer into the carry this call
  for (;;) {
    // Bytes in the carry came before the attached chunk, so they are framed first.
    const bool inCarry = buffer_->available() > 0 || attached_ == nullptr;
    VHCBuffer* from = inCarry ? buffer_ : attached_;
    int64_t offset = 0;
    int64_t size = 0;
    int64_t consumed = 0;
    switch (frameRecord(from, &offset, &size, &consumed)) {
      case VhcFrame::kRecord:
        *record = from->cursor() + offset;
        *length = size;
        // The record stays a pointer into the buffer: it must be used before the next call, which
        // may move or overwrite those bytes.
        from->consume(consumed);
        if (inCarry && appended > 0) {
          // The bytes brought over that the record did not use go back where they came from.
          const int64_t unused = std::min(buffer_->available(), appended);
          // With 80-byte records, 3 bytes in the carry and a chunk of 100, 80 bytes are brought
          // over and 3 of the 83 are left. Handing them back lets the next record be framed in the
          // chunk itself.
          attached_->unconsume(unused);
          buffer_->reset();
        }
        return;
      case VhcFrame::kNeedMore:
        if (inCarry) {
          buffer_->compact();
          if (attached_ == nullptr) {
            // Reading the stream's own file: fill the carry while more data may come.
            if (!moreData_ || file_ == nullptr) return;
            const int64_t wanted = buffer_->capacity() - buffer_->fillLevel();
            const int64_t got = buffer_->fillFrom(file_, wanted);
            // A read that returns less than was asked for marks the end of the file.
            moreData_ = got == wanted;
            if (got == 0) return;
            continue;
          }
          const int64_t wanted = std::min<int64_t>(maximumRecordLength(), attached_->available());
          const int64_t moved = buffer_->append(attached_->cursor(), wanted);
          attached_->consume(moved);
          appended += moved;
          // Nothing could be moved, so the partial record stays in the carry and the caller gets
          // null.
          if (moved == 0) return;
          continue;
        }
        // What is left of the caller's bytes waits in the carry for the next chunk.
        if (buffer_->append(attached_->cursor(), attached_->available()) !=
            attached_->available()) {
          reportInternalError(__FILE__, __LINE__);
        }
        attached_->reset();
        return;
      case VhcFrame::kInvalid:
        vhcexception_raise(kVhcUnexpected, 0);
    }
    reportInternalError(__FILE__, __LINE__);
  }
}

VHCFixedInputStream::VHCFixedInputStream(int32_t recordLength, VHCFileInterface* file)
    : VHCRecordInputStream(file, kCarryCapacity), recordLength_(recordLength) {}

VhcFrame VHCFixedInputStream::frameRecord(VHCBuffer* buffer, int64_t* offset, int64_t* length,
                                          int64_t* consumed) {
  // 200 bytes with 80-byte records give two records; the last 40 bytes wait for more.
  if (buffer->available() < recordLength_) return VhcFrame::kNeedMore;
  *offset = 0;
  *length = recordLength_;
  *consumed = recordLength_;
  return VhcFrame::kRecord;
}

VHCUnblockedVariableInputStream::VHCUnblockedVariableInputStream(VHCFileInterface* file)
    : VHCRecordInputStream(file, kCarryCapacity) {}

VhcFrame VHCUnblockedVariableInputStream::frameRecord(VHCBuffer* buffer, int64_t* offset,
                                                      int64_t* length, int64_t* consumed) {
  if (buffer->available() <= 3) return VhcFrame::kNeedMore;
  const unsigned char* word = buffer->cursor();
  // The length counts the word itself: bytes 00 54 mean 84, so 80 data bytes start at offset 4.
  const int64_t size = (static_cast<int64_t>(word[0]) << 8) | word[1];
  // A word of 4 is an empty record; below that, or above the longest, the length is broken.
  if (size < 4 || size > kVhcLongestRdwLength) return VhcFrame::kInvalid;
  if (buffer->available() < size) return VhcFrame::kNeedMore;
  *offset = 4;
  *length = size - 4;
  *consumed = size;
  return VhcFrame::kRecord;
}

// ---- Output streams ----

void VHCRecordOutputStream::flush() {
  if (buffer_->available() > 0) writeBlock();
}

void VHCRecordOutputStream::writeBlock() {
  // A short write leaves status 184 in the file; the count is not looked at here.
  buffer_->drainTo(file_);
  buffer_->reset();
}

VHCMVSFixedOutputStream::VHCMVSFixedOutputStream(VHCFileInterface* file, int32_t recordLength,
                                                 int32_t blockSize)
    : VHCRecordOutputStream(file, blockSize), recordLength_(recordLength) {}

void VHCMVSFixedOutputStream::putRecord(const unsigned char* record, int64_t length) {
  // Records are not split here: with 200-byte blocks and 80-byte records, the third finds 40 bytes
  // free and the block goes out with 160.
  if (buffer_->capacity() - buffer_->fillLevel() < length) writeBlock();
  if (buffer_->append(record, length) != length) reportInternalError(__FILE__, __LINE__);
}

VHCMVSVariableOutputStream::VHCMVSVariableOutputStream(VHCFileInterface* file, bool spanned,
                                                       bool blocked, int32_t blockSize)
    : VHCRecordOutputStream(file, blockSize), spanned_(spanned), blocked_(blocked) {
  buffer_->setFillLevel(4);  // room for the block descriptor word
}

int64_t VHCMVSVariableOutputStream::freeSpace() const {
  // Each segment needs 4 bytes for its descriptor word: an empty 100-byte block takes 100 - 4 - 4
  // = 92 data bytes.
  const int64_t space = buffer_->capacity() - buffer_->fillLevel() - 4;
  return space > 0 ? space : 0;
}

void VHCMVSVariableOutputStream::appendSegment(const unsigned char* data, int64_t length,
                                               int code) {
  unsigned char word[4];
  putBigEndian16(word, length + 4);
  word[2] = static_cast<unsigned char>(code);
  word[3] = 0;
  buffer_->append(word, 4);
  if (buffer_->append(data, length) != length) reportInternalError(__FILE__, __LINE__);
}

void VHCMVSVariableOutputStream::putRecord(const unsigned char* record, int64_t length) {
  if (!spanned_) {
    if (freeSpace() < length) writeBlock();
    if (freeSpace() < length) reportInternalError(__FILE__, __LINE__);
    appendSegment(record, length, kSegmentWhole);
  } else {
    int64_t done = 0;
    int code = kSegmentFirst;
    // A 200-byte record in empty 100-byte blocks becomes a first segment of 92 bytes, a middle one
    // of 92 and a last one of 16.
    for (;;) {
      if (freeSpace() == 0) writeBlock();
      const int64_t rest = length - done;
      if (freeSpace() < rest) {
        const int64_t piece = freeSpace();
        appendSegment(record + done, piece, code);
        done += piece;
        code = kSegmentMiddle;
        continue;
      }
      appendSegment(record + done, rest, done == 0 ? kSegmentWhole : kSegmentLast);
      break;
    }
  }
  // Unblocked output closes the block after each record, however much room is left.
  if (!blocked_) writeBlock();
}

void VHCMVSVariableOutputStream::writeBlock() {
  // A level of 4 is only the reserved block word, so flushing an empty stream writes no block.
  if (buffer_->fillLevel() <= 4) return;
  putBigEndian16(buffer_->data(), buffer_->fillLevel());
  buffer_->data()[2] = 0;
  buffer_->data()[3] = 0;
  buffer_->drainTo(file_);
  buffer_->reset();
  buffer_->setFillLevel(4);
}

// ---- The adapter ----

VHCOutputRawToRecordIOAdapter::~VHCOutputRawToRecordIOAdapter() {
  if (!owning_) return;
  // The file is known through the output stream, so it is fetched before that stream is deleted,
  // and is itself deleted last.
  VHCFileInterface* file = output_->file();
  delete input_;
  delete output_;
  delete file;
}

void VHCOutputRawToRecordIOAdapter::read(void*, int64_t, int64_t*) {
  reportInternalError(__FILE__, __LINE__);
}

void VHCOutputRawToRecordIOAdapter::write(const void* buffer, int64_t length,
                                          int64_t* transferred) {
  *transferred = 0;
  if (length == 0) return;
  VHCBuffer chunk(static_cast<unsigned char*>(const_cast<void*>(buffer)), length, length);
  input_->attach(&chunk);
  for (;;) {
    const unsigned char* record = nullptr;
    int64_t size = 0;
    int detail = 0;
    // The guard catches a framing error so that the chunk, a local object, is detached before the
    // error is raised again.
    const int status = vhcfile_guard_call(kVhcSlotAdapter, &detail,
                                          [&] { input_->transferRecord(&record, &size); });
    if (status != kVhcSuccess) {
      if (status == 2168) reportInternalError(__FILE__, __LINE__);
      input_->attach(nullptr);
      vhcexception_raise(status, static_cast<unsigned>(detail));
    }
    // An empty record has a place but no bytes; the end of the chunk has neither.
    if (record == nullptr) break;
    output_->transferRecord(&record, &size);
  }
  input_->attach(nullptr);
  *transferred = length;
}

void VHCOutputRawToRecordIOAdapter::close() {
  // The last block must reach the file before the file ends its data and closes.
  output_->flush();
  output_->file()->close();
}
