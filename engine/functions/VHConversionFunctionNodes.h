// The conversion functions between text and number: "ToChar" (a number or date/time value as a
// character value of fixed or computed length), "ToNumber" (a text as an edited numeric) and
// "ToText" (a number, date/time value or large object as a variable-length text in its shortest
// readable form).
//
// The engine does most of the work: each node asks for its argument already converted to the
// type and length it wants (getArgumentFormat) and only finishes the text. Every function takes
// exactly one argument.
#pragma once

#include <cstdint>

#include "engine/functions/VHFunctionNode.h"

// The length of a numeric value of the attributes written as an edited numeric.
std::int32_t vh_edited_length_of(const ValueAttributes* argument);

class LOBObject;
class UnicodeConverterOfVarnholt;
struct ConditionOperand;
struct FieldEncodingDescriptor;

// A text constant of an expression (a constant operand of kind 1).
class TextLiteral {
 public:
  // The constant's bytes and length; returns its unresolved-variable flag (1 when the text still
  // refers to an environment variable that was not resolved). Another kind is an internal error.
  static std::int32_t getText(const ConditionOperand* operand, const char** text,
                              std::int32_t* length);
};

class VHToCharFunctionNode : public VHFunctionNode {
 public:
  VHToCharFunctionNode() = default;
  VHToCharFunctionNode(const VHToCharFunctionNode& source) = default;

  VHFunctionNode* clone() const override;
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 0; }
  std::int32_t getResultEncoding() override { return 8; }
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

  std::int32_t resultLength = 0;    // 0 when the result has no fixed length
  std::int32_t variableLength = 0;
};

class VHToNumberFunctionNode : public VHFunctionNode {
 public:
  VHToNumberFunctionNode() = default;
  VHToNumberFunctionNode(const VHToNumberFunctionNode& source);
  ~VHToNumberFunctionNode() override;

  VHFunctionNode* clone() const override;
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 16; }
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  void analyseArguments(const TextPosition* at, FieldResolutionContext* context,
                        ReferenceSet* references, ValueAttributes* result,
                        std::int32_t* flag) override;
  // Never folded: every record is converted with the record at hand for its messages.
  bool hasConstantArguments() override { return false; }
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

  std::int32_t resultLength = 0;
  std::int32_t variableLength = 0;
  // Work space of a fixed-length result: the number's text before it is fitted.
  unsigned char* work = nullptr;
  std::int32_t workSize = 0;
  // From the argument's encoding to ASCII; none for an argument without an encoding.
  UnicodeConverterOfVarnholt* converter = nullptr;
  std::int32_t argumentEncoding = 9;
};

class VHToTextFunctionNode : public VHFunctionNode {
 public:
  VHToTextFunctionNode();
  VHToTextFunctionNode(const VHToTextFunctionNode& source);
  ~VHToTextFunctionNode() override;

  VHFunctionNode* clone() const override;
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 0; }
  std::int32_t getResultEncoding() override { return 7; }
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

  std::int32_t argumentType = 16;
  std::int32_t numericLength = 0;  // the edited-numeric length; 0 for scientific notation
  std::int32_t scientificRoutine = 0;  // 1: the scientific-notation text routine finishes it
  LOBObject* largeObject = nullptr;  // a copy of a large-object argument's object; owned
  // The format record that carries largeObject to the engine, and the LOCAL text format of a
  // date/time, large-object or Unicode argument's result.
  FieldEncodingDescriptor* largeObjectFormat = nullptr;
  FieldEncodingDescriptor* resultFormat = nullptr;
};
