// The converter choice: dispatch by value type and the decorators.
#include "common/ValueHandling/ValueFormatConverterCreatorAllConversions.h"

#include <memory>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/CharBasedValueArchitecture.h"
#include "common/ValueHandling/LenDescFormatToFixedFormatConverter.h"
#include "common/ValueHandling/LenDescFormatToPlainFormatConverter.h"
#include "common/ValueHandling/NullTerminatedFormatToPlainFormatConverter.h"
#include "common/ValueHandling/PlainFormatToLenDescFormatConverter.h"
#include "common/ValueHandling/PlainFormatToNullTerminatedFormatConverter.h"
#include "common/ValueHandling/ValueCopier.h"
#include "common/ValueHandling/ValueFormatConverterCreatorBitConversions.h"
#include "common/ValueHandling/ValueFormatConverterCreatorCharConversions.h"
#include "common/ValueHandling/ValueFormatConverterCreatorCrossValueTypeConversions.h"
#include "common/ValueHandling/ValueFormatConverterCreatorDateConversions.h"
#include "common/ValueHandling/ValueFormatConverterCreatorLobConversions.h"
#include "common/ValueHandling/ValueFormatConverterCreatorNumberConversions.h"
#include "common/ValueHandling/ValueFormatConverterCreatorRawConversions.h"
#include "common/ValueHandling/ValueFormatImp.h"

namespace {

// Chooses a converter in two stages. The value types of both architectures first pick a
// specialised creator, which makes the converter for the bare values; then decorators are put
// around it for a length descriptor or null terminator on either side. The free function at the
// end clones the caller's formats, hands them to a creator on the stack and returns what it makes.
// Both formats must be set before createConverter runs and before the creator is destroyed. The
// specialised creators borrow these formats or their architectures and live only for one branch.
const char kAllConversionsSource[] = "ValueFormatConverterCreatorAllConversions";

// The converter to wrap, or null when it is a plain copier (the decorator then copies itself).
ValueFormatConverter* innerOf(ValueFormatConverter* converter) {
  // The exact type is compared, so a class derived from ValueCopier would be kept. The copier is
  // deleted here because the decorator gets null in its place; after the call the caller must use
  // only the returned pointer.
  if (converter && typeid(*converter) == typeid(ValueCopier)) {
    delete converter;
    return nullptr;
  }
  return converter;
}

bool isCharBased(const ValueArchitecture* architecture) {
  return dynamic_cast<const CharBasedValueArchitecture*>(architecture) != nullptr;
}

}  // namespace

// A missing format is an internal error even here, so a creator may not be made and dropped
// without a call to setFormats.
ValueFormatConverterCreatorAllConversions::~ValueFormatConverterCreatorAllConversions() {
  if (!source_) reportInternalError(kAllConversionsSource, 111);
  if (!target_) reportInternalError(kAllConversionsSource, 112);
  delete source_;
  delete target_;
}

// The formats held so far are deleted before the new ones are stored, so neither argument may be a
// format this creator already holds.
void ValueFormatConverterCreatorAllConversions::setFormats(ValueFormatImp* source,
                                                           ValueFormatImp* target) {
  delete source_;
  delete target_;
  source_ = source;
  target_ = target;
}

