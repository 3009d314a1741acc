// Conversion through an intermediate format.
#include "common/ValueHandling/ThruIntermediateFormatConverterCreator.h"

#include <memory>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ThruIntermediateFormatConverter.h"
#include "common/ValueHandling/ValueArchitecture.h"
#include "common/ValueHandling/ValueFormatConverterCreatorAllConversions.h"
#include "common/ValueHandling/ValueFormatImp.h"

ValueFormatConverter* ThruIntermediateFormatConverterCreator::createConverter() {
  if (!sourceArchitecture_) reportInternalError("ThruIntermediateFormatConverterCreator", 49);
  if (!targetArchitecture_) reportInternalError("ThruIntermediateFormatConverterCreator", 50);
  std::uint32_t workingLength = 0;
  std::unique_ptr<ValueFormat> intermediate(createIntermediateFormat(workingLength));
  if (!intermediate) return nullptr;
  ValueFormatImp source;
  source.setArchitecture(static_cast<ValueArchitecture*>(sourceArchitecture_->clone()));
  if (sourceFixed_) {
    source.setFixedLength(sourceLength_, 0);
  } else {
    source.setVariableLength(sourceLength_);
  }
  ValueFormatImp target;
  target.setArchitecture(static_cast<ValueArchitecture*>(targetArchitecture_->clone()));
  if (targetFixed_) {
    target.setFixedLength(targetLength_, 0);
  } else {
    target.setVariableLength(targetLength_);
  }
  ValueFormatConverter* first = createValueFormatConverter(environment_, source, *intermediate);
  if (!first) return nullptr;
  ValueFormatConverter* second = createValueFormatConverter(environment_, *intermediate, target);
  if (!second) {
    delete first;
    return nullptr;
  }
  return new ThruIntermediateFormatConverter(first, intermediate->getByteLength(), workingLength,
                                             second, statusAdjuster());
}
