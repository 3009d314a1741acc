// Phase-1 record intake of the sort; see vhs1ctl.h.
#include "engine/sort/vhs1ctl.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"

namespace {
constexpr int kRecordLengthOutOfRange = 270;  // PRLOR
}  // namespace

void vhs1_release(SortPhase1* p, const char* record, int length) {
  if (length < p->minimumLength || length > p->maximumLength) {
    vhperr_raise(kRecordLengthOutOfRange, 1024, 0);
  }
  if (vhs1_store_fast(p, record, length) == 1) return;
  vhs1ctl(p);
  if (vhs1_store_fast(p, record, length) == 0) vh_raise_not_built();
}

void vhs1ctl(SortPhase1*) { vh_raise_not_built(); }

void vhs1_end_input(SortPhase1*) { vh_raise_not_built(); }

SortPhase1* vhs1_new(int64_t areaSize, int64_t keyCapacity, int variable, int minimumLength,
                     int maximumLength, int alignment) {
  auto* p = static_cast<SortPhase1*>(vhgtmef(sizeof(SortPhase1)));
  std::memset(p, 0, sizeof(SortPhase1));
  p->areaStart = static_cast<char*>(vhgtmef(areaSize));
  p->areaEnd = p->areaStart + areaSize;
  p->keyTable = static_cast<uint64_t*>(vhgtmef(keyCapacity * static_cast<int64_t>(sizeof(uint64_t))));
  p->keyCapacity = keyCapacity;
  p->variable = variable;
  p->minimumLength = minimumLength;
  p->maximumLength = maximumLength;
  p->alignment = alignment;
  vhs1_reset(p);
  return p;
}

void vhs1_reset(SortPhase1* p) {
  p->areaNext = p->areaStart;
  p->minimumFree = p->areaEnd - p->areaStart;
  p->keyCount = 0;
}

SortPhase1* vhs1_current() { return static_cast<SortPhase1*>(vhctx()->sortPhase1); }

void vhs1_set_current(SortPhase1* p) { vhctx()->sortPhase1 = p; }
