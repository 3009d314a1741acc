// Descriptor sets; see vhdscset.h.
#include "engine/sort/vhdscset.h"

namespace {

// Keys are compared by address, not by content, so an equal object stored elsewhere is not found;
// among duplicates the entry nearest the head wins.
DescriptorSetEntry* findInList(DescriptorSetEntry* entry, const void* key) {
  for (; entry != nullptr; entry = entry->next)
    if (entry->key == key) return entry;
  return nullptr;
}

}  // namespace

DescriptorSetEntry* vh_descriptor_find(const DescriptorSet* set, const void* key) {
  if (set == nullptr) return nullptr;
  if (DescriptorSetEntry* entry = findInList(set->first, key)) return entry;
  return findInList(set->second, key);
}
