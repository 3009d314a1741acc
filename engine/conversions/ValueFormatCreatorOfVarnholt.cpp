// Engine data types as value formats, and engine field converters.
#include "engine/conversions/ValueFormatCreatorOfVarnholt.h"

#include <memory>

#include "common/Generic/System/LOBObject.h"
#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/Generic/Utilities/ProcessLocale.h"
#include "engine/conversions/ConversionExceptionHandlerOfVarnholt.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "common/ValueHandling/ValueFormatConverterCreatorAllConversions.h"
#include "common/ValueHandling/ValueFormatCreatorImp.h"
#include "common/ValueHandling/VHDateMaskElement.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmaxlen.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/conversions/vhedate.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/language/vhdte.h"
#include "engine/conversions/VarnholtDateTimePattern.h"
#include "engine/execution/RunContext.h"

// Builds value formats from engine type numbers, descriptors and lengths, and pairs two formats
// into a converter with its failure handler. The type switch here is the base: the field variant
// first works out a length and then comes through it, while edited numerics with digit counts have
// their own builder. The converter functions make a source and a target format, pass both to
// registerConverter and drop them on return. A type without a format gives null, which then leads
// to a null converter and a null handler.
ValueFormat* createValueFormatForDataType(int32_t dataType, const void* descriptor,
                                          uint32_t length, bool fixedFlag) {
  ValueFormatCreatorImp creator;
  EncodingEnum enc = getFieldEncoding(dataType, descriptor);
  uint32_t fixedLength = fixedFlag ? length : 0;
  // Comparing lengths instead of using the flag makes an empty field fixed: length 0 with the flag
  // off gives 0 == 0, while length 10 with the flag off gives 10 == 0 and stays variable.
  bool fixed = length == fixedLength;
  switch (dataType) {
    case 0:
      if (fixed) {
        creator.designateFixedChar(length, enc);
      } else {
        creator.designateVariableChar(length, enc);
      }
      break;
    case 1: creator.designatePlainDecimalUnsigned(length, enc); break;
    case 2: case 4: creator.designatePlainDecimalSeparateSign(length, dataType == 4, enc); break;
    // Types 3 and 5 use sign form 1, types 7 and 18 form 0; the third argument is true where the
    // sign trails. designatePlainDecimalOverpunchedSign in the translator holds the reverse table,
    // so the two must change together.
    case 3: creator.designatePlainDecimalOverpunchedSign(length, 1, false, enc); break;
    case 5: creator.designatePlainDecimalOverpunchedSign(length, 1, true, enc); break;
    case 7: creator.designatePlainDecimalOverpunchedSign(length, 0, true, enc); break;
    case 18: creator.designatePlainDecimalOverpunchedSign(length, 0, false, enc); break;
    case 6: creator.designatePackedDecimal(length, 0); break;
    case 8: case 9: case 13: case 14: {
      // 8 and 14 are signed, 9 and 13 unsigned. The translator answers with 8 or 9, so a 13 or 14
      // does not come back as itself.
      bool isSigned = dataType == 8 || dataType == 14;
      if (!descriptor) {
        creator.designateBinaryInteger(length, isSigned, 0, 0);
      } else if (static_cast<const FieldEncodingDescriptor*>(descriptor)->code == 1) {
        creator.designateBigEndianBinaryInteger(length, isSigned);
      } else {
        // Code 1 marks big-endian data. A descriptor with another code has no integer format, and
        // the caller gets null instead of a wrong byte order.
        return nullptr;
      }
      break;
    }
    case 10: case 11: creator.designateBinaryFloat(length); break;
    case 15: {
      // The descriptor's first word is the engine's date specification; its mask becomes a
      // value-model pattern only for the call (the mask stays the engine's).
      const auto* node = static_cast<const DateFormatNode*>(descriptor);
      if (node == nullptr || node->mask == nullptr || node->mask->elements == nullptr) {
        reportInternalError("ValueFormatCreatorOfVarnholt", 551);
      }
      VarnholtDateTimePattern pattern(node->mask->elements, nullptr);
      // A variable date passes 0 here, not its length, and the encoding is the local one whatever
      // enc says.
      creator.designateCharDate(pattern, fixedLength, getProcessNumericConventions(),
                                vhdtops_get_century_window(), kEncodingLocal);
      // The list must leave the pattern before the pattern is destroyed at the end of this block,
      // since the engine's mask still points to it. It must stay in until designateCharDate has
      // read it.
      pattern.detachList();
      break;
    }
    case 16: {
      std::unique_ptr<EditedNumericFormattingOptions> options(newEditedNumericFormattingOptions());
      // Form 2 is the one the translator maps back to type 16; with another form it would record
      // no type.
      if (fixed) {
        creator.designateFixedEditedNumeric(*options, length, 2, enc);
      } else {
        creator.designateVariableEditedNumeric(*options, length, enc);
      }
      break;
    }
    case 19: creator.designateBit(length); break;
    case 20: creator.designateFixedChar(0, kEncodingDefaultAscii); break;
    case 21: {
      LOBObject* object = nullptr;
      if (descriptor) {
        auto* held = static_cast<LOBObject*>(
            fieldEncodingPointer(static_cast<const FieldEncodingDescriptor*>(descriptor)));
        if (!held) reportInternalError("ValueFormatCreatorOfVarnholt", 551);
        // The format gets a clone, so the object in the field's descriptor stays with its owner.
        // Without a descriptor the format is made with a null object, but a descriptor holding a
        // null pointer is an internal error.
        object = held->clone();
      }
      creator.designateLob(length, fixedLength, object);
      break;
    }
    case 22:
      if (fixed) {
        creator.designateFixedScientificNotation(length, enc);
      } else {
        creator.designateVariableScientificNotation(length, enc);
      }
      break;
    default:
      return nullptr;
  }
  return creator.getValueFormat();
}

