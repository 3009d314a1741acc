// Large-object copies. The new reference text must fit the target's room: a longer one is an
// overflow (258) rather than a write past the target.
#include "common/ValueHandling/LobConverter.h"

#include <cstring>
#include <string>

#include "common/Generic/System/LOBObject.h"

// Turns one reference text into another: the source object is loaded with the given text, the
// target object makes a new reference and copies the content, and the new text becomes the value.
// The info must be a LobConversionInfo whose setUp has run, as both objects are used from the
// first step.
ConversionStatus LobConversionImp::convert(const void* source, std::uint32_t& sourceLength,
                                           void* targetBytes, std::uint32_t& targetLength,
                                           ValueFormatConversionInfo* info) {
  auto* state = static_cast<LobConversionInfo*>(info);
  auto* target = static_cast<unsigned char*>(targetBytes);
  LOBObject* from = state->getSourceObject();
  LOBObject* to = state->getTargetObject();
  from->setReference(static_cast<const char*>(source), sourceLength);
  std::string reference;
  if (!to->makeReference(reference, 0)) return ConversionOk;
  if (reference.size() > targetLength) return ConversionOverflow;
  to->setReference(reference.data(), static_cast<std::uint32_t>(reference.size()));
  ConversionStatus status = ConversionOk;
  std::uint32_t n = 0;
  if (to->copyFrom(from)) {
    n = static_cast<std::uint32_t>(reference.size());
    std::memcpy(target, reference.data(), n);
  } else {
    status = ConversionInvalid;
  }
  // After a failed copy n is still 0, so a fixed target becomes all spaces and a variable one gets
  // length 0.
  if (state->isTargetFixed()) {
    std::memset(target + n, 0x20, targetLength - n);
  } else {
    targetLength = n;
  }
  return status;
}
