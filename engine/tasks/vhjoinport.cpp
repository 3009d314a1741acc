// The port of a side that runs in a thread of its own: the side's thread runs the side's
// invocation, then asks it for its records a batch at a time and hands each batch to the join
// through a one-slot pipe. A sorting side's batches are the sort's own record sets, and so are a
// numbered side's (with its records' input numbers beside them): the join walks a batch and
// releases it, and only then is the next one asked for, so the set's addresses stay valid while
// the join reads them. A sort whose records stay in its kept loads until its run ends has its
// sets' records copied by the side's thread into one of the port's two buffers, each behind its
// 2-byte big-endian length (a record too long for that goes alone, its address in one of the
// port's two address lists), and the join releases such a batch as soon as it takes it, so the
// sort merges its next set while the join walks this one. A copy or merge side's records are
// collected in the port's two buffers in the same way.
//
// Invariants: the side's invocation is used by the side's thread alone from the start of the
// thread until it is joined; the join touches only the pipe's input side and, once the thread is
// joined, the run's result. Stopping the port closes the pipe's input side, which makes a put
// that waits, or the next one, answer that the join wants no more. The side's thread writes a
// copy buffer or address list only after its put of the other one returned, that is after the
// join took that other batch, which it asks for only when it has walked this one's batch.
#include <pthread.h>

#include <cstring>
#include <new>

#include "engine/api/varninternal.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/execution/PipedItem.h"
#include "engine/tasks/vhfetch.h"
#include "engine/tasks/vhjpath.h"
#include "engine/tasks/vhrat2rs.h"
#include "talvane/varn_records.h"

namespace {

constexpr int kPortMsgQuit = 77;        // QUIT
constexpr int kPortMsgNoThread = 2175;  // JNOTHRD
constexpr int32_t kBatchRecords = 4096;
constexpr int64_t kCopyBatchBytes = 1 << 20;
constexpr int32_t kCopyAhead = 16;  // records a copy of a sort's set asks the cache for ahead
constexpr int kPortWait = 20000;    // milliseconds a fetch waits before it looks again
constexpr int kSideFailed = 5;      // the producer's close code when the side's run failed

}  // namespace

// A batch of a side's records: each record's address, the bytes from it to the record's data,
// and, for records without a length of their own, their common length.
struct JoinSideBatch {
  char** records;
  int32_t count;
  int32_t variable;
  int32_t dataOffset;
  uint32_t fixedLength;
  const uint16_t* sources;  // the records' input numbers beside them, none
  int32_t early;            // 1: released as soon as taken (it lies in one of the port's two)
};

struct JoinSidePort {
  PipedItemImplementation<JoinSideBatch> pipe;
  pthread_t thread{};
  bool threadRuns = false;
  bool holding = false;           // the join holds a sort's record set it has not released
  int32_t handle = 0;             // the side's invocation
  int32_t sort = 0;               // the side's batches are its run's record sets
  int32_t longest = 0;
  int result = 0;                 // -1 when the side's run or a fetch failed
  int errorNumber = 0;            // then the failed call's error number and text
  char errorText[kReturnTextCapacity] = {};
  JoinSideBatch batch{};
  // A copy or merge side's batches: two buffers of records behind their lengths and their
  // addresses, filled in turn (copyNext is the one the side's thread fills next).
  unsigned char* copyArea[2] = {nullptr, nullptr};
  int64_t copyRoom = 0;
  char** copyRecords[2] = {nullptr, nullptr};
  int32_t copyNext = 0;
  // A sort's address lists of sets whose records stay in its loads, filled in turn.
  char** setCopy[2] = {nullptr, nullptr};
  int32_t setNext = 0;
  // The set of such a sort whose records are being copied into the port's buffers: its list,
  // its records, the next one to copy, and their form.
  char** staying = nullptr;
  int32_t stayingCount = 0;
  int32_t stayingNext = 0;
  int32_t stayingVariable = 0;
  int32_t stayingOffset = 0;
  uint32_t stayingLength = 0;
};

