// The tlv queries of a defined task (counts, numbers by label, input size, restart clean-up) and
// its connection, table and descriptor settings. Each runs in the call wrapper on state 2.
#include <cstdlib>
#include <cstring>

#include "common/Generic/Utilities/CountedText.h"
#include "engine/api/vhcall.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhsrcset.h"
#include "engine/api/vhstates.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhsecret.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/language/vhrsymbl.h"
#include "engine/records/EngineFile.h"
#include "talvane/tlv.h"

namespace {

// Shared entry of the exports in this part: it passes the task alone to the work. Out parameters
// are stored inside the work, so a work that raises an error before its store leaves the caller's
// variables untouched.
template <class Work>
int onDefinedTaskOfTask(int handle, Work work) {
  CallResult result{};
  vhcall(
      [](StateRecord* state, void* arguments) {
        (*static_cast<Work*>(arguments))(state->task);
      },
      &work, call_states::definition_setters, &result, &handle);
  return vhcall_epilogue_mapped(result);
}

FileSourcePart* fileOf(InputEntry* entry) {
  // Type 1 is a file. The casts below hold for that type only, so the test must stay first;
  // callers take null to mean that the source is not a file. The entry itself must not be null.
  if (vhgtityp(entry) != 1) return nullptr;
  auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
  return static_cast<FileSourcePart*>(spec->specPart);
}

TargetFilePart* fileOf(OutputEntry* entry) {
  if (vhgtotyp(entry) != 1) return nullptr;
  return static_cast<TargetFilePart*>(entry->targetSpecification->specPart);
}

DatabaseInputItem* databaseOf(InputEntry* entry) {
  return static_cast<DatabaseInputItem*>(vhsrc_database_spec(entry));
}

DatabaseSourceSpec* databaseOf(OutputEntry* entry) {
  // Type 8 is the target whose specification can lead to a database item; the item may still be
  // missing, which also reads as no database target.
  if (vhgtotyp(entry) != 8) return nullptr;
  auto* other = static_cast<TargetBufferPart*>(entry->targetSpecification->specPart);
  auto* item = static_cast<DatabaseTargetItem*>(other->databaseTarget);
  return item != nullptr ? item->target : nullptr;
}

// Calls visit(number, entry) for every numbered source (target), in order.
template <class Visit>
void eachSource(TaskDefinition* task, Visit visit) {
  // Numbers start at 1, and the first one without an entry ends the walk. There is no early exit,
  // so a visitor that records a match ends up with the last one.
  for (int n = 1;; ++n) {
    InputEntry* entry = vhinput_by_number(task, n, 0);
    if (entry == nullptr) return;
    visit(n, entry);
  }
}

template <class Visit>
void eachTarget(TaskDefinition* task, Visit visit) {
  for (int n = 1;; ++n) {
    OutputEntry* entry = vhoutput_by_number(task, n);
    if (entry == nullptr) return;
    visit(n, entry);
  }
}

bool sameText(const char* a, int32_t aLength, const char* label, int length) {
  // A null name never matches, whatever its length field holds. This matters because a file set to
  // a descriptor has a null name and keeps the descriptor in that field.
  if (a == nullptr || aLength < 0 || aLength != length) return false;
  // Two empty texts are equal without a look at the label, which may then be null. Otherwise the
  // bytes must agree exactly, case included.
  return length == 0 || (label != nullptr && std::memcmp(a, label, static_cast<size_t>(length)) == 0);
}

void store(int* out, int value) {
  // A null pointer means that the caller does not want this answer.
  if (out != nullptr) *out = value;
}

// The name under which a database source is found: its explicit name, else its table's name.
CountedText sourceTableName(const DatabaseInputItem* item) {
  const DatabaseSourceSpec* spec = item->source;
  if (spec != nullptr && spec->sourceKind == 3) {
    // A source of kind 3 has no table name to fall back on, so a missing alias is an internal
    // error and not a plain mismatch.
    if (item->alias.data == nullptr) vhinterr("tlv_get_source_database_table_index", 1);
    return item->alias;
  }
  // The alias goes before the table name. tlv_set_source_database_table relies on this to keep a
  // source findable under its first name.
  if (item->alias.data != nullptr) return item->alias;
  if (spec != nullptr && spec->sourceKind == 1 && spec->detail != nullptr) {
    return static_cast<TableSpec*>(spec->detail)->tableName;
  }
  // A null name, for instance for SQL text without an alias; sameText then matches it with no
  // label.
  return CountedText{0, nullptr};
}

// A name pattern: a '*' or '?', or a ']' after a '['.
bool isWildcardName(const char* name, int32_t length) {
  bool open = false;
  for (int32_t i = 0; i < length; ++i) {
    if (name[i] == '*' || name[i] == '?') return true;
    if (name[i] == '[') open = true;
    // A ']' counts only after a '[': "a[1].dat" is a pattern, "a].dat" and "a[1" are not.
    if (name[i] == ']' && open) return true;
  }
  return false;
}

}  // namespace

