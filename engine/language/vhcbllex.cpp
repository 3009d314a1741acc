// The copybook reader's lines and lexer; see vhcbllex.h.
//
// Invariants: every prepared line holds at most 72 characters from column 1 (the first seven
// never read), NUL-terminated, and starts reading at column 8; a token never spans two lines.
#include "engine/language/vhcbllex.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/vhscinum.h"
#include "engine/language/vhkw.h"
#include "engine/language/vhread.h"
#include "engine/language/vhscan.h"

namespace {

constexpr int kEnd = -1;            // past the last line
constexpr int kLineEnd = '\n';      // the end of a line reads as a separator
constexpr int kLongestName = 32;
constexpr int kLongestLiteral = 256;
constexpr int kLongestPicture = 256;
constexpr int kLargestDigits = 31;
constexpr int kTabWidth = 8;
constexpr int kIndicatorIndex = 6;  // column 7

constexpr int kMsgIntegerTooLarge = 24;
constexpr int kMsgUnterminated = 50;
constexpr int kMsgBadHexLiteral = 207;
constexpr int kMsgNameTooLong = 444;
constexpr int kMsgPictureTooLong = 459;
constexpr int kMsgLiteralTooLong = 461;
constexpr int kMsgNameLikeNumber = 468;
constexpr int kMsgOutOfRange = 567;

constexpr std::int32_t kKindKeyword = kValueCharacter;  // 11
constexpr std::int32_t kStringForm = 9;

// The 77 accepted forms of the copybook keywords.
constexpr KeywordEntry kCopybookKeywords[] = {
    {2, "01", 266}, {1, "1", 266}, {2, "66", 267}, {2, "88", 268}, {6, "FILLER", 269},
    {3, "PIC", 270}, {7, "PICTURE", 270}, {9, "REDEFINES", 271}, {5, "TIMES", 272},
    {9, "DEPENDING", 273}, {2, "ON", 274}, {4, "SYNC", 275}, {12, "SYNCHRONIZED", 275},
    {2, "TO", 276}, {4, "JUST", 277}, {9, "JUSTIFIED", 277}, {5, "BLANK", 278},
    {4, "ZERO", 279}, {5, "ZEROS", 279}, {6, "ZEROES", 279}, {5, "VALUE", 280},
    {6, "VALUES", 281}, {6, "OCCURS", 282}, {2, "IS", 283}, {3, "ARE", 284}, {4, "WHEN", 285},
    {7, "INDEXED", 286}, {3, "KEY", 287}, {2, "BY", 288}, {2, "OF", 289}, {2, "IN", 289},
    {4, "THRU", 290}, {7, "THROUGH", 290}, {5, "USAGE", 291}, {9, "ASCENDING", 292},
    {10, "DESCENDING", 293}, {8, "EXTERNAL", 294}, {6, "GLOBAL", 295}, {9, "REFERENCE", 296},
    {5, "RIGHT", 297}, {4, "LEFT", 298}, {4, "COMP", 299}, {13, "COMPUTATIONAL", 299},
    {6, "COMP-1", 300}, {15, "COMPUTATIONAL-1", 300}, {6, "COMP-2", 301},
    {15, "COMPUTATIONAL-2", 301}, {14, "PACKED-DECIMAL", 302}, {6, "COMP-3", 303},
    {15, "COMPUTATIONAL-3", 303}, {6, "COMP-4", 304}, {15, "COMPUTATIONAL-4", 304},
    {6, "COMP-5", 305}, {15, "COMPUTATIONAL-5", 305}, {6, "COMP-X", 306},
    {15, "COMPUTATIONAL-X", 306}, {5, "INDEX", 307}, {6, "BINARY", 308}, {7, "POINTER", 309},
    {7, "DISPLAY", 310}, {4, "SIGN", 311}, {7, "LEADING", 312}, {8, "TRAILING", 313},
    {8, "SEPARATE", 314}, {9, "CHARACTER", 315}, {7, "RENAMES", 316}, {3, "ALL", 317},
    {5, "SPACE", 318}, {6, "SPACES", 318}, {10, "HIGH-VALUE", 319}, {11, "HIGH-VALUES", 319},
    {9, "LOW-VALUE", 320}, {10, "LOW-VALUES", 320}, {5, "QUOTE", 321}, {6, "QUOTES", 321},
    {4, "NULL", 322}, {5, "NULLS", 322},
};
constexpr int kCopybookKeywordCount =
    static_cast<int>(sizeof(kCopybookKeywords) / sizeof(kCopybookKeywords[0]));
static_assert(kCopybookKeywordCount == 77);

struct CopybookKeywordTable {
  KeywordEntry entries[kCopybookKeywordCount];
  KeywordBucket buckets[kKeywordBucketCount];
};

CopybookKeywordTable buildCopybookKeywordTable() {
  CopybookKeywordTable table{};
  vhkw_group_by_bucket(kCopybookKeywords, kCopybookKeywordCount, kKeywordSignificant,
                       kKeywordNoSkip, table.entries, table.buckets);
  return table;
}

bool isBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0;
}

