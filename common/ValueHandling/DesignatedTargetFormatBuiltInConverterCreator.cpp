// The ten target creators of the built-in machine type converters.
#include "common/ValueHandling/DesignatedTargetFormatBuiltInConverterCreator.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/BinaryFloatArchitecture.h"
#include "common/ValueHandling/BuiltInCTypeConversion.h"
#include "common/ValueHandling/IntArchitecture.h"
#include "common/ValueHandling/UIntArchitecture.h"

// Chooses a numeric converter from two sides: the creator class fixes the target type T, and the
// stored source class and length select the source type. Each createConverter only forwards to
// createTo with its own T and the place to report if no source was set, so setSource has to come
// first. A match gives a newly allocated converter; other sources give null, which callers must
// expect. As the template body stands in this source file, a creator for a further target type has
// to be implemented here too.
template <class T>
ValueFormatConverter* DesignatedTargetFormatBuiltInConverterCreator::createTo(const char* file,
                                                                              int line) const {
  // Must precede the next line, which dereferences the pointer.
  if (sourceType_ == nullptr) reportInternalError(file, line);
  const std::type_info& source = *sourceType_;
  // typeid compares exact classes, so an architecture derived from IntArchitecture does not match
  // and ends in null.
  if (source == typeid(IntArchitecture)) {
    // Lengths are in bytes. One without a case, such as 3, leaves the switch and reaches the null
    // return at the end.
    switch (sourceLength_) {
      case 1: return new BuiltInCTypesConverter<int8_t, T>();
      case 2: return new BuiltInCTypesConverter<int16_t, T>();
      case 4: return new BuiltInCTypesConverter<int32_t, T>();
      case 8: return new BuiltInCTypesConverter<int64_t, T>();
    }
  } else if (source == typeid(UIntArchitecture)) {
    switch (sourceLength_) {
      case 1: return new BuiltInCTypesConverter<uint8_t, T>();
      case 2: return new BuiltInCTypesConverter<uint16_t, T>();
      case 4: return new BuiltInCTypesConverter<uint32_t, T>();
      case 8: return new BuiltInCTypesConverter<uint64_t, T>();
    }
  } else if (source == typeid(BinaryFloatArchitecture)) {
    switch (sourceLength_) {
      case 4: return new BuiltInCTypesConverter<float, T>();
      case 8: return new BuiltInCTypesConverter<double, T>();
    }
  }
  return nullptr;
}

namespace {
// Places passed to the internal error report. Each of these four serves a signed and an unsigned
// creator, which the number beside it tells apart: 42 for signed, 68 for unsigned.
constexpr const char* kCharSource =
    "ValueHandling/implementation/BuiltInCTypeToBuiltInCCharConverterCreator";
constexpr const char* kShortSource =
    "ValueHandling/implementation/BuiltInCTypeToBuiltInCShortConverterCreator";
constexpr const char* kIntSource =
    "ValueHandling/implementation/BuiltInCTypeToBuiltInCIntConverterCreator";
constexpr const char* kLongSource =
    "ValueHandling/implementation/BuiltInCTypeToBuiltInCLongConverterCreator";
}  // namespace

ValueFormatConverter* BuiltInCTypeToBuiltInCCharConverterCreator::createConverter() {
  // The target is int8_t and not char, so its signedness does not depend on the platform.
  return createTo<int8_t>(kCharSource, 42);
}

ValueFormatConverter* BuiltInCTypeToBuiltInCUnsignedCharConverterCreator::createConverter() {
  return createTo<uint8_t>(kCharSource, 68);
}

ValueFormatConverter* BuiltInCTypeToBuiltInCShortConverterCreator::createConverter() {
  return createTo<int16_t>(kShortSource, 42);
}

ValueFormatConverter* BuiltInCTypeToBuiltInCUnsignedShortConverterCreator::createConverter() {
  return createTo<uint16_t>(kShortSource, 68);
}

ValueFormatConverter* BuiltInCTypeToBuiltInCIntConverterCreator::createConverter() {
  return createTo<int32_t>(kIntSource, 42);
}

ValueFormatConverter* BuiltInCTypeToBuiltInCUnsignedIntConverterCreator::createConverter() {
  return createTo<uint32_t>(kIntSource, 68);
}

ValueFormatConverter* BuiltInCTypeToBuiltInCLongConverterCreator::createConverter() {
  return createTo<int64_t>(kLongSource, 42);
}

ValueFormatConverter* BuiltInCTypeToBuiltInCUnsignedLongConverterCreator::createConverter() {
  return createTo<uint64_t>(kLongSource, 68);
}

ValueFormatConverter* BuiltInCTypeToBuiltInCFloatConverterCreator::createConverter() {
  // Float and double each have a single creator, so their place is written directly in the call.
  return createTo<float>("ValueHandling/implementation/BuiltInCTypeToBuiltInCFloatConverterCreator",
                         42);
}

ValueFormatConverter* BuiltInCTypeToBuiltInCDoubleConverterCreator::createConverter() {
  return createTo<double>(
      "ValueHandling/implementation/BuiltInCTypeToBuiltInCDoubleConverterCreator", 42);
}
