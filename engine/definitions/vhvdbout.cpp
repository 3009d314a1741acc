// Validation of the database targets; see vhvdbout.h.
#include "engine/definitions/vhvdbout.h"

#include <strings.h>

#include <set>
#include <string>
#include <utility>

#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhckmsg.h"
#include "engine/definitions/vhdatabaseaccessparams.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/definitions/vhvdbin.h"

namespace {

constexpr int kMsgSourceIsTarget = 2335;  // DBIOTBLS
constexpr int kMsgSharedTruncate = 2744;  // NOTRUNCT
constexpr int32_t kAccessTable = 1;
constexpr int32_t kWriteInsert = 2;
constexpr int32_t kWriteTruncate = 3;
constexpr int32_t kTaskSort = 1;
constexpr int32_t kTaskAggregate = 5;

std::string textOf(const CountedText& text) {
  return text.data != nullptr && text.length > 0
             ? std::string(text.data, static_cast<size_t>(text.length))
             : std::string();
}

const TableSpec* tableOf(const DatabaseSourceSpec* spec) {
  return spec != nullptr && spec->sourceKind == kAccessTable
             ? static_cast<const TableSpec*>(spec->detail)
             : nullptr;
}

// Two accesses reach one table: the same connection statement, names equal ignoring case.
bool sameTable(const DatabaseSourceSpec* a, const DatabaseSourceSpec* b) {
  const TableSpec* left = tableOf(a);
  const TableSpec* right = tableOf(b);
  if (left == nullptr || right == nullptr || a->connection == nullptr ||
      a->connection != b->connection) {
    return false;
  }
  return left->tableName.length == right->tableName.length && left->tableName.length > 0 &&
         strncasecmp(left->tableName.data, right->tableName.data,
                     static_cast<size_t>(left->tableName.length)) == 0;
}

std::string databaseOf(const DatabaseSourceSpec* spec) {
  return textOf(spec->connection->connectionName);
}

}  // namespace

DatabaseTargetItem* vhvdbout_item(const OutputEntry* entry) {
  if (vhgtotyp(entry) != 8) return nullptr;
  const auto* part =
      static_cast<const TargetBufferPart*>(entry->targetSpecification->specPart);
  if (part->otherKind != kOtherKindDatabaseOutput) return nullptr;
  return static_cast<DatabaseTargetItem*>(part->databaseTarget);
}

void vhvdbout_check_source_target_tables(TaskDefinition* task, DatabaseTargetItem* target) {
  if (task->taskType == kTaskSort || task->taskType == kTaskAggregate) return;
  const TableSpec* table = tableOf(target->target);
  if (table == nullptr) return;
  auto checkList = [&](const InputList& list) {
    for (const InputEntry* entry = list.head; entry != nullptr; entry = entry->next) {
      const DatabaseInputItem* source = vhvdbin_item(entry);
      if (source != nullptr && sameTable(source->source, target->target)) {
        vhck_report_text(kMsgSourceIsTarget, 32, &table->tableNameLocation, table->tableName.data,
                         static_cast<int32_t>(table->tableName.length));
      }
      if (entry == list.tail) break;
    }
  };
  if (task->joinSides != nullptr) {
    for (const JoinSide* side = task->joinSides; side != nullptr; side = side->next) {
      checkList(side->inputs);
    }
  } else {
    checkList(task->inputList);
  }
}

void vhvdbout_validate_targets(TaskDefinition* task) {
  std::set<std::pair<std::string, std::string>> truncateConflicts;
  for (OutputEntry* entry = task->outputList.head; entry != nullptr; entry = entry->next) {
    DatabaseTargetItem* item = vhvdbout_item(entry);
    if (item == nullptr || item->target == nullptr) continue;
    DatabaseSourceSpec* spec = item->target;
    bool built = false;
    if (spec->sourceKind == kAccessTable) {
      auto* table = static_cast<TableSpec*>(spec->detail);
      if (table->writeMode == 0) table->writeMode = kWriteInsert;
      TDatabaseTableAccessParams access;
      access.setName(textOf(table->tableName));
      built = access.setUp(*spec, 1);
    } else {
      TDatabaseSQLAccessParams access;
      access.setName(textOf(static_cast<const SqlText*>(spec->detail)->text));
      built = access.setUp(*spec, 1);
    }
    if (!built) continue;
    vhvdbout_check_source_target_tables(task, item);
    // The targets before this one that write its table.
    for (OutputEntry* other = task->outputList.head; other != entry; other = other->next) {
      const DatabaseTargetItem* earlier = vhvdbout_item(other);
      if (earlier == nullptr || !sameTable(earlier->target, spec)) continue;
      if (tableOf(earlier->target)->writeMode == kWriteTruncate ||
          tableOf(spec)->writeMode == kWriteTruncate) {
        truncateConflicts.emplace(textOf(tableOf(spec)->tableName), databaseOf(spec));
      }
    }
  }
  for (const auto& [table, database] : truncateConflicts) {
    vhperr(kMsgSharedTruncate, 32, nullptr, 2, kInsertText, table.data(),
           static_cast<int>(table.size()), kInsertText, database.data(),
           static_cast<int>(database.size()));
  }
}
