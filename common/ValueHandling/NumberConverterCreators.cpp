// The number converter creators and their chain; see NumberConverterCreators.h.
#include "common/ValueHandling/NumberConverterCreators.h"

#include <cstring>
#include <memory>
#include <string>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/Generic/Utilities/ProcessLocale.h"
#include "common/ValueHandling/BinaryFloatArchitecture.h"
#include "common/ValueHandling/BinaryFloatConversion.h"
#include "common/ValueHandling/BinaryIntegerConversion.h"
#include "common/ValueHandling/BuiltInCTypeConversion.h"
#include "common/ValueHandling/DesignatedTargetFormatBuiltInConverterCreator.h"
#include "common/ValueHandling/DecimalScientificNotationArchitecture.h"
#include "common/ValueHandling/EditedNumericArchitecture.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/EditedNumericTargetConversion.h"
#include "common/ValueHandling/IntArchitecture.h"
#include "common/ValueHandling/OracleNumberArchitecture.h"
#include "common/ValueHandling/OracleNumberConversion.h"
#include "common/ValueHandling/PackedDecimalArchitecture.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeLP.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeLS.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeLZ.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeTP.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeTS.h"
#include "common/ValueHandling/PlainDecimalArchitectureSignedTypeZD.h"
#include "common/ValueHandling/PlainDecimalArchitectureUnsigned.h"
#include "common/ValueHandling/PlainDecimalTargetConversion.h"
#include "common/ValueHandling/ScientificNotationConversion.h"
#include "common/ValueHandling/ThruDigitsNumberConversion.h"
#include "common/ValueHandling/UIntArchitecture.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreatorImp.h"
#include "common/ValueHandling/ValueFormatImp.h"
#include "common/ValueHandling/VarnholtInternalENArchitecture.h"
#include "common/ValueHandling/VarnholtInternalENConversion.h"

