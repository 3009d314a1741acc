// The lexer of the task-definition language.
//
// vhscan_next_token hands the parser one token at a time: a pushed-back token first, then a free
// item or a regular-expression literal when one was asked for, else an ordinary token, whose
// plain words are looked up as keywords. Lexical errors are reported at severity 32 and the token
// the rules give is still returned, so a parse outside the call interface finds every error of a
// text. Token texts live in the invocation's permanent area.
#include "engine/language/vhscan.h"

#include <cctype>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhscinum.h"
#include "engine/language/QualifiedNamePart.h"
#include "engine/language/vhkw.h"
#include "engine/language/vhlexcmd.h"
#include "engine/language/vhparse.h"
#include "engine/language/vhqualname.h"
#include "engine/language/vhread.h"
#include "engine/language/vhscanio.h"
#include "engine/language/ConvertMixedUnicodeLiteralToLocale.h"
#include "engine/execution/vhruntimevariables.h"

// Turns the characters of a task text into parser tokens, with the state between calls kept in
// this one record per invocation. vhscan_next_token serves a pending token, then a free item, then
// a requested regular expression, and otherwise calls vhscan_token, which chooses a scanner by the
// first character or two. Words and names are built by vhscan_name from parts read by vhscan_word,
// and scanNumber switches to vhscan_name when digits turn out to begin a word. Scanners that read
// too far give the characters back in reverse order, so the next scan starts exactly after the
// token.
struct LexerState {
  int32_t pendingToken;  // -1 when none
  ParserValue pendingValue;
  TokenLocation pendingLocation;
  int32_t freeItemCount;
  int32_t regexFlag;
};

