// ASCII/UTF-16 through the driver's converter; lengths travel in the units of each side.
#include "common/ValueHandling/AsciiUtf16EncodingConverter.h"

#include "common/Generic/Utilities/EncodingConverter.h"

// Runs one conversion through the converter held in the info object, and gives ConversionInvalid
// if none was set up. Lengths arrive in bytes, go to the driver as characters or two-byte units,
// and are turned back into bytes.
ConversionStatus AsciiUtf16EncodingConversionImp::convert(const void* source,
                                                          std::uint32_t& sourceLength,
                                                          void* target,
                                                          std::uint32_t& targetLength,
                                                          ValueFormatConversionInfo* info) {
  auto* state = static_cast<AsciiUtf16EncodingConversionInfo*>(info);
  EncodingConverter* converter = state->getConverter();
  if (!converter) return ConversionInvalid;
  bool toUtf16 = state->isToUtf16();
  std::int32_t sourceUnits = static_cast<std::int32_t>(toUtf16 ? sourceLength : sourceLength / 2);
  std::int32_t room = static_cast<std::int32_t>(toUtf16 ? targetLength / 2 : targetLength);
  // Goes in as the room and comes back as the count of units. For 10 target bytes of UTF-16 the
  // room is 5, and 5 units produced give a length of 10.
  std::int32_t produced = room;
  bool ok = converter->convert(source, sourceUnits, target, &produced);
  std::uint32_t bytes = static_cast<std::uint32_t>(toUtf16 ? 2 * produced : produced);
  if (ok) {
    targetLength = bytes;
    return ConversionOk;
  }
  // A count above the room means the target was too small; targetLength then stays as the caller
  // gave it.
  if (produced > room) return ConversionOverflow;
  targetLength = bytes;
  return ConversionInvalid;
}
