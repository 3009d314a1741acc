// Small routines shared by the semantic actions of the source and target statements: values of
// phrases, positions, numbers as doubles, encoding keywords and the end of a statement.
#pragma once

#include <cstdint>

#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/language/vhparse.h"

// Value kinds of phrases in the statement actions (besides the lexer's kinds of vhparse.h).
constexpr std::int32_t kPhraseKeyword = 0;   // first: a keyword's token number or a small code
constexpr std::int32_t kPhraseSkipped = 2;   // a phrase whose own production already failed
constexpr std::int32_t kPhraseCount = 3;     // first: a double
constexpr std::int32_t kPhraseCode = 11;     // first: an integer code
constexpr std::int32_t kPhrasePointer = 9;   // first: a record, null for no value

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
// The integer of a code phrase, otherwise for another kind.
inline std::int32_t vhsa_code_of(const ParserValue* value, std::int32_t otherwise) {
  return value->kind == kPhraseCode ? value->first.integer : otherwise;
}
// The bytes of a string or word as a counted text (not copied).
inline CountedText vhsa_counted_text(const ParserValue* value) {
  return CountedText{vhsa_length(value), const_cast<char*>(vhsa_text(value))};
}

// An error production: no value, its message once, reporting off until the driver recovers.
inline int vhsa_error_rule(int number, int* reportErrors, const SourceLocation* at,
                           ParserValue* result) {
  vhsa_set_none(result);
  vhsa_report_and_silence(number, reportErrors, at);
  return kAnswerContinue;
}

// A rule whose phrase is at fault: no value, its message, and the rule fails.
inline int vhsa_fault(int number, const int* reportErrors, const SourceLocation* at,
                      ParserValue* result) {
  vhsa_set_none(result);
  vhsa_report(number, reportErrors, at);
  return kAnswerError;
}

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