namespace {

constexpr int kInvalidFloat = 21;        // INFLO
constexpr int kIntegerTooLarge = 24;     // INTOF
constexpr int kOutOfRange = 567;         // PCNOR
constexpr int kInvalidIdentifier = 1043; // INVALIDID
// The most that fits 16 bytes of packed decimal: 32 nibbles less the one for the sign.
constexpr int kLexerLargestDigits = 31;

// A hyphen counts here even at the end of a word; vhscan_word takes trailing ones off afterwards.
bool isWordCharacter(int c) {
  return vhscan_is_letter(c) || vhscan_is_digit(c) || c == '_' || c == '-';
}

// Creates the state on demand, so a token can be read or pushed back before anyone has called
// vhscan_init.
LexerState* lexerState() {
  LexerState* state = vhctx()->lexerState;
  if (state == nullptr) {
    vhscan_init();
    state = vhctx()->lexerState;
  }
  return state;
}

// kValueCharacter marks a value without content. scanNumber relies on it to see that vhscan_name
// found no word.
void setNone(ParserValue* value) {
  std::memset(value, 0, sizeof *value);
  value->kind = kValueCharacter;
  value->lexerKind = kValueCharacter;
}

// Only the pointer is stored, so text must live as long as the value. The length goes with it in
// first.integer, and readers must use that rather than look for a terminator.
void setText(ParserValue* value, int kind, const char* text, int length) {
  std::memset(value, 0, sizeof *value);
  value->kind = kind;
  value->lexerKind = kind;
  value->first.integer = length;
  value->second.text = text;
}

// Keywords after which the file name is read as a free item.
bool takesFreeItem(int keyword) {
  return keyword == 278 || keyword == 300 || keyword == 309 || keyword == 327 || keyword == 359;
}

// The value of a number that ended: integer, large integer, decimal or the lone dot.
int finishNumber(const TokenText& text, bool dot, bool exponent, bool tooLarge, int32_t integer,
                 ParserValue* value, TokenLocation* location) {
  // Only a "." with no digit after it gets here with this text, and it is the punctuation token,
  // not a number.
  if (text.length == 1 && text.data[0] == '.') {
    setNone(value);
    return kTokenDot;
  }
  std::memset(value, 0, sizeof *value);
  if (!dot && !exponent) {
    if (!tooLarge) {
      value->kind = value->lexerKind = kValueInteger;
      value->first.integer = integer;
      return kTokenNumber;
    }
    // Leading zeros do not count towards the limit, but one digit is kept. For 0009999999999 start
    // becomes 3 and 10 digits are packed.
    int start = 0;
    while (start < text.length - 1 && text.data[start] == '0') ++start;
    const int digits = text.length - start;
    if (digits > kLexerLargestDigits) {
      // The value falls back to 0 after the report, so the parser still receives a well-formed
      // number token.
      vhperr(kIntegerTooLarge, 32, location, 0);
      value->kind = value->lexerKind = kValueInteger;
      value->first.integer = 0;
      return kTokenNumber;
    }
    auto* packed = static_cast<unsigned char*>(vhgtmps(16));
    vhscan_pack_digits(text.data + start, digits, packed);
    value->kind = value->lexerKind = kValueLargeInteger;
    value->first.pointer = packed;
    value->second.integer = digits;
    return kTokenNumber;
  }
  double parsed = 0;
  int parsedLength = 0;
  // The parse serves only as a range check; the value handed on is the text itself, so no digits
  // are lost to a double.
  if (vh_parse_scientific(text.data, text.length, &parsed, &parsedLength, 0) == 0)
    vhperr(kOutOfRange, 32, location, 0);
  setText(value, kValueDecimal, text.data, text.length);
  return kTokenNumber;
}

// Numbers: digits, at most one "." and at most one exponent; see the rules of the language. c is
// the first character ("." or a digit), already read.
int scanNumber(TaskTextReader* reader, int c, ParserValue* value, TokenLocation* location) {
  TokenText text;
  vhscan_text_start(&text, location);
  bool dot = false, exponent = false, plusSign = false, tooLarge = false, invalid = false;
  int32_t integer = 0;
  for (;; c = vhscan_getc(reader)) {
    if (vhscan_is_digit(c)) {
      vhscan_text_put(&text, static_cast<char>(c));
      // Digits after a dot or exponent go into the text only; integer is meaningful just for a
      // plain run of digits.
      if (!dot && !exponent && !tooLarge) {
        const int d = c - '0';
        // Tests before multiplying, so the int32_t never overflows. At 214748364 a next digit 7
        // has the limit 214748364 and gives 2147483647; a next digit 8 has the limit 214748363 and
        // sets tooLarge.
        if (integer > (2147483647 - d) / 10) tooLarge = true;
        else integer = integer * 10 + d;
      }
      continue;
    }
    if (c == '.') {
      // Scanning goes on after a misplaced dot, so 1.2.3 is consumed as one token with one error
      // instead of breaking into several.
      if (dot || exponent) invalid = true;
      dot = true;
      vhscan_text_put(&text, '.');
      continue;
    }
    if ((c == 'E' || c == 'e') && !exponent) {
      // A dot directly before E is no number: .E5 yields the dot token and then the word E5.
      if (text.length == 1 && text.data[0] == '.') {
        vhscan_ungetc(reader, c);
        break;
      }
      // One more character decides what the E means: 1E5 and 1E+5 are numbers, 1EX is a word, and
      // in 12E followed by a blank the number 12 ends before the E.
      const int next = vhscan_getc(reader);
      if (next == '+' || next == '-' || vhscan_is_digit(next)) {
        vhscan_text_put(&text, 'E');
        vhscan_text_put(&text, static_cast<char>(next));
        exponent = true;
        plusSign = next == '+';
        continue;
      }
      if ((vhscan_is_letter(next) || next == '_') && !dot && !invalid) {
        vhscan_text_put(&text, 'E');
        vhscan_text_put(&text, vhscan_upper(next));
        vhscan_name(reader, text.data, text.length, value, location);
        return kTokenWord;
      }
      // The character read last goes back first, so that the E is the next one read.
      vhscan_ungetc(reader, next);
      vhscan_ungetc(reader, c);
      break;
    }
    if ((c == 'E' || c == 'e') && exponent) {
      // A name cannot hold the dot already in the text, so the number ends before this E; without
      // a dot, 1E5E becomes a word.
      if (dot || invalid) {
        vhscan_ungetc(reader, c);
        break;
      }
      vhscan_text_put(&text, 'E');
      vhscan_name(reader, text.data, text.length, value, location);
      return kTokenWord;
    }
    // A number can still grow into a word such as 12AB or 12-3, but not once its text holds a dot
    // or a plus sign, which no word contains.
    if ((c == '-' || vhscan_is_letter(c) || c == '_') && !dot && !plusSign && !invalid) {
      if (c == '-') {
        // Hyphens that no word character follows are never part of a word: the number stands
        // before them, exponent or not.
        int hyphens = 1;
        int d = vhscan_getc(reader);
        for (; d == '-'; d = vhscan_getc(reader)) ++hyphens;
        vhscan_ungetc(reader, d);
        // Gives back every hyphen but the first, which is still in c and is returned by whichever
        // path follows. For 12--X two hyphens are counted and one goes back here.
        for (int i = 1; i < hyphens; ++i) vhread_ungetc(reader);
        if (!(vhscan_is_letter(d) || vhscan_is_digit(d) || d == '_')) {
          vhscan_ungetc(reader, c);
          break;
        }
      }
      vhscan_ungetc(reader, c);
      ParserValue word;
      vhscan_name(reader, text.data, text.length, &word, location);
      if (word.kind != kValueCharacter) {
        *value = word;
        return kTokenWord;
      }
      break;  // all digits: the number stands
    }
    vhscan_ungetc(reader, c);
    break;
  }
  // The end is set before the checks below, so that their messages cover the whole number.
  vhscan_mark_end(reader, location);
  if (invalid) {
    vhperr(kInvalidFloat, 32, location, 0);
    std::memset(value, 0, sizeof *value);
    value->kind = value->lexerKind = kValueInteger;
    return kTokenNumber;
  }
  return finishNumber(text, dot, exponent, tooLarge, integer, value, location);
}

// "/" followed by a letter: "/" and the letters, digits and "_" after it, in upper case.
void scanSlashWord(TaskTextReader* reader, ParserValue* value, TokenLocation* location) {
  TokenText text;
  vhscan_text_start(&text, location);
  vhscan_text_put(&text, '/');
  // A hyphen ends the word here, unlike in vhscan_word. The leading slash is part of the text,
  // which vhscan_next_token uses to recognise an unknown slash word.
  int c = vhscan_getc(reader);
  while (vhscan_is_letter(c) || vhscan_is_digit(c) || c == '_') {
    vhscan_text_put(&text, vhscan_upper(c));
    c = vhscan_getc(reader);
  }
  vhscan_ungetc(reader, c);
  setText(value, kValueWord, text.data, text.length);
}

}  // namespace

