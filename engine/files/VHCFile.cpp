// Engine file objects: plain files, named pipes, the byte area and the guarded calls; see
// VHCFile.h.
#include "engine/files/VHCFile.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhsthdlr.h"
#include "engine/files/VHCTapeControl.h"

namespace {

// The exception in flight: the raised message carries its address, and the guard that catches
// the message copies it into the slot of its call. A file object is used by one thread at a
// time, so both are the thread's own.
thread_local VHCException tRaised{};
// One slot for each kind of call, so that a guarded close does not overwrite what a guarded read
// caught.
thread_local VHCException tSlots[kVhcSlotCount]{};

}  // namespace

void vhcexception_raise(int code, unsigned systemError) {
  // The exception has to outlive this function because the message holds only its address. A later
  // raise on the same thread overwrites it, so a catcher must copy it first.
  tRaised = VHCException{code, systemError, {0, 0}};
  // The insert is the exception's address itself, not a copy of the bytes it points to.
  MessageRecord* record = vhmsg_new_record(kVhcUnexpected, 32, 0);
  vheitarg(record, kInsertPointer, &tRaised, 8);
  vhmsg_push_pending(&record);
  vhperr_raise_pending();
}

// ---- VHCFileInformation ----

VHCFileInformation::VHCFileInformation(const char* path) {
  if (path != nullptr) {
    const size_t length = std::strlen(path);
    path_ = static_cast<char*>(std::malloc(length + 1));
    if (path_ == nullptr) vhcexception_raise(kVhcNoMemory, static_cast<unsigned>(errno));
    std::memcpy(path_, path, length + 1);
  }
}

VHCFileInformation::VHCFileInformation(int descriptor) : descriptor_(descriptor) {}

VHCFileInformation::~VHCFileInformation() {
  std::free(path_);
  delete status_;
}

// Asks the system anew on each call. A failure drops the block, so a non-null status_ means that
// the last stat succeeded.
bool VHCFileInformation::refreshStatus() {
  if (status_ == nullptr) status_ = new struct stat;
  const int result = path_ != nullptr ? ::stat(path_, status_) : ::fstat(descriptor_, status_);
  if (result == 0) return true;
  delete status_;
  status_ = nullptr;
  return false;
}

int VHCFileInformation::kind() {
  // The answer is kept for the object's life, including kVhcKindOther after a failed stat, which
  // is not tried again.
  if (kind_ != 0) return kind_;
  if (status_ == nullptr && !refreshStatus()) return kind_ = kVhcKindOther;
  // A pipe is settled from its status block, before the open below: opening and closing a read end
  // just to look could disturb a writer at the other end.
  if (S_ISFIFO(status_->st_mode)) return kind_ = kVhcKindFifo;
  int descriptor = descriptor_;
  if (path_ != nullptr) {
    // Opened only to probe the device; O_NONBLOCK keeps the open from waiting for it to become
    // ready.
    descriptor = ::open(path_, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) vhcexception_raise(kVhcOpen, static_cast<unsigned>(errno));
  }
  int found = kVhcKindOther;
  if (isatty(descriptor) == 1) {
    found = kVhcKindTerminal;
  } else if (vhctape_control()->isTape(descriptor)) {
    // Moving by 0 from the current position tests seeking without shifting the offset, which
    // matters when the descriptor is the caller's.
    found = kVhcKindTape;
  } else if (lseek(descriptor, 0, SEEK_CUR) != -1) {
    found = kVhcKindSeekable;
  }
  // Only the descriptor opened above is closed here, not the caller's.
  if (path_ != nullptr && ::close(descriptor) != 0) {
    vhcexception_raise(kVhcClose, static_cast<unsigned>(errno));
  }
  return kind_ = found;
}

uint64_t VHCFileInformation::inodeNumber() {
  return refreshStatus() ? static_cast<uint64_t>(status_->st_ino) : 0;
}

uint64_t VHCFileInformation::size() {
  return refreshStatus() ? static_cast<uint64_t>(status_->st_size) : 0;
}