namespace {

// Accepts T and classes derived from it. A null architecture gives null, so callers can test for
// class and presence in one step.
template <class T>
const T* as(const ValueArchitecture* architecture) {
  return dynamic_cast<const T*>(architecture);
}

// Accepts T itself but no derived class, unlike as<T>. The null test must come first, because
// typeid of a dereferenced null pointer throws.
template <class T>
bool isExactly(const ValueArchitecture* architecture) {
  return architecture != nullptr && typeid(*architecture) == typeid(T);
}

// True when the edited numeric's decimal point and separator are the process locale's.
bool usesProcessFormatting(const EditedNumericArchitecture& architecture) {
  const LocaleConventions* process = getProcessNumericConventions();
  const EditedNumericFormattingOptions& options = architecture.getOptions();
  // The locale's texts are built from pointer and length, so an empty separator matches only an
  // empty one. Both characters must agree, since the converters guarded by this test do not take
  // them from the architecture.
  return options.getDecimalPoint() ==
             std::string(process->decimalPoint, static_cast<size_t>(process->decimalPointLength)) &&
         options.getThousandsSeparator() ==
             std::string(process->thousandsSeparator,
                         static_cast<size_t>(process->thousandsSeparatorLength));
}

// What the formats put into a new direct converter before the architectures' own hooks (which
// may wrap it for byte order and so hide its options).
void configureDirectConverter(ValueFormatConverter* converter, const ValueArchitecture* source,
                              const ValueArchitecture* target, bool targetFixed,
                              uint32_t targetLength) {
  // A converter without the common base has no options to fill and is left as it is.
  auto* imp = dynamic_cast<ValueFormatConverterImp*>(converter);
  if (imp == nullptr) return;
  ValueFormatConversionInfo* info = imp->getConversionInfo();
  if (const auto* edited = as<EditedNumericArchitecture>(source)) {
    if (auto* options = dynamic_cast<EditedNumericDecodingOptions*>(imp->getDecodingOptions())) {
      edited->fillDecodingOptions(*options);
    }
  }
  if (const auto* binary = as<BinaryIntegerArchitecture>(source)) {
    // The type of the conversion info tells which family of converter was built: one for the C
    // integer sizes, one for other lengths. Both need the scale to place the decimal point in the
    // text.
    if (auto* c = dynamic_cast<BuiltInCIntegerTypeToEditedNumericConversionInfo*>(info)) {
      c->scale = binary->getScale();
    } else if (auto* b = dynamic_cast<BinaryIntegerToEditedNumericConversionInfo*>(info)) {
      b->scale = binary->getScale();
    }
  }
  if (const auto* edited = as<EditedNumericArchitecture>(target)) {
    if (auto* options = dynamic_cast<EditedNumericEncodingOptions*>(imp->getEncodingOptions())) {
      edited->fillEncodingOptions(targetFixed, targetLength, *options);
    }
  }
  if (const auto* binary = as<BinaryIntegerArchitecture>(target)) {
    // Matches only the wrapper made for a target with a precision. It gets the real scale and
    // precision here, whereas the converter inside it was built for a target with both set to 0.
    if (auto* ps = dynamic_cast<EditedNumericToBinaryIntegerWithPSConversionInfo*>(info)) {
      ps->scale = binary->getScale();
      ps->precision = binary->getPrecision();
    }
  }
}

// Calls make<T>() with the built-in integer type of an exact Int/UInt class and length.
template <template <class> class Converter>
ValueFormatConverter* builtInIntegerConverter(const ValueArchitecture* architecture,
                                              uint32_t length) {
  if (isExactly<IntArchitecture>(architecture)) {
    switch (length) {
      case 1: return new Converter<int8_t>();
      case 2: return new Converter<int16_t>();
      case 4: return new Converter<int32_t>();
      case 8: return new Converter<int64_t>();
    }
  } else if (isExactly<UIntArchitecture>(architecture)) {
    switch (length) {
      case 1: return new Converter<uint8_t>();
      case 2: return new Converter<uint16_t>();
      case 4: return new Converter<uint32_t>();
      case 8: return new Converter<uint64_t>();
    }
  }
  // Reached for lengths such as 3 or 16 and for classes merely derived from the two. Callers
  // either return this null or go on to a converter for general lengths.
  return nullptr;
}

// Widens a small integer to 64 bits and encodes that, keeping its signedness: int16_t goes through
// int64_t, uint16_t through uint64_t. One encoder per signedness thus serves the 1, 2 and 4 byte
// sources.
template <class Decoder>
using IntegerToOracle = GenericNumberThruCLongConverter<
    BuiltInCIntegerDecoderProducingCLong<Decoder>,
    BuiltInCLongToOracleNumberConversionImp<std::conditional_t<std::is_signed_v<Decoder>, int64_t,
                                                               uint64_t>>>;

// The decimal form of an architecture of one of the nine classes.
bool decimalFormOf(const ValueArchitecture* architecture, DecimalForm& form) {
  // Compares exact classes, so a derived architecture has no form here. On false, form is left
  // unset and must not be read.
  if (architecture == nullptr) return false;
  const std::type_info& type = typeid(*architecture);
  if (type == typeid(PlainDecimalArchitectureUnsigned)) form = DecimalForm::AN;
  else if (type == typeid(EditedNumericArchitecture)) form = DecimalForm::EN;
  else if (type == typeid(PackedDecimalArchitecture)) form = DecimalForm::PD;
  else if (type == typeid(PlainDecimalArchitectureSignedTypeLS)) form = DecimalForm::LS;
  else if (type == typeid(PlainDecimalArchitectureSignedTypeLP)) form = DecimalForm::LP;
  else if (type == typeid(PlainDecimalArchitectureSignedTypeLZ)) form = DecimalForm::LZ;
  else if (type == typeid(PlainDecimalArchitectureSignedTypeTS)) form = DecimalForm::TS;
  else if (type == typeid(PlainDecimalArchitectureSignedTypeTP)) form = DecimalForm::TP;
  else if (type == typeid(PlainDecimalArchitectureSignedTypeZD)) form = DecimalForm::ZD;
  else return false;
  return true;
}

}  // namespace

// Frame shared by the direct creators: the subclass picks the converter in createDirectConverter,
// then the formats and both architectures configure it. Null means that no direct converter serves
// the pair, and createNumberConverter then tries its next route. Both architectures must have been
// set.
ValueFormatConverter* DirectConverterCreator::createConverter() {
  if (sourceArchitecture_ == nullptr) {
    reportInternalError("ValueHandling/implementation/DirectConverterCreator", 45);
  }
  if (targetArchitecture_ == nullptr) {
    reportInternalError("ValueHandling/implementation/DirectConverterCreator", 46);
  }
  ValueFormatConverter* converter = createDirectConverter();
  if (converter == nullptr) return nullptr;
  configureDirectConverter(converter, sourceArchitecture_, targetArchitecture_, targetFixed_,
                           targetLength_);
  // The source sets up reading and the target sets up writing, each with its own fixed flag and
  // length.
  sourceArchitecture_->configureDecoding(converter, sourceFixed_, sourceLength_);
  targetArchitecture_->configureEncoding(converter, targetFixed_, targetLength_);
  return converter;
}

// Asks for a converter between two C types, identified by exact class and length. Null is an
// ordinary answer, after which the calling creator tries its own converters. No configuration
// happens here; createConverter does it once for whichever converter is returned.
ValueFormatConverter* DirectConverterCreator::createBuiltInCTypesConverter() {
  if (sourceArchitecture_ == nullptr) {
    reportInternalError("ValueHandling/implementation/DirectConverterCreator", 78);
  }
  if (targetArchitecture_ == nullptr) {
    reportInternalError("ValueHandling/implementation/DirectConverterCreator", 79);
  }
  // A C type has one size, so a variable-length value on either side cannot be one.
  if (!sourceFixed_ || !targetFixed_) return nullptr;
  // The type_info objects exist until the program ends, so passing their addresses is fine even
  // though the architectures are only borrowed.
  BuiltInCTypesConverterCreator creator(&typeid(*sourceArchitecture_), sourceLength_,
                                        &typeid(*targetArchitecture_), targetLength_);
  return creator.createConverter();
}

