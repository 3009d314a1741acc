// The option phrases the source statements share; see vhinfopt.h.
//
// Nothing here undoes what an earlier option stored: a refused option leaves the source as it
// was, and the source is still completed and linked by its statement.
#include "engine/language/vhinfopt.h"

#include <cfloat>
#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhspencc.h"
#include "engine/definitions/vhsrecfm.h"
#include "engine/definitions/vhsvcref.h"
#include "engine/language/vhsaval.h"

namespace {

// vhinf_phrase puts these two numbers into a keyword phrase and vhinf_field_separator compares
// against them. Both lie in the option keyword range 362-709 of vhkw.h, so they have to stay in
// step with the keyword list.
constexpr int kTokenUnixSortDefault = 679;
constexpr int kTokenNone = 560;

// The closing string of an enclosing pair with the place it stands, carried up to the pair: the
// rule that takes it knows only where the "," stands.
struct ClosingString {
  // A full copy of the parser value, because the symbol it came from is no longer at hand when
  // kEnclosingPair is reduced.
  ParserValue string;
  SourceLocation at;
};

// A copy of a string's bytes in the permanent area.
const char* copyBytes(const ParserValue* string) {
  // One byte more than the length is requested, so an empty string still gets a block of its own;
  // the copy is skipped for it. Callers keep the length separately.
  const int length = vhsa_length(string);
  auto* copy = static_cast<char*>(vhgtmps(length + 1));
  if (length > 0) std::memcpy(copy, vhsa_text(string), length);
  return copy;
}

}  // namespace

// Both length fields go to the shared routine because which of them a number belongs in depends on
// what an earlier number left there.
int vhinf_record_length(InputEntry* entry, const ParserValue* number,
                        const SourceLocation* where, const int* reportErrors) {
  return vhsa_record_length(&entry->maxRecordLength, &entry->minRecordLength,
                            &entry->recordLengthLocation, nullptr, number, where, reportErrors);
}

// The checks run in a fixed order: failed unit, second size, number conversion, overflow, zero.
// The entry is written only after all of them pass, so a refused size leaves both fields
// untouched.
int vhinf_data_size(InputEntry* entry, const ParserValue* number, const SourceLocation* numberAt,
                    const ParserValue* unit, const SourceLocation* unitAt,
                    const int* reportErrors, bool callerRecords) {
  if (unit->kind != kPhraseCode) return kAnswerContinue;
  // Zero doubles as "not given" here, so an accepted caller size of 0 does not count as an earlier
  // size.
  if (entry->dataSize != 0) {
    if (*reportErrors != 0) vhperr(226, 2, unitAt, 0);
    return kAnswerError;
  }
  const int rangeMessage = callerRecords ? 400 : 242;
  double size = 0;
  if (!vhsa_number_as_double(number, &size)) {
    vhsa_report(rangeMessage, reportErrors, numberAt);
    return kAnswerError;
  }
  const int32_t code = unit->first.integer;
  const double factor = vhsa_unit_factor(code);
  if (factor != 1.0) {
    // The limit is divided instead of multiplying first, so the product can never become infinite.
    // With a factor of 1024, a size of 2 passes and becomes 2048.
    if (size > DBL_MAX / factor) {
      vhsa_report(rangeMessage, reportErrors, numberAt);
      return kAnswerError;
    }
    size *= factor;
  }
  if (size == 0 && !callerRecords) {
    vhsa_report(242, reportErrors, numberAt);
    return kAnswerError;
  }
  entry->dataSize = size;
  // Sizes in any unit other than records have already been scaled by their factor, so bytes is the
  // one other unit a reader of the entry has to handle.
  entry->dataSizeUnit = code == kSizeUnitRecords ? kSizeUnitRecords : kSizeUnitBytes;
  return kAnswerContinue;
}

// The range check comes before the duplicate check, so a second count that is not above 0 is an
// error, while a valid second one only warns and the statement goes on.
int vhinf_record_count(double* field, TextPosition* fieldLocation, const ParserValue* count,
                       const SourceLocation* keywordAt, int rangeMessage,
                       const int* reportErrors) {
  if (count->kind != kPhraseCount) return kAnswerContinue;
  const double value = vhsa_count(count);
  // Written as a negated comparison so that a NaN is refused together with zero and negative
  // values.
  if (!(value > 0)) {
    vhsa_report(rangeMessage, reportErrors, keywordAt);
    return kAnswerError;
  }
  if (*field != 0) {
    if (*reportErrors != 0) vhperr(226, 2, keywordAt, 0);
    return kAnswerContinue;
  }
  *field = value;
  *fieldLocation = vhsa_position(keywordAt);
  return kAnswerContinue;
}

