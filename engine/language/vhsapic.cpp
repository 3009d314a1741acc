// PICTURE strings; see vhsapic.h. Rule numbers are those of grammars/picture_string.y.
//
// The value of every phrase is its count of positions (kind 0), or empty (kind 9) for an absent
// repeat count or V. A rule's count is the sum of its symbols' counts: a picture character
// counts 1, "CR" and "DB" 2, "S", "V", "P" and the parentheses nothing, the scaling and V phrases
// nothing inside a larger phrase, and a symbol followed by a repeat count counts that many. The
// repeat counts themselves are numbers, bounded to 32 bits.
#include "engine/language/vhsapic.h"

#include <climits>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/CopybookRecords.h"
#include "engine/language/vhsaval.h"

namespace {

constexpr int kPictureLastRule = 287;
constexpr int kPictureLargestDigits = 18;
constexpr std::int32_t kPictureCount = kValueInteger;
constexpr std::int32_t kOverflow = -1;  // a repeat count beyond 32 bits

constexpr int kMsgInvalidPicture = 447;
constexpr int kMsgTooLongForUsage = 462;
constexpr int kMsgInvalidRepeat = 463;

// The right side of every rule, one letter a symbol: c a picture character (1), d "CR" or "DB"
// (2), z a character that counts nothing, o a phrase that counts nothing where it stands, n a
// phrase with its own count, r a repeat count of the symbol before it, e error.
constexpr const char* kShapes[kPictureLastRule] = {
    "nz", "n", "zn", "onn", "n", "n", "n", "n", "n", "n", "n", "n", "n", "nn", "nrn", "c", "c",
    "e", "", "r", "nnn", "z", "e", "n", "nn", "c", "c", "c", "c", "c", "c", "c", "c", "c", "c",
    "e", "z", "e", "", "nnr", "n", "n", "c", "c", "c", "c", "no", "nzn", "noo", "zn", "oon", "e",
    "cr", "ncr", "r", "e", "zr", "ozr", "", "z", "", "nnr", "c", "c", "c", "c", "e", "nn", "nn",
    "nn", "nn", "n", "n", "d", "d", "e", "crn", "", "nnr", "c", "n", "", "c", "c", "d", "d",
    "crn", "", "nnr", "c", "n", "crn", "", "nnr", "c", "n", "cncrn", "crn", "", "nnr", "c", "n",
    "cn", "crn", "", "ncrn", "", "nnr", "c", "n", "cn", "crn", "", "ncrn", "", "nnr", "c", "n",
    "nnn", "", "nn", "oo", "nnn", "", "nn", "oo", "c", "z", "", "n", "n", "nnn", "", "nn", "oo",
    "nnn", "", "n", "n", "cnn", "znn", "zonn", "nn", "crn", "", "nnr", "c", "n", "c", "c", "c",
    "n", "n", "crnon", "nnn", "oon", "", "oo", "crnn", "nnn", "n", "n", "n", "oon", "n", "n", "n",
    "nnn", "cncrnn", "crnn", "cncrnn", "crnn", "nnn", "", "nnn", "nn", "oo", "", "crn", "n",
    "cnn", "crnnn", "n", "n", "n", "onn", "n", "n", "n", "n", "n", "d", "d", "nn", "nn", "nn",
    "n", "n", "d", "d", "crnnn", "cn", "crnn", "zn", "cn", "nn", "nn", "nn", "oo", "nn", "nn",
    "cnn", "crnn", "nn", "onn", "", "n", "n", "n", "n", "n", "nr", "nnr", "", "nnn", "nn", "nn",
    "nn", "nn", "oo", "", "nnn", "nn", "oo", "n", "crnn", "nn", "", "n", "n", "cn", "crnn", "zn",
    "cn", "nn", "nn", "nn", "oo", "nn", "nn", "cnn", "crnn", "nn", "onn", "", "n", "n", "n", "n",
    "n", "", "nnn", "nn", "nn", "nn", "nn", "oo", "", "nnn", "nn", "oo", "", "n", "n", "nr",
    "nnr", "", "n", "nnn", "n", "n", "n", "oon", "n", "n", "n", "n",
};

std::int32_t countIn(const ParserValue* value) {
  return value->kind == kPictureCount && value->first.integer > 0 ? value->first.integer : 0;
}

void setPictureCount(ParserValue* result, std::int64_t count) {
  std::memset(result, 0, sizeof *result);
  result->kind = result->lexerKind = kPictureCount;
  result->first.integer = count > INT_MAX ? INT_MAX : static_cast<std::int32_t>(count);
}

void setEmpty(ParserValue* result) {
  std::memset(result, 0, sizeof *result);
  result->kind = result->lexerKind = kValueNone;
}

// The count of a rule's right side (see the file comment).
std::int64_t ruleCount(int rule, const ParserValue* top) {
  const char* shape = kShapes[rule - 1];
  const int n = static_cast<int>(std::strlen(shape));
  std::int64_t total = 0;
  for (int i = 0; i < n; ++i) {
    const ParserValue* symbol = top - (n - 1 - i);
    std::int64_t own = 0;
    switch (shape[i]) {
      case 'c': own = 1; break;
      case 'd': own = 2; break;
      case 'n': own = countIn(symbol); break;
      default: break;
    }
    if (i + 1 < n && shape[i + 1] == 'r' && own != 0 && symbol[1].kind == kPictureCount) {
      own = countIn(&symbol[1]);
    }
    total += own;
  }
  return total;
}

const SourceLocation* pictureAt(void* reader) {
  return &static_cast<PictureReader*>(reader)->location;
}

void warn(int number, const int* reportErrors, void* reader) {
  if (*reportErrors != 0) vhperr(number, 2, pictureAt(reader), 0);
}

// An error alternative: its message while reporting is on, then reporting off.
int pictureErrorRule(int number, int* reportErrors, void* reader, ParserValue* result) {
  setEmpty(result);
  if (*reportErrors != 0) vhperr(number, 32, pictureAt(reader), 0);
  *reportErrors = 0;
  return kAnswerContinue;
}

// A numeric picture's size, at most 18 digit positions (message 462 beyond).
void numericSize(PictureInfo* info, std::int64_t count, const int* reportErrors, void* reader) {
  info->size = static_cast<std::int32_t>(count > INT_MAX ? INT_MAX : count);
  if (info->size > kPictureLargestDigits) {
    warn(kMsgTooLongForUsage, reportErrors, reader);
    info->size = kPictureLargestDigits;
  }
}

bool setsEditedClass(int rule) {
  switch (rule) {
    case 15: case 63: case 64: case 65: case 66: case 69: case 70: case 71: case 74: case 75:
    case 83: case 84: case 85: case 86: case 103: case 104: case 111: case 112: case 127:
    case 149: case 150: case 151: case 154: case 205: case 244:
      return true;
    default:
      return false;
  }
}

bool isWholeEditedPicture(int rule) {
  switch (rule) {
    case 5: case 6: case 7: case 10: case 14: case 181: case 182: case 202: case 203: case 241:
    case 242:
      return true;
    default:
      return false;
  }
}

}  // namespace

