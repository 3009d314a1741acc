// Compressed sources and targets over engine files; see VarnholtCompressedObjectIO.h.
#include "engine/files/VarnholtCompressedObjectIO.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "common/Generic/System/SystemObject.h"
#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/Bzip2InputByteStream.h"
#include "common/Generic/Utilities/Bzip2OutputByteStream.h"
#include "common/Generic/Utilities/GzipInputByteStream.h"
#include "engine/api/vhobjframed.h"
#include "common/Generic/Utilities/GzipOutputByteStream.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/TExceptionReporter.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/vhActivityScheduler.h"
#include "engine/api/vhmem.h"
#include "engine/records/vhblksz.h"
#include "engine/records/vhfreq.h"
#include "engine/records/vhofxsi.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhsrdis.h"

namespace {

const char kSource[] = "VarnholtCompressedObjectIO";
constexpr int kMsgSystem = 2096;          // the system's text
constexpr int kMsgTargetDiskFull = 201;   // OFEXH
constexpr int kMsgTargetSizeLimit = 520;  // FSLIM
constexpr int32_t kDefaultBlockSize = 2 * 1024 * 1024;
constexpr int kMsgCannotAppend = 364;     // RRDPB: unable to append to target file
constexpr int kMsgReadFailed = 81;        // EREAD

// A private copy of the file for raw transfers: no direct I/O, positions of its own.
EngineFile rawCopy(const EngineFile* file, double position) {
  EngineFile raw = *file;
  raw.direct = 0;
  raw.currentPosition = position;
  raw.readEndPosition = -1.0;
  raw.objectIo = nullptr;
  return raw;
}

BasicExceptionMessage* systemMessage(int error) {
  return error != 0 ? BasicExceptionMessage::create(kMsgSystem, SystemObject::getErrorText(error), 3)
                    : nullptr;
}

}  // namespace

TalvaneInputByteStream::TalvaneInputByteStream(const EngineFile* file)
    : raw_(rawCopy(file, file->currentPosition)) {}

bool TalvaneInputByteStream::getName(std::string& name) {
  name.assign(raw_.path != nullptr ? raw_.path : "", raw_.path != nullptr ? raw_.pathLength : 0);
  return true;
}

int TalvaneInputByteStream::read(void* buffer, int size, int& count) {
  FileRequest request{};
  request.position = position_;
  request.data = static_cast<char*>(buffer);
  request.length = static_cast<uint64_t>(size);
  request.kind = kRequestRead;
  request.file = &raw_;
  raw_.read(&request);
  count = static_cast<int>(request.bytesDone);
  position_ += static_cast<double>(request.bytesDone);
  if (request.status == kRequestDone) return kMore;
  if (request.status == kRequestEndOfFile) return kEnd;
  error_ = request.systemError != 0 ? request.systemError : EIO;
  return kFailed;
}

BasicExceptionMessage* TalvaneInputByteStream::getErrorMessage() { return systemMessage(error_); }

TalvaneRandomAccessOutputByteStream::TalvaneRandomAccessOutputByteStream(const EngineFile* file,
                                                                         double startPosition)
    : raw_(rawCopy(file, -1.0)),
      position_(startPosition > 0 ? startPosition : 1.0),
      emptyFirst_(position_ == 1.0) {}

bool TalvaneRandomAccessOutputByteStream::getName(std::string& name) {
  name.assign(raw_.path != nullptr ? raw_.path : "", raw_.path != nullptr ? raw_.pathLength : 0);
  return true;
}

