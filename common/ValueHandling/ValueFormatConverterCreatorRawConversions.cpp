// Raw converter choice.
#include "common/ValueHandling/ValueFormatConverterCreatorRawConversions.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/DisplayableBase64BinaryRawToRawConversion.h"
#include "common/ValueHandling/DisplayableBase64BinaryRawValueArchitecture.h"
#include "common/ValueHandling/DisplayableHexBinaryRawToRawConversion.h"
#include "common/ValueHandling/DisplayableHexBinaryRawValueArchitecture.h"
#include "common/ValueHandling/RawToDisplayableBase64BinaryRawConversion.h"
#include "common/ValueHandling/RawToDisplayableHexBinaryRawConversion.h"
#include "common/ValueHandling/RawValueArchitecture.h"

// Chooses the converter between raw bytes and their hexadecimal or base64 text from the
// architectures of both sides. The target is looked at first; only for a raw target does the
// source decide, between decoding hexadecimal and decoding base64. A fixed-length target or a pair
// outside these four stops.
ValueFormatConverter* ValueFormatConverterCreatorRawConversions::createConverter() {
  const char* file = "ValueFormatConverterCreatorRawConversions";
  if (targetFixed_) reportInternalError(file, 58);
  if (dynamic_cast<const RawValueArchitecture*>(targetArchitecture_)) {
    if (dynamic_cast<const DisplayableHexBinaryRawValueArchitecture*>(sourceArchitecture_)) {
      return new DisplayableHexBinaryRawToRawConversion();
    }
    if (dynamic_cast<const DisplayableBase64BinaryRawValueArchitecture*>(sourceArchitecture_)) {
      return new DisplayableBase64BinaryRawToRawConversion();
    }
    reportInternalError(file, 99);
  }
  // For a text target the source is not examined, so the caller has to make sure that it is raw.
  if (dynamic_cast<const DisplayableHexBinaryRawValueArchitecture*>(targetArchitecture_)) {
    return new RawToDisplayableHexBinaryRawConversion();
  }
  if (dynamic_cast<const DisplayableBase64BinaryRawValueArchitecture*>(targetArchitecture_)) {
    return new RawToDisplayableBase64BinaryRawConversion();
  }
  reportInternalError(file, 75);
}
