// Delimited-record descriptors; see vhdlminf.h.
#include "engine/records/vhdlminf.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/FieldHandling/DelimitedFieldScanner.h"

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/execution/RunContext.h"
#include "engine/files/FileEncodingSpecHelper.h"
#include "engine/records/vhinf.h"
#include "engine/sort/vhchrtbl.h"
#include "engine/conversions/vhgettbl.h"

namespace {

constexpr int32_t kAscii = 8;
constexpr int32_t kDefaultAscii = 9;
using CharacterEncodingHelper::getCodeUnitSize;
using CharacterEncodingHelper::isValidEncoding;

template <class T>
T* zeroed(size_t count = 1) {
  auto* made = static_cast<T*>(vhgtmef(static_cast<int64_t>(sizeof(T) * count)));
  std::memset(made, 0, sizeof(T) * count);
  return made;
}

bool ebcdic(int32_t encoding) {
  return encoding != kAscii && encoding != kDefaultAscii && vh_encoding_is_ebcdic(encoding);
}

// Bytes per character of an encoding: 2 for the UTF-16 forms, 4 for UTF-32, else 1.
int32_t widthOf(int32_t encoding) {
  if (encoding == kAscii || encoding == kDefaultAscii) return 1;
  const auto id = static_cast<EncodingEnum>(encoding);
  if (!isValidEncoding(id)) return 1;
  const int unit = getCodeUnitSize(id);
  return unit == 2 || unit == 4 ? unit : 1;
}

// One ASCII byte in the file's encoding (single-byte encodings only).
uint8_t inEncoding(uint8_t ascii, int32_t encoding) {
  // The EBCDIC encodings 10-20 have the translation tables 2-12.
  return ebcdic(encoding) ? vhgettbl(encoding - 8, 0)[ascii] : ascii;
}

// ASCII text in an encoding of two or four bytes a character, in the general area; its length
// in *length. A text the encoding cannot take is an internal error: the task's separators and
// enclosing characters are checked as the task is read.
const uint8_t* inWideEncoding(const char* ascii, int32_t count, int32_t encoding,
                              int32_t* length) {
  int n = 0;
  const unsigned char* converted = vhfileencodingspec_convert(
      reinterpret_cast<const unsigned char*>(ascii), count, kAscii, encoding, &n);
  if (converted == nullptr || n % widthOf(encoding) != 0) vhinterr("VHDLMINF", 3);
  *length = n;
  return converted;
}

// One ASCII character of an enclosing pair in a wide encoding: exactly one character of it.
const uint8_t* wideCharacter(const char* ascii, int32_t encoding) {
  int32_t n = 0;
  const uint8_t* bytes = inWideEncoding(ascii, 1, encoding, &n);
  if (n != widthOf(encoding)) vhinterr("VHDLMINF", 4);
  return bytes;
}

// The enclosing pairs of a wide encoding as opening and closing strings, each of the encoding's
// width; a later pair with an opening character met before replaces its closing one.
void widePairs(DelimitedScanInfo* d, const TextListNode* enclosing, int32_t encoding) {
  const int32_t w = d->width;
  int32_t count = 0;
  for (const TextListNode* pair = enclosing; pair != nullptr; pair = pair->next) ++count;
  auto* pairs = zeroed<uint8_t>(static_cast<size_t>(count > 0 ? count : 1) * 2 * w);
  int32_t made = 0;
  for (const TextListNode* pair = enclosing; pair != nullptr; pair = pair->next) {
    if (pair->text == nullptr || pair->length < 1) continue;
    const uint8_t* open = wideCharacter(pair->text, encoding);
    const uint8_t* close =
        pair->secondText != nullptr ? wideCharacter(pair->secondText, encoding) : open;
    int32_t at = 0;
    while (at < made && std::memcmp(pairs + 2 * w * at, open, static_cast<size_t>(w)) != 0) ++at;
    std::memcpy(pairs + 2 * w * at, open, static_cast<size_t>(w));
    std::memcpy(pairs + 2 * w * at + w, close, static_cast<size_t>(w));
    if (at == made) ++made;
  }
  d->pairs = pairs;
  d->pairCount = made;
}

// Whether VARNHOLT_NO_TERMINATORS_IN_FIELD_DATA holds a decimal integer.
bool noTerminatorsInFieldData() {
  const char* value = std::getenv("VARNHOLT_NO_TERMINATORS_IN_FIELD_DATA");
  if (value == nullptr || *value == '\0') return false;
  char* end = nullptr;
  std::strtol(value, &end, 10);
  return end != value && *end == '\0';
}

// The blank and tab (already in d, of the descriptor's width) as the characters that may come
// before an opening one, and what enclosing characters make of terminators in field data.
void setBlanksAndEnclosing(DelimitedScanInfo* d, const TextListNode* enclosing) {
  const auto w = static_cast<size_t>(d->width);
  auto* leading = zeroed<uint8_t>(2 * w);
  std::memcpy(leading, d->blank, w);
  std::memcpy(leading + w, d->tab, w);
  d->leading = leading;
  d->leadingCount = 2;
  d->whitespaceCount = 2;
  d->enclosed = enclosing != nullptr ? 1 : 0;
  d->noTerminatorsInFields = enclosing == nullptr || noTerminatorsInFieldData() ? 1 : 0;
}

bool sameOptions(const InputEntry* a, const InputEntry* b) {
  if (a->separatorMode != b->separatorMode) return false;
  const SeparatorText* x = a->fieldSeparator;
  const SeparatorText* y = b->fieldSeparator;
  if ((x == nullptr) != (y == nullptr)) return false;
  if (x != nullptr &&
      (x->separatorKind != y->separatorKind || x->length != y->length ||
       x->encoding != y->encoding ||
       std::memcmp(x->bytes, y->bytes, static_cast<size_t>(x->length)) != 0)) {
    return false;
  }
  const TextListNode* p = a->enclosingCharacters;
  const TextListNode* q = b->enclosingCharacters;
  for (; p != nullptr && q != nullptr; p = p->next, q = q->next) {
    if (p->length != q->length || std::memcmp(p->text, q->text, static_cast<size_t>(p->length)) != 0 ||
        (p->secondText == nullptr) != (q->secondText == nullptr) ||
        (p->secondText != nullptr && p->secondText[0] != q->secondText[0])) {
      return false;
    }
  }
  return p == nullptr && q == nullptr;
}

void attach(RecLevelProcInfo* info, DelimitedScanInfo* descriptor) {
  switch (info->code) {
    case kLevelInputFixed:
      static_cast<FixedInputFormat*>(info->format)->delimited = descriptor;
      return;
    case kLevelInputStream:
      static_cast<StreamInputFormat*>(info->format)->delimited = descriptor;
      return;
    case kLevelInputVariable:
      static_cast<VariableInputFormat*>(info->format)->delimited = descriptor;
      return;
    default:
      vhinterr("VHDLMINI", 2);
  }
}

}  // namespace

