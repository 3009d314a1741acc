// The statement /DBOUTPUT; see vhsadb.h. Rule numbers are those of grammars/dboutput.y: rules
// 86-193 are the field sub-grammar, run by vhfld60 under their numbers in fields.y (11-118).
//
// The target phrase makes the DatabaseTargetItem and appends its output entry at once; the
// later parts complete the last entry of the output list. Values are LayoutItems over value
// specifications as /REFORMAT makes them. While a COLUMNS list is parsed, its names and values
// are two rings that run in step (each addressed by its last element); the statement's own rule
// opens them, and column i receives value i.
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/definitions/vhvdbout.h"
#include "engine/language/vhfld60.h"
#include "engine/language/vhsadb.h"
#include "engine/language/vhsafld.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymref.h"

namespace {

constexpr int kDbOutputFirstFieldRule = 86;
constexpr int kDbOutputFieldRuleOffset = 86 - 11;
constexpr int kDbOutputLastRule = 193;

constexpr int kMsgExpectingEquals = 101;    // PEXEQ
constexpr int kDbOutputMsgNoName = 120;     // PNMIV
constexpr int kMsgNotAnInteger = 235;       // a number that is not a 32-bit integer
constexpr int kDbOutputMsgExpectingName = 1040;  // PEXNAME
constexpr int kMsgExpectingColumns = 1343;  // PEXCOLUMNSKW
constexpr int kDbOutputMsgTableOrSql = 1457;  // TABLEORSQLEXP
constexpr int kMsgBadCommitInterval = 2841; // CMTINTIN

constexpr int32_t kDbOutputSymbolDatabaseConnection = 4;
constexpr int32_t kWriteModeMatch = 4;

// Value kinds of this action's phrases.
constexpr int32_t kTargetPhrase = kDbSourcePhrase;  // the DatabaseSourceSpec of the target
constexpr int32_t kMatchPhrase = 41;    // first: a MatchSpec
constexpr int32_t kActionPhrase = 42;   // first: an UpdateAction or InsertAction
constexpr int32_t kUtilityPhrase = 43;  // first: LoadUtilityOptions
constexpr int32_t kMappingPhrase = 44;  // first: a ColumnMapping (a pair or the rings' ends)
constexpr int32_t kCommitPhrase = 45;   // first: a CommitInterval
constexpr int32_t kDbOutputItemPhrase =
    46;  // first: a LayoutItem (the last of a ring, or one item)
constexpr int32_t kDbOutputColumnPhrase = kDbColumnPhrase;  // as vhsadb_column_ring makes them

// A column and its value, or the last column and value of the two rings.
struct ColumnMapping {
  ColumnName* column;
  LayoutItem* value;
};

// The last target of the output list and its item, when the last entry is a database target.
DatabaseTargetItem* lastTarget(TaskDefinition* task) {
  OutputEntry* entry = task->outputList.tail;
  if (entry == nullptr || entry->targetSpecification == nullptr) return nullptr;
  return vhvdbout_item(entry);
}

// A load-utility number: a 32-bit integer, else 235 and -1.
int32_t utilityNumber(const ParserValue* number, const SourceLocation* at,
                      const int* reportErrors, bool* fault) {
  if (number->kind == kValueInteger) return number->first.integer;
  vhsa_report(kMsgNotAnInteger, reportErrors, at);
  *fault = true;
  return -1;
}

// A large integer of the lexer (a 16-byte packed decimal, sign in the last nibble) as an
// unsigned 64-bit count; false when it is negative or does not fit.
bool packedAsCount(const unsigned char* packed, uint64_t* count) {
  const int sign = packed[15] & 15;
  if (sign == 0x0D || sign == 0x0B) return false;
  uint64_t value = 0;
  for (int i = 0; i < 31; ++i) {
    const int digit = i % 2 == 0 ? packed[i / 2] >> 4 : packed[i / 2] & 15;
    if (digit > 9) return false;
    if (value > (UINT64_MAX - static_cast<uint64_t>(digit)) / 10) return false;
    value = value * 10 + static_cast<uint64_t>(digit);
  }
  *count = value;
  return true;
}

// COMMITINTERVAL n RECORDS: a count of at least 1 (2841 otherwise, no value, the error answer).
int commitInterval(const ParserValue* number, const SourceLocation* at, const int* reportErrors,
                   ParserValue* result) {
  uint64_t count = 0;
  bool valid = false;
  if (number->kind == kValueInteger) {
    valid = number->first.integer >= 1;
    count = valid ? static_cast<uint64_t>(number->first.integer) : 0;
  } else if (number->kind == kValueLargeInteger) {
    valid = packedAsCount(static_cast<const unsigned char*>(number->first.pointer), &count) &&
            count >= 1;
  }
  if (!valid) return vhsa_fault(kMsgBadCommitInterval, reportErrors, at, result);
  auto* interval = vhsa_new_record<CommitInterval>();
  interval->commitKind = 2;
  interval->recordCount = count;
  return vhsa_answer_phrase(result, kCommitPhrase, interval);
}

// The target phrase: a new item and output entry, appended at once.
int makeTarget(TaskDefinition* task, const ParserValue* top, const SourceLocation* at,
               ParserValue* result) {
  auto* item = vhsa_new_record<DatabaseTargetItem>();
  item->target = vhsa_pointer_of<DatabaseSourceSpec>(top - 1, kTargetPhrase);
  item->treatAs = vhsa_code_of(top, 7);
  OutputEntry* entry = nullptr;
  vh_new_procedure_output(&entry);
  auto* part = static_cast<TargetBufferPart*>(entry->targetSpecification->specPart);
  part->otherKind = kOtherKindDatabaseOutput;
  part->databaseTarget = item;
  entry->location = vhsa_position(at - 1);
  vhaddinf_link_output(entry, task);
  return vhsa_answer_none(result);
}

// Steps 1 and 2 of completing a target: the commit interval and ABORTIF ERROR.
DatabaseSourceSpec* completeDatabaseTarget(TaskDefinition* task, const ParserValue* top,
                                           const SourceLocation* at) {
  DatabaseTargetItem* item = lastTarget(task);
  if (item == nullptr || item->target == nullptr) return nullptr;
  DatabaseSourceSpec* spec = item->target;
  spec->abortOnError = vhsa_code_of(top, 0);
  if (spec->abortOnError == 1) spec->abortOnErrorLocation = vhsa_position(at);
  spec->commitInterval = vhsa_pointer_of<CommitInterval>(top - 1, kCommitPhrase);
  if (spec->commitInterval == nullptr) spec->commitInterval = vhsa_new_record<CommitInterval>();
  return spec;
}

// A table target's COLUMNS: the columns to the table, the values to the entry's reformat, and
// the columns to MATCH PRIMARYKEY's ALL actions.
void completeTable(TaskDefinition* task, DatabaseSourceSpec* spec, ColumnMapping* rings) {
  if (spec->sourceKind != 1) return;
  auto* table = static_cast<TableSpec*>(spec->detail);
  if (rings != nullptr && rings->column != nullptr && rings->value != nullptr) {
    ColumnName* first = rings->column->nextColumn;
    rings->column->nextColumn = nullptr;
    table->columns = first;
    int32_t count = 0;
    OutputEntry* entry = task->outputList.tail;
    entry->reformat = vhsa_open_ring(rings->value, &count);
    entry->reformatItemCount = count;
  }
  if (MatchSpec* match = table->matchSpec; match != nullptr) {
    if (match->whenMatched->actionKind == 1) match->whenMatched->actionColumns = table->columns;
    if (match->whenNotMatched->actionKind == 1) {
      match->whenNotMatched->actionColumns = table->columns;
    }
  }
}

}  // namespace

