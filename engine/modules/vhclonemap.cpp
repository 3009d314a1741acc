// The cloned-memory map of a thread: original address -> the thread's private copy.
#include "engine/modules/vhclonemap.h"

#include <unordered_map>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"

struct ClonedMemoryMap {
  std::unordered_map<const void*, void*> clones;         // source -> copy
  std::unordered_map<const void*, const void*> sources;  // copy -> source
};

namespace {

ClonedMemoryMap* threadMap() {
  return static_cast<ClonedMemoryMap*>(vhinvocation_context_for_thread()->clonedMemoryMap);
}

}  // namespace

void vhclonedmemorymap_add_clone(void* source, void* clone) {
  ThreadBlock* block = vhinvocation_context_for_thread();
  auto* map = static_cast<ClonedMemoryMap*>(block->clonedMemoryMap);
  if (map == nullptr) block->clonedMemoryMap = map = new ClonedMemoryMap;
  if (!map->clones.emplace(source, clone).second || !map->sources.emplace(clone, source).second)
    reportInternalError("vhclonemap", __LINE__);
}

void* vhclonedmemorymap_get_clone(const void* source) {
  ClonedMemoryMap* map = threadMap();
  if (map == nullptr) return nullptr;
  auto it = map->clones.find(source);
  return it == map->clones.end() ? nullptr : it->second;
}

bool vhclonedmemorymap_is_clone(const void* object) {
  ClonedMemoryMap* map = threadMap();
  return map != nullptr && map->sources.count(object) != 0;
}

bool vhclonedmemorymap_forget_clone(const void* clone) {
  ClonedMemoryMap* map = threadMap();
  if (map == nullptr) return false;
  auto it = map->sources.find(clone);
  if (it == map->sources.end()) return false;
  map->clones.erase(it->second);
  map->sources.erase(it);
  return true;
}

void vhclonedmemorymap_destroy() { vhclonedmemorymap_destroy_block(vhinvocation_context_for_thread()); }

void vhclonedmemorymap_destroy_block(ThreadBlock* block) {
  delete static_cast<ClonedMemoryMap*>(block->clonedMemoryMap);
  block->clonedMemoryMap = nullptr;
}

unsigned vhclonedmemorymap_add_set() { vh_raise_not_built(); }
