// Record sources and the phase-1 file input; see vhsrcin.h.
#include "engine/sort/vhsrcin.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhintr.h"
#include "engine/api/vhthread.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhobjframed.h"
#include "engine/api/vhperr.h"
#include "common/Generic/Utilities/InputByteStreamInterface.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/execution/PeekDataBuffer.h"
#include "engine/execution/RunContext.h"
#include "engine/files/VarnholtCompressedObjectIO.h"
#include "engine/files/vhInputFileSpecHelper.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhblksz.h"
#include "engine/records/vhfiledef.h"
#include "engine/sort/vhioreq.h"
#include "engine/sort/vhworker.h"
#include "engine/records/vhobjfile.h"
#include "engine/definitions/vhrecsel.h"
#include "common/FieldHandling/RecordDescriptor.h"

bool vh_is_blank(const unsigned char* data, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    if (data[i] != ' ') return false;
  }
  return true;
}

namespace {

// Ends the run with what the object I/O of a caller-fed source reports, else with 81.
[[noreturn]] void raiseObjectFailure(VarnholtObjectIO* object) {
  vhobjfile_report(object);
  vhperr_raise(kMsgReadFailed, 1024, 1, kInsertText, "", 0);
}

// Applies a stop-after counter: keeps while positive (ending at -1), drops once negative.
bool stopAfterKeeps(double* counter) {
  if (*counter > 0) {
    *counter -= 1;
    if (*counter == 0) *counter = -1;
    return true;
  }
  return *counter == 0;
}

// Reads and drops the bytes to skip at the start of an input read as a stream (a pipe or a
// decompressed file): its byte-order mark, or standard input's task text when that holds the
// whole file; a shorter input simply ends. The bytes are read a few at a time into a small
// buffer, however many there are.
void skipStreamMark(FileInputEntry* e) {
  unsigned char mark[8];
  int32_t got = 0;
  while (got < e->bomSkip) {
    const int32_t step = std::min<int32_t>(e->bomSkip - got, static_cast<int32_t>(sizeof mark));
    if (e->decompressor != nullptr) {
      int count = 0;
      const int status = vhcompressed_read(e->decompressor, mark, step, &count);
      got += count;
      if (count == 0 && status == InputByteStreamInterface::kEnd) break;
      continue;
    }
    const ssize_t n = read(e->fd, mark, static_cast<size_t>(step));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      vhperr_raise(kMsgReadFailed, 1024, 2, kInsertText, e->name,
                   static_cast<int>(std::strlen(e->name)), kInsertSystemError, &err, 4);
    }
    if (n == 0) break;
    got += static_cast<int32_t>(n);
  }
  e->position += static_cast<double>(got);
}

// The name the default input of a task without inputs reads.
constexpr char kStandardInputName[] = "/dev/stdin";

// Waits until an unsized input (a pipe, a FIFO, the terminal) has bytes or its end to hand over.
// A stop signal interrupts poll(2) whatever the handler's flags, so a run blocked on an idle pipe
// stops when told; the wait also wakes now and then for a signal another thread took. Only the
// master thread acts on a signal: a worker's read simply goes on waiting.
void waitForInput(int fd) {
  constexpr int kWakeMilliseconds = 250;
  const bool master = vhthread_is(vhthread_master()) == 1;
  for (;;) {
    struct pollfd wanted {fd, POLLIN, 0};
    const int ready = poll(&wanted, 1, kWakeMilliseconds);
    if (ready > 0) return;
    if (ready < 0 && errno != EINTR) return;  // the read that follows reports the fault
    if (master && vhintr_poll() != 0) vhperr_raise(77, 1024, 0);  // an interrupt stops here
  }
}

// Opens an input for reading. A FIFO is opened without blocking and then waited for like a pipe,
// so a run whose FIFO has no writer yet still stops on a signal; the descriptor then blocks as
// any other. Returns the descriptor, or -1 with errno set.
int openForReading(const char* name) {
  const int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fd;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) waitForInput(fd);
  const int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

