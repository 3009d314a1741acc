// The statement /DBINPUT; see vhsadb.h. Rule numbers are those of grammars/dbinput.y.
//
// The source phrase makes a DatabaseSourceSpec (with a TableSpec or SqlText) and the parts that
// follow complete the DatabaseInputItem around it; the statement's own rule makes the input
// entry of the "other source" kind. The connection named is only kept (symbol kind 4): the
// database validation before the run resolves it. Column lists are rings while parsed (the
// value is the last name, whose link leads to the first) and opened when the list ends.
#include <cctype>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/language/vhsadb.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymb.h"

namespace {

constexpr int kDbInputMsgNoName = 120;          // PNMIV
constexpr int kDbInputMsgQualifiedName = 472;   // IVQNM
constexpr int kDbInputMsgExpectingName = 1040;  // PEXNAME
constexpr int kMsgColumnsWithSql = 1417;        // IVCOLLISTWITHSQLTEXT
constexpr int kMsgTableOrSql = 1457;            // TABLEORSQLEXP
constexpr int kDbInputMsgSecondAlias = 1459;    // MULTIPLEALIAS
constexpr int kMsgSecondColumns = 1497;         // MULTIPLECOLLISTNOTSUPPORTED
constexpr int kMsgSecondEncoding = 2541;        // MULTIENC

constexpr int32_t kSymbolSource = 2;
constexpr int32_t kDbInputSymbolDatabaseConnection = 4;
constexpr int32_t kSourceTable = 1;
constexpr int32_t kSourceSql = 2;
constexpr int32_t kNoSeparator = 2;
constexpr int32_t kEncodingDynamic = 21;
constexpr int32_t kDbInputTreatAsAscii = 8;
// Stands for an absent option in both the encoding and the TREATAS phrases. addPart also compares
// the item's own fields with it, so a field counts as free only while it holds 9.
constexpr int32_t kDbInputNotGiven = 9;

constexpr int32_t kSourcePhrase = kDbSourcePhrase;
constexpr int32_t kItemPhrase = 37;    // first: a DatabaseInputItem
constexpr int32_t kColumnPhrase = kDbColumnPhrase;  // the last name of a ring, or the first

// The encoding keywords of rules 36-55, in rule order.
constexpr int kDatabaseEncodingTokens[] = {685, 686, 687, 688, 689, 690, 691, 515, 380, 413,
                                           412, 414, 406, 407, 408, 409, 410, 411, 415, 450};

// Makes the input entry of a complete item, appends it and enters its name.
void makeSource(TaskDefinition* task, DatabaseInputItem* item, const SourceLocation* at) {
  InputEntry* entry = nullptr;
  vh_new_database_input(&entry);
  // The entry is a chain of records, each reached through an untyped pointer. The casts rely on
  // vh_new_database_input having built exactly this chain, and otherKind tells later readers which
  // member of the last part is in use.
  auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
  auto* part = static_cast<OtherSourcePart*>(spec->specPart);
  part->otherKind = kOtherKindDatabaseInput;
  part->databaseSource = item;
  entry->separatorMode = kNoSeparator;
  entry->fieldSeparator = nullptr;
  entry->location = vhsa_position(at);
  // The entry is linked before its name is looked at, so an input without a name still belongs to
  // the task.
  vhaddinf_link_input(entry, task);
  // The alias wins over the table's name: table ORDERS with alias O is entered as O, without an
  // alias as ORDERS. The detail may be read as a TableSpec only after the test of the source kind.
  CountedText key = item->alias;
  if (key.length <= 0 && item->source->sourceKind == kSourceTable) {
    key = static_cast<const TableSpec*>(item->source->detail)->tableName;
  }
  // An SQL source without an alias, or a table with an empty name, ends here: it stays in the
  // task's inputs but gets no symbol.
  if (key.length <= 0 || key.data == nullptr) return;
  int32_t level = 1;
  vhsymb_define(key.length, key.data, entry, kSymbolSource, &level);
}

// The parts after the source: each completes the item, a second of a kind is refused.
int addPart(int rule, ParserValue* top, const SourceLocation* at, const int* reportErrors,
            ParserValue* result) {
  // The item is the first symbol of the rule. Rule 10 has three symbols, so it lies two below the
  // top; rules 8 and 9 have two, so it lies one below.
  DatabaseInputItem* item =
      vhsa_pointer_of<DatabaseInputItem>(top - (rule == 10 ? 2 : 1), kItemPhrase);
  // The source phrase failed, so there is nothing to complete; the option is dropped without a
  // further message.
  if (item == nullptr) {
    vhsa_set_none(result);
    return kAnswerContinue;
  }
  // Set before the switch so that each return below, refusals included, leaves the item as the
  // value and the parts accepted earlier are kept.
  vhsa_answer_phrase(result, kItemPhrase, item);
  switch (rule) {
    case 8: {  // dbinput_parts alias_option
      // A refused alias is not a word; it was reported by its own rule and leaves the item
      // unchanged.
      if (top->kind != kValueWord) return kAnswerContinue;
      if (item->alias.length > 0) {
        vhsa_report(kDbInputMsgSecondAlias, reportErrors, at);
        return kAnswerError;
      }
      item->alias = vhsa_counted_text(top);
      item->aliasLocation = vhsa_position(at);
      return kAnswerContinue;
    }
    case 9: {  // dbinput_parts column_list_option
      // The list was already opened by rule 20, so this is the first name of a chain that ends in
      // null.
      auto* first = vhsa_pointer_of<ColumnName>(top, kColumnPhrase);
      if (first == nullptr) return kAnswerContinue;
      // Besides refusing the combination, this test guards the cast below: for an SQL source the
      // detail is an SqlText, not a TableSpec.
      if (item->source->sourceKind != kSourceTable) {
        vhsa_report(kMsgColumnsWithSql, reportErrors, at);
        return kAnswerError;
      }
      auto* table = static_cast<TableSpec*>(item->source->detail);
      if (table->columns != nullptr) {
        vhsa_report(kMsgSecondColumns, reportErrors, at);
        return kAnswerError;
      }
      table->columns = first;
      return kAnswerContinue;
    }
    default: {  // 10 dbinput_parts extraction_encoding_option treat_as_option
      // Each of the two options is brought to one code, where anything but a phrase code counts as
      // not given.
      const int32_t encoding =
          (top - 1)->kind == kPhraseCode ? (top - 1)->first.integer : kDbInputNotGiven;
      const int32_t treatAs = top->kind == kPhraseCode ? top->first.integer : kDbInputNotGiven;
      // Both options are tested before either is stored, so a refused part changes neither. After
      // ENCODING DYNAMIC (21 and 9), a part with only TREATAS ASCII (9 and 8) is accepted, because
      // the two fields are checked separately; another encoding is refused.
      if ((encoding != kDbInputNotGiven && item->encoding != kDbInputNotGiven) ||
          (treatAs != kDbInputNotGiven && item->treatAs != kDbInputNotGiven)) {
        vhsa_report(kMsgSecondEncoding, reportErrors, at);
        return kAnswerError;
      }
      if (encoding != kDbInputNotGiven) item->encoding = encoding;
      if (treatAs != kDbInputNotGiven) item->treatAs = treatAs;
      return kAnswerContinue;
    }
  }
}

// Sets the connection of a source or target spec from the name before it.
void setConnection(DatabaseSourceSpec* spec, const ParserValue* name, const SourceLocation* at) {
  spec->connectionName = vhsa_counted_text(name);
  spec->connectionLocation = vhsa_position(at);
  spec->connectionSymbolKind = kDbInputSymbolDatabaseConnection;
}

}  // namespace

