// The creators of the number converters and the chain in which the number converter creation
// consults them: a direct creator chosen by the source or target architecture, then the
// thru-digits creator for the nine decimal forms, then the conversion through an intermediate
// edited numeric text. Creators are short-lived: set up, asked once, destroyed.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "common/ValueHandling/ThruIntermediateFormatConverterCreator.h"
#include "common/ValueHandling/ValueArchitectureConverterCreator.h"
#include "common/ValueHandling/ValueFormatConverter.h"

class ValueFormat;
class ValueFormatConversionEnvironment;

// A creator whose converter is chosen by the target (or source) architecture; the formats'
// settings then reach the converter through the architectures' hooks.
class DirectConverterCreator : public ValueArchitectureConverterCreator {
 public:
  ValueFormatConverter* createConverter() override;
  // The per-target creator's own choice, or null.
  virtual ValueFormatConverter* createDirectConverter() = 0;
  // The built-in machine type converter of a fixed-length pair of built-in types, or null.
  ValueFormatConverter* createBuiltInCTypesConverter();
};

// Chooses among the converters between the ten built-in machine number types by the exact
// classes and lengths of the two architectures.
class BuiltInCTypesConverterCreator : public ValueFormatConverterCreator {
 public:
  BuiltInCTypesConverterCreator(const std::type_info* sourceType, uint32_t sourceLength,
                                const std::type_info* targetType, uint32_t targetLength)
      : sourceType_(sourceType), sourceLength_(sourceLength), targetType_(targetType),
        targetLength_(targetLength) {}
  ValueFormatConverter* createConverter() override;

 private:
  const std::type_info* sourceType_;
  uint32_t sourceLength_;
  const std::type_info* targetType_;
  uint32_t targetLength_;
};

class BinaryIntegerTargetConverterCreator : public DirectConverterCreator {
 public:
  ValueFormatConverter* createDirectConverter() override;
};

class BinaryFloatTargetConverterCreator : public DirectConverterCreator {
 public:
  ValueFormatConverter* createDirectConverter() override;
};

class EditedNumericTargetConverterCreator : public DirectConverterCreator {
 public:
  ValueFormatConverter* createDirectConverter() override;
};

class PlainDecimalANTargetConverterCreator : public DirectConverterCreator {
 public:
  ValueFormatConverter* createDirectConverter() override;
};

class PlainDecimalLSTargetConverterCreator : public DirectConverterCreator {
 public:
  ValueFormatConverter* createDirectConverter() override;
};

class OracleNumberTargetConverterCreator : public DirectConverterCreator {
 public:
  ValueFormatConverter* createDirectConverter() override;
};

class VarnholtInternalENTargetConverterCreator : public DirectConverterCreator {
 public:
  ValueFormatConverter* createDirectConverter() override;
};

class ScientificNotationTargetConverterCreator : public DirectConverterCreator {
 public:
  ValueFormatConverter* createDirectConverter() override;
};

// The nine decimal forms into each other through a digit string.
class ThruDigitsNumberConverterCreator : public ValueArchitectureConverterCreator {
 public:
  ValueFormatConverter* createConverter() override;
};

// The last resort: through a variable-length edited numeric text of at most 65535 bytes.
class NumberArchitectureGenericConverterCreator : public ThruIntermediateFormatConverterCreator {
 public:
  ValueFormat* getIntermediateFormat(std::int32_t& bufferSize) override;
  ConversionStatusAdjuster* createStatusAdjuster() override;
};

// Scientific notation into a float directly, else through an intermediate double.
class ScientificNotationSourceConverterCreator : public ThruIntermediateFormatConverterCreator {
 public:
  ValueFormatConverter* createConverter() override;
  ValueFormat* getIntermediateFormat(std::int32_t& bufferSize) override;
};

// The number converter for two number formats: the first converter of the creator chain, or
// null when the pair has none.
ValueFormatConverter* createNumberConverter(ValueFormatConversionEnvironment* environment,
                                            const ValueFormat& source, const ValueFormat& target);