char vhscan_upper(int c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

void vhscan_pack_digits(const char* digits, int count, unsigned char* packed) {
  std::memset(packed, 0, 16);
  // Only the low nibble of the last byte is set; its high nibble is left for the last digit.
  packed[15] = 0x0C;
  for (int i = 0; i < count; ++i) {
    // Right-aligns the digits. For 123 the nibbles are 28, 29 and 30, so byte 14 becomes 0x12 and
    // byte 15 becomes 0x3C. With 31 digits the first lands in nibble 0, so count must not go
    // beyond that.
    const int nibble = 30 - (count - 1 - i);  // nibble 31 is the sign
    const unsigned char d = static_cast<unsigned char>(digits[i] - '0');
    if (nibble % 2 == 0)
      packed[nibble / 2] |= static_cast<unsigned char>(d << 4);
    else
      packed[nibble / 2] |= d;
  }
}

void vhscan_init() {
  InvocationContext* ctx = vhctx();
  if (ctx->lexerState == nullptr) {
    ctx->lexerState = static_cast<LexerState*>(vhgtmef(sizeof(LexerState)));
    std::memset(ctx->lexerState, 0, sizeof(LexerState));
  }
  // An existing record is reused and only these three fields are reset; pendingValue and
  // pendingLocation mean nothing while pendingToken is -1. A token pushed back earlier is lost.
  ctx->lexerState->pendingToken = -1;
  ctx->lexerState->freeItemCount = 0;
  ctx->lexerState->regexFlag = 0;
}

void vhlxa_push_back(const ParserValue* value, const TokenLocation* location, int token) {
  LexerState* state = lexerState();
  if (state->pendingToken != -1) vhinterr("vhlxapt", 1);
  state->pendingToken = token;
  // Value and location are copied, so the caller may reuse its own records; texts the value points
  // to are still shared.
  state->pendingValue = *value;
  state->pendingLocation = *location;
}

void vhlxa_expect_regex() {
  LexerState* state = vhctx()->lexerState;
  // Unlike a push-back, the request does not create the state: it must come after vhscan_init or
  // the first token.
  if (state == nullptr) vhinterr("VHLXAREX", 1);
  state->regexFlag = 1;
}

void vhlxa_raise_list_count() {
  LexerState* state = vhctx()->lexerState;
  if (state == nullptr) reportInternalError("vhlxa", __LINE__);
  // Requests add up, and each later free item read by vhscan_next_token uses up one.
  ++state->freeItemCount;
}

const char* vhtokid(const ParserValue* value, const TokenLocation* location) {
  if (value->kind != kValueWord) reportInternalError("vhtokid", __LINE__);
  const int length = value->first.integer;
  // For a quoted identifier the source columns also span its prefix and quotes, so the value's
  // text is used; lexerKind still tells it apart after kind has become kValueWord.
  if (value->lexerKind == kValueQuotedIdentifier || location->startLine == nullptr)
    return value->second.text;
  const TaskTextLine* line = location->startLine;
  // Columns are 1-based, hence the minus one. The result points into the line itself and has no
  // terminator, so the caller needs the value's length.
  if (line == location->endLine || location->startColumn - 1 + length <= line->length)
    return line->text + location->startColumn - 1;
  // The word spans a continuation: join the lines' characters from the start column.
  auto* joined = static_cast<char*>(vhgtmps(length > 0 ? length : 1));
  int filled = 0;
  int column = location->startColumn;
  while (line != nullptr && filled < length) {
    // With a line of length 10, start column 8 and a word of 5 characters, columns 8 to 10 give
    // three and the next line, from its own start column, gives two.
    for (int i = column - 1; i < line->length && filled < length; ++i)
      joined[filled++] = line->text[i];
    line = line->next;
    if (line != nullptr) column = line->startColumn;
  }
  return joined;
}

int vhscan_word(TaskTextReader* reader, const char* prefix, int prefixLength, ParserValue* value,
                TokenLocation* location) {
  int c;
  // Without a prefix, blanks are skipped and the first character must be able to start a word.
  // With one, the word is already under way and reading continues at the very next character.
  if (prefixLength == 0) {
    c = vhscan_skip_space(reader);
    if (!(vhscan_is_letter(c) || vhscan_is_digit(c) || c == '_')) {
      vhscan_ungetc(reader, c);
      setNone(value);
      return 0;
    }
  } else {
    c = vhscan_getc(reader);
  }
  TokenText text;
  vhscan_text_start(&text, location);
  for (int i = 0; i < prefixLength; ++i) vhscan_text_put(&text, prefix[i]);
  while (isWordCharacter(c)) {
    vhscan_text_put(&text, static_cast<char>(c));
    c = vhscan_getc(reader);
  }
  vhscan_ungetc(reader, c);
  // A word never ends with "-": trailing hyphens go back to the text.
  while (text.length > prefixLength && text.data[text.length - 1] == '-') {
    // The lookahead character has gone back already, so the hyphens follow it in reverse order:
    // AB-- before a blank leaves AB and returns two. Characters of the prefix are not touched.
    --text.length;
    vhread_ungetc(reader);
  }
  bool digitsOnly = true;
  for (int i = 0; i < text.length; ++i)
    if (!vhscan_is_digit(text.data[i])) digitsOnly = false;

  if (text.length == 1 && (text.data[0] == 'I' || text.data[0] == 'i' || text.data[0] == 'L' ||
                           text.data[0] == 'l')) {
    const int quote = vhscan_getc(reader);
    if (quote == '"') {
      vhscan_dquoted_text(reader, value, location);
      vhscan_mark_end(reader, location);
      if (value->first.integer == 0) vhperr(kInvalidIdentifier, 32, location, 0);
      // An empty identifier is reported but still returned as one; the kind is set here whatever
      // the quoted-text scanner left.
      value->kind = value->lexerKind = kValueQuotedIdentifier;
      return 1;
    }
    vhscan_ungetc(reader, quote);
  }
  if (digitsOnly) {
    // Digits alone are no word. Only those read here go back, as the prefix still belongs to the
    // caller.
    for (int i = prefixLength; i < text.length; ++i) vhread_ungetc(reader);
    setNone(value);
    return 0;
  }
  setText(value, kValueWord, text.data, text.length);
  return 1;
}

int vhscan_subscripts(TaskTextReader* reader, QualifiedNamePart** parts, TokenLocation* location) {
  SubscriptNode* list = nullptr;
  if (vh_read_subscripts(reader, &list, location, nullptr) == 0) return -1;
  if (list == nullptr) return 0;
  // The chain runs from the last part written to the first: each subscript goes in front.
  for (const SubscriptNode* node = list; node != nullptr; node = node->next) {
    // For A[1,2] the chain becomes 2, 1, A, in line with the order in which vhscan_name links its
    // parts.
    auto* part = static_cast<QualifiedNamePart*>(vhgtmps(sizeof(QualifiedNamePart)));
    part->subscript = node->value;
    part->next = *parts;
    *parts = part;
  }
  return 1;
}

void vhscan_name(TaskTextReader* reader, const char* prefix, int prefixLength, ParserValue* value,
                 TokenLocation* location) {
  ParserValue word;
  if (vhscan_word(reader, prefix, prefixLength, &word, location) == 0) {
    setNone(value);
    return;
  }
  // A quoted identifier in first place is complete by itself; no dot or subscript after it is
  // looked at.
  if (word.kind == kValueQuotedIdentifier) {
    *value = word;
    return;
  }
  QualifiedNamePart* parts = nullptr;
  for (;;) {
    auto* part = static_cast<QualifiedNamePart*>(vhgtmps(sizeof(QualifiedNamePart)));
    part->length = word.first.integer;
    part->text = word.second.text;
    // Parts are linked from last to first: A.B gives B pointing to A.
    part->next = parts;
    parts = part;
    int c = vhscan_getc(reader);
    if (c != '.') {
      vhscan_ungetc(reader, c);
      // Stops when no subscript follows and also after a malformed list; after a good list a dot
      // may carry the name on, as in A[1].B.
      if (vhscan_subscripts(reader, &parts, location) <= 0) break;
      c = vhscan_getc(reader);
      if (c != '.') {
        vhscan_ungetc(reader, c);
        break;
      }
    }
    // Reading a part without a prefix skips blanks, so one may follow the dot. For A.123 no word
    // is found: the error is reported and the name stays A.
    if (vhscan_word(reader, nullptr, 0, &word, location) == 0) {
      vhscan_mark_end(reader, location);
      vhperr(kInvalidIdentifier, 32, location, 0);
      break;
    }
  }
  // A single part is handed out as a plain word, which can then be looked up as a keyword. A
  // dotted or subscripted name keeps the chain under kind kValueNone and never is.
  if (parts->next == nullptr) {
    setText(value, kValueWord, parts->text, parts->length);
    return;
  }
  std::memset(value, 0, sizeof *value);
  value->kind = value->lexerKind = kValueNone;
  value->first.pointer = parts;
}

int vhscan_token(TaskTextReader* reader, ParserValue* value, TokenLocation* location) {
  int c = vhscan_skip_space(reader);
  // Marked after the blanks are skipped, so the location starts at the token's first character.
  vhscan_mark_start(reader, location);
  int token;
  if (c == kScanEnd) {
    setNone(value);
    token = kTokenEnd;
  } else if (vhscan_is_letter(c) || c == '_') {
    // A letter may introduce a literal, so the character after it decides. Otherwise both go back,
    // last read first, and the whole word is read afresh by vhscan_name.
    const int next = vhscan_getc(reader);
    const int letter = vhscan_upper(c);
    if (next == '"' && (letter == 'B' || letter == 'O' || letter == 'X')) {
      token = vhscan_byte_literal(reader, letter, value, location);
    } else if (next == '\'' && (letter == 'U' || letter == 'L')) {
      // L strings are read raw because the conversion below handles their escapes; if it yields
      // nothing, the raw text stays.
      vhscan_squoted_string(reader, letter == 'L' ? 1 : 0, value, location);
      if (letter == 'L') {
        // The UTF-8 text with its escapes, into the locale's encoding.
        char* converted = nullptr;
        int32_t length = 0;
        ConvertMixedUnicodeLiteralToLocale(value->second.text, value->first.integer, &converted,
                                           &length, static_cast<StringSegment*>(value->third),
                                           location);
        if (converted != nullptr) {
          value->second.text = converted;
          value->first.integer = length;
        }
      }
      value->fourth = letter == 'U' ? kStringEncodingUtf8 : kStringEncodingLocale;
      token = kTokenString;
    } else {
      vhscan_ungetc(reader, next);
      vhscan_ungetc(reader, c);
      vhscan_name(reader, nullptr, 0, value, location);
      token = kTokenWord;
    }
  } else if (c == '/') {
    const int next = vhscan_getc(reader);
    // scanSlashWord reads the letter itself, so it has to be back in the text before the call.
    vhscan_ungetc(reader, next);
    if (vhscan_is_letter(next)) {
      scanSlashWord(reader, value, location);
      token = kTokenWord;
    } else {
      setNone(value);
      token = kTokenSlash;
    }
  } else if (c == '!') {
    const int next = vhscan_getc(reader);
    setNone(value);
    // The negated comparisons map to their complements: not greater is less or equal, not less is
    // greater or equal.
    if (next == '=') token = kKeywordNe;
    else if (next == '>') token = kKeywordLe;
    else if (next == '<') token = kKeywordGe;
    else {
      vhscan_ungetc(reader, next);
      token = '!';
    }
  } else if (c == '"') {
    vhscan_dquoted_text(reader, value, location);
    token = kTokenString;
  } else if (c == '\'') {
    vhscan_squoted_string(reader, 0, value, location);
    token = kTokenString;
  } else if (c == '.' || vhscan_is_digit(c)) {
    token = scanNumber(reader, c, value, location);
  } else if (c == '<' || c == '>') {
    const int next = vhscan_getc(reader);
    setNone(value);
    // Only "=" joins the sign; the two characters <> come out as two separate tokens.
    if (next == '=') {
      token = c == '<' ? kKeywordLe : kKeywordGe;
    } else {
      vhscan_ungetc(reader, next);
      token = c == '<' ? kKeywordLt : kKeywordGt;
    }
  } else if (c == '=') {
    setNone(value);
    token = kKeywordEq;
  } else {
    setNone(value);
    token = c;
  }
  vhscan_mark_end(reader, location);
  return token;
}

namespace {

// With runtime variables substituted token by token, the text of a string, word or name part
// passes through the substitution before the token is returned.
void substituteRuntimeVariables(int token, ParserValue* value) {
  const InvocationState* state = vhctx()->state;
  const TaskDefinition* task = state != nullptr ? state->record.task : nullptr;
  // Does nothing without a task, or when the task asks for no substitution or has
  // runtimeVariablesAll set.
  if (task == nullptr || task->runtimeVariables != 1 || task->runtimeVariablesAll != 0) return;
  if (token != kTokenString && token != kTokenWord) return;
  // A word token may also carry a name chain, a keyword's value or no content at all; those kinds
  // pass through unchanged.
  if (value->kind != kValueWord && value->kind != kValueString &&
      value->kind != kValueQuotedIdentifier)
    return;
  vhruntimevariables_substitute_value(value);
}

}  // namespace

int vhscan_next_token(void* readerArgument, void*, ParserValue* value, TokenLocation* location) {
  auto* reader = static_cast<TaskTextReader*>(readerArgument);
  LexerState* state = lexerState();
  // A pushed-back token goes first and is neither looked up nor substituted again. Free-item and
  // regular-expression requests stay in place for the token after it.
  if (state->pendingToken != -1) {
    const int token = state->pendingToken;
    *value = state->pendingValue;
    *location = state->pendingLocation;
    state->pendingToken = -1;
    return token;
  }
  if (state->freeItemCount > 0) {
    --state->freeItemCount;
    const int token = vhscan_free_item(reader, value, location);
    substituteRuntimeVariables(token, value);
    return token;
  }
  if (state->regexFlag != 0) {
    // The request is used up by this token even if it does not start with a slash; it is then read
    // as an ordinary one.
    state->regexFlag = 0;
    const int c = vhscan_skip_space(reader);
    vhscan_ungetc(reader, c);
    if (c == '/') return vhscan_regex_literal(reader, value, location);
  }
  for (;;) {
    int token = vhscan_token(reader, value, location);
    // Qualified names and quoted identifiers have other kinds here, so neither can be mistaken for
    // a keyword.
    if (token == kTokenWord && value->kind == kValueWord) {
      const int keyword = vhkw_lookup(value->first.integer, value->second.text);
      if (keyword == -1) {
        if (value->second.text[0] == '/') {
          // An unknown slash word shrinks to its slash. For /ABC three characters go back and the
          // location is cut to the slash, so ABC comes next as a word of its own.
          for (int i = 1; i < value->first.integer; ++i) vhread_ungetc(reader);
          location->endLine = location->startLine;
          location->endColumn = location->startColumn;
          setNone(value);
          token = kTokenSlash;
        }
      } else if (vhscan_is_command(keyword) != 0) {
        // A command is carried out by the lexer and yields no token; the loop reads on until there
        // is one for the parser.
        vhscan_command(reader, keyword, location);
        continue;
      } else if (keyword <= kLastStatementKeyword) {
        setNone(value);
        value->kind = value->lexerKind = kValueStatementKeyword;
        value->first.integer = keyword;
        token = kTokenStatementKeyword;
        // The file name itself is read by the next call, through the free-item branch above.
        if (takesFreeItem(keyword)) ++state->freeItemCount;
      } else {
        value->kind = value->lexerKind = kValueOptionKeyword;
        token = keyword;
      }
    }
    // Substitution comes after the keyword lookup, so text that a variable supplies is not turned
    // into a keyword.
    substituteRuntimeVariables(token, value);
    value->lexerKind = value->kind;
    if (value->kind == kValueQuotedIdentifier) {
      // The parser sees a quoted identifier as a word, while lexerKind keeps the difference for
      // vhtokid.
      value->kind = kValueWord;
      value->lexerKind = kValueQuotedIdentifier;
    }
    return token;
  }
}
