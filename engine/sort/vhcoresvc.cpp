// Small service routines of the sort core; see vhcoresvc.h.
#include "engine/sort/vhcoresvc.h"

#include "engine/sort/vhrsa.h"
#include "engine/sort/vhsin.h"

#include <cstdlib>
#include <cstring>

#include <cerrno>
#include <cstdio>

#include "common/MessageFormatting/MessageLinePrefix.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhchkcnd.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhthread.h"
#include "engine/records/EngineFile.h"
#include "engine/sort/vhmpptype.h"
#include "engine/tasks/vhppctl.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhrpini.h"

namespace {

// The master thread is a thread's identity; workers that are processes have none to compare.
void requireThreadWorkers(const char* traceId) {
  const ParallelProcessingControl* control = vhctx()->parallelControl;
  if (control != nullptr && control->workerKind == 8) vhinterr(traceId, 3);
}

}  // namespace

int32_t vhxtenln(const unsigned char* value, int32_t length, int32_t integerDigits,
                 int32_t fractionDigits, const char* point, char sign) {
  if (value == nullptr) vhinterr("VHXTENLN", 1);
  if (length < 3) vhinterr("VHXTENLN", 2);
  if (integerDigits < -1) vhinterr("VHXTENLN", 4);
  if (fractionDigits < -1) vhinterr("VHXTENLN", 5);
  int32_t count = integerDigits;
  if (count == -1) {
    count = (value[1] << 8) | value[2];
    if (count < 1) count = 1;
    // The rest of the value after the 3 header bytes and the integer digits: length 10 with a
    // count of 5 gives 2. With integer digits given by the caller, -1 is not resolved here and
    // becomes 0 below.
    if (fractionDigits == -1) fractionDigits = length - count - 3;
  }
  if (fractionDigits < 0) fractionDigits = 0;
  // With 5 integer and 2 fraction digits, a zero sign byte, sign '-' and point ".", the sum is 5 +
  // 2 + 2 + 1 = 10.
  int32_t n = count;
  n += value[0] != 0 ? 0 : (sign == '-' ? 2 : 1);
  const auto pointLength = static_cast<int32_t>(point != nullptr ? std::strlen(point) : 1);
  if (fractionDigits > 0) {
    const bool doubled = point != nullptr && pointLength > 0 && sign == point[0];
    n += fractionDigits + (doubled ? 2 * pointLength : pointLength);
  }
  return n == 0 ? 1 : n;
}

int vh_collating_weight_next(unsigned char* weight) {
  if (weight[1] != 255) return ++weight[1];
  // Raised before a byte changes, so {255, 255} stays as it is; {1, 255} becomes {2, 0} and
  // answers 2.
  if (weight[0] == 255) vhperr_raise(177, 1024, 0);
  weight[1] = 0;
  return ++weight[0];
}

int64_t vh_scale_size(int64_t factor, int32_t kind, int64_t size, int64_t blockSize) {
  if (size <= 0) return size;
  if (kind == 1) return size * blockSize;
  if (kind == 2) return size * factor;
  return size;
}

int vhinsert_env(char* text) {
  const char* value = std::getenv("VARNHOLT_INSERT");
  text[0] = '\0';
  if (value == nullptr) return 0;
  std::strncpy(text, value, 254);
  // strncpy writes no terminator when the value has 254 or more characters.
  text[254] = '\0';
  return 1;
}

ThreadHolder* vhstmpid() {
  requireThreadWorkers("VHSTMPID");
  ThreadHolder* master = vhthread_master();
  // Must run on the thread that is to count as master: each call overwrites the stored identity.
  master->id = pthread_self();
  return master;
}

ThreadHolder* vhgtmpid() {
  requireThreadWorkers("VHGTMPID");
  return vhthread_master();
}

void vh_signal_internal_error_line(const char* name, int signal) {
  char prefix[128];
  int prefixLength = sizeof prefix;
  int issuerLength = 0;
  vhmsgpre(13, prefix, &prefixLength, &issuerLength);
  // The precision prints only the issuer's part of the prefix.
  std::fprintf(stderr, "%.*s : (INERR) an internal error has occurred (%d in %s)%s", issuerLength,
               prefix, signal, name != nullptr ? name : "UNSPECIFIED", "\n");
}

void vhfile_close_stream(StandardStreamFile* file) {
  // The standard streams stay open for the process: only a stream opened by name is closed.
  if (file->stream != nullptr) {
    int failed = file->direction == 2 ? std::fflush(file->stream) : 0;
    // A failing fflush is kept in failed even if the close succeeds, so lost output is still
    // reported.
    if (file->openedByName != 0 && std::fclose(file->stream) != 0) failed = EOF;
    // Cleared before the message: should vhchkcnd raise, a later call does not close the stream
    // twice.
    file->stream = nullptr;
    if (failed != 0) vhchkcnd(errno, 7, 1024, nullptr, file->name, file->nameLength, nullptr, 0);
  }
  // A file opened by name shows its definition's path, which it does not own.
  void* name = file->openedByName == 0 ? file->name : nullptr;
  // Local copies, because the name and buffer pointers lie in the block that is freed last.
  void* buffer = file->buffer;
  void* block = file;
  vhfrmef(&name);
  vhfrmef(&buffer);
  vhfrmef(&block);
}

int vh_add_phase1_area(const RsaLayout* layout, Phase1ReadControl* ring, RsaChain* chain) {
  if (ring->mode < 0 || ring->mode > 3) vhinterr("SMRSAFT", 1);
  RsaLayout one = *layout;
  one.areaCount = 1;
  // Minimums equal to the full sizes ask for the whole area or none.
  one.minimumRecordBytes = one.recordBytes;
  one.minimumKeyEntries = one.keyEntries;
  one.firstAreaLimit = one.recordBytes;
  RsaChain made{};
  // Modes 0 and 1 pass 1 here, modes 2 and 3 pass 2. On failure the chain and the read control are
  // still untouched.
  if (vh_rsa_chain_create_tolerant(&one, ring->mode <= 1 ? 1 : 2, &made) != 42 ||
      made.firstArea == nullptr) {
    return 0;
  }
  RecordStorageArea* area = made.firstArea;
  vh_rsa_empty(area);
  // At the head of the chain the new load stands where a just written one would, so the read
  // control takes it as free memory.
  area->next = chain->firstArea;
  chain->firstArea = area;
  chain->writeCursor = area;
  ++chain->areaCount;
  // Comes last, when the chain already holds the area and its count.
  vh_phase1_ring_return(ring, chain);
  return 1;
}

// The routines come back as untyped pointers, so the caller must cast to the right signature
// before calling.
void* vh_choose_input_record_routine(int32_t recordsWhole, int32_t streamInput) {
  if (recordsWhole == 0) return reinterpret_cast<void*>(&VHBKTAI);
  if (vh_get_mpp_type() == kMppPhase1Processor) {
    return streamInput != 0 ? reinterpret_cast<void*>(&vh_level_proc_mpp_write_b)
                            : reinterpret_cast<void*>(&vh_level_proc_mpp_write_a);
  }
  return reinterpret_cast<void*>(&vhbkrfm);
}
