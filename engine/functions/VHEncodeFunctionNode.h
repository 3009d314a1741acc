// "Encode(text, encodingName)": a text value in another character encoding. The name is a text
// literal looked up in a fixed table (any case); the result is the same characters in that
// encoding, a variable-length text of it. An argument already in the target encoding passes
// unconverted: the function's value is then its argument's own value record.
#pragma once

#include <cstdint>

#include "engine/functions/VHFunctionNode.h"

class UnicodeConverterOfVarnholt;
struct FieldEncodingDescriptor;

// The encoding id of an encoding name of Encode (letters a-z compared without case, equal length
// required); false for a name the table does not hold.
bool vh_encoding_id_of_name(const char* text, std::int32_t length, std::int32_t* id);

class VHEncodeFunctionNode : public VHFunctionNode {
 public:
  VHEncodeFunctionNode() = default;
  VHEncodeFunctionNode(const VHEncodeFunctionNode& source);

  VHFunctionNode* clone() const override { return new VHEncodeFunctionNode(*this); }
  std::int32_t getMaximumArgumentCount() const override { return 2; }
  std::int32_t getMinimumArgumentCount() const override { return 2; }
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  std::int32_t getResultDataType() override { return 0; }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  bool validateArgument(std::int32_t n, ValueAttributes* argument,
                        FieldResolutionContext* context, const TextPosition* at) override;
  void analyseArguments(const TextPosition* at, FieldResolutionContext* context,
                        ReferenceSet* references, ValueAttributes* result,
                        std::int32_t* flag) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  ProcessingDescriptor* makeValueRecord() override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

  std::int32_t getSourceEncoding() const { return sourceEncoding_; }
  std::int32_t getTargetEncoding() const { return targetEncoding_; }

 private:
  std::int32_t sourceEncoding_ = 9;
  std::int32_t targetEncoding_ = 9;
  UnicodeConverterOfVarnholt* converter_ = nullptr;  // the invocation collector's
  FieldEncodingDescriptor* resultFormat_ = nullptr;
};
