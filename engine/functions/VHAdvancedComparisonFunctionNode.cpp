// The advanced comparison base; see VHAdvancedComparisonFunctionNode.h.
#include "engine/functions/VHAdvancedComparisonFunctionNode.h"

#include <cstring>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/LocaleInfo.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ValueAttributes.h"
#include "engine/execution/RunContext.h"
#include "engine/functions/AdvancedComparisonAuxiliaryFileReader.h"
#include "engine/language/vhscan.h"

namespace {

// Checks the arguments of functions that compare a first argument with a set of values, and builds
// that set from a literal list or a file. The arguments must be checked in ascending order: the
// first fixes the data's encoding, the second chooses LIST or FILE, the third supplies the text,
// and an optional fourth the delimiter. Whichever argument completes the set then has its values
// brought into the comparison encoding. Format queries for the first argument rely on the
// encodings settled there.
constexpr int kMsgEmptyLiteral = 2075;       // NOEMPSTR
constexpr int kMsgIncompatible = 3036;       // the encodings may give unexpected results
constexpr int kMsgDelimiter = 3050;          // the delimiter is not one character
constexpr int kMsgNotAscii = 3052;           // the alias is not ASCII
constexpr int kMsgFileDelimiter = 3056;      // FILE with a delimiter
constexpr int kMsgFileFailed = 3057;         // the FILE set's copy task failed
constexpr int kMsgSetType = 3059;            // neither FILE nor LIST
constexpr int kMsgValueDropped = 3102;       // a value does not convert

// The result points into the caller's scratch, which must stay alive until the message call is
// done. Without a position or a line it is null. Start and end are the same point.
const TokenLocation* locationOf(const TextPosition* at, TokenLocation* scratch) {
  if (at == nullptr || at->line == nullptr) return nullptr;
  auto* line = const_cast<TaskTextLine*>(at->line);
  *scratch = TokenLocation{line, at->column, line, at->column};
  return scratch;
}

// Only the text is folded to upper case, so the word must be passed in capitals: "list" matches
// "LIST". The length is compared first, which keeps the loop inside both strings.
bool sameWord(const char* text, std::int32_t length, const char* word) {
  if (static_cast<std::int32_t>(std::strlen(word)) != length) return false;
  for (std::int32_t i = 0; i < length; ++i) {
    const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 32) : text[i];
    if (c != word[i]) return false;
  }
  return true;
}

bool compatible(std::int32_t a, std::int32_t b) {
  return areEncodingsCompatible(0, static_cast<EncodingEnum>(a), 0, static_cast<EncodingEnum>(b));
}

// The text in the other encoding, converted there and back unchanged; false when it is not.
bool reversibly(std::int32_t from, std::int32_t to, const std::string& text, std::string* out) {
  // Empty text and compatible encodings need no conversion and cannot fail; the bytes are copied
  // unchanged. On failure further down, the output string is left as it was.
  if (text.empty() || compatible(from, to)) {
    *out = text;
    return true;
  }
  char* converted = nullptr;
  std::int32_t length = 0;
  if (!roundTripConvert(0, static_cast<EncodingEnum>(from), 0, static_cast<EncodingEnum>(to),
                        text.data(), static_cast<std::int32_t>(text.size()), &converted,
                        &length)) {
    return false;
  }
  out->assign(converted, static_cast<size_t>(length));
  return true;
}

}  // namespace

// The answer for encoding 7 depends on the locale in force at run time; the answers for the other
// encodings are fixed.
bool VHAdvancedComparisonFunctionNode::isSingleByteEncoding(std::int32_t encoding) {
  if (encoding == 8 || encoding == 9 || (encoding >= 10 && encoding <= 20)) return true;
  return encoding == 7 && LocaleInfo::isSingleByte();
}

// Usable only after checkArgument has built the set; asking earlier is an internal error.
const std::vector<std::string>& VHAdvancedComparisonFunctionNode::values() const {
  if (set_ == nullptr) reportInternalError("VHAdvancedComparisonFunctionNode", 1);
  return set_->values;
}

