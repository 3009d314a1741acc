// Engine files: every input, output and sortwork file the engine core reads or writes in blocks.
//
// A FileDefinition is opened into an EngineFile whose four operations carry every transfer. A
// file whose descriptor the engine opened itself is entered in the invocation's registry: list
// 0 for files clean-up only closes, list 1 for files the run created, which clean-up also
// deletes. A descriptor handed in by the caller is never registered and never closed.
#include "engine/records/vhfile.h"

#include "engine/files/vhXmlOutput.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/VarnholtObjectIO.h"
#include "engine/api/vhbusy.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhhostpath.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhlist.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhopquery.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhswitch.h"
#include "engine/records/vhblksz.h"
#include "engine/sort/vhblockio.h"
#include "engine/records/vhfopath.h"
#include "engine/records/vhfreq.h"
#include "engine/records/vhobjfile.h"
#include "engine/records/vhpipe.h"
#include "engine/sort/vhsrdis.h"
#include "engine/records/vhswris.h"

namespace {

// Turns a file definition into an open handle, and later closes that handle or removes the file.
// vhfile_open either makes a standard stream handle or gets a descriptor and lets vhfilstr wrap it
// with its read, write and close operations; vhfile_close tells the two handles apart by their
// first word. The registry, the device table and the request lists hang on the invocation context
// and are made on first use. A file leaves the registry before its descriptor is closed, which is
// what lets clean-up work through its list to the end. Where a system call fails, errno is saved
// before other calls can change it.
constexpr int kMsgOpen = 12;
constexpr int32_t kHelperStarted = 1;    // the helper part's state: start record read
constexpr int32_t kHelperCloseRead = 4;  // close record read
constexpr int kMsgAttributes = 139;
constexpr int kMsgDelete = 365;
constexpr int kMsgMfvHeader = 565;
constexpr int kMsgMfvPipe = 820;
constexpr int kMsgRemoteOpen = 2260;
constexpr int kMsgDiskFull = 201;
constexpr int kMsgCannotAppend = 364;  // RRDPB
constexpr int kLongestStreamPath = 255;
constexpr double kSortworkLargestSize = 2146435072.0;

// Callers rely on the zeros: pointers start null and flags start off unless they are set
// explicitly.
void* zeroed(int64_t size) {
  void* block = vhgtmef(size);
  std::memset(block, 0, static_cast<size_t>(size));
  return block;
}

// Raises the message with the name as text insert and the calling thread's errno.
[[noreturn]] void raiseForName(int number, const char* name, int32_t length, int systemError) {
  // The error arrives as a parameter because callers free the converted path between the failing
  // call and this one. The insert is passed by address with a length of 4, hence the 32-bit copy.
  const int32_t error = systemError;
  vhperr_raise(number, 1024, 2, kInsertText, name, length, kInsertSystemError, &error, 4);
}

// Whatever none of the tests matches, a socket for example, becomes kFileOther. The mode comes
// from stat, which follows links, so a link has the type of its target.
int32_t fileTypeOfMode(mode_t mode) {
  if (S_ISREG(mode)) return kFileRegular;
  if (S_ISCHR(mode)) return kFileCharacterDevice;
  if (S_ISBLK(mode)) return kFileBlockDevice;
  if (S_ISFIFO(mode)) return kFileFifo;
  if (S_ISDIR(mode)) return kFileDirectory;
  return kFileOther;
}

// 1 when the variable is set to a decimal integer (of any value).
bool decimalVariable(const char* name, long* value) {
  const char* text = std::getenv(name);
  // An unset or empty variable does not count as a number.
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  // strtol reports a value out of range only through errno, so errno must be clear before the
  // call. The test of the end pointer then refuses trailing text such as 12x.
  errno = 0;
  long parsed = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  if (value != nullptr) *value = parsed;
  return true;
}

// True for a descriptor that is to be used as it is. vhfilstr makes the same test in reverse to
// decide who owns the descriptor; the two must stay in step, or a caller's descriptor would be
// closed or an own one left open.
bool usableDescriptor(const FileDefinition* definition) {
  const FileDescriptorRecord* record = definition->descriptorRecord;
  return record != nullptr && record->descriptor != -1 && record->reopen == 0;
}

// The path of a definition for messages: the path, or the display name of a stream.
void nameOf(const FileDefinition* definition, const char** name, int32_t* length) {
  if (definition->path != nullptr) {
    *name = definition->path;
    *length = definition->pathLength;
  } else {
    *name = definition->displayName != nullptr ? definition->displayName : "";
    *length = definition->displayName != nullptr ? definition->displayLength : 0;
  }
}

}  // namespace