int tlv_get_source_count(int handle, int* count) {
  return onDefinedTaskOfTask(handle, [count](TaskDefinition* task) {
    int n = 0;
    eachSource(task, [&](int, InputEntry*) { ++n; });
    store(count, n);
  });
}

int tlv_get_target_count(int handle, int* count) {
  return onDefinedTaskOfTask(handle, [count](TaskDefinition* task) {
    int n = 0;
    eachTarget(task, [&](int, OutputEntry*) { ++n; });
    store(count, n);
  });
}

int tlv_get_previous_task_count(int handle, int* count) {
  return onDefinedTaskOfTask(handle, [count](TaskDefinition* task) {
    int n = 0;
    eachSource(task, [&](int, InputEntry* entry) {
      FileSourcePart* file = fileOf(entry);
      // Includes sources moved to a descriptor, since tlv_set_source_file_descriptor keeps the old
      // file name in previousTaskName.
      if (file != nullptr && file->previousTaskName != nullptr) ++n;
    });
    store(count, n);
  });
}

int tlv_get_following_task_count(int handle, int* count) {
  return onDefinedTaskOfTask(handle, [count](TaskDefinition* task) {
    int n = 0;
    eachTarget(task, [&](int, OutputEntry* entry) {
      TargetFilePart* file = fileOf(entry);
      if (file != nullptr && file->followingTaskName != nullptr) ++n;
    });
    store(count, n);
  });
}

int tlv_get_standard_input_index(int handle, int* index) {
  return onDefinedTaskOfTask(handle, [index](TaskDefinition* task) {
    // Stays 0 when there is no match, which is no valid number as sources count from 1.
    int found = 0;
    eachSource(task, [&](int n, InputEntry* entry) {
      FileSourcePart* file = fileOf(entry);
      // With a null name the length field holds a descriptor, and 0 is standard input. So a source
      // set to descriptor 0 is found here.
      if (file != nullptr && file->name == nullptr && file->nameLength == 0) found = n;
    });
    store(index, found);
  });
}

int tlv_get_standard_output_index(int handle, int* index) {
  return onDefinedTaskOfTask(handle, [index](TaskDefinition* task) {
    int found = 0;
    eachTarget(task, [&](int n, OutputEntry* entry) {
      TargetFilePart* file = fileOf(entry);
      // The same reading as for sources, with descriptor 1 for standard output.
      if (file != nullptr && file->name == nullptr && file->nameLength == 1) found = n;
    });
    store(index, found);
  });
}

int tlv_get_input_file_index_by_label(const char* label, int length, int* index, int handle) {
  return onDefinedTaskOfTask(handle, [=](TaskDefinition* task) {
    int found = 0;
    eachSource(task, [&](int n, InputEntry* entry) {
      FileSourcePart* file = fileOf(entry);
      // If the label occurs twice, say at sources 2 and 5, the answer is 5. Sources on a
      // descriptor have no name and are not found here, but possibly through
      // tlv_get_previous_task_index_by_label.
      if (file != nullptr && sameText(file->name, file->nameLength, label, length)) found = n;
    });
    store(index, found);
  });
}

int tlv_get_output_file_index_by_label(const char* label, int length, int* index, int handle) {
  return onDefinedTaskOfTask(handle, [=](TaskDefinition* task) {
    int found = 0;
    eachTarget(task, [&](int n, OutputEntry* entry) {
      TargetFilePart* file = fileOf(entry);
      if (file != nullptr && sameText(file->name, file->nameLength, label, length)) found = n;
    });
    store(index, found);
  });
}

