// The date-mask language: lexer, semantic action and entries; see vhdte.h.
//
// The lexer reads keywords by the longest match of 4, 3 or 2 letters ("YYYY" is "YY" "YY"),
// literal texts up to the next letter (letters only inside double quotes), and, in number mode,
// the digit count of a fraction of seconds in square brackets. The number mode is a flag of the
// invocation that the action switches on when it reduces "SF" or "SF0" (a reduction that happens
// before the next token is read) and off when it reduces the bracket group. The action builds the
// element list bottom-up: the rest of the mask first, then its first element and a leading literal
// are put in front, and the start rule hangs the list on the target record.
#include "engine/language/vhdte.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "common/Generic/Utilities/StringUtilityFunctions.h"
#include "common/ValueHandling/DateMaskElement.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhgrammar.h"
#include "engine/language/vhkw.h"
#include "engine/language/vhmasklex.h"
#include "engine/language/vhread.h"

namespace {

// The 24 keywords, each spelled once.
constexpr KeywordEntry kDateKeywords[] = {
    {3, "HH0", 274}, {3, "SE0", 285}, {2, "YY", 289},   {3, "MI0", 278},  {2, "MI", 277},
    {2, "MM", 279},  {2, "MN", 282},  {3, "SF0", 287},  {4, "DDTH", 271}, {2, "AM", 266},
    {2, "DD", 269},  {3, "MM0", 280}, {2, "DY", 272},   {2, "SE", 284},   {2, "SF", 286},
    {4, "A.M.", 267}, {4, "YEAR", 288}, {3, "MON", 283}, {3, "HR0", 276}, {2, "HH", 273},
    {2, "HR", 275},  {3, "DAY", 268}, {4, "MMTH", 281}, {3, "DD0", 270},
};
constexpr int kDateKeywordCount =
    static_cast<int>(sizeof(kDateKeywords) / sizeof(kDateKeywords[0]));

// Holds a regrouped copy of the keywords together with the bucket index over it; the two are
// filled in one go and make sense only as a pair.
struct DateKeywordTable {
  KeywordEntry entries[kDateKeywordCount];
  KeywordBucket buckets[kKeywordBucketCount];
};

// The keywords grouped by the hash of their spelling, as the keyword search expects them.
DateKeywordTable buildDateKeywordTable() {
  DateKeywordTable table{};
  vhkw_group_by_bucket(kDateKeywords, kDateKeywordCount, kKeywordSignificant, kKeywordNoSkip,
                       table.entries, table.buckets);
  return table;
}

int keywordToken(int length, const char* text) {
  // The static local is built on the first call and reused by later ones. The search must pass the
  // same kKeywordSignificant and kKeywordNoSkip that grouped the table, or a keyword would be
  // looked up in the wrong bucket. A text that is no keyword comes back as -1, which the lexer
  // tests for.
  static const DateKeywordTable table = buildDateKeywordTable();
  return vhkw_bucket_search(length, text, table.entries, table.buckets, kKeywordSignificant,
                            kKeywordNoSkip);
}

// Rules of the date-mask grammar (grammars/date_mask.y) in its order.
enum DateRule {
  kMaskText = 1,
  kMaskBody = 2,
  kNoLeadingLiteral = 3,
  kLeadingLiteral = 4,
  kFractionAsElement = 5,
  kKeywordAsElement = 6,
  kElementError = 7,
  // Rules 8 to 29 are handled as one range that indexes kKeywordCodes, so these two bounds and
  // that table must change together: 22 rules, 22 codes.
  kFirstKeywordRule = 8,   // "YEAR"
  kLastKeywordRule = 29,   // "A.M."
  kFractionElement = 30,
  kFractionSf0 = 31,
  kFractionSf = 32,
  kFractionDigits = 33,
  kFractionOpen = 34,
  kFractionOpenError = 35,
  kFractionCount = 36,
  kFractionCountError = 37,
  kFractionClose = 38,
  kFractionCloseError = 39,
  kRestEmpty = 40,
  kRestElement = 41,
  kRestLiteral = 42,
};

// The keyword code of rules 8-29, in the grammar's order of the keywords.
constexpr int32_t kKeywordCodes[] = {12, 11, 6,  7,  10, 8,  9,  0,  1,  5,  2,
                                     3,  13, 14, 15, 16, 17, 18, 19, 20, 23, 24};
constexpr int32_t kCodeSf = 21;
constexpr int32_t kCodeSf0 = 22;

// Value kinds of the action's phrases.
constexpr int32_t kValueElement = 20;  // first: a DateMaskElement
constexpr int32_t kDateValueList = 21;  // first: a DateMaskList

// A list under construction (general area; released by the start rule).
struct DateMaskList {
  // Head and tail are both null in an empty list and both set otherwise; append and prependElement
  // keep it so.
  DateMaskElement* head;
  DateMaskElement* tail;
};

constexpr int32_t kHighestFractionDigits = 9;

// Fills in only the kind and the value. The other fields, the next link among them, are left as
// vhgtmps delivers them.
DateMaskElement* newDateElement(int32_t kind, int32_t value) {
  auto* element = static_cast<DateMaskElement*>(vhgtmps(sizeof(DateMaskElement)));
  element->kind = kind;
  element->value = value;
  return element;
}

// The element takes over the literal's text pointer without copying the bytes, so those must live
// as long as the mask does.
DateMaskElement* literalElement(const ParserValue& literal) {
  DateMaskElement* element = newDateElement(kDateMaskLiteral, literal.second.integer);
  element->text = literal.first.text;
  return element;
}

// Checks the kind before the cast: a phrase that is not a list here means that grammar and action
// disagree, which is raised as internal error 2 and not as a fault of the mask.
DateMaskList* dateListOf(const ParserValue& value) {
  if (value.kind != kDateValueList) vhinterr("VHSADTE", 2);
  return static_cast<DateMaskList*>(value.first.pointer);
}

// The element's own next link is not written here, so it must arrive null for the list to end at
// the new tail.
void append(DateMaskList* list, DateMaskElement* element) {
  if (list->tail == nullptr) {
    list->head = element;
  } else {
    list->tail->next = element;
  }
  list->tail = element;
}

void prependElement(DateMaskList* list, DateMaskElement* element) {
  element->next = list->head;
  list->head = element;
  // Without this an append after the first prepend would take the list for empty and overwrite its
  // head.
  if (list->tail == nullptr) list->tail = element;
}

// The count is what vhparse_date_mask turns into its answer, so each fault has to pass through
// here besides being reported. A null state is tolerated and nothing is counted.
void countFault(void* lexerState) {
  if (lexerState != nullptr) ++static_cast<DateMaskParseState*>(lexerState)->faults;
}

TaskTextReader* readerOf(void* reader) { return static_cast<TaskTextReader*>(reader); }

}  // namespace

