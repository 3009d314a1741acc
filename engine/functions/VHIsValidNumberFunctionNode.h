// "IsValidNumber(value)": 1 when the value can be read as a number, else 0, as a 4-byte signed
// integer; never null, never an error. A numeric value is a number without a look at its
// bytes; a text is read by the number test of the locale's conventions (vh_is_numeric_text).
#pragma once

#include <cstdint>

#include "engine/functions/VHFunctionNode.h"

// 1 when the text reads as a number under the locale's decimal point and thousands separator:
// blanks and tabs first (an empty or all-blank text passes), one optional sign, then digits and
// whole thousands separators, then optionally the decimal point followed by digits only. Else 0.
int vh_is_numeric_text(const char* text, std::int32_t length);

class VHIsValidNumberFunctionNode : public VHFunctionNode {
 public:
  VHIsValidNumberFunctionNode() { scratchSize = 4; }
  VHIsValidNumberFunctionNode(const VHIsValidNumberFunctionNode& source) = default;

  VHFunctionNode* clone() const override;
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 8; }
  bool getFixedResultLength(std::int32_t* length) override;
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

 private:
  std::int32_t numericArgument_ = 1;  // 0 when the argument is a text that must be tested
  std::int32_t constantResult_ = 0;   // 1 when a text literal fixed the result at the check
  std::int32_t constantValue_ = 0;
};