FileServices* vhfile_services() {
  // The services are stored in the context only after their five lists exist. The list named
  // second is not among them; vh_get_io_package2 makes it when first asked.
  InvocationContext* ctx = vhctx();
  if (ctx->fileServices == nullptr) {
    auto* services = static_cast<FileServices*>(zeroed(sizeof(FileServices)));
    services->registry.lists[0] = vhlist_new();
    services->registry.lists[1] = vhlist_new();
    services->devices = vhlist_new();
    services->started = vhlist_new();
    services->held = vhlist_new();
    ctx->fileServices = services;
  }
  return ctx->fileServices;
}

// Asking for the services creates them; a repeated call finds them and changes nothing.
void vhregistry_create() { vhfile_services(); }

// The caller must keep the returned node, because removal goes by node and not by file.
EngineListNode* vhregistry_add(EngineFile* file, int index) {
  return vhlist_append(vhfile_services()->registry.lists[index], file);
}

// The index must be the one the node was added under, since the node is taken out of that list.
void vhregistry_remove(int index, EngineListNode* element) {
  vhlsdel(vhfile_services()->registry.lists[index], element);
}

namespace {

// Clean-up goes on with the next file after any failure but an internal error or a terminated
// task, which pass on to the call's own frame.
int cleanupHandler(ErrorFrame*, int*) {
  // When no message is pending the handler jumps too, and clean-up continues.
  MessageRecord* first = vhmsg_first_pending();
  if (first != nullptr && (first->number == 20 || first->number == 77)) return kFrameDecline;
  return kFrameJump;
}

}  // namespace

void vhregistry_cleanup(int index) {
  InvocationContext* ctx = vhctx();
  // Without services no file was ever registered, and none are created just to find that out.
  if (ctx->fileServices == nullptr) return;
  EngineList* list = ctx->fileServices->registry.lists[index];
  // Each pass takes the first node again instead of stepping on, because closing a file removes
  // its node. Every pass must therefore shorten the list, which the code after a failure also sees
  // to.
  while (EngineListNode* node = vhlist_first(list)) {
    auto* file = static_cast<EngineFile*>(node->item);
    ErrorFrame frame{};
    bool failed = false;
    MessageRecord* failure = nullptr;
    vherrframe_guard(
        frame, cleanupHandler, nullptr,
        [&] {
          if (index == 1) {
            vhfile_close_and_delete(file);
          } else {
            // Files of list 0 get their close errors marked as ignored, through the file's own
            // operation, before they are closed.
            file->markClosing(file, 1);
            vhfile_close(file);
          }
        },
        [&] {
          failed = true;
          // The messages are taken off the pending queue here so that their severity can be
          // lowered before they are reported.
          failure = vhmsg_take_pending();
        });
    if (!failed) continue;
    // A file whose close failed is still listed: drop it so clean-up ends.
    if (file->registryElement == node) {
      // The node is still listed only if the failure came before vhfile_close took it out. If
      // registryElement was already cleared, the node is gone and must not be touched again.
      vhlsdel(list, node);
      file->registryElement = nullptr;
    }
    // The failure is reported and clean-up goes on with the next file.
    for (MessageRecord* message = failure; message != nullptr; message = message->next) {
      // Severity is capped at 2 along the whole chain of messages, so one failed file does not
      // count as more than that during clean-up.
      if (message->severity > 2) message->severity = 2;
    }
    vhmsg_append_pending(failure);
    vhperr_report_pending();
  }
}

// Works on list 1 only; files of list 0 need their own vhregistry_cleanup call.
void vhregistry_delete_all() { vhregistry_cleanup(1); }