// separatorMode is the state shared with vhinf_bare_separator: 0 means nothing given yet, 1 a
// separator is set, 2 explicitly none. Whichever of the two routines comes first wins, and the
// later one gets 87.
int vhinf_field_separator(InputEntry* entry, const ParserValue* separator,
                          const SourceLocation* where, const int* reportErrors) {
  const bool isString = separator->kind == kValueString;
  const bool isKeyword = separator->kind == kPhraseKeyword;
  if (!isString && !isKeyword) return kAnswerContinue;
  if (entry->separatorMode != 0) {
    vhsa_report(87, reportErrors, where);
    return kAnswerError;
  }
  if (isKeyword && separator->first.integer == kTokenNone) {
    // The pointer is cleared as well, so mode 2 goes with a null separator. Because the mode is no
    // longer 0, a later separator is refused even though none is stored.
    entry->fieldSeparator = nullptr;
    entry->separatorMode = 2;
    return kAnswerContinue;
  }
  if (isKeyword && separator->first.integer == kTokenUnixSortDefault) {
    entry->fieldSeparator = vh_new_default_separator();
  } else {
    auto* text = static_cast<SeparatorText*>(vhgtmps(sizeof(SeparatorText)));
    text->separatorKind = 1;
    text->bytes = copyBytes(separator);
    text->length = vhsa_length(separator);
    // The encoding comes along with the parsed string here, whereas vhinf_bare_separator sets a
    // fixed one.
    text->encoding = separator->fourth;
    entry->fieldSeparator = text;
  }
  entry->separatorMode = 1;
  return kAnswerContinue;
}

int vhinf_bare_separator(InputEntry* entry, const ParserValue* string,
                         const SourceLocation* where, const int* reportErrors) {
  if (entry->separatorMode != 0) {
    vhsa_report(87, reportErrors, where);
    return kAnswerError;
  }
  // An existing separator object is reused and only its kind, bytes, length and encoding are
  // replaced; its other members keep their values. A default object is created when there is none.
  SeparatorText* text = entry->fieldSeparator;
  if (text == nullptr) text = entry->fieldSeparator = vh_new_default_separator();
  text->separatorKind = 1;
  text->bytes = copyBytes(string);
  text->length = vhsa_length(string);
  text->encoding = 8;
  entry->separatorMode = 1;
  return kAnswerContinue;
}

// The result is set to none first, so each early return leaves a value that
// vhinf_add_enclosing_pair ignores. An opening that is no string means its own phrase failed, and
// no further message is given.
int vhinf_enclosing_pair(const ParserValue* opening, const SourceLocation* openingAt,
                         const ParserValue* closing, const SourceLocation* closingAt,
                         ParserValue* result, const int* reportErrors) {
  vhsa_set_none(result);
  if (opening->kind != kValueString) return kAnswerContinue;
  if (vhsa_length(opening) != 1) {
    vhsa_report(937, reportErrors, openingAt);
    return kAnswerError;
  }
  const bool hasClosing = closing->kind == kValueString;
  if (hasClosing && vhsa_length(closing) != 1) {
    vhsa_report(937, reportErrors, closingAt);
    return kAnswerError;
  }
  TextListNode* node = nullptr;
  vh_new_text_list_node(&node);
  node->text = copyBytes(opening);
  node->textLocation = vhsa_position(openingAt);
  // Without a closing character the opening one serves for both ends, and both members then point
  // to the same copy. For example, a lone quote gives the quote twice, while "(" with ")" gives
  // two separate copies.
  node->secondText = hasClosing ? copyBytes(closing) : node->text;
  node->secondLocation = vhsa_position(hasClosing ? closingAt : openingAt);
  // One length covers both texts, which holds because each was checked to be exactly one byte.
  node->length = 1;
  vhsa_set_pointer(result, node);
  return kAnswerContinue;
}

void vhinf_add_enclosing_pair(InputEntry* entry, const ParserValue* pair) {
  if (!vhsa_has_pointer(pair)) return;
  vhspencc(static_cast<TextListNode*>(pair->first.pointer), &entry->enclosingCharacters);
}

