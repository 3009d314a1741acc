// Number converter choice inside the locale bracket.
//
// The nine decimal forms (unsigned, edited, packed and the six signed zoned forms) convert into
// each other through a digit string; the architectures store their scale and characters into
// the digit decoder and encoder. Pairs with machine numbers, scientific notation, Oracle and the
// engine's internal edited numeric are the direct number creators' and give no converter here.
#include "common/ValueHandling/ValueFormatConverterCreatorNumberConversions.h"

#include <memory>

#include "common/ValueHandling/DigitString.h"
#include "common/ValueHandling/EditedNumericArchitecture.h"
#include "common/ValueHandling/EditedNumericText.h"
#include "common/ValueHandling/PackedDecimalArchitecture.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeLP.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeLS.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeLZ.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeTP.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeTS.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeZD.h"
#include "common/ValueHandling/PlainDecimalArchitectureUnsigned.h"
#include "common/ValueHandling/ThruDigitsNumberConversion.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {

// The decimal form of an architecture; false for numbers without a digit-string form here.
bool decimalFormOf(const ValueArchitecture* a, DecimalForm& form) {
  if (dynamic_cast<const PlainDecimalArchitectureUnsigned*>(a)) form = DecimalForm::AN;
  else if (dynamic_cast<const EditedNumericArchitecture*>(a)) form = DecimalForm::EN;
  else if (dynamic_cast<const PackedDecimalArchitecture*>(a)) form = DecimalForm::PD;
  else if (dynamic_cast<const PlainDecimalArchitectureSignedTypeLS*>(a)) form = DecimalForm::LS;
  else if (dynamic_cast<const PlainDecimalArchitectureSignedTypeLP*>(a)) form = DecimalForm::LP;
  else if (dynamic_cast<const PlainDecimalArchitectureSignedTypeLZ*>(a)) form = DecimalForm::LZ;
  else if (dynamic_cast<const PlainDecimalArchitectureSignedTypeTS*>(a)) form = DecimalForm::TS;
  else if (dynamic_cast<const PlainDecimalArchitectureSignedTypeTP*>(a)) form = DecimalForm::TP;
  else if (dynamic_cast<const PlainDecimalArchitectureSignedTypeZD*>(a)) form = DecimalForm::ZD;
  else return false;
  return true;
}

// The characters and layout of edited-numeric sides.
void setUpEditedNumeric(const ValueFormat& source, const ValueFormat& target,
                        ThruDigitsNumberConverterProperties& properties) {
  if (const auto* en = dynamic_cast<const EditedNumericArchitecture*>(source.getArchitecture())) {
    if (auto* options = dynamic_cast<EditedNumericDecodingOptions*>(properties.getDecoder().getOptions())) {
      const EditedNumericFormattingOptions& chars = en->getOptions();
      options->setCharacters(chars.getDecimalPoint().data(),
                             static_cast<int32_t>(chars.getDecimalPoint().size()),
                             chars.getThousandsSeparator().data(),
                             static_cast<int32_t>(chars.getThousandsSeparator().size()));
    }
  }
  if (const auto* en = dynamic_cast<const EditedNumericArchitecture*>(target.getArchitecture())) {
    if (auto* options = dynamic_cast<EditedNumericEncodingOptions*>(properties.getEncoder().getOptions())) {
      const std::string& point = en->getOptions().getDecimalPoint();
      if (!point.empty()) options->setDecimalCharacterFrom(point.data(), static_cast<int32_t>(point.size()));
      if (en->hasDigits()) {
        options->setFixedLayout(target.getByteLength(), en->getIntegerDigits(),
                                en->getFractionDigits());
      } else if (target.isFixedLength()) {
        options->setFreeLayout(1, target.getByteLength());
      }
    }
  }
}

}  // namespace

ValueFormatConverter* ValueFormatConverterCreatorNumberConversions::createCoreConverter(
    const ValueFormat& source, const ValueFormat& target) {
  DecimalForm from, to;
  if (!decimalFormOf(source.getArchitecture(), from) || !decimalFormOf(target.getArchitecture(), to)) {
    return nullptr;
  }
  ValueFormatConverterImp* converter = newThruDigitsNumberConverter(from, to);
  auto* properties = dynamic_cast<ThruDigitsNumberConverterProperties*>(converter);
  if (!properties) return converter;
  dynamic_cast<const NumberValueArchitecture&>(*source.getArchitecture())
      .setUpDigitDecoder(properties->getDecoder());
  dynamic_cast<const NumberValueArchitecture&>(*target.getArchitecture())
      .setUpDigitEncoder(properties->getEncoder());
  setUpEditedNumeric(source, target, *properties);
  return converter;
}
