// The edit-mask language: lexer, semantic action, entry and mask skipping; see vhedt.h.
//
// The action builds the element list bottom-up. Each run of one symbol ("9", "Z", "*", "S" or a
// floating sign) starts with the run's first symbol, which its empty rule finds on the stack
// entry just below it, and grows left to right: adjacent counts of the same kind merge, literal
// text keeps them apart. A sign or "S" written before the number is single unless it carries a
// count above 1 or the number begins with more of the same symbol; then it floats and its count
// joins theirs. Partial lists live in small headers of the general area, freed as they are
// joined; the elements stay in the permanent area with the mask.
#include "engine/language/vhedt.h"

#include <cstring>

#include "common/Generic/Utilities/StringUtilityFunctions.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/vhgrammar.h"
#include "engine/language/vhmasklex.h"
#include "engine/language/vhread.h"

namespace {

// Rules of the edit-mask grammar (grammars/edit_mask.y) in its order.
enum EditRule {
  // vhsaedt selects its case by these numbers, so a rule added to or moved in the grammar must be
  // renumbered here as well.
  kMask = 1,
  kBody = 2,
  kNoLiteral = 3,
  kLiteral = 4,
  kContentEmpty = 5,
  kContentNumber = 6,
  kContentSignEss = 7,
  kContentSignNumber = 8,
  kContentCountedSignNumber = 9,
  kContentCountedSign = 10,
  kContentEssSign = 11,
  kContentEssNumber = 12,
  kContentCountedEssNumber = 13,
  kContentCountedEss = 14,
  kContentPointError = 15,
  kNumberNines = 16,
  kNumberZees = 17,
  kNumberStars = 18,
  kNinePart = 19,
  kNinePartPoint = 20,
  kNine = 21,
  kNineCounted = 22,
  kSymbolCount = 23,
  kSymbolCountError = 24,
  kSymbolCountClose = 25,
  kSymbolCountCloseError = 26,
  kNineRunEmpty = 27,
  kNineRunMore = 28,
  kNineRunLiteral = 29,
  kNineFractionEmpty = 30,
  kNineFraction = 31,
  kNineMoreEmpty = 32,
  kNineMore = 33,
  kZeePart = 34,
  kZeePartPoint = 35,
  kStarPart = 36,
  kStarPartPoint = 37,
  kZee = 38,
  kZeeCounted = 39,
  kStar = 40,
  kStarCounted = 41,
  kZeeRunEmpty = 42,
  kZeeRunMore = 43,
  kZeeRunLiteral = 44,
  kStarRunEmpty = 45,
  kStarRunMore = 46,
  kStarRunLiteral = 47,
  kZeeTailEmpty = 48,
  kZeeTailNines = 49,
  kZeeTailPoint = 50,
  kStarTailEmpty = 51,
  kStarTailNines = 52,
  kStarTailPoint = 53,
  kZeeMoreEmpty = 54,
  kZeeMore = 55,
  kStarMoreEmpty = 56,
  kStarMore = 57,
  kTrailingSignEmpty = 58,
  kTrailingSign = 59,
  kTrailingEss = 60,
  // The sign code is the distance from this rule plus one, so the five rules must stay
  // consecutive: rule 63, for "C", gives 63 - 61 + 1 = 3.
  kSignPlus = 61,     // "+", then "-", "C", "D", "P": sign codes 1-5
  kSignP = 65,
  kNoEss = 66,
  kOneEss = 67,
  kNoSignChar = 68,
  kSignChar = 69,
  kEssLedNines = 70,
  kEssLedZees = 71,
  kEssLedStars = 72,
  kEssLedEsses = 73,
  kEssLedError = 74,
  kEssPart = 75,
  kEssPartPoint = 76,
  kEssPartPointError = 77,
  kEss = 78,
  kEssIsCounted = 79,
  kEssCounted = 80,
  kEssRunEmpty = 81,
  kEssRunMore = 82,
  kEssRunLiteral = 83,
  kEssTailEmpty = 84,
  kEssTailNines = 85,
  kEssTailPoint = 86,
  kEssMoreEmpty = 87,
  kEssMore = 88,
  kSignLedNines = 89,
  kSignLedZees = 90,
  kSignLedStars = 91,
  kSignLedFloat = 92,
  kSignLedError = 93,
  kFloatPart = 94,
  kFloatPartPoint = 95,
  kFloatPartPointError = 96,
  kFloatSign = 97,
  kFloatSignCounted = 98,
  kSignCounted = 99,
  kFloatRunEmpty = 100,
  kFloatRunMore = 101,
  kFloatRunLiteral = 102,
  kFloatTailEmpty = 103,
  kFloatTailNines = 104,
  kFloatTailPoint = 105,
  kFloatMoreEmpty = 106,
  kFloatMore = 107,
  kTrailingErrorsEmpty = 108,
  kTrailingError = 109,
  kEndParenthesis = 110,
  kEndOfMask = 111,
};

// Value kinds of the action's phrases.
constexpr int32_t kValueCount = 30;  // first: positions; second: the sign code (0 none)
// The kind is what tells a list from a count or an absent part; the accessors below check it
// before they read the value.
constexpr int32_t kEditMaskValueList = 31;  // first: an EditList

// The empty mask's mark in a list header.
constexpr int32_t kInvalidEmpty = 5;
// kMask treats both marks alike: with a mark other than 0 the mask gets no elements.
constexpr int32_t kInvalidFault = 1;

// A partial list (general area).
struct EditList {
  // join() carries the mark upwards, so a fault deep in the mask reaches kMask.
  int32_t invalid;   // 0 valid; the mask then gets no elements
  int32_t signCode;  // a floating-sign run: its sign code
  MaskNode* head;
  MaskNode* tail;
  // Set by kFloatRunMore at the first symbol with another sign. Later symbols, literals and the
  // tail of the run are then dropped without a further message.
  int32_t cut;       // a floating-sign run cut at mixed signs takes nothing more
};

void setMaskCount(ParserValue* result, int32_t count, int32_t signCode) {
  result->kind = kValueCount;
  result->first.wide = 0;
  result->first.integer = count;
  result->second.wide = 0;
  result->second.integer = signCode;
}

// A value of another kind means that grammar and action disagree, which is an internal error. The
// second argument tells the checks apart: 1 an unknown rule, 2 a count, 3 a sign, 4 a list.
int32_t countOf(const ParserValue& value) {
  if (value.kind != kValueCount) vhinterr("VHSAEDT", 2);
  return value.first.integer;
}

int32_t signOf(const ParserValue& value) {
  if (value.kind != kValueCount) vhinterr("VHSAEDT", 3);
  return value.second.integer;
}

// The zeroed header is a valid, empty, unsigned and uncut list, so the rules set just what
// differs.
EditList* newList() {
  auto* list = static_cast<EditList*>(vhgtmef(sizeof(EditList)));
  std::memset(list, 0, sizeof(*list));
  return list;
}

void setList(ParserValue* result, EditList* list) {
  result->kind = kEditMaskValueList;
  result->first.pointer = list;
}

EditList* editListOf(const ParserValue& value) {
  if (value.kind != kEditMaskValueList) vhinterr("VHSAEDT", 4);
  return static_cast<EditList*>(value.first.pointer);
}

// A list or none: tails and fractions may be absent.
EditList* optionalList(const ParserValue& value) {
  // A part that matched nothing has another kind and gives null, which join() accepts.
  return value.kind == kEditMaskValueList ? static_cast<EditList*>(value.first.pointer) : nullptr;
}

EditList* invalidList(int32_t mark) {
  EditList* list = newList();
  list->invalid = mark;
  return list;
}

// Frees the header alone; the nodes live on in the mask. The caller's own pointer is not cleared,
// so the list must not be used afterwards.
void freeList(EditList* list) {
  void* header = list;
  vhfrmef(&header);
}

// For these kinds count means positions. Elsewhere it holds other things, such as a literal's
// length or the code of a single sign, and must be neither merged nor checked against
// kMostPositions.
bool isCountKind(int32_t kind) {
  return kind == kEditNines || kind == kEditZees || kind == kEditStars ||
         kind == kEditFloatingSign || kind == kEditFloatingEss;
}

// The most positions one run of a symbol may take: no edited value is longer than a field.
constexpr int32_t kMostPositions = 65535;

// Two counts added. A sum past kMostPositions stays one past it, so that no sum of counts from
// the text can overflow; the mask is refused at its end (tooManyPositions).
int32_t addCounts(int32_t a, int32_t b) {
  // The sum is formed in 64 bits. 65535 + 1 gives 65536, and adding to that again still gives
  // 65536, so an oversized run stays recognisable.
  const int64_t sum = static_cast<int64_t>(a) + b;
  return sum > kMostPositions ? kMostPositions + 1 : static_cast<int32_t>(sum);
}

// 1 when a run of the list has more positions than kMostPositions.
bool tooManyPositions(const MaskNode* node) {
  for (; node != nullptr; node = node->next) {
    if (isCountKind(node->kind) && node->count > kMostPositions) return true;
  }
  return false;
}

MaskNode* newMaskNode(int32_t kind, int32_t count) {
  MaskNode* node = nullptr;
  vh_new_mask_node(&node);
  node->kind = kind;
  node->count = count;
  return node;
}

// The node may be the head of a chain, as in join(), which then has to move the tail to the end of
// that chain.
void linkNode(EditList* list, MaskNode* node) {
  if (list->tail == nullptr) {
    list->head = node;
  } else {
    list->tail->next = node;
  }
  list->tail = node;
}

// Appends positions of a count kind, merging them into a tail of the same kind (and sign).
void appendCount(EditList* list, int32_t kind, int32_t count, int32_t signCode) {
  MaskNode* tail = list->tail;
  // The sign is compared as well, so runs of different signs are never merged. The run "99,999"
  // becomes nines 2, the literal ",", nines 3, because the literal is the tail when the third nine
  // arrives.
  if (tail != nullptr && tail->kind == kind && tail->signCode == signCode) {
    tail->count = addCounts(tail->count, count);
    return;
  }
  MaskNode* node = newMaskNode(kind, count);
  node->signCode = signCode;
  linkNode(list, node);
}

// An absent literal is ignored, so rules can pass an optional part without testing it. The node
// points at the token's text instead of copying it, so that text must last as long as the mask.
void appendLiteral(EditList* list, const ParserValue& literal) {
  if (literal.kind != kValueString) return;
  MaskNode* node = newMaskNode(kEditLiteral, literal.second.integer);
  node->text = literal.first.text;
  linkNode(list, node);
}

// Does not merge. For a single sign the count is the sign code, while floating runs keep theirs in
// signCode.
void appendSimple(EditList* list, int32_t kind, int32_t count) {
  linkNode(list, newMaskNode(kind, count));
}

// Moves other's elements behind list's (merging adjacent counts) and frees other's header.
void join(EditList* list, EditList* other) {
  if (other == nullptr) return;
  // The first mark stays; a later one does not replace it.
  if (other->invalid != 0 && list->invalid == 0) list->invalid = other->invalid;
  MaskNode* node = other->head;
  if (node != nullptr && isCountKind(node->kind) && list->tail != nullptr &&
      list->tail->kind == node->kind && list->tail->signCode == node->signCode) {
    // The other list's first node is absorbed into the tail and drops out of the chain. Nines 2
    // joined with nines 3 and "," give nines 5 and ",".
    list->tail->count = addCounts(list->tail->count, node->count);
    node = node->next;
  }
  // When the absorbed node was the only one, nothing is left to link and the tail must stay;
  // taking over the other tail would lose the end of the chain.
  if (node != nullptr) {
    linkNode(list, node);
    list->tail = other->tail;
  }
  freeList(other);
}

// A decimal point, then positions of the kind when there are any, then a literal.
EditList* pointList(int32_t kind, int32_t count, int32_t signCode, const ParserValue& literal) {
  EditList* list = newList();
  appendSimple(list, kEditDecimalPoint, 0);
  // A count of 0 leaves the point without positions after it, as when no symbol follows it.
  if (count > 0) appendCount(list, kind, count, signCode);
  appendLiteral(list, literal);
  return list;
}

// A sign or "S" written before the number: floating when its count is above 1 or the number
// begins (perhaps after the decimal point) with the same symbol, else single; the literal between
// them, then the number.
EditList* prefixed(int32_t floatingKind, int32_t count, int32_t signCode,
                   const ParserValue& literal, EditList* number) {
  // Looked up before join() frees the number's header. An invalid number has no elements, so first
  // is null, and its mark still reaches the result through join().
  const MaskNode* first = number->head;
  if (first != nullptr && first->kind == kEditDecimalPoint) first = first->next;
  bool same = first != nullptr && first->kind == floatingKind && first->signCode == signCode;
  EditList* list = newList();
  // One "S" before a number that starts with three floating ones is added as a run of 1. Without a
  // literal between them join() merges the two into 4; with one they stay apart as 1 and 3.
  if (count > 1 || same) {
    appendCount(list, floatingKind, count, signCode);
  } else if (floatingKind == kEditFloatingSign) {
    appendSimple(list, kEditSign, signCode);
  } else {
    appendSimple(list, kEditEss, 0);
  }
  appendLiteral(list, literal);
  join(list, number);
  return list;
}

// The mask's class: from its first element of kind 2, 3, 4, 6 or 8.
int32_t classOf(const MaskNode* node) {
  // The first deciding element wins, so a run of "Z" followed by nines is class 2. Single signs,
  // literals and the decimal point are passed over, and 0 means that no run was found.
  for (; node != nullptr; node = node->next) {
    switch (node->kind) {
      case kEditNines: return 1;
      case kEditZees: return 2;
      case kEditStars: return 3;
      case kEditFloatingSign: return 4;
      case kEditFloatingEss: return 5;
      default: break;
    }
  }
  return 0;
}

// The element kind of each family's run, by the run's empty rule.
int32_t runKind(int rule) {
  switch (rule) {
    case kNineRunEmpty: return kEditNines;
    case kZeeRunEmpty: return kEditZees;
    case kStarRunEmpty: return kEditStars;
    case kEssRunEmpty: return kEditFloatingEss;
    default: return kEditFloatingSign;
  }
}

// The mode must outlive a single token call, so it is kept in the invocation's context and
// allocated on first use. A value of 1 means that "[" was just read and a count comes next.
int32_t* lexerMode() {
  InvocationContext* context = vhctx();
  if (context->editMaskLexerMode == nullptr) {
    context->editMaskLexerMode = static_cast<int32_t*>(vhgtmef(sizeof(int32_t)));
    *context->editMaskLexerMode = 0;
  }
  return context->editMaskLexerMode;
}

// "[" is left out because the lexer handles it before this test, as it also has to switch the
// mode.
bool isSymbol(int c) {
  switch (c) {
    case '%': case '*': case '+': case '-': case '9': case ']':
    case 'C': case 'D': case 'E': case 'P': case 'S': case 'V': case 'Z':
    case 'c': case 'd': case 'e': case 'p': case 's': case 'v': case 'z':
      return true;
    default:
      return false;
  }
}

// The characters that end literal text outside quotes: "]" and "[" are ordinary there.
bool endsLiteral(int c) {
  // "]" is a token when it comes first but plain text once a literal has begun. The lexer has
  // already dealt with any character that ends a literal at the start of a token, so a literal
  // takes at least one character.
  return vhmask_at_end(c) != 0 || c == ')' || (isSymbol(c) && c != ']');
}

int asciiUpper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

}  // namespace

