// Delimited tokens of the lexer: double-quoted texts, single-quoted strings with escapes and
// back-references, X"...", O"..." and B"..." literals, regular-expression literals and free items
// (file names). Errors are reported at severity 32 and the token is still returned.
#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhkw.h"
#include "engine/language/vhparse.h"
#include "engine/language/vhread.h"
#include "engine/language/vhscan.h"
#include "engine/language/vhscanio.h"

namespace {

constexpr int kUnterminatedString = 50;  // UNTST
constexpr int kInvalidLiteral = 207;     // INXON
constexpr int kInvalidString = 915;      // INVSTRING
constexpr int kUnterminatedRegex = 919;  // UNTERMINATEDRE

// Where a slash closes a regular-expression literal: when the text between the opening slash and
// it is a run of items, each an escaped character (a backslash and any character but a newline),
// a bracket expression or a character other than "[", "/" and a backslash. So an escaped slash
// or one inside a bracket expression does not close the literal. The language of the items is
// that of the validation pattern
//   ^/(\\.|((\[\[]|\[\^]]|\[]])|((\[|\[]|\[\^|\[\^])(\[:([a-z]|[A-Z])+:]|[^]^[\\]|\\.|\[[^:])
//     (\[:([a-z]|[A-Z])+:]|[^]^[\\]|\\.|\^|\[[^:])*(]|\[])))|[^[/\\])*/$
// recognised here by a state set that each character advances, so a long literal costs time in
// proportion to its length rather than one match of the whole text at every slash.
class ClosingSlash {
 public:
  // True when a slash read now would close the literal.
  bool closesHere() const { return (states_ & bit(kItemEnd)) != 0; }

  // Advances the states over one character of the literal's text.
  void feed(int c) {
    unsigned next = 0;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    auto element = [&](bool caretAllowed) {  // one element inside a bracket expression
      if (c == '\\') next |= bit(kElementEscape);
      else if (c == '[') next |= bit(kElementBracket);
      else if (c == '^') next |= caretAllowed ? bit(kElements) : 0u;
      else if (c != ']') next |= bit(kElements);
    };
    if (has(kItemEnd)) {
      if (c == '\\') next |= bit(kItemEscape);
      else if (c == '[') next |= bit(kOpened) | bit(kFirstElement);
      else if (c != '/') next |= bit(kItemEnd);
    }
    if (has(kItemEscape) && c != '\n') next |= bit(kItemEnd);
    if (has(kOpened)) {  // after "[": "[[]", "[^]]", "[]]", or the openings "[]", "[^", "[^]"
      if (c == '[') next |= bit(kDoubleOpen);
      if (c == '^') next |= bit(kCaretOpen) | bit(kFirstElement) | bit(kCaretClose);
      if (c == ']') next |= bit(kBracketOpen) | bit(kFirstElement);
    }
    if (has(kDoubleOpen) && c == ']') next |= bit(kItemEnd);
    if (has(kCaretOpen) && c == ']') next |= bit(kCaretBracket);
    if (has(kCaretBracket) && c == ']') next |= bit(kItemEnd);
    if (has(kBracketOpen) && c == ']') next |= bit(kItemEnd);
    if (has(kCaretClose) && c == ']') next |= bit(kFirstElement);
    if (has(kFirstElement)) element(false);
    if (has(kElements)) {
      element(true);
      if (c == ']') next |= bit(kItemEnd);
      if (c == '[') next |= bit(kClosingBracket);
    }
    if (has(kElementEscape) && c != '\n') next |= bit(kElements);
    if (has(kElementBracket)) next |= c == ':' ? bit(kClassName) : bit(kElements);
    if (has(kClassName) && letter) next |= bit(kClassLetters);
    if (has(kClassLetters)) {
      if (letter) next |= bit(kClassLetters);
      if (c == ':') next |= bit(kClassColon);
    }
    if (has(kClassColon) && c == ']') next |= bit(kElements);
    if (has(kClosingBracket) && c == ']') next |= bit(kItemEnd);
    states_ = next;
  }

