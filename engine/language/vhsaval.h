// Small routines shared by the semantic actions of the source and target statements: values of
// phrases, positions, numbers as doubles, encoding keywords and the end of a statement.
#pragma once

#include <cstdint>

#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/language/vhparse.h"

struct ConditionOperand;
struct LayoutItem;
struct TaskDefinition;
struct ValueSpec;

// Value kinds of phrases in the statement actions (besides the lexer's kinds of vhparse.h).
constexpr std::int32_t kPhraseKeyword = 0;   // first: a keyword's token number or a small code
constexpr std::int32_t kPhraseSkipped = 2;   // a phrase whose own production already failed
constexpr std::int32_t kPhraseCount = 3;     // first: a double
constexpr std::int32_t kPhraseCode = 11;     // first: an integer code
constexpr std::int32_t kPhrasePointer = 9;   // first: a record, null for no value
constexpr std::int32_t kPhraseCheckedCount = 31;  // first: a checked count

// Encoding id of a statement that gives none.
constexpr std::int32_t kEncodingNotGiven = 9;

// Symbol k (1-based) of a rule of n symbols, given the value or location of its last symbol.
inline ParserValue* vhsa_symbol(ParserValue* top, int k, int n) { return top + (k - n); }
inline SourceLocation* vhsa_place(SourceLocation* top, int k, int n) { return top + (k - n); }

// The line and column of a token kept in a definition record.
TextPosition vhsa_position(const SourceLocation* location);

// Phrase values.
void vhsa_set_none(ParserValue* result);
void vhsa_set_code(ParserValue* result, std::int32_t kind, std::int32_t code);
void vhsa_set_pointer(ParserValue* result, void* pointer);
void vhsa_set_count(ParserValue* result, double count);
double vhsa_count(const ParserValue* value);
// The bytes and length of a string (kind 4) or word (kind 7) as the lexer delivers them.
inline const char* vhsa_text(const ParserValue* value) { return value->second.text; }
inline std::int32_t vhsa_length(const ParserValue* value) { return value->first.integer; }

// 1 when the value is a phrase pointer that is set.
bool vhsa_has_pointer(const ParserValue* value);

// A number token (an integer, a large integer or a number with a fraction or exponent) as a
// double; false when it cannot be converted or the value is no number.
bool vhsa_number_as_double(const ParserValue* number, double* out);

// Issues a message at severity 32 while reporting is on. The error productions call
// vhsa_report_and_silence, which also switches reporting off.
void vhsa_report(int number, const int* reportErrors, const SourceLocation* location);
void vhsa_report_and_silence(int number, int* reportErrors, const SourceLocation* location);

// Answers of a statement action to the parser driver: go on, or the rule failed.
constexpr int kAnswerContinue = 2;
constexpr int kAnswerError = 3;

// A statement action's answer with its phrase value: an integer code, a record of a phrase kind,
// or no value.
inline int vhsa_answer_code(ParserValue* result, std::int32_t value) {
  vhsa_set_code(result, kPhraseCode, value);
  return kAnswerContinue;
}
inline int vhsa_answer_code(ParserValue* result, std::int32_t kind, std::int32_t value) {
  vhsa_set_code(result, kind, value);
  return kAnswerContinue;
}
inline int vhsa_answer_pointer(ParserValue* result, void* pointer) {
  vhsa_set_pointer(result, pointer);
  return kAnswerContinue;
}
inline int vhsa_answer_phrase(ParserValue* result, std::int32_t kind, void* pointer) {
  vhsa_set_pointer(result, pointer);
  result->kind = kind;
  return kAnswerContinue;
}
inline int vhsa_answer_none(ParserValue* result) {
  vhsa_set_none(result);
  return kAnswerContinue;
}

// A new definition record, value-initialised, in the task's temporary area.
template <typename T>
T* vhsa_new_record() {
  auto* record = static_cast<T*>(vhgtmps(static_cast<std::int64_t>(sizeof(T))));
  *record = T{};
  return record;
}