// The set is registered with the run's object collector, and nothing here deletes it.
AdvancedComparisonValues* VHAdvancedComparisonFunctionNode::newSet() {
  auto* set = new AdvancedComparisonValues();
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector == nullptr) reportInternalError("VHAdvancedComparisonFunctionNode", 2);
  collector->add(set);
  return set;
}

bool VHAdvancedComparisonFunctionNode::getExpectedArgumentClass(std::int32_t, std::int32_t* cls) {
  *cls = kTypeClassCharacter;
  return true;
}

int VHAdvancedComparisonFunctionNode::getExpectedArgumentDescription(std::int32_t n,
                                                                     const char** text,
                                                                     std::int32_t* length) {
  *text = getTextKindName(n != 1);
  *length = static_cast<std::int32_t>(std::strlen(*text));
  return 1;
}

// A rejected argument is both marked invalid and answered with false. Arguments after the first
// must be text literals, because the set is built here, before any record is evaluated.
bool VHAdvancedComparisonFunctionNode::checkArgument(std::int32_t n, ValueAttributes* argument,
                                                     const TextPosition* at) {
  TokenLocation scratchLocation{};
  const auto type = static_cast<std::int32_t>(argument->dataType);
  if (n == 1) {
    firstEncoding_ = getEffectiveFieldEncoding(type, argument->format);
    return true;
  }
  if (requireTextLiteralArgument(name, n, getArgument(n - 1), at) == 0) {
    argument->valid = 0;
    return false;
  }
  const char* text = nullptr;
  std::int32_t length = 0;
  std::int32_t form = 9;
  valuereference_literal_text(getArgument(n - 1), &text, &length, &form);
  // A U'...' text is UTF-8, an L'...' text the locale's; others take the default.
  std::int32_t literalEncoding =
      form != 9 ? form : getEffectiveFieldEncoding(type, argument->format);
  // Applies from the third argument on, since the second is just a keyword. An unprefixed literal
  // may count as UTF-8 depending on its bytes and the first argument's encoding, so argument 1
  // must have been checked already.
  if (form == 9 && n > 2 && literal_read_as_utf8(firstEncoding_, text, length)) {
    literalEncoding = kEncodingUtf8;
  }
  const int nameLength = static_cast<int>(std::strlen(name));
  switch (n) {
    case 2:
      if (sameWord(text, length, "LIST")) {
        setType_ = 1;
        return true;
      }
      if (sameWord(text, length, "FILE")) {
        setType_ = 2;
        // FILE takes exactly three arguments. Rejecting a fourth here is why the delimiter case
        // below can treat any type but LIST as an internal error.
        if (arguments.count() != 3) {
          vhperr(kMsgFileDelimiter, 32, locationOf(at, &scratchLocation), 1, kInsertText, name,
                 nameLength);
          argument->valid = 0;
          return false;
        }
        return true;
      }
      vhperr(kMsgSetType, 32, locationOf(at, &scratchLocation), 2, kInsertInteger, &n, 4,
             kInsertText, name, nameLength);
      argument->valid = 0;
      return false;
    case 3:
      listEncoding_ = literalEncoding;
      if (length <= 0) {
        vhperr(kMsgEmptyLiteral, 32, locationOf(at, &scratchLocation), 2, kInsertText, name,
               nameLength, kInsertInteger, &n, 4);
        argument->valid = 0;
        return false;
      }
      // Kept in members because with a fourth argument the list cannot be split until the
      // delimiter is checked in a later call.
      listText_ = text;
      listLength_ = length;
      if (setType_ == 2) {
        // This concerns the encoding of the literal that names the file, not of the file's data;
        // readFile replaces listEncoding_ with the reader's encoding afterwards.
        if (listEncoding_ != 8 && !compatible(listEncoding_, 8)) {
          vhperr(kMsgNotAscii, 32, locationOf(at, &scratchLocation), 2, kInsertInteger, &n, 4,
                 kInsertText, name, nameLength);
          argument->valid = 0;
          return false;
        }
        if (!readFile(at)) {
          argument->valid = 0;
          return false;
        }
        // The choice must come first, as it sets the encoding that the conversion targets.
        chooseComparisonEncoding(at);
        convertValues(comparisonEncoding_);
        return true;
      }
      if (setType_ != 1) reportInternalError("VHAdvancedComparisonFunctionNode", 3);
      // With three arguments the comma is the delimiter and the set is built now; with four this
      // step is left to the delimiter's case.
      if (arguments.count() == 3 && !buildList(",", 1, 8, at)) {
        argument->valid = 0;
        return false;
      }
      return true;
    case 4: {
      if (setType_ != 1) reportInternalError("VHAdvancedComparisonFunctionNode", 4);
      const std::int32_t encoding = literalEncoding;
      // Characters are counted, not bytes, so a three-byte UTF-8 character is a valid delimiter.
      // Empty text counts as 0 and is rejected.
      const long characters =
          length > 0 ? CharacterEncodingHelper::countCharacters(
                           text, length, static_cast<EncodingEnum>(encoding == 9 ? 8 : encoding))
                     : 0;
      if (characters != 1) {
        vhperr(kMsgDelimiter, 32, locationOf(at, &scratchLocation), 1, kInsertText, name,
               nameLength);
        argument->valid = 0;
        return false;
      }
      if (!buildList(text, length, encoding, at)) {
        argument->valid = 0;
        return false;
      }
      return true;
    }
    default:
      return true;
  }
}

