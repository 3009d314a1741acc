// "IsValidDate(datetime)": 1 when a date/time value is a real calendar date and time, else 0, as
// a 4-byte signed integer; never null, never an error. The value is read by its own mask into
// the canonical text (YYYYMMDDHHMISS.fffffffff, a part the mask lacks marked absent) and each
// part present is checked: a year of 0, a month outside 1-12, a day of 0 or past
// the month's last day, an hour above 23, a minute or second above 59 are invalid. 29 February
// of a value without a year is judged against a leap year.
#pragma once

#include <cstdint>

#include "engine/functions/VHFunctionNode.h"

struct DateTimeEdit;

// 1 when the parts make a valid date and time; a part given as -1 is not in the value.
int vh_date_parts_valid(std::int32_t year, std::int32_t month, std::int32_t day,
                        std::int32_t hour, std::int32_t minute,
                        std::int32_t second);

class VHIsValidDateFunctionNode : public VHFunctionNode {
 public:
  VHIsValidDateFunctionNode() { scratchSize = 4; }
  VHIsValidDateFunctionNode(const VHIsValidDateFunctionNode& source) = default;

  VHFunctionNode* clone() const override;
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 8; }
  bool getFixedResultLength(std::int32_t* length) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

 private:
  const void* argumentFormat_ = nullptr;  // the argument's datetime format
  // Reads a value of the argument's mask into the canonical text (general area, shared by the
  // copies).
  const DateTimeEdit* edit_ = nullptr;
};
