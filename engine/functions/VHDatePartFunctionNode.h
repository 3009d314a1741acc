// "DatePart"(date, unit): one part of a date/time as a 4-byte unsigned integer: the year,
// quarter, month, week of the year (weeks begin on Sunday), day of the month, day of the year,
// weekday (Sunday 1 to Saturday 7), hour, minute, second or millisecond.
#pragma once

#include <cstdint>

#include "engine/functions/VHDateFunctionNode.h"

class VHDatePartFunctionNode : public VHDateFunctionNode {
 public:
  VHDatePartFunctionNode();
  VHDatePartFunctionNode(const VHDatePartFunctionNode& source) = default;

  VHFunctionNode* clone() const override { return new VHDatePartFunctionNode(*this); }
  std::int32_t getMinimumArgumentCount() const override { return 2; }
  std::int32_t getMaximumArgumentCount() const override { return 2; }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 9; }
  bool getFixedResultLength(std::int32_t* length) override;
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

  // The part of a valid date/time for the unit.
  static std::uint32_t partOf(const DecodedDateTime& value, DatePartId unit);

 private:
  DateArgumentForm form_;
  DatePartId unit_ = kDateUnitNone;
};
