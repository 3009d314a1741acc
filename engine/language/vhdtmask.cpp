// Date masks given as a separate text. The mask language: date/time keywords (the longest of the
// first four, three or two letters that is a keyword), literal text between them (double quotes
// take letters literally), and fractions of seconds "SF[n]" or "SF0[n]" with 1 to 9 digits. A
// mask holds at least one keyword or fraction. Each fault is reported once at severity 32 and
// the scan goes on after it, as the grammar's error productions do.
#include "engine/language/vhdtmask.h"

#include <cctype>
#include <cstring>

#include "common/ValueHandling/DateMaskElement.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"

namespace {

// The spelling is in upper case because the scanner raises the mask's letters before comparing.
// The code ends up as the value of a keyword element, except for 21 and 22, which lead to a
// fraction.
struct Keyword {
  const char* spelling;
  int32_t code;
};

// The order of the entries does not matter, since keyword() compares whole spellings of one length
// at a time, longest first. Codes 21 and 22 are also tested by number in MaskParser::element, so
// they must change together.
constexpr Keyword kKeywords[] = {
    {"DD", 0},   {"DD0", 1},  {"DAY", 2},  {"DY", 3},   {"DDTH", 5}, {"MM", 6},
    {"MM0", 7},  {"MON", 8},  {"MN", 9},   {"MMTH", 10}, {"YY", 11}, {"YEAR", 12},
    {"HH", 13},  {"HH0", 14}, {"HR", 15},  {"HR0", 16}, {"MI", 17},  {"MI0", 18},
    {"SE", 19},  {"SE0", 20}, {"SF", 21},  {"SF0", 22}, {"AM", 23},  {"A.M.", 24},
};

constexpr int32_t kTokenLimit = 32768;

enum class Token { End, Keyword, Literal, Letter, Number, Open, Close };

class MaskScanner {
 public:
  MaskScanner(const char* text, int32_t length) : text_(text), length_(length) {}

  // Reads the next token; code, literal and number are set by kind.
  Token next() {
    // The end is not consumed, so asking again gives End again; fraction() and parse() rely on
    // this when a mask stops early.
    if (at_ >= length_ || text_[at_] == ')') return Token::End;
    char c = text_[at_];
    if (numberMode && std::isdigit(static_cast<unsigned char>(c))) return number();
    if (numberMode && (c == '[' || c == ']')) {
      ++at_;
      return c == '[' ? Token::Open : Token::Close;
    }
    if (std::isalpha(static_cast<unsigned char>(c))) return keyword();
    return literalText();
  }

  // Set by the parser just before "[" is due and cleared when the fraction is done or faulty.
  // Outside it digits and brackets are literal text.
  bool numberMode = false;
  int32_t code = 0;
  char* literal = nullptr;
  int32_t literalLength = 0;
  int64_t value = 0;
  bool unterminated = false;

 private:
  // Up to four characters are looked at, not just letters, so that "A.M." can match. For "DD-M"
  // the sizes 4 and 3 fail, "DD" matches with code 0, and the scan goes on at "-".
  Token keyword() {
    char collected[5] = {};
    int32_t count = 0;
    while (count < 4 && at_ + count < length_) {
      char c = text_[at_ + count];
      if (c == '"' || c == ')') break;
      collected[count++] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    for (int32_t size = count; size >= 2; --size) {
      for (const Keyword& k : kKeywords) {
        if (static_cast<int32_t>(std::strlen(k.spelling)) == size &&
            std::memcmp(k.spelling, collected, static_cast<size_t>(size)) == 0) {
          at_ += size;
          code = k.code;
          return Token::Keyword;
        }
      }
    }
    // One character is consumed even without a match, so that the scan moves on after the fault.
    ++at_;
    return Token::Letter;
  }

  Token number() {
    int32_t start = at_;
    value = 0;
    while (at_ < length_ && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
      if (at_ - start >= kTokenLimit) vhperr_raise(208, 1024, 0);
      // The value stops growing once it is above 0x7fffffff, which keeps the 64-bit product from
      // overflowing. The remaining digits are still consumed, and fraction() refuses the value as
      // above 9.
      if (value <= 0x7fffffff) value = value * 10 + (text_[at_] - '0');
      ++at_;
    }
    return Token::Number;
  }

  Token literalText() {
    // The rest of the text bounds the literal: each byte stored uses up at least one byte of
    // input, and a doubled quote uses two.
    literal = static_cast<char*>(vhgtmps(length_ - at_ + 1));
    literalLength = 0;
    unterminated = false;
    while (at_ < length_) {
      char c = text_[at_];
      if (c == ')' || std::isalpha(static_cast<unsigned char>(c))) break;
      if (c != '"') {
        literal[literalLength++] = c;
        ++at_;
        continue;
      }
      ++at_;  // a quoted part: letters are literal, "" is one quote
      for (;;) {
        if (at_ >= length_) {
          // The whole literal is dropped, including what stood before the quote. The scan is then
          // at the end of the text, and literalElement() reports 50.
          unterminated = true;
          literalLength = 0;
          return Token::Literal;
        }
        if (text_[at_] == '"') {
          if (at_ + 1 < length_ && text_[at_ + 1] == '"') {
            literal[literalLength++] = '"';
            at_ += 2;
            continue;
          }
          ++at_;
          break;
        }
        literal[literalLength++] = text_[at_++];
      }
    }
    if (literalLength > kTokenLimit) vhperr_raise(208, 1024, 0);
    return Token::Literal;
  }

  const char* text_;
  int32_t length_;
  int32_t at_ = 0;
};

class MaskParser {
 public:
  MaskParser(const char* text, int32_t length) : scanner_(text, length) {}

