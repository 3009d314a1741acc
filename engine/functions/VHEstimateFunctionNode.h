// "Round" and "Truncate"(number [, precision]): a number shortened to a number of decimal places
// (negative: to a multiple of ten to that power), rounded half away from zero or cut, as
// variable-length edited-numeric text.
//
// VHEstimateFunctionNode holds what the two share: a decimal argument is taken as edited-numeric
// text and worked on as a digit string (vhdigitstr.h); a floating-point argument is written by
// the floating-point text writers. The buffers are sized for the longest text a number can
// give and grow only when a longer text than any before arrives.
#pragma once

#include <cstdint>

#include "engine/functions/VHFunctionNode.h"

struct LocaleConventions;

class VHEstimateFunctionNode : public VHFunctionNode {
 public:
  VHEstimateFunctionNode();
  VHEstimateFunctionNode(const VHEstimateFunctionNode& source);
  ~VHEstimateFunctionNode() override;

  std::int32_t getMinimumArgumentCount() const override { return 1; }
  std::int32_t getMaximumArgumentCount() const override { return 2; }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 16; }
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  // A constant precision outside -65534 to 65533 is refused (2241).
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  // Chooses the mode from the number's type and sizes the buffers.
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

 protected:
  // True for Round, false for Truncate.
  virtual bool rounds() const = 0;

 private:
  // Makes both buffers hold a number text of textLength bytes.
  void reserve(std::int32_t textLength);
  // The digit string shortened to p places, written into the output; its length.
  std::int32_t shortenDigits(std::int32_t p, RecordInstance* record);
  // The floating-point number written with p places; its length.
  std::int32_t shortenDouble(double number, std::int32_t p, std::int32_t scale);
  // The number written unshortened; its length.
  std::int32_t unshortened(double number, std::int32_t scale);

  std::int32_t mode_ = 16;  // 16 decimal, 11 floating point
  bool hasPrecision_ = false;
  char* output_ = nullptr;          // owned
  std::int32_t outputSize_ = 0;
  unsigned char* digits_ = nullptr;  // owned
  std::int32_t digitsLength_ = 0;
  const LocaleConventions* conventions_ = nullptr;
};