 private:
  enum State {
    kItemEnd,         // between items: a slash here closes the literal
    kItemEscape,      // after a backslash between items
    kOpened,          // after the "[" that opens a bracket item
    kDoubleOpen,      // after "[[" of "[[]"
    kCaretOpen,       // after "[^" of "[^]]"
    kCaretBracket,    // after "[^]" of "[^]]"
    kBracketOpen,     // after "[]" of "[]]"
    kCaretClose,      // after "[^" of the opening "[^]"
    kFirstElement,    // after an opening: one element must follow
    kElements,        // after one or more elements: more, or the closing "]" or "[]"
    kElementEscape,   // after a backslash inside the brackets
    kElementBracket,  // after "[" inside the brackets: "[:name:]" or "[" and a character
    kClassName,       // after "[:": a letter must follow
    kClassLetters,    // after "[:" and letters
    kClassColon,      // after "[:letters:"
    kClosingBracket,  // after the "[" of a closing "[]"
  };
  static unsigned bit(State s) { return 1u << s; }
  bool has(State s) const { return (states_ & bit(s)) != 0; }

  unsigned states_ = bit(kItemEnd);
};

bool atEnd(int c, TaskTextReader* reader) { return c == kScanEnd; }

void setString(ParserValue* value, int kind, const char* text, int length, int32_t encoding) {
  std::memset(value, 0, sizeof *value);
  value->kind = value->lexerKind = kind;
  value->first.integer = length;
  value->second.text = text;
  value->fourth = encoding;
}

}  // namespace

int vhscan_dquoted_text(TaskTextReader* reader, ParserValue* value, TokenLocation* location) {
  TokenText text;
  vhscan_text_start(&text, location);
  for (;;) {
    int c = vhscan_getc(reader);
    if (atEnd(c, reader)) {
      vhscan_ungetc(reader, c);
      vhscan_mark_end(reader, location);
      vhperr(kUnterminatedString, 32, location, 0);
      setString(value, kValueString, text.data, 0, kStringEncodingDefault);
      return 0;
    }
    if (c == '"') {
      const int next = vhscan_getc(reader);
      if (next != '"') {
        vhscan_ungetc(reader, next);
        break;
      }
    }
    vhscan_text_put(&text, static_cast<char>(c));
  }
  setString(value, kValueString, text.data, text.length, kStringEncodingDefault);
  return 1;
}

