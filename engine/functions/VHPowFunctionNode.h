// "Pow": a number raised to a power, as an 8-byte floating-point number.
#pragma once

#include <cstdint>

#include "engine/functions/VHFunctionNode.h"

class VHPowFunctionNode : public VHFunctionNode {
 public:
  VHPowFunctionNode();
  VHPowFunctionNode(const VHPowFunctionNode& source) = default;

  VHFunctionNode* clone() const override { return new VHPowFunctionNode(*this); }
  std::int32_t getMinimumArgumentCount() const override { return 2; }
  std::int32_t getMaximumArgumentCount() const override { return 2; }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 11; }
  bool getFixedResultLength(std::int32_t* length) override;
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  // Literal base and exponent are judged by their values: a negative base with a fractional
  // exponent (2183), a zero base with a negative exponent (2181).
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  // Undefined, complex and overflowing results give 2178, 2180 or 2190 with the record and 0.
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

 private:
  // Used only while the arguments are checked.
  bool constantBase_ = false;
  double base_ = 0;
};
