// Validation of the database targets; see vhvdbout.h.
#include "engine/definitions/vhvdbout.h"

#include <strings.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "common/Generic/Utilities/CountedTextString.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhckmsg.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/HalvornEngine/HalvornEngineInterfaces.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/TExceptionReporter.h"
#include "engine/definitions/vhdatabaseoutputspec.h"
#include "engine/fields/FieldResolution.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/definitions/vhvdbin.h"

namespace {

// Checks a task's database targets and prepares their write statements in two passes. The first
// builds a specification for each target, compares its table with the task's sources and with the
// targets before it, and collects truncate conflicts and shared tables in local sets and maps. The
// second runs each output's statement, telling it whether its table is shared. The split is needed
// because a target can turn out to be shared only when a later one is examined.
constexpr int kMsgSourceIsTarget = 2335;  // DBIOTBLS
constexpr int kMsgSharedTruncate = 2744;  // NOTRUNCT
constexpr int kMsgCannotOutput = 2105;    // TBLORCOL
constexpr int32_t kAccessTable = 1;
constexpr int32_t kWriteInsert = 2;
constexpr int32_t kWriteTruncate = 3;
constexpr int32_t kTaskSort = 1;
constexpr int32_t kTaskAggregate = 5;

// Yields null for a missing specification and for other access kinds, whose detail must not be
// read as a table.
const TableSpec* tableOf(const DatabaseSourceSpec* spec) {
  return spec != nullptr && spec->sourceKind == kAccessTable
             ? static_cast<const TableSpec*>(spec->detail)
             : nullptr;
}

// Two accesses reach one table: the same connection statement, names equal ignoring case.
bool sameTable(const DatabaseSourceSpec* a, const DatabaseSourceSpec* b) {
  // Connections are compared by pointer, and an unresolved one matches nothing. "Orders" and
  // "ORDERS" over one connection are the same table; over two connection statements they are not,
  // even if both lead to one database.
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
  return countedtext_to_string(spec->connection->connectionName);
}

}  // namespace

DatabaseTargetItem* vhvdbout_item(const OutputEntry* entry) {
  // Type and kind are checked before the cast, so callers can pass any output entry and test for
  // null.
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
        // The loop goes on after a match, so a target table read by two sources is reported twice,
        // both times at the target's table name.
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

TDatabaseOutputSpec* vhvdbout_output_spec(const OutputEntry* entry) {
  DatabaseTargetItem* item = vhvdbout_item(entry);
  return item != nullptr ? static_cast<TDatabaseOutputSpec*>(item->outputSpec) : nullptr;
}

void vhvdbout_check_shared_tables(OutputEntry* entry, const OutputList& list,
                                  std::set<std::pair<std::string, std::string>>& conflicts,
                                  std::map<const OutputEntry*, bool>& shared) {
  // The entry must be a database target, as its item is used without a test.
  const DatabaseSourceSpec* spec = vhvdbout_item(entry)->target;
  if (tableOf(spec) == nullptr) return;
  // Only targets ahead of this one are visited. As the caller goes through the list in order, each
  // pair is met once: the third target is compared with the first and second.
  for (OutputEntry* other = list.head; other != nullptr && other != entry; other = other->next) {
    const DatabaseTargetItem* earlier = vhvdbout_item(other);
    // An earlier target that has no output will write nothing, so it neither conflicts nor counts
    // as sharing.
    if (earlier == nullptr || vhvdbout_output_spec(other) == nullptr ||
        vhvdbout_output_spec(other)->getOutput() == nullptr || !sameTable(earlier->target, spec)) {
      continue;
    }
    // Passing sameTable means that both are table accesses with a connection, so neither tableOf
    // nor databaseOf meets a null here.
    if (tableOf(earlier->target)->writeMode == kWriteTruncate ||
        tableOf(spec)->writeMode == kWriteTruncate) {
      // A set keeps one entry per spelling of the table name and database, so three targets
      // truncating the same table give one message.
      conflicts.emplace(countedtext_to_string(tableOf(spec)->tableName), databaseOf(spec));
    }
    // Both ends are marked, since the earlier target was judged before this one was known.
    shared[entry] = true;
    shared[other] = true;
  }
}

void vhvdbout_check_targets(TaskDefinition* task) {
  std::set<std::pair<std::string, std::string>> truncateConflicts;
  std::map<const OutputEntry*, bool> shared;
  std::map<const OutputEntry*, bool> built;
  FieldResolutionContext context;
  fieldresolutioncontext_init(&context);
  context.task = task;
  for (OutputEntry* entry = task->outputList.head; entry != nullptr; entry = entry->next) {
    DatabaseTargetItem* item = vhvdbout_item(entry);
    if (item == nullptr || item->target == nullptr) continue;
    auto* spec = new TDatabaseOutputSpec();
    // The current collector is given the specification, while the item keeps a plain pointer for
    // vhvdbout_output_spec.
    objectcollector_current()->add(spec);
    item->outputSpec = spec;
    const bool made =
        spec->build(*item, static_cast<LayoutItem*>(entry->reformat), &context, task);
    if (made) {
      vhvdbout_check_source_target_tables(task, item);
      vhvdbout_check_shared_tables(entry, task->outputList, truncateConflicts, shared);
    }
    // Recorded for failures as well, because a specification that failed to build stays on its
    // item and the second pass must skip it.
    built[entry] = made;
  }
  for (const auto& [table, database] : truncateConflicts) {
    // Reported after the first pass, when the set is complete, with the table name and then the
    // database name as inserts.
    vhperr(kMsgSharedTruncate, 32, nullptr, 2, kInsertText, table.data(),
           static_cast<int>(table.size()), kInsertText, database.data(),
           static_cast<int>(database.size()));
  }
  // Each target's write statement is prepared once, told whether another target writes its
  // table.
  for (OutputEntry* entry = task->outputList.head; entry != nullptr; entry = entry->next) {
    TDatabaseOutputSpec* spec = vhvdbout_output_spec(entry);
    if (spec == nullptr || !built[entry] || spec->getOutput() == nullptr) continue;
    TValidationExceptionReporter reporter;
    const std::string& name = spec->getName();
    // Handed over before the statement runs, so that the reporter already holds a message naming
    // this target; it is withdrawn right after the call.
    reporter.setPendingMessages(vhmsg_new_record(kMsgCannotOutput, 32, 1, kInsertText,
                                                 name.data(), static_cast<int>(name.size())));
    // A target that was never marked has no map entry, and the lookup then creates one with the
    // value false.
    spec->getOutput()->executeStatement(shared[entry], &reporter);
    reporter.setPendingMessages(nullptr);
  }
}