// An empty string is refused too, since only lengths 1 and 2 pass. The bytes are copied, so the
// result does not depend on the parser's text.
int vhinf_custom_terminator(const ParserValue* string, const SourceLocation* where,
                            ParserValue* result, const int* reportErrors) {
  vhsa_set_none(result);
  const int length = vhsa_length(string);
  if (length != 1 && length != 2) {
    vhsa_report(964, reportErrors, where);
    return kAnswerError;
  }
  ByteText* terminator = nullptr;
  vh_new_byte_text(&terminator);
  terminator->length = length;
  terminator->bytes = copyBytes(string);
  vhsa_set_pointer(result, terminator);
  return kAnswerContinue;
}

// The byte text is handed on by pointer, not copied. The skipped phrase matches no case in
// vhinf_record_format, so a terminator already reported as wrong causes no second message there.
void vhinf_custom_format(const ParserValue* terminator, ParserValue* result) {
  if (vhsa_has_pointer(terminator)) {
    vhsa_set_pointer(result, terminator->first.pointer);
  } else {
    vhsa_set_code(result, kPhraseSkipped, 0);
  }
}

int vhinf_record_format(std::uint32_t* recordFormat, ByteText** terminator,
                        const ParserValue* format, const SourceLocation* where,
                        const int* reportErrors) {
  // One integer wide enough for a pointer carries either form; the phrase kind passed beside it
  // tells vhsrecfm whether to read a code or a ByteText address.
  intptr_t value = 0;
  switch (format->kind) {
    case kPhraseCode:
    case kPhraseKeyword:
      value = format->first.integer;
      break;
    case kPhrasePointer:
      value = reinterpret_cast<intptr_t>(format->first.pointer);
      break;
    default:
      return kAnswerContinue;  // the format's own production failed
  }
  // vhsrecfm answers nonzero for success, which is turned into the driver's answer here.
  return vhsrecfm(*reportErrors, where, recordFormat, terminator, format->kind, value) != 0
             ? kAnswerContinue
             : kAnswerError;
}

// The caller supplies the "not given" value, since it may differ from field to field. With
// notGiven 0, a first code 4 is stored, and a following 2 gets 87 and leaves the 4. A code equal
// to notGiven would leave the field looking unset.
int vhinf_once(std::int32_t* field, std::int32_t notGiven, std::int32_t code,
               const SourceLocation* where, const int* reportErrors) {
  if (*field != notGiven) {
    vhsa_report(87, reportErrors, where);
    return kAnswerError;
  }
  *field = code;
  return kAnswerContinue;
}