int tlv_get_previous_task_index_by_label(const char* label, int length, int* index,
                                         int handle) {
  return onDefinedTaskOfTask(handle, [=](TaskDefinition* task) {
    int found = 0;
    eachSource(task, [&](int n, InputEntry* entry) {
      FileSourcePart* file = fileOf(entry);
      if (file != nullptr &&
          sameText(file->previousTaskName, file->previousTaskNameLength, label, length)) {
        found = n;
      }
    });
    store(index, found);
  });
}

int tlv_get_following_task_index_by_label(const char* label, int length, int* index,
                                          int handle) {
  return onDefinedTaskOfTask(handle, [=](TaskDefinition* task) {
    int found = 0;
    eachTarget(task, [&](int n, OutputEntry* entry) {
      TargetFilePart* file = fileOf(entry);
      if (file != nullptr &&
          sameText(file->followingTaskName, file->followingTaskNameLength, label, length)) {
        found = n;
      }
    });
    store(index, found);
  });
}

int tlv_get_source_database_table_index(const char* table, int length, int* index, int handle) {
  return onDefinedTaskOfTask(handle, [=](TaskDefinition* task) {
    int found = 0;
    eachSource(task, [&](int n, InputEntry* entry) {
      DatabaseInputItem* item = databaseOf(entry);
      if (item == nullptr) return;
      // Looks under the alias first, so a source whose table was replaced is still found by the
      // name it had before.
      CountedText name = sourceTableName(item);
      if (sameText(name.data, name.length, table, length)) found = n;
    });
    store(index, found);
  });
}

int tlv_get_target_database_table_index(const char* table, int length, int* index, int handle) {
  return onDefinedTaskOfTask(handle, [=](TaskDefinition* task) {
    int found = 0;
    eachTarget(task, [&](int n, OutputEntry* entry) {
      DatabaseSourceSpec* spec = databaseOf(entry);
      // Targets have no alias: only kind 1, a table, can match, and after
      // tlv_set_target_database_table only the new name does.
      if (spec == nullptr || spec->sourceKind != 1 || spec->detail == nullptr) return;
      const CountedText& name = static_cast<TableSpec*>(spec->detail)->tableName;
      if (sameText(name.data, name.length, table, length)) found = n;
    });
    store(index, found);
  });
}

int tlv_is_source_using_BOM(int source_number, int* answer, int handle) {
  return onDefinedTaskOfTask(handle, [=](TaskDefinition* task) {
    InputEntry* entry = vhinput_by_number(task, source_number, 0);
    // An unknown number and a source that is no file both answer 0 here; neither is an error. The
    // two queries below do the same.
    FileSourcePart* file = entry != nullptr ? fileOf(entry) : nullptr;
    store(answer, file != nullptr && file->byteOrderMark == 1 ? 1 : 0);
  });
}

int tlv_is_source_using_header(int source_number, int* answer, int handle) {
  return onDefinedTaskOfTask(handle, [=](TaskDefinition* task) {
    InputEntry* entry = vhinput_by_number(task, source_number, 0);
    FileSourcePart* file = entry != nullptr ? fileOf(entry) : nullptr;
    store(answer, file != nullptr && file->headerLayout.length > 0 ? 1 : 0);
  });
}

int tlv_is_source_using_wildcard(int source_number, int* answer, int handle) {
  return onDefinedTaskOfTask(handle, [=](TaskDefinition* task) {
    InputEntry* entry = vhinput_by_number(task, source_number, 0);
    FileSourcePart* file = entry != nullptr ? fileOf(entry) : nullptr;
    // The characters count only if the entry expands wildcards, so a file literally named "a*b"
    // without that setting answers 0. The null test keeps descriptors out, whose length is no text
    // length.
    const bool pattern = file != nullptr && entry->expandWildcards != 0 &&
                         file->name != nullptr && isWildcardName(file->name, file->nameLength);
    store(answer, pattern ? 1 : 0);
  });
}

