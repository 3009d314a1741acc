// The option phrases that the source statements share: /INFILE and /FILE use all of them,
// /INPROCEDURE and /INBUFFER a subset. Each routine acts on the source being built (the task's
// currentInput), reports its messages at the given places while reporting is on, and returns the
// driver's answer: 2 to go on, 3 after an error.
#pragma once

#include <cstdint>

#include "engine/definitions/DefinitionRecords.h"
#include "engine/language/vhparse.h"

// The layout named by LAYOUT of a source: its name, its alias (the name when no ALIAS is
// written) and whether EXTERNAL was written.
struct SourceLayoutReference {
  std::int32_t nameLength;
  const char* name;
  std::int32_t aliasLength;
  const char* alias;
  std::int32_t external;
};

// The XML description of a source read as XML records, made from its layout reference.
struct XmlSourceRecord {
  std::int32_t layoutNameLength;
  const char* layoutName;
  std::int32_t aliasLength;
  const char* alias;
  std::int32_t external;
  void* layout;  // set when the layout is resolved
};

// A record length (a number alone): 1-65535; the larger of two is the maximum.
int vhinf_record_length(InputEntry* entry, const ParserValue* number,
                        const SourceLocation* where, const int* reportErrors);

// A data size: a number and a unit phrase (kind 11 code; anything else means the unit failed).
// A file source rejects a size of 0 and reports conversion faults as 242; records of the caller
// (callerRecords) accept 0 and report them as 400.
int vhinf_data_size(InputEntry* entry, const ParserValue* number, const SourceLocation* numberAt,
                    const ParserValue* unit, const SourceLocation* unitAt,
                    const int* reportErrors, bool callerRecords);

// FSKIPRECORD or FSTOPAFTER: the count phrase must be above 0 (else message); a second one warns
// 226 and keeps the first.
int vhinf_record_count(double* field, TextPosition* fieldLocation, const ParserValue* count,
                       const SourceLocation* keywordAt, int rangeMessage, const int* reportErrors);

// FIELDSEPARATOR and its argument phrase (a string, or the keyword UNIXSORTDEFAULT or NONE as a
// keyword phrase; anything else after an error is ignored).
int vhinf_field_separator(InputEntry* entry, const ParserValue* separator,
                          const SourceLocation* where, const int* reportErrors);
// A string written alone: the source's separator.
int vhinf_bare_separator(InputEntry* entry, const ParserValue* string,
                         const SourceLocation* where, const int* reportErrors);

// The enclosing pair of ENCLOSEDBY from the opening string and the optional closing string; the
// pair becomes the result (pointer phrase), none after an error.
int vhinf_enclosing_pair(const ParserValue* opening, const SourceLocation* openingAt,
                         const ParserValue* closing, const SourceLocation* closingAt,
                         ParserValue* result, const int* reportErrors);
// Adds a pair phrase to the source's enclosing characters.
void vhinf_add_enclosing_pair(InputEntry* entry, const ParserValue* pair);

// The terminator of CUSTOMSTREAM: a string of one or two bytes becomes a byte text (pointer
// phrase); another length gives 964.
int vhinf_custom_terminator(const ParserValue* string, const SourceLocation* where,
                            ParserValue* result, const int* reportErrors);
// The value of a record-format phrase for CUSTOMSTREAM: the terminator, or a skipped phrase.
void vhinf_custom_format(const ParserValue* terminator, ParserValue* result);

// Stores a record-format phrase in a specification; a second format gives 87.
int vhinf_record_format(std::uint32_t* recordFormat, ByteText** terminator,
                        const ParserValue* format, const SourceLocation* where,
                        const int* reportErrors);

// The small phrases the source statements share, whatever their rule numbers in a grammar.
enum class SourcePhrase {
  kTerminatorNone,    // STREAM alone
  kTerminatorCr,
  kTerminatorCrlf,
  kTerminatorLf,
  kCustomString,      // CUSTOMSTREAM's string
  kCustomError,
  kSeparatorString,   // FIELDSEPARATOR's argument
  kSeparatorUnixDefault,
  kSeparatorNone,
  kSeparatorError,
  kEnclosingPair,     // opening character and closing option
  kEnclosingString,
  kEnclosingError,
  kClosingNone,
  kClosingGiven,      // "," and the closing character
  kUnitPassOn,        // a unit phrase made of one other unit phrase
  kUnitRecords,
  kUnitBytes,
  kUnitKilobytes,
  kUnitMegabytes,
  kUnitGigabytes,
  kUnitTerabytes,
  kUnitError,
  kAligned2,
  kAligned4,
  kUnaligned,
  kRdw4,
  kServerConnection,  // SERVERCONNECTION and its name
  kConnectionString,
  kConnectionWord,
  kConnectionError,
};

// The value of one shared phrase from its symbols (top: the phrase's last symbol); reports the
// phrase's own message. Returns the driver's answer.
int vhinf_phrase(SourcePhrase phrase, ParserValue* top, SourceLocation* at, int* reportErrors,
                 ParserValue* result);

// Stores an option code in a field that must still hold its value for "not given"; 87 otherwise.
int vhinf_once(std::int32_t* field, std::int32_t notGiven, std::int32_t code,
               const SourceLocation* where, const int* reportErrors);