// Chooses in two steps: the target's class and length select a creator for one C type, and that
// creator then looks at the source. An integer target of length 2, for example, selects the
// creator for short.
ValueFormatConverter* BuiltInCTypesConverterCreator::createConverter() {
  if (sourceType_ == nullptr) {
    reportInternalError("ValueHandling/implementation/BuiltInCTypesConverterCreator", 73);
  }
  if (targetType_ == nullptr) {
    reportInternalError("ValueHandling/implementation/BuiltInCTypesConverterCreator", 74);
  }
  std::unique_ptr<DesignatedTargetFormatBuiltInConverterCreator> creator;
  const std::type_info& target = *targetType_;
  // Compared by exact class, so a derived architecture finds no creator. The same goes for a
  // length without a C type, such as a float of 10 bytes.
  if (target == typeid(BinaryFloatArchitecture)) {
    if (targetLength_ == 4) creator = std::make_unique<BuiltInCTypeToBuiltInCFloatConverterCreator>();
    if (targetLength_ == 8) creator = std::make_unique<BuiltInCTypeToBuiltInCDoubleConverterCreator>();
  } else if (target == typeid(IntArchitecture)) {
    switch (targetLength_) {
      case 1: creator = std::make_unique<BuiltInCTypeToBuiltInCCharConverterCreator>(); break;
      case 2: creator = std::make_unique<BuiltInCTypeToBuiltInCShortConverterCreator>(); break;
      case 4: creator = std::make_unique<BuiltInCTypeToBuiltInCIntConverterCreator>(); break;
      case 8: creator = std::make_unique<BuiltInCTypeToBuiltInCLongConverterCreator>(); break;
    }
  } else if (target == typeid(UIntArchitecture)) {
    switch (targetLength_) {
      case 1: creator = std::make_unique<BuiltInCTypeToBuiltInCUnsignedCharConverterCreator>(); break;
      case 2: creator = std::make_unique<BuiltInCTypeToBuiltInCUnsignedShortConverterCreator>(); break;
      case 4: creator = std::make_unique<BuiltInCTypeToBuiltInCUnsignedIntConverterCreator>(); break;
      case 8: creator = std::make_unique<BuiltInCTypeToBuiltInCUnsignedLongConverterCreator>(); break;
    }
  }
  if (creator == nullptr) return nullptr;
  // The target type is fixed by the creator's class, so only the source has to be passed on.
  creator->setSource(sourceType_, sourceLength_);
  return creator->createConverter();
}