int vhpic_next_token(void* readerArgument, void*, ParserValue* value, SourceLocation* location) {
  auto* reader = static_cast<PictureReader*>(readerArgument);
  std::memset(value, 0, sizeof *value);
  value->kind = value->lexerKind = kValueCharacter;
  *location = reader->location;
  location->startColumn += reader->position;
  location->endColumn = location->startColumn;
  if (reader->position >= reader->length) return kPictureEnd;
  const char c = reader->text[reader->position++];
  const char next = reader->position < reader->length ? reader->text[reader->position] : '\0';
  if ((c == 'C' && next == 'R') || (c == 'D' && next == 'B')) {
    ++reader->position;
    ++location->endColumn;
    return c == 'C' ? kPictureCr : kPictureDb;
  }
  value->first.integer = static_cast<unsigned char>(c);
  return static_cast<unsigned char>(c);
}

int vhsapic(void* target, int rule, ParserValue* top, SourceLocation*, int* reportErrors,
            ParserValue* result, void* reader, void*) {
  auto* info = static_cast<PictureInfo*>(target);
  if (rule < 1 || rule > kPictureLastRule) vhinterr("vhsapic", 20);
  switch (rule) {
    case 1:  // pic_text: pic_body end of picture
      return kActionStop;
    case 18: case 23: case 38: case 52: case 56: case 67:
    case 76: return pictureErrorRule(kMsgInvalidPicture, reportErrors, reader, result);
    case 36:  // pic_repeat_digit: error -- not a digit between the parentheses
      return pictureErrorRule(kMsgInvalidRepeat, reportErrors, reader, result);
    case 19:  // pic_repeat_option: empty
    case 59:  // pic_v_option: empty
      setEmpty(result);
      return kAnswerContinue;
    case 20:  // pic_repeat_option: pic_repeat
    case 24:  // pic_repeat_digits: pic_repeat_digit
    case 55:  // pic_nine_repeat: pic_repeat_option
      *result = *top;
      return kAnswerContinue;
    case 21: {  // pic_repeat: "(" digits ")" -- a count of at least 1 within 32 bits
      const ParserValue& digits = top[-1];
      if (digits.kind != kPictureCount) {
        setEmpty(result);
        return kAnswerContinue;
      }
      if (digits.first.integer == 0 || digits.first.integer == kOverflow) {
        setEmpty(result);
        if (*reportErrors != 0) vhperr(kMsgInvalidRepeat, 32, pictureAt(reader), 0);
        return kActionError;
      }
      *result = digits;
      return kAnswerContinue;
    }
    case 25: {  // pic_repeat_digits: pic_repeat_digits pic_repeat_digit
      const ParserValue& before = top[-1];
      if (before.kind != kPictureCount || top->kind != kPictureCount) {
        setEmpty(result);
        return kAnswerContinue;
      }
      std::int64_t number = before.first.integer == kOverflow
                                ? std::int64_t{INT_MAX} + 1
                                : std::int64_t{before.first.integer} * 10 + top->first.integer;
      setPictureCount(result, 0);
      result->first.integer = number > INT_MAX ? kOverflow : static_cast<std::int32_t>(number);
      return kAnswerContinue;
    }
    case 22: case 37:  // the parentheses
      setEmpty(result);
      return kAnswerContinue;
    default:
      break;
  }
  if (rule >= 26 && rule <= 35) {  // a digit of a repeat count
    setPictureCount(result, rule - 26);
    return kAnswerContinue;
  }
  if (rule == 57 || rule == 58) {  // pic_scaling: its count of P positions
    const ParserValue* repeat = top;
    const std::int64_t own = repeat->kind == kPictureCount ? countIn(repeat) : 1;
    setPictureCount(result, (rule == 58 ? countIn(top - 2) : 0) + own);
    return kAnswerContinue;
  }
  const std::int64_t count = ruleCount(rule, top);
  setPictureCount(result, count);
  if (setsEditedClass(rule)) info->pictureClass = kPictureAlphanumeric;
  if (isWholeEditedPicture(rule)) {
    info->size = result->first.integer;
    info->pictureClass = kPictureAlphanumeric;
  }
  switch (rule) {
    case 2:  // pic_body: pic_alphanumeric
      info->size = result->first.integer;
      break;
    case 3:  // pic_body: "S" pic_signed_body
      info->pictureClass = kPictureSignedNumeric;
      numericSize(info, countIn(top), reportErrors, reader);
      break;
    case 4:  // pic_body: pic_scaling pic_insertions pic_edited_tail
      info->pScaling = -countIn(top - 2);
      info->size = result->first.integer;
      if (info->pictureClass == kPictureNone) {
        info->pictureClass = kPictureUnsignedNumeric;
        numericSize(info, count, reportErrors, reader);
      }
      break;
    case 8: case 9:  // pic_body: pic_v_form, pic_nine_form
      info->size = result->first.integer;
      if (info->pictureClass == kPictureNone) {
        info->pictureClass = kPictureUnsignedNumeric;
        numericSize(info, count, reportErrors, reader);
      }
      break;
    case 48:  // pic_nines "V" pic_nines
    case 50:  // "V" pic_nines
    case 141:  // "V" pic_insertions pic_edited_tail
      info->decimals = countIn(top);
      break;
    case 155:  // pic_point pic_nine_run_rest pic_sign_suffix
      info->decimals = countIn(top - 1);
      break;
    case 49:  // pic_nines pic_scaling pic_v_option
      info->pScaling = countIn(top - 1);
      break;
    case 156:  // pic_scaling pic_v_option pic_sign_suffix
      info->pScaling = countIn(top - 2);
      break;
    case 51:  // pic_v_option pic_scaling pic_nines
      info->pScaling = -countIn(top - 1);
      break;
    case 142:  // "V" pic_scaling pic_insertions pic_edited_tail
      info->pScaling = -countIn(top - 2);
      break;
    default:
      break;
  }
  return kAnswerContinue;
}

void vhparse_picture(PictureInfo* info, const char* text, int32_t length,
                     const SourceLocation* location) {
  static const GrammarDescriptor grammar = [] {
    GrammarDescriptor g{};
    vhgrammar_picture_string_init(&g);
    return g;
  }();
  PictureReader reader{text, length, 0, *location};
  vhparse(info, &reader, nullptr, &grammar, vhpic_next_token, vhsapic, kNoRetry);
}