EngineFile* vhfilstr(FileDefinition* definition, int descriptor) {
  auto* file = static_cast<EngineFile*>(zeroed(sizeof(EngineFile)));
  // The kind is read back through the untyped handle in vhfile_close, so it must stay the first
  // field of both handle types: 1111 here, 2222 for a standard stream.
  file->kind = 1111;
  const int32_t pathLength = definition->path != nullptr ? definition->pathLength : 0;
  // The path is copied and terminated, so the file does not depend on the definition's path. A
  // definition without a path gives an empty string of length 0.
  file->path = static_cast<char*>(vhgtmef(static_cast<int64_t>(pathLength) + 1));
  if (pathLength > 0) std::memcpy(file->path, definition->path, static_cast<size_t>(pathLength));
  file->path[pathLength] = '\0';
  file->pathLength = pathLength;
  file->descriptor = descriptor;
  file->objectIo = definition->objectIo;
  file->access = definition->access;
  file->peekBuffer = definition->peekBuffer;

  if ((definition->access & kAccessSortwork) != 0) {
    // Compressed sortwork needs the compressed work-file objects, which are not built.
    if (definition->compression != 0) vh_raise_not_built("not built: compressed sortwork");
    file->largestSize = kSortworkLargestSize;
    file->sortworkDirectory = definition->parentDirectory;
  } else {
    // The limit is the block size times 2 to the 64th; with blocks of 32768 bytes that is 2 to the
    // 79th, which a 64-bit integer could not hold. That is why sizes are doubles.
    file->largestSize = static_cast<double>(vh_block_size()) * std::ldexp(1.0, 64);
  }

  const FileDescriptorRecord* record = definition->descriptorRecord;
  if (record == nullptr || record->descriptor == -1 || record->reopen != 0) {
    // Only a descriptor the engine opened is owned and registered; one taken over from the caller
    // keeps ownsDescriptor at 0 and has no registry node.
    file->ownsDescriptor = 1;
    file->registryIndex = definition->deleteAtEnd != 0 ? 1 : 0;
    file->registryElement = vhregistry_add(file, file->registryIndex);
  }

  file->device = definition->device;
  file->workerServed = definition->workerServed;
  file->counts[0] = FileCountBlock{{INT64_MAX, 0, 0, 1}};
  file->counts[1] = FileCountBlock{{0, 0, 0, 1}};
  // Positions count from 1, not 0, so a start position of 0 in the definition means that none was
  // given.
  file->currentPosition = 1.0;
  file->nextPosition = definition->startPosition != 0 ? definition->startPosition : 1.0;
  file->readEndPosition = -1.0;
  file->writeLimitPosition = -1.0;
  file->size = definition->size;
  file->ignoreBrokenPipe = definition->ignoreBrokenPipe;
  file->tape = definition->tape;
  file->largestTransfer = definition->largestTransfer;
  file->direct = definition->direct;
  file->helper = definition->helper;
  file->state = 1;

  if (record != nullptr) {
    file->fileType = record->fileType;
    // With VARNHOLT_DEV_NULL set to a decimal number, /dev/null passes for a regular file and so
    // skips the character-device buffering further down. This applies only when the definition
    // brings a descriptor record.
    if (file->fileType == kFileCharacterDevice && pathLength == 9 &&
        std::memcmp(file->path, "/dev/null", 9) == 0 && decimalVariable("VARNHOLT_DEV_NULL", nullptr)) {
      file->fileType = kFileRegular;
    }
  } else if (file->tape != nullptr) {
    // A tape is taken as a regular file without asking the system.
    file->fileType = kFileRegular;
  } else {
    char* local = nullptr;
    vhparse_host_path(file->path, pathLength, nullptr, &local, nullptr, nullptr);
    struct stat status {};
    const int result = stat(local, &status);
    // errno is saved at once because freeing the converted path may change it.
    const int error = errno;
    vhfrmef(reinterpret_cast<void**>(&local));
    if (result != 0) raiseForName(kMsgAttributes, file->path, pathLength, error);
    file->fileType = fileTypeOfMode(status.st_mode);
  }

  // Record-set links carry their own operations, which are not built yet; plain files have
  // theirs here, files over an object I/O (compressed ones included) go through it, and XML
  // targets hand their records to their document, which writes through these.
  if (definition->recordSetLink != nullptr) vh_raise_not_built("not built: record-set files");
  file->read = vhsrdis;
  file->write = vhswris;
  file->close = vhfile_close_descriptor;
  file->markClosing = vh_flag_set;
  if (file->objectIo != nullptr) {
    vhobjfile_install(file, static_cast<VarnholtObjectIO*>(file->objectIo));
  } else if (definition->compression != 0) {
    // The compressed object moves the raw bytes through the plain routines set just above.
    vhobjfile_install(file, vhoio_new_compressed(definition, file));
    file->compressed = 1;
  }

  // Block buffering is meant for character devices that are not terminals, and a block size of 0
  // or 1 leaves it off.
  if (file->fileType == kFileCharacterDevice && definition->terminal == 0 &&
      definition->bufferingBlockSize > 1) {
    vhblockio_new(definition->bufferingBlockSize, file);
  }
  file->partitionWriter = definition->partitionWriter;
  // The XML layer is put on last because it writes through the operations installed above.
  if (definition->xmlPresent != 0) vhxmloutput_install_io(definition->xmlWriter, file);
  return file;
}