// Serves binary integer targets by trying, in order, the route for a declared precision, the C
// type pairs, and then converters chosen by the source's class. The target must have a fixed
// length. Null sends the caller on to the digit and text routes.
ValueFormatConverter* BinaryIntegerTargetConverterCreator::createDirectConverter() {
  const auto* target = as<BinaryIntegerArchitecture>(targetArchitecture_);
  if (target == nullptr) {
    reportInternalError("ValueHandling/implementation/BinaryIntegerTargetConverterCreator", 63);
  }
  if (!targetFixed_) {
    reportInternalError("ValueHandling/implementation/BinaryIntegerTargetConverterCreator", 64);
  }
  // A target with a precision is reached in two layers: a converter to a plain integer of the same
  // length, and a wrapper that handles scale and precision. Only edited text sources have such a
  // wrapper; others get null.
  if (target->getPrecision() >= 1) {
    if (as<EditedNumericArchitecture>(sourceArchitecture_) == nullptr) return nullptr;
    // Scale and precision are cleared on a clone, as the architecture itself belongs to the format
    // and is still needed to configure the wrapper.
    std::unique_ptr<BinaryIntegerArchitecture> plain(
        dynamic_cast<BinaryIntegerArchitecture*>(target->clone()));
    plain->setScale(0);
    // Precision 0 also ends the recursion: the inner creator skips this branch and picks an
    // ordinary converter.
    plain->setPrecision(0);
    BinaryIntegerTargetConverterCreator inner;
    inner.setArchitectures(sourceArchitecture_, sourceFixed_, sourceLength_, plain.get(),
                           targetFixed_, targetLength_);
    // The full createConverter is used, not createDirectConverter, so that the inner converter
    // gets the source's decoding options and both hooks as well.
    ValueFormatConverter* converter = inner.createConverter();
    if (converter == nullptr) {
      reportInternalError("ValueHandling/implementation/BinaryIntegerTargetConverterCreator", 87);
    }
    return new EditedNumericToBinaryIntegerWithPSConverter(converter);
  }
  // Tried first, so the branches below only see pairs for which there was no C type converter.
  if (ValueFormatConverter* builtIn = createBuiltInCTypesConverter()) return builtIn;
  const ValueArchitecture* source = sourceArchitecture_;
  // Both flags are false for a class merely derived from the two, and the branches below then end
  // in null.
  const bool signedTarget = isExactly<IntArchitecture>(target);
  const bool unsignedTarget = isExactly<UIntArchitecture>(target);
  if (as<EditedNumericArchitecture>(source) != nullptr) {
    // Lengths 1, 2, 4 and 8 are served by a C type; others, such as 3 bytes, need the general
    // converters below, which are told apart by signedness.
    if (ValueFormatConverter* c =
            builtInIntegerConverter<EditedNumericToBuiltInCIntegerTypeConverter>(target,
                                                                                 targetLength_)) {
      return c;
    }
    if (signedTarget) return new EditedNumericToBinaryIntegerConverter<SignedBinaryIntegerKind>();
    if (unsignedTarget) {
      return new EditedNumericToBinaryIntegerConverter<UnsignedBinaryIntegerKind>();
    }
    return nullptr;
  }
  if (as<BinaryFloatArchitecture>(source) != nullptr) {
    // These converters write exactly 8 bytes and read a float or a double. Other sizes get null.
    if (targetLength_ != 8 || (sourceLength_ != 4 && sourceLength_ != 8)) return nullptr;
    if (signedTarget) {
      if (sourceLength_ == 4) {
        return new BuiltInCFloatTypeToBinaryIntegerOf8BytesConverter<float, SignedBinaryIntegerKind>();
      }
      return new BuiltInCFloatTypeToBinaryIntegerOf8BytesConverter<double, SignedBinaryIntegerKind>();
    }
    if (unsignedTarget) {
      if (sourceLength_ == 4) {
        return new BuiltInCFloatTypeToBinaryIntegerOf8BytesConverter<float, UnsignedBinaryIntegerKind>();
      }
      return new BuiltInCFloatTypeToBinaryIntegerOf8BytesConverter<double, UnsignedBinaryIntegerKind>();
    }
    return nullptr;
  }
  // Integers that are not a C type pair, for instance 3 bytes to 8. Signedness of source and
  // target selects one of four converters; the lengths are not part of the type.
  if (as<BinaryIntegerArchitecture>(source) != nullptr) {
    const bool signedSource = isExactly<IntArchitecture>(source);
    const bool unsignedSource = isExactly<UIntArchitecture>(source);
    if (signedSource && signedTarget) {
      return new BinaryIntegerConverter<SignedBinaryIntegerKind, SignedBinaryIntegerKind>();
    }
    if (signedSource && unsignedTarget) {
      return new BinaryIntegerConverter<SignedBinaryIntegerKind, UnsignedBinaryIntegerKind>();
    }
    if (unsignedSource && signedTarget) {
      return new BinaryIntegerConverter<UnsignedBinaryIntegerKind, SignedBinaryIntegerKind>();
    }
    if (unsignedSource && unsignedTarget) {
      return new BinaryIntegerConverter<UnsignedBinaryIntegerKind, UnsignedBinaryIntegerKind>();
    }
    return nullptr;
  }
  if (as<OracleNumberArchitecture>(source) != nullptr) {
    // There is no general-length converter from this source, so a target of 3 bytes gets null.
    return builtInIntegerConverter<OracleVarNumberToBuiltInCIntegerTypeConverter>(target,
                                                                                  targetLength_);
  }
  return nullptr;
}

