// The input buffer ring of a merge pass; see vhmrgring.h.
#include "engine/sort/vhmrgring.h"

#include <algorithm>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/sort/vhswdir.h"
#include "engine/sort/vhswio.h"

namespace {

constexpr int kMsgUnexpectedEnd = 1407;  // UNEXPECTED_EOF
constexpr int32_t kStatusEndOfFile = 80;  // a read that found the end of the file

}  // namespace

void vh_ring_init(MergeBufferRing* ring, MergeRecordSetNode* sets, int32_t setCount,
                  ForecastNode* nodes, int32_t inputs, const KeyCompareContext* context) {
  *ring = MergeBufferRing{};
  ring->sets = sets;
  ring->setCount = setCount;
  ring->nodes = nodes;
  ring->inputCount = inputs;
  ring->context = context;
  // The free lists in index order: the first nodes go to the first strings.
  for (int32_t i = setCount - 1; i >= 0; --i) {
    sets[i].input = -1;
    sets[i].finished = 0;
    sets[i].next = ring->freeSets;
    ring->freeSets = &sets[i];
  }
  ring->freeSetCount = setCount;
  for (int32_t i = inputs - 1; i >= 0; --i) {
    nodes[i] = ForecastNode{i, nullptr, ring->freeNodes};
    ring->freeNodes = &nodes[i];
  }
  ring->freeNodeCount = inputs;
}

MergeRecordSetNode* vh_ring_take_set(MergeBufferRing* ring, int32_t input) {
  MergeRecordSetNode* set = ring->freeSets;
  if (set == nullptr) return nullptr;
  ring->freeSets = set->next;
  --ring->freeSetCount;
  set->next = nullptr;
  set->input = input;
  set->finished = 0;
  return set;
}

void vh_ring_return_set(MergeBufferRing* ring, MergeRecordSetNode* set) {
  set->input = -1;
  set->finished = 1;
  set->next = ring->freeSets;
  ring->freeSets = set;
  ++ring->freeSetCount;
}

namespace {

// Unlinks the entry from the list headed by *head; false when it is not there.
bool unlink(ForecastNode** head, ForecastNode* node) {
  for (ForecastNode** at = head; *at != nullptr; at = &(*at)->next) {
    if (*at == node) {
      *at = node->next;
      node->next = nullptr;
      return true;
    }
  }
  return false;
}

}  // namespace

void vh_forecast_input(int32_t input, const unsigned char* lastRecord, MergeBufferRing* ring) {
  ForecastNode* node = &ring->nodes[input];
  if (unlink(&ring->forecast, node)) {
    --ring->forecastCount;
    node->next = ring->freeNodes;
    ring->freeNodes = node;
    ++ring->freeNodeCount;
  }
  if (lastRecord == nullptr) return;
  // The entry leaves the free entries for its place in the forecast.
  unlink(&ring->freeNodes, node);
  --ring->freeNodeCount;
  node->lastRecord = lastRecord;
  ForecastNode** at = &ring->forecast;
  while (*at != nullptr && vh_compare_records_by_keys((*at)->lastRecord, lastRecord, ring->context) < 0) {
    at = &(*at)->next;
  }
  node->next = *at;
  *at = node;
  ++ring->forecastCount;
}

int32_t vh_release_record_sets(MergeBufferRing* ring) {
  int32_t released = 0;
  for (MergeRecordSetNode** at = &ring->freeSets; *at != nullptr;) {
    MergeRecordSetNode* set = *at;
    if (set->finished == 0) {
      at = &set->next;
      continue;
    }
    *at = set->next;
    --ring->freeSetCount;
    *set = MergeRecordSetNode{};
    set->input = -1;
    ++released;
  }
  return released;
}

int64_t vhsortwork_process_read(SortworkString** string, SortworkRequest* request, int64_t bytes,
                                SortworkDirectorySet* directories) {
  vhsw_wait_transfer(request);
  // The extent's blocks were written whole: a read that comes back short finds a sortwork file
  // cut by someone else, whose records are lost. The run stops with the file's name.
  if ((request->status == 42 || request->status == kStatusEndOfFile) &&
      request->done < request->length && request->file != nullptr) {
    const SortworkFile* file = request->file;
    vhperr_raise(kMsgUnexpectedEnd, 1024, 1, kInsertText, file->name,
                 static_cast<int32_t>(std::strlen(file->name)));
  }
  // A transfer that stopped short delivered fewer bytes than its extent holds: only what came is
  // data, so that no stale bytes of the region are cut as records.
  const int64_t delivered = std::min(bytes, request->done);
  vhswrdp(directories, string, request, 0);
  return std::max<int64_t>(delivered, 0);
}