ValueFormat* createValueFormatForField(const ValueAttributes* attributes, int32_t recordEnd) {
  if (attributes->hasProcessingFormat != 0) {
    // The field's own type, length and descriptor play no part here; the length is the maximum for
    // type 16.
    return createValueFormatForDataType(16, nullptr,
                                        static_cast<uint32_t>(vh_max_field_length(16)), false);
  }
  const auto dataType = static_cast<int32_t>(attributes->dataType);
  int32_t length = attributes->length;
  const bool fixed = attributes->occurrence == 1;
  // A length has to be found here because createValueFormatForDataType would take a variable field
  // of length 0 as fixed.
  if (!fixed && length == 0) {
    const auto* node = static_cast<const DateFormatNode*>(attributes->format);
    // The type test comes first because the format pointer is a date node just for type 15; for
    // other types its mask must not be read.
    if (dataType == 15 && node != nullptr && node->mask != nullptr) {
      int32_t shortest = 0;
      computeDateMaskLengths(node->mask->elements, getProcessNumericConventions(), &length,
                             &shortest);
    } else if (attributes->occurrence == 2 && attributes->position > 0) {
      // Both ends count: a field at position 71 in a record ending at 80 gets 10.
      length = recordEnd - attributes->position + 1;
    } else {
      length = attributes->declaredLength > 0 ? attributes->declaredLength : 65535;
    }
  }
  // A field that starts past the record's end comes out negative, such as 80 - 85 + 1 = -4. Cast
  // to unsigned that would be 4294967292, so it becomes 0, which then counts as fixed.
  if (length < 0) length = 0;
  return createValueFormatForDataType(dataType, attributes->format, static_cast<uint32_t>(length),
                                      fixed);
}

ValueFormat* createEditedNumericValueFormat(uint32_t length, bool fixed, int32_t digits,
                                            int32_t decimals, const void* descriptor) {
  ValueFormatCreatorImp creator;
  EncodingEnum enc = getFieldEncoding(16, descriptor);
  std::unique_ptr<EditedNumericFormattingOptions> options(newEditedNumericFormattingOptions());
  if (digits == -1) {
    if (fixed) {
      creator.designateFixedEditedNumeric(*options, length, 2, enc);
    } else {
      creator.designateVariableEditedNumeric(*options, length, enc);
    }
  } else {
    uint32_t n = length;
    if (!fixed) {
      int32_t point = getProcessNumericConventions()->decimalPointLength;
      // A variable field's given length is ignored and its size comes from the digits: 7 digits, 2
      // decimals and a one-character decimal point give 7 + 2 + 1 + 1 = 11, and a size ratio of 2
      // for the encoding makes that 22. A fixed field keeps its length.
      double w = digits + decimals + point + 1;
      n = static_cast<uint32_t>(w * CharacterEncodingHelper::getSizeRatio(kEncodingLocal, enc));
    }
    creator.designateEditedNumericWithDigits(*options, n, digits, decimals, 2, enc);
  }
  return creator.getValueFormat();
}

