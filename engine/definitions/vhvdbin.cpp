// Validation of the database sources; see vhvdbin.h.
#include "engine/definitions/vhvdbin.h"

#include <strings.h>

#include <string>

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/ColumnExtractionRecords.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhdatabaseaccessparams.h"
#include "engine/definitions/vhsrctyp.h"

namespace {

constexpr int kMsgCallerInputToDatabase = 1897;   // DBIPNSU
constexpr int kMsgCallerOutputOfDatabase = 1893;  // DBOPNSU
constexpr int kMsgSqlWithoutAlias = 1477;         // SQLALIASNOTSPECIFIED
constexpr int kMsgNoSourceForTable = 2098;        // TBLNTFND
constexpr int kCallerRecords = 4;                 // input and output type bit
constexpr int32_t kAccessTable = 1;
constexpr int32_t kDispositionRead = 1;

std::string textOf(const CountedText& text) {
  return text.data != nullptr && text.length > 0
             ? std::string(text.data, static_cast<size_t>(text.length))
             : std::string();
}

// Names of tables compare ignoring the case of the ASCII letters.
bool sameName(const CountedText& name, const std::string& other) {
  return name.length == static_cast<int64_t>(other.size()) && name.data != nullptr &&
         strncasecmp(name.data, other.data(), other.size()) == 0;
}

}  // namespace

DatabaseInputItem* vhvdbin_item(const InputEntry* entry) {
  if (vhgtityp(entry) != 8) return nullptr;
  const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
  const auto* part = static_cast<const OtherSourcePart*>(spec->specPart);
  if (part->otherKind != kOtherKindDatabaseInput) return nullptr;
  return static_cast<DatabaseInputItem*>(part->databaseSource);
}

void vhvdbin_check_procedures(TaskDefinition* task) {
  if ((vhgtityp_all(&task->inputList) & kCallerRecords) != 0) {
    vhperr(kMsgCallerInputToDatabase, 1024, nullptr, 0);
  } else if ((vhgtotyp_all(&task->outputList) & kCallerRecords) != 0) {
    vhperr(kMsgCallerOutputOfDatabase, 1024, nullptr, 0);
  }
}

bool vhvdbin_validate_source(InputEntry* entry, int32_t, TaskDefinition* task) {
  DatabaseInputItem* item = vhvdbin_item(entry);
  if (item == nullptr || item->source == nullptr) return true;
  DatabaseSourceSpec* spec = item->source;
  // The source's name: its alias, or its table's name; a query must have an alias.
  std::string name = textOf(item->alias);
  if (name.empty() && spec->sourceKind == kAccessTable) {
    name = textOf(static_cast<const TableSpec*>(spec->detail)->tableName);
  }
  if (name.empty() && spec->sourceKind != kAccessTable) {
    vhck_report(kMsgSqlWithoutAlias, 32, &entry->location);
    return false;
  }
  bool built = false;
  if (spec->sourceKind == kAccessTable) {
    auto* table = static_cast<TableSpec*>(spec->detail);
    if (table->writeMode != 0 && table->writeMode != kDispositionRead) {
      vhinterr("vhvdbin", 1);
    }
    table->writeMode = kDispositionRead;
    TDatabaseTableAccessParams access;
    built = access.setUp(*spec, 0);
    access.setName(name);
  } else {
    TDatabaseSQLAccessParams access;
    built = access.setUp(*spec, 0);
    access.setName(name);
  }
  if (!built) return false;
  for (ColumnExtractionTable* t = task->columnExtractions; t != nullptr; t = t->nextTable) {
    if (sameName(t->tableName, name)) t->matchedSource = entry;
  }
  return true;
}

bool vhvdbin_validate_list(InputList* list, int32_t joinSide, TaskDefinition* task) {
  bool passed = true;
  for (InputEntry* entry = list->head; entry != nullptr; entry = entry->next) {
    if (!vhvdbin_validate_source(entry, joinSide, task)) passed = false;
    if (entry == list->tail) break;
  }
  return passed;
}

void vhvdbin_validate_sources(TaskDefinition* task) {
  if (task->inputList.head == nullptr) vhinterr("vhvdbin", 2);
  int32_t number = 0;
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    ++number;
    if (DatabaseInputItem* item = vhvdbin_item(entry); item != nullptr && item->source != nullptr)
      item->source->sourceOrTargetNumber = number;
    if (entry == task->inputList.tail) break;
  }
  bool passed = true;
  if (task->joinSides != nullptr) {
    int32_t side = 0;
    for (JoinSide* group = task->joinSides; group != nullptr && passed; group = group->next) {
      passed = vhvdbin_validate_list(&group->inputs, ++side, task);
    }
  } else {
    passed = vhvdbin_validate_list(&task->inputList, 0, task);
  }
  if (!passed) return;
  for (const ColumnExtractionTable* t = task->columnExtractions; t != nullptr; t = t->nextTable) {
    if (t->matchedSource == nullptr) {
      vhck_report_text(kMsgNoSourceForTable, 32, &t->tableNameLocation, t->tableName.data,
                       static_cast<int32_t>(t->tableName.length));
    }
  }
}