// ---- VHCFile ----

VHCFile::VHCFile(VHCFileInformation* information) : information_(information) {}

VHCFile::VHCFile(const char* path) : information_(new VHCFileInformation(path)) {}

VHCFile::VHCFile(int descriptor) : information_(new VHCFileInformation(descriptor)) {}

VHCFile::~VHCFile() {
  // A failing close at destruction has nobody to tell: the descriptor is given up all the same.
  if (openMode_ != 0 && information_->path() != nullptr && descriptor_ >= 0) {
    ::close(descriptor_);
  }
  delete information_;
}

// For a path this is -1 until open succeeds and again after close. A caller's descriptor is
// returned whether or not the object is open.
int VHCFile::descriptor() const {
  return information_->path() != nullptr ? descriptor_ : information_->descriptor();
}

void VHCFile::describe(VHCFileDescription* description) {
  *description = VHCFileDescription{};
  description->inodeNumber = information_->inodeNumber();
  description->size = information_->size();
  // Comes after size(), whose status block it can reuse if the kind is still to be worked out.
  description->kind = information_->kind();
  description->three = 3;
}

void VHCFile::open(int mode) {
  if (mode < 1 || mode > 4) reportInternalError(__FILE__, __LINE__);
  if (information_->path() != nullptr) {
    int flags = O_RDONLY;
    if (mode >= 2) {
      flags = O_WRONLY;
      // A stream device is opened for writing as it stands, without create flags, so it must
      // already exist.
      if (!isStreamDevice()) {
        // Mode 2 fails if the file exists, mode 3 empties it and mode 4 writes at its end; all
        // three create a file that is absent.
        flags |= mode == 2 ? O_CREAT | O_EXCL : mode == 3 ? O_CREAT | O_TRUNC : O_CREAT | O_APPEND;
      }
    }
    const int descriptor = ::open(information_->path(), flags | O_CLOEXEC, 0666);
    if (descriptor < 0) vhcexception_raise(kVhcOpen, static_cast<unsigned>(errno));
    descriptor_ = descriptor;
  } else {
    // A caller's descriptor is not reopened, so modes 2, 3 and 4 differ in nothing here: each just
    // needs write access.
    const int flags = fcntl(information_->descriptor(), F_GETFL);
    if (flags == -1) vhcexception_raise(kVhcAccessRights, static_cast<unsigned>(errno));
    const int access = flags & O_ACCMODE;
    // The system error number is 0 because no system call failed.
    if (mode >= 2 && access != O_WRONLY && access != O_RDWR) vhcexception_raise(kVhcOpen, 0);
  }
  // Set last, so that an open that raises does not mark the object as open.
  openMode_ = mode;
}

void VHCFile::read(void* buffer, int64_t length, int64_t* transferred) {
  *transferred = 0;
  // A zero length must return here: the system read would give 0 bytes, which is taken below for
  // the end of the file.
  if (length == 0 || status_ == kVhcEndOfFile) return;
  ssize_t got;
  do {
    got = ::read(descriptor(), buffer, static_cast<size_t>(length));
  } while (got < 0 && errno == EINTR);
  if (got < 0) vhcexception_raise(kVhcRead, static_cast<unsigned>(errno));
  // Only a count of 0 marks the end; a read shorter than asked leaves the status alone.
  if (got == 0) status_ = kVhcEndOfFile;
  *transferred = got;
}

void VHCFile::write(const void* buffer, int64_t length, int64_t* transferred) {
  *transferred = 0;
  if (length == 0 || status_ == kVhcNotComplete) return;
  ssize_t put;
  do {
    put = ::write(descriptor(), buffer, static_cast<size_t>(length));
  } while (put < 0 && errno == EINTR);
  if (put < 0) vhcexception_raise(kVhcWrite, static_cast<unsigned>(errno));
  // If 60 of 100 bytes are taken, the status becomes kVhcNotComplete and the next write transfers
  // nothing until resetStatus.
  if (put < length) status_ = kVhcNotComplete;
  *transferred = put;
}

