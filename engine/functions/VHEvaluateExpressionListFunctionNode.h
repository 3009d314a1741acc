// "EvaluateExpressionList(value, ...)": evaluates every argument in call order, for what the
// evaluation does (a nested SetUserDefinedValue stores its value), and gives the last argument's
// value unchanged: its data type, length, format and status. An integer literal as the last
// argument gives its edited-numeric text.
#pragma once

#include <cstdint>

#include "engine/functions/VHFunctionNode.h"

class VHEvaluateExpressionListFunctionNode : public VHFunctionNode {
 public:
  VHEvaluateExpressionListFunctionNode() = default;
  VHEvaluateExpressionListFunctionNode(const VHEvaluateExpressionListFunctionNode& source) =
      default;

  VHFunctionNode* clone() const override;
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return resultType_; }
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  // True for the argument (0-based) whose value is the result: the last.
  bool isResultSourceArgument(std::int32_t index) const { return index == arguments.count() - 1; }
  // The result's length kind is the last argument's.
  bool isExtentArgument(std::int32_t index) override { return isResultSourceArgument(index); }
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

 private:
  // The result, described by the last argument.
  std::int32_t resultType_ = 12;
  std::int32_t resultLength_ = 0;
  std::int32_t resultVariable_ = 0;
  void* resultFormat_ = nullptr;
};
