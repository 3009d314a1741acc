// Replace base, RegExReplace and its replacement template; see VHRegExReplaceFunctionNode.h.
#include "engine/functions/VHRegExReplaceFunctionNode.h"

// Must stand before pcre2.h is included: it maps the generic PCRE2 names to the 8-bit library,
// whose lengths and offsets count bytes. The byte arithmetic on match offsets below depends on
// that.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>
#include <new>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/ValueHandling/vhregex.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/execution/RunContext.h"
#include "engine/fields/RecordInstance.h"
#include "engine/functions/RegexGroupEncodingConverter.h"
#include "engine/language/vhscan.h"

namespace {

constexpr int kMsgPatternSyntax = 969;      // RESYNTAXERR
constexpr int kMsgGroupNumber = 163;        // BADSUBFIELDNUM
constexpr int kMsgPatternNotUnicode = 3099;       // RERPTTRN
constexpr int kMsgReplacementNotUnicode = 3101;   // RERRPLCS
constexpr std::int32_t kUnicodeLiteral = 0;  // a U'...' literal's encoding word

// Gives a message its source position, with start and end at the same column, or null when the
// position is unknown. The result points into the caller's scratch, which must live until the
// message call returns.
const TokenLocation* replaceMessageLocation(const TextPosition* at, TokenLocation* scratch) {
  if (at == nullptr || at->line == nullptr) return nullptr;
  auto* line = const_cast<TaskTextLine*>(at->line);
  *scratch = TokenLocation{line, at->column, line, at->column};
  return scratch;
}

// Trailing bytes a UTF-8 lead byte announces.
std::int32_t trailingBytes(unsigned char lead) {
  // ASCII and continuation bytes count as having nothing after them, so a caller that adds 1 moves
  // on by a single byte. A lead byte of 0xE2, as in the three-byte euro sign, gives 2.
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 1;
  if (lead < 0xF0) return 2;
  if (lead < 0xF8) return 3;
  if (lead < 0xFC) return 4;
  return 5;
}

// Calls visit(isGroup, value, bytes) for each piece of a replacement text.
template <class Visit>
void eachPiece(const unsigned char* text, std::int32_t length, Visit visit) {
  std::int32_t start = 0;
  std::int32_t at = 0;
  while (at < length) {
    if (text[at] != '\\' || at + 1 >= length) {
      ++at;
      continue;
    }
    const unsigned char next = text[at + 1];
    if (next >= '0' && next <= '9') {
      if (at > start) visit(false, at - start, text + start);
      visit(true, next - '0', nullptr);
      at += 2;
      start = at;
    } else if (next == '\\') {
      visit(false, at + 1 - start, text + start);  // up to and with one backslash
      at += 2;
      start = at;
    } else {
      ++at;
    }
  }
  if (at > start) visit(false, at - start, text + start);
}

}  // namespace

// ---- replacement template ----

std::int32_t regexTemplateLargestGroup(const unsigned char* replacement, std::int32_t length) {
  // Starting below 0 separates a text without groups from one that names \0, and lets a text
  // without groups pass the comparison with the pattern's group count in setUp.
  std::int32_t largest = -1;
  eachPiece(replacement, length, [&](bool isGroup, std::int32_t value, const unsigned char*) {
    if (isGroup && value > largest) largest = value;
  });
  return largest;
}