// The tests run in a fixed order: end of mask, then number mode, then keyword, then literal text.
// Characters that number mode does not claim fall through to the keyword and literal branches even
// while the mode is on.
int vhdte_next_token(void* readerPointer, void* lexerState, ParserValue* value,
                     SourceLocation* location) {
  TaskTextReader* reader = readerOf(readerPointer);
  *value = ParserValue{};
  value->kind = kValueCharacter;
  value->lexerKind = kValueCharacter;
  int c = vhmask_peek(reader);
  vhmask_mark_start(reader, location);
  vhmask_mark_end(reader, location);

  // A closing parenthesis ends the mask just as the end of the text does, in number mode too, and
  // it is left unread for whoever reads on after the mask.
  if (vhmask_at_end(c) || c == ')') return kDateTokenEnd;

  // In this mode "[3]" gives three tokens: the bracket, the number 3 and the other bracket. With
  // the mode off the same characters would be swallowed as literal text.
  if (vhctx()->dateMaskNumberMode == 1) {
    if (c >= '0' && c <= '9') {
      MaskToken digits;
      vhmask_token_init(&digits);
      while (c >= '0' && c <= '9') {
        vhmask_token_add(&digits, vhmask_take(reader), location);
        c = vhmask_peek(reader);
      }
      int error = 0;
      int number = parse_integer_in_base(digits.bytes, digits.length, 10, &error);
      vhmask_token_free(&digits);
      vhmask_mark_end(reader, location);
      value->kind = kValueInteger;
      value->lexerKind = kValueInteger;
      value->first.integer = number;
      return kDateTokenNumber;
    }
    // A bracket is its own token code, and the value keeps the character kind set at the top.
    if (c == '[' || c == ']') {
      vhmask_take(reader);
      vhmask_mark_end(reader, location);
      return c;
    }
  }

  if (vhmask_is_letter(c) != 0) {
    // Up to four characters, the longest keyword among the first 4, 3 and 2 of them wins.
    char word[4];
    int collected = 0;
    word[collected++] = static_cast<char>(std::toupper(vhmask_take(reader)));
    // Characters other than letters are collected too, since keywords such as "HH0" and "A.M."
    // contain them. A double quote, a closing parenthesis or the end of the mask stops the
    // collecting.
    while (collected < 4) {
      int next = vhmask_peek(reader);
      if (vhmask_at_end(next) || next == '"' || next == ')') break;
      word[collected++] = static_cast<char>(std::toupper(vhmask_take(reader)));
    }
    int token = -1;
    int length = collected;
    // For "MMDD" the tries are "MMDD", "MMD" and then "MM", which is token 279. A single collected
    // letter skips the loop, as no keyword is that short.
    for (; collected >= 2 && length >= 2; --length) {
      token = keywordToken(length, word);
      if (token != -1) break;
    }
    // With no keyword found just the first letter is consumed and returned as its upper-case code.
    // "XDD" thus gives "X", and the next call starts at "DD".
    if (token == -1) length = 1;
    // Gives back what was collected beyond the token, so that the next call reads it again; after
    // "MM" from "MMDD" that is two characters.
    for (int back = collected; back > length; --back) vhread_ungetc(reader);
    vhmask_mark_end(reader, location);
    if (token == -1) return static_cast<unsigned char>(word[0]);
    value->first.integer = token;
    return token;
  }

  // Literal text up to the next letter; letters only inside double quotes.
  MaskToken text;
  vhmask_token_init(&text);
  // The first character is known to be neither an end nor a letter, so at least one is consumed
  // and the lexer moves forward on every literal.
  for (;;) {
    c = vhmask_peek(reader);
    if (vhmask_at_end(c) || c == ')' || vhmask_is_letter(c) != 0) break;
    vhmask_take(reader);
    if (c != '"') {
      vhmask_token_add(&text, c, location);
    } else if (vhmask_read_quoted(reader, &text, location) == 0) {
      vhmask_mark_end(reader, location);
      // The parse goes on with an empty literal after the message, and the counted fault makes the
      // whole mask fail.
      countFault(lexerState);
      vhperr(50, 32, location, 0);
      text.length = 0;
      break;
    }
  }
  vhmask_mark_end(reader, location);
  vhmask_literal_value(value, &text);
  return kDateTokenLiteral;
}

