// Replace; see VHReplaceFunctionNode.h.
#include "engine/functions/VHReplaceFunctionNode.h"

#include <cstring>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/fields/RecordInstance.h"
#include "engine/language/vhscan.h"

namespace {

// Replaces a search text in three stages. checkArgument, called for arguments 1, 2 and 3 in that
// order, records the encodings, brings constants into the processing encoding and sets up a
// converter if the source must be searched in UTF-8. getArgumentFormat then asks for the arguments
// in that encoding. For each record evaluate reads what is not constant, lets ReplaceSearcher
// collect the match offsets, builds the result in scratch and converts it back where needed. The
// searcher refers to the search bytes without owning them, so they must outlive its use.
constexpr int kMsgIncompatible = 3036;  // EAFC, a warning

// Whether the encoding keeps one byte a character (or is UTF-8, searched as it is).
bool searchedAsItIs(std::int32_t encoding) {
  if (encoding == kEncodingUtf8 || encoding == kEncodingAscii ||
      encoding == kEncodingDefaultAscii) {
    return true;
  }
  // The locale's character set may take several bytes a character: it is searched in UTF-8.
  return CharacterEncodingHelper::isEbcdicEncoding(static_cast<EncodingEnum>(encoding));
}

}  // namespace

// Fills the table with the distance from each byte's rightmost place to the end of the search
// text. For "abca" that gives a 3, b 2, c 1 and 4 for other bytes. The last byte is left out of
// the loop: it would get distance 0, and find would stop advancing on a mismatch. Only the pointer
// is kept, so the text must stay alive while find is used.
void ReplaceSearcher::build(const unsigned char* search, std::int32_t searchLength) {
  text = search;
  length = searchLength;
  for (std::int32_t& entry : skip) entry = searchLength;
  for (std::int32_t i = 0; i + 1 < searchLength; ++i) skip[search[i]] = searchLength - 1 - i;
}

// Compares backwards from c, the source position under the last byte of the search text. On a
// mismatch the source byte at c decides the jump, which is at least 1 because build stores no
// smaller distance.
void ReplaceSearcher::find(const unsigned char* source, std::int32_t sourceLength,
                           TVector<std::int32_t>* matches) const {
  if (length <= 0) return;
  const std::int32_t last = length - 1;
  std::int32_t c = last;
  while (c < sourceLength) {
    std::int32_t k = 0;
    while (k < length && source[c - k] == text[last - k]) ++k;
    if (k == length) {
      matches->append(c - last);
      // Moving on by the whole length keeps matches apart: "aa" in "aaaa" is found at 0 and 2, not
      // at 1.
      c += length;
    } else {
      c += skip[source[c]];
    }
  }
}

VHReplaceFunctionNode::VHReplaceFunctionNode(const VHReplaceFunctionNode& source)
    : VHReplaceBaseFunctionNode(source),
      hasSearchConstant_(source.hasSearchConstant_),
      hasReplacementConstant_(source.hasReplacementConstant_) {
  // The searcher holds a pointer to its text, so it is built anew over this node's secondBytes_
  // instead of being copied with the source's pointer. Without a constant, evaluate builds it for
  // each record.
  if (hasSearchConstant_) searcher_.build(secondBytes_, secondLength_);
}

