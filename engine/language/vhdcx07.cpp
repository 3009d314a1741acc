// The column-extraction grammar shared by /EXTRACTAS and /DBCOLUMNSEXTRACT; see vhdcx07.h.
// Rule numbers are those of grammars/extractas.y; rules 58-119 are the field sub-grammar's
// positional type, run by vhfld60 under their numbers in fields.y (57-118).
//
// While the columns are parsed they are kept in a ring (the value of column_entries is the last
// column, whose link leads back to the first); the ring is cut open when the statement's name
// and columns are attached to the task.
#include "engine/language/vhdcx07.h"

#include <cctype>
#include <cstring>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/definitions/ColumnExtractionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/vhfld60.h"
#include "engine/language/vhsafld.h"
#include "engine/language/vhsaval.h"

namespace {

constexpr int kFirstEncodingRule = 34;
constexpr int kLastEncodingRule = 53;
constexpr int kFirstTypeRule = 58;
constexpr int kFieldsRuleOffset = -1;  // rule n here is rule n - 1 of fields.y
constexpr std::int32_t kNotGiven = 9;
constexpr std::int32_t kTreatAsAscii = 8;
constexpr std::int32_t kEncodingUtf16 = 1;
constexpr std::int32_t kEncodingUtf16Be = 2;
constexpr std::int32_t kEncodingUtf32 = 4;
constexpr std::int32_t kEncodingUtf32Be = 5;
constexpr std::int32_t kLastUnicodeEncoding = 6;
constexpr std::int32_t kTypeCharacter = 0;

ColumnExtraction* columnOf(const ParserValue* value) {
  return vhsa_has_pointer(value) ? static_cast<ColumnExtraction*>(value->first.pointer) : nullptr;
}

PositionPart* partOf(const ParserValue* value) {
  return value->kind == kFieldValuePart ? static_cast<PositionPart*>(value->first.pointer)
                                        : nullptr;
}

void setPart(ParserValue* result, PositionPart* part) {
  result->kind = kFieldValuePart;
  result->first.pointer = part;
  result->second.pointer = nullptr;
}

bool isString(const ParserValue* value) { return value->kind == kValueString; }

// A word's text upper-cased where the lexer delivered it, unless the word came by substitution.
void upperInPlace(const ParserValue* word) {
  if (word->lexerKind == kValueQuotedIdentifier) return;
  auto* text = const_cast<char*>(vhsa_text(word));
  for (std::int32_t i = 0; i < vhsa_length(word); ++i) {
    text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  }
}

// db_object_name: a string as written, a word upper-cased (not one obtained by substitution);
// a qualified name has no value (472).
int objectName(ParserValue* top, const SourceLocation* at, const int* reportErrors,
               ParserValue* result) {
  if (top->kind != kValueWord) {
    vhsa_set_none(result);
    return vhsa_fail(472, reportErrors, at);
  }
  upperInPlace(top);
  *result = *top;
  result->kind = kValueString;
  return kAnswerContinue;
}

bool sameText(const CountedText& a, const CountedText& b) {
  if (a.length != b.length) return false;
  for (std::int32_t i = 0; i < a.length; ++i) {
    char x = a.data[i];
    char y = b.data[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Attaches the ring whose last column is `last` to the entry of `name`, a new one at the tail of
// the task's list when there is none yet; the ring is cut open.
void attachColumns(TaskDefinition* task, const CountedText& name, TextPosition nameAt,
                   ColumnExtraction* last) {
  ColumnExtraction* first = last->nextColumnExtraction;
  last->nextColumnExtraction = nullptr;
  for (ColumnExtractionTable* entry = task->columnExtractions; entry != nullptr;
       entry = entry->nextTable) {
    if (!sameText(entry->tableName, name)) continue;
    entry->lastColumn->nextColumnExtraction = first;
    entry->lastColumn = last;
    return;
  }
  ColumnExtractionTable* entry = nullptr;
  vh_new_column_extraction_table(&entry);
  entry->tableName = name;
  entry->tableNameLocation = nameAt;
  entry->firstColumn = first;
  entry->lastColumn = last;
  if (task->columnExtractionsTail == nullptr) {
    task->columnExtractions = entry;
  } else {
    task->columnExtractionsTail->nextTable = entry;
  }
  task->columnExtractionsTail = entry;
}

// column_entry EXTRACTAS extraction_type extraction_treat_as_option
int extractAs(TaskDefinition* task, ParserValue* top, SourceLocation* at, const int* reportErrors,
              ParserValue* result) {
  ColumnExtraction* column = columnOf(top - 3);
  PositionPart* part = partOf(top - 1);
  *result = top[-3];
  if (column == nullptr || part == nullptr) return kAnswerContinue;
  if (column->extractedField != nullptr) return vhsa_fail(1462, reportErrors, at - 2);
  FieldDefinition* field = vhsafld_append_layout_field(task, part);
  field->name = column->name;
  field->nameLocation = vhsa_position(at - 2);
  field->layout.extractionColumn = column;
  column->extractedField = field;
  if (top->kind != kPhraseCode || top->first.integer == kNotGiven) return kAnswerContinue;
  if (part->subKind != 1 || part->positional.dataType != kTypeCharacter) {
    return vhsa_fail(2424, reportErrors, at);
  }
  column->treatAs = kTreatAsAscii;
  return kAnswerContinue;
}

// extraction_type: extraction_type_spec encoding_option
int applyEncoding(ParserValue* top, SourceLocation* at, const int* reportErrors,
                  ParserValue* result) {
  PositionPart* part = partOf(top - 1);
  setPart(result, part);
  if (part == nullptr || top->kind != kPhraseCode || top->first.integer == kNotGiven) {
    return kAnswerContinue;
  }
  std::int32_t encoding = top->first.integer;
  if (part->subKind != 1 || part->positional.dataType != kTypeCharacter) {
    return vhsa_fail(2424, reportErrors, at);
  }
  auto& p = part->positional;
  const bool hasSequence = p.collationNumber != 0 || p.collatingSequence != nullptr;
  if (hasSequence && encoding <= kLastUnicodeEncoding) {
    if (*reportErrors != 0) {
      const char* name = character_encoding_get_name(encoding);
      vhperr(2426, 32, at, 1, kInsertText, name, static_cast<int>(std::strlen(name)));
    }
    return kAnswerError;
  }
  if (encoding == kEncodingUtf16) encoding = kEncodingUtf16Be;
  if (encoding == kEncodingUtf32) encoding = kEncodingUtf32Be;
  // Every encoding but ASCII also describes the column's charset and byte order.
  auto* settings = static_cast<FieldEncodingDescriptor*>(p.formatSettings);
  unicode_make_char_charset(encoding, &settings);
  p.formatSettings = settings;
  p.encoding = encoding;
  return kAnswerContinue;
}

// A bit part of `count` bits (the bit sub-kind keeps only its count).
PositionPart* bitPart(std::int32_t count) {
  auto* part = static_cast<PositionPart*>(vhgtmps(static_cast<std::int64_t>(sizeof(PositionPart))));
  part->subKind = 0;
  part->level = 1;
  part->bit.bitCount = count;
  return part;
}

// bit_count: NUMBER -- at least 1; 0 gives 119, any other number 235.
int bitCount(const ParserValue* number, const SourceLocation* at, const int* reportErrors,
             ParserValue* result) {
  if (number->kind == kValueInteger && number->first.integer >= 1) {
    return vhsa_answer_code(result, number->first.integer);
  }
  vhsa_set_none(result);
  const bool zero = number->kind == kValueInteger && number->first.integer == 0;
  return vhsa_fail(zero ? 119 : 235, reportErrors, at);
}

int bitType(const ParserValue* count, ParserValue* result) {
  if (count->kind != kPhraseCode) {
    vhsa_set_none(result);
    return kAnswerContinue;
  }
  setPart(result, bitPart(count->first.integer));
  return kAnswerContinue;
}

}  // namespace

int vhdcx07(TaskDefinition* task, int rule, ParserValue* top, SourceLocation* at,
            int* reportErrors, ParserValue* result, void* reader, const char* traceId) {
  if (rule < 1 || rule > kColumnExtractionLastRule || rule == kColumnExtractionKeywordRule ||
      rule == kColumnExtractionKeywordErrorRule) {
    vhinterr(traceId, 20);
  }
  if (rule >= kFirstTypeRule) {
    return vhfld60(rule + kFieldsRuleOffset, top, at, reportErrors, result, reader, traceId);
  }
  if (rule >= kFirstEncodingRule && rule <= kLastEncodingRule) {
    return vhsa_answer_code(result,
                            vhsa_encoding_of(kEncodingKeywordTokens[rule - kFirstEncodingRule]));
  }
  switch (rule) {
    case 1:  // statement: column_extraction_definition trailing_errors statement_end
      return vhsa_end_statement(top, at);
    case 2:  // trailing_errors: empty
      vhsa_set_none(result);
      return kAnswerContinue;
    case 12: {  // column_entries: column_entry -- a ring of one
      ColumnExtraction* column = columnOf(top);
      if (column != nullptr) column->nextColumnExtraction = column;
      *result = *top;
      return kAnswerContinue;
    }
    case 3:  // trailing_errors: trailing_errors error
      return vhsa_error_rule(132, reportErrors, at, result);
    case 4: case 5:  // statement_end
      *result = *top;
      return kAnswerContinue;
    case 6: {  // column_extraction_definition: keyword db_object_name column_entries
      vhsa_set_none(result);
      ColumnExtraction* last = columnOf(top);
      if (!isString(top - 1) || last == nullptr) return kAnswerContinue;
      attachColumns(task, vhsa_counted_text(top - 1), vhsa_position(at - 1), last);
      return kAnswerContinue;
    }
    case 9:  // db_object_name: STRING
      *result = *top;
      return kAnswerContinue;
    case 10:  // db_object_name: WORD
      return objectName(top, at, reportErrors, result);
    case 11:  // db_object_name: error
      return vhsa_error_rule(1040, reportErrors, at, result);
    case 13: {  // column_entries: column_entries ',' column_entry -- ring append
      ColumnExtraction* last = columnOf(top - 2);
      ColumnExtraction* column = columnOf(top);
      if (column == nullptr) {
        *result = top[-2];
        return kAnswerContinue;
      }
      if (last == nullptr) {
        column->nextColumnExtraction = column;
      } else {
        column->nextColumnExtraction = last->nextColumnExtraction;
        last->nextColumnExtraction = column;
      }
      vhsa_set_pointer(result, column);
      return kAnswerContinue;
    }
    case 14: {  // column_entry: db_object_name
      if (!isString(top)) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      ColumnExtraction* column = nullptr;
      vh_new_column_extraction(&column);
      column->name = vhsa_counted_text(top);
      column->nameLocation = vhsa_position(at);
      vhsa_set_pointer(result, column);
      return kAnswerContinue;
    }
    case 15:
      return extractAs(task, top, at, reportErrors, result);
    case 16: {  // column_entry: column_entry alias_option
      ColumnExtraction* column = columnOf(top - 1);
      *result = top[-1];
      if (column == nullptr || top->kind != kValueWord) return kAnswerContinue;
      if (column->alias.length > 0) return vhsa_fail(1459, reportErrors, at);
      column->alias = vhsa_counted_text(top);
      column->aliasLocation = vhsa_position(at);
      return kAnswerContinue;
    }
    case 17: {  // column_entry: column_entry nullability_option
      ColumnExtraction* column = columnOf(top - 1);
      *result = top[-1];
      if (column == nullptr) return kAnswerContinue;
      if (column->nullability != 0) return vhsa_fail(1454, reportErrors, at);
      column->nullability = top->first.integer == 1 ? 1 : 2;
      return kAnswerContinue;
    }
    case 18: return vhsa_answer_code(result, 1);  // NULLABLE
    case 19: return vhsa_answer_code(result, 0);  // NOTNULLABLE
    case 20: return vhsa_answer_code(result, kNotGiven);
    case 21: *result = *top; return kAnswerContinue;  // TREATAS ascii_keyword
    case 22: return vhsa_answer_code(result, kTreatAsAscii);  // ascii_keyword: ASCII
    case 23:  // ascii_keyword: error
    case 27:  // extraction_type_spec: error
      return vhsa_error_rule(132, reportErrors, at, result);
    case 24:
      return applyEncoding(top, at, reportErrors, result);
    case 25: case 26:  // extraction_type_spec: a positional or bit type passed on
      *result = *top;
      return kAnswerContinue;
    case 28:  // bit_type_spec: BITS
      setPart(result, bitPart(1));
      return kAnswerContinue;
    case 29:  // bit_type_spec: BITS bit_count
      return bitType(top, result);
    case 30:  // bit_type_spec: bit_count BITS
      return bitType(top - 1, result);
    case 31:
      return bitCount(top, at, reportErrors, result);
    case 32:  // encoding_option: empty
      return vhsa_answer_code(result, kNotGiven);
    case 33:  // encoding_option: ENCODING encoding_name
      *result = *top;
      return kAnswerContinue;
    case 54:  // encoding_name: error
    case 57:  // alias_name: error
      return vhsa_error_rule(120, reportErrors, at, result);
    case 55:  // alias_option: ALIAS alias_name
      *result = *top;
      return kAnswerContinue;
    case 56:  // alias_name: WORD (a simple word, upper-cased)
      if (top->kind != kValueWord) {
        vhsa_set_none(result);
        return vhsa_fail(472, reportErrors, at);
      }
      upperInPlace(top);
      *result = *top;
      return kAnswerContinue;
    default:
      vhinterr(traceId, 20);
  }
}
