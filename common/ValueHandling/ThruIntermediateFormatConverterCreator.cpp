// Conversion through an intermediate format.
#include "common/ValueHandling/ThruIntermediateFormatConverterCreator.h"

#include <memory>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ThruIntermediateFormatConverter.h"
#include "common/ValueHandling/ValueArchitecture.h"
#include "common/ValueHandling/ValueFormatConverterCreatorAllConversions.h"
#include "common/ValueHandling/ValueFormatImp.h"

// Assembles a two-step converter from the configured source and target. The intermediate format
// serves as target of the first step and source of the second, and each step comes from the
// general createValueFormatConverter. Both architectures must be set beforehand; a missing
// intermediate format or step yields null.
ValueFormatConverter* ThruIntermediateFormatConverterCreator::createConverter() {
  if (!sourceArchitecture_) {
    reportInternalError("ValueHandling/implementation/ThruIntermediateFormatConverterCreator", 49);
  }
  if (!targetArchitecture_) {
    reportInternalError("ValueHandling/implementation/ThruIntermediateFormatConverterCreator", 50);
  }
  std::int32_t bufferSize = 64;
  std::unique_ptr<ValueFormat> intermediate(getIntermediateFormat(bufferSize));
  if (!intermediate) return nullptr;
  ValueFormatImp source;
  // The temporary format gets a clone, so the creator's own architecture stays available for
  // another call.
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
  // The first step is owned here until both exist: making the second may fail by raising
  // (a Unicode-services driver that does not load), and the first must not be lost then.
  std::unique_ptr<ValueFormatConverter> first(
      createValueFormatConverter(environment_, source, *intermediate));
  // Checked before the second step is created, so nothing else needs undoing.
  if (!first) return nullptr;
  ValueFormatConverter* second = createValueFormatConverter(environment_, *intermediate, target);
  // Returning here destroys the first step through its unique_ptr.
  if (!second) return nullptr;
  // The intermediate format's byte length becomes the ceiling for buffer growth, while bufferSize
  // is only where the buffer starts.
  return newThruIntermediateFormatConverter(first.release(), intermediate->getByteLength(),
                                            bufferSize, second, createStatusAdjuster());
}