int vhsadbo(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void* reader, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > kDbOutputLastRule) vhinterr("vhsadbo", 20);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  if (rule >= kDbOutputFirstFieldRule) {
    return vhfld60(rule - kDbOutputFieldRuleOffset, top, at, reportErrors, result, reader,
                   "vhsadbo");
  }
  switch (rule) {
    case 6: {  // table_target column_mapping_option commit_option abort_option
      if (DatabaseSourceSpec* spec = completeDatabaseTarget(task, top, at)) {
        completeTable(task, spec, vhsa_pointer_of<ColumnMapping>(top - 2, kMappingPhrase));
      }
      return vhsa_answer_none(result);
    }
    case 7:  // sql_target value_list commit_option abort_option
      completeDatabaseTarget(task, top, at);
      return vhsa_answer_none(result);
    case 8: return vhsa_error_rule(kDbOutputMsgTableOrSql, reportErrors, at, result);
    case 9: case 10:  // the target phrase with its TREATAS option
      return makeTarget(task, top, at, result);
    case 11: return vhsa_answer_code(result, 7);
    case 12: return vhsa_answer_code(result, 8);  // TREATAS OFF
    case 13: case 14: {  // db_object_name fastload_option (table_clause | sql_text)
      auto* spec = rule == 13 ? vhsa_pointer_of<DatabaseSourceSpec>(top, kTargetPhrase)
                              : vhsadb_source_of(top);
      const ParserValue* connection = top - 2;
      if (spec == nullptr || connection->kind != kValueString) return vhsa_answer_none(result);
      spec->fastLoad = vhsa_code_of(top - 1, 0);
      if (spec->fastLoad == 1) spec->fastLoadLocation = vhsa_position(at - 1);
      spec->connectionName = vhsa_counted_text(connection);
      spec->connectionLocation = vhsa_position(at - 2);
      spec->connectionSymbolKind = kDbOutputSymbolDatabaseConnection;
      return vhsa_answer_phrase(result, kTargetPhrase, spec);
    }
    case 15: {  // TABLE db_object_name write_mode load_utility_options
      TableSpec* table = nullptr;
      DatabaseSourceSpec* spec = vhsadb_table_spec(top - 2, at - 2, at - 3, reportErrors, &table);
      table->utilityOptions = vhsa_pointer_of<LoadUtilityOptions>(top, kUtilityPhrase);
      if (auto* match = vhsa_pointer_of<MatchSpec>(top - 1, kMatchPhrase)) {
        table->writeMode = kWriteModeMatch;
        table->matchSpec = match;
      } else {
        table->writeMode = vhsa_code_of(top - 1, 0);
      }
      if (table->writeMode != 0) table->writeModeLocation = vhsa_position(at - 1);
      return vhsa_answer_phrase(result, kTargetPhrase, spec);
    }
    case 16: return vhsa_answer_code(result, 0);
    case 17: return vhsa_answer_code(result, 2);  // INSERT
    case 18: return vhsa_answer_code(result, 3);  // TRUNCATEANDINSERT
    case 19: {  // MATCH PRIMARYKEY update_clause insert_clause
      auto* match = vhsa_new_record<MatchSpec>();
      match->whenMatched = vhsa_pointer_of<UpdateAction>(top - 1, kActionPhrase);
      match->whenNotMatched = vhsa_pointer_of<InsertAction>(top, kActionPhrase);
      return vhsa_answer_phrase(result, kMatchPhrase, match);
    }
    case 20: {  // update_clause: update_option
      auto* action = vhsa_new_record<UpdateAction>();
      if (auto* columns = vhsa_pointer_of<ColumnName>(top, kDbOutputColumnPhrase)) {
        action->actionKind = 2;
        action->actionColumns = columns;
      } else {
        action->actionKind = vhsa_code_of(top, 0);
      }
      return vhsa_answer_phrase(result, kActionPhrase, action);
    }
    case 21: return vhsa_answer_code(result, 0);
    case 22: return vhsa_answer_code(result, 1);  // WHENMATCHED UPDATE ALL
    case 23:  // WHENMATCHED UPDATE update_column_list
      *result = *top;
      if (result->kind != kDbOutputColumnPhrase) return vhsa_answer_code(result, 0);
      return kAnswerContinue;
    case 24: return vhsadb_column_ring(kColumnRingOpen, top, at, result);
    case 25: {  // insert_clause: insert_option
      auto* action = vhsa_new_record<InsertAction>();
      action->actionKind = vhsa_code_of(top, 0);
      return vhsa_answer_phrase(result, kActionPhrase, action);
    }
    case 26: return vhsa_answer_code(result, 0);
    case 27: return vhsa_answer_code(result, 1);  // WHENNOTMATCHED INSERT ALL
    case 28: {  // the seven load-utility options
      auto* options = vhsa_new_record<LoadUtilityOptions>();
      const ParserValue* utility = top - 6;
      if (utility->kind == kValueString) options->utilityName = vhsa_counted_text(utility);
      options->sessions = vhsa_code_of(top - 5, -1);
      options->sleep = vhsa_code_of(top - 4, -1);
      options->tenacity = vhsa_code_of(top - 3, -1);
      options->errorLimit = vhsa_code_of(top - 2, -1);
      if ((top - 1)->kind == kValueString) options->workDatabase = vhsa_counted_text(top - 1);
      options->generateJobScript = vhsa_code_of(top, 0);
      return vhsa_answer_phrase(result, kUtilityPhrase, options);
    }
    case 29: case 39: return vhsa_answer_none(result);  // no UTILITY, no WORKDATABASE
    case 30: case 40:  // UTILITY STRING, WORKDATABASE STRING
      *result = *top;
      return kAnswerContinue;
    case 31: case 33: case 35: case 37: return vhsa_answer_code(result, -1);
    case 32: case 34: case 36: case 38: {  // SESSIONS, SLEEP, TENACITY, ERRLIMIT number
      bool fault = false;
      const int32_t number = utilityNumber(top, at, reportErrors, &fault);
      vhsa_answer_code(result, number);
      return fault ? kAnswerError : kAnswerContinue;
    }
    case 41: return vhsa_answer_code(result, 0);
    case 42: return vhsa_answer_code(result, 1);  // GENERATEJOBSCRIPT
    case 43:  // COLUMNS column_mappings
      *result = *top;
      return kAnswerContinue;
    case 44: case 45:  // no COLUMNS: the table form needs them
      return vhsa_error_rule(kMsgExpectingColumns, reportErrors, at, result);
    case 46: case 47: {  // the two rings, in step
      auto* mapping = vhsa_pointer_of<ColumnMapping>(top, kMappingPhrase);
      auto* rings = rule == 47 ? vhsa_pointer_of<ColumnMapping>(top - 2, kMappingPhrase) : nullptr;
      if (rings == nullptr) rings = vhsa_new_record<ColumnMapping>();
      if (mapping != nullptr) {
        ColumnName* column = mapping->column;
        if (rings->column == nullptr) {
          column->nextColumn = column;
        } else {
          column->nextColumn = rings->column->nextColumn;
          rings->column->nextColumn = column;
        }
        rings->column = column;
        rings->value = vhsa_ring_append(rings->value, mapping->value);
      }
      return vhsa_answer_phrase(result, kMappingPhrase, rings);
    }
    case 48: {  // column_mapping: db_object_name equals output_value
      const ParserValue* name = top - 2;
      auto* value = vhsa_pointer_of<LayoutItem>(top, kDbOutputItemPhrase);
      if (name->kind != kValueString || value == nullptr || (top - 1)->kind != kPhraseCode) {
        vhsa_set_none(result);
        return kAnswerError;
      }
      auto* mapping = vhsa_new_record<ColumnMapping>();
      mapping->column = vhsa_new_record<ColumnName>();
      auto* copy = static_cast<char*>(vhgtmps(vhsa_length(name) > 0 ? vhsa_length(name) : 1));
      std::memcpy(copy, vhsa_text(name), static_cast<size_t>(vhsa_length(name)));
      mapping->column->name = CountedText{vhsa_length(name), copy};
      mapping->column->nameLocation = vhsa_position(at - 2);
      mapping->value = value;
      return vhsa_answer_phrase(result, kMappingPhrase, mapping);
    }
    case 49: return vhsa_answer_code(result, 1);  // EQ
    case 50: return vhsa_error_rule(kMsgExpectingEquals, reportErrors, at, result);
    case 51: {  // value_list: value_items, attached to the target just made
      int32_t count = 0;
      LayoutItem* first =
          vhsa_open_ring(vhsa_pointer_of<LayoutItem>(top, kDbOutputItemPhrase), &count);
      if (first != nullptr && lastTarget(task) != nullptr) {
        task->outputList.tail->reformat = first;
        task->outputList.tail->reformatItemCount = count;
      }
      return vhsa_answer_none(result);
    }
    case 52: return vhsa_answer_none(result);  // an SQL statement without parameters
    case 53: case 54: {  // value_items: one value, or the ring and one more
      LayoutItem* last =
          rule == 54 ? vhsa_pointer_of<LayoutItem>(top - 2, kDbOutputItemPhrase) : nullptr;
      if (auto* item = vhsa_pointer_of<LayoutItem>(top, kDbOutputItemPhrase))
        last = vhsa_ring_append(last, item);
      return last != nullptr ? vhsa_answer_phrase(result, kDbOutputItemPhrase, last)
                             : vhsa_answer_none(result);
    }
    case 55:  // output_value: RECORDNUMBER
      return vhsa_answer_phrase(result, kDbOutputItemPhrase,
                                vhsa_new_item(vhsa_new_value(5, nullptr)));
    case 56:  // output_value: field_value
      *result = *top;
      return kAnswerContinue;
    case 57: {  // join_side ':' field_value
      auto* item = vhsa_pointer_of<LayoutItem>(top, kDbOutputItemPhrase);
      if (item == nullptr) return vhsa_answer_none(result);
      auto* node = static_cast<ValueNode*>(item->itemValue->node);
      node->joinSide = (top - 2)->first.integer;
      node->sideLocation = vhsa_position(at - 2);
      return vhsa_answer_phrase(result, kDbOutputItemPhrase, item);
    }
    case 58: case 60: return vhsa_answer_code(result, 1);  // SIDE1, LEFTSIDE
    case 59: case 61: return vhsa_answer_code(result, 2);  // SIDE2, RIGHTSIDE
    case 62:  // field_value: field_reference_name
      *result = *top;
      return kAnswerContinue;
    case 63: {  // field_value: field_spec -- an unnamed layout field of the task
      if (top->kind != kFieldValuePart) return vhsa_answer_none(result);
      FieldDefinition* field =
          vhsafld_append_layout_field(task, static_cast<PositionPart*>(top->first.pointer));
      field->nameLocation = vhsa_position(at);
      return vhsa_answer_phrase(result, kDbOutputItemPhrase,
                                vhsa_new_item(vhsa_field_value(field, 1, at)));
    }
    case 64: case 65: case 66: case 67: case 68: {  // a name: a word or a side keyword
      NameReference* name = nullptr;
      if (rule == 64) name = vhsymref_from_operand(top);
      else vhsymref_new(&name, vhsa_length(top), vhsa_text(top));
      if (name == nullptr) return vhsa_answer_none(result);
      // The item carries no name of its own: the reformat planning takes a named first item
      // for a layout reference.
      return vhsa_answer_phrase(result, kDbOutputItemPhrase,
                                vhsa_new_item(vhsa_field_value(name, 2, at)));
    }
    case 69: return vhsa_error_rule(kDbOutputMsgNoName, reportErrors, at, result);
    case 70: {  // commit_option: empty
      return vhsa_answer_phrase(result, kCommitPhrase, vhsa_new_record<CommitInterval>());
    }
    case 71:  // COMMITINTERVAL commit_interval
      *result = *top;
      return kAnswerContinue;
    case 72: {  // ENDOFTASK
      auto* interval = vhsa_new_record<CommitInterval>();
      interval->commitKind = 1;
      return vhsa_answer_phrase(result, kCommitPhrase, interval);
    }
    case 73: return commitInterval(top - 1, at - 1, reportErrors, result);
    case 74: return vhsa_error_rule(kMsgBadCommitInterval, reportErrors, at, result);
    case 75: return vhsa_answer_code(result, 0);
    case 76: return vhsa_answer_code(result, 1);  // ABORTIF ERROR
    case 77: return vhsa_answer_code(result, 0);
    case 78: return vhsa_answer_code(result, 1);  // FASTLOAD
    case 79: return vhsadb_sql_text(top, at, at - 1, reportErrors, result);
    case 80: return vhsadb_column_ring(kColumnRingFirst, top, at, result);
    case 81: return vhsadb_column_ring(kColumnRingAppend, top, at, result);
    case 82: return vhsadb_column_ring(kColumnName, top, at, result);
    case 83:  // db_object_name: STRING
      *result = *top;
      return kAnswerContinue;
    case 84: return vhsadb_object_name(top, at, reportErrors, result);
    default:  // 85 db_object_name: error
      return vhsa_error_rule(kDbOutputMsgExpectingName, reportErrors, at, result);
  }
}