// Index 0 of valueTop and locationTop is the last symbol of the rule, and -1 and -2 are the ones
// before it. Phrases that failed carry the none kind, and the rules above them test for it, so one
// fault is not reported again further up and the parse can go on to find others.
int vhsadte(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void*, void* lexerState) {
  if (rule >= kFirstKeywordRule && rule <= kLastKeywordRule) {
    // The rule number picks the code by position: rule 8 takes the first entry, 12, and rule 29
    // the last, 24.
    vhmask_set_integer(result, kKeywordCodes[rule - kFirstKeywordRule]);
    return 2;
  }
  switch (rule) {
    case kMaskText: {
      DateMaskList* list = dateListOf(valueTop[-1]);
      static_cast<DateMaskRecord*>(target)->elements = list->head;
      void* header = list;
      // Frees just the list header taken by kRestEmpty; the elements come from vhgtmps and now
      // belong to the target's chain.
      vhfrmef(&header);
      return kActionStop;
    }
    case kMaskBody: {
      DateMaskList* list = dateListOf(valueTop[0]);
      const ParserValue& element = valueTop[-1];
      // An element that was rejected is left out, while the rest of the mask is kept.
      if (element.kind == kValueElement) {
        prependElement(list, static_cast<DateMaskElement*>(element.first.pointer));
      }
      // Must come after the element, because each prepend goes to the very front. For "-DD/MM" the
      // rest holds "/" and MM, then DD is put before them, then "-" before DD.
      if (valueTop[-2].kind == kValueString) prependElement(list, literalElement(valueTop[-2]));
      *result = valueTop[0];
      return 2;
    }
    case kNoLeadingLiteral:
      vhmask_set_none(result);
      return 2;
    case kLeadingLiteral:
    case kFractionAsElement:
      *result = valueTop[0];
      return 2;
    case kKeywordAsElement:
      result->kind = kValueElement;
      result->first.pointer = newDateElement(kDateMaskKeyword, valueTop[0].first.integer);
      return 2;
    case kElementError:
      countFault(lexerState);
      vhmask_report_syntax(231, locationTop, reportErrors);
      vhmask_set_none(result);
      return 2;
    case kFractionElement: {
      vhmask_set_none(result);
      if (valueTop[0].kind != kValueInteger) return 2;
      DateMaskElement* element = newDateElement(kDateMaskFraction, kDateMaskFractionValue);
      element->digits = valueTop[0].first.integer;
      // In a fraction element the text field holds a flag and no address: 1 for SF0, 0 for SF.
      // Code that walks the list must look at the kind before it follows text.
      intptr_t form = valueTop[-1].first.integer == kCodeSf0 ? 1 : 0;
      element->text = reinterpret_cast<const char*>(form);
      result->kind = kValueElement;
      result->first.pointer = element;
      return 2;
    }
    case kFractionSf0:
    case kFractionSf:
      // Has to take effect before the lexer is called again, or the opening bracket would be read
      // as literal text.
      vhctx()->dateMaskNumberMode = 1;
      vhmask_set_integer(result, rule == kFractionSf0 ? kCodeSf0 : kCodeSf);
      return 2;
    case kFractionDigits: {
      // Switched off before any check, so that a rejected count does not leave the lexer in number
      // mode for the rest of the mask.
      vhctx()->dateMaskNumberMode = 0;
      const ParserValue& count = valueTop[-1];
      vhmask_set_none(result);
      if (count.kind != kValueInteger) return 2;
      // Together with the zero test in kFractionCount this limits the count to 1 through 9: 12
      // passes that rule and is rejected here, at the location of the count and not of the closing
      // bracket.
      if (count.first.integer > kHighestFractionDigits) {
        countFault(lexerState);
        return vhmask_reject(1877, &locationTop[-1], reportErrors);
      }
      vhmask_set_integer(result, count.first.integer);
      return 2;
    }
    case kFractionOpen:
    case kFractionClose:
      vhmask_set_none(result);
      return 2;
    case kFractionOpenError:
      countFault(lexerState);
      vhmask_report_syntax(1870, locationTop, reportErrors);
      vhmask_set_none(result);
      return 2;
    case kFractionCount:
      vhmask_set_none(result);
      if (valueTop[0].kind != kValueInteger) {
        countFault(lexerState);
        return vhmask_reject(235, locationTop, reportErrors);
      }
      if (valueTop[0].first.integer == 0) {
        countFault(lexerState);
        return vhmask_reject(1877, locationTop, reportErrors);
      }
      vhmask_set_integer(result, valueTop[0].first.integer);
      return 2;
    case kFractionCountError:
      countFault(lexerState);
      vhmask_report_syntax(235, locationTop, reportErrors);
      vhmask_set_none(result);
      return 2;
    case kFractionCloseError:
      countFault(lexerState);
      vhmask_report_syntax(662, locationTop, reportErrors);
      vhmask_set_none(result);
      return 2;
    // The list starts empty here, grows at its tail through the two rules below, and gets its
    // front from kMaskBody.
    case kRestEmpty: {
      auto* list = static_cast<DateMaskList*>(vhgtmef(sizeof(DateMaskList)));
      list->head = nullptr;
      list->tail = nullptr;
      result->kind = kDateValueList;
      result->first.pointer = list;
      return 2;
    }
    case kRestElement:
      if (valueTop[0].kind == kValueElement) {
        append(dateListOf(valueTop[-1]), static_cast<DateMaskElement*>(valueTop[0].first.pointer));
      }
      *result = valueTop[-1];
      return 2;
    case kRestLiteral:
      append(dateListOf(valueTop[-1]), literalElement(valueTop[0]));
      *result = valueTop[-1];
      return 2;
    default:
      vhinterr("VHSADTE", 1);
  }
}