RegexReplaceTemplate* regexTemplateBuild(const unsigned char* replacement, std::int32_t length,
                                         std::int32_t replacementEncoding, bool utf8Pattern,
                                         std::int32_t targetEncoding) {
  auto* replace = static_cast<RegexReplaceTemplate*>(vhgtmef(sizeof(RegexReplaceTemplate)));
  // The counters used as insertion points below start from this zero fill, and groupConverter
  // stays null unless it is set, which is what the copy and apply functions test.
  std::memset(replace, 0, sizeof *replace);
  std::int32_t pieces = 0;
  std::int32_t groups = 0;
  if (replacement != nullptr) {
    // The first pass only counts, so that both arrays can be allocated at their final size. The
    // second pass must see the same text, because it fills them without checking bounds.
    eachPiece(replacement, length, [&](bool isGroup, std::int32_t, const unsigned char*) {
      ++pieces;
      if (isGroup) ++groups;
    });
  }
  // Room for at least one entry is needed even with no pieces counted, since a null replacement
  // stores a single piece for group 0 below.
  replace->pieces = static_cast<RegexReplacePiece*>(
      vhgtmef(static_cast<std::int64_t>(sizeof(RegexReplacePiece)) * (pieces > 0 ? pieces : 1)));
  replace->groups = static_cast<std::int32_t*>(vhgtmef(4 * (groups > 0 ? groups : 1)));
  const bool convert = !areEncodingsCompatible(0, static_cast<EncodingEnum>(replacementEncoding),
                                               0, static_cast<EncodingEnum>(targetEncoding));
  UnicodeConverterOfVarnholt converter;
  if (convert) {
    converter.setUpByEncodings(static_cast<EncodingEnum>(replacementEncoding), 0,
                               static_cast<EncodingEnum>(targetEncoding), 0, 0, false, 0, false);
  }
  if (replacement != nullptr) {
    eachPiece(replacement, length, [&](bool isGroup, std::int32_t value,
                                       const unsigned char* bytes) {
      RegexReplacePiece& piece = replace->pieces[replace->pieceCount++];
      piece.isGroup = isGroup ? 1 : 0;
      if (isGroup) {
        piece.value = value;
        replace->groups[replace->groupCount++] = value;
        return;
      }
      const unsigned char* text = bytes;
      std::int32_t textLength = value;
      const char* converted = nullptr;
      if (convert && converter.convert(reinterpret_cast<const char*>(bytes), value, &converted,
                                       &textLength)) {
        text = reinterpret_cast<const unsigned char*>(converted);
      }
      // The piece gets bytes of its own, because the replacement text belongs to the caller and
      // the converter is local to this function. An empty literal still gets a valid address.
      auto* copy = static_cast<unsigned char*>(vhgtmef(textLength > 0 ? textLength : 1));
      if (textLength > 0) std::memcpy(copy, text, static_cast<size_t>(textLength));
      piece.value = textLength;
      piece.bytes = copy;
      replace->literalLength += textLength;
    });
  } else {
    // No replacement text: the whole match.
    replace->pieces[0] = RegexReplacePiece{1, 0, nullptr};
    replace->pieceCount = 1;
    replace->groups[0] = 0;
    replace->groupCount = 1;
  }
  // With one group and no literal bytes, the replacement is exactly the group's text, so
  // regexTemplateApply can return a pointer to it without building anything.
  replace->singleGroup = replace->groupCount == 1 && replace->literalLength == 0;
  // The literal bytes are the fixed part of each result; group text comes on top and makes the
  // buffer grow when needed. The extra byte avoids an allocation of size zero.
  replace->capacity = replace->literalLength + 1;
  replace->output = static_cast<unsigned char*>(vhgtmef(replace->capacity));
  if (utf8Pattern && targetEncoding != kEncodingUtf8) {
    replace->groupConverter = newRegexGroupEncodingConverter();
    if (replace->groupConverter == nullptr) reportInternalError("VHRegExReplaceFunctionNode", 527);
    FieldEncodingDescriptor* source = nullptr;
    FieldEncodingDescriptor* target = nullptr;
    makeCharEncodingDescriptor(kEncodingUtf8, &source);
    makeCharEncodingDescriptor(static_cast<EncodingEnum>(targetEncoding), &target);
    replace->groupConverter->setUp(source, target, 0, 0);
  }
  return replace;
}

RegexReplaceTemplate* regexTemplateCopy(const RegexReplaceTemplate* source) {
  auto* replace = static_cast<RegexReplaceTemplate*>(vhgtmef(sizeof(RegexReplaceTemplate)));
  *replace = *source;
  // The assignment above shares the pieces and group numbers, which regexTemplateApply only reads.
  // The output buffer is written on every application, so sharing it would let two workers
  // overwrite each other. Its old contents are not needed.
  replace->output = static_cast<unsigned char*>(vhgtmef(source->capacity));
  if (source->groupConverter != nullptr) {
    replace->groupConverter = copyRegexGroupEncodingConverter(source->groupConverter);
  }
  return replace;
}

