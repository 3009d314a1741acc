// The cloned-memory map of a thread: original address -> the thread's private copy.
#include "engine/modules/vhclonemap.h"

#include <unordered_map>
#include <vector>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"

// One set of copies: source -> copy and copy -> source.
struct CloneSet {
  std::unordered_map<const void*, void*> clones;
  std::unordered_map<const void*, const void*> sources;
};

// Set 0 holds the copies made while no other set is selected; further sets hold the copies of
// one memory load or aggregation slot each.
struct ClonedMemoryMap {
  std::vector<CloneSet> sets{1};
  size_t current = 0;
};

namespace {

ClonedMemoryMap* threadMap() {
  return static_cast<ClonedMemoryMap*>(vhinvocation_context_for_thread()->clonedMemoryMap);
}

ClonedMemoryMap* madeMap() {
  ThreadBlock* block = vhinvocation_context_for_thread();
  auto* map = static_cast<ClonedMemoryMap*>(block->clonedMemoryMap);
  if (map == nullptr) block->clonedMemoryMap = map = new ClonedMemoryMap;
  return map;
}

// The current set of the calling thread's map, or none without a map.
CloneSet* currentSet() {
  ClonedMemoryMap* map = threadMap();
  return map != nullptr ? &map->sets[map->current] : nullptr;
}

}  // namespace

void vhclonedmemorymap_add_clone(void* source, void* clone) {
  ClonedMemoryMap* map = madeMap();
  CloneSet& set = map->sets[map->current];
  if (!set.clones.emplace(source, clone).second || !set.sources.emplace(clone, source).second)
    reportInternalError("vhclonemap", __LINE__);
}

void* vhclonedmemorymap_get_clone(const void* source) {
  CloneSet* set = currentSet();
  if (set == nullptr) return nullptr;
  auto it = set->clones.find(source);
  return it == set->clones.end() ? nullptr : it->second;
}

bool vhclonedmemorymap_is_clone(const void* object) {
  CloneSet* set = currentSet();
  return set != nullptr && set->sources.count(object) != 0;
}

bool vhclonedmemorymap_forget_clone(const void* clone) {
  CloneSet* set = currentSet();
  if (set == nullptr) return false;
  auto it = set->sources.find(clone);
  if (it == set->sources.end()) return false;
  set->clones.erase(it->second);
  set->sources.erase(it);
  return true;
}

unsigned vhclonedmemorymap_add_set() {
  ClonedMemoryMap* map = madeMap();
  map->sets.emplace_back();
  return static_cast<unsigned>(map->sets.size() - 1);
}

void vhclonedmemorymap_select_set(unsigned set) {
  ClonedMemoryMap* map = threadMap();
  if (map == nullptr || set < 1 || set >= map->sets.size())
    reportInternalError("vhclonemap", __LINE__);
  map->current = set;
}

void vhclonedmemorymap_select_originals() {
  if (ClonedMemoryMap* map = threadMap(); map != nullptr) map->current = 0;
}

void vhclonedmemorymap_destroy() { vhclonedmemorymap_destroy_block(vhinvocation_context_for_thread()); }

void vhclonedmemorymap_destroy_block(ThreadBlock* block) {
  delete static_cast<ClonedMemoryMap*>(block->clonedMemoryMap);
  block->clonedMemoryMap = nullptr;
}

