// Replacing text inside a value.
//   VHReplaceBaseFunctionNode   the shape of Replace and RegExReplace: a text in, a text out in
//                               the first argument's encoding; the second and third arguments
//                               are text literals copied at validation; the first is delivered
//                               at run time in one working encoding.
//   VHRegExReplaceFunctionNode  RegExReplace(text, pattern, replacement): every match of the
//                               pattern (PCRE2) replaced by the replacement, in which \0 to \9
//                               name capture groups (\\ is one backslash). Pattern and
//                               replacement are Unicode literals (U'...'); the text is matched
//                               in UTF-8 when it is Unicode or in the locale's encoding, in
//                               ASCII when it is EBCDIC, and converted back afterwards.
//   RegexReplaceTemplate        the per-match builder of replacement texts (regexTemplateBuild,
//                               regexTemplateApply), which converts groups through a
//                               RegexGroupEncodingConverter when the target is not UTF-8.
#pragma once

#include <cstdint>

#include "engine/functions/VHFunctionNode.h"

class RegexGroupEncodingConverter;
class UnicodeConverterOfVarnholt;
struct FieldEncodingDescriptor;
struct vhregex;

// One piece of a replacement: literal bytes, or a capture group.
struct RegexReplacePiece {
  std::int32_t isGroup;
  std::int32_t value;          // literal length, or group number
  const unsigned char* bytes;  // literal bytes (general area)
};

struct RegexReplaceTemplate {
  std::int32_t groupCount;     // group references
  std::int32_t* groups;        // their numbers, in piece order
  std::int32_t pieceCount;
  RegexReplacePiece* pieces;
  std::int32_t literalLength;  // bytes of the (converted) literal pieces
  unsigned char* output;       // capacity at least literalLength + 1; owned by the template
  std::int32_t capacity;
  bool singleGroup;            // exactly one group reference and no literal bytes
  RegexGroupEncodingConverter* groupConverter;  // the collector's, or none
};

// Parses a replacement text into pieces (\0-\9 a group, \\ a backslash), converts its literal
// pieces from the replacement's encoding into the target, and sets up a group converter when the
// pattern matches in UTF-8 and the target is another encoding. The arrays come from the general
// area.
RegexReplaceTemplate* regexTemplateBuild(const unsigned char* replacement, std::int32_t length,
                                         std::int32_t replacementEncoding, bool utf8Pattern,
                                         std::int32_t targetEncoding);
// A copy for a worker: the same pieces, an output buffer and a group converter of its own.
RegexReplaceTemplate* regexTemplateCopy(const RegexReplaceTemplate* source);
// The replacement text for a match (PCRE2's offset vector over subject): *out points at the
// template's output, or at the group's bytes for a single-group template. *status becomes 2
// when a group does not convert.
void regexTemplateApply(RegexReplaceTemplate* replace, const unsigned char* subject,
                        const void* offsets, bool utf8Pattern, const unsigned char** out,
                        std::int32_t* outLength, std::int32_t* status);
// The largest group number the text refers to (-1 none).
std::int32_t regexTemplateLargestGroup(const unsigned char* replacement, std::int32_t length);

class VHReplaceBaseFunctionNode : public VHFunctionNode {
 public:
  VHReplaceBaseFunctionNode() = default;
  VHReplaceBaseFunctionNode(const VHReplaceBaseFunctionNode& source);

  std::int32_t getMaximumArgumentCount() const override { return 3; }
  std::int32_t getMinimumArgumentCount() const override { return 3; }
  int getExpectedArgumentDescription(std::int32_t n, const char** text,
                                     std::int32_t* length) override;
  bool getExpectedArgumentClass(std::int32_t n, std::int32_t* cls) override;
  std::int32_t getResultDataType() override { return 0; }
  void getResultFormat(std::int32_t* type, std::int32_t* length, std::int32_t* variable,
                       void** format) override;
  void getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument, std::int32_t* type,
                         std::int32_t* length, std::int32_t* fixed, void** format) override;

 protected:
  // Copies a literal's bytes into the constant of argument n (2 or 3).
  void ensureConstantCapacity(std::int32_t n, const char* text, std::int32_t length);
  // Converts both constants into the encoding; false after message 3038.
  bool convertConstantArguments(std::int32_t encoding);

  UnicodeConverterOfVarnholt* converter_ = nullptr;  // working -> result encoding; collector's
  std::int32_t workingEncoding_ = 9;
  FieldEncodingDescriptor* resultFormat_ = nullptr;
  FieldEncodingDescriptor* workingFormat_ = nullptr;
  std::int32_t firstEncoding_ = 9;
  std::int32_t secondEncoding_ = 9;
  const unsigned char* secondBytes_ = nullptr;
  std::int32_t secondLength_ = 0;
  std::int32_t thirdEncoding_ = 9;
  const unsigned char* thirdBytes_ = nullptr;
  std::int32_t thirdLength_ = 0;
};

class VHRegExReplaceFunctionNode : public VHReplaceBaseFunctionNode {
 public:
  VHRegExReplaceFunctionNode() = default;
  VHRegExReplaceFunctionNode(const VHRegExReplaceFunctionNode& source);
  ~VHRegExReplaceFunctionNode() override;

  VHFunctionNode* clone() const override { return new VHRegExReplaceFunctionNode(*this); }
  int analyseArgument(std::int32_t n, const TextPosition* at, FieldResolutionContext* context,
                      ReferenceSet* references, ValueAttributes* result) override;
  bool checkArgument(std::int32_t n, ValueAttributes* argument, const TextPosition* at) override;
  ProcessingDescriptor* makeValueRecord() override;
  int evaluate(RecordInstance* record, ValueEvaluationState* state, const unsigned char** value,
               std::int32_t* bitOffset, std::int32_t* length, ValueResultFormat* format,
               std::int32_t* status) override;

 private:
  // The set-up after the third argument; false when the function cannot be set up.
  bool setUp(const TextPosition* at);
  // Makes room for total bytes in the node buffer, keeping the first used ones.
  void reserve(std::int32_t used, std::int32_t total);

  vhregex* pattern_ = nullptr;          // shared by every copy; never changed by evaluation
  bool emptyPattern_ = false;
  bool utf8_ = false;
  RegexReplaceTemplate* template_ = nullptr;  // each copy's own
  void* matchData_ = nullptr;                 // pcre2_match_data of this copy; owned
};
