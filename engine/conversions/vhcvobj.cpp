// Conversions through converter objects; see vhcvobj.h.
//
// Kept apart from value extraction (vhrvfld) because the code base's conversion status is a plain
// status word, while the engine's conversion routines report through a status record of their
// own under the same name.
#include "engine/conversions/vhcvobj.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "engine/files/VarnholtLobFileCopier.h"

namespace {
constexpr int kConverted = 42;
constexpr int kRefused = 2;
}  // namespace

int vh_convert_through_object(void* converter, int64_t kind, RecordInstance* record,
                              ValueEvaluationState* state, const unsigned char* source,
                              int32_t sourceLength, unsigned char* target, int32_t targetCapacity,
                              const unsigned char** output, int32_t* outputLength) {
  if (converter == nullptr) reportInternalError(__FILE__, __LINE__);
  if (kind == kConverterLobCopier) {
    auto* copier = static_cast<VarnholtLobFileCopier*>(converter);
    const char* text = nullptr;
    int32_t length = 0;
    int status = 0;
    const bool copied = copier->copyValue(record, state, reinterpret_cast<const char*>(source),
                                          sourceLength, nullptr, 0, &text, &length, &status);
    *output = reinterpret_cast<const unsigned char*>(text);
    *outputLength = text != nullptr ? length : 0;
    return copied ? kConverted : kRefused;
  }
  if (kind != kConverterValueFormat) reportInternalError(__FILE__, __LINE__);
  auto* format = static_cast<ValueFormatConverter*>(converter);
  uint32_t consumed = sourceLength > 0 ? static_cast<uint32_t>(sourceLength) : 0;
  uint32_t written = targetCapacity > 0 ? static_cast<uint32_t>(targetCapacity) : 0;
  const ConversionStatus status = format->convert(source, consumed, target, written);
  *output = target;
  // A converter that fills a fixed target may leave the length as it was given.
  *outputLength = written <= static_cast<uint32_t>(targetCapacity) ? static_cast<int32_t>(written)
                                                                   : targetCapacity;
  return status == ConversionOk ? kConverted : kRefused;
}
