// The task-language description of a record layout; see RecordLayoutTLVOptionsGenerator.h.
#include "engine/files/RecordLayoutTLVOptionsGenerator.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <regex>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/VHDateMaskElement.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/functions/SimpleWriter.h"
#include "engine/language/vhdte.h"

namespace {

// Turns a layout, held as a flat chain of fields with level numbers, into task-language text with
// nested braces. generate walks the chain through writeItem, which recurses for groups and hands
// single fields to writeField; the text collects in lines_. writeAll then sends the finished lines
// to the writer, so generate has to run first. Every append goes to the last line, so a newLine
// must come before it.
constexpr int32_t kBitField = 0;
constexpr int32_t kPositionalField = 1;
constexpr int32_t kDelimitedField = 2;

// The keyword of each engine data type, by code; null where a type has none.
const char* const kTypeKeywords[] = {
    "CHARACTER", "AN", "LS", "LP", "TS", "TP", "PD", "ZD", "INTEGER", "UINTEGER", "FLOAT",
    "DFLOAT", nullptr, nullptr, nullptr, "DATETIME", "EN", nullptr, "LZ", "BITS", nullptr, "LOB",
    "SN"};

// The longest spelling of a date-mask keyword, by element.
const char* dateKeywordOf(int32_t element) {
  const char* spelling = nullptr;
  int length = 0;
  vhdate_element_spelling(element, &spelling, &length, -1);
  if (spelling == nullptr) reportInternalError(__FILE__, __LINE__);
  return spelling;
}

const PositionPart* partOf(const FieldDefinition* field) { return field->layout.positionPart; }

int32_t levelOf(const FieldDefinition* field) {
  // A field without a position part counts as level 1.
  return partOf(field) != nullptr ? partOf(field)->level : 1;
}

// Groups carry no mark of their own: a field is one when the next field in the chain lies deeper.
// With levels 1, 2, 3, 2 the first two fields are groups and the last two are not.
bool isGroup(const FieldDefinition* field) {
  const FieldDefinition* next = field->layout.nextLayoutField;
  return next != nullptr && levelOf(next) > levelOf(field);
}

int32_t repeatOf(const PositionPart* part) {
  switch (part->subKind) {
    case kBitField: return part->bit.occurrenceCount;
    case kPositionalField: return part->positional.occurrenceCount;
    default: return part->delimited.occurrenceCount;
  }
}

std::string repeatSuffix(const PositionPart* part) {
  const int32_t count = repeatOf(part);
  // Counts 0 and 1 both mean a single occurrence and write nothing; a count of 3 gives " REPEAT
  // 3".
  return count >= 2 ? " REPEAT " + std::to_string(count) : std::string();
}

bool hasName(const FieldDefinition* field) { return field->name.length > 0; }

std::string nameOf(const FieldDefinition* field) {
  return std::string(field->name.data, static_cast<size_t>(field->name.length));
}

std::string typeOf(int32_t dataType, const void* formatSettings) {
  // The range test guards the table lookup, and a code inside the range may still have no keyword,
  // such as 12; both end in an internal error.
  if (dataType < 0 || dataType >= static_cast<int32_t>(std::size(kTypeKeywords)) ||
      kTypeKeywords[dataType] == nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  std::string text = std::string(" ") + kTypeKeywords[dataType];
  if (dataType == 15) {
    const auto* format = static_cast<const DateFormatNode*>(formatSettings);
    if (format == nullptr || format->mask == nullptr || format->mask->elements == nullptr) {
      reportInternalError(__FILE__, __LINE__);
    }
    // The mask text is copied into the returned string while this allocator still exists. The copy
    // goes by the length, not by a terminator.
    DefaultGarbageCollectedMemoryAllocator allocator;
    int32_t length = 0;
    const char* mask = makeDateMaskText(dateKeywordOf, &allocator, format->mask->elements, &length);
    return text + " (" + std::string(mask, static_cast<size_t>(length)) + ")";
  }
  // For INTEGER and UINTEGER, codes 8 and 9, the mere presence of format settings means
  // big-endian; their content is not read.
  if ((dataType == 8 || dataType == 9) && formatSettings != nullptr) text += " BIGENDIAN";
  return text;
}

std::string encodingOf(int32_t dataType, int32_t encoding) {
  // Only CHARACTER fields, type 0, name an encoding; encoding 9 writes none even for them.
  if (dataType != 0 || encoding == 9) return std::string();
  if (encoding == 7) return " ENCODING LOCALE";
  return std::string(" ENCODING ") +
         CharacterEncodingHelper::getEncodingName(static_cast<EncodingEnum>(encoding));
}

std::string nullOptionOf(int32_t nullIndication) {
  switch (nullIndication) {
    case 1: return " NOTNULLABLE";
    case 2: return " NULLIFEMPTY";
    case 8: return " NULLBYTEPREFIX";
    case 0:   // not given: the task's setting, as 16
    case 16: return std::string();
    default: reportInternalError(__FILE__, __LINE__);
  }
}

// The name in UTF-8 when it is held in the locale's encoding and that is not UTF-8.
std::string toUtf8(const std::string& name) {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || strcasecmp(codeset, "UTF-8") == 0) return name;
  iconv_t converter = iconv_open("UTF-8", codeset);
  if (converter == reinterpret_cast<iconv_t>(-1)) return name;
  // UTF-8 takes at most four bytes for a character, hence the factor. Should the room not suffice,
  // iconv fails and the name goes back unconverted.
  std::string out(name.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(name.data());
  size_t inLeft = name.size();
  char* at = out.data();
  size_t outLeft = out.size();
  const size_t done = iconv(converter, &in, &inLeft, &at, &outLeft);
  iconv_close(converter);
  if (done == static_cast<size_t>(-1)) return name;
  // Cuts the unused tail: a 5-byte text gets a 24-byte buffer, and if 6 bytes were written,
  // outLeft is 18 and the result has 6 bytes.
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

std::string vhlayoutgen_name(const std::string& name) {
  // Hyphens are plain only between other characters: A-1 stays as it is, while A- is quoted.
  static const std::regex plain("^[[:alnum:]_]([[:alnum:]_-]*[[:alnum:]_])?$");
  // Catches names that pass the plain test but would read as numbers, such as 12 or 1E5.
  static const std::regex number(
      "^[+-]?[0-9]*([0-9]|([0-9]\\.)|(\\.[0-9]))[0-9]*([Ee][+-]?[0-9]+)?$");
  // The keyword's abbreviations from three letters up are caught too, in upper or lower case.
  const bool filler = strcasecmp(name.c_str(), "FIL") == 0 ||
                      strcasecmp(name.c_str(), "FILL") == 0 ||
                      strcasecmp(name.c_str(), "FILLE") == 0 ||
                      strcasecmp(name.c_str(), "FILLER") == 0;
  if (std::regex_match(name, plain) && !std::regex_match(name, number) && !filler) return name;
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    // A quote inside the name is doubled so that it does not end the literal: A"B becomes I"A""B".
    if (c == '"') quoted += '"';
  }
  quoted += '"';
  const std::string utf8 = toUtf8(quoted);
  // The prefix follows from whether the conversion changed any byte; a name that came back the
  // same, also after a failed conversion, gets I.
  return (utf8 != quoted ? "L" : "I") + utf8;
}

RecordLayoutTLVOptionsGenerator::RecordLayoutTLVOptionsGenerator(SimpleWriter* writer,
                                                                 int32_t encoding)
    : writer_(writer) {
  if (encoding != 0) reportInternalError(__FILE__, __LINE__);
}

RecordLayoutTLVOptionsGenerator::~RecordLayoutTLVOptionsGenerator() { delete writer_; }

void RecordLayoutTLVOptionsGenerator::newLine() {
  lines_.emplace_back(static_cast<size_t>(4 * level_), ' ');
}

void RecordLayoutTLVOptionsGenerator::generate(const FieldDefinition* layout) {
  if (layout == nullptr) reportInternalError(__FILE__, __LINE__);
  level_ = 0;
  baseLevel_ = levelOf(layout);
  newLine();
  // The first field alone chooses the statement; one without a position part gives /RECORDLAYOUT.
  const bool delimited = partOf(layout) != nullptr && partOf(layout)->subKind == kDelimitedField;
  // The byte-order mark must be the first bytes of the text, which holds because the line was just
  // started at level 0, without blanks.
  append("\xEF\xBB\xBF");
  append(delimited ? "/DELIMITEDRECORDLAYOUT" : "/RECORDLAYOUT");
  writeItem(layout, false);
}

// Returns the first entry not yet written, so that the caller's loop goes on behind a nested
// group's members. For a group A with members B and C it writes A, an opening brace, B with a
// comma, C and a closing brace. The comma is appended before newLine and so ends the line of the
// preceding item.
const FieldDefinition* RecordLayoutTLVOptionsGenerator::writeItem(const FieldDefinition* entry,
                                                                  bool comma) {
  if (isGroup(entry)) {
    const int32_t groupLevel = levelOf(entry);
    if (!hasName(entry)) {
      // An unnamed group's members stand in its place, in the enclosing group.
      return writeItem(entry->layout.nextLayoutField, comma);
    }
    if (comma) append(",");
    newLine();
    append(vhlayoutgen_name(nameOf(entry)));
    newLine();
    append("{");
    ++level_;
    const FieldDefinition* next = entry->layout.nextLayoutField;
    bool first = true;
    while (next != nullptr && levelOf(next) > groupLevel) {
      next = writeItem(next, !first);
      first = false;
    }
    // Lowered before the new line starts, so that the closing brace stands under the group's name.
    --level_;
    newLine();
    append("}");
    append(repeatSuffix(partOf(entry)));
    return next;
  }
  if (comma) append(",");
  newLine();
  writeField(entry);
  return entry->layout.nextLayoutField;
}

// A positional field ID of type 8 and length 4, with null indication 1 and three occurrences,
// becomes ID INTEGER 4 NOTNULLABLE REPEAT 3. Unnamed fields become FILLER, which carries no type
// or null option.
void RecordLayoutTLVOptionsGenerator::writeField(const FieldDefinition* field) {
  const PositionPart* part = partOf(field);
  if (part == nullptr) reportInternalError(__FILE__, __LINE__);
  const int32_t repeat = repeatOf(part);
  const std::string nullOption = nullOptionOf(field->layout.nullIndication);
  switch (part->subKind) {
    case kDelimitedField:
      if (hasName(field)) {
        append(vhlayoutgen_name(nameOf(field)));
        append(typeOf(part->delimited.dataType, part->delimited.formatSettings));
        append(encodingOf(part->delimited.dataType, part->delimited.encoding));
        append(nullOption);
        append(repeatSuffix(part));
      } else {
        append("FILLER");
        // The count is written only when the flag is set, and then also for a single field, as 1.
        if (part->delimited.fillerFlag != 0) {
          append(" " + std::to_string(repeat < 2 ? 1 : repeat));
        }
      }
      return;
    case kPositionalField:
      if (hasName(field)) {
        append(vhlayoutgen_name(nameOf(field)));
        append(typeOf(part->positional.dataType, part->positional.formatSettings));
        // A length of 0 is left out, so the type stands without one.
        if (part->positional.length > 0) append(" " + std::to_string(part->positional.length));
        append(encodingOf(part->positional.dataType, part->positional.encoding));
        append(nullOption);
        append(repeatSuffix(part));
      } else {
        const int64_t length = part->positional.length;
        // A filler has no REPEAT; its occurrences are multiplied into one length, so 3 bytes four
        // times give FILLER 12. The 64-bit length keeps the product from being computed in 32
        // bits.
        append("FILLER " + std::to_string(repeat < 2 ? length : length * repeat));
      }
      return;
    case kBitField:
      if (hasName(field)) {
        append(vhlayoutgen_name(nameOf(field)));
        append(" BITS " + std::to_string(part->bit.bitCount));
        append(nullOption);
        append(repeatSuffix(part));
      } else {
        // Bits are multiplied out the same way: 3 bits five times give FILLER 15 BITS.
        append("FILLER " +
               std::to_string(static_cast<int64_t>(part->bit.bitCount) * (repeat < 2 ? 1 : repeat)) +
               " BITS");
      }
      return;
    default:
      reportInternalError(__FILE__, __LINE__);
  }
}

void RecordLayoutTLVOptionsGenerator::writeAll() {
  writer_->open();
  // No lines means that generate has not run, since it starts a line before anything else.
  if (lines_.empty()) reportInternalError(__FILE__, __LINE__);
  for (const std::string& line : lines_) writer_->writeLine(line);
  writer_->close();
}
