// "DateDiff"(first, second, unit): the first date/time minus the second, counted in the unit, as
// a signed 8-byte integer. Years, quarters, months, weeks (the Sundays between) and days compare
// the dates only; hours and smaller units take the time of day as well.
#pragma once

#include <cstdint>

#include "engine/functions/VHDateFunctionNode.h"

class VHDateDiffFunctionNode : public VHDateFunctionNode {
 public:
  VHDateDiffFunctionNode();
  VHDateDiffFunctionNode(const VHDateDiffFunctionNode& source) = default;

  VHFunctionNode* clone() const override { return new VHDateDiffFunctionNode(*this); }
  std::int32_t getMinimumArgumentCount() const override { return 3; }
  std::int32_t getMaximumArgumentCount() const override { return 3; }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 8; }
  bool getFixedResultLength(std::int32_t* length) override;
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  // Both dates need the unit's parts alike: either both have them, or both lack the same.
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

  // first - second in the unit.
  static std::int64_t difference(const DecodedDateTime& first, const DecodedDateTime& second,
                                 DatePartId unit);

 private:
  DateArgumentForm first_;
  DateArgumentForm second_;
  DatePartId unit_ = kDateUnitNone;
};
