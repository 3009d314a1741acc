// "Sqrt": the square root of a number; a negative number gives 0.0 and warning 1894.
#pragma once

#include <cstdint>

#include "engine/functions/VHFunctionNode.h"

// Describes a function of exactly one numeric argument to the engine and evaluates it. The
// argument counts, expected class and argument format state what may be passed and how it is to be
// delivered; the result methods promise a fixed length of 8 bytes. evaluate relies on both sides
// of that description.
class VHSquareRootFunctionNode : public VHFunctionNode {
 public:
  VHSquareRootFunctionNode();
  // The class adds no fields, so copying the base part is enough for clone.
  VHSquareRootFunctionNode(const VHSquareRootFunctionNode& source) = default;

  VHFunctionNode* clone() const override { return new VHSquareRootFunctionNode(*this); }
  std::int32_t getMinimumArgumentCount() const override { return 1; }
  std::int32_t getMaximumArgumentCount() const override { return 1; }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 11; }
  bool getFixedResultLength(std::int32_t* length) override;
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;
};
