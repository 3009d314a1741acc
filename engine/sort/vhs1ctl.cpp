// Phase-1 record intake of the sort; see vhs1ctl.h.
#include "engine/sort/vhs1ctl.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/sort/vhinmsrt.h"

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

void vhs1_end_input(SortPhase1* p) {
  KeyCompareContext* context = vhctx()->keyCompareContext;
  if (context == nullptr || p->keyCount > INT32_MAX) vh_raise_not_built();
  // Each 8-byte entry turns from the record's offset into its data address, in place.
  auto* entries = reinterpret_cast<KeyAddress*>(p->keyTable);
  const int64_t skip = static_cast<int64_t>(p->keyAreaLength) + (p->variable != 0 ? 2 : 0);
  for (int64_t i = 0; i < p->keyCount; ++i) {
    uint64_t offset;
    std::memcpy(&offset, &p->keyTable[i], sizeof offset);
    KeyAddress data = reinterpret_cast<unsigned char*>(p->areaStart) + offset + skip;
    std::memcpy(&entries[i], &data, sizeof data);
  }
  vh_inmem_sort(entries, static_cast<int32_t>(p->keyCount), context);
  p->sorted = entries;
  p->sortedCount = p->keyCount;
  p->workPending = 1;
}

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
