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
#include "engine/records/vhfile.h"
#include "engine/records/vhobjfile.h"
#include "engine/records/vhfreq.h"
#include "engine/records/vhofxsi.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhsrdis.h"

namespace {

// Goes with a number to reportInternalError; each call in this code has a number of its own (1 to
// 15), so a reported pair leads to one spot. A new check needs the next free number.
const char kSource[] = "VarnholtCompressedObjectIO";
constexpr int kMsgSystem = 2096;          // the system's text
constexpr int kMsgTargetDiskFull = 201;   // OFEXH
constexpr int kMsgTargetSizeLimit = 520;  // FSLIM
constexpr int32_t kDefaultBlockSize = 2 * 1024 * 1024;
// The first size only, 1 MiB; writeRecordSet doubles its block from here when a record does not
// fit.
constexpr int64_t kCompressedStagingSize = 1 << 20;
constexpr int kMsgCannotAppend = 364;     // RRDPB: unable to append to target file
constexpr int kMsgReadFailed = 81;        // EREAD
constexpr int kMsgClose = 7;              // CLOSE

// A private copy of the file for raw transfers: no direct I/O, positions of its own. The object
// I/O the file has now (a file on a server, or none) stays underneath the copy's routines.
EngineFile rawCopy(const EngineFile* file, double position) {
  // The copy is shallow: path and descriptor remain those of the file passed in, so the name's
  // text and the descriptor must stay valid as long as the copy is used.
  if (file == nullptr) reportInternalError(kSource, 14);
  EngineFile raw = *file;
  raw.direct = 0;
  raw.currentPosition = position;
  raw.readEndPosition = -1.0;
  raw.writeLimitPosition = -1.0;
  return raw;
}

// Error 0 yields no message at all. reportError and vhcompressed_read therefore replace a null
// message with one whose text is empty.
BasicExceptionMessage* systemMessage(int error) {
  return error != 0 ? BasicExceptionMessage::create(kMsgSystem, SystemObject::getErrorText(error), 3)
                    : nullptr;
}

// An engine file of its own for a stream over a descriptor (-1 none) or a byte object, named
// name for messages; the streams copy it.
EngineFile streamFile(const char* name, int32_t length, int descriptor, int32_t access,
                      VarnholtObjectIO* object) {
  // Only the pointer to the name is stored, never its text, and getName and the error messages
  // read it later. The caller has to keep the text alive as long as a stream copied from this
  // file.
  EngineFile file{};
  file.kind = 1111;
  file.path = const_cast<char*>(name);
  file.pathLength = length;
  file.descriptor = descriptor;
  file.fileType = kFileRegular;
  file.access = access;
  // Positions are doubles that count from 1, so 1.0 is the first byte.
  file.currentPosition = 1.0;
  file.readEndPosition = -1.0;
  file.writeLimitPosition = -1.0;
  file.read = vhsrdis;
  // Must come after the plain read routine is set above, since the object's own routines are to
  // take its place.
  if (object != nullptr) vhobjfile_install(&file, object);
  return file;
}

}  // namespace

EngineStreamTransfer::EngineStreamTransfer(const EngineFile* file, double position)
    : raw_(rawCopy(file, position)) {}

EngineStreamTransfer::~EngineStreamTransfer() { vhmsg_free_chain(kept_); }

void EngineStreamTransfer::name(std::string& name) const {
  name.assign(raw_.path != nullptr ? raw_.path : "", raw_.path != nullptr ? raw_.pathLength : 0);
}

// Takes ownership of the chain and frees the one held before. Passing the chain that is already
// held would leave a freed pointer in kept_.
void EngineStreamTransfer::keep(MessageRecord* chain) {
  vhmsg_free_chain(kept_);
  kept_ = chain;
}

// Sends the request through the private copy, whatever file it named before, and leaves the
// outcome in status_ and detail_. The message chain moves out of the request: freed after success
// or end of file, kept after a failure until underlyingMessage hands it on.
void EngineStreamTransfer::run(FileRequest& request) {
  request.file = &raw_;
  if (request.kind == kRequestRead) {
    raw_.read(&request);
  } else {
    raw_.write(&request);
  }
  status_ = request.status;
  detail_ = request.systemError;
  auto* chain = static_cast<MessageRecord*>(request.messageChain);
  request.messageChain = nullptr;
  if (status_ == kRequestDone || status_ == kRequestEndOfFile) {
    vhmsg_free_chain(chain);
  } else if (chain != nullptr) {
    keep(chain);
  }
}

