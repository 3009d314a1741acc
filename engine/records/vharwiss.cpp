// Worker-served transfers; see vharwiss.h.
#include "engine/records/vharwiss.h"

#include "engine/api/vhbusy.h"
#include "engine/api/vherrframe.h"
#include "engine/sort/vhioreq.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhworker.h"

namespace {
constexpr int kIoKindDirect = 9;
}  // namespace

// Returns as soon as the block is queued, without waiting, so the request must stay valid until
// its reply has been processed.
void vharwiss(FileRequest* request) {
  const bool read = request->kind == kRequestRead;
  vhbusy_enter(read ? 0 : 1);
  if (vhppctl_io_kind() != kIoKindDirect) vhinterr("VHARWISS", 1);
  IoRequest* block = vh_get_io_request();
  IoPart* part = block->part;
  // The reply completes the request itself (vhpiores in the engine thread).
  part->replyTarget = request;
  part->fileRequest = request;
  part->engineFile = request->file;
  part->operation = read ? kIoRead : kIoWrite;
  // The device must already have its worker attached, because the queue is taken from the entry
  // without a check, unlike the seeks in vhafopen.cpp.
  vh_queue_worker_request(static_cast<InvocationQueue*>(request->file->device->workerQueue),
                          &part->envelope);
}