// Works in two passes: the first adds up the lengths of all pieces, so that the buffer can be
// enlarged once, and the second writes them in order. The returned bytes are good only until the
// next application or the next change to the subject, so the caller has to copy them at once.
void regexTemplateApply(RegexReplaceTemplate* replace, const unsigned char* subject,
                        const void* offsets, bool utf8Pattern, const unsigned char** out,
                        std::int32_t* outLength, std::int32_t* status) {
  const auto* vector = static_cast<const PCRE2_SIZE*>(offsets);
  RegexGroupEncodingConverter* groups = utf8Pattern ? replace->groupConverter : nullptr;
  // Offsets come in pairs, so group 2 lies between vector[4] and vector[5]. A group that took no
  // part in the match has unset offsets and counts as empty text, as does a pair whose end lies
  // before its start.
  auto groupLength = [&](std::int32_t n) -> std::int32_t {
    if (groups != nullptr) return groups->convertGroup(offsets, n, subject, status);
    const PCRE2_SIZE begin = vector[2 * n];
    const PCRE2_SIZE end = vector[2 * n + 1];
    if (begin == PCRE2_UNSET || end == PCRE2_UNSET || end < begin) return 0;
    return static_cast<std::int32_t>(end - begin);
  };
  if (groups != nullptr) groups->reset();
  std::int64_t total = replace->literalLength;
  // A group named twice is counted twice, because it will also be written twice. When a converter
  // is in use, this pass is also where the groups are converted, before copyGroup below fetches
  // them.
  for (std::int32_t i = 0; i < replace->groupCount; ++i) total += groupLength(replace->groups[i]);
  if (replace->singleGroup) {
    // An unset group yields the subject's address with length 0; adding the unset marker to the
    // pointer would give an address outside the subject.
    const std::int32_t n = replace->groups[0];
    *outLength = groupLength(n);
    *out = groups != nullptr ? groups->getGroupData(n)
                             : (vector[2 * n] == PCRE2_UNSET ? subject : subject + vector[2 * n]);
    return;
  }
  // The old contents need not be carried over, because writing starts again at 0 for each match.
  // The larger capacity is kept for later matches.
  if (total > replace->capacity) {
    replace->output = static_cast<unsigned char*>(vhgtmef(total));
    replace->capacity = static_cast<std::int32_t>(total);
  }
  std::int32_t at = 0;
  for (std::int32_t i = 0; i < replace->pieceCount; ++i) {
    const RegexReplacePiece& piece = replace->pieces[i];
    if (piece.isGroup == 0) {
      std::memcpy(replace->output + at, piece.bytes, static_cast<size_t>(piece.value));
      at += piece.value;
    } else if (groups != nullptr) {
      at += groups->copyGroup(piece.value, replace->output + at);
    } else {
      const std::int32_t n = groupLength(piece.value);
      if (n > 0) std::memcpy(replace->output + at, subject + vector[2 * piece.value], static_cast<size_t>(n));
      at += n;
    }
  }
  *out = replace->output;
  *outLength = at;
}

// ---- Replace base ----

VHReplaceBaseFunctionNode::VHReplaceBaseFunctionNode(const VHReplaceBaseFunctionNode& source)
    : VHFunctionNode(source),
      workingEncoding_(source.workingEncoding_),
      resultFormat_(source.resultFormat_),
      workingFormat_(source.workingFormat_),
      firstEncoding_(source.firstEncoding_),
      secondEncoding_(source.secondEncoding_),
      secondBytes_(source.secondBytes_),
      secondLength_(source.secondLength_),
      thirdEncoding_(source.thirdEncoding_),
      thirdBytes_(source.thirdBytes_),
      thirdLength_(source.thirdLength_) {
  // Each node copy converts through its own converter. A null converter is kept as null, which
  // tells evaluate that the working encoding needs no conversion back.
  if (source.converter_ != nullptr) converter_ = unicode_converter_copy(source.converter_);
}

int VHReplaceBaseFunctionNode::getExpectedArgumentDescription(std::int32_t, const char** text,
                                                              std::int32_t* length) {
  return describeTextArgument(text, length);
}

bool VHReplaceBaseFunctionNode::getExpectedArgumentClass(std::int32_t, std::int32_t* cls) {
  return expectTextArgument(cls);
}

void VHReplaceBaseFunctionNode::getResultFormat(std::int32_t* type, std::int32_t* length,
                                                std::int32_t* variable, void** format) {
  *type = 0;
  *length = 0;
  *variable = 1;
  *format = resultFormat_;
}

