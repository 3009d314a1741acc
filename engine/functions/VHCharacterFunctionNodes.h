// The character functions that rewrite a text character by character:
// - "Translate"(text, from, to): each character of text found in from becomes the character at
//   the same place in to, or is deleted when to is shorter; other characters stay.
// - "Trim"(text [, side [, characters]]): removes characters of a set (space and tab by default)
//   from the "LEADING", "TRAILING" or "BOTH" (default) ends of a text.
// - "URLDecode"(text [, encoding [, passes]]): decodes "%" triplets into bytes, as many passes as
//   asked (one by default) or until a pass changes nothing; the bytes are text of the encoding
//   named (ASCII by default).
//
// Texts without an encoding (and EBCDIC texts for Trim) are worked byte by byte through tables
// made once when the lists are constants; encoded texts are worked on whole code points. Each
// run-time copy has its own tables, converters and buffers: a copy is evaluated by one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/functions/VHFunctionNode.h"

class UnicodeConverterOfVarnholt;
class UnicodeStringUtilities;

// What Translate and Trim share: text arguments, and a text result of varying length in the
// first argument's encoding.
class VHTextEditFunctionNode : public VHFunctionNode {
 public:
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 0; }
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;

 protected:
  void* textFormat_ = nullptr;  // the text's format (borrowed)
};

class VHTranslateFunctionNode : public VHTextEditFunctionNode {
 public:
  VHTranslateFunctionNode();
  VHTranslateFunctionNode(const VHTranslateFunctionNode& source);
  ~VHTranslateFunctionNode() override;

  VHFunctionNode* clone() const override { return new VHTranslateFunctionNode(*this); }
  std::int32_t getMinimumArgumentCount() const override { return 3; }
  std::int32_t getMaximumArgumentCount() const override { return 3; }
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

 private:
  struct Operand {
    const char* constant = nullptr;  // the literal's bytes when the argument is one
    std::int32_t constantLength = 0;
    std::int32_t encoding = 9;
    UnicodeConverterOfVarnholt* toUtf8 = nullptr;  // encodings read through UTF-8
  };
  // Reads argument n (2 or 3) as code points into *points; false with *status when it fails.
  bool readCodePoints(std::int32_t n, Operand* operand, RecordInstance* record,
                      ValueEvaluationState* state, std::vector<std::uint32_t>* points,
                      std::int32_t* status);
  // Decodes bytes of the operand's encoding into code points (through UTF-8 when it has a
  // converter); false with *status when they do not convert.
  bool decode(Operand* operand, RecordInstance* record, ValueEvaluationState* state,
              const unsigned char* bytes, std::int32_t size, std::vector<std::uint32_t>* points,
              std::int32_t* status);
  // The code-point map from the lists: a key's last occurrence in from decides its value.
  void buildMap();
  int translateBytes(const unsigned char* text, std::int32_t size, const unsigned char* from,
                     std::int32_t fromSize, const unsigned char* to, std::int32_t toSize);
  UnicodeStringUtilities* utilities();

  bool unicode_ = false;
  bool tableReady_ = true;  // byte mode with both lists constant: the table is the translation
  bool mapReady_ = false;   // Unicode mode: the map holds the constant lists' translation
  std::int32_t table_[256];  // byte value, or -1: delete
  std::int32_t textLength_ = 65535;
  Operand text_;
  Operand from_;
  Operand to_;
  UnicodeConverterOfVarnholt* fromUtf8_ = nullptr;  // back to an encoded text's encoding
  std::unique_ptr<UnicodeStringUtilities> utilities_;
  std::vector<std::uint32_t> fromPoints_;
  std::vector<std::uint32_t> toPoints_;
  std::vector<std::uint32_t> textPoints_;
  std::vector<std::pair<std::uint32_t, std::int32_t>> map_;  // sorted by key; -1 deletes
};

class VHTrimFunctionNode : public VHTextEditFunctionNode {
 public:
  VHTrimFunctionNode();
  VHTrimFunctionNode(const VHTrimFunctionNode& source);
  ~VHTrimFunctionNode() override;

  VHFunctionNode* clone() const override { return new VHTrimFunctionNode(*this); }
  std::int32_t getMinimumArgumentCount() const override { return 1; }
  std::int32_t getMaximumArgumentCount() const override { return 3; }
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

 private:
  // Adds the characters' bytes (byte mode) or code points (Unicode mode) to the set.
  void addCharacters(const unsigned char* bytes, std::int32_t size);
  UnicodeStringUtilities* utilities();

  bool unicode_ = false;
  bool charactersFixed_ = true;  // the set is settled: argument 3 absent or constant
  // False until the set is entered: code points, and constant characters that are converted
  // first, enter it when the first record comes.
  bool setBuilt_ = true;
  std::int32_t side_ = 2;        // 0 leading, 1 trailing, 2 both
  bool byteSet_[256] = {};
  std::int32_t textEncoding_ = 9;
  std::int32_t charactersEncoding_ = 9;
  const char* constantCharacters_ = nullptr;
  std::int32_t constantCharactersLength_ = 0;
  std::vector<std::uint32_t> codePoints_;
  // LOCAL text is trimmed in UTF-8: there and back; the characters into the text's form.
  UnicodeConverterOfVarnholt* textToUtf8_ = nullptr;
  UnicodeConverterOfVarnholt* utf8ToText_ = nullptr;
  UnicodeConverterOfVarnholt* characters_ = nullptr;
  std::unique_ptr<UnicodeStringUtilities> utilities_;
};

class VHURLDecodeFunctionNode : public VHFunctionNode {
 public:
  VHURLDecodeFunctionNode();
  VHURLDecodeFunctionNode(const VHURLDecodeFunctionNode& source);
  ~VHURLDecodeFunctionNode() override;

  VHFunctionNode* clone() const override { return new VHURLDecodeFunctionNode(*this); }
  std::int32_t getMinimumArgumentCount() const override { return 1; }
  std::int32_t getMaximumArgumentCount() const override { return 3; }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  std::int32_t getResultDataType() override { return 0; }
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

 private:
  std::int32_t sourceEncoding_ = 9;
  std::int32_t targetEncoding_ = 8;
  void* resultFormat_ = nullptr;
  UnicodeConverterOfVarnholt* toAscii_ = nullptr;
  bool passesConstant_ = true;
  std::int64_t passes_ = 1;
  std::unique_ptr<unsigned char[]> decoded_;  // grows with the longest text, never per record
  std::int32_t decodedSize_ = 0;
};
