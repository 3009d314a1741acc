// The two encoding infos the numeric-string encoding converter walks code units through.
#pragma once

#include "common/ValueHandling/CharBasedEncodingInfo.h"
#include "common/ValueHandling/ValueFormatConverter.h"

class NumericStringEncodingConversionInfo : public ValueFormatConversionInfo {
 public:
  NumericStringEncodingConversionInfo() = default;
  ~NumericStringEncodingConversionInfo() override;
  NumericStringEncodingConversionInfo(const NumericStringEncodingConversionInfo&) = delete;
  NumericStringEncodingConversionInfo& operator=(const NumericStringEncodingConversionInfo&) =
      delete;

  // Keeps clones of both infos, replacing what was held.
  void setUp(const CharBasedEncodingInfo* source, const CharBasedEncodingInfo* target);
  const CharBasedEncodingInfo* getSourceInfo() const { return source_; }
  const CharBasedEncodingInfo* getTargetInfo() const { return target_; }

 private:
  CharBasedEncodingInfo* source_ = nullptr;  // owned
  CharBasedEncodingInfo* target_ = nullptr;  // owned
};

NumericStringEncodingConversionInfo* newNumericStringEncodingConversionInfo();
