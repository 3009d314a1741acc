// Pipes and helper programs; see vhpipe.h.
#include "engine/records/vhpipe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhhostpath.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhpftchk.h"
#include "engine/api/vhsmallutil.h"
#include "engine/records/EngineFile.h"
#include "engine/tasks/vhrpini.h"

// Runs helper programs as separate processes and exchanges data with them through pipes. Opening
// builds the argument list, starts the program with its standard input or output on a data pipe,
// sends a request record over a control pipe where the kind takes one, and waits for a start
// record on a status pipe. The data descriptor then stands in the file definition like that of any
// FIFO. Closing shuts the data pipe, waits for the process to end and, if asked, demands a close
// record. A separate function runs an interactive editor on a file and waits for it.
const char* const kHelperPrograms[kHelperKinds] = {"vorlask", "petrune", "caddowen", "sulmark"};

namespace {

constexpr int kMsgPipeOpen = 12;        // EOPEN
constexpr int kMsgIoFailed = 184;   // NTSUC
constexpr int kMsgSystem = 551;     // SYSERR
// kStarted and kCloseRead are bits of the part's stateFlags, while the tags below are values of a
// record's first word, so the two 4s do not clash.
constexpr int32_t kStarted = 1;
constexpr int32_t kCloseRead = 4;
constexpr int32_t kStartTag = 2;
constexpr int32_t kCloseTag = 4;
constexpr int32_t kRequestTag = 5;
constexpr int32_t kSuccess = 42;

// A start or close record of the status pipe.
struct StatusRecord {
  // The record is read from the pipe as 16 raw bytes, so the order and width of these four fields
  // are a contract with the helper programs.
  int32_t tag;
  int32_t status;
  int32_t value;
  int32_t type;
};

void closeQuietly(int descriptor) {
  if (descriptor >= 0) close(descriptor);
}

// The helper's own message from a start or close record: the file's name and the record's
// insert. The insert is a number whatever type code the helper wrote: a code that names a text
// or a pointer would make the engine read memory the helper chose.
[[noreturn]] void raiseHelperStatus(const StatusRecord& record, const char* name,
                                    int32_t nameLength) {
  int type = record.type;
  if (type != kInsertInteger && type != kInsertSystemError && type != kInsertFileStatus &&
      type != kInsertIsamError) {
    type = kInsertInteger;
  }
  const int32_t value = record.value;
  vhperr_raise(record.status, 1024, 2, kInsertText, name, nameLength, type, &value, 4);
}

[[noreturn]] void raiseForName(int number, const char* name, int32_t length, int error) {
  const int32_t value = error;
  vhperr_raise(number, 1024, 2, kInsertText, name, length, kInsertSystemError, &value, 4);
}

// Formats one argument into its buffer; false when it does not fit.
bool argument(char* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
// vsnprintf returns the length the whole text needs, so a result equal to the buffer size already
// means the last character was cut for the terminating zero.
bool argument(char* buffer, const char* format, ...) {
  va_list list;
  va_start(list, format);
  const int n = std::vsnprintf(buffer, kHelperArgumentSize, format, list);
  va_end(list);
  return n >= 0 && n < kHelperArgumentSize;
}

}  // namespace

void vhpfopen(FileDefinition* definition) {
  HelperProgramPart& part = definition->helper;
  const int32_t kind = part.helperKind;
  char mode = 0;
  // A file opened for both reading and writing counts as writing here.
  const bool reading = (definition->access & (kAccessRead | kAccessWrite)) == kAccessRead;
  if (reading) {
    // Kind 3 cannot read: vhpipcmd answers mode 'r' for it with an internal error.
    mode = 'r';
  } else if (kind >= 0 && kind <= 2) {
    mode = definition->appendMode != 0 ? 'a' : 'w';
  } else if (kind == 3) {
    mode = part.modeCharacter;
  } else {
    vhinterr("VHPFOPEN", 3);
  }

  HelperRequest request{};
  request.tag = kRequestTag;
  request.mode = 0;
  request.option = part.words[0];
  request.recordFormat = definition->inputType;
  request.maxRecordLength = definition->maxRecordLength;
  request.minRecordLength = definition->minRecordLength;
  if (definition->inputType == 0 && !reading && definition->maxRecordLength < 1) {
    // Without a length of its own the output takes the length of the run's records.
    const RecordProcessingControl* control = vhrpini_get_control();
    int32_t length = control != nullptr && control->reservation != nullptr
                         ? control->reservation->maximumRecordLength
                         : 0;
    // Kind 0 sends a length 2 bytes shorter than the run's: a maximum of 100 goes out as 98. Below
    // 2 the result would be negative, hence the internal error, which also catches a run without a
    // known length.
    if (kind == 0) {
      if (length < 2) vhinterr("VHPFOPEN", 2);
      length -= 2;
    }
    request.maxRecordLength = length;
  }

  const char* name = definition->path != nullptr ? definition->path : "";
  const int32_t nameLength = definition->path != nullptr ? definition->pathLength : 0;
  const int error = vhpopen(definition->path, definition->pathLength, part.helperDescriptor, mode,
                            &request, kind, definition, &part);
  if (error != 0 || part.dataPipe == nullptr) raiseForName(kMsgPipeOpen, name, nameLength, error);

  StatusRecord start{};
  // This blocks until the helper reports or its end of the pipe closes. A program that could not
  // be executed shows up here too, as a short read.
  if (vh_read_whole(part.statusDescriptor, &start, sizeof start) != sizeof start || start.tag != kStartTag) {
    // The helper ended, or wrote something else, before it said whether it started.
    vhpclos(&part, 0, name, nameLength);
    raiseForName(kMsgPipeOpen, name, nameLength, EPROTO);
  }
  if (start.status != kSuccess) {
    // The raise does not return, so the process is reaped and both descriptors are closed first.
    // Check 0 asks for no close record, since the helper never started its work.
    vhpclos(&part, 0, name, nameLength);
    raiseHelperStatus(start, name, nameLength);
  }
  FileDescriptorRecord* record = definition->descriptorRecord;
  // A descriptor record that already exists is reused, and only the three fields set below change;
  // a new one starts as zeros.
  if (record == nullptr) {
    record = static_cast<FileDescriptorRecord*>(vhgtmef(sizeof(FileDescriptorRecord)));
    std::memset(record, 0, sizeof(FileDescriptorRecord));
    definition->descriptorRecord = record;
  }
  record->descriptor = static_cast<HelperDataPipe*>(part.dataPipe)->descriptor;
  record->reopen = 0;
  record->fileType = kFileFifo;
  part.stateFlags |= kStarted;
}

int vhpopen(const char* path, int32_t pathLength, int32_t descriptor, char mode,
            HelperRequest* request, int32_t kind, const FileDefinition* definition,
            HelperProgramPart* part) {
  int status[2];
  int control[2];
  if (pipe(status) != 0) return errno;
  if (pipe(control) != 0) {
    const int error = errno;
    closeQuietly(status[0]);
    closeQuietly(status[1]);
    return error;
  }
  // The engine's ends stay out of every program it starts; the helper's ends go to this one.
  fcntl(status[0], F_SETFD, FD_CLOEXEC);
  fcntl(control[1], F_SETFD, FD_CLOEXEC);
  // Closes all ends but status[0], which either goes to the part or is closed separately on
  // failure. The engine must drop its copy of status[1], or reading the status pipe would never
  // see the end of file after the helper is gone.
  auto closePipes = [&] {
    closeQuietly(status[1]);
    closeQuietly(control[0]);
    closeQuietly(control[1]);
  };

  char buffers[kHelperArguments][kHelperArgumentSize];
  char* arguments[kHelperArguments + 1];
  for (int i = 0; i < kHelperArguments; ++i) arguments[i] = buffers[i];
  const int count = vhpipcmd(arguments, kind, path, pathLength, descriptor, mode, status[1],
                             control[0], request, definition);
  // vhpipcmd clears errno at its start, so a nonzero value here belongs to its failure; EINVAL
  // stands in when none was set.
  if (count < 1) {
    const int error = errno != 0 ? errno : EINVAL;
    closePipes();
    closeQuietly(status[0]);
    return error;
  }
  if (count > kHelperArguments) vhinterr("VHPOPEN", 1);
  arguments[count] = nullptr;

  char direction = 0;
  switch (mode) {
    case 'a': case 'w': case 'x': direction = 'w'; break;
    case 'r': direction = 'r'; break;
    default: vhinterr("VHPOPEN", 2);
  }
  HelperDataPipe* data = nullptr;
  // vhpipe_start reports failure by throwing, so the descriptors opened above must be released on
  // that path as well.
  try {
    data = vhpipe_start(arguments, direction);
  } catch (...) {
    closePipes();
    closeQuietly(status[0]);
    throw;
  }
  // Kind 3 gets all it needs from its arguments; the others read this record from the control
  // pipe.
  if (kind != 3) {
    request->tag = kRequestTag;
    if (!vh_write_whole(control[1], request, sizeof *request)) {
      // errno is saved before closePipes, because the close calls may overwrite it.
      const int error = errno;
      closePipes();
      part->dataPipe = data;
      part->statusDescriptor = status[0];
      return error;
    }
  }
  closePipes();
  part->dataPipe = data;
  part->statusDescriptor = status[0];
  return 0;
}

int vhpipcmd(char** arguments, int32_t kind, const char* path, int32_t pathLength,
             int32_t descriptor, char mode, int32_t statusDescriptor, int32_t controlDescriptor,
             const HelperRequest* request, const FileDefinition* definition) {
  if (kind < 0 || kind > 3) vhinterr("VHPIPCMD", 2);
  errno = 0;
  // The path as the helper opens it: the local part of a name with a host prefix.
  char* local = nullptr;
  vhparse_host_path(path != nullptr ? path : "", path != nullptr ? pathLength : 0, nullptr, &local,
                    nullptr, nullptr);
  const int32_t localLength = static_cast<int32_t>(std::strlen(local));
  int n = 0;
  // After the first argument that does not fit, the && chain skips the remaining ones, so n counts
  // complete arguments only when fits is still true at the end.
  bool fits = argument(arguments[n++], "%s", kHelperPrograms[kind]);
  if (kind <= 2) {
    fits = fits && argument(arguments[n++], "%.*s", localLength, local);
    fits = fits && argument(arguments[n++], "%c", mode);
    fits = fits && argument(arguments[n++], "%d", statusDescriptor);
    fits = fits && argument(arguments[n++], "%d", controlDescriptor);
  } else {
    if (mode != 'a' && mode != 'w' && mode != 'x') {
      vhfrmef(reinterpret_cast<void**>(&local));
      vhinterr("VHPIPCMD", 1);
    }
    if (definition != nullptr) {
      fits = fits && argument(arguments[n++], "-b%d", definition->bufferingBlockSize);
    }
    // Mode 'x' passes neither flag.
    if (mode == 'a') fits = fits && argument(arguments[n++], "-a");
    if (mode == 'w') fits = fits && argument(arguments[n++], "-w");
    // The status descriptor travels inside the option: descriptor 7 gives "-r7" when the request's
    // mode is 1 and "-p7" otherwise.
    fits = fits && argument(arguments[n++], request != nullptr && request->mode == 1 ? "-r%d" : "-p%d",
                            statusDescriptor);
    // Descriptor -1 means the file is not open yet, so the helper gets its name; otherwise it gets
    // the number of an open descriptor.
    if (descriptor == -1) {
      fits = fits && argument(arguments[n++], "-o%.*s", localLength, local);
    } else {
      fits = fits && argument(arguments[n++], "-d%d", descriptor);
    }
  }
  vhfrmef(reinterpret_cast<void**>(&local));
  if (!fits) {
    // A cut argument would name another file: the helper would open the wrong one.
    errno = ENAMETOOLONG;
    return -1;
  }
  return n;
}

HelperDataPipe* vhpipe_start(char* const* arguments, char direction) {
  int data[2];
  if (pipe(data) != 0) {
    const int32_t error = errno;
    vhperr_raise(kMsgSystem, 1024, 2, kInsertText, "pipe", 4, kInsertSystemError, &error, 4);
  }
  const pid_t child = fork();
  if (child < 0) {
    const int32_t error = errno;
    close(data[0]);
    close(data[1]);
    vhperr_raise(kMsgSystem, 1024, 2, kInsertText, "fork", 4, kInsertSystemError, &error, 4);
  }
  if (child == 0) {
    // Only calls that are safe after a fork of a threaded process: descriptors and exec.
    if (direction == 'r') {
      dup2(data[1], STDOUT_FILENO);
    } else {
      dup2(data[0], STDIN_FILENO);
    }
    // The originals are closed after the duplication. A helper that kept the write end of its own
    // input pipe would never see end of file on it.
    close(data[0]);
    close(data[1]);
    execvp(arguments[0], arguments);
    // Reached only when execvp fails. _exit ends the child without running the engine's exit
    // handlers or flushing its copied stdio buffers.
    _exit(errno);
  }
  const int kept = direction == 'r' ? data[0] : data[1];
  // The engine gives up the helper's end; while reading, it would otherwise hold a write end open
  // itself and never reach end of file.
  close(direction == 'r' ? data[1] : data[0]);
  fcntl(kept, F_SETFD, FD_CLOEXEC);
  auto* record = static_cast<HelperDataPipe*>(vhgtmef(sizeof(HelperDataPipe)));
  record->descriptor = kept;
  record->processId = static_cast<int32_t>(child);
  return record;
}

void vhpclos(HelperProgramPart* part, int check, const char* name, int32_t nameLength) {
  auto* data = static_cast<HelperDataPipe*>(part->dataPipe);
  if (data != nullptr) {
    // The data pipe must be closed before the wait: a helper reading its input ends only after it
    // sees end of file, so the reverse order could wait forever.
    closeQuietly(data->descriptor);
    data->descriptor = -1;
    if (data->processId > 0) {
      int status = 0;
      // A signal can interrupt the wait, which is then repeated. The exit status is not examined;
      // with check set, the close record decides whether the work succeeded.
      while (waitpid(data->processId, &status, 0) < 0 && errno == EINTR) {
      }
      // Cleared together with the descriptor above, so a second call neither closes nor waits
      // again.
      data->processId = 0;
    }
  }
  if (check == 0) {
    closeQuietly(part->statusDescriptor);
    part->statusDescriptor = -1;
    return;
  }
  try {
    // If this check throws, the close record is not read, but the status descriptor is still
    // released.
    vhpftchk_part(part, name, nameLength);
  } catch (...) {
    closeQuietly(part->statusDescriptor);
    part->statusDescriptor = -1;
    throw;
  }
  StatusRecord record{};
  // The helper has ended by now, so this finds its record waiting in the pipe or comes back short.
  const size_t got = vh_read_whole(part->statusDescriptor, &record, sizeof record);
  part->stateFlags |= kCloseRead;
  closeQuietly(part->statusDescriptor);
  part->statusDescriptor = -1;
  // A helper that ends without its close record cannot say the file is whole.
  if (got != sizeof record || record.tag != kCloseTag) {
    raiseForName(kMsgIoFailed, name, nameLength, EPROTO);
  }
  if (record.status == kSuccess) return;
  raiseHelperStatus(record, name, nameLength);
}

int vhedit_file(const char* fileName) {
  char editor[256] = "ed";
  // An unset or empty EDITOR leaves "ed". The value is taken as one program name, not split into
  // words.
  if (const char* value = std::getenv("EDITOR"); value != nullptr && *value != '\0') {
    std::snprintf(editor, sizeof editor, "%s", value);
  }
  // The name is one argument of its own, whatever characters it holds.
  const size_t length = std::strlen(fileName);
  // The copy is made before the fork, so the child has nothing left to do but exec.
  auto* name = static_cast<char*>(vhgtmef(static_cast<int64_t>(length) + 1));
  std::memcpy(name, fileName, length + 1);
  char* arguments[] = {editor, name, nullptr};
  std::fflush(nullptr);  // what was shown before goes out before the editor takes the terminal
  const pid_t child = fork();
  if (child < 0) {
    vhfrmef(reinterpret_cast<void**>(&name));
    return 0;
  }
  if (child == 0) {
    execvp(editor, arguments);
    // A failed exec gives exit code 255, which the caller sees as 0, like any other failure.
    _exit(255);
  }
  vhfrmef(reinterpret_cast<void**>(&name));
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  // The status is 0 only after a normal exit with code 0; an editor that reports an error or is
  // killed by a signal gives 0 as the answer.
  return status == 0 ? 1 : 0;
}
