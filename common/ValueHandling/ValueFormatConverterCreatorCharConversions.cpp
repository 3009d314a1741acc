// Character-to-character converter choice.
#include "common/ValueHandling/ValueFormatConverterCreatorCharConversions.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/CharValueArchitecture.h"
#include "common/ValueHandling/NumericStringArchitecture.h"
#include "common/ValueHandling/ValueCopier.h"
#include "common/ValueHandling/ValueFormatImp.h"
#include "common/ValueHandling/ValueLengthConverter.h"

namespace {
// Chooses how text goes from one character format to another. Differing encodings are left to the
// inherited encoding conversion; equal encodings need a copy, with a length adjustment if the
// target is fixed. The checks run from the general to the special, so each one relies on those
// before it having failed.
const char kCharConversionsSource[] = "ValueFormatConverterCreatorCharConversions";
}

ValueFormatConverter* ValueFormatConverterCreatorCharConversions::createConverter() {
  const auto* sa = dynamic_cast<const CharBasedValueArchitecture*>(source_->getArchitecture());
  const auto* ta = dynamic_cast<const CharBasedValueArchitecture*>(target_->getArchitecture());
  bool sourceText = dynamic_cast<const CharValueArchitecture*>(sa) ||
                    dynamic_cast<const NumericStringArchitecture*>(sa);
  bool targetText = dynamic_cast<const CharValueArchitecture*>(ta) ||
                    dynamic_cast<const NumericStringArchitecture*>(ta);
  // This also catches architectures that are null or not char-based, so the dereferences below are
  // reached only with both casts successful.
  if (!sourceText || !targetText) reportInternalError(kCharConversionsSource, 81);
  const CharBasedEncodingInfo& si = *sa->getEncodingInfo();
  const CharBasedEncodingInfo& ti = *ta->getEncodingInfo();
  if (!si.isSameEncoding(ti)) return createEncodingConverter(*source_, *target_);
  if (source_->hasLengthDescriptor() || !target_->isFixedLength()) return new ValueCopier();
  // From here on the encodings are equal, the target is fixed and the source has no length
  // descriptor. A minimum character length of 2 bytes takes this branch; a length of 1 goes on to
  // the byte-wise length converter.
  if (ti.getMinimumCharacterLength() > 1) {
    return wrapFixedLength(new ValueCopier(), si, ti, true);
  }
  if (dynamic_cast<const NumericStringArchitecture*>(sa) ||
      dynamic_cast<const NumericStringArchitecture*>(ta)) {
    reportInternalError(kCharConversionsSource, 122);
  }
  return new ValueLengthConverter<CharValueArchitecture>();
}

EncodingEnum ValueFormatConverterCreatorCharConversions::getCanonicalEncoding() {
  reportInternalError(kCharConversionsSource, 167);
}

ValueFormatConverter* ValueFormatConverterCreatorCharConversions::createCoreConverter(
    const ValueFormat&, const ValueFormat&) {
  reportInternalError(kCharConversionsSource, 185);
}