void VHReplaceBaseFunctionNode::getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument,
                                                  std::int32_t* type, std::int32_t* length,
                                                  std::int32_t* fixed, void** format) {
  // The base class chooses the format first; only the searched text, argument 1, may then have its
  // encoding replaced.
  VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
  if (n != 1) return;
  // The text is matched in the working encoding.
  if (!areEncodingsCompatible(*type, getEffectiveFieldEncoding(*type, *format), *type,
                              static_cast<EncodingEnum>(workingEncoding_))) {
    // The data type stays as it is and only the encoding changes, so the argument arrives in the
    // encoding that the pattern was compiled for.
    FieldEncodingDescriptor* descriptor = nullptr;
    makeEncodingDescriptor(static_cast<EncodingEnum>(workingEncoding_), *type, &descriptor);
    *format = descriptor;
  }
}

void VHReplaceBaseFunctionNode::ensureConstantCapacity(std::int32_t n, const char* text,
                                                       std::int32_t length) {
  // The literal is copied into storage of its own, and an empty one still gets a non-null address.
  // Any n other than 2 is stored as the third argument, so callers must pass 2 or 3.
  auto* copy = static_cast<unsigned char*>(vhgtmef(length > 0 ? length : 1));
  if (copy == nullptr) reportInternalError("VHReplaceBaseFunctionNode", 135);
  if (length > 0) std::memcpy(copy, text, static_cast<size_t>(length));
  if (n == 2) {
    secondBytes_ = copy;
    secondLength_ = length;
  } else {
    thirdBytes_ = copy;
    thirdLength_ = length;
  }
}

// Replaces the stored bytes but leaves secondEncoding_ and thirdEncoding_ naming the encoding
// converted from. It must therefore run once per pair of copied literals; a second run would read
// converted bytes as if they were still in the old encoding. After a failure on the third
// argument, the second is already converted.
bool VHReplaceBaseFunctionNode::convertConstantArguments(std::int32_t encoding) {
  const char* out = nullptr;
  std::int32_t outLength = 0;
  if (convertTextLiteral(name, 2, secondEncoding_, reinterpret_cast<const char*>(secondBytes_),
                         secondLength_, encoding, &out, &outLength) == 0) {
    return false;
  }
  secondBytes_ = reinterpret_cast<const unsigned char*>(out);
  secondLength_ = outLength;
  if (convertTextLiteral(name, 3, thirdEncoding_, reinterpret_cast<const char*>(thirdBytes_),
                         thirdLength_, encoding, &out, &outLength) == 0) {
    return false;
  }
  thirdBytes_ = reinterpret_cast<const unsigned char*>(out);
  thirdLength_ = outLength;
  return true;
}

// ---- RegExReplace ----

VHRegExReplaceFunctionNode::VHRegExReplaceFunctionNode(const VHRegExReplaceFunctionNode& source)
    : VHReplaceBaseFunctionNode(source),
      pattern_(source.pattern_),
      emptyPattern_(source.emptyPattern_),
      utf8_(source.utf8_) {
  // A copy builds its replacement with an output buffer and a group converter of its own.
  if (source.template_ != nullptr) template_ = regexTemplateCopy(source.template_);
}

VHRegExReplaceFunctionNode::~VHRegExReplaceFunctionNode() {
  // Match data is the one thing freed here. The copy constructor leaves matchData_ null instead of
  // copying it, so no two nodes free the same block.
  if (matchData_ != nullptr) pcre2_match_data_free(static_cast<pcre2_match_data*>(matchData_));
}

int VHRegExReplaceFunctionNode::analyseArgument(std::int32_t n, const TextPosition* at,
                                                FieldResolutionContext* context,
                                                ReferenceSet* references,
                                                ValueAttributes* result) {
  const int flag = VHFunctionNode::analyseArgument(n, at, context, references, result);
  // Pattern and replacement must be literals: each one that is not is reported on its own.
  if (n >= 2 && result->valid != 0 &&
      requireTextLiteralArgument(name, n, getArgument(n - 1), at) == 0) {
    result->valid = 0;
  }
  return flag;
}

