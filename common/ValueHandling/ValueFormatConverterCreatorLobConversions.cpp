// Large-object converter choice.
#include "common/ValueHandling/ValueFormatConverterCreatorLobConversions.h"

#include "common/Generic/System/LOBObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/LobConverter.h"
#include "common/ValueHandling/LobValueArchitecture.h"
#include "common/ValueHandling/ValueFormat.h"

// Makes the converter that copies one large object to another, as the core step of the encoding
// bracket. Both formats must have large-object architectures, or it stops; an architecture without
// an object gives null, which createConverter passes on to its caller.
ValueFormatConverter* ValueFormatConverterCreatorLobConversions::createCoreConverter(
    const ValueFormat& source, const ValueFormat& target) {
  const char* file = "ValueFormatConverterCreatorLobConversions";
  auto* sa = dynamic_cast<const LobValueArchitecture*>(source.getArchitecture());
  if (!sa) reportInternalError(file, 85);
  auto* ta = dynamic_cast<const LobValueArchitecture*>(target.getArchitecture());
  if (!ta) reportInternalError(file, 86);
  auto* converter = new LobConverter();
  auto* info = dynamic_cast<LobConversionInfo*>(converter->getConversionInfo());
  if (!info) reportInternalError(file, 90);
  // The converter works on clones, because the formats passed in may be canonical copies that
  // createConverter destroys when it returns.
  LOBObject* from = sa->getLobObject() ? sa->getLobObject()->clone() : nullptr;
  LOBObject* to = ta->getLobObject() ? ta->getLobObject()->clone() : nullptr;
  if (!from || !to) {
    // A large-object format made without an object has nothing to copy from or to.
    delete from;
    delete to;
    delete converter;
    return nullptr;
  }
  info->setUp(from, to, target.isFixedLength());
  return converter;
}
