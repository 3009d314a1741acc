// "DateLastDay"(date, unit): the last day of the date's month ("month") or the Saturday of its
// week ("week"), in the date's own format; the other parts are kept.
#pragma once

#include <cstdint>

#include "engine/functions/VHDateFunctionNode.h"

class VHDateLastDayFunctionNode : public VHDateFunctionNode {
 public:
  VHDateLastDayFunctionNode();
  VHDateLastDayFunctionNode(const VHDateLastDayFunctionNode& source) = default;

  VHFunctionNode* clone() const override { return new VHDateLastDayFunctionNode(*this); }
  std::int32_t getMinimumArgumentCount() const override { return 2; }
  std::int32_t getMaximumArgumentCount() const override { return 2; }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 15; }
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

  // The date moved to the last day of the unit.
  static void lastDay(DecodedDateTime* value, DatePartId unit);

 private:
  DateResult result_;  // in argument 1's format
  DatePartId unit_ = kDateUnitNone;
};