bool VHAdvancedComparisonFunctionNode::buildList(const char* delimiter,
                                                 std::int32_t delimiterLength,
                                                 std::int32_t delimiterEncoding,
                                                 const TextPosition* at) {
  // Split in UTF-8, then back in the list's own encoding.
  std::string separator;
  std::string text;
  // Separator and list are brought into one encoding so that a byte search can match them even if
  // their literals were encoded differently.
  if (!reversibly(delimiterEncoding, 0, std::string(delimiter, static_cast<size_t>(delimiterLength)),
                  &separator) ||
      !reversibly(listEncoding_, 0, std::string(listText_, static_cast<size_t>(listLength_)),
                  &text)) {
    reportInternalError("VHAdvancedComparisonFunctionNode", 5);
  }
  set_ = newSet();
  hasEmptyValue_ = 0;
  size_t start = 0;
  // The separator must not be empty, or the search would stay in place forever. "A,,B" gives "A",
  // "" and "B"; "A," gives only "A", because nothing is left after the last separator, while ",A"
  // starts with an empty value.
  for (;;) {
    const size_t found = text.find(separator, start);
    if (found == std::string::npos) {
      if (start < text.size()) set_->values.push_back(text.substr(start));
      break;
    }
    set_->values.push_back(text.substr(start, found - start));
    start = found + separator.size();
  }
  // convertValues reads its source encoding from listEncoding_, so that is set to the split's
  // encoding for the way back; the call then restores the list's own.
  const std::int32_t own = listEncoding_;
  listEncoding_ = 0;
  convertValues(own);
  for (const std::string& value : set_->values) {
    if (value.empty()) hasEmptyValue_ = 1;
  }
  // Runs while listEncoding_ is again the list's own encoding, so a warning names that one and not
  // the encoding used for splitting.
  chooseComparisonEncoding(at);
  convertValues(comparisonEncoding_);
  return true;
}

bool VHAdvancedComparisonFunctionNode::readFile(const TextPosition*) {
  const int nameLength = static_cast<int>(std::strlen(name));
  AdvancedComparisonAuxiliaryFileReader reader;
  if (!reader.prepare(listText_, listLength_, name, nameLength)) return false;
  listEncoding_ = reader.getEncoding();
  // Once the start has been tried, each way out calls endInvocation, a failed start included.
  if (!reader.startInvocation()) {
    reader.endInvocation();
    vhperr(kMsgFileFailed, 32, nullptr, 1, kInsertText, name, nameLength);
    return false;
  }
  set_ = newSet();
  hasEmptyValue_ = 0;
  for (;;) {
    bool end = false;
    const char* data = nullptr;
    std::int32_t length = 0;
    if (!reader.readRecord(&end, &data, &length)) {
      reader.endInvocation();
      return false;
    }
    if (end) break;
    // The record is copied into the set, so the reader may move on. A length of zero or less
    // becomes an empty value, which is kept and flagged.
    set_->values.emplace_back(data, static_cast<size_t>(length > 0 ? length : 0));
    if (length <= 0) hasEmptyValue_ = 1;
  }
  // Reading to the end is not enough: the outcome of ending the invocation decides whether the
  // argument is accepted.
  return reader.endInvocation();
}