// Returns 1 when no fault was counted and 0 otherwise. The mask is reset first, so a parse that
// never reaches the start rule leaves it without elements; after a fault it may still hold a
// partial list, so callers must go by the answer.
int vhparse_date_mask(DateMaskRecord* mask, TaskTextReader* reader) {
  mask->maskType = -1;
  mask->elements = nullptr;
  GrammarDescriptor grammar{};
  vhgrammar_date_mask_init(&grammar);
  DateMaskParseState state{0};
  vhctx()->dateMaskNumberMode = 0;
  vhparse(mask, reader, &state, &grammar, vhdte_next_token, vhsadte, kNoRetry);
  // A parse that ends between "SF" and its closing bracket would otherwise leave the flag set in
  // the invocation.
  vhctx()->dateMaskNumberMode = 0;
  return state.faults == 0 ? 1 : 0;
}

int vhparse_date_mask_text(DateMaskRecord* mask, const char* text, int32_t length) {
  // An empty text is reported with message 1059 and never reaches the parser, but the mask is
  // still reset.
  if (length <= 0) {
    mask->maskType = -1;
    mask->elements = nullptr;
    vhperr(1059, 1024, nullptr, 0);
    return 0;
  }
  TaskTextReader reader;
  TaskTextLine line;
  vhmask_text_reader(&reader, &line, text, length);
  int clean = vhparse_date_mask(mask, &reader);
  vhmask_text_reader_free(&line);
  return clean;
}