void vhedt_reset_lexer() { *lexerMode() = 0; }

// Called once per token by the parser. The mode left by the call before decides whether a count or
// mask text is read; symbols come back as their upper-case character codes.
int vhedt_next_token(void* readerPointer, void*, ParserValue* value, SourceLocation* location) {
  auto* reader = static_cast<TaskTextReader*>(readerPointer);
  int32_t* mode = lexerMode();
  *value = ParserValue{};
  value->kind = kValueCharacter;
  value->lexerKind = kValueCharacter;
  int c = vhmask_peek(reader);
  vhmask_mark_start(reader, location);
  // The end is set to the start first, so a token that consumes nothing, such as the end of the
  // mask, still has a location.
  vhmask_mark_end(reader, location);

  if (*mode == 1) {
    // A count: everything up to ")", "]" or the end of the text.
    *mode = 0;
    MaskToken text;
    vhmask_token_init(&text);
    // Stays true when nothing stands between the brackets, so "[]" also takes the number branch.
    bool digits = true;
    while (!vhmask_at_end(c) && c != ')' && c != ']') {
      if (c < '0' || c > '9') digits = false;
      vhmask_token_add(&text, vhmask_take(reader), location);
      c = vhmask_peek(reader);
    }
    vhmask_mark_end(reader, location);
    if (digits) {
      int error = 0;
      int number = parse_integer_in_base(text.bytes, text.length, 10, &error);
      vhmask_token_free(&text);
      value->kind = kValueInteger;
      value->lexerKind = kValueInteger;
      // -1 marks a number that could not be converted; kSymbolCount turns it into message 235.
      value->first.integer = error != 0 ? -1 : number;
      return kEditTokenNumber;
    }
    // A count with other characters goes back as literal text, which leaves the fault to the
    // grammar.
    vhmask_literal_value(value, &text);
    return kEditTokenLiteral;
  }

  // The ")" stays unread, since it belongs to the text around the mask.
  if (vhmask_at_end(c) || c == ')') return kEditTokenEnd;
  if (c == '[') {
    vhmask_take(reader);
    vhmask_mark_end(reader, location);
    *mode = 1;
    return c;
  }
  if (isSymbol(c)) {
    vhmask_take(reader);
    vhmask_mark_end(reader, location);
    return asciiUpper(c);
  }

  // Literal text; double quotes take every character literally.
  MaskToken text;
  vhmask_token_init(&text);
  for (;;) {
    c = vhmask_peek(reader);
    if (endsLiteral(c)) break;
    vhmask_take(reader);
    // Remembered so that an unterminated quote can be cut off: for a comma, a space and an open
    // quote with "ab", the literal goes back to length 2 and the text before the quote is kept.
    int32_t beforeQuote = text.length;
    if (c != '"') {
      vhmask_token_add(&text, c, location);
    } else if (vhmask_read_quoted(reader, &text, location) == 0) {
      vhmask_mark_end(reader, location);
      vhperr(50, 32, location, 0);
      text.length = beforeQuote;
      break;
    }
  }
  vhmask_mark_end(reader, location);
  vhmask_literal_value(value, &text);
  return kEditTokenLiteral;
}