bool VHRegExReplaceFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                               const TextPosition* at) {
  // The arguments must be checked in the order 1, 2, 3: the first fixes the text's encoding, the
  // second stores the pattern, and the third stores the replacement and then runs setUp, which
  // needs all of them.
  if (n < 1 || n > 3) reportInternalError("VHRegExReplaceFunctionNode", 222);
  if (n == 1) {
    // The encoding of the text decides both the encoding of the result and, in setUp, the one used
    // for matching.
    firstEncoding_ = getEffectiveFieldEncoding(static_cast<std::int32_t>(argument->dataType),
                                               argument->format);
    resultFormat_ = nullptr;
    makeCharEncodingDescriptor(static_cast<EncodingEnum>(firstEncoding_), &resultFormat_);
    return true;
  }
  if (requireTextLiteralArgument(name, n, getArgument(n - 1), at) == 0) {
    argument->valid = 0;
    return false;
  }
  const char* text = nullptr;
  std::int32_t length = 0;
  std::int32_t encoding = 0;
  valuereference_literal_text(getArgument(n - 1), &text, &length, &encoding);
  // Other literals are refused, because the copied bytes are recorded as UTF-8 below and
  // convertConstantArguments converts them from there.
  if (encoding != kUnicodeLiteral) {
    TokenLocation scratchLocation{};
    vhperr(n == 2 ? kMsgPatternNotUnicode : kMsgReplacementNotUnicode, 32,
           replaceMessageLocation(at, &scratchLocation), 0);
    argument->valid = 0;
    return false;
  }
  ensureConstantCapacity(n, text, length);
  if (n == 2) {
    secondEncoding_ = kEncodingUtf8;
    return true;
  }
  thirdEncoding_ = kEncodingUtf8;
  if (!setUp(at)) {
    argument->valid = 0;
    return false;
  }
  return true;
}

bool VHRegExReplaceFunctionNode::setUp(const TextPosition* at) {
  TokenLocation scratchLocation{};
  const TokenLocation* location = replaceMessageLocation(at, &scratchLocation);
  // The choice relies on the order of the encoding numbers: everything up to kEncodingLocal is
  // matched in UTF-8, everything above it in ASCII. Renumbering the encodings would change it.
  if (firstEncoding_ <= kEncodingLocal) {
    workingEncoding_ = kEncodingUtf8;
  } else if (firstEncoding_ >= kEncodingEbcdic) {
    workingEncoding_ = kEncodingAscii;
  } else {
    workingEncoding_ = kEncodingAscii;
  }
  converter_ = nullptr;
  // A converter exists only when the matched encoding differs from that of the text. Otherwise
  // evaluate can hand out its buffer directly.
  if (!areEncodingsCompatible(0, static_cast<EncodingEnum>(workingEncoding_), 0,
                              static_cast<EncodingEnum>(firstEncoding_))) {
    converter_ = unicode_converter_new();
    if (!converter_->setUpWithCheck(static_cast<EncodingEnum>(workingEncoding_), 0,
                                    static_cast<EncodingEnum>(firstEncoding_), 0, 0, false, 0,
                                    false, location)) {
      return false;
    }
  }
  // Has to come before compilation, because pattern and subject must be in the same encoding, and
  // the group references below are read from the converted replacement.
  if (!convertConstantArguments(workingEncoding_)) return false;
  utf8_ = workingEncoding_ == kEncodingUtf8;
  // An empty pattern is not compiled and pattern_ stays null, so evaluate has to test
  // emptyPattern_ before it touches the pattern.
  if (secondLength_ == 0) {
    emptyPattern_ = true;
  } else {
    pattern_ = vhregex_new(runcontext_get_object_collector(), runcontext_get_memory_allocator());
    // Must agree with utf8_, by which evaluate decides whether to step over whole UTF-8 characters
    // and whether to switch off PCRE2's text check.
    pattern_->utf8 = utf8_ ? 1 : 0;
    if (vhregex_compile(reinterpret_cast<const char*>(secondBytes_), secondLength_, pattern_) != 1) {
      const char* reason = pattern_->errorText != nullptr ? pattern_->errorText : "";
      vhperr(kMsgPatternSyntax, 32, location, 1, kInsertText, reason,
             static_cast<int>(std::strlen(reason)));
      return false;
    }
    // Compiled once for every copy; the matcher falls back by itself where JIT cannot serve.
    pcre2_jit_compile(static_cast<pcre2_code*>(pattern_->compiled), PCRE2_JIT_COMPLETE);
    // A pattern with two groups accepts \0 to \2 and refuses \3. This check also keeps
    // regexTemplateApply within the offset vector, which has one pair per group plus one for the
    // whole match, and which it indexes without a test of its own.
    if (regexTemplateLargestGroup(thirdBytes_, thirdLength_) > pattern_->groupCount) {
      vhperr(kMsgGroupNumber, 32, location, 0);
      return false;
    }
  }
  workingFormat_ = nullptr;
  makeCharEncodingDescriptor(static_cast<EncodingEnum>(workingEncoding_), &workingFormat_);
  return true;
}