int TalvaneRandomAccessOutputByteStream::write(const void* data, int size, int& count) {
  count = 0;
  if (emptyFirst_) {
    // The old contents go only now: a target that could not be written aside may be the
    // input the run has just read.
    emptyFirst_ = false;
    struct stat status {};
    if (fstat(raw_.descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
        ftruncate(raw_.descriptor, 0) != 0) {
      error_ = errno;
      status_ = kRequestIoError;
      return 0;
    }
  }
  FileRequest request{};
  request.position = position_;
  request.data = static_cast<char*>(const_cast<void*>(data));
  request.length = static_cast<uint64_t>(size);
  request.kind = kRequestWrite;
  request.file = &raw_;
  raw_.write(&request);
  count = static_cast<int>(request.bytesDone);
  position_ += static_cast<double>(request.bytesDone);
  if (request.status == kRequestDone) return 1;
  status_ = request.status;
  error_ = request.systemError != 0 ? request.systemError : (status_ == kRequestDiskFull ? ENOSPC : EIO);
  return 0;
}

BasicExceptionMessage* TalvaneRandomAccessOutputByteStream::getErrorMessage() {
  // A full device and the file-size limit name the target, as for a target written plainly.
  const char* path = raw_.path != nullptr ? raw_.path : "";
  const int length = raw_.path != nullptr ? raw_.pathLength : 0;
  if (status_ == kRequestDiskFull || error_ == ENOSPC) {
    return BasicExceptionMessage::create(kMsgTargetDiskFull, path, length, 3);
  }
  if (status_ == kRequestSizeLimit || error_ == EFBIG) {
    return BasicExceptionMessage::create(kMsgTargetSizeLimit, path, length, 3);
  }
  if (streamStatus_ == kMsgCannotAppend) {
    return BasicExceptionMessage::create(kMsgCannotAppend, path, length, 3);
  }
  return systemMessage(error_);
}

TalvaneRandomAccessOutputByteStream::~TalvaneRandomAccessOutputByteStream() {
  if (pending_ != nullptr) vhfrmea(&pending_);
}

int TalvaneRandomAccessOutputByteStream::transferUnit() const {
  const int32_t unit = vh_block_size();
  return unit > 0 ? unit : 512;
}

bool TalvaneRandomAccessOutputByteStream::getTailBlock(const unsigned char*& data, int& length) {
  return prepareAppend(data, length);
}

bool TalvaneRandomAccessOutputByteStream::prepareAppend(const unsigned char*& block, int& count) {
  block = nullptr;
  count = 0;
  if (pending_ != nullptr) reportInternalError(kSource, 13);
  emptyFirst_ = false;  // an append keeps what the file holds
  const int64_t unit = transferUnit();
  pending_ = vhgtmea(unit);
  block = static_cast<const unsigned char*>(pending_);
  // Positions count from 1; the whole 64 bits take part, files beyond 4 GiB included.
  const int64_t offset = static_cast<int64_t>(position_) - 1;
  const int64_t rest = offset % unit;
  if (rest == 0) return true;
  const int64_t blockStart = offset - rest;
  FileRequest request{};
  request.position = static_cast<double>(blockStart) + 1.0;
  request.data = static_cast<char*>(pending_);
  request.length = static_cast<uint64_t>(unit);
  request.kind = kRequestRead;
  request.file = &raw_;
  raw_.read(&request);
  if (request.status == kRequestEndOfFile) {
    if (static_cast<int64_t>(request.bytesDone) != rest) {
      // The file is not as long as the start position says: another writer changed it.
      streamStatus_ = kMsgCannotAppend;
      return false;
    }
    count = static_cast<int>(rest);
    position_ = static_cast<double>(blockStart) + 1.0;
    return true;
  }
  if (request.status == kRequestDone) {
    streamStatus_ = kMsgCannotAppend;
    return false;
  }
  error_ = request.systemError != 0 ? request.systemError : EIO;
  streamStatus_ = kMsgReadFailed;
  return false;
}

bool compression_concurrency_level(int* count) {
  const int cpus = vhppctl_cpu_process_count();
  *count = 0;
  if (const char* text = std::getenv("TLV_COMPRESSION_CONCURRENCY_LEVEL")) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (*text != '\0' && *end == '\0' && errno == 0 && value >= 0 && value <= INT_MAX) {
      if (value == 0) return false;
      *count = value == 1 ? cpus : static_cast<int>(value);
      return true;
    }
  }
  if (cpus <= 1) return false;
  *count = cpus;
  return true;
}

bool CompressionConcurrencyOfVarnholt::getCompressionConcurrency(int& count) {
  return compression_concurrency_level(&count);
}

VarnholtCompressedObjectIO::~VarnholtCompressedObjectIO() {
  delete input_;
  delete output_;
}