void EngineStreamTransfer::takeTransferRequest(const FileRequest& request) {
  request_ = request;
  request_.messageChain = nullptr;  // the engine's chain stays the engine's
}

bool EngineStreamTransfer::hasRemoteErrorText() const {
  return vhoio_has_remote_error_text(underlying());
}

// Success when there is no object underneath. On a failure the object's message is fetched at once
// and kept, so that a later underlyingMessage call still finds the reason for the failed close.
bool EngineStreamTransfer::closeUnderlying() {
  status_ = kRequestDone;
  detail_ = 0;
  if (underlying() == nullptr) return true;
  int error = 0;
  if (vhobjfile_close(&raw_, &error) == 0) return true;
  status_ = kMsgClose;
  detail_ = error;
  keep(vhoio_error_message(underlying()));
  return false;
}

// Prefers the chain kept from a failed transfer or close and asks the object only when none is
// kept. Null means that the caller must make a message from its own error number.
BasicExceptionMessage* EngineStreamTransfer::underlyingMessage() {
  if (underlying() == nullptr) return nullptr;
  MessageRecord* chain = kept_ != nullptr ? kept_ : vhoio_error_message(underlying());
  // Ownership passes to the returned message; if the pointer stayed here, the destructor would
  // free the chain a second time.
  kept_ = nullptr;
  if (chain == nullptr) return nullptr;
  // The message takes the chain with it: whoever turns it into records owns them.
  return vhmsg_record_to_exception_message(chain);
}

// The 1.0 for a null file merely avoids reading through the pointer, so that rawCopy gets to
// report the internal error. position_ is taken from transfer_, which must therefore be declared
// before it in the class.
TalvaneInputByteStream::TalvaneInputByteStream(const EngineFile* file)
    : transfer_(file, file != nullptr ? file->currentPosition : 1.0),
      position_(transfer_.file().currentPosition) {}

bool TalvaneInputByteStream::getName(std::string& name) {
  transfer_.name(name);
  return true;
}

// Reads at the stream's own position and moves it by the bytes delivered: 4096 bytes from position
// 1 leave it at 4097. The last bytes can arrive together with kEnd, so a caller must use count
// before it looks at the end.
int TalvaneInputByteStream::read(void* buffer, int size, int& count) {
  FileRequest request{};
  request.position = position_;
  request.data = static_cast<char*>(buffer);
  request.length = static_cast<uint64_t>(size);
  request.kind = kRequestRead;
  transfer_.run(request);
  count = static_cast<int>(request.bytesDone);
  position_ += static_cast<double>(request.bytesDone);
  if (request.status == kRequestDone) return kMore;
  if (request.status == kRequestEndOfFile) return kEnd;
  // A failure without a system error number becomes EIO; with 0, systemMessage would return no
  // message.
  error_ = request.systemError != 0 ? request.systemError : EIO;
  return kFailed;
}

BasicExceptionMessage* TalvaneInputByteStream::getErrorMessage() {
  // A file on a server speaks through its own failure, with the server's reason.
  if (BasicExceptionMessage* message = transfer_.underlyingMessage()) return message;
  return systemMessage(error_);
}

// A start position of 0 or less means the first byte. Only a plain target written from position 1
// is emptied at its first write: start 0 gives position 1 and emptyFirst_ true, start 1001 keeps
// the old contents. emptyFirst_ is computed from position_ and transfer_, so both must be declared
// ahead of it.
TalvaneRandomAccessOutputByteStream::TalvaneRandomAccessOutputByteStream(const EngineFile* file,
                                                                         double startPosition)
    : transfer_(file, -1.0),
      position_(startPosition > 0 ? startPosition : 1.0),
      emptyFirst_(position_ == 1.0 && transfer_.underlying() == nullptr) {}

bool TalvaneRandomAccessOutputByteStream::getName(std::string& name) {
  transfer_.name(name);
  return true;
}