// The record of a phrase of the given kind, null for another kind.
template <typename T>
T* vhsa_pointer_of(const ParserValue* value, std::int32_t kind) {
  return value->kind == kind ? static_cast<T*>(value->first.pointer) : nullptr;
}
// The record of a phrase pointer that is set, null otherwise.
template <typename T>
T* vhsa_record_of(const ParserValue* value) {
  return vhsa_has_pointer(value) ? static_cast<T*>(value->first.pointer) : nullptr;
}
// The integer of a code phrase, otherwise for another kind.
inline std::int32_t vhsa_code_of(const ParserValue* value, std::int32_t otherwise) {
  return value->kind == kPhraseCode ? value->first.integer : otherwise;
}
// The bytes of a string or word as a counted text (not copied).
inline CountedText vhsa_counted_text(const ParserValue* value) {
  return CountedText{vhsa_length(value), const_cast<char*>(vhsa_text(value))};
}

// The value of an integer token in *out; false for any other token.
inline bool vhsa_integer_of(const ParserValue* value, std::int32_t* out) {
  if (value->kind != kValueInteger) return false;
  *out = value->first.integer;
  return true;
}

// The bytes of a string or word as a counted text (not copied), empty for any other value.
inline CountedText vhsa_name_text(const ParserValue* value) {
  if (value->kind != kValueString && value->kind != kValueWord) return CountedText{0, nullptr};
  return vhsa_counted_text(value);
}

// Rings of records linked through `next` and addressed by their last record: appends a record
// and returns the new last; cuts a ring open and returns its first record (with the number of
// records in *count when asked).
template <typename T>
T* vhsa_ring_append(T* last, T* record) {
  if (last == nullptr) {
    record->next = record;
  } else {
    record->next = last->next;
    last->next = record;
  }
  return record;
}
template <typename T>
T* vhsa_open_ring(T* last, std::int32_t* count = nullptr) {
  if (count != nullptr) *count = 0;
  if (last == nullptr) return nullptr;
  T* first = last->next;
  last->next = nullptr;
  if (count != nullptr) {
    for (T* record = first; record != nullptr; record = record->next) ++*count;
  }
  return first;
}
// A list rule over such a ring: the element's record (if any) appended to the list's ring; the
// value is the ring's last record.
template <typename T>
int vhsa_list_rule(const ParserValue* list, const ParserValue* element, ParserValue* result) {
  T* last = list != nullptr ? vhsa_record_of<T>(list) : nullptr;
  if (T* record = vhsa_record_of<T>(element); record != nullptr) {
    last = vhsa_ring_append(last, record);
  }
  return vhsa_answer_pointer(result, last);
}

// Values of the statements: a value of a kind over its node; a field's value by name
// (reference kind 2, the target a NameReference) or by its definition (reference kind 1); a
// constant operand of a kind at a place (none: no place); a layout item of a value.
ValueSpec* vhsa_new_value(std::int32_t kind, void* node);
ValueSpec* vhsa_field_value(void* target, std::int32_t referenceKind, const SourceLocation* at);
ConditionOperand* vhsa_new_constant(std::int32_t kind, const SourceLocation* at);
LayoutItem* vhsa_new_item(ValueSpec* value);

// The source an option statement fills and the target every operand fills; none is internal
// error 2 of the module.
InputEntry* vhsa_current_source(TaskDefinition* task, const char* module);
OutputEntry* vhsa_last_target(TaskDefinition* task, const char* module);
// The specification record of a source.
inline SourceSpecification* vhsa_source_specification(InputEntry* entry) {
  return static_cast<SourceSpecification*>(entry->sourcePart);
}

// An error production: no value, its message once, reporting off until the driver recovers.
inline int vhsa_error_rule(int number, int* reportErrors, const SourceLocation* at,
                           ParserValue* result) {
  vhsa_set_none(result);
  vhsa_report_and_silence(number, reportErrors, at);
  return kAnswerContinue;
}