void VarnholtCompressedObjectIO::build(int kind, int level, int32_t& blockSize, EngineFile* file,
                                       double startPosition) {
  if (file == nullptr) reportInternalError(kSource, 1);
  if (blockSize == 0) blockSize = vh_output_buffer_size(kDefaultBlockSize);
  GarbageCollectedMemoryAllocator* allocator = runcontext_get_page_aligned_allocator();
  if (allocator == nullptr) reportInternalError(kSource, 2);
  if ((file->access & kAccessWrite) != 0) {
    auto* raw = new TalvaneRandomAccessOutputByteStream(file, startPosition);
    const bool append = startPosition > 1.0;
    if (kind == 1) {
      output_ = new GzipOutputByteStream(level, blockSize, raw, append, vhactivityscheduler_get(),
                                         &concurrency_, allocator);
    } else {
      output_ = new Bzip2OutputByteStream(level, blockSize, raw, append, vhactivityscheduler_get(),
                                          &concurrency_, allocator);
    }
  } else {
    auto* raw = new TalvaneInputByteStream(file);
    if (kind == 1) {
      input_ = new GzipInputByteStream(blockSize, raw, allocator);
    } else {
      input_ = new Bzip2InputByteStream(blockSize, raw, allocator);
    }
  }
  runcontext_get_object_collector()->add(static_cast<VarnholtObjectIO*>(this));
  const int opened = output_ != nullptr ? openOutput() : openInput();
  if (opened == 0) {
    MessageRecord* record = createErrorMessage();
    vhmsg_push_pending(&record);
    vhperr_report_pending();
  }
}

int64_t VarnholtCompressedObjectIO::outputMemory(int kind, int level, int64_t blockSize) {
  CompressionConcurrencyOfVarnholt concurrency;
  if (kind == 1) {
    return GzipOutputByteStream::getMemoryRequirement(level, blockSize, vhactivityscheduler_get(),
                                                      &concurrency);
  }
  return Bzip2OutputByteStream::getMemoryRequirement(level, blockSize, vhactivityscheduler_get(),
                                                     &concurrency);
}

void VarnholtCompressedObjectIO::setupFileBlock(FileDefinition*) {
  reportInternalError(kSource, 3);
}

MessageRecord* VarnholtCompressedObjectIO::createErrorMessage() {
  std::unique_ptr<BasicExceptionMessage> message(output_ != nullptr ? output_->getErrorMessage()
                                                                    : input_->getErrorMessage());
  if (message == nullptr) message.reset(BasicExceptionMessage::create(kMsgSystem, "", 3));
  MessageRecord* first = nullptr;
  MessageRecord* last = nullptr;
  ExceptionStackHelper::toMessageRecords(*message, false, false, false, &first, &last);
  return first;
}

int VarnholtCompressedObjectIO::openInput() {
  if (input_ == nullptr) reportInternalError(kSource, 4);
  return input_->open() ? 1 : 0;
}

int VarnholtCompressedObjectIO::isReady() { reportInternalError(kSource, 5); }

int VarnholtCompressedObjectIO::read(void* destination, int wanted, int* received) {
  if (input_ == nullptr) reportInternalError(kSource, 6);
  int count = 0;
  const int status = input_->read(destination, wanted, count);
  *received = count;
  return status;
}

int VarnholtCompressedObjectIO::openOutput() {
  if (output_ == nullptr) reportInternalError(kSource, 7);
  return output_->open() ? 1 : 0;
}

int VarnholtCompressedObjectIO::outputMode() { reportInternalError(kSource, 8); }

int VarnholtCompressedObjectIO::write(const void* source, int count, int* written) {
  if (output_ == nullptr) reportInternalError(kSource, 9);
  int done = 0;
  const int status = output_->write(source, count, done);
  *written = done;
  return status;
}

int VarnholtCompressedObjectIO::writeRecordSet(VarnholtRecordSet*) {
  reportInternalError(kSource, 10);
}

int VarnholtCompressedObjectIO::close() {
  return (output_ != nullptr ? output_->close() : input_->close()) ? 1 : 0;
}