namespace {

// The converter between the two formats and the handler of its failures for the target type,
// both owned by the invocation's object collector; no converter (null) when the pair has none.
void registerConverter(ValueFormatConversionEnvironment* environment, const ValueFormat* source,
                       const ValueFormat* target, int32_t sourceType, int32_t handlerType,
                       ValueFormatConverter** converter, ConversionExceptionHandler** handler) {
  *converter = nullptr;
  *handler = nullptr;
  if (!source || !target) return;
  *converter = createValueFormatConverter(environment, *source, *target);
  // No handler is made without a converter, and both outputs were cleared at the start, so testing
  // the converter is enough for the caller.
  if (!*converter) return;
  ObjectCollector* collector = runcontext_get_object_collector();
  // The converter is handed over before the handler is allocated, so it already has an owner if
  // that allocation throws.
  collector->add(*converter);
  auto* made = new ConversionExceptionHandlerOfVarnholt(sourceType, 0, handlerType);
  collector->add(made);
  *handler = made;
}

}  // namespace

void createFieldConverter(ValueFormatConversionEnvironment* environment, int32_t sourceType,
                          const void* sourceDescriptor, uint32_t sourceLength, bool sourceFixed,
                          int32_t targetType, const void* targetDescriptor, uint32_t targetLength,
                          bool targetFixed, ValueFormatConverter** converter,
                          ConversionExceptionHandler** handler) {
  // Both formats are deleted when this function returns, while the converter lives on in the
  // collector, so a converter must not refer back to them.
  std::unique_ptr<ValueFormat> source(
      createValueFormatForDataType(sourceType, sourceDescriptor, sourceLength, sourceFixed));
  std::unique_ptr<ValueFormat> target(
      createValueFormatForDataType(targetType, targetDescriptor, targetLength, targetFixed));
  registerConverter(environment, source.get(), target.get(), sourceType, targetType, converter,
                    handler);
}

void createEditedNumericToInternalENConverter(ValueFormatConversionEnvironment* environment,
                                              int32_t dataType, const void* descriptor,
                                              uint32_t length, bool fixed, int32_t digits,
                                              int32_t decimals, ValueFormatConverter** converter,
                                              ConversionExceptionHandler** handler) {
  std::unique_ptr<ValueFormat> source(
      createEditedNumericValueFormat(length, fixed, digits, decimals, descriptor));
  ValueFormatCreatorImp creator;
  creator.designateInternalEN(length);
  std::unique_ptr<ValueFormat> target(creator.getValueFormat());
  // dataType reaches the handler and nothing else; it has no influence on either format. The
  // descriptor and digit counts describe the edited-numeric side, and the internal side takes just
  // the length.
  registerConverter(environment, source.get(), target.get(), 16, dataType, converter, handler);
}

void createInternalENToEditedNumericConverter(ValueFormatConversionEnvironment* environment,
                                              int32_t dataType, const void* descriptor,
                                              uint32_t length, bool fixed, int32_t digits,
                                              int32_t decimals, ValueFormatConverter** converter,
                                              ConversionExceptionHandler** handler) {
  ValueFormatCreatorImp creator;
  creator.designateInternalEN(length);
  std::unique_ptr<ValueFormat> source(creator.getValueFormat());
  std::unique_ptr<ValueFormat> target(
      createEditedNumericValueFormat(length, fixed, digits, decimals, descriptor));
  // Although the direction is reversed, the handler still gets 16 as source type and dataType as
  // its own type, as in the opposite conversion.
  registerConverter(environment, source.get(), target.get(), 16, dataType, converter, handler);
}

void createFieldToEditedNumericConverter(ValueFormatConversionEnvironment* environment,
                                         int32_t sourceType, const void* sourceDescriptor,
                                         uint32_t sourceLength, bool sourceFixed,
                                         int32_t handlerType, const void* targetDescriptor,
                                         uint32_t targetLength, bool targetFixed, int32_t digits,
                                         int32_t decimals, ValueFormatConverter** converter,
                                         ConversionExceptionHandler** handler) {
  // The source can be null for a type without a format, and registerConverter then leaves both
  // outputs null. handlerType does not shape the target, which is an edited numeric in each case.
  std::unique_ptr<ValueFormat> source(
      createValueFormatForDataType(sourceType, sourceDescriptor, sourceLength, sourceFixed));
  std::unique_ptr<ValueFormat> target(
      createEditedNumericValueFormat(targetLength, targetFixed, digits, decimals, targetDescriptor));
  registerConverter(environment, source.get(), target.get(), sourceType, handlerType, converter,
                    handler);
}
