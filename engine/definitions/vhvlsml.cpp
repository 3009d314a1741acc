// The small descriptor of a value list; see vhvlsml.h.
#include "engine/definitions/vhvlsml.h"

#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/execution/vhclonemap.h"

// Zeroes a block before installing its callbacks, since clearing it afterwards would erase them.
// Cloning goes through the clone map, and deleting asks that same map first, so a block that is
// not a clone, or a null pointer, is left alone.
SmallValueListDescriptor* vh_new_small_value_list_descriptor() {
  auto* block =
      static_cast<SmallValueListDescriptor*>(vhgtmef(sizeof(SmallValueListDescriptor)));
  std::memset(block, 0, sizeof *block);
  block->cloneProc = vh_clone_small_value_list_descriptor;
  block->deleteProc = vh_delete_small_value_list_descriptor;
  return block;
}

SmallValueListDescriptor* vh_clone_small_value_list_descriptor(SmallValueListDescriptor* block) {
  return static_cast<SmallValueListDescriptor*>(vhclonememoryfragment(block));
}

void vh_delete_small_value_list_descriptor(SmallValueListDescriptor* block) {
  if (block != nullptr && vhclonedmemorymap_is_clone(block)) vhclonememoryfragment_free(block);
}
