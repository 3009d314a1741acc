// Numeric edit masks; see vheditmask.h.
//
// The formatter writes from the right end of the field to the left: digits are taken from the
// right end of the digit string, each element writes to the left of what is already written,
// and whatever is left at the start of the field receives the fill character.
#include "engine/records/vheditmask.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhcvstat.h"
#include "engine/conversions/vhdaggfm.h"
#include "engine/definitions/SmallRecords.h"

namespace {

// Builds a numeric edit mask once from a parsed list and then writes values through it without
// further allocation. vheditmask_new flattens the list into an element array, adds up the columns
// the elements can take and notes which digit element comes first, since that one decides how
// unused positions look. vheditmask_format works out how many digits must be shown, then walks the
// elements from last to first. The count of digits still to place, the sign state and the leftmost
// content position pass from one element to the next, so the order of the walk matters.
bool isDigitElement(int32_t type) {
  return type == kMaskDigits || type == kMaskSuppressed || type == kMaskProtected ||
         type == kMaskFloatingSign || type == kMaskFloatingCurrency;
}

// CR and DB take two columns. Parentheses count as one here because each of the two characters is
// written at a different place; vheditmask_new adds the second column once at the end.
int32_t signWidth(int32_t kind) { return kind == 3 || kind == 4 ? 2 : 1; }

// Sign states of one value: nothing written yet, the closing parenthesis written (the opening
// one is still due), or the sign complete.
enum class SignState { kOpen, kClosingWritten, kSettled };

// The text being written right to left into [0, end).
class RightToLeft {
 public:
  // The cursor stands on the last byte written, so it starts one past the field and every write
  // steps left first.
  RightToLeft(unsigned char* out, int32_t end) : out_(out), cursor_(end) {}
  // Writes length bytes of text to the left of the cursor; what falls before the start of the
  // field is not written.
  void put(const char* text, int32_t length) {
    for (int32_t i = length - 1; i >= 0; --i) putByte(static_cast<unsigned char>(text[i]));
  }
  void repeat(char c, int32_t count) {
    for (int32_t i = 0; i < count; ++i) putByte(static_cast<unsigned char>(c));
  }
  void putByte(unsigned char c) {
    // The cursor moves even when the byte is dropped, so it can become negative; every write tests
    // for that, and the closing fill loop then has nothing to do.
    --cursor_;
    if (cursor_ >= 0) out_[cursor_] = c;
  }
  // Writes text so that it ends at position end, whatever lies there.
  void overwrite(int32_t end, const char* text, int32_t length) {
    // Here only the left edge is tested. The end position must not lie beyond the field, which
    // holds for lastContent because it starts at the field length and only moves left.
    for (int32_t i = 0; i < length; ++i) {
      const int32_t at = end - length + i;
      if (at >= 0) out_[at] = static_cast<unsigned char>(text[i]);
    }
  }
  int32_t cursor() const { return cursor_; }
  void moveTo(int32_t position) { cursor_ = position; }

 private:
  unsigned char* out_;
  int32_t cursor_;
};

}  // namespace

