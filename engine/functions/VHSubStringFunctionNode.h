// "Substring"(text, start [, length]): a piece of a text by character position. A positive start
// counts from 1 at the first character, a negative one from -1 at the last; without a length
// the piece runs to the end.
//
// Texts with one code unit per character (no encoding, ASCII, EBCDIC, the UTF-32 forms) are cut
// by byte arithmetic and the result points into the argument. UTF-8 and UTF-16 texts are cut by
// characters; a negative start counts characters from the end there too. A text in the locale's
// character set is cut as UTF-8: converted into it, cut, and the piece converted back.
#pragma once

#include <cstdint>

#include "engine/functions/VHFunctionNode.h"

class UnicodeConverterOfVarnholt;

class VHSubStringFunctionNode : public VHFunctionNode {
 public:
  VHSubStringFunctionNode() = default;
  // A copy with converters of its own.
  VHSubStringFunctionNode(const VHSubStringFunctionNode& source);

  VHFunctionNode* clone() const override { return new VHSubStringFunctionNode(*this); }
  std::int32_t getMinimumArgumentCount() const override { return 2; }
  std::int32_t getMaximumArgumentCount() const override { return 3; }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 0; }
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  // The text's encoding; constant start (2076) and length (2077) are judged now.
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

  // The byte range [*offset, *offset + *count) of the piece of a text of length bytes, for the
  // 1-based start p (negative from the end) and n characters; encoding is the text's encoding
  // id, unit the bytes of its code unit. Exposed for the tests.
  static void locate(const unsigned char* text, std::int32_t length, std::int32_t encoding,
                     std::int32_t unit, bool native, std::int64_t p, std::int64_t n,
                     std::int32_t* offset, std::int32_t* count);

 private:
  // The piece of a text in the locale's character set, cut as UTF-8 and converted back.
  int cutLocalText(RecordInstance* record, ValueEvaluationState* state, const unsigned char* text,
                   std::int32_t textLength, std::int64_t p, std::int64_t n,
                   const unsigned char** value, std::int32_t* length, std::int32_t* status);

 private:
  bool hasLength_ = false;
  void* resultFormat_ = nullptr;  // the text's format (borrowed)
  std::int32_t encoding_ = 9;
  bool native_ = true;
  std::int32_t unitSize_ = 1;
  // A text in the locale's character set: to UTF-8 and back (the invocation collector's).
  UnicodeConverterOfVarnholt* toUtf8_ = nullptr;
  UnicodeConverterOfVarnholt* fromUtf8_ = nullptr;
};
