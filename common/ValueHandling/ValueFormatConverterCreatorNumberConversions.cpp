// Number converter choice inside the locale bracket: the creator chain of the number converters.
#include "common/ValueHandling/ValueFormatConverterCreatorNumberConversions.h"

#include "common/ValueHandling/NumberConverterCreators.h"

ValueFormatConverter* ValueFormatConverterCreatorNumberConversions::createCoreConverter(
    const ValueFormat& source, const ValueFormat& target) {
  return createNumberConverter(environment_, source, target);
}
