// "Pad(value, side, padText, length)": brings a text or a number to a length in characters. On
// side "left" copies of the pad text go before the value, on "right" after it; a value longer
// than the length is cut from the other side (message 3091 for the record): "left" keeps its
// last characters, "right" its first. Characters are counted in the value's encoding; a number
// is padded as its edited-numeric (or, for floating point, scientific) text.
#pragma once

#include <cstdint>

#include "engine/functions/VHFunctionNode.h"

class VHPadFunctionNode : public VHFunctionNode {
 public:
  VHPadFunctionNode() = default;
  VHPadFunctionNode(const VHPadFunctionNode& source) = default;

  VHFunctionNode* clone() const override;
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return resultType_; }
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  int getArgumentConversionOption(std::int32_t n) override;
  std::int32_t getMaximumCharacterLength() override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

 private:
  // The number of characters of text in the counting encoding; -1 when it is not valid there.
  std::int32_t characterCount(const unsigned char* text, std::int32_t length) const;
  // The byte length of the first count characters of text.
  std::int32_t characterBytes(const unsigned char* text, std::int32_t length,
                              std::int32_t count) const;

  std::int32_t resultType_ = 12;     // 0 text, 16 edited numeric, 22 scientific notation
  std::int32_t valueLength_ = -1;    // characters of a literal value; -1 for another value
  std::int32_t valueEncoding_ = 9;   // the value's and the result's encoding
  std::int32_t countingEncoding_ = 9;  // 8 when every character is one byte
  std::int32_t side_ = 1;            // 1 left, 0 right
  // The pad text in the value's encoding (general area), its bytes and characters, and where
  // each of its characters starts (count + 1 entries, the last one its end).
  const unsigned char* padText_ = nullptr;
  std::int32_t padBytes_ = 0;
  std::int32_t padCharacters_ = 0;
  const std::int32_t* padStarts_ = nullptr;
  std::int32_t targetLength_ = 0;
  std::int32_t numeric_ = 0;
  void* resultFormat_ = nullptr;
};
