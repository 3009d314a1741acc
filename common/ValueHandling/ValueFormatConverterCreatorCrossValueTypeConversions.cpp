// Cross-type conversions: raw on either side copies the bytes.
#include "common/ValueHandling/ValueFormatConverterCreatorCrossValueTypeConversions.h"

#include "common/ValueHandling/RawValueArchitecture.h"
#include "common/ValueHandling/ValueCopier.h"
#include "common/ValueHandling/ValueLengthConverter.h"

// Lets bytes cross between value types only if at least one side is raw. A fixed target gets a
// length converter using the raw architecture's rules; a variable one gets a plain copy.
ValueFormatConverter* ValueFormatConverterCreatorCrossValueTypeConversions::createConverter() {
  if (sourceArchitecture_->getValueType() != kValueTypeRaw &&
      targetArchitecture_->getValueType() != kValueTypeRaw) {
    return nullptr;
  }
  if (targetFixed_) return new ValueLengthConverter<RawValueArchitecture>();
  return new ValueCopier();
}