int TalvaneRandomAccessOutputByteStream::write(const void* data, int size, int& count) {
  count = 0;
  EngineFile& raw = transfer_.file();
  if (emptyFirst_) {
    // The old contents go only now: a target that could not be written aside may be the
    // input the run has just read.
    emptyFirst_ = false;
    struct stat status {};
    // Only a regular file that holds something is cut to zero length; devices and pipes are left
    // as they are.
    if (fstat(raw.descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
        ftruncate(raw.descriptor, 0) != 0) {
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
  request.writeForm = kWriteFormBytes;
  transfer_.run(request);
  // The count and the position take in the bytes written before a failure too, so a result of 0
  // can come with a count above zero.
  count = static_cast<int>(request.bytesDone);
  position_ += static_cast<double>(request.bytesDone);
  if (request.status == kRequestDone) return 1;
  status_ = request.status;
  // Without a system error number the request's status decides: a full disk becomes ENOSPC,
  // anything else EIO, so getErrorMessage has an error to work from.
  error_ = request.systemError != 0 ? request.systemError : (status_ == kRequestDiskFull ? ENOSPC : EIO);
  return 0;
}

// The order of the checks matters: the object's own reason first, then the two limits that name
// the target, then the failed append, and last the bare system text.
BasicExceptionMessage* TalvaneRandomAccessOutputByteStream::getErrorMessage() {
  if (BasicExceptionMessage* message = transfer_.underlyingMessage()) return message;
  // A full device and the file-size limit name the target, as for a target written plainly.
  const EngineFile& raw = transfer_.file();
  const char* path = raw.path != nullptr ? raw.path : "";
  const int length = raw.path != nullptr ? raw.pathLength : 0;
  if (status_ == kRequestDiskFull || error_ == ENOSPC) {
    return BasicExceptionMessage::create(kMsgTargetDiskFull, path, length, 3);
  }
  if (status_ == kRequestSizeLimit || error_ == EFBIG) {
    return BasicExceptionMessage::create(kMsgTargetSizeLimit, path, length, 3);
  }
  if (streamStatus_ == kMsgCannotAppend) {
    return BasicExceptionMessage::create(kMsgCannotAppend, path, length, 3);
  }
  // A failed read in prepareAppend ends here, with the error number it left in error_.
  return systemMessage(error_);
}

TalvaneRandomAccessOutputByteStream::~TalvaneRandomAccessOutputByteStream() {
  // The block handed out by prepareAppend lives until this point, so its reader must not use it
  // after the stream is gone.
  if (pending_ != nullptr) vhfrmea(&pending_);
}

int TalvaneRandomAccessOutputByteStream::transferUnit() const {
  const int32_t unit = vh_block_size();
  return unit > 0 ? unit : 512;
}

// Shares the single pending block with prepareAppend: of the two, one may be called, and once per
// stream, or internal error 13 is reported.
bool TalvaneRandomAccessOutputByteStream::getTailBlock(const unsigned char*& data, int& length) {
  return prepareAppend(data, length);
}

// Readies an append that starts inside a transfer unit: the partial last unit is read back and the
// position moved to its start, so that the next write covers it in full. With a unit of 4096 and
// position 10001 the offset is 10000, the rest 1808 and the unit's start 8192; the read and the
// next write begin at position 8193, and count is 1808.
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
  // The file ends on a unit boundary: nothing has to be written again, the position stays and
  // count is 0.
  if (rest == 0) return true;
  const int64_t blockStart = offset - rest;
  FileRequest request{};
  request.position = static_cast<double>(blockStart) + 1.0;
  request.data = static_cast<char*>(pending_);
  // Asks for a whole unit although only the rest is expected. End of file after exactly that many
  // bytes proves that the file ends where the append starts.
  request.length = static_cast<uint64_t>(unit);
  request.kind = kRequestRead;
  transfer_.run(request);
  if (request.status == kRequestEndOfFile) {
    if (static_cast<int64_t>(request.bytesDone) != rest) {
      // The file is not as long as the start position says: another writer changed it.
      streamStatus_ = kMsgCannotAppend;
      return false;
    }
    count = static_cast<int>(rest);
    // The file goes back to its last unit's first byte, where the block is written again.
    EngineFile& raw = transfer_.file();
    const int moved = vhfile_reposition_to_block(&raw, 2);
    // The position is compared as well as the status, because a write from any other place would
    // damage the data before the tail or leave a gap.
    if (moved != kRequestDone || raw.currentPosition != static_cast<double>(blockStart) + 1.0) {
      streamStatus_ = kMsgCannotAppend;
      count = 0;
      return false;
    }
    position_ = raw.currentPosition;
    return true;
  }
  // A full unit came back, so the file runs on past the start position, and appending there would
  // overwrite data.
  if (request.status == kRequestDone) {
    streamStatus_ = kMsgCannotAppend;
    return false;
  }
  error_ = request.systemError != 0 ? request.systemError : EIO;
  streamStatus_ = kMsgReadFailed;
  return false;
}

// A false result means no concurrency, with the count at 0. In the variable, 0 switches it off, 1
// stands for the number of CPU processes, and a larger number is taken as it is: 6 gives 6 even on
// 4 CPUs. Without a usable value the CPU count decides.
bool compression_concurrency_level(int* count) {
  const int cpus = vhppctl_cpu_process_count();
  *count = 0;
  if (const char* text = std::getenv("TLV_COMPRESSION_CONCURRENCY_LEVEL")) {
    char* end = nullptr;
    // strtol reports an overflow through errno and does not clear it on success, so an older error
    // would make a good value look bad.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Empty text, trailing characters as in "8x", negative numbers and values above INT_MAX are
    // ignored rather than reported, and the CPU count applies.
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
  // A decompressing stream owns the raw stream below it, so rawInput_ is not deleted here.
  delete input_;
  delete output_;
  if (staging_ != nullptr) {
    void* block = staging_;
    vhfrmea(&block);
  }
}

// Stacks the streams and opens them. The file's access picks the direction: a raw stream moves
// bytes to or from the file, and the gzip (kind 1) or bzip2 (any other kind) stream on top turns
// them into plain data. A block size of 0 is replaced, and the caller sees the size chosen.
// Afterwards the object is already open, so later openInput or openOutput calls just return 1.
void VarnholtCompressedObjectIO::build(int kind, int level, int32_t& blockSize, EngineFile* file,
                                       double startPosition) {
  if (file == nullptr) reportInternalError(kSource, 1);
  if (blockSize == 0) blockSize = vh_output_buffer_size(kDefaultBlockSize);
  GarbageCollectedMemoryAllocator* allocator = runcontext_get_page_aligned_allocator();
  if (allocator == nullptr) reportInternalError(kSource, 2);
  underlying_ = static_cast<VarnholtObjectIO*>(file->objectIo);
  if ((file->access & kAccessWrite) != 0) {
    rawOutput_ = new TalvaneRandomAccessOutputByteStream(file, startPosition);
    // Position 1.0 is the first byte, so only a start beyond it continues an existing file.
    const bool append = startPosition > 1.0;
    if (kind == 1) {
      output_ = new GzipOutputByteStream(level, blockSize, rawOutput_, append,
                                         vhactivityscheduler_get(), &concurrency_, allocator);
    } else {
      output_ = new Bzip2OutputByteStream(level, blockSize, rawOutput_, append,
                                          vhactivityscheduler_get(), &concurrency_, allocator);
    }
  } else {
    rawInput_ = new TalvaneInputByteStream(file);
    if (kind == 1) {
      input_ = new GzipInputByteStream(blockSize, rawInput_, allocator);
    } else {
      input_ = new Bzip2InputByteStream(blockSize, rawInput_, allocator);
    }
  }
  // Added before the open, so an object whose open fails is also known to the collector.
  runcontext_get_object_collector()->add(static_cast<VarnholtObjectIO*>(this));
  const int opened = output_ != nullptr ? openOutput() : openInput();
  if (opened == 0) {
    // An object underneath that did not open speaks for itself.
    MessageRecord* record = underlying_ != nullptr && !underlyingOpen_
                                ? vhoio_error_message(underlying_)
                                : reportError();
    vhmsg_push_pending(&record);
    vhperr_report_pending();
  }
}

VarnholtCompressedObjectIO* VarnholtCompressedObjectIO::overObject(int kind, int level,
                                                                   VarnholtObjectIO* object,
                                                                   const char* name,
                                                                   int32_t nameLength) {
  // The kind is checked here because build would treat any value other than 1 as bzip2.
  if (object == nullptr || (kind != 1 && kind != 2)) reportInternalError(kSource, 15);
  // The streams copy this file: its routines reach the object, its name names the target.
  EngineFile file = streamFile(name, nameLength, -1, kAccessWrite, object);
  VarnholtCompressedObjectIO* made =
      kind == 1 ? static_cast<VarnholtCompressedObjectIO*>(new VarnholtGzipObjectIO())
                : static_cast<VarnholtCompressedObjectIO*>(new VarnholtBzip2ObjectIO());
  int32_t blockSize = 0;
  // Position 1.0 starts a new target, not an append. The local file may go out of scope
  // afterwards, since the streams hold copies, but the name's text may not.
  made->build(kind, level, blockSize, &file, 1.0);
  return made;
}

// Asks with the same scheduler and the same concurrency rule that build gives its streams, so the
// figure fits the stream made later. It holds only if level and block size are the same too.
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

// The caller owns the returned chain; build passes it on to the pending messages.
MessageRecord* VarnholtCompressedObjectIO::reportError() {
  std::unique_ptr<BasicExceptionMessage> message(output_ != nullptr ? output_->getErrorMessage()
                                                                    : input_->getErrorMessage());
  if (message == nullptr) message.reset(BasicExceptionMessage::create(kMsgSystem, "", 3));
  MessageRecord* first = nullptr;
  MessageRecord* last = nullptr;
  ExceptionStackHelper::toMessageRecords(*message, false, false, false, &first, &last);
  return first;
}

// The object underneath opens first, because the stream above reads through it. If that fails,
// underlyingOpen_ stays false, which tells build to take the message from the object and not from
// the stream.
int VarnholtCompressedObjectIO::openInput() {
  if (input_ == nullptr) reportInternalError(kSource, 4);
  if (opened_) return 1;
  if (underlying_ != nullptr) {
    if (vhoio_open_input(underlying_) == 0) return 0;
    underlyingOpen_ = true;
  }
  opened_ = input_->open();
  return opened_ ? 1 : 0;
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
  if (opened_) return 1;
  if (underlying_ != nullptr) {
    if (vhoio_open_output(underlying_) == 0) return 0;
    underlyingOpen_ = true;
  }
  opened_ = output_->open();
  return opened_ ? 1 : 0;
}

int VarnholtCompressedObjectIO::outputMode() {
  // Only a target over an object of its own is handed records as sets.
  if (underlying_ == nullptr || output_ == nullptr) reportInternalError(kSource, 8);
  return 2;
}

int VarnholtCompressedObjectIO::write(const void* source, int count, int* written) {
  if (output_ == nullptr) reportInternalError(kSource, 9);
  int done = 0;
  const int status = output_->write(source, count, done);
  *written = done;
  return status;
}

// Returns 4 once the set is used up and everything copied has been written, also for an empty set,
// and 0 as soon as a write fails.
int VarnholtCompressedObjectIO::writeRecordSet(VarnholtRecordSet* set) {
  if (underlying_ == nullptr || output_ == nullptr) reportInternalError(kSource, 10);
  // One output buffer's records at a time, copied out whole into a staging block that grows only
  // for a record larger than it.
  if (staging_ == nullptr) {
    stagingSize_ = kCompressedStagingSize;
    staging_ = static_cast<char*>(vhgtmea(stagingSize_));
  }
  for (;;) {
    int64_t copied = 0;
    const bool exhausted = set->copyOut(staging_, stagingSize_, &copied);
    // Nothing copied though records remain means that the next record does not fit. The block
    // holds nothing at this point, so it is freed and replaced by one twice as large: a 3 MiB
    // record takes it from 1 over 2 to 4 MiB. The larger block stays for later sets.
    if (copied == 0 && !exhausted) {
      void* block = staging_;
      vhfrmea(&block);
      stagingSize_ *= 2;
      staging_ = static_cast<char*>(vhgtmea(stagingSize_));
      continue;
    }
    for (int64_t done = 0; done < copied;) {
      // write takes an int, so a large block goes out in pieces of at most 1 GiB; 2.5 GiB make
      // three calls.
      const int piece = copied - done > (1 << 30) ? (1 << 30) : static_cast<int>(copied - done);
      int taken = 0;
      const int status = write(staging_ + done, piece, &taken);
      // A count of zero with a good status is treated as a failure too; otherwise this loop would
      // never end.
      if (status == 0 || taken <= 0) return 0;
      done += taken;
    }
    if (exhausted) return 4;
  }
}

int VarnholtCompressedObjectIO::close() {
  if (output_ == nullptr) return input_->close() ? 1 : 0;
  // The compressing stream ends its last member and closes the object underneath.
  const bool closed = output_->close();
  // Runs even when the stream's close failed, so the object does not stay open. One that never
  // opened is not closed, and clearing the flag below keeps a second call from closing it again.
  const bool underlyingClosed =
      underlying_ == nullptr || !underlyingOpen_ || rawOutput_->closeUnderlying();
  underlyingOpen_ = false;
  return closed && underlyingClosed ? 1 : 0;
}

void VarnholtCompressedObjectIO::takeTransferRequest(void* request, int* keepsPositions) {
  const auto* engineRequest = static_cast<const FileRequest*>(request);
  if (engineRequest != nullptr) {
    if (rawOutput_ != nullptr) rawOutput_->takeTransferRequest(*engineRequest);
    if (rawInput_ != nullptr) rawInput_->takeTransferRequest(*engineRequest);
  }
  *keepsPositions = 0;
}

bool VarnholtCompressedObjectIO::hasRemoteErrorText() {
  if (rawOutput_ != nullptr) return rawOutput_->hasRemoteErrorText();
  return rawInput_ != nullptr && rawInput_->hasRemoteErrorText();
}

VarnholtGzipObjectIO* VarnholtGzipObjectIO::create(int level, int32_t& blockSize,
                                                   EngineFile* file, double startPosition) {
  // build adds the object to the run's collector and opens it, so the caller receives it ready for
  // use.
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
    // The raw stream has no owner yet at this point, so it is released before the error is
    // reported.
    delete raw;
    reportInternalError(kSource, 12);
  }
  stream->open();
  return stream;
}

}  // namespace

InputByteStreamInterface* vhcompressed_input_over_descriptor(int kind, int descriptor,
                                                            const char* name,
                                                            PeekDataBuffer* peeked) {
  // The file is a local that the stream copies, but the name's text, the descriptor and the peeked
  // buffer are shared and must outlive the stream.
  EngineFile file = streamFile(name, static_cast<int32_t>(std::strlen(name)), descriptor,
                               kAccessRead, nullptr);
  if (peeked != nullptr) {
    // A pipe: the bytes looked at first come before the descriptor's.
    file.fileType = kFileFifo;
    file.peekBuffer = peeked;
  }
  return decompressorOver(kind, new TalvaneInputByteStream(&file));
}

// Unlike openInput, this does not call vhoio_open_input on the object.
InputByteStreamInterface* vhcompressed_input_over_object(int kind, VarnholtObjectIO* object,
                                                        const char* name) {
  // The engine byte stream reads the object through the file routines of an object I/O, so a
  // failure comes with the object's own message (a server's reason included).
  const EngineFile file =
      streamFile(name, static_cast<int32_t>(std::strlen(name)), -1, kAccessRead, object);
  return decompressorOver(kind, new TalvaneInputByteStream(&file));
}

// Returns only kMore or kEnd style results: a failure is turned into messages and raised here, so
// callers need no error branch of their own.
int vhcompressed_read(InputByteStreamInterface* stream, void* buffer, int size, int* count) {
  int got = 0;
  const int status = stream->read(buffer, size, got);
  *count = got;
  // The waiting-message flag is masked out, so that callers can compare the status directly.
  if (status != InputByteStreamInterface::kFailed) return status & ~InputByteStreamInterface::kMessageWaiting;
  std::unique_ptr<BasicExceptionMessage> message(stream->getErrorMessage());
  if (message == nullptr) message.reset(BasicExceptionMessage::create(kMsgSystem, "", 3));
  MessageRecord* first = nullptr;
  MessageRecord* last = nullptr;
  ExceptionStackHelper::toMessageRecords(*message, false, false, false, &first, &last);
  // The read cannot go on: whatever the message's own severity, the run ends here.
  first->severity = 1024;
  // The order counts: the message must be pending before it can be reported, and reported before
  // the raise ends the read.
  vhmsg_push_pending(&first);
  vhperr_report_pending();
  vhperr_raise_pending();
}
