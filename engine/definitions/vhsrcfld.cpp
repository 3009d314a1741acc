// Per-source field descriptors; see vhsrcfld.h.
#include "engine/definitions/vhsrcfld.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/execution/vhclonemap.h"

namespace {

// A new bundle has count 0, so it must be given its entries and count before it is cloned; a count
// that is not positive is caught here, before it sizes an array.
int64_t countOf(const ProcessingDescriptor* descriptor) {
  const int64_t count = descriptor->slot[kSourceCountSlot].word;
  if (count < 1) vhinterr("vhCreateSourceSpecificFieldInfo", 1);
  return count;
}

}  // namespace

ProcessingDescriptor* vh_new_source_field_info() {
  ProcessingDescriptor* descriptor = vh_new_processing_descriptor(kDescBySource);
  descriptor->cloneProc = &vh_clone_source_descriptors;
  descriptor->deleteProc = &vh_release_source_descriptors;
  return descriptor;
}

ProcessingDescriptor* vh_source_field_bundle(ProcessingDescriptor** entries, int32_t count,
                                             const ProcessingDescriptor* model) {
  ProcessingDescriptor* bundle = vh_new_source_field_info();
  // The array is taken over by pointer and not copied, so it must live as long as the bundle and
  // must not be reused by the caller.
  bundle->slot[kSourceDescriptorsSlot].pointer = entries;
  bundle->slot[kSourceCountSlot].word = count;
  bundle->dataType = model->dataType;
  bundle->length = model->length;
  bundle->formatSettings = model->formatSettings;
  bundle->padByte = model->padByte;
  bundle->padText = model->padText;
  return bundle;
}

ProcessingDescriptor* vh_clone_source_descriptors(ProcessingDescriptor* descriptor) {
  // A bundle reached by two paths gets one copy, so both references still meet in the same
  // descriptor after cloning.
  if (auto* done = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(descriptor)))
    return done;
  const int64_t count = countOf(descriptor);
  auto* copy = static_cast<ProcessingDescriptor*>(vhclonememoryfragment(descriptor));
  auto** entries = sourceDescriptors(descriptor);
  auto** copies = static_cast<ProcessingDescriptor**>(
      vhgtmef(count * static_cast<int64_t>(sizeof(ProcessingDescriptor*))));
  for (int64_t i = 0; i < count; ++i) {
    ProcessingDescriptor* entry = entries[i];
    // An empty entry keeps its place, because the position in the array tells which source the
    // entry belongs to.
    if (entry == nullptr) {
      copies[i] = nullptr;
      continue;
    }
    auto* cloned = static_cast<ProcessingDescriptor*>(vhclonedmemorymap_get_clone(entry));
    copies[i] = cloned != nullptr ? cloned : entry->cloneProc(entry);
  }
  // Until this line the copy's slot does not refer to the new array; leaving the master's pointer
  // there would make a release of the copy free the master's array.
  copy->slot[kSourceDescriptorsSlot].pointer = copies;
  return copy;
}

void vh_release_source_descriptors(ProcessingDescriptor* descriptor) {
  // The clone test comes before the count is read, so a master bundle passes through untouched
  // even while its count is still 0.
  if (descriptor == nullptr || !vhclonedmemorymap_is_clone(descriptor)) return;
  const int64_t count = countOf(descriptor);
  auto** entries = sourceDescriptors(descriptor);
  for (int64_t i = 0; i < count; ++i) {
    ProcessingDescriptor* entry = entries[i];
    // Entries are tested one by one, so an entry that is not a clone is left alone. They go before
    // the array, which is needed to reach them.
    if (entry != nullptr && vhclonedmemorymap_is_clone(entry)) entry->deleteProc(entry);
  }
  void* array = entries;
  vhfrmef(&array);
  vhclonememoryfragment_free(descriptor);
}
