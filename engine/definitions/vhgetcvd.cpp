// Conversion descriptors, shared per task; see vhgetcvd.h.
#include "engine/definitions/vhgetcvd.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/conversions/vhincvfld.h"
#include "engine/language/vhsamfmt.h"

namespace {

// One made conversion of the task's map.
struct ConversionEntry {
  ConversionKey key;
  ProcessingDescriptor* descriptor;
  ConversionEntry* next;
};

// Whether the conversion has encoding attributes to honour. A datetime's format is its mask: it
// counts only between two datetimes (a mask change); otherwise the conversion node reads it.
bool hasEncoding(const ConversionKey& k) {
  if (k.sourceCode == 15 && k.targetCode == 15) return k.targetEncoding != nullptr;
  return (k.sourceEncoding != nullptr && k.sourceCode != 15) ||
         (k.targetEncoding != nullptr && k.targetCode != 15);
}

// Equal conversions: the same source with the same source words and first layout flag, the
// same target code, length, scale and pad byte, the same target encoding (or one of the same
// format) when either side has encodings, and for an edited-numeric target the same digits
// (and, without an integer-digit count, the same natural-length choice unless the source is
// edited numeric). The fixed-length and pad-source options and the second layout flag do not
// count.
bool sameConversion(const ConversionKey& a, const ConversionKey& b) {
  if (a.source != b.source || a.sourceCode != b.sourceCode || a.sourceLength != b.sourceLength ||
      a.sourceScale != b.sourceScale ||
      (a.layoutFlags & kLayoutFirstFlag) != (b.layoutFlags & kLayoutFirstFlag) ||
      a.targetCode != b.targetCode || a.targetLength != b.targetLength ||
      a.targetScale != b.targetScale || a.padByte != b.padByte) {
    return false;
  }
  if ((hasEncoding(a) || hasEncoding(b)) && a.targetEncoding != b.targetEncoding &&
      vh_same_field_format(a.targetCode, a.targetLength, a.targetEncoding, b.targetCode,
                           b.targetLength, b.targetEncoding) == 0) {
    return false;
  }
  if (a.targetCode != 16) return true;
  if (a.integerDigits != b.integerDigits || a.fractionDigits != b.fractionDigits) return false;
  return a.integerDigits != -1 || a.sourceCode == 16 ||
         (a.options & kConvertNaturalLength) == (b.options & kConvertNaturalLength);
}

}  // namespace

ProcessingDescriptor* vh_get_conversion_descriptor(ProcessingDescriptor* source,
                                                   int32_t sourceType, void* sourceFormat,
                                                   int32_t sourceLength, int32_t targetType,
                                                   void* targetFormat, int32_t targetLength,
                                                   int32_t digits, int32_t decimals,
                                                   uint32_t options) {
  if (source == nullptr) reportInternalError(__FILE__, __LINE__);
  const bool edited = targetType == 16;
  ConversionKey key{source,
                    sourceType,
                    static_cast<const FieldEncodingDescriptor*>(sourceFormat),
                    sourceLength,
                    -1,
                    0,
                    targetType,
                    static_cast<const FieldEncodingDescriptor*>(targetFormat),
                    targetLength,
                    -1,
                    options,
                    source->padByte,
                    edited ? digits : -1,
                    edited ? decimals : -1};
  TaskDefinition* task = vhctx()->firstTask;
  auto** map = task != nullptr ? reinterpret_cast<ConversionEntry**>(&task->conversionDescriptors)
                               : nullptr;
  if (map != nullptr) {
    for (ConversionEntry* entry = *map; entry != nullptr; entry = entry->next) {
      if (sameConversion(entry->key, key)) return entry->descriptor;
    }
  }
  ProcessingDescriptor* made = hasEncoding(key) ? vhifcvfd(&key, nullptr) : vhincvfld(&key);
  // The source itself keeps no state of the conversion: only new nodes are remembered.
  if (map != nullptr && made != source) {
    auto* entry = static_cast<ConversionEntry*>(vhgtmef(sizeof(ConversionEntry)));
    *entry = ConversionEntry{key, made, *map};
    *map = entry;
  }
  return made;
}