// The result is an EngineFile or a StandardStreamFile behind an untyped pointer; vhfile_close
// accepts either.
void* vhfile_open(FileDefinition* definition) {
  if (definition->standardStream != 0) return vhfile_open_std(definition);
  int descriptor = -1;
  // A file served by a helper program is read or written through the helper's data pipe.
  if (definition->helper.helperKind != 4 && (definition->helper.stateFlags & kHelperStarted) == 0) {
    vhpfopen(definition);
  }
  // Asked only after vhpfopen has run, so that a descriptor it leaves in the definition is taken
  // into account.
  const bool usable = usableDescriptor(definition);
  int flags = 0;
  if (usable) {
    descriptor = definition->descriptorRecord->descriptor;
  } else {
    const int32_t access = definition->access & (kAccessRead | kAccessWrite);
    const int32_t type =
        definition->descriptorRecord != nullptr ? definition->descriptorRecord->fileType : 0;
    // Truncation needs write access, no append mode and a file already known to be regular. Read
    // access alone adds no flag below, since O_RDONLY is zero.
    if ((access & kAccessWrite) != 0 && definition->appendMode == 0 && type == kFileRegular) {
      flags |= O_TRUNC;
    }
    if (access == kAccessWrite) flags |= O_WRONLY;
    if (access == (kAccessRead | kAccessWrite)) flags |= O_RDWR;
    void* objectIo = nullptr;
    vhfile_open_path(definition, flags, 0,
                     definition->remoteName != nullptr ? kMsgRemoteOpen : kMsgOpen, &descriptor,
                     &objectIo);
  }
  // Cleared before vhfilstr looks at it, so a file opened here goes on list 0 and clean-up closes
  // it without deleting it.
  definition->deleteAtEnd = 0;
  return vhfilstr(definition, descriptor);
}