void openEntry(FileInputEntry* e) {
  if (e->objectIo != nullptr) {
    // A caller-fed source has no size: its bytes are read as they come, like a pipe's.
    if (vhoio_open_input(e->objectIo) == 0) raiseObjectFailure(e->objectIo);
    e->fd = -1;
    e->open = 1;
    e->unitsRead = 0;
    e->position = 1;
    e->readUnit = 1;
    e->totalUnits = -1;
    if (e->compression != 0) {
      // A compressed file on a server: its uncompressed bytes, read through the object.
      e->decompressor = vhcompressed_input_over_object(e->compression, e->objectIo, e->name);
      runcontext_get_object_collector()->add(e->decompressor);
      if (e->bomSkip > 0) skipStreamMark(e);
    }
    return;
  }
  if (e->peekedOpen != 0) {
    e->fd = e->peekedDescriptor;
    e->peekedOpen = 0;
  } else {
    e->fd = openForReading(e->name);
  }
  if (e->fd < 0) {
    int err = errno;
    vhperr_raise(kMsgOpenFailed, 1024, 2, kInsertText, e->name, static_cast<int>(std::strlen(e->name)),
                 kInsertSystemError, &err, 4);
  }
  e->open = 1;
  e->unitsRead = 0;
  e->position = 1;
  if (e->compression != 0) {
    // A compressed input is read as a stream of its uncompressed bytes.
    // The invocation's collector frees it when a failure ends the run before the input closes.
    e->decompressor =
        vhcompressed_input_over_descriptor(e->compression, e->fd, e->name, e->peeked);
    e->peeked = nullptr;
    runcontext_get_object_collector()->add(e->decompressor);
    e->readUnit = 1;
    e->totalUnits = -1;
    if (e->bomSkip > 0) skipStreamMark(e);
    return;
  }
  struct stat st {};
  const bool regular = fstat(e->fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular && std::strcmp(e->name, kStandardInputName) == 0) {
    // Standard input opened anew starts at the file's beginning: its records start where the
    // task text the command read from it ended (behind the /END line).
    const off_t taskText = lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (taskText > 0) e->bomSkip += static_cast<int32_t>(std::min<off_t>(taskText, st.st_size));
  }
  if (!regular || st.st_size <= e->bomSkip) {
    e->readUnit = 1;
    e->totalUnits = -1;
    if (e->bomSkip > 0) skipStreamMark(e);
    return;
  }
  // A file read by position starts behind its byte-order mark.
  const int64_t size = st.st_size - e->bomSkip;
  e->position += static_cast<double>(e->bomSkip);
  e->readUnit = vh_block_size();
  e->totalUnits = size / e->readUnit + (size % e->readUnit != 0 ? 1 : 0);
  e->largestTransfer = vhfiledef_largest_transfer();
}

void closeEntry(FileInputEntry* e) {
  if (e->objectIo != nullptr && e->open != 0) vhoio_close(e->objectIo, nullptr, nullptr);
  if (e->decompressor != nullptr) runcontext_get_object_collector()->destroy(e->decompressor);
  e->decompressor = nullptr;
  if (e->open != 0 && e->fd >= 0) close(e->fd);
  e->fd = -1;
  e->open = 0;
}

}  // namespace

SelectionBlock* vhselct_source_block(RecordSource* source) {
  switch (source->kind) {
    case kSourceFixed:
    case kSourceLengthArray:
    case kSourceBuffers:
      return &static_cast<RecordSourceBlock*>(source->block)->selection;
    case kSourcePrefixed:
      return nullptr;
    default:
      vhinterr("VHSELCT", 1);
  }
}

