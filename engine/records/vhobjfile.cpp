// Engine files over an object I/O; see vhobjfile.h.
#include "engine/records/vhobjfile.h"

#include <cerrno>
#include <cstring>

#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/VarnholtObjectIO.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/execution/VarnholtRecordSet.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfreq.h"

namespace {

// An int counts the bytes of one object call.
constexpr uint64_t kLargestCall = uint64_t{1} << 30;

// Asks the object to start the transfer; true when it ignores byte positions.
bool startTransfer(VarnholtObjectIO* object, FileRequest* request) {
  // A nonzero answer means positionless to the callers, whatever the variable's name suggests.
  int keepsPositions = 0;
  vhoio_take_transfer_request(object, request, &keepsPositions);
  return keepsPositions != 0;
}

// The bytes of one step: what is left, at most the file's largest transfer.
uint64_t stepOf(const EngineFile* file, uint64_t remaining) {
  uint64_t step = remaining;
  // A largest transfer of 0 or less sets no limit of its own. With 65536 and 100000 bytes left,
  // the steps are 65536 and 34464; then the step is 0, which ends the callers' loops.
  if (file->largestTransfer > 0 && step > static_cast<uint64_t>(file->largestTransfer)) {
    step = static_cast<uint64_t>(file->largestTransfer);
  }
  return step > kLargestCall ? kLargestCall : step;
}

// Takes the object's message chain into the request (after any it holds already).
void attachChain(FileRequest* request, VarnholtObjectIO* object) {
  MessageRecord* chain = vhoio_error_message(object);
  if (chain == nullptr) return;
  if (request->messageChain == nullptr) {
    request->messageChain = chain;
    return;
  }
  // Appended at the tail, so the messages stay in the order in which they were attached.
  auto* last = static_cast<MessageRecord*>(request->messageChain);
  while (last->next != nullptr) last = last->next;
  last->next = chain;
}

// A positionless object's failure speaks for itself: the status is the first message's number
// and the errno its first integer insert.
void statusFromChain(FileRequest* request) {
  const auto* first = static_cast<const MessageRecord*>(request->messageChain);
  // Without a numbered message the status set by the caller stands. The head of the chain decides,
  // so a message attached earlier goes before the newest one.
  if (first == nullptr || first->number == 0) return;
  request->status = first->number;
  for (int i = 0; i < first->insertCount && i < kMaxInserts; ++i) {
    const int64_t type = first->inserts[i].type;
    if (type == kInsertInteger || type == kInsertSystemError) {
      request->systemError = static_cast<int32_t>(first->inserts[i].value);
      return;
    }
  }
}

VarnholtObjectIO* objectOf(const FileRequest* request) {
  return static_cast<VarnholtObjectIO*>(request->file->objectIo);
}

int closeObjectFile(EngineFile* file) {
  int error = 0;
  const int closed = vhobjfile_close(file, &error);
  // The descriptor is closed even when the object's close failed; the object's failure then
  // decides the answer.
  const int result = file->descriptor >= 0 ? vhfile_close_descriptor(file) : 0;
  if (closed != 0) {
    vhobjfile_report(static_cast<VarnholtObjectIO*>(file->objectIo));
    // Set after the report, whose own calls could change errno.
    errno = EIO;
    return -1;
  }
  return result;
}

}  // namespace

// From here on the file's requests reach the object through these three pointers. The object is
// only referred to: closing the file does not delete it here.
void vhobjfile_install(EngineFile* file, VarnholtObjectIO* object) {
  file->objectIo = object;
  file->direct = 0;
  file->read = vhobjfile_read;
  file->write = vhobjfile_write;
  file->close = closeObjectFile;
}