StandardStreamFile* vhfile_open_std(FileDefinition* definition) {
  auto* file = static_cast<StandardStreamFile*>(zeroed(sizeof(StandardStreamFile)));
  file->kind = 2222;
  // Stream kind 1 reads, 3 appends, and every other kind writes from the start.
  const char* mode = definition->standardStream == 1 ? "r"
                     : definition->standardStream == 3 ? "a"
                                                       : "w";
  FILE* stream = nullptr;
  int error = 0;
  if (definition->path != nullptr) {
    // Paths longer than 255 bytes are refused rather than cut, which would open another file.
    if (definition->pathLength > kLongestStreamPath) {
      raiseForName(kMsgOpen, definition->path, definition->pathLength, ENAMETOOLONG);
    }
    char* local = nullptr;
    vhparse_host_path(definition->path, definition->pathLength, nullptr, &local, nullptr,
                      nullptr);
    stream = std::fopen(local, mode);
    // Taken before the converted path is freed, which could overwrite errno.
    error = errno;
    vhfrmef(reinterpret_cast<void**>(&local));
    // The name is borrowed from the definition, which must therefore keep its path while the
    // stream is in use. In the other branch the name is allocated.
    file->name = definition->path;
    file->nameLength = definition->pathLength;
    // Marks the stream as one to be closed by closeStandardStream; streams taken from a descriptor
    // are left open there.
    file->openedByName = 1;
  } else {
    // Without a path, the length field carries a descriptor number instead of a length.
    const int descriptor = definition->pathLength;
    if (descriptor == 0) {
      stream = stdin;
    } else if (descriptor == 1) {
      stream = stdout;
    } else if (descriptor == 2) {
      stream = stderr;
    } else {
      // Mode w is enough for appending as well, because fdopen does not truncate the file behind
      // the descriptor.
      stream = fdopen(descriptor, definition->standardStream == 1 ? "r" : "w");
      error = errno;
    }
    char text[40];
    const int length = descriptor == 0   ? std::snprintf(text, sizeof text, "previous task")
                       : descriptor == 1 ? std::snprintf(text, sizeof text, "following task")
                                         : std::snprintf(text, sizeof text, "file descriptor %d",
                                                         descriptor);
    // One byte more than snprintf reported, so the terminator is copied along.
    file->name = static_cast<char*>(vhgtmef(length + 1));
    std::memcpy(file->name, text, static_cast<size_t>(length) + 1);
    file->nameLength = length;
  }
  // Tested only here, after both branches have set the name, because the message needs it.
  if (stream == nullptr) raiseForName(kMsgOpen, file->name, file->nameLength, error);
  file->stream = stream;
  // Written back into the definition, so opening a standard stream changes the caller's record
  // length.
  definition->maxRecordLength = 32767;
  if (definition->standardStream != 1) {
    file->direction = 2;
    file->buffer = static_cast<char*>(vhgtmef(1024));
    file->bufferSize = 1024;
  } else {
    file->direction = 1;
    // Interactive means that both the input and descriptor 2 are terminals.
    file->interactive = isatty(fileno(stream)) != 0 && isatty(2) != 0 ? 1 : 0;
    // Buffering can only be changed before the first read. Without a buffer, the library reads
    // nothing ahead that would be missing for another reader of the same descriptor.
    if (setvbuf(stream, nullptr, _IONBF, 0) != 0) {
      raiseForName(kMsgOpen, file->name, file->nameLength, errno);
    }
  }
  return file;
}

// Turns three open failures, messages 12, 79 and 137, into the return value 184 with a null stream
// and no pending message. Any other failure is declined and passes on to an outer frame; success
// returns 42.
int vhfile_try_open_std(FileDefinition* definition, StandardStreamFile** stream) {
  ErrorFrame frame{};
  int status = 42;
  *stream = nullptr;
  vherrframe_guard(
      frame,
      [](ErrorFrame*, int*) {
        const MessageRecord* first = vhmsg_first_pending();
        const int number = first != nullptr ? first->number : 0;
        return number == 12 || number == 79 || number == 137 ? kFrameJump : kFrameDecline;
      },
      nullptr, [&] { *stream = vhfile_open_std(definition); },
      [&] {
        vhmsg_discard_pending();
        status = 184;
      });
  return status;
}

// A failed open is not raised here: the descriptor comes back as -1 with errno set, and the caller
// chooses the message.
void vhsfopen(const char* path, int flags, int mode, int descriptor, int32_t* direct,
              void* objectIo, int* descriptorOut) {
  if (objectIo != nullptr) {
    // Object I/O files are not built.
    vh_raise_not_built("not built: object I/O files");
  }
  *descriptorOut = vhsfopen_path(path, flags, mode, descriptor, direct);
}