int vhscan_squoted_string(TaskTextReader* reader, int raw, ParserValue* value,
                          TokenLocation* location) {
  TokenText text;
  vhscan_text_start(&text, location);
  bool invalid = false;
  StringSegment* first = nullptr;
  StringSegment* last = nullptr;
  int segmentStart = 0;  // where the literal text since the last segment begins
  auto addSegment = [&](int kind, int length, int offset) {
    auto* segment = static_cast<StringSegment*>(vhgtmps(sizeof(StringSegment)));
    segment->kind = kind;
    segment->length = length;
    segment->text = reinterpret_cast<const char*>(static_cast<intptr_t>(offset));  // fixed below
    if (last != nullptr) last->next = segment;
    else first = segment;
    last = segment;
  };
  // The next character, or the end when the text read so far ends (no further line is asked for).
  auto next = [&]() { return vhread_past_end(reader) ? kScanEnd : vhscan_getc(reader); };
  for (;;) {
    int c = next();
    if (atEnd(c, reader)) {
      vhscan_ungetc(reader, c);  // a byte 4 in the text stays the end of input for the next token
      vhscan_mark_end(reader, location);
      vhperr(kUnterminatedString, 32, location, 0);
      setString(value, kValueString, text.data, 0, kStringEncodingDefault);
      return 1;
    }
    if (c == '\'') break;
    if (c != '\\') {
      vhscan_text_put(&text, static_cast<char>(c));
      continue;
    }
    const int e = next();
    if (e == '\\') {
      vhscan_text_put(&text, '\\');
      if (raw) vhscan_text_put(&text, '\\');
    } else if (e == '\'') {
      vhscan_text_put(&text, '\'');
    } else if (e >= '1' && e <= '9') {
      if (text.length > segmentStart) addSegment(0, text.length - segmentStart, segmentStart);
      addSegment(1, e - '0', 0);
      vhscan_text_put(&text, '\\');
      vhscan_text_put(&text, static_cast<char>(e));
      segmentStart = text.length;
    } else if ((e == 'x' || e == 'X') && !raw) {
      const int h1 = next();
      const int h2 = vhscan_hex_value(h1) >= 0 ? next() : kScanEnd;
      if (vhscan_hex_value(h1) >= 0 && vhscan_hex_value(h2) >= 0) {
        vhscan_text_put(&text, static_cast<char>(vhscan_hex_value(h1) * 16 + vhscan_hex_value(h2)));
      } else {
        invalid = true;
        vhscan_text_put(&text, '\\');
        vhscan_text_put(&text, static_cast<char>(e));
        if (vhscan_hex_value(h1) >= 0) {
          vhscan_ungetc(reader, h2);
          vhscan_ungetc(reader, h1);
        } else {
          vhscan_ungetc(reader, h1);
        }
      }
    } else if (e == 'x' || e == 'X') {
      vhscan_text_put(&text, '\\');
      vhscan_text_put(&text, static_cast<char>(e));
    } else if (e != kScanEnd && std::strchr("btnvfr", e) != nullptr && e != 0) {
      static constexpr char kControls[] = {8, 9, 10, 11, 12, 13};
      vhscan_text_put(&text, kControls[std::strchr("btnvfr", e) - "btnvfr"]);
    } else if (e == 0) {
      vhscan_text_put(&text, '\0');
    } else if (atEnd(e, reader)) {
      vhscan_ungetc(reader, e);  // read again above: the string is unterminated
    } else {
      invalid = true;
      vhscan_text_put(&text, '\\');
      vhscan_text_put(&text, static_cast<char>(e));
    }
  }
  if (first != nullptr) {
    if (text.length > segmentStart) addSegment(0, text.length - segmentStart, segmentStart);
    for (StringSegment* s = first; s != nullptr; s = s->next) {
      s->text = s->kind == 0 ? text.data + reinterpret_cast<intptr_t>(s->text) : nullptr;
    }
  }
  vhscan_mark_end(reader, location);
  if (invalid) vhperr(kInvalidString, 32, location, 0);
  setString(value, kValueString, text.data, text.length, kStringEncodingDefault);
  value->third = first;
  return invalid ? 0 : 1;
}

int vhscan_byte_literal(TaskTextReader* reader, int letter, ParserValue* value,
                        TokenLocation* location) {
  TokenText text;
  vhscan_text_start(&text, location);
  for (;;) {
    int c = vhscan_getc(reader);
    if (atEnd(c, reader)) {
      vhscan_ungetc(reader, c);
      vhscan_mark_end(reader, location);
      vhperr(kUnterminatedString, 32, location, 0);
      setString(value, kValueString, text.data, 0, kStringEncodingDefault);
      return kTokenString;
    }
    if (c == '"') break;
    vhscan_text_put(&text, static_cast<char>(c));
  }
  vhscan_mark_end(reader, location);
  bool valid = true;
  int length = 0;
  if (letter == 'X') {
    valid = text.length % 2 == 0;
    for (int i = 0; valid && i < text.length; i += 2) {
      const int high = vhscan_hex_value(text.data[i]), low = vhscan_hex_value(text.data[i + 1]);
      valid = high >= 0 && low >= 0;
      if (valid) text.data[length++] = static_cast<char>(high * 16 + low);
    }
  } else if (letter == 'O') {
    valid = text.length % 3 == 0;
    for (int i = 0; valid && i < text.length; i += 3) {
      const int a = text.data[i] - '0', b = text.data[i + 1] - '0', c = text.data[i + 2] - '0';
      valid = a >= 0 && a <= 3 && b >= 0 && b <= 7 && c >= 0 && c <= 7;
      if (valid) text.data[length++] = static_cast<char>(64 * a + 8 * b + c);
    }
  } else {
    for (int i = 0; valid && i < text.length; ++i)
      valid = text.data[i] == '0' || text.data[i] == '1';
    length = text.length;
  }
  if (!valid) {
    vhperr(kInvalidLiteral, 32, location, 0);
    length = 0;
  }
  if (letter == 'B') {
    setString(value, kValueBitString, text.data, length, kStringEncodingDefault);
    return kTokenBitString;
  }
  setString(value, kValueString, text.data, length, kStringEncodingDefault);
  return kTokenString;
}