ProcessingDescriptor* VHRegExReplaceFunctionNode::makeValueRecord() {
  // Both constants are already in the working encoding by now, so it is passed as source and
  // target alike. setUp must have succeeded before this. Nodes cloned afterwards get their own
  // template through the copy constructor.
  template_ = regexTemplateBuild(thirdBytes_, thirdLength_, workingEncoding_, utf8_,
                                 workingEncoding_);
  return VHFunctionNode::makeValueRecord();
}

void VHRegExReplaceFunctionNode::reserve(std::int32_t used, std::int32_t total) {
  // The buffer only grows. A request that already fits leaves it in place; otherwise it moves, and
  // pointers into the old one become invalid.
  if (total <= scratchSize) return;
  auto* grown = new (std::nothrow) unsigned char[static_cast<size_t>(total)];
  if (grown == nullptr) reportInternalError("VHRegExReplaceFunctionNode", 197);
  if (used > 0) std::memcpy(grown, scratch, static_cast<size_t>(used));
  delete[] scratch;
  scratch = grown;
  scratchSize = total;
}

// Reads the text in the working encoding and builds the result in scratch by alternating unmatched
// stretches with replacements, then converts it back if a converter was set up. The returned bytes
// belong to this node or its converter, so the next evaluation may overwrite them.
int VHRegExReplaceFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                         const unsigned char** value, std::int32_t* bitOffset,
                                         std::int32_t* length, ValueResultFormat* format,
                                         std::int32_t* status) {
  vhfunction_count_evaluation();
  *bitOffset = 0;
  *length = 0;
  const unsigned char* subject = nullptr;
  std::int32_t size = 0;
  const int result = readArgument(1, record, state, &subject, &size, format, status);
  // A text that cannot be read ends the evaluation here, with the status set by readArgument and
  // length 0.
  if (*status != 0) {
    *value = subject;
    return result;
  }
  if (emptyPattern_) {
    *value = subject;
    *length = size;
    return result;
  }
  auto* code = static_cast<pcre2_code*>(pattern_->compiled);
  // Created at the first evaluation and reused for later records. Every match writes its offsets
  // here, so each node copy needs its own, although the compiled pattern is shared.
  if (matchData_ == nullptr) matchData_ = pcre2_match_data_create_from_pattern(code, nullptr);
  auto* match = static_cast<pcre2_match_data*>(matchData_);
  // The vector lives inside the match data and is overwritten by each match, so offsets must be
  // used or copied before the next call.
  const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(match);
  const auto end = static_cast<PCRE2_SIZE>(size);
  // At the top of the loop, everything in the subject before p has been dealt with, and its
  // outcome fills the first used bytes of scratch.
  PCRE2_SIZE p = 0;
  std::int32_t used = 0;
  // Zero means an ordinary search forward from p. Other values are set only after an empty match
  // and limit the next attempt to a non-empty match exactly at p.
  std::uint32_t options = 0;
  // The subject's UTF-8 is checked once, at its first match.
  std::uint32_t check = 0;
  // A null subject is treated as empty text, so the pointer arithmetic below has a real address
  // and a pattern that matches nothing, such as x*, still gets its one replacement.
  const auto* bytes = subject != nullptr ? subject : reinterpret_cast<const unsigned char*>("");
  for (;;) {
    // The whole subject is passed with a start offset, not a pointer moved to p, so that
    // lookbehinds, word boundaries and ^ still see the text before p.
    const int matched = pcre2_match(code, bytes, end, p, options | check, match, nullptr);
    check = utf8_ ? PCRE2_NO_UTF_CHECK : 0;
    if (matched < 0) {
      // PCRE2 numbers its UTF-8 errors downwards, from ERR1 to ERR21, which is why the upper bound
      // of the range is ERR1.
      if (matched == PCRE2_ERROR_UTF8_ERR1 || (matched <= PCRE2_ERROR_UTF8_ERR1 &&
                                               matched >= PCRE2_ERROR_UTF8_ERR21)) {
        // Text that is not UTF-8 where UTF-8 is matched: the record's value is invalid.
        *status = kValueConversionFailed;
        *value = subject;
        *length = 0;
        return result;
      }
      // When an ordinary search finds nothing, the rest of the text goes out as the tail. When
      // only the restricted attempt after an empty match failed, the text after p still has to be
      // searched.
      if (options == 0 || p >= end) break;
      // Nothing but the empty match at p: the character at p is copied and matching goes on
      // after it.
      std::int32_t step = 1;
      // In UTF-8 the whole character is copied, so the next search does not start inside it: a
      // euro sign moves p by 3. In ASCII the step is one byte. The next line keeps the step within
      // the subject.
      if (utf8_) step += trailingBytes(bytes[p]);
      if (p + static_cast<PCRE2_SIZE>(step) > end) step = static_cast<std::int32_t>(end - p);
      reserve(used, used + step);
      std::memcpy(scratch + used, bytes + p, static_cast<size_t>(step));
      used += step;
      p += static_cast<PCRE2_SIZE>(step);
      options = 0;
      continue;
    }
    const PCRE2_SIZE s = vector[0];
    const PCRE2_SIZE e = vector[1];
    const unsigned char* replacement = nullptr;
    std::int32_t replacementLength = 0;
    // The replacement may lie in the template's buffer or in the subject itself, and is copied
    // into scratch before the next match.
    regexTemplateApply(template_, bytes, vector, utf8_, &replacement, &replacementLength, status);
    if (*status != 0) {
      *value = subject;
      *length = 0;
      return result;
    }
    // The text between the end of the previous match and the start of this one is kept as it is.
    // With p at 4 and a match at 9, 5 bytes are copied.
    const auto before = static_cast<std::int32_t>(s - p);
    const std::int32_t needed = used + before + replacementLength;
    // Doubling keeps the number of reallocations low when there are many matches: with 10 bytes
    // used, 5 before the match and a replacement of 9, a buffer of 20 grows to 48.
    if (needed > scratchSize) reserve(used, 2 * needed);
    std::memcpy(scratch + used, bytes + p, static_cast<size_t>(before));
    used += before;
    if (replacementLength > 0) {
      std::memcpy(scratch + used, replacement, static_cast<size_t>(replacementLength));
      used += replacementLength;
    }
    p = e;
    // Searching again from the same place after an empty match would find it forever, hence the
    // restricted attempt. Replacing x* by "-" in "ab" writes "-" at 0, fails the restricted
    // attempt, copies "a", writes "-" at 1, copies "b", writes "-" at the end and stops: "-a-b-".
    if (s == e) {
      if (e >= end) break;
      options = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
    } else {
      options = 0;
    }
  }
  // Whatever follows the last match is copied unchanged. Without any match this is the whole text;
  // when the last match reached the end, it is 0 bytes.
  const auto tail = static_cast<std::int32_t>(end - (p < end ? p : end));
  reserve(used, used + tail);
  if (tail > 0) std::memcpy(scratch + used, bytes + p, static_cast<size_t>(tail));
  used += tail;
  if (converter_ != nullptr) {
    const char* converted = nullptr;
    std::int32_t convertedLength = 0;
    int code = 0;
    // Converts the offset to a position counted from 1, with 0 for a value without an offset: 4
    // becomes 5, and -1 becomes 0.
    const std::int32_t position = state->valueOffset >= 0 ? state->valueOffset + 1 : 0;
    // On failure the converter's own code becomes the status if it gave one, otherwise the general
    // conversion failure. A null output is returned with length 0.
    if (!converter_->convertField(record->data, record->length, position,
                                  reinterpret_cast<const char*>(scratch), used, &converted,
                                  &convertedLength, &code)) {
      *status = code != 0 ? code : kValueConversionFailed;
    }
    *value = reinterpret_cast<const unsigned char*>(converted);
    *length = converted != nullptr ? convertedLength : 0;
    return result;
  }
  *value = scratch;
  *length = used;
  return result;
}

#undef PCRE2_CODE_UNIT_WIDTH