namespace {

// The next records of a set whose records stay in the sort's loads, copied behind their lengths
// into one of the port's buffers, as many as fit: the loads hold them far apart in key order,
// and the sort's thread has just read their keys, so that the copy finds them in its cache where
// the join would wait for each. A record too long for an entry goes alone by its address.
void copyStaying(JoinSidePort* port) {
  unsigned char* area = port->copyArea[port->copyNext];
  char** records = port->copyRecords[port->copyNext];
  int64_t used = 0;
  int32_t n = 0;
  while (port->stayingNext < port->stayingCount && n < kBatchRecords) {
    if (port->stayingNext + kCopyAhead < port->stayingCount) {
      __builtin_prefetch(port->staying[port->stayingNext + kCopyAhead]);
    }
    const auto* at = reinterpret_cast<const unsigned char*>(port->staying[port->stayingNext]);
    const int64_t length = port->stayingVariable != 0 ? (at[0] << 8) | at[1]
                                                      : static_cast<int64_t>(port->stayingLength);
    if (length > 65535 || used + 2 + length > port->copyRoom) break;
    area[used] = static_cast<unsigned char>(length >> 8);
    area[used + 1] = static_cast<unsigned char>(length);
    std::memcpy(area + used + 2, at + port->stayingOffset, static_cast<size_t>(length));
    records[n++] = reinterpret_cast<char*>(area + used);
    used += 2 + length;
    ++port->stayingNext;
  }
  if (n > 0) {
    port->batch = JoinSideBatch{records, n, 1, 2, 0, nullptr, 1};
    port->copyNext ^= 1;
    return;
  }
  char** list = port->setCopy[port->setNext];
  list[0] = port->staying[port->stayingNext++];
  port->batch = JoinSideBatch{list, 1, port->stayingVariable, port->stayingOffset,
                              port->stayingLength, nullptr, 1};
  port->setNext ^= 1;
}

// The sort's next record set; 0 with a batch, 2 at the end, -1 on a failure.
int sortBatch(JoinSidePort* port) {
  if (port->stayingNext < port->stayingCount) {
    copyStaying(port);
    return 0;
  }
  const uint16_t* sources = nullptr;
  int32_t stays = 0;
  ReturnSetRequest request{&port->handle, kBatchRecords, &sources, &stays};
  ReturnedRecordSet set{};
  const int status = varn_return_record_set_internal(&request, &set);
  if (status == 2 || (status == 0 && set.count <= 0)) return 2;
  if (status == -1) return -1;
  port->batch = JoinSideBatch{set.records, set.count, set.variable, set.dataOffset,
                              set.fixedLength, sources, 0};
  if (stays != 0 && sources == nullptr && port->copyArea[0] != nullptr) {
    port->staying = set.records;
    port->stayingCount = set.count;
    port->stayingNext = 0;
    port->stayingVariable = set.variable;
    port->stayingOffset = set.dataOffset;
    port->stayingLength = set.fixedLength;
    copyStaying(port);
    return 0;
  }
  if (stays != 0 && sources == nullptr && set.count <= kBatchRecords) {
    char** list = port->setCopy[port->setNext];
    std::memcpy(list, set.records, sizeof(char*) * static_cast<size_t>(set.count));
    port->batch.records = list;
    port->batch.early = 1;
    port->setNext ^= 1;
  }
  return 0;
}

// The copy's or merge's next records into the port's buffer, as many as fit; 0 with a batch, 2
// at the end, -1 on a failure.
int copyBatch(JoinSidePort* port) {
  FetchedRecords area{reinterpret_cast<char*>(port->copyArea[port->copyNext]), port->copyRoom,
                      port->longest, kBatchRecords, port->copyRecords[port->copyNext], 0, 0};
  const int status = varn_return_records_internal(port->handle, &area);
  if (status != 0 && status != 2) return -1;
  if (area.count == 0) return 2;
  port->batch = JoinSideBatch{area.records, area.count, 1, 2, 0, nullptr, 1};
  port->copyNext ^= 1;
  return 0;
}

void* runPortSide(void* argument) {
  auto* port = static_cast<JoinSidePort*>(argument);
  PipedItemOutputInterface<JoinSideBatch>* out = port->pipe.getOutputInterface();
  port->result = varn_run_internal(port->handle, nullptr);
  if (port->result == -1) {
    port->errorNumber = vhlasterr_own(port->errorText, static_cast<int>(sizeof port->errorText));
    out->close(kSideFailed);
    return nullptr;
  }
  for (;;) {
    const int got = port->sort != 0 ? sortBatch(port) : copyBatch(port);
    if (got == -1) {
      port->result = -1;
      port->errorNumber = vhlasterr_own(port->errorText, static_cast<int>(sizeof port->errorText));
      out->close(kSideFailed);
      return nullptr;
    }
    if (got == 2) break;
    // Anything but "taken" means the join has stopped reading this side.
    if (out->putItem(0, &port->batch) != 0) break;
  }
  out->close(0);
  return nullptr;
}

// Joins the side's thread (once) and re-attaches the join's invocation.
void joinThread(const JoinControl* control, JoinSidePort* port) {
  if (!port->threadRuns) return;
  port->threadRuns = false;
  pthread_join(port->thread, nullptr);
  vhjoin_attach_back(control);
}

}  // namespace

