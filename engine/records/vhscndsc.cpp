// Clone and delete callbacks of delimited-record descriptors; see vhscndsc.h.
#include "engine/records/vhscndsc.h"

#include "common/FieldHandling/DelimitedFieldScanner.h"
#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhmem.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/vhclonemap.h"
#include "engine/records/vhrecproc.h"

// Gives a worker its own copy of a delimited-record descriptor and takes it back later. Cloning
// consults the clone map first, so a descriptor reached twice yields one copy, then duplicates the
// block and replaces the pointers to the scanner and the field positions. Deletion relies on the
// same map to tell copies from masters.
DelimitedScanInfo* vh_clone_scanner_descriptor(DelimitedScanInfo* descriptor) {
  if (descriptor == nullptr) return nullptr;
  if (auto* done = static_cast<DelimitedScanInfo*>(vhclonedmemorymap_get_clone(descriptor))) {
    return done;
  }
  auto* copy = static_cast<DelimitedScanInfo*>(vhclonememoryfragment(descriptor));
  if (descriptor->scanner != nullptr) {
    ObjectCollector* collector = runcontext_get_object_collector();
    if (collector == nullptr) reportInternalError(__FILE__, __LINE__);
    // Until this assignment the copied block still holds the master's scanner pointer.
    copy->scanner = copyDelimitedFieldScanner(descriptor->scanner, collector);
  }
  if (descriptor->fieldPositions != nullptr) {
    copy->fieldPositions = static_cast<int32_t*>(vhclonememoryfragment(descriptor->fieldPositions));
  }
  return copy;
}

void vh_delete_scanner_descriptor(DelimitedScanInfo* descriptor) {
  if (descriptor == nullptr || !vhclonedmemorymap_is_clone(descriptor)) return;
  if (descriptor->scanner != nullptr) {
    releaseDelimitedFieldScanner(descriptor->scanner, runcontext_get_object_collector());
  }
  // The block holds both pointers, so it must be freed last.
  if (descriptor->fieldPositions != nullptr) vhclonememoryfragment_free(descriptor->fieldPositions);
  vhclonememoryfragment_free(descriptor);
}