NumericEditMask* vheditmask_new(const MaskHolder* holder, const char* decimalPoint,
                                int32_t decimalPointLength, const char* currency,
                                int32_t currencyLength) {
  if (holder == nullptr || holder->elements == nullptr) vhinterr("VHEDITMASK", 1);
  auto* mask = static_cast<NumericEditMask*>(vhgtmef(sizeof(NumericEditMask)));
  // Several fields count on starting at zero: minimumDigits is added up below, and fillKind stays
  // 0 in a mask that has no digit element.
  std::memset(mask, 0, sizeof(NumericEditMask));
  int32_t count = 0;
  for (const MaskNode* node = holder->elements; node != nullptr; node = node->next) ++count;
  mask->elementCount = count;
  mask->elements = static_cast<EditMaskElement*>(vhgtmef(sizeof(EditMaskElement) * count));
  // The decimal point and the currency text are kept by pointer, not copied, so both must live as
  // long as the mask.
  mask->decimalPoint = decimalPoint;
  mask->decimalPointLength = decimalPointLength;
  // Without a currency symbol one blank stands in, so a currency element still takes a column and
  // the widths stay consistent.
  if (currency == nullptr || currencyLength <= 0) {
    currency = " ";
    currencyLength = 1;
  }
  mask->currency = currency;
  mask->currencyLength = currencyLength;

  bool digitSeen = false;
  bool signBeforeDigits = false;
  bool parentheses = false;
  bool fixedSeen = false;
  int32_t length = 0;
  int32_t i = 0;
  for (const MaskNode* node = holder->elements; node != nullptr; node = node->next, ++i) {
    EditMaskElement& e = mask->elements[i];
    e.type = node->kind;
    e.length = node->count;
    e.signKind = node->kind == kMaskFloatingSign ? node->signCode : 0;
    e.text = nullptr;
    switch (e.type) {
      case kMaskInsertion: {
        const int32_t n = e.length > 0 ? e.length : 0;
        // At least one byte is requested even for an empty text. The text has no terminator; its
        // length travels in the element.
        e.text = static_cast<char*>(vhgtmef(n > 0 ? n : 1));
        if (n > 0 && node->text != nullptr) std::memcpy(e.text, node->text, static_cast<size_t>(n));
        length += n;
        break;
      }
      case kMaskDigits: case kMaskSuppressed: case kMaskProtected:
        length += e.length;
        break;
      case kMaskFloatingSign:
        // One column per position, plus one more when the floating sign is two characters wide:
        // four positions with CR take five columns.
        length += e.length + (signWidth(e.signKind) - 1);
        break;
      case kMaskFloatingCurrency:
        // The symbol uses one position and widens the field by its remaining bytes: five positions
        // with a three-byte symbol take seven columns.
        length += e.length + (currencyLength - 1);
        break;
      case kMaskSign:
        // For a fixed sign the length field holds the sign kind, not a width, so the width has to
        // be looked up.
        length += e.length == 5 ? 1 : signWidth(e.length);
        if (e.length == 5) {
          parentheses = true;
          // Set only when neither a digit element nor another sign stands further left. The
          // formatter must then write the closing parenthesis before it walks the elements.
          if (!digitSeen && !signBeforeDigits) mask->parenthesisFirst = 1;
        }
        if (!digitSeen) signBeforeDigits = true;
        break;
      case kMaskCurrency:
        length += currencyLength;
        break;
      case kMaskDecimalPoint:
        length += decimalPointLength;
        break;
      default:
        vhinterr("VHEDITMASK", 2);
    }
    if (isDigitElement(e.type)) {
      // Only the leftmost digit element sets the fill; later ones leave it alone.
      if (!digitSeen) {
        mask->fillKind = e.type == kMaskDigits ? 1 : e.type == kMaskSuppressed ? 2
                         : e.type == kMaskProtected ? 3 : e.type == kMaskFloatingSign ? 4 : 5;
      }
      digitSeen = true;
      // From the first always-shown position on, every digit position counts as shown, suppressed
      // ones included. ZZ9.99 gives 1 + 2 = 3 minimum digits, so zero appears as 0.00 after two
      // blanks.
      if (e.type == kMaskDigits) fixedSeen = true;
      if (fixedSeen) mask->minimumDigits += e.length;
    }
  }
  // A parenthesis sign writes one of its two characters where it stands; the other is the last
  // position (written first) or the position before the text (written last).
  if (parentheses) length += 1;
  mask->outputLength = length;
  int32_t fixedDigits = 0;
  vh_mask_digit_counts(holder, &mask->integerDigits, &mask->fractionDigits, &fixedDigits);
  return mask;
}