// Moves the set from listEncoding_ to the given encoding. Compatible encodings need only the new
// label. Otherwise a value that does not survive the round trip is dropped with a message, while
// the rest keep their order, so the set can shrink or even end up empty.
void VHAdvancedComparisonFunctionNode::convertValues(std::int32_t encoding) {
  if (compatible(listEncoding_, encoding)) {
    listEncoding_ = encoding;
    return;
  }
  std::vector<std::string> kept;
  const char* target = CharacterEncodingHelper::getEncodingName(static_cast<EncodingEnum>(encoding));
  for (const std::string& value : set_->values) {
    std::string converted;
    if (reversibly(listEncoding_, encoding, value, &converted)) {
      kept.push_back(converted);
      continue;
    }
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    // The loop variable is unsigned so that the shift gives 0 to 15; a negative char would index
    // outside the digits. Byte 0xC3 becomes "C3".
    for (unsigned char c : value) {
      hex += kDigits[c >> 4];
      hex += kDigits[c & 0x0F];
    }
    vhperr(kMsgValueDropped, 2, nullptr, 3, kInsertText, hex.data(),
           static_cast<int>(hex.size()), kInsertText, name, static_cast<int>(std::strlen(name)),
           kInsertText, target, static_cast<int>(std::strlen(target)));
  }
  // Done after the loop, because each conversion above still needs the old encoding as its source.
  set_->values.swap(kept);
  listEncoding_ = encoding;
}

// Settles on the first argument's encoding, so the set is converted rather than the data. Both
// encodings must be resolved by now; 9 stands for none.
void VHAdvancedComparisonFunctionNode::chooseComparisonEncoding(const TextPosition* at) {
  if (firstEncoding_ == 9 || listEncoding_ == 9) {
    reportInternalError("VHAdvancedComparisonFunctionNode", 6);
  }
  comparisonEncoding_ = firstEncoding_;
  // Warns only if both encodings are single-byte, they are incompatible, and at least one is 7,
  // the locale-dependent one. The comparison goes ahead regardless.
  if (!compatible(firstEncoding_, listEncoding_) && isSingleByteEncoding(firstEncoding_) &&
      isSingleByteEncoding(listEncoding_) && (firstEncoding_ == 7 || listEncoding_ == 7)) {
    TokenLocation scratchLocation{};
    const char* list =
        CharacterEncodingHelper::getEncodingName(static_cast<EncodingEnum>(listEncoding_));
    const char* first =
        CharacterEncodingHelper::getEncodingName(static_cast<EncodingEnum>(firstEncoding_));
    std::int32_t argument = 3;
    vhperr(kMsgIncompatible, 2, locationOf(at, &scratchLocation), 4, kInsertText, list,
           static_cast<int>(std::strlen(list)), kInsertInteger, &argument, 4, kInsertText, name,
           static_cast<int>(std::strlen(name)), kInsertText, first,
           static_cast<int>(std::strlen(first)));
  }
}

// Starts from the base class's answer and overrides it for the first argument alone, when its
// encoding and the comparison encoding are incompatible. The arguments must have been checked
// before, since both encodings are set there.
void VHAdvancedComparisonFunctionNode::getArgumentFormat(std::int32_t n,
                                                         FieldProcessingInfo* argument,
                                                         std::int32_t* type,
                                                         std::int32_t* length,
                                                         std::int32_t* fixed, void** format) {
  VHFunctionNode::getArgumentFormat(n, argument, type, length, fixed, format);
  if (n != 1 || compatible(firstEncoding_, comparisonEncoding_)) return;
  // The descriptor is made on first need and then reused, so repeated queries return the same
  // format pointer.
  if (comparisonFormat_ == nullptr) {
    FieldEncodingDescriptor* descriptor = nullptr;
    makeCharEncodingDescriptor(static_cast<EncodingEnum>(comparisonEncoding_), &descriptor);
    comparisonFormat_ = descriptor;
  }
  *type = 0;
  *length = 0;
  *fixed = 0;
  *format = comparisonFormat_;
}