void vhobjfile_read(FileRequest* request) {
  EngineFile* file = request->file;
  VarnholtObjectIO* object = objectOf(request);
  // A request may be resumed: position, cursor and remaining count all start behind the bytes
  // already done.
  const double p = request->position + static_cast<double>(request->bytesDone);
  const bool positionless = startTransfer(object, request);
  // readEndPosition is the place of the last readable byte, negative while unknown. The transfer
  // is started before this test because its answer tells whether positions count at all.
  if (!positionless && file->readEndPosition >= 0.0 && file->readEndPosition < p) {
    request->status = kRequestEndOfFile;
    return;
  }
  request->status = kRequestDone;
  uint64_t remaining = request->length - request->bytesDone;
  char* cursor = request->data + request->bytesDone;
  const double endOfData = request->position + static_cast<double>(request->length);
  while (request->status == kRequestDone) {
    const uint64_t step = stepOf(file, remaining);
    if (step == 0) break;
    int received = 0;
    const int flags = vhoio_read(object, cursor, static_cast<int>(step), &received);
    if (flags == 0) {
      request->status = kRequestIoError;
      request->systemError = 0;
      attachChain(request, object);
      if (positionless) {
        // Bytes that came with the failure are counted for a positionless object only; a
        // positioned request ends before them.
        remaining -= static_cast<uint64_t>(received);
        statusFromChain(request);
      } else {
        // The mark goes on the last good byte, so a later positioned read beyond it answers end of
        // file without asking the object.
        file->readEndPosition = endOfData - static_cast<double>(remaining) - 1.0;
      }
      break;
    }
    remaining -= static_cast<uint64_t>(received);
    cursor += received;
    // Tested after the bytes are counted, since the end may come together with the last data.
    // Reading 4096 bytes at 0 and receiving 1000 leaves 3096, so the mark is 4096 - 3096 - 1 =
    // 999, and a read at 1000 ends at once.
    if ((flags & 4) != 0) {
      request->status = kRequestEndOfFile;
      if (!positionless) file->readEndPosition = endOfData - static_cast<double>(remaining) - 1.0;
    }
    if ((flags & 2) != 0) attachChain(request, object);
  }
  request->bytesDone = request->length - remaining;
  if (!positionless) {
    file->currentPosition = request->position + static_cast<double>(request->bytesDone);
  }
}

void vhobjfile_write(FileRequest* request) {
  // The byte form depends on this status: its loop runs only while the request is kRequestDone.
  request->status = kRequestDone;
  switch (request->writeForm) {
    case kWriteFormCallerSet: vhobjfile_write_caller_set(request); return;
    case kWriteFormBytes: vhobjfile_write_bytes(request); return;
    default: vhobjfile_write_set(request); return;
  }
}

void vhobjfile_write_bytes(FileRequest* request) {
  EngineFile* file = request->file;
  VarnholtObjectIO* object = objectOf(request);
  // Space the engine asks for ahead is the raw file's business: nothing to write.
  if (request->kind == kRequestExtend) {
    request->status = kRequestDone;
    return;
  }
  double p = request->position + static_cast<double>(request->bytesDone);
  uint64_t remaining = request->length - request->bytesDone;
  char* const start = request->data;
  char* cursor = request->data + request->bytesDone;
  const bool positionless = startTransfer(object, request);
  // Starts above 0 only to let the loop begin; each call then sets the real count.
  int written = 1;
  while (written > 0 && request->status == kRequestDone) {
    const uint64_t step = stepOf(file, remaining);
    if (step == 0) break;
    // An earlier failure is remembered in the file: a write starting beyond the limit gets the
    // recorded status without another write call.
    if (!positionless && file->writeLimitPosition >= 0.0 && file->writeLimitPosition < p) {
      request->status = file->writeLimitStatus;
      attachChain(request, object);
      break;
    }
    written = 0;
    const int flags = vhoio_write(object, cursor, static_cast<int>(step), &written);
    if (flags == 0) {
      request->status = kRequestIoError;
      request->systemError = 0;
      attachChain(request, object);
      if (positionless) {
        cursor += written;
        statusFromChain(request);
      } else {
        file->writeLimitStatus = kRequestIoError;
        // A failure at 8192 puts the limit at 8191: a later write at 8192 is refused, one at 8000
        // still goes to the object.
        file->writeLimitPosition = p - 1.0;
      }
      break;
    }
    remaining -= static_cast<uint64_t>(written);
    cursor += written;
    p += written;
    // A call that takes nothing would otherwise be repeated without end; the shortfall shows in
    // bytesDone.
    if (written == 0) break;
    vhobjfile_after_write(flags, written, positionless ? 1 : 0, request);
  }
  request->bytesDone = static_cast<uint64_t>(cursor - start);
}

