// "LengthOf": the length of a value in bytes, as a 10-digit unsigned decimal number. A field
// with an alternate processing format is measured in that form, which the base's argument
// analysis already gives.
#pragma once

#include <cstdint>

#include "engine/functions/VHFunctionNode.h"

class VHLengthFunctionNode : public VHFunctionNode {
 public:
  VHLengthFunctionNode();
  VHLengthFunctionNode(const VHLengthFunctionNode& source) = default;

  VHFunctionNode* clone() const override { return new VHLengthFunctionNode(*this); }
  std::int32_t getMinimumArgumentCount() const override { return 1; }
  std::int32_t getMaximumArgumentCount() const override { return 1; }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 1; }
  bool getFixedResultLength(std::int32_t* length) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;
};