DelimitedFieldScanner* vhdlminf_scanner(int32_t flag, int32_t kind, const char* bytes,
                                        int32_t length, int32_t encoding,
                                        const TextListNode* enclosing) {
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector == nullptr) return nullptr;
  if (flag == 2 || kind == kDelimiterNone) return newDefaultDelimitedFieldScanner(collector);
  const int32_t code = encoding == kDefaultAscii ? kAscii : encoding;
  if (widthOf(code) != 1) {
    // Two or four bytes a character: the separator, the blanks and the pairs in the encoding.
    const int32_t w = widthOf(code);
    int32_t n = 0;
    const uint8_t* delimiter = inWideEncoding(bytes, length, code, &n);
    std::string blanks(reinterpret_cast<const char*>(wideCharacter(" ", code)),
                       static_cast<size_t>(w));
    blanks.append(reinterpret_cast<const char*>(wideCharacter("\t", code)), static_cast<size_t>(w));
    DelimitedFieldScanner* scanner = newDelimitedFieldScanner(
        kind, static_cast<EncodingEnum>(code), reinterpret_cast<const char*>(delimiter),
        static_cast<uint32_t>(n), blanks.data(), 2, collector);
    for (const TextListNode* pair = enclosing; pair != nullptr; pair = pair->next) {
      if (pair->text == nullptr || pair->length < 1) continue;
      const uint8_t* open = wideCharacter(pair->text, code);
      const uint8_t* close =
          pair->secondText != nullptr ? wideCharacter(pair->secondText, code) : open;
      addScannerEnclosingCharacters(scanner, reinterpret_cast<const char*>(open),
                                    reinterpret_cast<const char*>(close));
    }
    return scanner;
  }
  std::string delimiter(static_cast<size_t>(length > 0 ? length : 0), '\0');
  for (int32_t i = 0; i < length; ++i) {
    delimiter[static_cast<size_t>(i)] =
        static_cast<char>(inEncoding(static_cast<uint8_t>(bytes[i]), code));
  }
  const char blanks[2] = {static_cast<char>(inEncoding(' ', code)),
                          static_cast<char>(inEncoding('\t', code))};
  DelimitedFieldScanner* scanner = newDelimitedFieldScanner(
      kind, static_cast<EncodingEnum>(code), delimiter.data(), static_cast<uint32_t>(length), blanks,
      2, collector);
  for (const TextListNode* pair = enclosing; pair != nullptr; pair = pair->next) {
    if (pair->text == nullptr || pair->length < 1) continue;
    const char open = static_cast<char>(inEncoding(static_cast<uint8_t>(pair->text[0]), code));
    const char close =
        pair->secondText != nullptr
            ? static_cast<char>(inEncoding(static_cast<uint8_t>(pair->secondText[0]), code))
            : open;
    addScannerEnclosingCharacters(scanner, &open, &close);
  }
  return scanner;
}