namespace {

// Nothing but the groups' conditions: no blank records dropped, nothing skipped or stopped after.
bool onlyConditions(const SelectionBlock* s) {
  return s->dropBlank == 0 && s->preSkip == 0 && s->preStopAfter == 0 && s->postSkip == 0 &&
         s->postStopAfter == 0;
}

// A selection that keeps every record and counts nothing: no blank drop, no skip or stop-after
// count, no condition (and so no sequence check).
bool selectsNothing(const SelectionBlock* s) {
  return s == nullptr || (onlyConditions(s) && s->condition == nullptr);
}

// Every record kept: each one's data and length by the source's kind, one loop per kind.
void keepAll(const RecordSource* source, const unsigned char* const* records, int32_t count,
             const int32_t* lengths, int32_t* results, const unsigned char** data,
             int32_t* dataLengths) {
  std::fill(results, results + count, 0);
  if (data == nullptr && dataLengths == nullptr) return;
  const auto* block = static_cast<const RecordSourceBlock*>(source->block);
  const bool fixed = source->kind == kSourceFixed ||
                     (source->kind == kSourcePrefixed && block->format != 1);
  if (fixed) {
    for (int32_t i = 0; i < count; ++i) {
      if (data != nullptr) data[i] = records[i] + block->prefix;
      if (dataLengths != nullptr) dataLengths[i] = block->fixedLength;
    }
  } else if (source->kind == kSourceLengthArray) {
    if (data != nullptr) std::copy(records, records + count, data);
    if (dataLengths != nullptr) std::copy(lengths, lengths + count, dataLengths);
  } else if (source->kind == kSourcePrefixed) {
    for (int32_t i = 0; i < count; ++i) {
      const unsigned char* r = records[i] + block->prefix;
      if (data != nullptr) data[i] = r + 2;
      if (dataLengths != nullptr) dataLengths[i] = r[0] * 256 + r[1];
    }
  } else if (count > 0) {
    vhinterr("VHSLCTR", 1);
  }
}

}  // namespace

int vh_selection_keeps_all(const SelectionBlock* selection) {
  return selectsNothing(selection) ? 1 : 0;
}

void vhslctr(RecordSource* source, const unsigned char* const* records, int32_t count,
             const int32_t* lengths, SelectionBlock* selection, int32_t* results,
             const unsigned char** data, int32_t* dataLengths, uint16_t sourceNumber) {
  // Buffers of the calling program (kind 4) read their lengths in their own ways below.
  if (source->kind != kSourceBuffers && selectsNothing(selection)) {
    keepAll(source, records, count, lengths, results, data, dataLengths);
    return;
  }
  const auto* block = static_cast<const RecordSourceBlock*>(source->block);
  const auto* condition =
      selection != nullptr ? static_cast<const RecordSelection*>(selection->condition) : nullptr;
  const bool fixed = source->kind == kSourceFixed;
  if ((fixed || source->kind == kSourceLengthArray) && selection != nullptr &&
      condition != nullptr && condition->sequence == nullptr && onlyConditions(selection)) {
    // Records that only the groups decide on: the loop below without its other tests.
    const int32_t prefix = fixed ? block->prefix : 0;
    for (int32_t i = 0; i < count; ++i) {
      const unsigned char* d = records[i] + prefix;
      const int32_t n = fixed ? block->fixedLength : lengths[i];
      if (data != nullptr) data[i] = d;
      if (dataLengths != nullptr) dataLengths[i] = n;
      selection->recordsSeen += 1;
      const int32_t result = vh_record_selection_decide(condition, d, n, sourceNumber, nullptr,
                                                        selection->recordsSeen);
      const double dropped = result == -1 ? 1 : 0;
      selection->recordsDropped += dropped;
      selection->bytesDropped += dropped * n;
      results[i] = result;
    }
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const unsigned char* d;
    int32_t n;
    switch (source->kind) {
      case kSourceFixed:
        d = records[i] + block->prefix;
        n = block->fixedLength;
        break;
      case kSourceLengthArray:
        d = records[i];
        n = lengths[i];
        break;
      case kSourceBuffers: {
        uint32_t told = 0;
        if (lengths != nullptr) {
          d = records[i];
          n = lengths[i];
        } else if (block->descriptor != nullptr &&
                   record_descriptor_get_record_length(block->descriptor, records[i], &told) != 0) {
          d = records[i];
          n = static_cast<int32_t>(told);
        } else {
          const unsigned char* r = records[i] + block->prefix + block->secondPrefix;
          n = r[0] * 256 + r[1];
          d = r + 2;
        }
        break;
      }
      case kSourcePrefixed:
        if (block->format == 1) {
          const unsigned char* r = records[i] + block->prefix;
          n = r[0] * 256 + r[1];
          d = r + 2;
        } else {
          d = records[i] + block->prefix;
          n = block->fixedLength;
        }
        break;
      default:
        vhinterr("VHSLCTR", 1);
    }
    if (data != nullptr) data[i] = d;
    if (dataLengths != nullptr) dataLengths[i] = n;
    int32_t result = 0;
    if (selection != nullptr) {
      if (selection->dropBlank != 0 && vh_is_blank(d, n)) {
        result = -1;
      } else if (selection->preSkip != 0) {
        selection->preSkip -= 1;
        result = -1;
      } else if (!stopAfterKeeps(&selection->preStopAfter)) {
        result = -1;
      }
      selection->recordsSeen += 1;
      if (result != -1 && condition != nullptr) {
        result = vh_record_selection_decide(condition, d, n, sourceNumber, nullptr,
                                            selection->recordsSeen);
      }
      if (result != -1) {
        if (selection->postSkip != 0) {
          selection->postSkip -= 1;
          result = -1;
        } else if (!stopAfterKeeps(&selection->postStopAfter)) {
          result = -1;
        }
      }
      if (result != -1 && condition != nullptr && condition->sequence != nullptr) {
        vh_input_sequence_check(condition->sequence, d, n, result, sourceNumber);
      }
      if (result == -1) {
        selection->recordsDropped += 1;
        selection->bytesDropped += n;
      }
    }
    results[i] = result;
  }
}

