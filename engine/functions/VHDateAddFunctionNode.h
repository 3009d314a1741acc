// "DateAdd"(date, amount, unit): the date moved by a whole number of units (the amount is cut
// toward zero), in the date's own format. Months and quarters keep the day where the new month
// has it, else take the month's last day; 29 February plus whole years becomes 28 February in
// a common year; smaller units carry into the larger ones.
#pragma once

#include <cstdint>

#include "engine/functions/VHDateFunctionNode.h"

class VHDateAddFunctionNode : public VHDateFunctionNode {
 public:
  VHDateAddFunctionNode();
  VHDateAddFunctionNode(const VHDateAddFunctionNode& source) = default;

  VHFunctionNode* clone() const override { return new VHDateAddFunctionNode(*this); }
  std::int32_t getMinimumArgumentCount() const override { return 3; }
  std::int32_t getMaximumArgumentCount() const override { return 3; }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 15; }
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

  // Adds amount units to a valid date/time.
  static void add(DecodedDateTime* value, std::int64_t amount, DatePartId unit);

 private:
  DateResult result_;  // in argument 1's format
  DatePartId unit_ = kDateUnitNone;
};