int tlv_get_input_size(double* size, int* kind, int handle) {
  return onDefinedTaskOfTask(handle, [=](TaskDefinition* task) {
    const InputList* list = &task->inputList;
    // Type 4 is the join, where the announced size belongs to the current side; a join without a
    // current side is an internal error.
    if (task->taskType == 4) {
      if (task->currentJoinSide == nullptr) vhinterr("tlv_get_input_size", 1);
      list = &task->currentJoinSide->inputs;
    }
    // A size announced in the task wins and is returned with its own unit; files are looked at
    // only if it is 0.0.
    double announced = list->dataSize;
    int announcedKind = list->dataSizeUnit;
    if (announced == 0.0) {
      // Sums of file sizes are reported as kind 0, also if the sum turns out to be unknown.
      announcedKind = 0;
      for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
        FileSourcePart* file = fileOf(entry);
        auto* engineFile = file != nullptr ? static_cast<EngineFile*>(file->engineFile) : nullptr;
        if (engineFile == nullptr || engineFile->size == 0.0) {
          // One source of unknown size spoils the whole sum: 100, 200 and an unknown one give 0.0
          // and not 300, so a partial sum is never taken for the total.
          announced = 0.0;
          break;
        }
        announced += engineFile->size;
      }
    }
    if (size != nullptr) *size = announced;
    store(kind, announcedKind);
  });
}

int tlv_get_cleanup_action_4_restart(int target_index, int* action, char** name,
                                     int* name_length, int handle) {
  return onDefinedTaskOfTask(handle, [=](TaskDefinition* task) {
    int code = 0;
    const char* text = nullptr;
    int32_t length = 0;
    // The index counts from 0 here, unlike the source and target numbers elsewhere: index 0 is
    // target 1. A negative or unknown index leaves action 0 and an empty name.
    OutputEntry* entry = target_index >= 0 ? vhoutput_by_number(task, target_index + 1) : nullptr;
    if (TargetFilePart* file = entry != nullptr ? fileOf(entry) : nullptr) {
      // Disposition 2 becomes action 1 and disposition 0 becomes action 2; others need no action,
      // though the file name is still returned.
      code = file->disposition == 2 ? 1 : file->disposition == 0 ? 2 : 0;
      text = file->name;
      // The length counts only together with a name. For a descriptor the field holds its number,
      // which must not be used to copy text.
      length = file->name != nullptr && file->nameLength > 0 ? file->nameLength : 0;
    } else if (DatabaseSourceSpec* spec = entry != nullptr ? databaseOf(entry) : nullptr) {
      // A table gives action 3 unless its write mode is 3, in which case neither branch applies
      // and the action stays 0. SQL text, kind 2, gives action 4 with the statement as the name.
      if (spec->sourceKind == 1 && spec->detail != nullptr &&
          static_cast<TableSpec*>(spec->detail)->writeMode != 3) {
        code = 3;
        const CountedText& table = static_cast<TableSpec*>(spec->detail)->tableName;
        text = table.data;
        length = table.length;
      } else if (spec->sourceKind == 2 && spec->detail != nullptr) {
        code = 4;
        const CountedText& sql = static_cast<SqlText*>(spec->detail)->text;
        text = sql.data;
        length = sql.length;
      }
    }
    if (length < 0) length = 0;
    // The extra byte keeps the request above zero, so a null result can only mean that memory ran
    // out, even for an empty name.
    auto* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (copy == nullptr) vhperr_raise(84, 1024, 0);
    // Skipped for an empty name, as text may then be null.
    if (length > 0) std::memcpy(copy, text, static_cast<size_t>(length));
    store(action, code);
    // The caller takes over the copy and releases it with tlv_free_allocated_memory; without a
    // place to store it, it is freed here.
    if (name != nullptr) {
      *name = copy;
    } else {
      std::free(copy);
    }
    store(name_length, length);
  });
}

namespace {

// A text argument: refused with the message when it is empty or missing.
void checkText(const char* text, int length, int message) {
  if (text == nullptr || length <= 0) vhperr_raise(message, 1024, 0);
}

CountedText permanentText(const char* text, int length) {
  // The length is widened before the 1 is added, so the largest int does not overflow. Callers run
  // checkText first, since a null text or a negative length would break the copy.
  auto* copy = static_cast<char*>(vhgtmps(static_cast<int64_t>(length) + 1));
  std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  // The returned length leaves out the terminating zero.
  return CountedText{length, copy};
}

// The task's database connection of that name; an undefined or ambiguous name ends the call.
ConnectionSpec* resolveConnection(const char* name, int length) {
  NameReference reference{length, name, 0, nullptr};
  void* definition = nullptr;
  // A result of 0 means that the name was not resolved, and definition is then not to be used;
  // both raises below end the call.
  if (vhrsymbl(&reference, 4, &definition) == 0) {
    // The name was reported by an earlier call of this task: end this one with it as well.
    if (vhmsg_first_pending() != nullptr) vhperr_raise_pending();
    vhperr_raise(2115, 1024, 1, kInsertText, name, length);
  }
  return static_cast<ConnectionSpec*>(definition);
}

}  // namespace