void vh_file_input_take_peeked_pipe(FileInputEntry* entry, FileSourcePart* source) {
  entry->peekedDescriptor = vhinputfilespec_take_peeked_pipe(source, &entry->peeked);
  entry->peekedOpen = entry->peekedDescriptor >= 0 ? 1 : 0;
}

FileInputList* vh_new_file_input_list(const char* const* names, int32_t count) {
  auto* list = static_cast<FileInputList*>(vhgtmef(sizeof(FileInputList)));
  std::memset(list, 0, sizeof *list);
  list->inputKind = 1;
  list->count = count;
  list->entries = static_cast<FileInputEntry*>(vhgtmef(sizeof(FileInputEntry) * (count > 0 ? count : 1)));
  std::memset(list->entries, 0, sizeof(FileInputEntry) * (count > 0 ? count : 1));
  for (int32_t i = 0; i < count; ++i) {
    size_t n = std::strlen(names[i]);
    list->entries[i].name = static_cast<char*>(vhgtmef(static_cast<int64_t>(n) + 1));
    std::memcpy(list->entries[i].name, names[i], n + 1);
    list->entries[i].fd = -1;
  }
  return list;
}

void vhsinit(FileInputList* list) {
  if (list->inputKind != 1) vhinterr("vhsinit", 1);
  list->current = 0;
  list->finishedCount = 0;
  if (list->count > 0) openEntry(&list->entries[0]);
}

namespace {

// The units and bytes the next read of an input asks for, at most room bytes.
int64_t bytesWanted(const FileInputEntry* e, int64_t room, int64_t* units) {
  int64_t n = room / e->readUnit;
  if (e->totalUnits >= 0 && n > e->totalUnits - e->unitsRead) n = e->totalUnits - e->unitsRead;
  *units = n;
  return n * e->readUnit;
}

// Books a read of the input that asked for units and got bytes (atEnd: the input showed its
// end); answers 42 while it has more, else finishes it and opens the next (80) or ends (171).
int accountRead(FileInputList* list, FileInputEntry* e, int64_t units, int64_t got, bool atEnd) {
  e->unitsRead += e->readUnit == 1 ? got : units;
  bool more = e->totalUnits >= 0 ? e->unitsRead < e->totalUnits && !atEnd : !atEnd;
  if (more) return 42;
  if (e->totalUnits < 0 && got > 0) return 42;  // the end shows as a read of nothing
  e->finished = 1;
  ++list->finishedCount;
  if (list->finishedCount >= list->count) {
    if (list->entries[0].keepOpen == 0) closeEntry(e);
    list->current = list->count;
    return kAllInputEnded;
  }
  if (list->entries[0].keepOpen == 0) closeEntry(e);
  ++list->current;
  openEntry(&list->entries[list->current]);
  return kInputSwitched;
}

void raiseReadFailure(const FileInputEntry* e, int err) {
  vhperr_raise(kMsgReadFailed, 1024, 2, kInsertText, e->name, static_cast<int>(std::strlen(e->name)),
               kInsertSystemError, &err, 4);
}

// 1 when the input is a sized file read through its own descriptor: its reads may run ahead of
// the cut on an I/O worker, since nothing but the read itself touches it meanwhile.
bool plainSizedInput(const FileInputEntry* e) {
  return e->open != 0 && e->fd >= 0 && e->totalUnits >= 0 && e->objectIo == nullptr &&
         e->decompressor == nullptr && e->stopAfter >= 0;
}

}  // namespace