void VHCFile::close() {
  // A caller's descriptor stays open: it is the caller's to close.
  if (information_->path() != nullptr && descriptor_ >= 0) {
    const int descriptor = descriptor_;
    // Cleared before the system close, which may raise: the destructor then finds -1 and does not
    // close the same number twice.
    descriptor_ = -1;
    openMode_ = 0;
    if (::close(descriptor) != 0) vhcexception_raise(kVhcClose, static_cast<unsigned>(errno));
  }
  descriptor_ = -1;
  openMode_ = 0;
}

// ---- VHCFIFOFile ----

void VHCFIFOFile::read(void* buffer, int64_t length, int64_t* transferred) {
  *transferred = 0;
  if (status() == kVhcEndOfFile) return;
  auto* bytes = static_cast<unsigned char*>(buffer);
  // A pipe hands over what it holds, so pieces of 60 and 40 bytes together fill a request for 100.
  // If the writer leaves after 60, the next read gives 0 and the caller gets 60 with the end
  // status set.
  while (*transferred < length) {
    int64_t got = 0;
    VHCFile::read(bytes + *transferred, length - *transferred, &got);
    if (got == 0) break;
    *transferred += got;
  }
}

void VHCFIFOFile::write(const void* buffer, int64_t length, int64_t* transferred) {
  *transferred = 0;
  if (status() == kVhcNotComplete) return;
  // A reader that went away gives EPIPE, not the signal, for the time of the call.
  vhsthdlr(SIGPIPE, SIG_IGN);
  // Puts the earlier signal handling back when the scope is left, also through the break. The
  // early return above comes before the handler is set, so the two calls stay paired.
  struct Release {
    ~Release() { vhrshdlr(SIGPIPE); }
  } release;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (*transferred < length) {
    int64_t put = 0;
    VHCFile::write(bytes + *transferred, length - *transferred, &put);
    // A count of 0 ends the loop with kVhcNotComplete still set, which tells the caller that bytes
    // are left over.
    if (put == 0) break;
    *transferred += put;
    // Without the reset, the base write would refuse the remaining bytes after a short write.
    if (status() == kVhcNotComplete) resetStatus();
  }
}

// ---- VHCBuffer ----

VHCBuffer::VHCBuffer(int64_t capacity) : owned_(true), capacity_(capacity), fill_(0) {
  // At least one byte is requested, because malloc(0) may return null and would then pass for a
  // lack of memory.
  data_ = static_cast<unsigned char*>(std::malloc(capacity > 0 ? static_cast<size_t>(capacity) : 1));
  if (data_ == nullptr) vhcexception_raise(kVhcNoMemory, static_cast<unsigned>(errno));
}

VHCBuffer::VHCBuffer(unsigned char* memory, int64_t capacity, int64_t filled)
    : owned_(false), data_(memory), capacity_(capacity), fill_(filled) {}

VHCBuffer::~VHCBuffer() {
  if (owned_) std::free(data_);
}

int64_t VHCBuffer::append(const void* bytes, int64_t n) {
  // With capacity 10 and fill level 8, a request for 5 bytes is cut to 2.
  if (n > capacity_ - fill_) n = capacity_ - fill_;
  if (n <= 0) return 0;
  std::memcpy(data_ + fill_, bytes, static_cast<size_t>(n));
  fill_ += n;
  return n;
}

int64_t VHCBuffer::placeAtStart(const void* bytes, int64_t n) {
  if (n > capacity_) n = capacity_;
  if (n <= 0) return 0;
  // memmove, as the source may lie inside this same area.
  std::memmove(data_, bytes, static_cast<size_t>(n));
  // The fill level is not lowered: placing 3 bytes over 8 leaves 8, the last 5 unchanged.
  if (fill_ < n) fill_ = n;
  return n;
}