int tlv_set_database_server(const char* connection, int connection_length, int database_type,
                            const char* server, int server_length, int handle) {
  return onDefinedTaskOfTask(handle, [=](TaskDefinition*) {
    checkText(connection, connection_length, 1855);
    int code = 0;
    // Maps the public type to the internal code: 1 to 2, 2 to 5 and 3 to 3. Another type is
    // refused before the connection is even looked up.
    switch (database_type) {
      case 1: code = 2; break;
      case 2: code = 5; break;
      case 3: code = 3; break;
      default: vhperr_raise(1882, 1024, 0);
    }
    ConnectionSpec* spec = resolveConnection(connection, connection_length);
    checkText(server, server_length, 1852);
    // Written only after all checks have passed, so a refused call leaves the connection as it
    // was.
    spec->connectionName = permanentText(server, server_length);
    spec->dbmsKind = code;
  });
}

int tlv_set_database_user(const char* connection, int connection_length, const char* user,
                          int user_length, const char* password, int password_length,
                          int handle) {
  return onDefinedTaskOfTask(handle, [=](TaskDefinition*) {
    checkText(connection, connection_length, 1855);
    ConnectionSpec* spec = resolveConnection(connection, connection_length);
    checkText(user, user_length, 1926);
    checkText(password, password_length, 1869);
    // Created at the first call for this connection and zeroed, so that fields not set here start
    // at zero or null. A later call reuses the record and replaces user and password.
    if (spec->credentials == nullptr) {
      spec->credentials = static_cast<ConnectionCredentials*>(vhgtmps(sizeof(ConnectionCredentials)));
      std::memset(spec->credentials, 0, sizeof(ConnectionCredentials));
    }
    spec->credentials->userName = permanentText(user, user_length);
    // The password is kept masked, as a task text's is; the copy masked is wiped at once.
    CountedText clear = permanentText(password, password_length);
    spec->credentials->password = vh_secret_protect(clear.data, clear.length);
    spec->credentials->passwordEncrypted = 0;
  });
}

namespace {

// The detail of a database source of the kind, found by number; the refusals in the order the
// caller's mistakes are looked for: no such source, a bad text, a source of another kind.
DatabaseInputItem* databaseSourceToChange(TaskDefinition* task, int number, const char* text,
                                          int length, int kind, int noSource, int badText,
                                          int wrongKind) {
  InputEntry* entry = vhinput_by_number(task, number, 0);
  // The number goes into the message by address, with its size of 4 bytes.
  if (entry == nullptr) vhperr_raise(noSource, 1024, 1, kInsertInteger, &number, 4);
  checkText(text, length, badText);
  DatabaseInputItem* item = databaseOf(entry);
  // The order of the tests lets each one rely on those before it. Callers cast detail without a
  // test of their own: kind 1 to TableSpec, kind 2 to SqlText.
  if (item == nullptr || item->source == nullptr || item->source->sourceKind != kind ||
      item->source->detail == nullptr) {
    vhperr_raise(wrongKind, 1024, 1, kInsertInteger, &number, 4);
  }
  return item;
}

DatabaseSourceSpec* databaseTargetToChange(TaskDefinition* task, int number, const char* text,
                                           int length, int kind, int noTarget, int badText,
                                           int wrongKind) {
  OutputEntry* entry = vhoutput_by_number(task, number);
  if (entry == nullptr) vhperr_raise(noTarget, 1024, 1, kInsertInteger, &number, 4);
  checkText(text, length, badText);
  // Same order of refusals as for a source, but the specification itself is returned, as a target
  // has no alias to look after.
  DatabaseSourceSpec* spec = databaseOf(entry);
  if (spec == nullptr || spec->sourceKind != kind || spec->detail == nullptr) {
    vhperr_raise(wrongKind, 1024, 1, kInsertInteger, &number, 4);
  }
  return spec;
}

}  // namespace