void vhsadb_upper_case(const ParserValue* word) {
  if (word->lexerKind == kValueQuotedIdentifier) return;
  // The characters are changed where they lie, so any other value pointing at the same text sees
  // the upper-case form too.
  auto* text = const_cast<char*>(vhsa_text(word));
  for (int32_t i = 0; i < vhsa_length(word); ++i) {
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which bytes above 127 become where char is signed.
    text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  }
}

int vhsadb_object_name(ParserValue* top, const SourceLocation* at, const int* reportErrors,
                       ParserValue* result) {
  if (top->kind != kValueWord)
    return vhsa_fault(kDbInputMsgQualifiedName, reportErrors, at, result);
  vhsadb_upper_case(top);
  *result = *top;
  // From here on a word looks like a string, so the rules that take a name test for kValueString
  // alone; a refused name fails that test.
  result->kind = kValueString;
  return kAnswerContinue;
}

DatabaseSourceSpec* vhsadb_table_spec(const ParserValue* name, const SourceLocation* nameAt,
                                      const SourceLocation* keywordAt, const int* reportErrors,
                                      TableSpec** table) {
  *table = vhsa_new_record<TableSpec>();
  // A name that was refused earlier is skipped without another message, while an empty one is
  // reported here. The spec is built in both cases, and the name's place is kept.
  if (name->kind == kValueString) {
    (*table)->tableName = vhsa_counted_text(name);
    if (vhsa_length(name) == 0) vhsa_report(kMsgEmptyTableName, reportErrors, nameAt);
  }
  (*table)->tableNameLocation = vhsa_position(nameAt);
  DatabaseSourceSpec* spec = nullptr;
  vh_new_database_source_spec(&spec);
  spec->sourceKind = kSourceTable;
  spec->keywordLocation = vhsa_position(keywordAt);
  // The type behind detail is known only from sourceKind: a TableSpec for kind 1, an SqlText for
  // kind 2. The two must be set together, as makeSource and addPart cast by that kind.
  spec->detail = *table;
  return spec;
}

