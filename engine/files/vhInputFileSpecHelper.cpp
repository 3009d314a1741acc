// A look at a source's first bytes; see vhInputFileSpecHelper.h.
#include "engine/files/vhInputFileSpecHelper.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/VarnholtObjectIO.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/execution/PeekDataBuffer.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfiledef.h"
#include "engine/sort/vhsrdis.h"

namespace {

constexpr int kMsgOpen = 12;         // unable to open
constexpr int kMsgSpecClose = 7;         // unable to close
constexpr int kMsgRemoteOpen = 2260;  // unable to open through a remote connection

const char* nameOf(const FileDefinition* definition) {
  return definition->path != nullptr ? definition->path : "";
}

int32_t nameLengthOf(const FileDefinition* definition) {
  return definition->path != nullptr ? definition->pathLength : 0;
}

// Does not return, so callers need no path for a bad descriptor. The error number comes by value
// because errno may change before the message is made, and the insert needs an address to read its
// 4 bytes from.
[[noreturn]] void raiseOpen(const FileDefinition* definition, int error) {
  vhperr_raise(kMsgOpen, 1024, 2, kInsertText, nameOf(definition), nameLengthOf(definition),
               kInsertSystemError, &error, 4);
}

// The source's file definition, made from its name on first use.
FileDefinition* definitionOf(FileSourcePart* specification) {
  // Later calls reuse the definition, and with it the descriptor and peek buffer that an earlier
  // forced peek left there.
  if (specification->engineFile == nullptr) {
    int32_t isDirectory = 0;
    void* made = nullptr;
    if (specification->name != nullptr && specification->nameLength > 0) {
      vhfiledef_build(kFileDefForReading, specification->name, specification->nameLength,
                      specification->name, specification->nameLength, -1,
                      specification->serverConnection, &isDirectory, &made);
    } else {
      // Without a name the source is the previous task's records on standard input.
      vhfiledef_build(kFileDefForReading, nullptr, 0, nullptr, 0, 0, nullptr, &isDirectory,
                      &made);
    }
    // Nothing is stored for a directory, so a later call builds and tests it again.
    if (isDirectory != 0) return nullptr;
    specification->engineFile = made;
  }
  return static_cast<FileDefinition*>(specification->engineFile);
}

// Through the byte I/O object of a compressed or remote file: opened, read and closed again.
int peekObject(FileDefinition* definition, unsigned char* buffer, int size) {
  auto* object = static_cast<VarnholtObjectIO*>(definition->objectIo);
  if (vhoio_open_input(object) == 0) {
    // The kind of object decides the message: a remote one raises 2260 with both the file's and
    // the remote name, another one 12 with system error 0.
    if (vhoio_is_remote(object, nullptr, nullptr, nullptr) != 0) {
      vhperr_raise(kMsgRemoteOpen, 1024, 2, kInsertText, nameOf(definition),
                   nameLengthOf(definition), kInsertText, definition->remoteName,
                   definition->remoteName != nullptr ? definition->remoteNameLength : 0);
    }
    raiseOpen(definition, 0);
  }
  int done = 0;
  while (done < size) {
    int received = 0;
    const int status = vhoio_read(object, buffer + done, size - done, &received);
    // Bytes are counted before the status is tested, so those that arrive together with an end
    // status are kept.
    if (received > 0) done += received;
    // The object may deliver less than was asked, so reading goes on while the status is 1: with
    // size 4, reads of 3 and 1 bytes fill the buffer. A status of 1 with no bytes also ends the
    // loop, which would otherwise not finish.
    if (status != 1 || received <= 0) break;
  }
  vhoio_close(object, nullptr, nullptr);
  return done;
}

// A file that can be read again: its start, with its position left where it was.
int peekRereadable(FileDefinition* definition, FileDescriptorRecord* record,
                   unsigned char* buffer, int size) {
  // A descriptor already open and not marked for reopening is borrowed; otherwise the file is
  // opened here for the look alone and the record is not changed.
  const bool given = record->descriptor >= 0 && record->reopen == 0;
  int descriptor = record->descriptor;
  if (!given) {
    do {
      descriptor = ::open(nameOf(definition), O_RDONLY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) raiseOpen(definition, errno);
  }
  int done = 0;
  // Bytes are looked at only when the file stands at its start.
  if (::lseek(descriptor, 0, SEEK_CUR) == 0) {
    while (done < size) {
      // pread leaves the file position alone, which a borrowed descriptor's reader depends on. For
      // a file of 3 bytes and size 4 the first call gives 3, the second, at offset 3, gives 0, and
      // the answer is 3.
      const ssize_t got = ::pread(descriptor, buffer + done, static_cast<size_t>(size - done), done);
      if (got < 0 && errno == EINTR) continue;
      // A read error ends the look just as the end of the file does, with the bytes got so far.
      if (got <= 0) break;
      done += static_cast<int>(got);
    }
  }
  // Only the descriptor opened here is closed; a borrowed one stays open for its owner.
  if (!given && ::close(descriptor) != 0) {
    const int error = errno;
    vhperr_raise(kMsgSpecClose, 1024, 2, kInsertText, nameOf(definition), nameLengthOf(definition),
                 kInsertSystemError, &error, 4);
  }
  return done;
}

// A pipe: read once into the peek buffer, which the source's reading takes first.
int peekPipe(FileDefinition* definition, FileDescriptorRecord* record, unsigned char* buffer,
             int size) {
  if (record->descriptor < 0) {
    int descriptor;
    do {
      descriptor = ::open(nameOf(definition), O_RDONLY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) raiseOpen(definition, errno);
    // The descriptor is kept open in the record, since bytes taken from a pipe cannot be read
    // again by opening it anew. The engineOpened mark is what lets
    // vhinputfilespec_take_peeked_pipe hand it over later.
    record->descriptor = descriptor;
    record->engineOpened = 1;
  }
  int64_t got = 0;
  auto** peek = reinterpret_cast<PeekDataBuffer**>(&definition->peekBuffer);
  // An answer of 0 is a failure whose message is already pending, so it is raised from there.
  if (vh_read_with_peek(record->descriptor, nameOf(definition), nameLengthOf(definition), peek,
                        buffer, size, &got) == 0)
    vhperr_raise_pending();
  return static_cast<int>(got);
}

}  // namespace

int vhinputfilespec_peek(FileSourcePart* specification, int force, unsigned char* buffer,
                         int size) {
  if (specification == nullptr || size <= 0) reportInternalError(__FILE__, __LINE__);
  FileDefinition* definition = definitionOf(specification);
  if (definition == nullptr) return 0;  // a directory has no bytes to look at
  FileDescriptorRecord* record = definition->descriptorRecord;
  if (record == nullptr) reportInternalError(__FILE__, __LINE__);
  // Tested before the file type, so a file with an I/O object is read through that object whatever
  // its type.
  if (definition->objectIo != nullptr) return peekObject(definition, buffer, size);
  if (record->fileType == kFileRegular || record->fileType == kFileBlockDevice)
    return peekRereadable(definition, record, buffer, size);
  // Unforced, the pipe is neither opened nor read, and the caller cannot tell the 0 from that of
  // an empty source.
  return force != 0 ? peekPipe(definition, record, buffer, size) : 0;
}

int vhinputfilespec_take_peeked_pipe(FileSourcePart* specification, PeekDataBuffer** peeked) {
  *peeked = nullptr;
  if (specification == nullptr || specification->engineFile == nullptr) return -1;
  auto* definition = static_cast<FileDefinition*>(specification->engineFile);
  FileDescriptorRecord* record = definition->descriptorRecord;
  // A descriptor that no peek opened has engineOpened 0 and stays with the source.
  if (record == nullptr || record->engineOpened == 0 || record->descriptor < 0) return -1;
  const int descriptor = record->descriptor;
  // Once the record is cleared the caller alone holds the descriptor and has to close it. A second
  // call finds -1 here and answers -1 with no buffer.
  record->descriptor = -1;
  record->engineOpened = 0;
  *peeked = static_cast<PeekDataBuffer*>(definition->peekBuffer);
  // The buffer moves with the descriptor: its bytes come before whatever the pipe still holds, so
  // the new reader has to take them first.
  definition->peekBuffer = nullptr;
  return descriptor;
}