int vhsingt(FileInputList* list, unsigned char* buffer, int64_t room, int64_t* bytes) {
  *bytes = 0;
  if (list->current >= list->count) return kAllInputEnded;
  FileInputEntry* e = &list->entries[list->current];
  int64_t units = 0;
  int64_t want = bytesWanted(e, room, &units);
  int64_t got = 0;
  // An input whose own stop-after count has run out ends here: nothing more of it is kept.
  bool atEnd = e->stopAfter < 0;
  if (atEnd) want = 0;
  while (got < want) {
    if (e->decompressor != nullptr) {
      // One read of the stream, handed on as a pipe's; the end shows as a read of nothing.
      int count = 0;
      const int chunk = want - got > (1 << 30) ? (1 << 30) : static_cast<int>(want - got);
      const int status = vhcompressed_read(e->decompressor, buffer + got, chunk, &count);
      got += count;
      e->position += static_cast<double>(count);
      if (status == InputByteStreamInterface::kEnd && count == 0) atEnd = true;
      break;
    }
    if (e->objectIo != nullptr) {
      // One read of the caller's bytes, handed on as a pipe's; the end shows as a read of nothing.
      int count = 0;
      const int chunk = want - got > (1 << 30) ? (1 << 30) : static_cast<int>(want - got);
      int status = 0;
      int error = 0;
      count = objectio_read_framed(e->objectIo, buffer + got, chunk, &status, &error);
      if (count < 0) {
        // The object threw: it has no message of its own to give, the read simply failed.
        const char* name = e->name != nullptr ? e->name : "";
        vhperr_raise(kMsgReadFailed, 1024, 1, kInsertText, name,
                     static_cast<int>(std::strlen(name)));
      }
      if (status == 0) raiseObjectFailure(e->objectIo);
      got += count;
      e->position += static_cast<double>(count);
      if ((status & 4) != 0 && count == 0) atEnd = true;
      break;
    }
    if (e->peeked != nullptr) {
      // The bytes a look at a pipe's start took come first, handed on as one read.
      const int64_t count = peekdatabuffer_take(&e->peeked, buffer + got, want - got);
      got += count;
      e->position += static_cast<double>(count);
      break;
    }
    // Pipes and other unsized inputs are read where they stand; a file read by position takes
    // at most its largest transfer at a time.
    int64_t size = want - got;
    if (e->totalUnits >= 0 && e->largestTransfer > 0 && size > e->largestTransfer) {
      size = e->largestTransfer;
    }
    if (e->totalUnits < 0) waitForInput(e->fd);
    ssize_t n = e->totalUnits < 0
                    ? read(e->fd, buffer + got, static_cast<size_t>(size))
                    : pread(e->fd, buffer + got, static_cast<size_t>(size),
                            static_cast<off_t>(e->position - 1));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) raiseReadFailure(e, errno);
    if (n == 0) {
      atEnd = true;
      break;
    }
    got += n;
    e->position += static_cast<double>(n);
    // An unsized input (a pipe) hands on what one read gave.
    if (e->totalUnits < 0) break;
  }
  *bytes = got;
  return accountRead(list, e, units, got, atEnd);
}