int vhsadb_sql_text(const ParserValue* string, const SourceLocation* at,
                    const SourceLocation* keywordAt, const int* reportErrors,
                    ParserValue* result) {
  auto* sql = vhsa_new_record<SqlText>();
  sql->text = vhsa_counted_text(string);
  sql->textLocation = vhsa_position(at);
  // An empty text is reported, but the spec is still built, so the parts that follow have a source
  // to complete.
  if (vhsa_length(string) == 0) vhsa_report(kMsgEmptySql, reportErrors, at);
  DatabaseSourceSpec* spec = nullptr;
  vh_new_database_source_spec(&spec);
  spec->sourceKind = kSourceSql;
  spec->keywordLocation = vhsa_position(keywordAt);
  spec->detail = sql;
  return vhsa_answer_phrase(result, kSourcePhrase, spec);
}

DatabaseSourceSpec* vhsadb_source_of(const ParserValue* value) {
  return vhsa_pointer_of<DatabaseSourceSpec>(value, kSourcePhrase);
}

int vhsadb_column_ring(int step, ParserValue* top, const SourceLocation* at,
                       ParserValue* result) {
  switch (step) {
    case kColumnRingOpen: {  // the list ends: open the ring, the first name
      auto* last = vhsa_pointer_of<ColumnName>(top, kColumnPhrase);
      if (last == nullptr) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      // The first name must be read before the link is cut, since the last name's link is the only
      // way to it. A ring of one gives the same name back with a null link.
      ColumnName* first = last->nextColumn;
      last->nextColumn = nullptr;
      return vhsa_answer_phrase(result, kColumnPhrase, first);
    }
    case kColumnRingFirst: {  // column_names: column_name
      auto* column = vhsa_pointer_of<ColumnName>(top, kColumnPhrase);
      // A single name links to itself, so that appending and opening need no special case for it.
      if (column != nullptr) column->nextColumn = column;
      if (column == nullptr) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      return vhsa_answer_phrase(result, kColumnPhrase, column);
    }
    case kColumnRingAppend: {  // column_names ',' column_name
      auto* last = vhsa_pointer_of<ColumnName>(top - 2, kColumnPhrase);
      auto* column = vhsa_pointer_of<ColumnName>(top, kColumnPhrase);
      // No earlier name of the list was usable, so this one starts the ring; if it was refused
      // too, the list still has no value.
      if (last == nullptr) {
        if (column != nullptr) column->nextColumn = column;
        return column != nullptr ? vhsa_answer_phrase(result, kColumnPhrase, column)
                                 : (vhsa_set_none(result), kAnswerContinue);
      }
      // A refused name is left out and the ring stays as it was. For A, B, C: A links to itself; B
      // takes A's link and A links to B; C takes B's link to A and B links to C. The value is then
      // C, whose link leads to A.
      if (column != nullptr) {
        column->nextColumn = last->nextColumn;
        last->nextColumn = column;
        last = column;
      }
      return vhsa_answer_phrase(result, kColumnPhrase, last);
    }
    default: {  // kColumnName: column_name: db_object_name
      // Only a refused name has another kind here; it makes no record, and the list rules accept
      // that gap.
      if (top->kind != kValueString) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      auto* column = vhsa_new_record<ColumnName>();
      column->name = vhsa_counted_text(top);
      column->nameLocation = vhsa_position(at);
      return vhsa_answer_phrase(result, kColumnPhrase, column);
    }
  }
}