int vhsfopen_path(const char* path, int flags, int mode, int descriptor, int32_t* direct) {
  // A descriptor supplied by the caller is returned as it is, with the direct flag untouched.
  if (descriptor != -1) return descriptor;
  char* local = nullptr;
  vhparse_host_path(path, static_cast<int32_t>(std::strlen(path)), nullptr, &local, nullptr,
                    nullptr);
  int result = -1;
  // Direct opening is tried only when the caller asked for it with 1. If it fails, the flag is set
  // to 0 and an ordinary open follows, so the caller must read the flag again afterwards.
  if (direct != nullptr && *direct == 1) result = vhfile_open_direct(local, flags, mode);
  if (result == -1) {
    if (direct != nullptr) *direct = 0;
    result = open(local, flags, mode);
  }
  // errno is put back after the free because callers inspect it when the result is -1.
  const int error = errno;
  vhfrmef(reinterpret_cast<void**>(&local));
  errno = error;
  return result;
}

DeviceEntry* vh_find_open_file(uint64_t key, FileDefinition* definition) {
  EngineList* devices = vhfile_services()->devices;
  // Normally there is one entry for each key. When contention is ignored the search is skipped and
  // every call appends a new entry, so a key may then occur several times.
  if (vh_get_ignore_contention() == 0) {
    for (EngineListNode* node = vhlist_first(devices); node != nullptr;
         node = vhlist_next(devices, node)) {
      auto* entry = static_cast<DeviceEntry*>(node->item);
      if (entry->key == key) return entry;
    }
  }
  auto* entry = static_cast<DeviceEntry*>(zeroed(sizeof(DeviceEntry)));
  entry->key = key;
  // A later definition with the same key gets the existing entry, which goes on naming the first
  // one.
  entry->firstDefinition = definition;
  for (EngineList*& list : entry->pending) list = vhlist_new();
  vhlist_append(devices, entry);
  return entry;
}

namespace {
// Removes the name of a file the run created; a name already gone is no fault. A target written
// aside loses its temporary file only: the file it was to replace stays as it was.
void removeMadeFile(const EngineFile* file) {
  if (file->temporaryPath != nullptr) {
    unlink(file->temporaryPath);
    return;
  }
  char* local = nullptr;
  vhparse_host_path(file->path, file->pathLength, nullptr, &local, nullptr, nullptr);
  unlink(local);
  vhfrmef(reinterpret_cast<void**>(&local));
}
}  // namespace

void vhfile_close_and_delete(EngineFile* file) {
  file->directPadding = 0;
  // The name goes first: a close that fails (a compressor that cannot write its last block to a
  // full device) must not leave the partial file behind.
  char* local = nullptr;
  // A target written aside loses only its temporary file: the target stays as it was.
  const char* name = file->temporaryPath != nullptr ? file->temporaryPath : file->path;
  const auto nameLength = file->temporaryPath != nullptr
                              ? static_cast<int32_t>(std::strlen(file->temporaryPath))
                              : file->pathLength;
  vhparse_host_path(name, nameLength, nullptr, &local, nullptr, nullptr);
  // An open file can lose its name and still be used through its descriptor, so the close below
  // works normally.
  const int result = unlink(local);
  const int error = errno;
  vhfrmef(reinterpret_cast<void**>(&local));
  vhfile_close(file);
  // The failed removal is raised only after the close, so the descriptor is released in either
  // case. A name that was already missing counts as a failure here, unlike in vhdfalv.
  if (result != 0) raiseForName(kMsgDelete, name, nameLength, error);
}

// Deletes by name alone, without an open file. A file that does not exist is accepted silently;
// any other failure goes to vhperr with severity 2.
void vhdfalv(const char* name, int32_t length) {
  if (name == nullptr) reportInternalError("vhdfalv", 196);
  char* local = nullptr;
  vhparse_host_path(name, length, nullptr, &local, nullptr, nullptr);
  const int result = unlink(local);
  const int error = errno;
  vhfrmef(reinterpret_cast<void**>(&local));
  if (result != 0 && error != ENOENT) {
    vhperr(kMsgDelete, 2, nullptr, 2, kInsertText, name, length, kInsertSystemError, &error, 4);
  }
}