bool isSeparator(int c) { return isBlank(c) || c == ',' || c == ';'; }

bool isNameCharacter(int c) {
  return vhscan_is_letter(c) || vhscan_is_digit(c) || c == '$' || c == '-' || c == '_';
}

// ---- Line preparation --------------------------------------------------------------------

// One line as the preparation sees it: its text (tabs expanded) and whether it is kept.
struct RawLine {
  std::string text;
  bool comment = false;
};

std::string expandTabs(const char* text, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == '\t') {
      do out.push_back(' ');
      while (out.size() % kTabWidth != 0);
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool textAreaBlank(const std::string& text) {
  for (std::size_t i = kCopybookTextColumn - 1; i < text.size(); ++i) {
    if (!isBlank(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// Whether a literal is left open at the end of the text area of a line.
bool literalOpenAtEnd(const std::string& text) {
  char open = 0;
  for (std::size_t i = kCopybookTextColumn - 1; i < text.size(); ++i) {
    const char c = text[i];
    if (open == 0) {
      if (c == '\'' || c == '"') open = c;
    } else if (c == open) {
      open = 0;  // a doubled quote closes and reopens
    }
  }
  return open != 0;
}

// A listing directive: EJECT, SKIP1, SKIP2 or SKIP3 as the first word, followed by a blank, the
// end of the line, or a period followed by a blank or the end.
bool isDirective(const std::string& text) {
  std::size_t i = kCopybookTextColumn - 1;
  while (i < text.size() && isBlank(static_cast<unsigned char>(text[i]))) ++i;
  std::string word;
  while (i < text.size() && (vhscan_is_letter(text[i]) || vhscan_is_digit(text[i])) &&
         word.size() < kLongestName) {
    word.push_back(vhscan_upper(text[i]));
    ++i;
  }
  if (word != "EJECT" && word != "SKIP1" && word != "SKIP2" && word != "SKIP3") return false;
  if (i >= text.size() || isBlank(static_cast<unsigned char>(text[i]))) return true;
  if (text[i] != '.') return false;
  return i + 1 >= text.size() || isBlank(static_cast<unsigned char>(text[i + 1]));
}

void trimTrailingBlanks(std::string* text) {
  while (text->size() >= kCopybookTextColumn &&
         isBlank(static_cast<unsigned char>(text->back()))) {
    text->pop_back();
  }
}

TaskTextLine* newLine(const std::string& text, int32_t number) {
  auto* line = static_cast<TaskTextLine*>(vhgtmps(static_cast<std::int64_t>(sizeof(TaskTextLine))));
  auto* copy = static_cast<char*>(vhgtmps(static_cast<std::int64_t>(text.size() + 1)));
  std::memcpy(copy, text.data(), text.size());
  line->text = copy;
  line->length = static_cast<int32_t>(text.size());
  line->capacity = static_cast<int32_t>(text.size() + 1);
  line->startColumn = kCopybookTextColumn;
  line->sourceType = kSourceInsertedFile;
  line->sequenceNumber = number;
  return line;
}

void prepare(std::vector<RawLine>& raw, CopybookReader* reader) {
  std::vector<std::pair<std::string, int32_t>> kept;  // text and line number
  int32_t number = 0;
  for (RawLine& line : raw) {
    ++number;
    std::string& text = line.text;
    if (text.size() < kCopybookTextColumn) continue;
    const char indicator = text[kIndicatorIndex];
    if (indicator == '*' || indicator == '/' || vhscan_is_letter(indicator)) continue;
    if (text.size() > kCopybookLastColumn) text.resize(kCopybookLastColumn);
    if (textAreaBlank(text)) continue;
    if (indicator == '-' && !kept.empty()) {
      std::string& previous = kept.back().first;
      const bool open = literalOpenAtEnd(previous);
      trimTrailingBlanks(&previous);
      std::size_t from = kCopybookTextColumn - 1;
      while (from < text.size() && isBlank(static_cast<unsigned char>(text[from]))) ++from;
      // A quote reopens the literal left open on the line before; after a line with no open
      // literal it is the start of a new one and stays.
      if (open && from < text.size() && (text[from] == '\'' || text[from] == '"')) ++from;
      previous.append(text, from, std::string::npos);
      if (previous.size() > kCopybookLastColumn * 4) previous.resize(kCopybookLastColumn * 4);
      continue;
    }
    kept.emplace_back(text, number);
  }
  reader->first = nullptr;
  TaskTextLine* last = nullptr;
  for (auto& [text, line] : kept) {
    if (isDirective(text)) continue;
    TaskTextLine* made = newLine(text, line);
    if (last == nullptr) {
      reader->first = made;
    } else {
      last->next = made;
      made->previous = last;
    }
    last = made;
  }
  if (reader->first == nullptr) reader->first = newLine(std::string(), 1);
  reader->current = reader->first;
  reader->column = reader->first->startColumn;
  reader->pictureMode = 0;
}

// ---- Characters ---------------------------------------------------------------------------

int peekAt(const CopybookReader* r) {
  if (r->current == nullptr) return kEnd;
  if (r->column <= r->current->length) {
    return static_cast<unsigned char>(r->current->text[r->column - 1]);
  }
  return r->current->next == nullptr ? kEnd : kLineEnd;
}

// The next character; the end of a line reads as kLineEnd and moves to the next line.
int getChar(CopybookReader* r) {
  const int c = peekAt(r);
  if (c == kEnd) return c;
  if (c == kLineEnd) {
    r->current = r->current->next;
    r->column = r->current->startColumn;
    return c;
  }
  ++r->column;
  return c;
}

// The character after the next one on the same line, or kLineEnd.
int peekSecond(const CopybookReader* r) {
  if (r->current == nullptr || r->column + 1 > r->current->length) return kLineEnd;
  return static_cast<unsigned char>(r->current->text[r->column]);
}

void markStart(const CopybookReader* r, SourceLocation* location) {
  location->startLine = r->current;
  location->startColumn = r->column;
  location->endLine = r->current;
  location->endColumn = r->column;
}

void markEnd(const CopybookReader* r, SourceLocation* location) {
  location->endLine = location->startLine;
  location->endColumn = r->current == location->startLine ? r->column - 1 : location->startColumn;
}

char* permanentText(const std::string& text) {
  auto* copy = static_cast<char*>(vhgtmps(static_cast<std::int64_t>(text.size() + 1)));
  std::memcpy(copy, text.data(), text.size());
  return copy;
}

void setCopybookText(ParserValue* value, std::int32_t kind, const std::string& text) {
  std::memset(value, 0, sizeof *value);
  value->kind = value->lexerKind = kind;
  value->first.integer = static_cast<std::int32_t>(text.size());
  value->second.text = permanentText(text);
}

// A keyword, a level token or another character: kind 11 with its number (the level's number
// for a level token).
void setKeyword(ParserValue* value, std::int32_t payload) {
  std::memset(value, 0, sizeof *value);
  value->kind = value->lexerKind = kKindKeyword;
  value->first.integer = payload;
}

// ---- Tokens -------------------------------------------------------------------------------

// A picture string from the current character: up to a separator outside parentheses (blanks
// inside them are skipped), a second ".", or ";". A "," or "." followed by a blank ends it.
int scanPicture(CopybookReader* r, int commasBefore, ParserValue* value,
                SourceLocation* location) {
  std::string text(static_cast<std::size_t>(commasBefore), ',');
  int depth = 0;
  int dots = 0;
  for (;;) {
    const int c = peekAt(r);
    if (c == kEnd || c == kLineEnd) break;
    if (depth > 0 && isBlank(c)) {
      getChar(r);
      continue;
    }
    if (depth == 0 && (isBlank(c) || c == ';')) break;
    if (c == '.' || c == ',') {
      const int next = peekSecond(r);
      if (isBlank(next) || next == kLineEnd) break;
      if (c == '.' && ++dots == 2) break;
    }
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    text.push_back(vhscan_upper(c));
    getChar(r);
  }
  markEnd(r, location);
  if (text.size() > kLongestPicture) {
    vhperr(kMsgPictureTooLong, 2, location, 0);
    text.resize(kLongestPicture);
  }
  setCopybookText(value, kValueWord, text);
  r->pictureMode = 0;
  return kCopybookWord;
}

int scanString(CopybookReader* r, int quote, ParserValue* value, SourceLocation* location) {
  std::string text;
  for (;;) {
    const int c = peekAt(r);
    if (c == kEnd || c == kLineEnd) {
      markEnd(r, location);
      vhperr(kMsgUnterminated, 32, location, 0);
      break;
    }
    getChar(r);
    if (c == quote) {
      if (peekAt(r) != quote) break;
      getChar(r);
    }
    text.push_back(static_cast<char>(c));
  }
  markEnd(r, location);
  if (text.size() > kLongestLiteral) {
    vhperr(kMsgLiteralTooLong, 2, location, 0);
    text.resize(kLongestLiteral);
  }
  setCopybookText(value, kValueString, text);
  value->fourth = kStringForm;
  return kCopybookString;
}

int scanHexLiteral(CopybookReader* r, ParserValue* value, SourceLocation* location) {
  const int quote = getChar(r);
  std::string digits;
  bool closed = false;
  while (peekAt(r) != kEnd && peekAt(r) != kLineEnd) {
    const int c = getChar(r);
    if (c == quote) {
      closed = true;
      break;
    }
    digits.push_back(static_cast<char>(c));
  }
  markEnd(r, location);
  std::string bytes;
  bool valid = closed && digits.size() % 2 == 0;
  for (std::size_t i = 0; valid && i < digits.size(); i += 2) {
    const int high = vhscan_hex_value(digits[i]);
    const int low = vhscan_hex_value(digits[i + 1]);
    if (high < 0 || low < 0) valid = false;
    else bytes.push_back(static_cast<char>(high * 16 + low));
  }
  if (!valid) {
    vhperr(kMsgBadHexLiteral, 32, location, 0);
    bytes.clear();
  }
  setCopybookText(value, kValueString, bytes);
  value->fourth = kStringForm;
  return kCopybookString;
}

// A data name from the current character: letters, digits, "$", "-" and "_".
int scanName(CopybookReader* r, std::string text, ParserValue* value, SourceLocation* location) {
  while (isNameCharacter(peekAt(r))) text.push_back(vhscan_upper(getChar(r)));
  markEnd(r, location);
  // A name that begins as a number with an exponent ("1E5-A") could be read as that number.
  std::size_t i = 0;
  while (i < text.size() && vhscan_is_digit(text[i])) ++i;
  if (i > 0 && i < text.size() && text[i] == 'E') {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && vhscan_is_digit(text[j])) vhperr(kMsgNameLikeNumber, 2, location, 0);
  }
  if (text.size() > kLongestName) {
    vhperr(kMsgNameTooLong, 2, location, 0);
    text.resize(kLongestName);
  }
  const int keyword = vhcbl_keyword(static_cast<int>(text.size()), text.data());
  if (keyword < 0) {
    r->pictureMode = 0;
    setCopybookText(value, kValueWord, text);
    return kCopybookWord;
  }
  if (keyword == kCopybookPic) r->pictureMode = 1;
  else if (keyword != kCopybookIs) r->pictureMode = 0;
  setKeyword(value, keyword == kCopybookLevel01 ? 1 : keyword);
  return keyword;
}

// A number from the current character (a digit, or "." followed by a digit); a number followed
// by a letter, "$", "-" or "_" is a data name instead.
int scanCopybookNumber(CopybookReader* r, ParserValue* value, SourceLocation* location) {
  std::string text;
  bool dot = false;
  bool exponent = false;
  for (;;) {
    const int c = peekAt(r);
    if (vhscan_is_digit(c)) {
      text.push_back(static_cast<char>(getChar(r)));
    } else if (c == '.' && !dot && !exponent && vhscan_is_digit(peekSecond(r))) {
      dot = true;
      text.push_back(static_cast<char>(getChar(r)));
    } else if ((c == 'E' || c == 'e') && !exponent && !text.empty()) {
      const int second = peekSecond(r);
      bool signedExponent = false;
      if (second == '+' || second == '-') {
        // The exponent's sign and its first digit lie beyond the next character.
        const TaskTextLine* line = r->current;
        const int after = r->column + 2 <= line->length
                              ? static_cast<unsigned char>(line->text[r->column + 1])
                              : kLineEnd;
        signedExponent = vhscan_is_digit(after);
      }
      if (!vhscan_is_digit(second) && !signedExponent) break;
      exponent = true;
      text.push_back('E');
      getChar(r);
      if (signedExponent) text.push_back(static_cast<char>(getChar(r)));
    } else {
      break;
    }
  }
  const int next = peekAt(r);
  if (!dot && (vhscan_is_letter(next) || next == '$' || next == '-' || next == '_')) {
    for (char& c : text) c = vhscan_upper(c);
    return scanName(r, text, value, location);
  }
  markEnd(r, location);
  std::memset(value, 0, sizeof *value);
  if (dot || exponent) {
    double parsed = 0;
    int used = 0;
    if (vh_parse_scientific(text.data(), static_cast<int>(text.size()), &parsed, &used, 0) == 0 ||
        !std::isfinite(parsed)) {
      vhperr(kMsgOutOfRange, 32, location, 0);
    }
    setCopybookText(value, kValueDecimal, text);
    return kCopybookNumber;
  }
  std::size_t start = 0;
  while (start + 1 < text.size() && text[start] == '0') ++start;
  const std::size_t digits = text.size() - start;
  if (digits <= 10) {
    const long long number = std::stoll(text.substr(start));
    if (number <= 0x7FFFFFFF) {
      if (number == 1 || number == 66 || number == 88) {
        const int token = number == 1 ? kCopybookLevel01
                                      : number == 66 ? kCopybookLevel66 : kCopybookLevel88;
        setKeyword(value, static_cast<std::int32_t>(number));
        return token;
      }
      value->kind = value->lexerKind = kValueInteger;
      value->first.integer = static_cast<std::int32_t>(number);
      return kCopybookNumber;
    }
  }
  if (digits > kLargestDigits) {
    vhperr(kMsgIntegerTooLarge, 32, location, 0);
    value->kind = value->lexerKind = kValueInteger;
    value->first.integer = 0;
    return kCopybookNumber;
  }
  auto* packed = static_cast<unsigned char*>(vhgtmps(16));
  vhscan_pack_digits(text.data() + start, static_cast<int>(digits), packed);
  value->kind = value->lexerKind = kValueLargeInteger;
  value->first.pointer = packed;
  value->second.integer = static_cast<std::int32_t>(digits);
  return kCopybookNumber;
}

}  // namespace

int vhcbl_keyword(int length, const char* text) {
  static const CopybookKeywordTable table = buildCopybookKeywordTable();
  return vhkw_bucket_search(length, text, table.entries, table.buckets, kKeywordSignificant,
                            kKeywordNoSkip);
}

void vhcbl_prepare_lines(const TextLineBuffer* buffers, CopybookReader* reader) {
  std::vector<RawLine> raw;
  for (const TextLineBuffer* b = buffers; b != nullptr; b = b->next) {
    std::size_t length = b->length > 0 ? static_cast<std::size_t>(b->length) - 1 : 0;
    length = strnlen(b->text, length);
    while (length > 0 && (b->text[length - 1] == '\r' || b->text[length - 1] == '\n')) --length;
    raw.push_back(RawLine{expandTabs(b->text, length)});
  }
  prepare(raw, reader);
}

void vhcbl_prepare_texts(const char* const* texts, int count, CopybookReader* reader) {
  std::vector<RawLine> raw;
  for (int i = 0; i < count; ++i)
    raw.push_back(RawLine{expandTabs(texts[i], std::strlen(texts[i]))});
  prepare(raw, reader);
}

int vhcbl_next_token(void* readerArgument, void*, ParserValue* value, SourceLocation* location) {
  auto* r = static_cast<CopybookReader*>(readerArgument);
  int commas = 0;
  int c = peekAt(r);
  while (c != kEnd && isSeparator(c)) {
    commas = c == ',' ? commas + 1 : 0;  // the commas right before the token
    getChar(r);
    c = peekAt(r);
  }
  markStart(r, location);
  if (c == kEnd) {
    std::memset(value, 0, sizeof *value);
    value->kind = value->lexerKind = kValueNone;
    return kCopybookEnd;
  }
  if (r->pictureMode != 0) {
    // "PIC IS X": the optional IS before the picture string stays the keyword.
    const TaskTextLine* line = r->current;
    const int third = r->column + 2 <= line->length
                          ? static_cast<unsigned char>(line->text[r->column + 1])
                          : kLineEnd;
    if (vhscan_upper(c) == 'I' && vhscan_upper(peekSecond(r)) == 'S' &&
        (isSeparator(third) || third == kLineEnd)) {
      getChar(r);
      getChar(r);
      markEnd(r, location);
      setKeyword(value, kCopybookIs);
      return kCopybookIs;
    }
    return scanPicture(r, commas, value, location);
  }
  if (vhscan_is_digit(c) || (c == '.' && vhscan_is_digit(peekSecond(r))))
    return scanCopybookNumber(r, value, location);
  if ((c == 'X' || c == 'x') && (peekSecond(r) == '\'' || peekSecond(r) == '"')) {
    getChar(r);
    return scanHexLiteral(r, value, location);
  }
  if (c == '\'' || c == '"') {
    getChar(r);
    return scanString(r, c, value, location);
  }
  if (vhscan_is_letter(c) || c == '_' || c == '$')
    return scanName(r, std::string(), value, location);
  getChar(r);
  markEnd(r, location);
  setKeyword(value, c);
  return c;
}
