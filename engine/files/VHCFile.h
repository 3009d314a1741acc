// Engine file objects: a byte-level object for one source or target file that hides whether it
// is a plain file, a named pipe, a tape, a labelled tape or a mainframe record stream.
//
// Each object keeps a transfer status in the engine's message numbers: 42 after a transfer that
// went well, 80 once a read reached the end (further reads transfer nothing), 184 after a short
// write (further writes transfer nothing) until the status is reset. Every failure inside an
// object becomes a VHCException raised as message 774; the guarded calls at the boundary to the
// engine core catch exactly that message and give the exception's code and system error number
// back as status and detail, so the core sees numbers only.
//
// The engine's file-object switch (vh_file_objects_enabled) is off on this system: no engine file
// is given a file object, and every file goes through the engine files. The family is complete
// behind the switch and is exercised through the factory by the tests, tapes through the tape
// control's file-backed form.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <type_traits>

// The failure of a file object: an engine message number and the saved errno (0 when none).
struct VHCException {
  int32_t code;
  uint32_t systemError;
  int32_t reserved[2];  // always 0
};

// Codes raised by the family (the engine's message numbers).
constexpr int kVhcClose = 7;                  // CLOSE
constexpr int kVhcOpen = 12;                  // EOPEN
constexpr int kVhcWrite = 75;                 // EWRIT
constexpr int kVhcRead = 81;                  // EREAD
constexpr int kVhcNoMemory = 84;              // INMEM
constexpr int kVhcNotATape = 586;             // NTAPE
constexpr int kVhcUnexpected = 774;           // CPPEXCEPTION: the message every failure travels as
constexpr int kVhcAccessRights = 776;         // FILEACCESS

// Transfer statuses.
constexpr int kVhcSuccess = 42;     // SUCES
constexpr int kVhcEndOfFile = 80;   // SUEOF
constexpr int kVhcNotComplete = 184;  // NTSUC

// Raises message 774 (severity 32) carrying a VHCException of the code and system error number.
// Outside a guard the message surfaces as "an unexpected internal error has occurred".
[[noreturn]] void vhcexception_raise(int code, unsigned systemError);

// File kinds of VHCFileInformation::kind.
constexpr int kVhcKindSeekable = 1;
constexpr int kVhcKindFifo = 2;
constexpr int kVhcKindTape = 4;
constexpr int kVhcKindTerminal = 5;
constexpr int kVhcKindOther = 6;

// What is known of a file: its path or the caller's descriptor, its status block (made on first
// use) and its kind (worked out once).
class VHCFileInformation {
 public:
  // A file named by a path (copied).
  explicit VHCFileInformation(const char* path);
  // A file the caller holds open; the descriptor stays the caller's.
  explicit VHCFileInformation(int descriptor);
  ~VHCFileInformation();
  VHCFileInformation(const VHCFileInformation&) = delete;
  VHCFileInformation& operator=(const VHCFileInformation&) = delete;

  // The path, or null for a caller's descriptor.
  const char* path() const { return path_; }
  // The caller's descriptor, or -1 when the path is used.
  int descriptor() const { return descriptor_; }
  // The file's kind: 6 when its status cannot be had, 2 a named pipe, 5 a terminal, 4 a tape, 1
  // a seekable file, 6 anything else. A path that cannot be opened to look raises code 12.
  int kind();
  // The inode number and the size from a fresh status block; 0 when it cannot be had.
  uint64_t inodeNumber();
  uint64_t size();

 private:
  bool refreshStatus();

  char* path_ = nullptr;           // owned copy
  int descriptor_ = -1;
  struct stat* status_ = nullptr;  // owned; dropped when stat fails
  int kind_ = 0;                   // 0 until worked out
};

// An object's description of itself.
struct VHCFileDescription {
  uint64_t inodeNumber;
  uint64_t size;
  int32_t kind;
  int32_t tapeBlockSize;
  int32_t three;  // always 3
  int32_t tapeBuffered;
  int32_t zero[4];
  unsigned char* labelCopy;  // 244 bytes (an int 1 and the labels) of a labelled tape, or null
};

// The common interface of the family.
class VHCFileInterface {
 public:
  virtual ~VHCFileInterface() = default;
  // The last transfer status: 42, 80 or 184.
  virtual int status() const = 0;
  // A number kept beside the status (0 after every reset).
  virtual int statusDetail() const = 0;
  virtual VHCFileInformation* information() = 0;
  // The descriptor in use.
  virtual int descriptor() const = 0;
  virtual void describe(VHCFileDescription* description) = 0;
  virtual bool isOpen() const = 0;
  // Opens in mode 1 (read), 2 (write a new file), 3 (write, replacing) or 4 (append).
  virtual void open(int mode) = 0;
  // One transfer of at most length bytes; *transferred gets the count.
  virtual void read(void* buffer, int64_t length, int64_t* transferred) = 0;
  virtual void write(const void* buffer, int64_t length, int64_t* transferred) = 0;
  virtual void close() = 0;
};

