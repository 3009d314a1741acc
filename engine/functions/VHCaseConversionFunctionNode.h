// "ToUpper" and "ToLower"(text [, character set]): the text with its letters in one case.
//
// A text without an encoding is mapped byte by byte through a 256-entry table: by default the
// ISO 8859-1 letters, with the keyword "ASCII" only a-z and A-Z ("EXTENDEDASCII" keeps the
// default). Encoded texts are mapped by the Unicode-services component in the machine's UTF-16
// form: a text in another encoding is converted into it and back.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/functions/VHFunctionNode.h"

class UnicodeConverterOfVarnholt;
class UnicodeStringUtilities;

class VHCaseConversionFunctionNode : public VHFunctionNode {
 public:
  VHCaseConversionFunctionNode();
  // A copy with converters, string utilities and buffers of its own.
  VHCaseConversionFunctionNode(const VHCaseConversionFunctionNode& source);
  ~VHCaseConversionFunctionNode() override;

  std::int32_t getMinimumArgumentCount() const override { return 1; }
  std::int32_t getMaximumArgumentCount() const override { return 2; }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 0; }
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  // The text's length and encoding; the character-set keyword (2113, 2496).
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  // The text's format; the converters of an encoded text are prepared for its length.
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

 protected:
  // Fills the case table: upper 1 for ToUpper, ascii 1 for the ASCII letters only.
  void setTable(bool upper, bool ascii);
  virtual bool upperCase() const = 0;

  unsigned char table_[256];
  std::int32_t resultLength_ = 0;
  std::int32_t variable_ = 0;
  void* resultFormat_ = nullptr;  // the text's format (borrowed)
  std::int32_t encoding_ = 9;

 private:
  // Maps an encoded text's case into *value / *length; false with *status on failure.
  bool mapEncoded(RecordInstance* record, ValueEvaluationState* state, const unsigned char* text,
                  std::int32_t textLength, const unsigned char** value, std::int32_t* length,
                  std::int32_t* status);

  // An encoded text that is not in the machine's UTF-16 form goes through it: the text's
  // encoding to UTF-16 and back (the invocation collector's; none for native UTF-16 text).
  UnicodeConverterOfVarnholt* toUtf16_ = nullptr;
  UnicodeConverterOfVarnholt* fromUtf16_ = nullptr;
  std::unique_ptr<UnicodeStringUtilities> utilities_;  // made on the first encoded text
  std::unique_ptr<unsigned char[]> mapped_;  // the case-mapped UTF-16 text (kBufferSize bytes)
};