VarnholtGzipObjectIO* VarnholtGzipObjectIO::create(int level, int32_t& blockSize,
                                                   EngineFile* file, double startPosition) {
  auto* object = new VarnholtGzipObjectIO();
  object->build(1, level, blockSize, file, startPosition);
  return object;
}

VarnholtBzip2ObjectIO* VarnholtBzip2ObjectIO::create(int level, int32_t& blockSize,
                                                     EngineFile* file, double startPosition) {
  auto* object = new VarnholtBzip2ObjectIO();
  object->build(2, level, blockSize, file, startPosition);
  return object;
}

namespace {

// Reads the raw bytes of a byte object already open for input (a file on a server).
class ObjectInputByteStream : public InputByteStreamInterface {
 public:
  ObjectInputByteStream(VarnholtObjectIO* object, const char* name)
      : object_(object), name_(name) {}
  bool getName(std::string& name) override {
    name = name_;
    return true;
  }
  bool open() override { return true; }
  int getAlignment() override { return 1; }
  int getTransferUnit() override { return 1; }
  int read(void* buffer, int size, int& count) override {
    count = 0;
    if (ended_) return kEnd;
    int got = 0;
    const int status = object_->read(buffer, size, &got);
    if (status == 0) return kFailed;
    count = got > 0 ? got : 0;
    if ((status & 4) != 0) {
      ended_ = true;
      return kEnd;
    }
    return kMore;
  }
  bool close() override { return true; }
  // A failed transfer of the object reads as an I/O error.
  BasicExceptionMessage* getErrorMessage() override { return systemMessage(EIO); }

 private:
  VarnholtObjectIO* object_;  // the caller's
  std::string name_;
  bool ended_ = false;
};

// The decompressing reader of the kind over raw, which it owns; opened.
InputByteStreamInterface* decompressorOver(int kind, InputByteStreamInterface* raw) {
  GarbageCollectedMemoryAllocator* allocator = runcontext_get_page_aligned_allocator();
  if (allocator == nullptr) reportInternalError(kSource, 11);
  const int64_t blockSize = vh_output_buffer_size(kDefaultBlockSize);
  CompressedInputByteStream* stream;
  if (kind == 1) {
    stream = new GzipInputByteStream(blockSize, raw, allocator);
  } else if (kind == 2) {
    stream = new Bzip2InputByteStream(blockSize, raw, allocator);
  } else {
    delete raw;
    reportInternalError(kSource, 12);
  }
  stream->open();
  return stream;
}

}  // namespace

InputByteStreamInterface* vhcompressed_input_over_descriptor(int kind, int descriptor,
                                                            const char* name) {
  EngineFile file{};
  file.kind = 1111;
  file.path = const_cast<char*>(name);
  file.pathLength = static_cast<int32_t>(std::strlen(name));
  file.descriptor = descriptor;
  file.fileType = kFileRegular;
  file.currentPosition = 1.0;
  file.readEndPosition = -1.0;
  file.writeLimitPosition = -1.0;
  file.access = kAccessRead;
  file.read = vhsrdis;
  return decompressorOver(kind, new TalvaneInputByteStream(&file));
}

InputByteStreamInterface* vhcompressed_input_over_object(int kind, VarnholtObjectIO* object,
                                                        const char* name) {
  return decompressorOver(kind, new ObjectInputByteStream(object, name));
}

int vhcompressed_read(InputByteStreamInterface* stream, void* buffer, int size, int* count) {
  int got = 0;
  const int status = stream->read(buffer, size, got);
  *count = got;
  if (status != InputByteStreamInterface::kFailed) return status & ~InputByteStreamInterface::kMessageWaiting;
  std::unique_ptr<BasicExceptionMessage> message(stream->getErrorMessage());
  if (message == nullptr) message.reset(BasicExceptionMessage::create(kMsgSystem, "", 3));
  MessageRecord* first = nullptr;
  MessageRecord* last = nullptr;
  ExceptionStackHelper::toMessageRecords(*message, false, false, false, &first, &last);
  // The read cannot go on: whatever the message's own severity, the run ends here.
  first->severity = 1024;
  vhmsg_push_pending(&first);
  vhperr_report_pending();
  vhperr_raise_pending();
}