// A plain file.
class VHCFile : public VHCFileInterface {
 public:
  // Takes ownership of the information.
  explicit VHCFile(VHCFileInformation* information);
  explicit VHCFile(const char* path);
  explicit VHCFile(int descriptor);
  ~VHCFile() override;
  VHCFile(const VHCFile&) = delete;
  VHCFile& operator=(const VHCFile&) = delete;

  int status() const override { return status_; }
  int statusDetail() const override { return statusDetail_; }
  VHCFileInformation* information() override { return information_; }
  int descriptor() const override;
  void describe(VHCFileDescription* description) override;
  bool isOpen() const override { return openMode_ != 0; }
  void open(int mode) override;
  void read(void* buffer, int64_t length, int64_t* transferred) override;
  void write(const void* buffer, int64_t length, int64_t* transferred) override;
  void close() override;
  // False for a plain file; true for named pipes and tapes (opened without create or truncate).
  virtual bool isStreamDevice() const { return false; }

  // Status 42, detail 0: transfers may go on after an end or a short write.
  void resetStatus() {
    status_ = kVhcSuccess;
    statusDetail_ = 0;
  }
  int openMode() const { return openMode_; }

 protected:
  void setStatus(int status) { status_ = status; }

 private:
  int descriptor_ = -1;                       // ours; -1 when closed
  int openMode_ = 0;                          // 0 when closed
  VHCFileInformation* information_;           // owned
  int status_ = kVhcSuccess;
  int statusDetail_ = 0;
};

// A named pipe: reads gather the whole length unless the writer goes away, writes go on until
// every byte is taken, with the broken-pipe signal ignored while they run.
class VHCFIFOFile : public VHCFile {
 public:
  using VHCFile::VHCFile;
  void read(void* buffer, int64_t length, int64_t* transferred) override;
  void write(const void* buffer, int64_t length, int64_t* transferred) override;
  bool isStreamDevice() const override { return true; }
};

// A byte area with a fill level and a consumed offset, owned or over the caller's memory.
class VHCBuffer {
 public:
  // Owned memory of the capacity; failure raises code 84 with the system error number.
  explicit VHCBuffer(int64_t capacity);
  // The caller's memory (never freed), holding `filled` valid bytes.
  VHCBuffer(unsigned char* memory, int64_t capacity, int64_t filled);
  ~VHCBuffer();
  VHCBuffer(const VHCBuffer&) = delete;
  VHCBuffer& operator=(const VHCBuffer&) = delete;

  void reset() { fill_ = consumed_ = 0; }
  // The bytes not yet taken; never below 0.
  int64_t available() const { return fill_ > consumed_ ? fill_ - consumed_ : 0; }
  unsigned char* cursor() { return data_ + consumed_; }
  void consume(int64_t n) { consumed_ += n; }
  void unconsume(int64_t n) { consumed_ -= n; }
  // Copies up to the free space at the fill level; the count copied.
  int64_t append(const void* bytes, int64_t n);
  // Copies up to the capacity at offset 0; the fill level becomes at least n; n (as cut).
  int64_t placeAtStart(const void* bytes, int64_t n);
  // Moves the available bytes to the front.
  void compact();
  // Reads at most min(n, free space) bytes through the file at the fill level; the count.
  int64_t fillFrom(VHCFileInterface* file, int64_t n);
  // Writes the available bytes through the file; the count written (cursors left alone).
  int64_t drainTo(VHCFileInterface* file);

  int64_t capacity() const { return capacity_; }
  int64_t fillLevel() const { return fill_; }
  unsigned char* data() { return data_; }
  void setFillLevel(int64_t fill) { fill_ = fill; }

 private:
  bool owned_;
  unsigned char* data_;
  int64_t capacity_;
  int64_t fill_;
  int64_t consumed_ = 0;
};

// The guarded calls: each catches message 774 of the object, keeps its exception in the slot of
// that call and gives its code as *status and its system error number as *detail (42 and 0 when
// nothing was raised). Any other message passes on.
enum VhcGuardSlot { kVhcSlotFactory, kVhcSlotRead, kVhcSlotWrite, kVhcSlotClose, kVhcSlotAdapter,
                    kVhcSlotMount, kVhcSlotCount };
// The count transferred, or -1 after a caught exception.
int64_t vhcfile_guarded_read(VHCFileInterface* file, void* buffer, int64_t length, int* status,
                             int* detail);
int64_t vhcfile_guarded_write(VHCFileInterface* file, const void* buffer, int64_t length,
                              int* status, int* detail);
// 0, or -1 after a caught exception (kept in the close slot).
int vhcfile_guarded_close(VHCFileInterface* file);
// The exception the last guarded call of the slot caught (code 0 when none).
const VHCException& vhcfile_caught(VhcGuardSlot slot);
// Runs body(argument) under a guard of the slot; 42 and detail 0, or the caught exception's
// numbers.
int vhcfile_guard(VhcGuardSlot slot, int* detail, void (*body)(void*), void* argument);
template <class Body>
int vhcfile_guard_call(VhcGuardSlot slot, int* detail, Body&& body) {
  return vhcfile_guard(
      slot, detail, [](void* argument) { (*static_cast<Body*>(argument))(); }, &body);
}

// The engine's file-object switch: false on this system.
bool vh_file_objects_enabled();