int vheditmask_format(const unsigned char* digits, int32_t digitsLength, void* maskData,
                      ValueResultFormat*, unsigned char* output, int32_t outputLength,
                      const unsigned char** areaOut, int32_t* lengthOut) {
  const auto* mask = static_cast<const NumericEditMask*>(maskData);
  *areaOut = output;
  *lengthOut = outputLength;
  // An empty value has no sign character and therefore counts as negative with no digits.
  const bool negative = digitsLength < 1 || digits[0] != '+';
  const unsigned char* d = digits + 1;
  const int32_t dl = digitsLength > 1 ? digitsLength - 1 : 0;

  // Leading zeros are skipped here; for a zero value first ends at dl and no digit is significant.
  int32_t first = 0;
  while (first < dl && d[first] == '0') ++first;
  const int32_t significant = dl - first;
  // At least the minimum digits are shown, and once anything is shown the whole fraction is. A
  // value with digits 005 and two fraction positions has one significant digit but shows two, 05.
  // When shown is 0 the number is suppressed altogether.
  int32_t shown = significant > mask->minimumDigits ? significant : mask->minimumDigits;
  if (shown > 0 && shown < mask->fractionDigits) shown = mask->fractionDigits;
  int32_t unplaced = shown;
  int32_t next = dl - 1;  // the next digit to take, from the right end

  const char fill = mask->fillKind == 1 ? '0' : mask->fillKind == 3 ? '*' : ' ';
  RightToLeft text(output, outputLength);
  SignState state = SignState::kOpen;
  // Leftmost position that holds real content rather than fill; a suppressed insertion text is
  // moved up against it.
  int32_t lastContent = outputLength;
  bool digitTaken = false;
  bool currencyWritten = false;

  // Takes up to the given number of digits and returns how many were written. The caller deals
  // with the unused positions: fixed elements pad them with the fill, floating ones leave them to
  // the last loop. Missing digits are written as '0'.
  auto takeDigits = [&](int32_t positions) {
    const int32_t c = unplaced < positions ? unplaced : positions;
    for (int32_t k = 0; k < c; ++k, --next) text.putByte(next >= 0 ? d[next] : '0');
    unplaced -= c;
    if (c > 0) lastContent = text.cursor();
    return c;
  };
  auto writeSign = [&](int32_t kind) {
    switch (kind) {
      case 1: text.putByte(negative ? '-' : '+'); state = SignState::kSettled; break;
      case 2: text.putByte(negative ? '-' : ' '); state = SignState::kSettled; break;
      case 3: text.put(negative ? "CR" : "  ", 2); state = SignState::kSettled; break;
      case 4: text.put(negative ? "DB" : "  ", 2); state = SignState::kSettled; break;
      default:
        // Writing runs right to left, so the first parenthesis written is the closing one and the
        // second the opening one.
        if (state == SignState::kClosingWritten) {
          text.putByte(negative ? '(' : ' ');
          state = SignState::kSettled;
        } else {
          text.putByte(negative ? ')' : ' ');
          state = SignState::kClosingWritten;
        }
        break;
    }
    lastContent = text.cursor();
  };

  // The parenthesis element stands left of the digits and is reached last, so the closing
  // character is written now. With two suppressed positions, -12 becomes (12).
  if (mask->parenthesisFirst != 0) {
    text.putByte(negative ? ')' : ' ');
    state = SignState::kClosingWritten;
    lastContent = text.cursor();
  }

  const EditMaskElement* elements = mask->elements;
  for (int32_t i = mask->elementCount - 1; i >= 0; --i) {
    const EditMaskElement& e = elements[i];
    const int32_t left = i > 0 ? elements[i - 1].type : 0;
    switch (e.type) {
      case kMaskDigits: case kMaskSuppressed: case kMaskProtected: {
        digitTaken = true;
        const int32_t c = takeDigits(e.length);
        text.repeat(fill, e.length - c);
        break;
      }
      case kMaskFloatingSign: {
        digitTaken = true;
        const int32_t c = takeDigits(e.length);
        // The sign needs a position the digits left free, and a settled state keeps a second
        // floating element from repeating it. Kind 1 also shows a plus: +12 over four positions
        // gives one blank, then +12.
        if (c < e.length && state != SignState::kSettled && shown > 0 &&
            (e.signKind == 1 || negative)) {
          writeSign(e.signKind);
        }
        break;
      }
      case kMaskFloatingCurrency: {
        digitTaken = true;
        const int32_t c = takeDigits(e.length);
        if (shown > 0 && c < e.length && !currencyWritten) {
          text.put(mask->currency, mask->currencyLength);
          currencyWritten = true;
          lastContent = text.cursor();
        }
        break;
      }
      case kMaskCurrency:
        // A zero under a floating sign shows nothing, so the fixed currency symbol is left out
        // too.
        if (mask->fillKind == 4 && shown == 0) break;
        text.put(mask->currency, mask->currencyLength);
        currencyWritten = true;
        lastContent = text.cursor();
        break;
      case kMaskSign:
        if (mask->fillKind == 5 && shown == 0) break;
        writeSign(e.length);
        break;
      case kMaskDecimalPoint: {
        const int32_t n = mask->decimalPointLength;
        if (shown > 0) {
          text.put(mask->decimalPoint, n);
          lastContent = text.cursor();
          break;
        }
        // Nothing of the number is shown, so the point takes on the look of its right neighbour.
        // Zero through **.** with a one-byte point gives five asterisks.
        const int32_t right = i + 1 < mask->elementCount ? elements[i + 1].type : 0;
        if (i == mask->elementCount - 1) {
          text.repeat(' ', n);
        } else if (right == kMaskSuppressed || right == kMaskProtected) {
          text.repeat(fill, n);
        } else if (right == kMaskFloatingSign || right == kMaskFloatingCurrency) {
          // nothing: the floating string's blank stands for it
        } else {
          text.put(mask->decimalPoint, n);
          lastContent = text.cursor();
        }
        break;
      }
      case kMaskInsertion: {
        const int32_t n = e.length;
        if (!digitTaken) {
          // Right of every digit: shown for a negative value only.
          if (negative) text.put(e.text, n); else text.repeat(' ', n);
        } else if (unplaced > 0) {
          // More digits follow on the left, so the text stands between shown digits, like the
          // comma in 1,234.
          text.put(e.text, n);
        } else {
          switch (mask->fillKind) {
            case 1:
              text.put(e.text, n);
              break;
            case 2: {
              // The text's own columns are blanked first to keep the alignment, then the text is
              // written next to the content. A one-byte $ before five suppressed positions shows
              // 12 as three blanks and $12. Text between suppressed positions stays blank, and so
              // does text that fill separates from the content when no digit is shown.
              const int32_t before = text.cursor();
              text.repeat(' ', n);
              if (left != kMaskSuppressed && !(shown == 0 && before != lastContent)) {
                text.overwrite(lastContent, e.text, n);
              }
              break;
            }
            case 3:
              // Text between protected positions turns into asterisks, while text in front of them
              // stays: $ before five positions shows 12 as $***12.
              if (left == kMaskProtected) text.repeat('*', n); else text.put(e.text, n);
              break;
            case 4:
              // Between floating positions nothing is written, not even blanks, so the sign can
              // close up to the digits; the last loop fills the columns saved.
              if (shown != 0 && left != kMaskFloatingSign) text.put(e.text, n);
              break;
            case 5:
              if (shown != 0 && left != kMaskFloatingCurrency) text.put(e.text, n);
              break;
            default:
              break;
          }
        }
        break;
      }
      default:
        vhinterr("VHEDITMASK", 3);
    }
  }
  // A parenthesis sign right of the digits has written only its closing character; the opening one
  // goes left of everything else.
  if (state == SignState::kClosingWritten) text.putByte(negative ? '(' : ' ');
  for (int32_t p = 0; p < text.cursor() && p < outputLength; ++p) output[p] = static_cast<unsigned char>(fill);
  // Significant digits left over found no position: the text would show a smaller number.
  if (unplaced > 0 || next >= first) return kConversionEditedOverflow;
  // Reached when every significant digit found a position. 1234 through three positions ends with
  // one digit unplaced and returns the overflow above.
  return kConversionSuccess;
}
