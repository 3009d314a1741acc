// "Mod": the floating-point remainder of a division, with the sign of the dividend.
#pragma once

#include <cstdint>

#include "engine/functions/VHFunctionNode.h"

class VHModFunctionNode : public VHFunctionNode {
 public:
  VHModFunctionNode();
  VHModFunctionNode(const VHModFunctionNode& source) = default;

  VHFunctionNode* clone() const override { return new VHModFunctionNode(*this); }
  std::int32_t getMinimumArgumentCount() const override { return 2; }
  std::int32_t getMaximumArgumentCount() const override { return 2; }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 11; }
  bool getFixedResultLength(std::int32_t* length) override;
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  // A literal divisor whose value is 0 is refused (2182); a fraction such as 0.5 is not 0.
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  // A divisor of 0 gives 2179 with the record and the result 0.
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;
};

// The shared shape of the numeric functions whose arguments and result are 8-byte floating-point
// numbers: argument class numeric ("number"), each argument delivered as type 11 of length 8.
void vhnumericfunction_result_format(std::int32_t* type, std::int32_t* length,
                                     std::int32_t* variable, void** format);
void vhnumericfunction_argument_format(std::int32_t* type, std::int32_t* length,
                                       std::int32_t* fixed, void** format);