void vhjoin_start_port(JoinControl* control, JoinSideRun* side) {
  auto* port = new JoinSidePort;
  side->port = port;
  port->handle = side->handle;
  port->sort = side->sortTask != 0 || side->numbered != 0 ? 1 : 0;
  port->longest = side->longest > 0 ? side->longest : 1;
  if (port->sort != 0) {
    for (int32_t i = 0; i < 2; ++i) {
      port->setCopy[i] = static_cast<char**>(vhgtmef(sizeof(char*) * kBatchRecords));
    }
  }
  // A sort's sets whose records stay in its loads are copied into the buffers too; a numbered
  // side's records come with their input numbers and go by their addresses.
  if (port->sort == 0 || side->numbered == 0) {
    port->copyRoom = kCopyBatchBytes > 2 + port->longest ? kCopyBatchBytes : 2 + port->longest;
    for (int32_t i = 0; i < 2; ++i) {
      port->copyArea[i] = static_cast<unsigned char*>(vhgtmef(port->copyRoom));
      port->copyRecords[i] = static_cast<char**>(vhgtmef(sizeof(char*) * kBatchRecords));
    }
  }
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setscope(&attributes, PTHREAD_SCOPE_SYSTEM);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_JOINABLE);
  const int made = pthread_create(&port->thread, &attributes, runPortSide, port);
  pthread_attr_destroy(&attributes);
  if (made != 0) vhperr_raise(kPortMsgNoThread, 1024, 1, kInsertInteger, &made, 4);
  port->threadRuns = true;
}

bool vhjoin_port_batch(JoinControl* control, JoinSideRun* side) {
  JoinSidePort* port = side->port;
  PipedItemInputInterface<JoinSideBatch>* in = port->pipe.getInputInterface();
  if (port->holding) {
    port->holding = false;
    in->releaseItem();
  }
  JoinSideBatch* batch = nullptr;
  int code = 3;
  while (code == 3) code = in->getItem(kPortWait, &batch);
  if (code == 0 && batch != nullptr) {
    side->batchRecords = batch->records;
    side->batchCount = batch->count;
    side->batchNext = 0;
    side->batchVariable = batch->variable;
    side->batchDataOffset = batch->dataOffset;
    side->batchFixedLength = batch->fixedLength;
    side->batchSources = batch->sources;
    // A copy batch, or a sort's address list of records that stay, lies in a buffer the side's
    // thread leaves alone until the next batch is taken: given back at once, so that the side
    // fills its other buffer meanwhile.
    if (batch->early == 0) {
      port->holding = true;
    } else {
      in->releaseItem();
    }
    return true;
  }
  // The side has handed over its last batch, or its run failed.
  joinThread(control, port);
  if (port->result == -1) vhjoin_take_failure(control, port->errorNumber, port->errorText);
  if (code != 1 || port->result == -1) vhperr_raise(kPortMsgQuit, 1024, 0);
  return false;
}

void vhjoin_cancel_port(JoinSideRun* side) {
  JoinSidePort* port = side != nullptr ? side->port : nullptr;
  if (port == nullptr || !port->threadRuns) return;
  // The run stops at its next look at its stop flag, rather than sort and hand over records no
  // one reads any more; a put that waits answers at once.
  vhinvocation_request_stop(port->handle);
  port->pipe.getInputInterface()->close(0);
}

int vhjoin_stop_port(JoinControl* control, JoinSideRun* side, bool takeFailure) {
  JoinSidePort* port = side->port;
  if (port == nullptr) return 0;
  if (port->threadRuns) port->pipe.getInputInterface()->close(0);
  joinThread(control, port);
  const int result = port->result;
  if (takeFailure && result == -1) {
    vhjoin_take_failure(control, port->errorNumber, port->errorText);
  }
  for (int32_t i = 0; i < 2; ++i) {
    if (port->setCopy[i] != nullptr) {
      void* list = port->setCopy[i];
      vhfrmef(&list);
    }
    if (port->copyArea[i] == nullptr) continue;
    void* area = port->copyArea[i];
    vhfrmef(&area);
    void* records = port->copyRecords[i];
    vhfrmef(&records);
  }
  delete port;
  side->port = nullptr;
  return result;
}