// Serves binary float targets in the same order as the integer creator: C type pairs first, then
// the source's class. The target must have a fixed length.
ValueFormatConverter* BinaryFloatTargetConverterCreator::createDirectConverter() {
  if (as<BinaryFloatArchitecture>(targetArchitecture_) == nullptr) {
    reportInternalError("ValueHandling/implementation/BinaryFloatTargetConverterCreator", 54);
  }
  if (!targetFixed_) {
    reportInternalError("ValueHandling/implementation/BinaryFloatTargetConverterCreator", 55);
  }
  if (ValueFormatConverter* builtIn = createBuiltInCTypesConverter()) return builtIn;
  const ValueArchitecture* source = sourceArchitecture_;
  // The converters for text and Oracle sources write a C float or double, so those branches insist
  // on the class itself.
  const bool exactTarget = isExactly<BinaryFloatArchitecture>(targetArchitecture_);
  if (as<EditedNumericArchitecture>(source) != nullptr) {
    if (!exactTarget) return nullptr;
    if (targetLength_ == 4) return new EditedNumericToBuiltInCFloatTypeConverter<float>();
    if (targetLength_ == 8) return new EditedNumericToBuiltInCFloatTypeConverter<double>();
    return nullptr;
  }
  if (as<BinaryFloatArchitecture>(source) != nullptr) {
    // A float pair the built-in types did not serve: a variable-length or odd-sized side.
    return nullptr;
  }
  if (as<BinaryIntegerArchitecture>(source) != nullptr) {
    // Wider integers are left to the later routes.
    if (sourceLength_ > 8) return nullptr;
    // Only the signedness of the integer is part of the converter's type; its length may be any up
    // to 8, such as 3.
    if (isExactly<IntArchitecture>(source)) {
      return new BinaryIntegerToFloatConverter<SignedBinaryIntegerKind>();
    }
    if (isExactly<UIntArchitecture>(source)) {
      return new BinaryIntegerToFloatConverter<UnsignedBinaryIntegerKind>();
    }
    return nullptr;
  }
  if (as<OracleNumberArchitecture>(source) != nullptr) {
    if (!exactTarget) return nullptr;
    // Lengths other than 4 and 8 fall through to the null at the end.
    if (targetLength_ == 4) return new OracleVarNumberToBuiltInCFloatTypeConverter<float>();
    if (targetLength_ == 8) return new OracleVarNumberToBuiltInCFloatTypeConverter<double>();
  }
  return nullptr;
}

// Serves edited text targets from floats, integers, Oracle numbers and one internal format. The C
// type pairs are not tried, because text is none of them. Options such as the target's length and
// the source's scale are not set here but by configureDirectConverter afterwards.
ValueFormatConverter* EditedNumericTargetConverterCreator::createDirectConverter() {
  const auto* target = as<EditedNumericArchitecture>(targetArchitecture_);
  if (target == nullptr) {
    reportInternalError("ValueHandling/implementation/EditedNumericTargetConverterCreator", 63);
  }
  const ValueArchitecture* source = sourceArchitecture_;
  if (source == nullptr) return nullptr;
  if (as<BinaryFloatArchitecture>(source) != nullptr) {
    if (!isExactly<BinaryFloatArchitecture>(source)) return nullptr;
    if (sourceLength_ == 4) return new BuiltInCFloatTypeToEditedNumericConverter<float>();
    if (sourceLength_ == 8) return new BuiltInCFloatTypeToEditedNumericConverter<double>();
    return nullptr;
  }
  // Scale 0 passes at any length. Scale 2 on 4 bytes passes too, while scale -1, or scale 2 on 16
  // bytes, gives null below.
  if (const auto* binary = as<BinaryIntegerArchitecture>(source)) {
    // A scale the members cannot apply (negative, or on more than 8 bytes): no direct converter.
    if (binary->getScale() != 0 && (binary->getScale() < 1 || sourceLength_ > 8)) return nullptr;
    // The same split as for integer targets: a C type for 1, 2, 4 and 8 bytes, otherwise a general
    // converter by signedness. Either one receives the scale later through its conversion info.
    if (ValueFormatConverter* c =
            builtInIntegerConverter<BuiltInCIntegerTypeToEditedNumericConverter>(source,
                                                                                 sourceLength_)) {
      return c;
    }
    if (isExactly<IntArchitecture>(source)) {
      return new BinaryIntegerToEditedNumericConverter<SignedBinaryIntegerKind>();
    }
    if (isExactly<UIntArchitecture>(source)) {
      return new BinaryIntegerToEditedNumericConverter<UnsignedBinaryIntegerKind>();
    }
    return nullptr;
  }
  // Null on differing conventions is not a failure; it lets createNumberConverter go on to its
  // later routes.
  if (as<OracleNumberArchitecture>(source) != nullptr) {
    // The Oracle text is written with the process decimal point only.
    if (!usesProcessFormatting(*target)) return nullptr;
    return new OracleVarNumToEditedNumericConverter<AlignmentType::Right>();
  }
  if (as<VarnholtInternalENArchitecture>(source) != nullptr) {
    return new VarnholtInternalENToEditedNumericConverter();
  }
  return nullptr;
}

// Has direct converters only for integers of 1, 2, 4 or 8 bytes. Decimal sources get null and are
// picked up by the digit route.
ValueFormatConverter* PlainDecimalANTargetConverterCreator::createDirectConverter() {
  if (as<PlainDecimalArchitectureUnsigned>(targetArchitecture_) == nullptr) {
    reportInternalError("ValueHandling/implementation/PlainDecimalANTargetConverterCreator", 48);
  }
  if (as<BinaryIntegerArchitecture>(sourceArchitecture_) == nullptr) return nullptr;
  return builtInIntegerConverter<BuiltInCIntegerTypeToDecimalANConverter>(sourceArchitecture_,
                                                                          sourceLength_);
}