// Runs when a rule is reduced: valueTop[0] is the rule's last symbol and negative indexes go back
// to earlier ones, so the indexes follow the grammar's right-hand sides. Faulty rules still leave
// a usable result, because the rules above them read it. The mask itself is written only in kMask.
int vhsaedt(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void*, void*) {
  const ParserValue& top = valueTop[0];
  if (rule >= kSignPlus && rule <= kSignP) {
    vhmask_set_integer(result, rule - kSignPlus + 1);
    return 2;
  }
  switch (rule) {
    case kMask: {
      auto* mask = static_cast<MaskHolder*>(target);
      EditList* list = editListOf(valueTop[-2]);
      // Checked once here, as addCounts() keeps an oversized run just above the limit until the
      // end.
      if (list->invalid == 0 && tooManyPositions(list->head)) list->invalid = kInvalidFault;
      if (list->invalid == 0) {
        // For an invalid list neither field of the mask is touched, so the caller's values remain.
        mask->elements = list->head;
        mask->maskClass = classOf(list->head);
      } else if (*reportErrors != 0) {
        vhperr(661, 32, locationTop, 0);  // at the mask's end: the content may be empty
      }
      // Only the header goes; the nodes now belong to the mask.
      freeList(list);
      return kActionStop;
    }
    case kBody: {
      EditList* content = editListOf(top);
      // join() can only append, so a leading literal needs a new list with the content joined
      // behind it. Invalid content is passed on as it is.
      if (content->invalid == 0 && valueTop[-1].kind == kValueString) {
        EditList* list = newList();
        appendLiteral(list, valueTop[-1]);
        join(list, content);
        content = list;
      }
      setList(result, content);
      return 2;
    }
    // These rules produce no value. The rules above them tell an absent part by its kind.
    case kNoLiteral:
    case kNoEss:
    case kNoSignChar:
    case kSymbolCountClose:
    case kNineFractionEmpty:
    case kZeeTailEmpty:
    case kStarTailEmpty:
    case kEssTailEmpty:
    case kFloatTailEmpty:
    case kTrailingErrorsEmpty:
    case kEndParenthesis:
    case kEndOfMask:
      vhmask_set_none(result);
      return 2;
    // The value of the single or last symbol is handed on unchanged, be it a literal, a sign code,
    // a count or a list.
    case kLiteral:
    case kSignChar:
    case kNumberNines:
    case kNumberZees:
    case kNumberStars:
    case kEssLedNines:
    case kEssLedZees:
    case kEssLedStars:
    case kEssLedEsses:
    case kSignLedNines:
    case kSignLedZees:
    case kSignLedStars:
    case kSignLedFloat:
    case kZeeTailNines:
    case kStarTailNines:
    case kEssTailNines:
    case kFloatTailNines:
    case kEssIsCounted:
    case kFloatSignCounted:
      *result = top;
      return 2;
    case kOneEss:
      // The 1 is just a mark that an "S" is there; the rules that use it test the kind and not the
      // number.
      vhmask_set_integer(result, 1);
      return 2;

    case kContentEmpty:
      // Nothing is reported here; the mark makes kMask issue 661 at the mask's end.
      setList(result, invalidList(kInvalidEmpty));
      return 2;
    case kContentNumber: {
      EditList* list = editListOf(valueTop[-1]);
      join(list, editListOf(top));
      setList(result, list);
      return 2;
    }
    // From the bottom of the stack: sign, literal, count of "S", literal, number. The sign is
    // always single here, while the "S" may float with the number.
    case kContentSignEss: {
      EditList* list = newList();
      appendSimple(list, kEditSign, valueTop[-4].first.integer);
      appendLiteral(list, valueTop[-3]);
      join(list,
           prefixed(kEditFloatingEss, countOf(valueTop[-2]), 0, valueTop[-1], editListOf(top)));
      setList(result, list);
      return 2;
    }
    case kContentSignNumber:
    case kContentCountedSignNumber: {
      // The plain rule has a bare sign code at this place and the counted one a count with its
      // sign. countOf() on the bare code would end in an internal error, hence the choice by rule.
      int32_t count = rule == kContentSignNumber ? 1 : countOf(valueTop[-3]);
      int32_t sign = rule == kContentSignNumber ? valueTop[-3].first.integer : signOf(valueTop[-3]);
      EditList* list =
          prefixed(kEditFloatingSign, count, sign, valueTop[-2], editListOf(valueTop[-1]));
      if (top.kind == kValueInteger) appendSimple(list, kEditEss, 0);
      setList(result, list);
      return 2;
    }
    case kContentCountedSign:
    case kContentCountedEss: {
      const ParserValue& counted = valueTop[-2];
      // No number follows, so the counted symbol has to be a floating run by itself, and a count
      // of 1 is not. A count refused earlier also arrives here as 1.
      if (countOf(counted) == 1) {
        setList(result, invalidList(kInvalidFault));
        return vhmask_reject(661, &locationTop[-2], reportErrors);
      }
      EditList* list = newList();
      if (rule == kContentCountedSign) {
        appendCount(list, kEditFloatingSign, countOf(counted), signOf(counted));
        appendLiteral(list, valueTop[-1]);
        if (top.kind == kValueInteger) appendSimple(list, kEditEss, 0);
      } else {
        appendCount(list, kEditFloatingEss, countOf(counted), 0);
        appendLiteral(list, valueTop[-1]);
        if (top.kind == kValueInteger) appendSimple(list, kEditSign, top.first.integer);
      }
      setList(result, list);
      return 2;
    }
    // The mirror of kContentSignEss: here the "S" is single and the sign may float with the
    // number.
    case kContentEssSign: {
      EditList* list = newList();
      appendSimple(list, kEditEss, 0);
      appendLiteral(list, valueTop[-3]);
      const ParserValue& sign = valueTop[-2];
      join(list,
           prefixed(kEditFloatingSign, countOf(sign), signOf(sign), valueTop[-1], editListOf(top)));
      setList(result, list);
      return 2;
    }
    case kContentEssNumber:
    case kContentCountedEssNumber: {
      int32_t count = rule == kContentEssNumber ? 1 : countOf(valueTop[-3]);
      EditList* list = prefixed(kEditFloatingEss, count, 0, valueTop[-2], editListOf(valueTop[-1]));
      if (top.kind == kValueInteger) appendSimple(list, kEditSign, top.first.integer);
      setList(result, list);
      return 2;
    }
    // The grammar's error rules still yield a list, because the rules above fetch one with
    // editListOf(). Its mark keeps the mask from getting elements.
    case kContentPointError:
    case kEssLedError:
    case kSignLedError:
    case kEssPartPointError:
    case kFloatPartPointError:
      vhmask_report_syntax(661, locationTop, reportErrors);
      setList(result, invalidList(kInvalidFault));
      return 2;

    // The first symbol's own stack entry is not added here, since the run's empty rule has already
    // counted it; adding it would count it twice.
    case kNinePart:
    case kZeePart:
    case kStarPart:
    case kEssPart: {
      EditList* list = editListOf(valueTop[-1]);
      join(list, optionalList(top));
      setList(result, list);
      return 2;
    }
    case kNinePartPoint:
    case kZeePartPoint:
    case kStarPartPoint:
    case kEssPartPoint: {
      int32_t kind = rule == kNinePartPoint ? kEditNines
                     : rule == kZeePartPoint ? kEditZees
                     : rule == kStarPartPoint ? kEditStars
                                              : kEditFloatingEss;
      // With the point first, the first symbol is not in a list yet, so its count is added to the
      // rest: one symbol and two more give 3 positions after the point.
      int32_t count = addCounts(countOf(valueTop[-2]), countOf(valueTop[-1]));
      setList(result, pointList(kind, count, 0, top));
      return 2;
    }
    case kNine:
    case kZee:
    case kStar:
    case kEss: setMaskCount(result, 1, 0); return 2;
    // A count that was refused has no integer value and is taken as 1, so that the parse can go on
    // after the message.
    case kNineCounted:
    case kZeeCounted:
    case kStarCounted:
    case kEssCounted: {
      const ParserValue& count = valueTop[-1];
      setMaskCount(result, count.kind == kValueInteger ? count.first.integer : 1, 0);
      return 2;
    }
    // For "+[5]" the stack holds the sign code 1, "[", 5 and "]", which gives a count of 5 with
    // sign 1.
    case kSignCounted: {
      const ParserValue& count = valueTop[-1];
      setMaskCount(result, count.kind == kValueInteger ? count.first.integer : 1,
                   valueTop[-3].first.integer);
      return 2;
    }
    case kFloatSign: setMaskCount(result, 1, top.first.integer); return 2;
    case kSymbolCount:
      // Set before the checks, so that a refused count leaves no value: text and failed
      // conversions get 235, zero and numbers above 65535 get 664.
      vhmask_set_none(result);
      if (top.kind != kValueInteger || top.first.integer < 0) {
        return vhmask_reject(235, locationTop, reportErrors);
      }
      if (top.first.integer == 0 || top.first.integer > kMostPositions) {
        return vhmask_reject(664, locationTop, reportErrors);
      }
      vhmask_set_integer(result, top.first.integer);
      return 2;
    case kSymbolCountError:
      vhmask_report_syntax(235, locationTop, reportErrors);
      vhmask_set_none(result);
      return 2;
    case kSymbolCountCloseError:
      vhmask_report_syntax(662, locationTop, reportErrors);
      vhmask_set_none(result);
      return 2;

    case kNineRunEmpty:
    case kZeeRunEmpty:
    case kStarRunEmpty:
    case kEssRunEmpty:
    case kFloatRunEmpty: {
      // The run's first symbol is the entry just below the empty phrase.
      EditList* list = newList();
      int32_t kind = runKind(rule);
      int32_t sign = kind == kEditFloatingSign ? signOf(top) : 0;
      appendCount(list, kind, countOf(top), sign);
      // Kept in the header because the tail may be a literal by the time the next sign is
      // compared.
      list->signCode = sign;
      setList(result, list);
      return 2;
    }
    case kNineRunMore:
    case kZeeRunMore:
    case kStarRunMore:
    case kEssRunMore: {
      EditList* list = editListOf(valueTop[-1]);
      // The head is the node made by the run's empty rule and stays first when literals are added,
      // so its kind is the run's kind and one case serves four families.
      appendCount(list, list->head->kind, countOf(top), 0);
      *result = valueTop[-1];
      return 2;
    }
    case kFloatRunMore: {
      EditList* list = editListOf(valueTop[-1]);
      *result = valueTop[-1];
      // The run was passed on before this test, so leaving early still hands the list upwards. The
      // first mixed sign gets 663 and later ones are silent.
      if (list->cut != 0) return 2;
      if (signOf(top) != list->signCode) {
        list->cut = 1;
        return vhmask_reject(663, locationTop, reportErrors);
      }
      appendCount(list, kEditFloatingSign, countOf(top), signOf(top));
      return 2;
    }
    case kNineRunLiteral:
    case kZeeRunLiteral:
    case kStarRunLiteral:
    case kEssRunLiteral:
    case kFloatRunLiteral: {
      EditList* list = editListOf(valueTop[-1]);
      // Literals after the cut are dropped too, since they would stand between symbols that were
      // not taken.
      if (list->cut == 0) appendLiteral(list, top);
      *result = valueTop[-1];
      return 2;
    }
    case kNineFraction:
    case kZeeTailPoint:
    case kStarTailPoint:
    case kEssTailPoint: {
      int32_t kind = rule == kNineFraction ? kEditNines
                     : rule == kZeeTailPoint ? kEditZees
                     : rule == kStarTailPoint ? kEditStars
                                              : kEditFloatingEss;
      // The count may be 0 here, and then the list has the point and perhaps a literal.
      setList(result, pointList(kind, countOf(valueTop[-1]), 0, top));
      return 2;
    }
    // Counting starts from 0 with sign code 0, which kFloatMore reads as no sign seen yet.
    case kNineMoreEmpty:
    case kZeeMoreEmpty:
    case kStarMoreEmpty:
    case kEssMoreEmpty:
    case kFloatMoreEmpty: setMaskCount(result, 0, 0); return 2;
    case kNineMore:
    case kZeeMore:
    case kStarMore:
    case kEssMore:
      setMaskCount(result, addCounts(countOf(valueTop[-1]), countOf(top)), 0);
      return 2;
    case kFloatMore: {
      const ParserValue& more = valueTop[-1];
      *result = more;
      // The first symbol sets the sign. From (0, 0) a "-" gives count 1 with sign 2; a "+" after
      // it has sign 1, gets 663 and leaves the count as it was.
      int32_t sign = signOf(more) == 0 ? signOf(top) : signOf(more);
      if (signOf(top) != sign) return vhmask_reject(663, locationTop, reportErrors);
      setMaskCount(result, addCounts(countOf(more), countOf(top)), sign);
      return 2;
    }
    case kFloatPart: {
      EditList* list = editListOf(valueTop[-1]);
      EditList* tail = optionalList(top);
      // Floating signs in the tail must match the run's sign. At a mismatch the tail is discarded,
      // the run is kept and 663 is issued; after a cut the tail goes without a second message.
      if (tail != nullptr && list->cut == 0) {
        for (const MaskNode* node = tail->head; node != nullptr; node = node->next) {
          if (node->kind == kEditFloatingSign && node->signCode != list->signCode) {
            freeList(tail);
            setList(result, list);
            return vhmask_reject(663, locationTop, reportErrors);
          }
        }
      }
      if (list->cut == 0) {
        join(list, tail);
      } else if (tail != nullptr) {
        freeList(tail);
      }
      setList(result, list);
      return 2;
    }
    case kFloatPartPoint: {
      const ParserValue& first = valueTop[-2];
      const ParserValue& more = valueTop[-1];
      int32_t sign = signOf(first);
      // A sign code of 0 means that no further symbols followed, which is no conflict. With mixed
      // signs just the first symbol's count is kept.
      if (signOf(more) != 0 && signOf(more) != sign) {
        setList(result, pointList(kEditFloatingSign, countOf(first), sign, top));
        return vhmask_reject(663, &locationTop[-1], reportErrors);
      }
      setList(result,
              pointList(kEditFloatingSign, addCounts(countOf(first), countOf(more)), sign, top));
      return 2;
    }
    case kFloatTailPoint: {
      const ParserValue& more = valueTop[-1];
      setList(result, pointList(kEditFloatingSign, countOf(more), signOf(more), top));
      return 2;
    }
    case kTrailingSignEmpty:
      // An empty list and not an absent value, because kContentNumber fetches its last part with
      // editListOf(), which accepts nothing else.
      setList(result, newList());
      return 2;
    // The trailing sign and "S" are kept in the order written; kTrailingEss builds the opposite
    // order.
    case kTrailingSign: {
      EditList* list = newList();
      appendSimple(list, kEditSign, valueTop[-1].first.integer);
      if (top.kind == kValueInteger) appendSimple(list, kEditEss, 0);
      setList(result, list);
      return 2;
    }
    case kTrailingEss: {
      EditList* list = newList();
      appendSimple(list, kEditEss, 0);
      if (top.kind == kValueInteger) appendSimple(list, kEditSign, top.first.integer);
      setList(result, list);
      return 2;
    }
    case kTrailingError:
      vhmask_report_syntax(661, locationTop, reportErrors);
      vhmask_set_none(result);
      return 2;
    default:
      vhinterr("VHSAEDT", 1);
  }
}