void vhmfv_read_header(FileDefinition* definition) {
  const char* name = nullptr;
  int32_t nameLength = 0;
  nameOf(definition, &name, &nameLength);
  definition->access = kAccessRead;
  // By name means that this function opens the file and must close it again. A FIFO is refused in
  // that case, since the header bytes taken from it could not be read a second time.
  const bool byName = !usableDescriptor(definition);
  if (byName && definition->descriptorRecord != nullptr &&
      definition->descriptorRecord->fileType == kFileFifo) {
    vhperr_raise(kMsgMfvPipe, 1024, 0);
  }
  int descriptor = -1;
  int32_t direct = 0;
  vhsfopen(definition->path != nullptr ? definition->path : "", O_RDONLY, 0,
           byName ? -1 : definition->descriptorRecord->descriptor, &direct, definition->objectIo,
           &descriptor);
  unsigned char header[128];
  ssize_t got = -1;
  if (descriptor != -1) {
    got = 0;
    // A read may deliver fewer bytes than asked for, so the loop goes on until 128 are there. An
    // interrupted call is repeated; end of file or another error leaves a short count, which is
    // refused below.
    while (got < 128) {
      const ssize_t n = read(descriptor, header + got, static_cast<size_t>(128 - got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += n;
    }
  }
  // Only a descriptor opened here is closed. One from the caller stays open, with its offset moved
  // past the bytes just read.
  const bool closeFailed = byName && descriptor != -1 && close(descriptor) != 0;
  if (descriptor == -1 || got < 128 || closeFailed) {
    vhperr_raise(kMsgMfvHeader, 1024, 1, kInsertText, name, nameLength);
  }
  // Both lengths are 16-bit values with the high byte first, whatever the machine's byte order:
  // bytes 1 and 44 give 256 + 44 = 300. A maximum below the minimum is refused as a bad header.
  const int32_t maximum = (header[56] << 8) | header[57];
  const int32_t minimum = (header[60] << 8) | header[61];
  if (maximum < minimum) vhperr_raise(kMsgMfvHeader, 1024, 1, kInsertText, name, nameLength);
  definition->recordFormat = 8;
  definition->maxRecordLength = maximum;
  definition->minRecordLength = minimum;
  definition->recordLengthWord = 4;
  definition->startPosition = 0;
  definition->recordHeaderSize = header[1] != 0 ? 2 : 4;
}

int vhfile_reposition_to_block(EngineFile* file, int severity) {
  const int32_t configured = vh_block_size();
  const int64_t unit = configured > 0 ? configured : 512;
  struct stat status {};
  int number = 0;
  int64_t start = 0;
  if (fstat(file->descriptor, &status) != 0) {
    number = kMsgAttributes;
  } else {
    // The size is rounded down to a block boundary, so writing resumes at the start of a partly
    // filled last block. With 1300 bytes and a unit of 512 the remainder is 276 and the start is
    // 1024.
    start = static_cast<int64_t>(status.st_size) - static_cast<int64_t>(status.st_size) % unit;
    if (lseek(file->descriptor, static_cast<off_t>(start), SEEK_SET) < 0) {
      number = kMsgCannotAppend;
    }
  }
  if (number != 0) {
    // Nothing runs between the failed call and this line, so errno still belongs to fstat or
    // lseek.
    const int error = errno;
    vhperr(number, severity, nullptr, 2, kInsertText, file->path, file->pathLength,
           kInsertSystemError, &error, 4);
    return number;
  }
  // Offsets start at 0 and positions at 1, so offset 1024 becomes position 1025.
  file->currentPosition = static_cast<double>(start) + 1.0;
  file->nextPosition = file->currentPosition;
  return kRequestDone;
}

void vhfile_name(const EngineFile* file, const char** path, int32_t* length) {
  *path = file->path;
  *length = file->pathLength;
}

EngineFile* vhfile_request_file(const FileRequest* request) { return request->file; }

// A null file is an internal error, while a file without compressed sortwork simply returns null.
void* vhIOPackage_get(const EngineFile* file) {
  if (file == nullptr) vhinterr("VHIOPACKAGE", 1);
  return file->compressedSortwork;
}

// Returns the list itself, not a copy, so it changes as requests are held and released.
EngineList* vh_get_io_package() { return vhfile_services()->started; }

EngineList* vh_get_io_package2() {
  FileServices* services = vhfile_services();
  if (services->second == nullptr) services->second = vhlist_new();
  return services->second;
}

void vhfile_hold_request(FileRequest* request) {
  FileServices* services = vhfile_services();
  // Moving a request deletes its node and makes a new one in the other list. listElement must be
  // replaced each time, or a later removal would use a deleted node.
  vhlsdel(services->started, request->listElement);
  request->listElement = vhlist_append(services->held, request);
}

void vh_flush_io_package() {
  FileServices* services = vhfile_services();
  // Held requests go back to the end of the started list in the order in which they were held.
  // Removing the first node on each pass is what ends the loop.
  while (EngineListNode* node = vhlist_first(services->held)) {
    auto* request = static_cast<FileRequest*>(vhlsdel(services->held, node));
    request->listElement = vhlist_append(services->started, request);
  }
}

int vhtranslate_bytes(const uint8_t* source, int64_t length, uint8_t* target,
                      const ByteTranslation* table) {
  // Each byte selects an index and the index selects the value. A byte is read before its own
  // position is written, so source and target may be the same buffer.
  for (int64_t i = 0; i < length; ++i) target[i] = table->values[table->index[source[i]]];
  return 42;
}

namespace {

void closeStandardStream(StandardStreamFile* file) {
  // Output is flushed even when the stream stays open, because a stream that is not closed here
  // could otherwise keep its last bytes in the buffer.
  if (file->direction == 2) std::fflush(file->stream);
  if (file->openedByName != 0) std::fclose(file->stream);
  file->stream = nullptr;
}

}  // namespace

// The second argument is ignored: the flag is set whatever value is passed, and this function
// cannot clear it.
void vh_flag_set(EngineFile* file, int) { file->closeErrorsIgnored = 1; }

void vhfile_close(void* handle) {
  if (*static_cast<int32_t*>(handle) == 2222) {
    closeStandardStream(static_cast<StandardStreamFile*>(handle));
    return;
  }
  auto* file = static_cast<EngineFile*>(handle);
  // A second close of the same file does nothing. The state is cleared before any step that can
  // raise, so clean-up after a failed close does not close the file again.
  if (file->state == 0) return;
  file->state = 0;
  // A file this run created goes again when its close fails (the last block of a compressed
  // target that does not fit): a failed run leaves no partial file of its own making.
  const bool made = file->registryElement != nullptr && file->registryIndex == 1;
  // Taken out before the close is tried, so a failing close leaves nothing behind in the list. The
  // decision whether the run made the file had to be taken first, because it needs
  // registryElement.
  if (file->registryElement != nullptr) {
    vhregistry_remove(file->registryIndex, file->registryElement);
    file->registryElement = nullptr;
  }
  // Skipped when the helper never started or its close record has already been read.
  if (file->helper.helperKind != 4 && (file->helper.stateFlags & kHelperStarted) != 0 &&
      (file->helper.stateFlags & kHelperCloseRead) == 0) {
    // The helper says with its completion and close records whether the file is whole.
    vhpclos(&file->helper, 1, file->path, file->pathLength);
  }
  for (;;) {
    // The busy state must be left on both ways out, the normal return and the exception.
    vhbusy_enter(4);
    int result = 0;
    try {
      result = file->close(file);
    } catch (...) {
      // A close that raises (a compressed target's last write) unwinds through here.
      vhbusy_leave(4);
      if (made) removeMadeFile(file);
      throw;
    }
    // Saved before vhbusy_leave, which may change errno; the choices below depend on it.
    const int error = errno;
    vhbusy_leave(4);
    if (result == 0) return;
    if (made) removeMadeFile(file);
    // The operator is asked only when the device is full, and a positive answer tries the close
    // once more. Any other answer falls through to the message for a full device.
    if (error == ENOSPC &&
        vhperr_query_operator(kMsgDiskFull, 1024, 1, kInsertText, file->path,
                              file->pathLength) > 0) {
      continue;
    }
    if (error == ENOSPC) {
      // The file is marked before the raise, so close errors that follow this one are flagged as
      // ignored.
      file->markClosing(file, 1);
      raiseForName(kMsgDiskFull, file->path, file->pathLength, error);
    }
    raiseForName(7, file->path, file->pathLength, error);
  }
}