// Values grow from the inside out: rules 14 and 15 make the source spec, rule 7 wraps it in an
// item, rules 8 to 10 complete the item, and rule 6 turns it into an input of the task. A phrase
// that fails hands up no value, and each later rule passes that on, so one fault does not lead to
// a half-built input.
int vhsadbi(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  // The check must precede the switch, whose default would answer TREATAS ASCII for an unknown
  // number.
  if (rule < 1 || rule > 58) vhinterr("vhsadbi", 20);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  // Rule 36 takes entry 0 of the table and rule 55 entry 19, so the table and the grammar must
  // keep the same order and the same twenty entries.
  if (rule >= 36 && rule <= 55)
    return vhsa_answer_code(result, vhsa_encoding_of(kDatabaseEncodingTokens[rule - 36]));
  switch (rule) {
    case 6: {  // dbinput_definition: dbinput_parts
      vhsa_set_none(result);
      // Without an item, because the source was refused, the statement adds no input and no
      // symbol.
      if (auto* item = vhsa_pointer_of<DatabaseInputItem>(top, kItemPhrase))
        makeSource(task, item, at);
      return kAnswerContinue;
    }
    case 7: {  // dbinput_parts: database_source
      DatabaseSourceSpec* source = vhsadb_source_of(top);
      if (source == nullptr) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      DatabaseInputItem* item = nullptr;
      vh_new_database_input_item(&item);
      item->source = source;
      item->fromDbInput = 1;
      return vhsa_answer_phrase(result, kItemPhrase, item);
    }
    case 8: case 9: case 10:
      return addPart(rule, top, at, reportErrors, result);
    case 11: case 12:  // database_source: table_source, sql_source
      *result = *top;
      return kAnswerContinue;
    case 13:
      return vhsa_error_rule(kMsgTableOrSql, reportErrors, at, result);
    case 14: {  // table_source: db_object_name TABLE db_object_name
      TableSpec* table = nullptr;
      // Values and places run in parallel: the table's name is at the top, the TABLE keyword one
      // below and the connection's name two below. The spec is made before the connection is
      // checked, so an empty table name is reported even if the connection's name was refused.
      DatabaseSourceSpec* spec = vhsadb_table_spec(top, at, at - 1, reportErrors, &table);
      // A source needs a usable connection name; without one no phrase is handed up, and rule 7
      // then makes no item.
      if ((top - 2)->kind != kValueString) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      setConnection(spec, top - 2, at - 2);
      return vhsa_answer_phrase(result, kSourcePhrase, spec);
    }
    case 15: {  // sql_source: db_object_name fastload_option sql_text
      DatabaseSourceSpec* spec = vhsadb_source_of(top);
      if (spec == nullptr || (top - 2)->kind != kValueString) {
        vhsa_set_none(result);
        return kAnswerContinue;
      }
      spec->fastLoad = (top - 1)->first.integer;
      // The place is kept only when FASTLOAD was written; an empty option has no keyword to point
      // at.
      if (spec->fastLoad == 1) spec->fastLoadLocation = vhsa_position(at - 1);
      setConnection(spec, top - 2, at - 2);
      return vhsa_answer_phrase(result, kSourcePhrase, spec);
    }
    case 16: return vhsa_answer_code(result, 0);  // fastload_option: empty
    case 17: return vhsa_answer_code(result, 1);  // FASTLOAD
    case 18:  // sql_text: SQL STRING
      return vhsadb_sql_text(top, at, at - 1, reportErrors, result);
    case 19:  // COLUMNS column_name_list
      *result = *top;
      return kAnswerContinue;
    case 20: return vhsadb_column_ring(kColumnRingOpen, top, at, result);
    case 21: return vhsadb_column_ring(kColumnRingFirst, top, at, result);
    case 22: return vhsadb_column_ring(kColumnRingAppend, top, at, result);
    case 23: return vhsadb_column_ring(kColumnName, top, at, result);
    // A name written as a string keeps its case, while rule 25 upper-cases a word; both leave as
    // kValueString.
    case 24:  // db_object_name: STRING
      *result = *top;
      return kAnswerContinue;
    case 25: return vhsadb_object_name(top, at, reportErrors, result);
    case 26: return vhsa_error_rule(kDbInputMsgExpectingName, reportErrors, at, result);
    case 27:  // ALIAS alias_name
      *result = *top;
      return kAnswerContinue;
    case 28:  // alias_name: WORD
      if (top->kind != kValueWord)
        return vhsa_fault(kDbInputMsgQualifiedName, reportErrors, at, result);
      // Unlike vhsadb_object_name, this rule leaves the kind as a word, which is what addPart
      // expects of an alias.
      vhsadb_upper_case(top);
      *result = *top;
      return kAnswerContinue;
    case 29: return vhsa_error_rule(kDbInputMsgNoName, reportErrors, at, result);
    case 30:
      // The empty option still needs a value, because rule 10 reads its encoding at a fixed place
      // below the top.
      return vhsa_answer_code(result, kDbInputNotGiven);  // extraction_encoding_option: empty
    case 31: case 33: case 35:  // pass the encoding on
      *result = *top;
      return kAnswerContinue;
    case 32: return vhsa_answer_code(result, kEncodingDynamic);  // ENCODING DYNAMIC
    case 34: return vhsa_answer_code(result, kDbInputNotGiven);  // encoding_option: empty
    case 56: return vhsa_error_rule(kDbInputMsgNoName, reportErrors, at, result);
    case 57: return vhsa_answer_code(result, kDbInputNotGiven);      // treat_as_option: empty
    default: return vhsa_answer_code(result, kDbInputTreatAsAscii);  // 58 TREATAS ASCII
  }
}
