// The cloned-memory map of a thread; see vhclonemap.h.
#include "engine/execution/vhclonemap.h"

#include <atomic>
#include <cstdlib>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhinvoc.h"

// Keeps a two-way table of originals and their copies for each thread, reached through the
// thread's block, so the tables themselves need no lock. Adding a clone or a set makes the map
// when there is none; lookups never do and answer as if nothing were recorded. A new set must be
// added before it can be selected, and the selection then steers later calls until it changes.
// Only the on-or-disabled state is shared by the whole process.
struct ClonedMemoryMap {
  std::vector<CloneSet> sets;  // never empty; set 0 for the originals
  // An index rather than a pointer, because adding a set can move the vector's elements.
  size_t current = 0;
};

namespace {

// 0 not known yet, 1 on, 2 disabled for the life of the process.
std::atomic<int> g_cloneMapState{0};

bool disabled() { return g_cloneMapState.load(std::memory_order_relaxed) == 2; }

ClonedMemoryMap* threadMap() {
  return static_cast<ClonedMemoryMap*>(vhinvocation_context_for_thread()->clonedMemoryMap);
}

ClonedMemoryMap* madeThreadMap() {
  ThreadBlock* block = vhinvocation_context_for_thread();
  auto* map = static_cast<ClonedMemoryMap*>(block->clonedMemoryMap);
  if (map == nullptr) {
    if (g_cloneMapState.load(std::memory_order_relaxed) == 0) {
      const char* value = std::getenv("VARNHOLT_DISABLE_CLONE_MAP");
      int expected = 0;
      // The first thread to get here settles the state for good; a slower one finds it no longer 0
      // and changes nothing. Any non-empty value disables the map, even "0".
      g_cloneMapState.compare_exchange_strong(expected,
                                              value != nullptr && *value != '\0' ? 2 : 1);
    }
    map = new ClonedMemoryMap;
    map->sets.emplace_back();
    block->clonedMemoryMap = map;
  }
  return map;
}

CloneSet* currentSet() {
  ClonedMemoryMap* map = threadMap();
  return map != nullptr ? &map->sets[map->current] : nullptr;
}

}  // namespace

void vhclonedmemorymap_add_clone(void* source, void* clone) {
  // Must come before the disabled test: making the first map is what reads the environment
  // variable.
  ClonedMemoryMap* map = madeThreadMap();
  if (disabled()) return;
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
  if (disabled()) return true;
  CloneSet* set = currentSet();
  if (set == nullptr) return false;
  auto it = set->sources.find(clone);
  if (it == set->sources.end()) return false;
  // The original's entry goes first, because its key is read through the iterator that the next
  // line invalidates.
  if (set->clones.erase(it->second) == 0) reportInternalError("vhclonemap", __LINE__);
  set->sources.erase(it);
  return true;
}

unsigned vhclonedmemorymap_add_set() {
  ClonedMemoryMap* map = madeThreadMap();
  map->sets.emplace_back();
  // The first call answers 1, since set 0 came with the map. The new set is not selected yet.
  return static_cast<unsigned>(map->sets.size() - 1);
}

void vhclonedmemorymap_select_set(unsigned n) {
  ClonedMemoryMap* map = threadMap();
  if (map == nullptr || n < 1 || n >= map->sets.size()) reportInternalError("vhclonemap", __LINE__);
  map->current = n;
}

void vhclonedmemorymap_select_originals() {
  if (ClonedMemoryMap* map = threadMap(); map != nullptr) map->current = 0;
}

void vhclonedmemorymap_destroy() { vhclonedmemorymap_destroy_block(vhinvocation_context_for_thread()); }

void vhclonedmemorymap_destroy_block(ThreadBlock* block) {
  delete static_cast<ClonedMemoryMap*>(block->clonedMemoryMap);
  // With the pointer cleared, a second call deletes nothing and a later add starts a fresh map.
  block->clonedMemoryMap = nullptr;
}