// A rule that fails on a fault of its phrase: its message, the value as the rule left it.
inline int vhsa_fail(int number, const int* reportErrors, const SourceLocation* at) {
  vhsa_report(number, reportErrors, at);
  return kAnswerError;
}

// A rule whose phrase is at fault: no value, its message, and the rule fails.
inline int vhsa_fault(int number, const int* reportErrors, const SourceLocation* at,
                      ParserValue* result) {
  vhsa_set_none(result);
  return vhsa_fail(number, reportErrors, at);
}

// A checked count: an integer of at least `least` becomes a kPhraseCheckedCount phrase; a smaller
// one gives zeroMessage, a negative one or another token 235 (no value, the rule fails).
int vhsa_checked_count(const ParserValue* number, std::int32_t least, int zeroMessage,
                       const SourceLocation* at, const int* reportErrors, ParserValue* result);

// A name that must be a simple word becomes the value; anything else (a qualified name) gives 472,
// no value, and the rule fails.
int vhsa_simple_name(const ParserValue* name, const SourceLocation* at, const int* reportErrors,
                     ParserValue* result);

// The encoding keywords' tokens, UTF-8 ... CP871ICELAND, in the order the statement grammars
// list them.
inline constexpr int kEncodingKeywordTokens[] = {685, 686, 687, 688, 689, 690, 691, 515, 380, 450,
                                                 413, 412, 414, 406, 407, 408, 409, 410, 411, 415};

// The encoding id of an encoding keyword's token; "EBCDIC" is 11 when TLV_EBCDIC_CODEPAGE names
// "CP37USA" in any accepted spelling, else 10. An unknown token is an internal error.
std::int32_t vhsa_encoding_of(int token);

// Size units of the statements: the unit code of a unit keyword and the factor of the units
// that are stored in bytes (1 for BYTES).
constexpr std::int32_t kSizeUnitBytes = 0;
constexpr std::int32_t kSizeUnitRecords = 2;
std::int32_t vhsa_unit_of(int token);
double vhsa_unit_factor(std::int32_t unit);

// The start rule of a statement grammar: hands the terminator (the next statement keyword or
// the end of the text) back to the lexer; returns the driver's stop answer.
int vhsa_end_statement(const ParserValue* terminator, const SourceLocation* location);

// The five rules every statement grammar begins with: 1 the statement and its terminator, 2 and
// 3 the trailing errors (132 for each burst), 4 and 5 the terminator. Returns true with the
// answer for those rules, false for every other rule.
bool vhsa_frame_rule(int rule, const ParserValue* top, const SourceLocation* at,
                     int* reportErrors, ParserValue* result, int* answer);

// The number of BLOCKSIZE: an integer (else 235) from 1 up to the largest block an engine file
// takes (else 344 with that range); the result is the number, none after an error. The size of
// a block becomes the size of buffers, so it is never taken unchecked.
int vhsa_block_size(const ParserValue* number, const SourceLocation* at, ParserValue* result,
                    const int* reportErrors);

// The descriptor number of a file name written with OPEN: decimal digits only, at most the
// largest int; false otherwise.
bool vhsa_descriptor_number(const ParserValue* name, std::int32_t* descriptor);

// A record length of a source or target statement: 1-65535 (else 270), at most two of them
// (else 277); the larger becomes the maximum, the smaller the minimum. The maximum's place is
// kept in *maxAt, the minimum's in *minAt when the record has one. Returns the driver's answer.
int vhsa_record_length(std::int32_t* maxLength, std::int32_t* minLength, TextPosition* maxAt,
                       TextPosition* minAt, const ParserValue* number, const SourceLocation* where,
                       const int* reportErrors);

// Fixed records (format 1) need a maximum length (else 243) and no minimum other than it (else
// 244). Returns the driver's answer; other formats pass.
int vhsa_fixed_lengths(std::uint32_t recordFormat, std::int32_t maxLength, std::int32_t minLength,
                       const SourceLocation* at, const int* reportErrors);