// top and at run in parallel over the symbols of the phrase, so top - 1 and at - 1 are the symbol
// before the last and its place. Most error phrases yield none and still answer "go on", and the
// routine that takes the value then ignores it.
int vhinf_phrase(SourcePhrase phrase, ParserValue* top, SourceLocation* at, int* reportErrors,
                 ParserValue* result) {
  switch (phrase) {
    case SourcePhrase::kTerminatorNone:
    case SourcePhrase::kClosingNone:
      vhsa_set_none(result);
      return kAnswerContinue;
    case SourcePhrase::kTerminatorCr:
      vhsa_set_code(result, kPhraseKeyword, 423);
      return kAnswerContinue;
    case SourcePhrase::kTerminatorCrlf:
      vhsa_set_code(result, kPhraseKeyword, 425);
      return kAnswerContinue;
    case SourcePhrase::kTerminatorLf:
      vhsa_set_code(result, kPhraseKeyword, 511);
      return kAnswerContinue;
    case SourcePhrase::kCustomString:
      return vhinf_custom_terminator(top, at, result, reportErrors);
    case SourcePhrase::kCustomError:
      vhsa_set_none(result);
      vhsa_report_and_silence(968, reportErrors, at);
      return kAnswerContinue;
    case SourcePhrase::kSeparatorString:
    case SourcePhrase::kEnclosingString:
    case SourcePhrase::kUnitPassOn:
      *result = *top;
      return kAnswerContinue;
    case SourcePhrase::kClosingGiven: {
      // A closing character that failed its own phrase becomes none, the same value as
      // kClosingNone.
      if (top->kind != kValueString) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      // Allocated rather than kept in a local, because the pointer outlives this call and is read
      // when kEnclosingPair follows.
      auto* closing = static_cast<ClosingString*>(vhgtmps(sizeof(ClosingString)));
      closing->string = *top;
      closing->at = *at;
      vhsa_set_pointer(result, closing);
      return kAnswerContinue;
    }
    case SourcePhrase::kSeparatorUnixDefault:
      vhsa_set_code(result, kPhraseKeyword, kTokenUnixSortDefault);
      return kAnswerContinue;
    case SourcePhrase::kSeparatorNone:
      vhsa_set_code(result, kPhraseKeyword, kTokenNone);
      return kAnswerContinue;
    case SourcePhrase::kSeparatorError:
      vhsa_set_none(result);
      vhsa_report_and_silence(589, reportErrors, at);
      return kAnswerContinue;
    case SourcePhrase::kEnclosingPair: {
      if (!vhsa_has_pointer(top)) {
        // The closing option is none here, so top is no string and vhinf_enclosing_pair uses the
        // opening character for both ends.
        return vhinf_enclosing_pair(top - 1, at - 1, top, at - 1, result, reportErrors);
      }
      const auto* closing = static_cast<const ClosingString*>(top->first.pointer);
      return vhinf_enclosing_pair(top - 1, at - 1, &closing->string, &closing->at, result,
                                  reportErrors);
    }
    case SourcePhrase::kEnclosingError:
      vhsa_set_none(result);
      vhsa_report_and_silence(939, reportErrors, at);
      return kAnswerContinue;
    case SourcePhrase::kUnitRecords:
      // Unit phrases carry the unit code made from the keyword's token number, not the token
      // itself; vhinf_data_size looks up its factor by that code.
      vhsa_set_code(result, kPhraseCode, vhsa_unit_of(610));
      return kAnswerContinue;
    case SourcePhrase::kUnitBytes:
      vhsa_set_code(result, kPhraseCode, vhsa_unit_of(396));
      return kAnswerContinue;
    case SourcePhrase::kUnitKilobytes:
      vhsa_set_code(result, kPhraseCode, vhsa_unit_of(504));
      return kAnswerContinue;
    case SourcePhrase::kUnitMegabytes:
      vhsa_set_code(result, kPhraseCode, vhsa_unit_of(528));
      return kAnswerContinue;
    case SourcePhrase::kUnitGigabytes:
      vhsa_set_code(result, kPhraseCode, vhsa_unit_of(486));
      return kAnswerContinue;
    case SourcePhrase::kUnitTerabytes:
      vhsa_set_code(result, kPhraseCode, vhsa_unit_of(662));
      return kAnswerContinue;
    case SourcePhrase::kUnitError:
      vhsa_set_none(result);
      vhsa_report_and_silence(238, reportErrors, at);
      return kAnswerContinue;
    case SourcePhrase::kAligned2:
      vhsa_set_code(result, kPhraseCode, 2);
      return kAnswerContinue;
    case SourcePhrase::kAligned4:
      vhsa_set_code(result, kPhraseCode, 4);
      return kAnswerContinue;
    case SourcePhrase::kUnaligned:
      vhsa_set_code(result, kPhraseCode, 1);
      return kAnswerContinue;
    case SourcePhrase::kRdw4:
      // The same value as kAligned4 yields, so the code alone does not tell the two apart; the
      // rule that takes it must know which option it belongs to.
      vhsa_set_code(result, kPhraseCode, 4);
      return kAnswerContinue;
    case SourcePhrase::kServerConnection:
      // Only a string names a connection. After kConnectionError the value is none, and no
      // reference is made.
      if (top->kind != kValueString) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      vhsa_set_pointer(result,
                       server_connection_reference_new(vhsa_text(top), vhsa_length(top), at));
      return kAnswerContinue;
    case SourcePhrase::kConnectionString:
      *result = *top;
      return kAnswerContinue;
    case SourcePhrase::kConnectionWord:
      // A word becomes the string form; a qualified name is refused.
      if (top->kind != kValueWord) {
        vhsa_set_none(result);
        vhsa_report(472, reportErrors, at);
        return kAnswerError;
      }
      *result = *top;
      // The changed kind lets the word pass the string test of kServerConnection. Apart from the
      // kind and the text, the word's value is carried over unchanged.
      result->kind = kValueString;
      result->second.text = vhtokid(top, at);
      return kAnswerContinue;
    case SourcePhrase::kConnectionError:
      vhsa_set_none(result);
      vhsa_report_and_silence(1040, reportErrors, at);
      return kAnswerContinue;
  }
  // Each enumerator returns inside the switch, so this is reached only for a value outside the
  // enumeration.
  return kAnswerContinue;
}