const uint8_t* vhdlminf_whitespace_table(int32_t encoding) {
  if (!ebcdic(encoding)) return vh_get_char_table();
  auto* table = zeroed<uint8_t>(256);
  table[inEncoding(' ', encoding)] = 1;
  table[inEncoding('\t', encoding)] = 1;
  return table;
}

namespace {

// The rest of a descriptor of two or four bytes a character: the separator, the blank and tab
// and the enclosing pairs as strings of the encoding. The tables of single bytes stay empty: a
// byte of a wide character says nothing alone.
DelimitedScanInfo* wideDescriptor(DelimitedScanInfo* d, const DelimiterOptions* options) {
  const int32_t encoding = options->encoding;
  const int32_t w = d->width;
  d->delimiterTable = zeroed<uint8_t>(256);
  switch (options->kind) {
    case kDelimiterString:
    case kDelimiterBlank: {
      if (options->kind == kDelimiterBlank && options->length != 1) vhinterr("VHDLMINF", 1);
      int32_t n = 0;
      const uint8_t* bytes = inWideEncoding(options->bytes, options->length, encoding, &n);
      d->separator = bytes;
      d->separatorLength = n;
      d->firstByte = n > 0 ? bytes[0] : 0;
      d->blankSeparated = options->kind == kDelimiterBlank ? 1 : 0;
      break;
    }
    case kDelimiterNone:
      break;
    default:
      vhinterr("VHDLMINF", 2);
  }
  std::memcpy(d->blank, wideCharacter(" ", encoding), static_cast<size_t>(w));
  std::memcpy(d->tab, wideCharacter("\t", encoding), static_cast<size_t>(w));
  setBlanksAndEnclosing(d, options->enclosing);
  if (options->enclosing != nullptr) widePairs(d, options->enclosing, encoding);
  d->scanner = vhdlminf_scanner(1, options->kind, options->bytes, options->length, encoding,
                                options->enclosing);
  return d;
}

}  // namespace

