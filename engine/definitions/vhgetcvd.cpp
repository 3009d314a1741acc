// Conversion descriptors, shared per task; see vhgetcvd.h.
#include "engine/definitions/vhgetcvd.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhcvfix.h"
#include "engine/definitions/vhrvfld.h"

namespace {

// One made conversion of the task's map.
struct ConversionEntry {
  ProcessingDescriptor* source;
  int32_t sourceType;
  int32_t sourceLength;
  void* sourceFormat;
  int32_t targetType;
  int32_t targetLength;
  void* targetFormat;
  int32_t digits;
  int32_t decimals;
  uint32_t naturalLength;
  ProcessingDescriptor* descriptor;
  ConversionEntry* next;
};

// Equal conversions: the same source, source and target words, the same digits and decimals
// (the target's scale, recorded whatever the target type), and for an edited-numeric target
// without digits the same natural-length choice unless the source is edited numeric. The
// fixed-length and pad-source options do not count.
bool sameConversion(const ConversionEntry& a, const ConversionEntry& b) {
  if (a.source != b.source || a.sourceType != b.sourceType || a.sourceLength != b.sourceLength ||
      a.sourceFormat != b.sourceFormat || a.targetType != b.targetType ||
      a.targetLength != b.targetLength || a.targetFormat != b.targetFormat ||
      a.digits != b.digits || a.decimals != b.decimals) {
    return false;
  }
  if (a.targetType != 16) return true;
  return a.digits != -1 || a.sourceType == 16 || a.naturalLength == b.naturalLength;
}

// The per-record buffers of the two node kinds made here (0-based slots).
constexpr int kFitBuffers[] = {kBufSlotBuffer};
constexpr int kConversionBuffers[] = {kConvSlotTarget, kConvSlotSourceBuffer};

ProcessingDescriptor* cloneFit(ProcessingDescriptor* d) {
  return vh_clone_descriptor_with_buffers(d, kFitBuffers, 1);
}
void deleteFit(ProcessingDescriptor* d) { vh_delete_descriptor_with_buffers(d, kFitBuffers, 1); }
ProcessingDescriptor* cloneConversion(ProcessingDescriptor* d) {
  return vh_clone_descriptor_with_buffers(d, kConversionBuffers, 2);
}
void deleteConversion(ProcessingDescriptor* d) {
  vh_delete_descriptor_with_buffers(d, kConversionBuffers, 2);
}

void* zeroedBlock(int32_t size) {
  const int32_t n = size > 0 ? size : 1;
  void* block = vhgtmef(n);
  std::memset(block, 0, static_cast<size_t>(n));
  return block;
}

ProcessingDescriptor* newConversion(const ConversionEntry& key, uint32_t options) {
  const bool character = key.sourceType == 0 && key.targetType == 0;
  ProcessingDescriptor* d = vh_new_processing_descriptor(character ? kDescFitted : kDescConverted);
  if (character) {
    d->slot[2].descriptor = key.source;
    d->slot[kBufSlotBuffer].pointer = zeroedBlock(key.targetLength);
    d->slot[kBufSlotSize].word = key.targetLength;
    d->cloneProc = cloneFit;
    d->deleteProc = deleteFit;
  } else {
    // The routine of the pair; without one the node says so when it is evaluated.
    d->routine = reinterpret_cast<void*>(
        vhcvfix(key.sourceType, key.sourceLength, key.targetType, key.targetLength));
    d->slot[kConvSlotTarget].pointer = zeroedBlock(key.targetLength);
    if ((options & kConvertPadSource) != 0) {
      d->slot[kConvSlotSourceBuffer].pointer = zeroedBlock(key.sourceLength);
    }
    d->cloneProc = cloneConversion;
    d->deleteProc = deleteConversion;
    d->slot[0].word = key.sourceType;
    d->slot[1].descriptor = key.source;
    d->slot[2].word = key.sourceLength;
    d->slot[3].pointer = key.sourceFormat;
    d->slot[4].word = key.digits;
    d->slot[5].word = key.decimals;
    d->slot[6].word = options;
  }
  d->dataType = key.targetType;
  d->length = key.targetLength;
  d->formatSettings = key.targetFormat;
  d->padByte = key.source->padByte;
  d->padText = key.source->padText;
  return d;
}

}  // namespace

ProcessingDescriptor* vh_get_conversion_descriptor(ProcessingDescriptor* source,
                                                   int32_t sourceType, void* sourceFormat,
                                                   int32_t sourceLength, int32_t targetType,
                                                   void* targetFormat, int32_t targetLength,
                                                   int32_t digits, int32_t decimals,
                                                   uint32_t options) {
  if (source == nullptr) reportInternalError(__FILE__, __LINE__);
  if (sourceType == 0 && targetType == 0) {
    // Character data changes only when it must have a given length other than its own.
    if ((options & kConvertFixedLength) == 0 || targetLength <= 0 ||
        targetLength == sourceLength) {
      return source;
    }
  } else if (targetType != 16 && sourceType == targetType && sourceLength == targetLength &&
             sourceFormat == targetFormat) {
    return source;
  }
  ConversionEntry key{source, sourceType, sourceLength, sourceFormat, targetType, targetLength,
                      targetFormat, digits, decimals, options & kConvertNaturalLength,
                      nullptr, nullptr};
  TaskDefinition* task = vhctx()->firstTask;
  auto** map = task != nullptr ? reinterpret_cast<ConversionEntry**>(&task->conversionDescriptors)
                               : nullptr;
  if (map != nullptr) {
    for (ConversionEntry* entry = *map; entry != nullptr; entry = entry->next) {
      if (sameConversion(*entry, key)) return entry->descriptor;
    }
  }
  key.descriptor = newConversion(key, options);
  if (map != nullptr) {
    auto* entry = static_cast<ConversionEntry*>(vhgtmef(sizeof(ConversionEntry)));
    *entry = key;
    entry->next = *map;
    *map = entry;
  }
  return key.descriptor;
}