bool VHReplaceFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                          const TextPosition* at) {
  if (n < 1 || n > 3) reportInternalError("VHReplaceFunctionNode", 1);
  const std::int32_t encoding = getEffectiveFieldEncoding(
      static_cast<std::int32_t>(argument->dataType), argument->format);
  if (n == 1) {
    // The first argument fixes the encoding of the result, and the later arguments are judged
    // against it.
    firstEncoding_ = encoding;
    resultFormat_ = nullptr;
    makeCharEncodingDescriptor(static_cast<EncodingEnum>(firstEncoding_), &resultFormat_);
    return true;
  }
  const char* text = nullptr;
  std::int32_t length = 0;
  std::int32_t form = 9;
  // A constant's text is put aside by ensureConstantCapacity, so that evaluate need not read the
  // argument again for each record; a literal may count as UTF-8 instead of its declared encoding.
  const bool constant = valuereference_literal_text(getArgument(n - 1), &text, &length, &form) != 0;
  const std::int32_t literalEncoding =
      constant && form == 9 && literal_read_as_utf8(firstEncoding_, text, length) ? kEncodingUtf8
                                                                                   : encoding;
  if (n == 2) {
    secondEncoding_ = literalEncoding;
    hasSearchConstant_ = constant;
    if (constant) ensureConstantCapacity(2, text, length);
    return true;
  }
  thirdEncoding_ = literalEncoding;
  hasReplacementConstant_ = constant;
  if (constant) ensureConstantCapacity(3, text, length);
  // The constants in the source's encoding, then in the processing encoding.
  if (!convertConstantArguments(firstEncoding_)) {
    argument->valid = 0;
    return false;
  }
  workingEncoding_ = firstEncoding_;
  // A null converter_ tells evaluate that the result already has the source's encoding.
  converter_ = nullptr;
  if (!searchedAsItIs(firstEncoding_)) {
    workingEncoding_ = kEncodingUtf8;
    const std::int32_t source = firstEncoding_;
    const std::int32_t search = secondEncoding_;
    const std::int32_t replacement = thirdEncoding_;
    // The constants are in the source's encoding now, and are taken from it into UTF-8 (read
    // as their first encoding, the two-byte form of an ASCII "b" would be searched as "b" and
    // a NUL, and match nothing).
    if (hasSearchConstant_) secondEncoding_ = source;
    if (hasReplacementConstant_) thirdEncoding_ = source;
    firstEncoding_ = kEncodingUtf8;
    const bool converted = convertConstantArguments(kEncodingUtf8);
    // The real encodings come back at once: the converter below needs the source's as its target,
    // and the compatibility check needs those of the arguments.
    firstEncoding_ = source;
    secondEncoding_ = search;
    thirdEncoding_ = replacement;
    if (!converted) reportInternalError("VHReplaceFunctionNode", 2);
    TokenLocation where{};
    converter_ = unicode_converter_new();
    if (!converter_->setUpWithCheck(kEncodingUtf8, 0, static_cast<EncodingEnum>(firstEncoding_),
                                    0, 0, false, 0, false, messageLocation(at, &where))) {
      argument->valid = 0;
      return false;
    }
  }
  // The table is built only after the last conversion, as it must describe the bytes that will be
  // searched.
  if (hasSearchConstant_) searcher_.build(secondBytes_, secondLength_);
  if (!CharacterEncodingHelper::isUnicodeEncoding(static_cast<EncodingEnum>(firstEncoding_))) {
    const std::int32_t encodings[2] = {secondEncoding_, thirdEncoding_};
    const bool constants[2] = {hasSearchConstant_, hasReplacementConstant_};
    // Constants have been converted already, so only arguments read at run time can clash with a
    // source that is not Unicode. A clash gives a warning for argument 2 or 3, and the node stays
    // usable.
    for (std::int32_t i = 0; i < 2; ++i) {
      if (constants[i] ||
          areEncodingsCompatible(0, static_cast<EncodingEnum>(encodings[i]), 0,
                                 static_cast<EncodingEnum>(firstEncoding_))) {
        continue;
      }
      const char* from =
          CharacterEncodingHelper::getEncodingName(static_cast<EncodingEnum>(encodings[i]));
      const char* to =
          CharacterEncodingHelper::getEncodingName(static_cast<EncodingEnum>(firstEncoding_));
      std::int32_t number = i + 2;
      TokenLocation where{};
      vhperr(kMsgIncompatible, 2, messageLocation(at, &where), 4, kInsertText, from,
             static_cast<int>(std::strlen(from)), kInsertInteger, &number, 4, kInsertText, name,
             static_cast<int>(std::strlen(name)), kInsertText, to, static_cast<int>(std::strlen(to)));
    }
  }
  return true;
}