DelimitedScanInfo* vhdlminf(int32_t flag, const DelimiterOptions* options) {
  auto* d = zeroed<DelimitedScanInfo>();
  if (flag == 2 || options == nullptr) {
    d->delimiterTable = zeroed<uint8_t>(256);
    d->noTerminatorsInFields = 1;
    d->width = 1;
    d->scanner = vhdlminf_scanner(2, kDelimiterNone, nullptr, 0, kAscii, nullptr);
    return d;
  }
  d->delimitedFlag = 1;
  const int32_t encoding = options->encoding;
  d->encoding = encoding;
  d->width = widthOf(encoding);
  if (d->width != 1) return wideDescriptor(d, options);
  uint8_t* table = nullptr;
  switch (options->kind) {
    case kDelimiterString:
    case kDelimiterBlank: {
      if (options->kind == kDelimiterBlank && options->length != 1) vhinterr("VHDLMINF", 1);
      auto* bytes = zeroed<uint8_t>(static_cast<size_t>(options->length) + 1);
      for (int32_t i = 0; i < options->length; ++i) {
        bytes[i] = inEncoding(static_cast<uint8_t>(options->bytes[i]), encoding);
      }
      d->separator = bytes;
      d->separatorLength = options->length;
      d->firstByte = options->length > 0 ? bytes[0] : 0;
      if (options->kind == kDelimiterBlank) {
        d->blankSeparated = 1;
        d->delimiterTable = vhdlminf_whitespace_table(encoding);
      } else {
        table = zeroed<uint8_t>(256);
        if (options->length > 0) table[bytes[0]] = 1;
        d->delimiterTable = table;
      }
      break;
    }
    case kDelimiterNone:
      d->delimiterTable = zeroed<uint8_t>(256);
      break;
    default:
      vhinterr("VHDLMINF", 2);
  }
  d->blank[0] = inEncoding(' ', encoding);
  d->tab[0] = inEncoding('\t', encoding);
  setBlanksAndEnclosing(d, options->enclosing);
  if (options->enclosing != nullptr) {
    for (const TextListNode* pair = options->enclosing; pair != nullptr; pair = pair->next) {
      if (pair->text == nullptr || pair->length < 1) continue;
      const uint8_t open = inEncoding(static_cast<uint8_t>(pair->text[0]), encoding);
      const uint8_t close = pair->secondText != nullptr
                                ? inEncoding(static_cast<uint8_t>(pair->secondText[0]), encoding)
                                : open;
      d->opens[open] = 1;
      d->closing[open] = close;
    }
  }
  d->scanner = vhdlminf_scanner(1, options->kind, options->bytes, options->length, encoding,
                                options->enclosing);
  return d;
}

namespace {

// A separator or blank given in the task's text is the character of the input file's EBCDIC
// code page when the file is written in one: its bytes are found where the file has them. So is
// the separator or blank of a file of two or four bytes a character: its fields are found by
// characters of that width, never by single bytes (a ',' would match the low byte of a UTF-16
// comma and leave the high one in the next field).
int32_t separatorEncoding(const InputEntry* input, const SeparatorText* separator) {
  const int32_t given = separator != nullptr ? separator->encoding : kAscii;
  if (given != kAscii && given != 9) return given;
  const FileSourcePart* part = vhinf_get_file(const_cast<InputEntry*>(input));
  if (part == nullptr) return given;
  return ebcdic(part->encoding) || widthOf(part->encoding) != 1 ? part->encoding : given;
}

}  // namespace

int32_t vhdlmini_separator_encoding(const InputEntry* input) {
  return separatorEncoding(input, input->fieldSeparator);
}