int tlv_set_source_database_table(int source_number, const char* table, int length, int handle) {
  return onDefinedTaskOfTask(handle, [=](TaskDefinition* task) {
    DatabaseInputItem* item =
        databaseSourceToChange(task, source_number, table, length, 1, 1889, 1891, 1873);
    auto* spec = static_cast<TableSpec*>(item->source->detail);
    // Must run before the table name is replaced. If table A becomes B and later C, the alias
    // takes A the first time and is not null the second, so the source is still found as A.
    if (item->alias.data == nullptr) item->alias = spec->tableName;  // keeps its first name
    spec->tableName = permanentText(table, length);
  });
}

int tlv_set_target_database_table(int target_number, const char* table, int length, int handle) {
  return onDefinedTaskOfTask(handle, [=](TaskDefinition* task) {
    DatabaseSourceSpec* spec =
        databaseTargetToChange(task, target_number, table, length, 1, 1914, 1891, 1887);
    // No earlier name is kept: from now on the target is found by the new table name only.
    static_cast<TableSpec*>(spec->detail)->tableName = permanentText(table, length);
  });
}

int tlv_set_source_sql_text(int source_number, const char* text, int length, int handle) {
  return onDefinedTaskOfTask(handle, [=](TaskDefinition* task) {
    DatabaseInputItem* item =
        databaseSourceToChange(task, source_number, text, length, 2, 1880, 1866, 1868);
    // The whole statement is replaced, while an alias of the source stays and still finds it.
    static_cast<SqlText*>(item->source->detail)->text = permanentText(text, length);
  });
}

int tlv_set_target_sql_text(int target_number, const char* text, int length, int handle) {
  return onDefinedTaskOfTask(handle, [=](TaskDefinition* task) {
    DatabaseSourceSpec* spec =
        databaseTargetToChange(task, target_number, text, length, 2, 1896, 1866, 1932);
    static_cast<SqlText*>(spec->detail)->text = permanentText(text, length);
  });
}

int tlv_set_source_file_descriptor(int source_number, int descriptor, int handle) {
  return onDefinedTaskOfTask(handle, [=](TaskDefinition* task) {
    InputEntry* entry = vhinput_by_number(task, source_number, 0);
    FileSourcePart* file = entry != nullptr ? fileOf(entry) : nullptr;
    if (file == nullptr) vhperr_raise(833, 1024, 1, kInsertInteger, &source_number, 4);
    // The file name is saved so that the source can still be found by label, unless a previous
    // task name is already there, which is kept. On a second call the name is null, so nothing is
    // saved again.
    if (file->name != nullptr && file->previousTaskName == nullptr) {
      file->previousTaskName = file->name;
      file->previousTaskNameLength = file->nameLength;
    }
    // With a null name this field means the descriptor, so the old length had to be saved above
    // first. Descriptor 0 makes this source the standard input.
    file->nameLength = descriptor;
    file->name = nullptr;
    file->engineFile = nullptr;  // derived again from the descriptor when the source opens
  });
}

int tlv_set_target_file_descriptor(int target_number, int descriptor, int handle) {
  return onDefinedTaskOfTask(handle, [=](TaskDefinition* task) {
    OutputEntry* entry = vhoutput_by_number(task, target_number);
    TargetFilePart* file = entry != nullptr ? fileOf(entry) : nullptr;
    if (file == nullptr) vhperr_raise(833, 1024, 1, kInsertInteger, &target_number, 4);
    // Mirrors the source side: the old file name becomes the following task name if there is none
    // yet, so the target is still found through tlv_get_following_task_index_by_label.
    if (file->name != nullptr && file->followingTaskName == nullptr) {
      file->followingTaskName = file->name;
      file->followingTaskNameLength = file->nameLength;
    }
    // Descriptor 1 makes this target the standard output for tlv_get_standard_output_index.
    file->nameLength = descriptor;
    file->name = nullptr;
    // Dropped because it belonged to the file named before, not to the descriptor.
    file->engineFile = nullptr;
  });
}
