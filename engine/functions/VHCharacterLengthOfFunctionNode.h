// "CharacterLengthOf"(text): the number of characters of a text as a 4-byte unsigned integer.
// A text without an encoding counts bytes; UTF-8 and UTF-16 texts count code points, UTF-32
// texts four bytes a character, single-byte encodings one byte a character; a text in the
// locale's character set is converted into UTF-32 and counts four bytes a character.
#pragma once

#include <cstdint>

#include "engine/functions/VHFunctionNode.h"

class UnicodeConverterOfVarnholt;

class VHCharacterLengthOfFunctionNode : public VHFunctionNode {
 public:
  VHCharacterLengthOfFunctionNode();
  // A copy with a converter of its own.
  VHCharacterLengthOfFunctionNode(const VHCharacterLengthOfFunctionNode& source);

  VHFunctionNode* clone() const override { return new VHCharacterLengthOfFunctionNode(*this); }
  std::int32_t getMinimumArgumentCount() const override { return 1; }
  std::int32_t getMaximumArgumentCount() const override { return 1; }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 9; }
  bool getFixedResultLength(std::int32_t* length) override;
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  // Settles how the text's characters are counted from its encoding.
  int analyseArgument(std::int32_t n, const TextPosition* at, FieldResolutionContext* context,
                      ReferenceSet* references, ValueAttributes* result) override;
  // The text's format; the converter of a text in the locale's character set is prepared for
  // its length.
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

  // The characters of length bytes of text in the encoding id.
  static std::uint32_t count(const unsigned char* text, std::int32_t length,
                             std::int32_t encoding);

 private:
  std::int32_t encoding_ = 9;
  UnicodeConverterOfVarnholt* toUtf32_ = nullptr;  // the invocation collector's; LOCAL only
};