// The mode is reset before the parse because an earlier one may have stopped right after "[", and
// again afterwards so that none is left behind for the next user.
void vhedt_parse(MaskHolder* mask, TaskTextReader* reader) {
  GrammarDescriptor grammar{};
  vhgrammar_edit_mask_init(&grammar);
  vhedt_reset_lexer();
  vhparse(mask, reader, nullptr, &grammar, vhedt_next_token, vhsaedt, kNoRetry);
  vhedt_reset_lexer();
}

// Passes over a mask without building elements and stops before its ")", which the caller still
// has to read. A ")" inside quotes does not end it: in 9")"9) the last one does.
void vhskpmsk(TaskTextReader* reader) {
  for (;;) {
    int c = vhmask_peek(reader);
    if (vhmask_at_end(c) || c == ')') return;
    vhmask_take(reader);
    if (c != '"') continue;
    for (;;) {
      c = vhmask_peek(reader);
      if (vhmask_at_end(c)) {
        // Start and end are both the reader's position, so the message points at the place where
        // the text ran out.
        TokenLocation here{reader->current, reader->column, reader->current, reader->column};
        vhperr(50, 32, &here, 0);
        return;
      }
      vhmask_take(reader);
      if (c != '"') continue;
      // A doubled quote stands for one quote inside the quoted part, so the part ends only when no
      // second quote follows.
      if (vhmask_peek(reader) != '"') break;
      vhmask_take(reader);
    }
  }
}