void vhobjfile_after_write(int flags, int64_t written, int positionless, FileRequest* request) {
  // This status also stops the loop of vhobjfile_write_bytes, after the bytes of the step were
  // counted.
  if ((flags & 4) != 0) request->status = kRequestEndOfOutput;
  if ((flags & 2) != 0) attachChain(request, objectOf(request));
  if (positionless == 0) request->file->currentPosition += static_cast<double>(written);
}

void vhobjfile_write_set(FileRequest* request) {
  VarnholtObjectIO* object = objectOf(request);
  const auto length = static_cast<int64_t>(request->length);
  VarnholtRecordSet* set = nullptr;
  if (request->writeForm == kWriteFormVariableSet) {
    // The offsets of the records' starts, ended by the data's length.
    const auto* offsets = reinterpret_cast<const int64_t*>(request->recordSetArgument);
    // The array must hold an entry not below the length, or the count would run past it. Offsets
    // 0, 80, 200, 300 with length 300 give 3 records.
    int64_t count = 0;
    while (offsets != nullptr && offsets[count] < length) ++count;
    set = vhrecordset_new_variable(request->data, offsets, count);
  } else {
    // For this form recordSetArgument carries a number, not an address.
    set = vhrecordset_new_fixed(request->data, length,
                                static_cast<int32_t>(request->recordSetArgument));
  }
  const int flags = vhoio_write_record_set(object, set);
  // The set is needed only during the call and is deleted before the answer is examined, so that
  // both outcomes release it.
  delete set;
  if (flags == 0) {
    // A set counts as written whole or not at all, unlike the byte form with its partial counts.
    request->bytesDone = 0;
    request->status = kRequestIoError;
    attachChain(request, object);
    return;
  }
  request->bytesDone = request->length;
  if ((flags & 2) != 0) {
    request->status = kRequestWarnings;
    attachChain(request, object);
  }
}

void vhobjfile_write_caller_set(FileRequest* request) {
  VarnholtObjectIO* object = objectOf(request);
  // This set was made elsewhere and is only passed on, so it is not deleted here.
  auto* set = reinterpret_cast<VarnholtRecordSet*>(request->recordSetArgument);
  const int flags = vhoio_pass_record_set(object, set, nullptr, nullptr, nullptr, nullptr);
  if (flags == 0) {
    request->bytesDone = 0;
    request->status = kRequestIoError;
    attachChain(request, object);
  } else if (flags == 4) {
    request->bytesDone = 0;
    request->status = kRequestEndOfOutput;
  } else {
    request->bytesDone = request->length;
  }
}

int vhobjfile_close(EngineFile* file, int* error) {
  *error = 0;
  // Turns the object's answer round: nonzero is its success, while this routine answers 0 for
  // success and -1 for failure.
  return vhoio_close(static_cast<VarnholtObjectIO*>(file->objectIo), nullptr, nullptr) != 0 ? 0
                                                                                              : -1;
}

void vhobjfile_report(VarnholtObjectIO* object) {
  // The chain must be disposed of here: it is either freed or made pending for the report.
  MessageRecord* chain = vhoio_error_message(object);
  if (chain == nullptr) return;
  if (chain->number == 0) {
    // The object recorded no failure of its own.
    vhmsg_free_chain(chain);
    return;
  }
  vhmsg_push_pending(&chain);
  vhperr_report_pending();
}