// Like the creator for unsigned decimals, with float and double sources added. For a source length
// of neither 4 nor 8, the float branch returns null.
ValueFormatConverter* PlainDecimalLSTargetConverterCreator::createDirectConverter() {
  if (as<PlainDecimalArchitectureSignedTypeLS>(targetArchitecture_) == nullptr) {
    reportInternalError("ValueHandling/implementation/PlainDecimalLSTargetConverterCreator", 50);
  }
  const ValueArchitecture* source = sourceArchitecture_;
  if (source == nullptr) return nullptr;
  if (as<BinaryFloatArchitecture>(source) != nullptr) {
    if (!isExactly<BinaryFloatArchitecture>(source)) return nullptr;
    if (sourceLength_ == 4) return new BuiltInCFloatTypeToDecimalLSConverter<float>();
    if (sourceLength_ == 8) return new BuiltInCFloatTypeToDecimalLSConverter<double>();
    return nullptr;
  }
  if (as<BinaryIntegerArchitecture>(source) != nullptr) {
    return builtInIntegerConverter<BuiltInCIntegerTypeToDecimalLSConverter>(source,
                                                                           sourceLength_);
  }
  return nullptr;
}

// Serves Oracle number targets from text, integers and floats. A source that is null or not a
// number architecture is a broken precondition and is reported, while a number without a direct
// converter just gives null.
ValueFormatConverter* OracleNumberTargetConverterCreator::createDirectConverter() {
  if (as<OracleNumberArchitecture>(targetArchitecture_) == nullptr) {
    reportInternalError("ValueHandling/implementation/OracleNumberTargetConverterCreator", 62);
  }
  const ValueArchitecture* source = sourceArchitecture_;
  if (as<NumberValueArchitecture>(source) == nullptr) {
    reportInternalError("ValueHandling/implementation/OracleNumberTargetConverterCreator", 63);
  }
  // This guard mirrors the one for Oracle sources written as text: with a different point or
  // separator the direct converter is not used.
  if (const auto* edited = as<EditedNumericArchitecture>(source)) {
    // The text is read with the process characters only.
    if (!usesProcessFormatting(*edited)) return nullptr;
    return new EditedNumericToOracleNumberConverter();
  }
  if (as<BinaryIntegerArchitecture>(source) != nullptr) {
    // Classes derived from IntArchitecture are accepted too, in contrast to
    // builtInIntegerConverter. The same holds for the unsigned branch.
    if (isExactly<IntArchitecture>(source) || as<IntArchitecture>(source) != nullptr) {
      switch (sourceLength_) {
        case 1: return new IntegerToOracle<int8_t>();
        case 2: return new IntegerToOracle<int16_t>();
        case 4: return new IntegerToOracle<int32_t>();
        // Already 64 bits wide, so no widening step is needed.
        case 8: return new BuiltInCLongToOracleNumberConverter<int64_t>();
      }
      return nullptr;
    }
    if (as<UIntArchitecture>(source) != nullptr) {
      switch (sourceLength_) {
        case 1: return new IntegerToOracle<uint8_t>();
        case 2: return new IntegerToOracle<uint16_t>();
        case 4: return new IntegerToOracle<uint32_t>();
        case 8: return new BuiltInCLongToOracleNumberConverter<uint64_t>();
      }
    }
    return nullptr;
  }
  // Floats must be of the exact class; a derived one, or a length other than 4 or 8, ends in null.
  if (isExactly<BinaryFloatArchitecture>(source)) {
    if (sourceLength_ == 4) return new BuiltInCFloatTypeToOracleNumberConverter<float>();
    if (sourceLength_ == 8) return new BuiltInCFloatTypeToOracleNumberConverter<double>();
  }
  return nullptr;
}

// The one direct source is edited text that uses the process conventions. Other sources get null
// and are left to the later routes.
ValueFormatConverter* VarnholtInternalENTargetConverterCreator::createDirectConverter() {
  if (as<VarnholtInternalENArchitecture>(targetArchitecture_) == nullptr) {
    reportInternalError("ValueHandling/implementation/VarnholtInternalENTargetConverterCreator",
                        49);
  }
  const auto* edited = as<EditedNumericArchitecture>(sourceArchitecture_);
  if (edited == nullptr || !usesProcessFormatting(*edited)) return nullptr;
  return new EditedNumericToVarnholtInternalENConverter();
}