void vh_input_transfer(FileRequest* request, int fd, int64_t largest) {
  request->status = 42;
  request->systemError = 0;
  while (request->bytesDone < request->length) {
    uint64_t size = request->length - request->bytesDone;
    if (largest > 0 && size > static_cast<uint64_t>(largest)) size = static_cast<uint64_t>(largest);
    const ssize_t n = pread(fd, request->data + request->bytesDone, static_cast<size_t>(size),
                            static_cast<off_t>(request->position - 1 + static_cast<double>(request->bytesDone)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      request->status = kMsgReadFailed;
      request->systemError = errno;
      return;
    }
    if (n == 0) return;  // the file ended early: the booking sees fewer bytes than asked
    request->bytesDone += static_cast<uint64_t>(n);
  }
}

void vh_input_read_start(FileInputList* list, InputRead* read, unsigned char* buffer, int64_t room) {
  read->buffer = buffer;
  read->room = room;
  read->io = nullptr;
  read->started = 0;
  if (list->current >= list->count) return;
  FileInputEntry* e = &list->entries[list->current];
  if (!plainSizedInput(e)) return;  // read when it is finished, as before
  if (list->ioWorkerAsked == 0) {
    list->ioWorkerAsked = 1;
    list->ioWorker = vh_io_worker_for_device();
  }
  FileRequest* request = &read->request;
  std::memset(static_cast<void*>(request), 0, sizeof *request);
  request->position = e->position;
  request->data = reinterpret_cast<char*>(buffer);
  request->length = static_cast<uint64_t>(bytesWanted(e, room, &read->units));
  request->kind = kRequestRead;
  read->entry = list->current;
  read->descriptor = e->fd;
  read->largestTransfer = e->largestTransfer;
  read->started = 1;
  if (list->ioWorker == nullptr || list->ioWorker->state != 0) {
    vh_input_transfer(request, e->fd, e->largestTransfer);
    return;
  }
  read->io = vh_get_io_request();
  IoPart* part = read->io->part;
  part->operation = kIoRead;
  part->inputRead = read;
  vh_start_io_request(list->ioWorker, read->io);
}

int vh_input_read_finish(FileInputList* list, InputRead* read, int64_t* bytes) {
  if (read->started == 0) return vhsingt(list, read->buffer, read->room, bytes);
  if (read->io != nullptr) {
    vh_wait_worker_request(read->io);
    vh_free_io_request(&read->io);
  }
  read->started = 0;
  FileInputEntry* e = &list->entries[read->entry];
  if (list->current != read->entry) vhinterr("SMFRDCK", 2);
  const FileRequest& request = read->request;
  if (request.status != 42) raiseReadFailure(e, request.systemError);
  int64_t got = static_cast<int64_t>(request.bytesDone);
  bool atEnd = got < static_cast<int64_t>(request.length);
  // A stop-after count that ran out while the read was in flight: its data is not kept.
  if (e->stopAfter < 0) {
    got = 0;
    atEnd = true;
  }
  e->position += static_cast<double>(got);
  *bytes = got;
  return accountRead(list, e, read->units, got, atEnd);
}

void vh_input_read_abandon(InputRead* read) {
  if (read->io != nullptr) {
    vh_wait_worker_request(read->io);
    vh_free_io_request(&read->io);
  }
  read->started = 0;
}

void vh_close_input_files(FileInputList* list) {
  if (list == nullptr || list->count == 0 || list->entries[0].keepOpen != 0) return;
  for (int32_t i = 0; i < list->count; ++i) {
    if (list->entries[i].open != 0) {
      closeEntry(&list->entries[i]);
      list->entries[i].finished = 1;
    }
  }
}

int vh_inputs_unsized(const FileInputList* list) {
  if (list == nullptr) return 0;
  for (int32_t i = 0; i < list->count; ++i) {
    if (list->entries[i].objectIo != nullptr) return 1;
    struct stat st {};
    if (stat(list->entries[i].name, &st) != 0 || !S_ISREG(st.st_mode)) return 1;
  }
  return 0;
}

int64_t vh_input_file_bytes(const FileInputList* list) {
  if (list == nullptr) return -1;
  int64_t total = 0;
  for (int32_t i = 0; i < list->count; ++i) {
    const FileInputEntry& entry = list->entries[i];
    if (entry.objectIo != nullptr || entry.compression != 0) return -1;
    struct stat st {};
    if (stat(entry.name, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    total += st.st_size;
  }
  return total;
}

void vh_input_position_back(InputPosition* position, int64_t n) {
  int64_t m = n - position->offset + 513;
  position->sector += 1 - (m + 511) / 512;
  position->offset = static_cast<int32_t>(512 - (m + 511) % 512);
}