DelimitedScanInfo* vhdlmini_input_descriptor(const InputEntry* input) {
  if (input->separatorMode == 2) return vhdlminf(2, nullptr);
  DelimiterOptions options{};
  options.enclosing = input->enclosingCharacters;
  const SeparatorText* separator = input->fieldSeparator;
  if (separator == nullptr || separator->separatorKind == 0) {
    // The default: blank-separated, one blank of the file's encoding.
    options.kind = kDelimiterBlank;
    options.bytes = " ";
    options.length = 1;
    options.encoding = separatorEncoding(input, separator);
    options.enclosing = nullptr;
  } else {
    options.kind = separator->length > 0 ? kDelimiterString : kDelimiterNone;
    options.bytes = separator->bytes;
    options.length = separator->length;
    options.encoding = separatorEncoding(input, separator);
    // Records of one field are that field in any encoding.
    if (options.kind == kDelimiterNone && widthOf(options.encoding) != 1) {
      options.encoding = separator->encoding;
    }
  }
  DelimitedScanInfo* d = vhdlminf(1, &options);
  d->bufferIo = input->bufferIo;
  return d;
}

DelimitedScanInfo** vhdlmini(const InputEntry* first, RecLevelProcInfo** inputs, int32_t count) {
  auto** descriptors = zeroed<DelimitedScanInfo*>(static_cast<size_t>(count > 0 ? count : 1));
  bool allEqual = true;
  const InputEntry* entry = first;
  for (int32_t i = 1; i < count && entry != nullptr && entry->next != nullptr; ++i) {
    if (!sameOptions(first, entry->next)) allEqual = false;
    entry = entry->next;
  }
  DelimitedScanInfo* shared = allEqual && first != nullptr ? vhdlmini_input_descriptor(first) : nullptr;
  // An input that declares no delimiters of its own, beside a first input that does, is read
  // with the first input's (its header's names too, vhHeaderLayout): its fields are found as
  // the keys, conditions and summaries of the task find them.
  const auto declares = [](const InputEntry* e) {
    return e->separatorMode != 0 || e->enclosingCharacters != nullptr;
  };
  entry = first;
  for (int32_t i = 0; i < count; ++i) {
    if (entry == nullptr) vhinterr("VHDLMINI", 1);
    const bool inherits = i > 0 && !declares(entry) && declares(first) &&
                          first->separatorMode == 1 && entry->bufferIo == first->bufferIo;
    descriptors[i] = shared != nullptr ? shared
                     : inherits        ? descriptors[0]
                                       : vhdlmini_input_descriptor(entry);
    attach(inputs[i], descriptors[i]);
    entry = entry->next;
  }
  return descriptors;
}

DelimitedScanInfo* vhdlmini_output_descriptor(const InputEntry* first, int32_t selector,
                                              const SeparatorText* own) {
  if (selector == 2) return vhdlminf(2, nullptr);
  if (selector == 1 && own != nullptr) {
    DelimiterOptions options{kDelimiterString, own->bytes, own->length, own->encoding, nullptr};
    return vhdlminf(1, &options);
  }
  if (first == nullptr || first->separatorMode == 0) return vhdlminf(2, nullptr);
  return vhdlmini_input_descriptor(first);
}

void vhdlmini_share_fields(DelimitedScanInfo** descriptors, int32_t count, int32_t maxFields) {
  int32_t* positions = zeroed<int32_t>(static_cast<size_t>(maxFields > 0 ? maxFields : 1) * 2);
  for (int32_t i = 0; i < count; ++i) {
    descriptors[i]->fieldPositions = positions;
    descriptors[i]->maxFields = maxFields;
  }
}

void vhdlmini_own_fields(DelimitedScanInfo** descriptors, int32_t count, DelimitedScanInfo* first,
                         DelimitedScanInfo* second, int32_t maxFields) {
  auto own = [maxFields](DelimitedScanInfo* d) {
    if (d == nullptr) return;
    d->fieldPositions = zeroed<int32_t>(static_cast<size_t>(maxFields > 0 ? maxFields : 1) * 2);
    d->maxFields = d->width <= 1 ? maxFields : 0;
  };
  own(first);
  if (second != first) own(second);
  for (int32_t i = 1; i < count; ++i) {
    if (descriptors[i] != first && descriptors[i] != second) own(descriptors[i]);
  }
}

int vhdlmini_is_dash(const char* name, int32_t length, int32_t word) {
  return length == 1 && name[0] == '-' && word == 0 ? 1 : 0;
}