  // One literal may come first, then a keyword or fraction must follow. The mask "-" gives a
  // literal and then End, which element() reports as 231.
  DateMaskElement* parse(bool* clean) {
    Token token = scanner_.next();
    if (token == Token::Literal) {
      literalElement();
      token = scanner_.next();
    }
    element(token, true);
    for (token = scanner_.next(); token != Token::End; token = scanner_.next()) {
      if (token == Token::Literal) {
        literalElement();
      } else {
        element(token, false);
      }
    }
    *clean = !faulted_;
    return head_;
  }

 private:
  // Just the first fault of a mask is issued; later ones leave the flag set and are silent.
  void report(int number) {
    if (!faulted_) vhperr(number, 32, nullptr, 0);
    faulted_ = true;
  }

  void append(DateMaskElement* item) {
    if (head_ == nullptr) {
      head_ = item;
    } else {
      tail_->next = item;
    }
    tail_ = item;
  }

  DateMaskElement* newElement(int32_t kind) {
    auto* item = static_cast<DateMaskElement*>(vhgtmps(sizeof(DateMaskElement)));
    item->kind = kind;
    return item;
  }

  void literalElement() {
    if (scanner_.unterminated) report(50);
    DateMaskElement* item = newElement(1);
    item->value = scanner_.literalLength;
    item->text = scanner_.literal;
    append(item);
  }

  // A keyword or fraction; anything else (or the end of a mask without one) is a fault.
  void element(Token token, bool first) {
    if (token != Token::Keyword) {
      report(231);
      return;
    }
    if (scanner_.code == 21 || scanner_.code == 22) {
      fraction(scanner_.code == 22 ? 1 : 0);
      return;
    }
    DateMaskElement* item = newElement(2);
    item->value = scanner_.code;
    append(item);
  }

  // Number mode must be on before "[" is read, or the bracket would be taken as literal text.
  // "SF[3]" gives Open, Number 3 and Close, then an element of kind 3 with value 128, digits 3 and
  // form 0.
  void fraction(int32_t form) {
    scanner_.numberMode = true;
    Token token = scanner_.next();
    if (token != Token::Open) {
      scanner_.numberMode = false;
      report(1870);
      return;
    }
    token = scanner_.next();
    if (token != Token::Number) {
      scanner_.numberMode = false;
      report(235);
      return;
    }
    int64_t digits = scanner_.value;
    token = scanner_.next();
    // The mode goes off before the result is checked, so the text after "]" is scanned as ordinary
    // mask text on both paths.
    scanner_.numberMode = false;
    if (token != Token::Close) {
      report(662);
      return;
    }
    if (digits < 1 || digits > 9) {
      report(1877);
      return;
    }
    DateMaskElement* item = newElement(3);
    item->value = 128;
    item->digits = static_cast<int32_t>(digits);
    // For kind 3 the text field carries the form number, 1 for "SF0" and 0 for "SF", and must not
    // be followed as a pointer.
    item->text = reinterpret_cast<const char*>(static_cast<intptr_t>(form));
    append(item);
  }

  MaskScanner scanner_;
  DateMaskElement* head_ = nullptr;
  DateMaskElement* tail_ = nullptr;
  bool faulted_ = false;
};

}  // namespace

int vhparse_date_mask_text(DateMaskRecord* record, const char* text, int32_t length) {
  if (length <= 0) vhperr_raise(1059, 1024, 0);
  record->maskType = -1;
  record->elements = nullptr;
  bool clean = false;
  MaskParser parser(text, length);
  DateMaskElement* elements = parser.parse(&clean);
  // The list is stored for a faulty mask too, so a caller has to go by the return value.
  record->elements = elements;
  return clean ? 1 : 0;
}