void VHCBuffer::compact() {
  if (consumed_ == 0) return;
  const int64_t left = available();
  if (left == 0) {
    reset();
    return;
  }
  // The ranges may overlap. With fill level 10 and 4 consumed, 6 bytes move to the front and the
  // fill level becomes 6.
  std::memmove(data_, data_ + consumed_, static_cast<size_t>(left));
  fill_ = left;
  consumed_ = 0;
}

int64_t VHCBuffer::fillFrom(VHCFileInterface* file, int64_t n) {
  // Consumed bytes do not count as free space until compact has run.
  if (n > capacity_ - fill_) n = capacity_ - fill_;
  if (n <= 0) return 0;
  int64_t got = 0;
  file->read(data_ + fill_, n, &got);
  fill_ += got;
  return got;
}

int64_t VHCBuffer::drainTo(VHCFileInterface* file) {
  int64_t put = 0;
  // Nothing is consumed here: the caller must consume the returned count, or the next drain writes
  // the same bytes again.
  file->write(cursor(), available(), &put);
  return put;
}

// ---- Guarded calls ----

int vhcfile_guard(VhcGuardSlot slot, int* detail, void (*body)(void*), void* argument) {
  // Emptied first, so that a call without a failure leaves code 0 and not an older exception.
  tSlots[slot] = VHCException{};
  ErrorFrame frame{};
  bool caught = false;
  vherrframe_guard(
      frame,
      [](ErrorFrame*, int*) {
        // The shape is checked as well as the number, because the handler below follows the first
        // insert as a pointer to a VHCException.
        const MessageRecord* first = vhmsg_first_pending();
        return first != nullptr && first->number == kVhcUnexpected &&
                       first->insertCount == 1 && first->inserts[0].type == kInsertPointer
                   ? kFrameJump
                   : kFrameDecline;
      },
      nullptr, [&] { body(argument); },
      [&] {
        MessageRecord* record = vhmsg_pop_pending();
        // Copied before the record is freed and before another raise can reuse the thread's
        // exception.
        tSlots[slot] = *static_cast<const VHCException*>(record->inserts[0].pointer);
        // Cuts the record off from any that follow, so that the chain freed is this record alone.
        record->next = nullptr;
        vhmsg_free_chain(record);
        caught = true;
      });
  if (!caught) {
    if (detail != nullptr) *detail = 0;
    return kVhcSuccess;
  }
  if (detail != nullptr) *detail = static_cast<int>(tSlots[slot].systemError);
  return tSlots[slot].code;
}

const VHCException& vhcfile_caught(VhcGuardSlot slot) { return tSlots[slot]; }

int64_t vhcfile_guarded_read(VHCFileInterface* file, void* buffer, int64_t length, int* status,
                             int* detail) {
  int64_t count = 0;
  *status = vhcfile_guard_call(kVhcSlotRead, detail,
                               [&] { file->read(buffer, length, &count); });
  // The status keeps the exception's code here. Otherwise it is replaced by the object's own, so a
  // read at the end returns 0 with status 80.
  if (*status != kVhcSuccess) return -1;
  *status = file->status();
  *detail = file->statusDetail();
  return count;
}

int64_t vhcfile_guarded_write(VHCFileInterface* file, const void* buffer, int64_t length,
                              int* status, int* detail) {
  int64_t count = 0;
  *status = vhcfile_guard_call(kVhcSlotWrite, detail,
                               [&] { file->write(buffer, length, &count); });
  // A short write is not an exception: it returns its count with status 184.
  if (*status != kVhcSuccess) return -1;
  *status = file->status();
  *detail = file->statusDetail();
  return count;
}

int vhcfile_guarded_close(VHCFileInterface* file) {
  int detail = 0;
  // The local detail is dropped; the system error number can still be read through vhcfile_caught
  // with the close slot.
  return vhcfile_guard_call(kVhcSlotClose, &detail, [&] { file->close(); }) == kVhcSuccess ? 0
                                                                                             : -1;
}

bool vh_file_objects_enabled() { return false; }
