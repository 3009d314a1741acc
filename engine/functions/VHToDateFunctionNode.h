// "ToDate"(text, pattern): the text declared a date/time written in the pattern (a date mask
// given as a text constant). The result is the text itself, converted to the local character
// set when it is Unicode or EBCDIC, typed as a date/time of the pattern's format. A text that
// does not fit the pattern gives message 1971 and 1 January 1900 in the pattern's layout.
#pragma once

#include <cstdint>

#include "engine/functions/VHDateFunctionNode.h"

class UnicodeConverterOfVarnholt;
struct CompiledDateMask;

class VHToDateFunctionNode : public VHDateFunctionNode {
 public:
  VHToDateFunctionNode() = default;
  VHToDateFunctionNode(const VHToDateFunctionNode& source);

  VHFunctionNode* clone() const override { return new VHToDateFunctionNode(*this); }
  std::int32_t getMinimumArgumentCount() const override { return 2; }
  std::int32_t getMaximumArgumentCount() const override { return 2; }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 15; }
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  // The text's encoding; the pattern (1972, 976); a constant text against the pattern (1971).
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

 private:
  // The match code of a text against the pattern: 1 when it fits, else the part's code.
  int match(const char* text, std::int32_t length) const;

  void* resultFormat_ = nullptr;        // the pattern's format node (general area)
  const DateMaskElement* pattern_ = nullptr;
  CompiledDateMask* compiled_ = nullptr;  // general area
  std::int32_t resultLength_ = 0;
  std::int32_t variable_ = 0;
  std::int32_t encoding_ = 9;
  // To the local character set; the invocation's collector releases it.
  UnicodeConverterOfVarnholt* converter_ = nullptr;
  bool constantText_ = false;
  char* substitute_ = nullptr;  // the default date in the pattern's layout (general area)
  std::int32_t substituteLength_ = 0;
};
