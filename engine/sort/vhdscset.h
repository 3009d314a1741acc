// Descriptor sets: the descriptors made for one record side or output, found again by the
// object they were made for (a field, a value). A set keeps two lists; the first is searched
// before the second, so a descriptor entered there overrides one of the same key in the second.
#pragma once

struct DescriptorSetEntry {
  const void* key;             // the object the descriptor was made for
  void* descriptor;
  DescriptorSetEntry* next;
};

struct DescriptorSet {
  DescriptorSetEntry* first;
  DescriptorSetEntry* second;
};

// The first entry of the set's first list whose key is key, else the first of its second list,
// else none (also for no set).
DescriptorSetEntry* vh_descriptor_find(const DescriptorSet* set, const void* key);
