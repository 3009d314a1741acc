// The start of engine-file transfers.
#include "engine/records/vhfstreq.h"

#include "engine/api/vhbusy.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhafopen.h"
#include "engine/records/vharwiss.h"
#include "engine/records/vhfreq.h"

void vhfile_start_request(FileRequest* request) {
  EngineFile* file = request->file;
  request->complete = 0;
  vhfile_take_sequence(request);
  if (vhafopen_served_by_worker(file) != 0) {
    vharwiss(request);
    return;
  }
  const int kind = request->kind == kRequestRead ? 0 : 1;
  vhbusy_enter(kind);
  vhfile_transfer(request);
  vhbusy_leave(kind);
  vhfile_request_done(request);
}

void vhfile_transfer(FileRequest* request) {
  EngineFile* file = request->file;
  if (request->kind == kRequestRead) {
    file->read(request);
    return;
  }
  // Not timed: only a write an I/O worker runs reports its time (vhsioreq), and two times()
  // calls, system calls both, would come with every write of every target.
  file->write(request);
  request->elapsedTicks = 0;
}

void vhfile_request_done(FileRequest* request) {
  request->file->completionCounter = request->sequence + 1;
  vhfile_request_started(request);
}

uint64_t vhfile_clamp_io_size(uint64_t size, const EngineFile* file) {
  if (file->largestTransfer <= 0) return size;
  const auto largest = static_cast<uint64_t>(file->largestTransfer);
  return size < largest ? size : largest;
}