void VHReplaceFunctionNode::getArgumentFormat(std::int32_t n, FieldProcessingInfo* argument,
                                              std::int32_t* type, std::int32_t* length,
                                              std::int32_t* fixed, void** format) {
  VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
  // An argument whose encoding does not fit the processing encoding gets a descriptor for the
  // latter, since find compares plain bytes. workingEncoding_ is settled with the third argument
  // in checkArgument, so this must come later.
  if (!areEncodingsCompatible(*type, getEffectiveFieldEncoding(*type, *format), *type,
                              static_cast<EncodingEnum>(workingEncoding_))) {
    FieldEncodingDescriptor* descriptor = nullptr;
    makeEncodingDescriptor(static_cast<EncodingEnum>(workingEncoding_), *type, &descriptor);
    *format = descriptor;
  }
}

int VHReplaceFunctionNode::evaluate(RecordInstance* record, ValueEvaluationState* state,
                                    const unsigned char** value, std::int32_t* bitOffset,
                                    std::int32_t* length, ValueResultFormat* format,
                                    std::int32_t* status) {
  *bitOffset = 0;
  *value = scratch;
  *length = 0;
  const unsigned char* source = nullptr;
  std::int32_t sourceLength = 0;
  // The format comes from the source argument; those of the other two are dropped. After a failed
  // read the remaining arguments are skipped and the result stays empty.
  readArgument(1, record, state, &source, &sourceLength, format, status);
  const unsigned char* search = secondBytes_;
  std::int32_t searchLength = secondLength_;
  const unsigned char* replacement = thirdBytes_;
  std::int32_t replacementLength = thirdLength_;
  ValueResultFormat ignored = vh_empty_result_format();
  if (*status == 0 && !hasSearchConstant_) {
    readArgument(2, record, state, &search, &searchLength, &ignored, status);
  }
  if (*status == 0 && !hasReplacementConstant_) {
    readArgument(3, record, state, &replacement, &replacementLength, &ignored, status);
  }
  if (*status != 0) return 0;
  if (!hasSearchConstant_) searcher_.build(search, searchLength);
  // find appends, so the matches of the previous record must go first.
  matches_.clear();
  searcher_.find(source, sourceLength, &matches_);
  // The exact size of the result, computed in 64 bits so the product does not overflow: 10 source
  // bytes with 2 matches of 3 bytes replaced by 5 give 10 + 2 * 2 = 14.
  const std::int64_t total = static_cast<std::int64_t>(sourceLength) +
                             static_cast<std::int64_t>(matches_.count()) *
                                 (replacementLength - searchLength);
  // The old contents need no copying, because the whole result is written afresh below.
  if (total > scratchSize) {
    // Grows only when a longer result than any before is needed.
    delete[] scratch;
    scratch = new unsigned char[static_cast<size_t>(total)];
    scratchSize = static_cast<std::int32_t>(total);
  }
  std::int32_t out = 0;
  std::int32_t from = 0;
  // Each round copies the text since the last match and then the replacement. For "a-b-c" with "-"
  // replaced by "+-" the matches 1 and 3 give "a+-b+-c"; the final "c" is copied after the loop.
  // An empty replacement just drops the match.
  for (std::int32_t i = 0; i < matches_.count(); ++i) {
    const std::int32_t at = matches_[i];
    std::memcpy(scratch + out, source + from, static_cast<size_t>(at - from));
    out += at - from;
    if (replacementLength > 0) {
      std::memcpy(scratch + out, replacement, static_cast<size_t>(replacementLength));
    }
    out += replacementLength;
    from = at + searchLength;
  }
  if (sourceLength > from) {
    std::memcpy(scratch + out, source + from, static_cast<size_t>(sourceLength - from));
    out += sourceLength - from;
  }
  *value = scratch;
  *length = out;
  if (converter_ != nullptr) {
    const char* converted = nullptr;
    std::int32_t convertedLength = 0;
    int code = 0;
    // The converter is given a position counted from 1, or 0 when the value has no offset in the
    // record.
    const std::int32_t position = state->valueOffset >= 0 ? state->valueOffset + 1 : 0;
    if (converter_->convertField(record->data, record->length, position,
                                 reinterpret_cast<const char*>(scratch), out, &converted,
                                 &convertedLength, &code)) {
      *value = reinterpret_cast<const unsigned char*>(converted);
      *length = convertedLength;
    } else {
      *status = code;
    }
  }
  return 0;
}
