// Date converter choice inside the locale bracket.
#include "common/ValueHandling/ValueFormatConverterCreatorDateConversions.h"

#include "common/ValueHandling/ValueFormatConversionEnvironment.h"

ValueFormatConverterCreatorDateConversions::ValueFormatConverterCreatorDateConversions(
    ValueFormatConversionEnvironment* environment)
    : ValueFormatConverterCreatorEncodingAwareConversions(environment),
      timeStamp_(environment->getTimeStamp()
                     ? static_cast<TimeStamp*>(environment->getTimeStamp()->clone())
                     : nullptr) {}

ValueFormatConverter* ValueFormatConverterCreatorDateConversions::createCoreConverter(
    const ValueFormat&, const ValueFormat&) {
  return nullptr;
}
