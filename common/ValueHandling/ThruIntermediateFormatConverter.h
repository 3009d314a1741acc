// Runs one converter into a work buffer of the intermediate format and a second one from it;
// owns both. An optional adjuster rewrites the combined status (a number chain turns 257 to 0).
#pragma once

#include <cstdint>

#include "common/ValueHandling/ValueFormatConverter.h"

class ThruIntermediateFormatConverter : public ValueFormatConverterImp {
 public:
  using StatusAdjuster = ConversionStatus (*)(ConversionStatus);

  ThruIntermediateFormatConverter(ValueFormatConverter* first, std::uint32_t intermediateLength,
                                  std::uint32_t workingLength, ValueFormatConverter* second,
                                  StatusAdjuster adjuster = nullptr);
  ~ThruIntermediateFormatConverter() override;
  bool getOutputLength(std::uint32_t, std::uint32_t&) override { return false; }
  ConversionStatus convert(const void* source, std::uint32_t& sourceLength, void* target,
                           std::uint32_t& targetLength) override;

 private:
  ValueFormatConverter* first_;   // owned
  ValueFormatConverter* second_;  // owned
  std::uint32_t intermediateLength_;
  std::uint32_t workingLength_;
  StatusAdjuster adjuster_;
};
