// "IsSubcubeRecord("aggregate.group")": 1 when the current aggregation output record belongs to
// the named aggregation group, else 0, as a 4-byte unsigned integer. The argument is a text
// constant of two names joined by one full stop (message 2289 otherwise): a dimension set and
// one of its named groups (message 2220 when the set has no such group). The record's group is
// the one its grouping set comes from in a SUBCUBE; records of CUBE and ROLLUP sets belong to no
// named group and answer 0.
#pragma once

#include <cstdint>

#include "engine/functions/VHFunctionNode.h"

class VHIsSubcubeRecordFunctionNode : public VHFunctionNode {
 public:
  VHIsSubcubeRecordFunctionNode() { scratchSize = 4; }
  VHIsSubcubeRecordFunctionNode(const VHIsSubcubeRecordFunctionNode& source) = default;

  VHFunctionNode* clone() const override;
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 9; }
  bool getFixedResultLength(std::int32_t* length) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  bool validateArgument(std::int32_t n, ValueAttributes* argument,
                        FieldResolutionContext* context, const TextPosition* at) override;
  bool hasConstantArguments() override { return false; }
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

 private:
  std::int32_t group_ = 0;  // the number of the referenced aggregation group
};