namespace {

// Element code and token of each date-mask keyword, in the order they are searched.
struct ElementPair {
  int element;
  int token;
};
constexpr ElementPair kElementPairs[] = {
    {23, 266}, {24, 267}, {2, 268},  {0, 269},  {1, 270},  {5, 271},  {3, 272},  {13, 273},
    {14, 274}, {15, 275}, {16, 276}, {17, 277}, {18, 278}, {6, 279},  {7, 280},  {10, 281},
    {9, 282},  {8, 283},  {19, 284}, {20, 285}, {22, 286}, {21, 287}, {12, 288}, {11, 289},
};

}  // namespace

// Each token and each element stands in one pair only, so the order of the table does not affect
// the answer. Token 279, for example, gives element 6.
int vhdate_token_to_element(int token, int fallback) {
  for (const ElementPair& pair : kElementPairs) {
    if (pair.token == token) return pair.element;
  }
  return fallback;
}

// The reverse lookup over the same pairs. Element 4 has no pair, so it gives the fallback.
int vhdate_element_to_token(int element, int fallback) {
  for (const ElementPair& pair : kElementPairs) {
    if (pair.element == element) return pair.token;
  }
  return fallback;
}

// Goes from element to token to spelling: element 6 becomes token 279, which is spelled "MM". An
// element without a pair gets the spelling of fallbackToken.
void vhdate_element_spelling(int element, const char** spelling, int* length, int fallbackToken) {
  vhkw_longest_spelling(kDateKeywords, kDateKeywordCount,
                        vhdate_element_to_token(element, fallbackToken), spelling, length);
}