// Serves scientific notation targets from edited text, float and double. The length options are
// filled here, before createConverter goes on to the general configuration and the hooks.
ValueFormatConverter* ScientificNotationTargetConverterCreator::createDirectConverter() {
  if (as<DecimalScientificNotationArchitecture>(targetArchitecture_) == nullptr) {
    reportInternalError("ValueHandling/implementation/ScientificNotationTargetConverterCreator",
                        50);
  }
  const ValueArchitecture* source = sourceArchitecture_;
  ValueFormatConverterImp* converter = nullptr;
  if (as<EditedNumericArchitecture>(source) != nullptr) {
    converter = new EditedNumericToScientificNotationConverter();
  } else if (isExactly<BinaryFloatArchitecture>(source)) {
    // For other float lengths neither line applies and converter stays null.
    if (sourceLength_ == 4) converter = new BuiltInCFloatTypeToScientificNotationConverter<float>();
    if (sourceLength_ == 8) converter = new BuiltInCFloatTypeToScientificNotationConverter<double>();
  }
  if (converter == nullptr) return nullptr;
  auto* options = dynamic_cast<VariableLengthValueEncodingOptions*>(converter->getConversionInfo());
  // Without this, a converter for a fixed target would not learn from here that the length is
  // binding. A converter with another kind of info is skipped.
  if (options != nullptr) {
    options->fixedLength = targetFixed_;
    options->length = targetLength_;
  }
  return converter;
}

// Joins a digit decoder for the source with a digit encoder for the target. Each side may be one
// of nine decimal classes, which makes 81 pairs without a direct converter for each. Binary
// integers and floats are not among them and get null.
ValueFormatConverter* ThruDigitsNumberConverterCreator::createConverter() {
  DecimalForm sourceForm, targetForm;
  // The target's form is only looked up once the source's is known; past this test both are set.
  if (!decimalFormOf(sourceArchitecture_, sourceForm) ||
      !decimalFormOf(targetArchitecture_, targetForm)) {
    return nullptr;
  }
  ValueFormatConverterImp* converter = newThruDigitsNumberConverter(sourceForm, targetForm);
  // The decoder and encoder are reached through a second interface of the same object, hence the
  // cast from the converter base.
  auto* properties = dynamic_cast<ThruDigitsNumberConverterProperties*>(converter);
  if (properties == nullptr) {
    reportInternalError("ValueHandling/implementation/ThruDigitsNumberConverterCreator", 331);
  }
  const auto* source = as<NumberValueArchitecture>(sourceArchitecture_);
  if (source == nullptr) {
    reportInternalError("ValueHandling/implementation/ThruDigitsNumberConverterCreator", 339);
  }
  // Each side fills only its own half: the source's length and fixed flag go to the decoder, the
  // target's to the encoder.
  source->configureDigitDecoder(properties->getDecoder(), sourceFixed_, sourceLength_);
  const auto* target = as<NumberValueArchitecture>(targetArchitecture_);
  if (target == nullptr) {
    reportInternalError("ValueHandling/implementation/ThruDigitsNumberConverterCreator", 349);
  }
  target->configureDigitEncoder(properties->getEncoder(), targetFixed_, targetLength_);
  return converter;
}

// Supplies the middle format of the last route: source to variable-length edited text, then text
// to target. This lets a source reach targets for which no direct or digit converter exists, as
// long as both halves can be made.
ValueFormat* NumberArchitectureGenericConverterCreator::getIntermediateFormat(
    int32_t& bufferSize) {
  bufferSize = 0;
  // An edited text target already has the kind of format this route would go through, so there is
  // no intermediate format and bufferSize stays 0.
  if (as<EditedNumericArchitecture>(targetArchitecture_) != nullptr) return nullptr;
  std::unique_ptr<EditedNumericFormattingOptions> options(newEditedNumericFormattingOptions());
  ValueFormatCreatorImp designator;
  designator.designateVariableEditedNumeric(*options, 65535, static_cast<EncodingEnum>(9));
  ValueFormat* format = designator.getValueFormat();
  if (format == nullptr) {
    reportInternalError("ValueHandling/implementation/NumberArchitectureGenericConverterCreator",
                        82);
  }
  // Set only once a format exists, so a size other than 0 always comes with a format.
  bufferSize = 128;
  return format;
}

// Some sources do not want a loss of exactness reported when they go through text. For them
// ConversionInexact is added to the statuses to suppress, and no other status is. For the
// remaining sources null is returned and no adjuster is made.
ConversionStatusAdjuster* NumberArchitectureGenericConverterCreator::createStatusAdjuster() {
  const auto* number = as<NumberValueArchitecture>(sourceArchitecture_);
  if (number == nullptr) {
    reportInternalError("ValueHandling/implementation/NumberArchitectureGenericConverterCreator",
                        118);
  }
  if (!number->suppressesInexactStatus()) return nullptr;
  auto* adjuster = new SuppressingConversionStatusAdjuster();
  adjuster->addSuppressedStatus(ConversionInexact);
  return adjuster;
}