// Null means that the pair has no converter, while an internal error means that a rule of the
// program is broken. The formats stay with the creator; the converter goes to the caller.
ValueFormatConverter* ValueFormatConverterCreatorAllConversions::createConverter() {
  if (!source_) reportInternalError(kAllConversionsSource, 151);
  if (!target_) reportInternalError(kAllConversionsSource, 152);
  const ValueArchitecture* sa = source_->getArchitecture();
  const ValueArchitecture* ta = target_->getArchitecture();
  // A format without an architecture counts as type 0. If both lack one, the switch returns null;
  // if just one does, the types differ and the check in the cross-type branch returns null.
  int sourceType = sa ? sa->getValueType() : 0;
  int targetType = ta ? ta->getValueType() : 0;

  ValueFormatConverter* converter = nullptr;
  if (sourceType != targetType) {
    if (!sa || !ta) return nullptr;
    ValueFormatConverterCreatorCrossValueTypeConversions cross;
    cross.setArchitectures(sa, source_->isFixedLength(), source_->getByteLength(), ta,
                           target_->isFixedLength(), target_->getByteLength());
    converter = cross.createConverter();
  } else {
    switch (sourceType) {
      case 0:
        return nullptr;
      case kValueTypeCharacter: {
        ValueFormatConverterCreatorCharConversions chars(environment_);
        chars.setFormats(*source_, *target_);
        converter = chars.createConverter();
        break;
      }
      case kValueTypeNumber: {
        ValueFormatConverterCreatorNumberConversions numbers(environment_);
        numbers.setFormats(*source_, *target_);
        converter = numbers.createConverter();
        break;
      }
      case kValueTypeDate: {
        // The check must come before the creator is built, because its constructor reads the time
        // stamp through the environment pointer.
        if (!environment_) reportInternalError(kAllConversionsSource, 217);
        ValueFormatConverterCreatorDateConversions dates(environment_);
        dates.setFormats(*source_, *target_);
        converter = dates.createConverter();
        break;
      }
      case kValueTypeBit: {
        ValueFormatConverterCreatorBitConversions bits;
        bits.setArchitectures(sa, source_->isFixedLength(), source_->getBitLength(), ta,
                              target_->isFixedLength(), target_->getBitLength());
        converter = bits.createConverter();
        // Bit, raw and large-object pairs of equal type are expected to have a converter, so null
        // is an internal error here. Character, number and date creators may return null, which is
        // passed on below.
        if (!converter) reportInternalError(kAllConversionsSource, 252);
        break;
      }
      case kValueTypeRaw: {
        ValueFormatConverterCreatorRawConversions raw;
        // The terminator is no part of the raw data: a null-terminated format of 11 bytes counts
        // as 10. The decorators added below deal with the terminator itself.
        std::uint32_t sourceLength =
            source_->getByteLength() - (ValueFormat::isNullTerminated(*source_) ? 1 : 0);
        std::uint32_t targetLength =
            target_->getByteLength() - (ValueFormat::isNullTerminated(*target_) ? 1 : 0);
        raw.setArchitectures(sa, source_->isFixedLength(), sourceLength, ta,
                             target_->isFixedLength(), targetLength);
        converter = raw.createConverter();
        if (!converter) reportInternalError(kAllConversionsSource, 266);
        break;
      }
      case kValueTypeLargeObject: {
        if (!environment_) reportInternalError(kAllConversionsSource, 273);
        ValueFormatConverterCreatorLobConversions lobs(environment_);
        lobs.setFormats(*source_, *target_);
        converter = lobs.createConverter();
        if (!converter) reportInternalError(kAllConversionsSource, 278);
        break;
      }
      default:
        reportInternalError(kAllConversionsSource, 285);
    }
  }
  if (!converter) return nullptr;

  // The source decorator goes on first and so ends up inside the target's. A length descriptor
  // takes precedence: a format that has one gets no terminator decorator, even if it is
  // null-terminated.
  if (source_->hasLengthDescriptor()) {
    // The fixed-format decorator is used only when the target has a fixed length and both sides
    // are char-based; other targets get the plain one.
    if (!target_->isFixedLength() || !isCharBased(sa) || !isCharBased(ta)) {
      converter = new LenDescFormatToPlainFormatConverter(innerOf(converter));
    } else {
      converter = new LenDescFormatToFixedFormatConverter(innerOf(converter));
    }
  } else if (ValueFormat::isNullTerminated(*source_)) {
    converter = new NullTerminatedFormatToPlainFormatConverter(innerOf(converter));
  }
  // For a source with a descriptor, a null-terminated target and a plain copier, the result is the
  // terminator decorator around the descriptor decorator, which holds null. innerOf drops nothing
  // on this second pass, because the converter is by then a decorator and no longer a ValueCopier.
  if (target_->hasLengthDescriptor()) {
    converter = new PlainFormatToLenDescFormatConverter(innerOf(converter));
  } else if (ValueFormat::isNullTerminated(*target_)) {
    converter = new PlainFormatToNullTerminatedFormatConverter(innerOf(converter));
  }
  return converter;
}

ValueFormatConverter* createValueFormatConverter(ValueFormatConversionEnvironment* environment,
                                                 const ValueFormat& source,
                                                 const ValueFormat& target) {
  // Clones are needed because the creator deletes its formats when this function returns, while
  // the arguments stay with the caller. A format that is not a ValueFormatImp is an internal
  // error.
  auto* sourceCopy = dynamic_cast<ValueFormatImp*>(static_cast<ValueFormat*>(source.clone()));
  if (!sourceCopy) reportInternalError(kAllConversionsSource, 134);
  auto* targetCopy = dynamic_cast<ValueFormatImp*>(static_cast<ValueFormat*>(target.clone()));
  if (!targetCopy) reportInternalError(kAllConversionsSource, 136);
  ValueFormatConverterCreatorAllConversions creator(environment);
  creator.setFormats(sourceCopy, targetCopy);
  return creator.createConverter();
}