int vhscan_regex_literal(TaskTextReader* reader, ParserValue* value, TokenLocation* location) {
  int c = vhscan_skip_space(reader);
  vhscan_mark_start(reader, location);
  if (c != '/') {
    std::memset(value, 0, sizeof *value);
    value->kind = value->lexerKind = kValueCharacter;
    return c == kScanEnd ? kTokenEnd : c;
  }
  TokenText text;
  vhscan_text_start(&text, location);
  vhscan_text_put(&text, '/');
  int utf8 = 0;
  ClosingSlash closing;
  for (;;) {
    c = vhscan_getc(reader);
    if (atEnd(c, reader)) {
      vhscan_ungetc(reader, c);
      vhscan_mark_end(reader, location);
      vhperr(kUnterminatedRegex, 32, location, 0);
      std::memset(value, 0, sizeof *value);
      value->kind = value->lexerKind = kValueRegex;
      value->first.halves.low = -1;
      value->second.text = text.data + 1;
      return kTokenRegularExpression;
    }
    vhscan_text_put(&text, static_cast<char>(c));
    if (c == '/' && closing.closesHere()) {
      const int after = vhscan_getc(reader);
      if (after == 'u' || after == 'U') utf8 = 1;
      else vhscan_ungetc(reader, after);
      break;
    }
    // A slash that does not close is text; so is a "u" after it, and any other character after it
    // is read on as usual (it may be the closing slash).
    closing.feed(c);
  }
  vhscan_mark_end(reader, location);
  std::memset(value, 0, sizeof *value);
  value->kind = value->lexerKind = kValueRegex;
  value->first.halves.low = text.length - 2;
  value->first.halves.high = utf8;
  value->second.text = text.data + 1;
  return kTokenRegularExpression;
}

int vhscan_free_item(TaskTextReader* reader, ParserValue* value, TokenLocation* location) {
  int c = vhscan_skip_space(reader);
  vhscan_mark_start(reader, location);
  TokenText text;
  vhscan_text_start(&text, location);
  bool quoted = c == '"';
  if (c == 'L' && !vhread_past_end(reader)) {
    const int next = vhscan_getc(reader);
    if (next == '"') quoted = true;
    else vhscan_ungetc(reader, next);
  }
  if (quoted) {
    for (;;) {
      if (vhread_past_end(reader)) break;
      const int d = vhscan_getc(reader);
      if (atEnd(d, reader)) {
        vhscan_ungetc(reader, d);
        break;
      }
      if (d == '"') {
        const int next = vhread_past_end(reader) ? kScanEnd : vhscan_getc(reader);
        if (next != '"') {
          vhscan_ungetc(reader, next);
          break;
        }
      }
      vhscan_text_put(&text, static_cast<char>(d));
    }
  } else {
    while (!atEnd(c, reader) && !vhscan_is_space(c)) {
      vhscan_text_put(&text, static_cast<char>(c));
      c = vhscan_getc(reader);
    }
    vhscan_ungetc(reader, c);
  }
  vhscan_mark_end(reader, location);
  setString(value, kValueWord, text.data, text.length, 0);
  return kTokenWord;
}