// A scientific notation source goes directly to float or double; other targets are reached through
// the double that getIntermediateFormat describes. The base class joins those two halves.
ValueFormatConverter* ScientificNotationSourceConverterCreator::createConverter() {
  if (as<DecimalScientificNotationArchitecture>(sourceArchitecture_) == nullptr) {
    reportInternalError("ValueHandling/implementation/ScientificNotationSourceConverterCreator",
                        39);
  }
  if (as<BinaryFloatArchitecture>(targetArchitecture_) == nullptr) {
    return ThruIntermediateFormatConverterCreator::createConverter();
  }
  // A class derived from the float architecture gets null and does not take the intermediate route
  // either.
  if (!isExactly<BinaryFloatArchitecture>(targetArchitecture_)) return nullptr;
  if (targetLength_ == 4) return new ScientificNotationToBuiltInCFloatTypeConverter<float>();
  if (targetLength_ == 8) return new ScientificNotationToBuiltInCFloatTypeConverter<double>();
  return nullptr;
}

// The middle value is a double, so digits beyond its precision, about 15 to 17 decimal places of
// significance, do not survive this route.
ValueFormat* ScientificNotationSourceConverterCreator::getIntermediateFormat(int32_t& bufferSize) {
  ValueFormatCreatorImp designator;
  designator.designateBinaryFloat(8);
  ValueFormat* format = designator.getValueFormat();
  if (format == nullptr) {
    reportInternalError("ValueHandling/implementation/ScientificNotationSourceConverterCreator",
                        80);
  }
  // Room for exactly the one 8-byte value.
  bufferSize = 8;
  return format;
}

// Entry point that tries the routes from most specific to most general: the direct creator for the
// pair, then digits, then edited text. Each route answers null when it does not apply, and the
// first converter found is returned. The result may still be null, so callers have to test it.
ValueFormatConverter* createNumberConverter(ValueFormatConversionEnvironment*,
                                            const ValueFormat& sourceFormat,
                                            const ValueFormat& targetFormat) {
  const ValueArchitecture* source = sourceFormat.getArchitecture();
  const ValueArchitecture* target = targetFormat.getArchitecture();
  auto setUp = [&](ValueArchitectureConverterCreator& creator) {
    creator.setArchitectures(source, sourceFormat.isFixedLength(), sourceFormat.getByteLength(),
                             target, targetFormat.isFixedLength(), targetFormat.getByteLength());
  };
  // Takes the creator as a temporary: it is set up, asked once and gone after the statement,
  // leaving only the converter.
  auto ask = [&](ValueArchitectureConverterCreator&& creator) {
    setUp(creator);
    return creator.createConverter();
  };
  // A binary integer with implied decimal places goes through digits or text: the direct
  // converters of these targets store whole numbers.
  const auto* binary = as<BinaryIntegerArchitecture>(source);
  // With scale 2 a stored 1234 stands for 12.34; a converter that ignores the scale would deliver
  // 1234. Sources that are not binary integers give false.
  const bool scaledBinary = binary != nullptr && binary->getScale() != 0;
  ValueFormatConverter* converter = nullptr;
  // The source is examined before the target, so a pair with scientific notation on both sides is
  // also handled by the source's creator.
  if (as<DecimalScientificNotationArchitecture>(source) != nullptr) {
    converter = ask(ScientificNotationSourceConverterCreator());
  } else if (target != nullptr) {
    if (as<DecimalScientificNotationArchitecture>(target) != nullptr) {
      converter = ask(ScientificNotationTargetConverterCreator());
    } else if (as<BinaryIntegerArchitecture>(target) != nullptr) {
      if (!scaledBinary) converter = ask(BinaryIntegerTargetConverterCreator());
    } else if (as<BinaryFloatArchitecture>(target) != nullptr) {
      if (!scaledBinary) converter = ask(BinaryFloatTargetConverterCreator());
    } else if (as<EditedNumericArchitecture>(target) != nullptr) {
      // The one numeric target here without the scale guard: its integer converters take the scale
      // from their conversion info, and its creator turns down scales they cannot apply.
      converter = ask(EditedNumericTargetConverterCreator());
    } else if (as<PlainDecimalArchitectureSignedTypeLS>(target) != nullptr) {
      if (!scaledBinary) converter = ask(PlainDecimalLSTargetConverterCreator());
    } else if (as<PlainDecimalArchitectureUnsigned>(target) != nullptr) {
      if (!scaledBinary) converter = ask(PlainDecimalANTargetConverterCreator());
    } else if (as<OracleNumberArchitecture>(target) != nullptr) {
      if (!scaledBinary) converter = ask(OracleNumberTargetConverterCreator());
    } else if (as<VarnholtInternalENArchitecture>(target) != nullptr) {
      if (!scaledBinary) converter = ask(VarnholtInternalENTargetConverterCreator());
    }
  }
  // Also reached when the scale guard skipped the direct creator. A binary integer has no decimal
  // form, so it gets null here and moves on to the text route.
  if (converter == nullptr) converter = ask(ThruDigitsNumberConverterCreator());
  // Comes last because it converts twice, through text in a buffer, where the routes above use a
  // single converter.
  if (converter == nullptr) converter = ask(NumberArchitectureGenericConverterCreator());
  return converter;
}
