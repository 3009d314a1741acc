// Number converter choice inside the locale bracket.
#include "common/ValueHandling/ValueFormatConverterCreatorNumberConversions.h"

ValueFormatConverter* ValueFormatConverterCreatorNumberConversions::createCoreConverter(
    const ValueFormat&, const ValueFormat&) {
  return nullptr;
}
