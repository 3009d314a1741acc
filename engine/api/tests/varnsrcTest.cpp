// The exports that complete a defined task: sources, targets, buffers, readers and writers, keys,
// named values and input sizes, called as a program calls them on an invocation in state 2.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/api/SourceReader.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/vhcallerspec.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhsrcset.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/language/vhsymb.h"
#include "talvane/varn.h"
#include "talvane/varn_settings.h"

namespace TALVANE_UNITY_ID {

// Tests the setter exports against the records they change. A test builds a task through define,
// which runs a builder inside a call and leaves the invocation in state 2, then calls an export by
// handle, and goes back in through inspect to read the task's lists. The builders link real
// source, target, field and value records, so numbering and lookup run over the same structures
// the exports use. A refused call is expected to end its invocation, so the tests start again from
// a fresh define after a refusal. The using aliases give the sections their own suite names over
// one fixture.
constexpr int kSort = 1;
constexpr int kMerge = 2;
constexpr int kCopy = 3;
constexpr int kJoin = 4;

using Builder = std::function<void(TaskDefinition*)>;

// Copies the text into storage from vhgtmps, because the builders receive temporary strings that
// are gone before the task is used. Only text.size() bytes are written: for "A.dat", 6 bytes are
// requested and 5 copied. Each builder therefore stores the length beside the pointer.
char* permanentText(const std::string& text) {
  auto* copy = static_cast<char*>(vhgtmps(static_cast<int64_t>(text.size()) + 1));
  std::memcpy(copy, text.data(), text.size());
  return copy;
}

// ---- task builders ----

InputEntry* fileSource(TaskDefinition* task, const std::string& name, int hidden = 0) {
  InputEntry* entry = nullptr;
  vh_new_file_input(&entry, nullptr);
  // The cast to FileSourcePart is unchecked and fits because vh_new_file_input made the entry. On
  // another kind of entry the same cast would read the wrong record.
  auto* file = static_cast<FileSourcePart*>(static_cast<SourceSpecification*>(entry->sourcePart)->specPart);
  file->name = permanentText(name);
  file->nameLength = static_cast<int32_t>(name.size());
  entry->hiddenFromSetSource = hidden;
  // Linking comes after the name and the hidden flag are set. The tests rely on the list keeping
  // the order of the builder calls.
  vhaddinf_link_input(entry, task);
  return entry;
}

// Makes a database input whose database pointer is left unset, which is what the exports accept as
// a buffer source. Setting databaseSource on the same record turns it into a source with a
// database specification, as ListPositionsCountHiddenEntriesToo checks.
InputEntry* bufferSource(TaskDefinition* task, int hidden = 0) {
  InputEntry* entry = nullptr;
  vh_new_database_input(&entry);
  entry->hiddenFromSetSource = hidden;
  vhaddinf_link_input(entry, task);
  return entry;
}

// Makes a caller input, a different kind from bufferSource. varn_set_source_buffer refuses it with
// message 2274 although nothing here hides it.
InputEntry* callerSource(TaskDefinition* task) {
  InputEntry* entry = nullptr;
  vh_new_caller_input(&entry);
  vhaddinf_link_input(entry, task);
  return entry;
}

OutputEntry* fileTarget(TaskDefinition* task, const std::string& name, int hidden = 0) {
  OutputEntry* entry = nullptr;
  vh_new_file_output(&entry, nullptr);
  auto* file = static_cast<TargetFilePart*>(entry->targetSpecification->specPart);
  file->name = permanentText(name);
  file->nameLength = static_cast<int32_t>(name.size());
  entry->hiddenFromSetTarget = hidden;
  vhaddinf_link_output(entry, task);
  return entry;
}

// Makes the kind of target that a caller's buffer or writer can be bound to. When it is hidden it
// takes no target number, so the visible targets after it move up by one.
OutputEntry* bufferTarget(TaskDefinition* task, int hidden = 0) {
  OutputEntry* entry = nullptr;
  vh_new_procedure_output(&entry);
  entry->hiddenFromSetTarget = hidden;
  vhaddinf_link_output(entry, task);
  return entry;
}

// Enters a field's name in the task's symbol table, as the statement that defines it does.
void defineName(FieldDefinition* field) {
  // The level is passed by address and so needs a variable. The field's name pointer and length
  // must be set before this helper runs, because both are handed to the symbol table here.
  int32_t level = 1;
  vhsymb_define(field->name.length, field->name.data, field, 0, &level);
}

// A named layout field at a byte position with an engine data type.
FieldDefinition* layoutField(TaskDefinition* task, const std::string& name, int32_t dataType) {
  PositionPart* part = nullptr;
  vh_new_positional_position(&part);
  // Position 1 and length 4 are fixed because the tests that use this field look only at its name,
  // its data type and its place in the list.
  part->positional.startPosition = 1;
  part->positional.dataType = dataType;
  part->positional.length = 4;
  // Head and tail are both passed by address, so the same call covers an empty list and one that
  // already has fields.
  FieldDefinition* field = vh_add_layout_field(&task->layoutFields, &task->layoutFieldsTail, part);
  field->name.data = permanentText(name);
  field->name.length = static_cast<int32_t>(name.size());
  defineName(field);
  return field;
}

// A named value whose value is a constant of the given kind (1 text, 3 integer, 5 number text),
// or an expression when constantKind is 0.
FieldDefinition* namedValue(TaskDefinition* task, const std::string& name, int32_t constantKind) {
  FieldDefinition* field = nullptr;
  vh_new_value_field(&field);
  field->name.data = permanentText(name);
  field->name.length = static_cast<int32_t>(name.size());
  auto* value = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
  // Kind 0 gives the value a node instead of a constant, which the setters must refuse with 983.
  // The other kinds decide which setter fits: kind 1 takes text, kind 3 takes a number.
  if (constantKind == 0) {
    ArithmeticNode* node = nullptr;
    vh_new_small_node(&node);
    value->valueKind = 2;  // a two-operand expression
    value->node = node;
  } else {
    ConditionOperand* operand = nullptr;
    vh_new_condition_operand(&operand);
    // The kind is the only thing set on the constant. Its value words stay as
    // vh_new_condition_operand made them, so a test can check no stored value until a setter has
    // run.
    operand->constantKind = constantKind;
    value->valueKind = 1;
    value->node = operand;
  }
  field->value.value = value;
  defineName(field);
  // The first field becomes the head; a later one is hooked behind the current tail. The tail is
  // read only when the head is set, and it is moved to the new field in both cases, so the next
  // call links in the right place.
  if (task->valueFields == nullptr) {
    task->valueFields = field;
  } else {
    task->valueFieldsTail->value.nextValueField = field;
  }
  task->valueFieldsTail = field;
  return field;
}

// A join of two sides, the second holding the given sources; side selected when asked.
void joinOfTwoSides(TaskDefinition* task, bool selectSecond) {
  task->taskType = kJoin;
  JoinSide* first = nullptr;
  JoinSide* second = nullptr;
  vh_new_join_side(&first);
  vh_new_join_side(&second);
  InputEntry* left = fileSource(task, "left.dat");
  // Each side's list is filled by hand with one entry, so head and tail are the same record.
  // Adding a source to the second side must then move its tail and give number 2.
  first->inputs.head = first->inputs.tail = left;
  InputEntry* right = fileSource(task, "right.dat");
  second->inputs.head = second->inputs.tail = right;
  first->next = second;
  task->joinSides = first;
  task->joinSidesTail = second;
  // A null currentJoinSide means that no side is selected. Calls that need a side, such as adding
  // a source or storing an input size, are expected to refuse with 1210.
  task->currentJoinSide = selectSecond ? second : nullptr;
}

std::string fileNameOf(InputEntry* entry) {
  // Valid for file sources only, since the casts are unchecked. A walk over a mixed list must test
  // vhgtityp first, as the source file test does.
  auto* file = static_cast<FileSourcePart*>(static_cast<SourceSpecification*>(entry->sourcePart)->specPart);
  return std::string(file->name, static_cast<size_t>(file->nameLength));
}

std::string fileNameOf(OutputEntry* entry) {
  auto* file = static_cast<TargetFilePart*>(entry->targetSpecification->specPart);
  // The string is built from the stored length because the name is not guaranteed to end in a NUL.
  return std::string(file->name, static_cast<size_t>(file->nameLength));
}

std::vector<KeyDefinition*> keysOf(const TaskDefinition* task) {
  std::vector<KeyDefinition*> keys;
  // Follows the next pointers, so the vector has the keys in list order, which the key tests
  // compare with the order of the calls.
  for (KeyDefinition* key = task->keys; key != nullptr; key = key->next) keys.push_back(key);
  return keys;
}

// ---- fixture ----

class DefinedTask : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }

  // A new invocation in state 2 whose task has the type and what the builder adds.
  int define(int taskType, const Builder& build = {}) {
    int handle = 0;
    CallOutcome outcome = callMapped(
        [&](StateRecord* state) {
          state->state = 2;
          state->task->taskType = taskType;
          // An empty std::function tests false, so define(kSort) gives a bare sort task. The
          // builder runs after the type is set and may replace it, as joinOfTwoSides does.
          if (build) build(state->task);
          task_ = state->task;
        },
        StatePair{0, 7}, &handle);
    EXPECT_EQ(outcome.returned, 0);
    return handle;
  }

  // The task of a live invocation, looked at inside a call on it.
  void inspect(int handle, const Builder& look) {
    // The look runs within the call, while the state record is at hand. A failing ASSERT inside
    // the look returns from the lambda only, so the test that called inspect goes on after it.
    callMapped([&](StateRecord* state) { look(state->task); }, StatePair{0, 7}, &handle);
  }

  TaskDefinition* task_ = nullptr;
};

void expectRefused(int returned, int message, const std::string& what) {
  // The tables hold the engine's message number, while the export reports it plus 1000: message
  // 989 is read back as 1989. The error number belongs to the latest call, so this must run before
  // another export is called.
  EXPECT_EQ(returned, -1) << what;
  EXPECT_EQ(varn_get_error_number(), message + 1000) << what;
}

void expectDone(int returned, const std::string& what) {
  EXPECT_EQ(returned, 0) << what;
  // Both checks are needed because a warning returns 0 and still leaves a number, as the empty
  // work-space directory does with 2928.
  EXPECT_EQ(varn_get_error_number(), 0) << what;
}

// ---- source and target files ----

using FileCalls = DefinedTask;

// File, hidden file, buffer and file sources: the caller numbers A=1, buffer=2, D=3.
void fourSources(TaskDefinition* task) {
  fileSource(task, "A.dat");
  // The hidden entry sits between two visible ones on purpose: a count that forgot to skip it
  // would give the buffer number 3 and D.dat number 4.
  fileSource(task, "B.dat", 1);
  bufferSource(task);
  fileSource(task, "D.dat");
}

TEST_F(FileCalls, SetSourceFileAddressesVisibleFileSourcesOnly) {
  struct Case {
    int number;
    int listIndex;  // the source of the list that takes the name; -1 when refused
  };
  // Number 2 exists but is the buffer, so it is refused just like 4, which is past the end, and
  // like 0 and -1. Number 3 must reach list index 3, because the hidden B.dat at index 1 takes no
  // number.
  const Case cases[] = {{1, 0}, {3, 3}, {2, -1}, {4, -1}, {0, -1}, {-1, -1}};
  for (const Case& c : cases) {
    int handle = define(kSort, fourSources);
    // An array rather than a literal, so that it can be overwritten after the call.
    char name[] = "new.dat";
    int returned = varn_set_source_file(c.number, name, 7, handle);
    std::string what = "source number " + std::to_string(c.number);
    if (c.listIndex < 0) {
      expectRefused(returned, 2273, what);
      // The refusal also ends the invocation, so the handle cannot be used again and there is no
      // task left to inspect.
      EXPECT_FALSE(vhinvocation_is_valid(handle)) << what;
      continue;
    }
    expectDone(returned, what);
    name[0] = 'X';  // the task keeps its own copy
    inspect(handle, [&](TaskDefinition* task) {
      std::vector<std::string> names;
      // The whole list is compared, not just the addressed entry, so a name written to the wrong
      // source fails the test too.
      for (InputEntry* e = task->inputList.head; e != nullptr; e = e->next) {
        names.push_back(vhgtityp(e) == 1 ? fileNameOf(e) : "(buffer)");
      }
      std::vector<std::string> expected = {"A.dat", "B.dat", "(buffer)", "D.dat"};
      expected[c.listIndex] = "new.dat";
      EXPECT_EQ(names, expected) << what;
    });
  }
}

TEST_F(FileCalls, ListPositionsCountHiddenEntriesToo) {
  int handle = define(kSort, [](TaskDefinition* task) {
    fourSources(task);
    fileTarget(task, "hidden.out", 1);
    bufferTarget(task);
  });
  inspect(handle, [](TaskDefinition* task) {
    int expected = 1;
    for (InputEntry* e = task->inputList.head; e != nullptr; e = e->next) {
      // The four inputs get positions 1 to 4 with the hidden B.dat counted as 2, unlike the
      // caller's numbers.
      EXPECT_EQ(vhgetins(task, e), expected++);
    }
    // The visible buffer target is at position 2 because the hidden file target before it counts
    // as well.
    EXPECT_EQ(vhgetops(task, task->outputList.tail), 2);
    // Only a database source has a database specification.
    InputEntry* buffer = vhinput_by_number(task, 2);
    EXPECT_EQ(vhsrc_database_spec(buffer), nullptr);
    EXPECT_EQ(vhsrc_database_spec(task->inputList.head), nullptr);
    InputEntry* database = bufferSource(task);
    int marker = 0;
    auto* other = static_cast<OtherSourcePart*>(
        static_cast<SourceSpecification*>(database->sourcePart)->specPart);
    // Any non-null pointer will do: the test compares only the address, so a local int stands in
    // for a database source.
    other->databaseSource = &marker;
    EXPECT_EQ(vhsrc_database_spec(database), &marker);
  });
}

TEST_F(FileCalls, SetTargetFileAddressesVisibleFileTargetsOnly) {
  struct Case {
    int number;
    int listIndex;
  };
  // Both the hidden file and the hidden buffer are skipped, so one.out is 1 and two.out, at list
  // index 3, is 2. Number 3 is then past the end.
  const Case cases[] = {{1, 0}, {2, 3}, {3, -1}, {0, -1}};
  for (const Case& c : cases) {
    int handle = define(kSort, [](TaskDefinition* task) {
      fileTarget(task, "one.out");
      fileTarget(task, "hidden.out", 1);
      bufferTarget(task, 1);
      fileTarget(task, "two.out");
    });
    int returned = varn_set_target_file(c.number, "new.out", 7, handle);
    std::string what = "target number " + std::to_string(c.number);
    if (c.listIndex < 0) {
      expectRefused(returned, 2272, what);
      continue;
    }
    expectDone(returned, what);
    inspect(handle, [&](TaskDefinition* task) {
      OutputEntry* entry = task->outputList.head;
      // Steps from the head by list index, hidden entries included, to reach the entry that should
      // have the new name.
      for (int i = 0; i < c.listIndex; ++i) entry = entry->next;
      EXPECT_EQ(fileNameOf(entry), "new.out") << what;
    });
  }
}

TEST_F(FileCalls, SetTargetFileRefusesABufferTarget) {
  // The buffer target is visible and does hold number 1, so the refusal comes from its kind and
  // not from the number.
  int handle = define(kSort, [](TaskDefinition* task) { bufferTarget(task); });
  expectRefused(varn_set_target_file(1, "x", 1, handle), 2272, "buffer target");
}

TEST_F(FileCalls, AddedSourceFileGetsTheNextVisibleNumberAndItsName) {
  int handle = define(kSort, [](TaskDefinition* task) {
    InputEntry* model = fileSource(task, "A.dat");
    // A recognisable record length on the first file source shows below that the added entry takes
    // it over.
    model->maxRecordLength = 80;
    fileSource(task, "B.dat", 1);
  });
  int number = 0;
  expectDone(varn_add_source_file("C.dat", 5, &number, handle), "add");
  // A.dat is 1 and the hidden B.dat takes no number, so the new source is 2 although it is third
  // in the list.
  EXPECT_EQ(number, 2);
  inspect(handle, [](TaskDefinition* task) {
    InputEntry* added = task->inputList.tail;
    EXPECT_EQ(fileNameOf(added), "C.dat");
    EXPECT_EQ(added->maxRecordLength, 80);  // modelled on the first file source
    EXPECT_EQ(vhinput_by_number(task, 2), added);
  });
  // The added source is then addressed by its number.
  expectDone(varn_set_source_file(2, "D.dat", 5, handle), "set the added source");
}

TEST_F(FileCalls, AJoinAddsToTheSelectedSideOnly) {
  int handle = define(kJoin, [](TaskDefinition* task) { joinOfTwoSides(task, true); });
  int number = 0;
  expectDone(varn_add_source_file("more.dat", 8, &number, handle), "join side selected");
  // The count covers the selected side only: right.dat is 1 and the new file 2. Had left.dat been
  // counted, the number would be 3.
  EXPECT_EQ(number, 2);
  inspect(handle, [](TaskDefinition* task) {
    EXPECT_EQ(fileNameOf(task->currentJoinSide->inputs.tail), "more.dat");
    EXPECT_EQ(fileNameOf(vhinput_by_number(task, 1)), "right.dat");
  });

  // The same join without a selected side has no list to add to, so the call is refused.
  int unselected = define(kJoin, [](TaskDefinition* task) { joinOfTwoSides(task, false); });
  expectRefused(varn_add_source_file("more.dat", 8, &number, unselected), 1210, "no side");
}

TEST_F(FileCalls, WorkSpaceDirectoriesAreCopiedAndEmptyNamesOnlyWarned) {
  int handle = define(kSort);
  char directory[] = "/tmp/work";
  expectDone(varn_add_work_space_directory(directory, 9, handle), "directory");
  // Changing the caller's array after the call would show in the path checked below if the task
  // had kept the pointer.
  directory[1] = 'X';
  int returned = varn_add_work_space_directory("", 0, handle);  // a warning only
  // The empty name returns 0 and leaves the invocation usable, which lets the same handle be
  // inspected afterwards.
  EXPECT_EQ(returned, 0);
  EXPECT_EQ(varn_get_error_number(), 2928);
  inspect(handle, [](TaskDefinition* task) {
    ASSERT_NE(task->workspaceDirectories, nullptr);
    EXPECT_EQ(std::string(task->workspaceDirectories->path, 9), "/tmp/work");
    // One entry only: the empty name was warned about and not added.
    EXPECT_EQ(task->workspaceDirectories->next, nullptr);
  });
}

// ---- caller buffers ----

using BufferCalls = DefinedTask;

TEST_F(BufferCalls, SourceBufferGoesToTheFirstVisibleBufferSource) {
  InputEntry* expected = nullptr;
  int handle = define(kSort, [&](TaskDefinition* task) {
    fileSource(task, "A.dat");
    bufferSource(task, 1);
    // The builder fills this pointer in through its capture. The record belongs to the task, so
    // the pointer holds while the invocation lives.
    expected = bufferSource(task);
    bufferSource(task);
  });
  char records[] = "0123456789";
  expectDone(varn_set_source_buffer(records, 10, handle), "buffer");
  inspect(handle, [&](TaskDefinition*) {
    CallerSourceSpecification* spec = vhsrc_caller_spec(expected);
    EXPECT_EQ(spec->kind, 1);
    // The specification holds the caller's own address, not a copy, so the caller must keep the
    // records in place for as long as the task may read them.
    EXPECT_EQ(spec->buffer.address, records);
    EXPECT_EQ(spec->buffer.length, 10);
  });
}

TEST_F(BufferCalls, SourceBufferRefusals) {
  struct Case {
    const char* what;
    Builder build;
    int length;
    int message;
  };
  // The first row has a source that would take the buffer, so only the length can cause the
  // refusal. The others have a good length and no visible source of the right kind.
  const Case cases[] = {
      {"negative length", [](TaskDefinition* t) { bufferSource(t); }, -1, 211},
      {"no buffer source", [](TaskDefinition* t) { fileSource(t, "A.dat"); }, 10, 2274},
      {"only a hidden buffer source", [](TaskDefinition* t) { bufferSource(t, 1); }, 10, 2274},
      {"records released by the caller", [](TaskDefinition* t) { callerSource(t); }, 10, 2274},
  };
  char records[] = "0123456789";
  for (const Case& c : cases) {
    int handle = define(kSort, c.build);
    expectRefused(varn_set_source_buffer(records, c.length, handle), c.message, c.what);
  }
}

TEST_F(BufferCalls, TargetBufferKeepsTheLengthVariable) {
  int handle = define(kSort, [](TaskDefinition* task) {
    fileTarget(task, "one.out");
    bufferTarget(task);
  });
  char space[64];
  int length = 64;
  expectDone(varn_set_target_buffer(space, &length, handle), "buffer");
  inspect(handle, [&](TaskDefinition* task) {
    CallerTargetSpecification* spec = vhtgt_caller_spec(task->outputList.tail);
    EXPECT_EQ(spec->kind, 1);
    EXPECT_EQ(spec->buffer.address, space);
    // The capacity is the length variable's value at the call, 64 here, while the variable's
    // address is kept beside it. The variable must therefore stay alive as long as the
    // specification is used.
    EXPECT_EQ(spec->buffer.capacity, 64);
    EXPECT_EQ(spec->buffer.lengthVariable, &length);
  });
}

TEST_F(BufferCalls, TargetBufferRefusals) {
  struct Case {
    const char* what;
    Builder build;
    bool lengthGiven;
    int length;
    int message;
  };
  const Case cases[] = {
      {"no length variable", [](TaskDefinition* t) { bufferTarget(t); }, false, 0, 212},
      {"negative length", [](TaskDefinition* t) { bufferTarget(t); }, true, -5, 212},
      {"no buffer target", [](TaskDefinition* t) { fileTarget(t, "o"); }, true, 64, 2275},
  };
  char space[64];
  for (const Case& c : cases) {
    int handle = define(kSort, c.build);
    int length = c.length;
    // The null pointer stands for a caller who gives no length variable. In the last row the
    // length is good, so the missing buffer target is what gets reported.
    expectRefused(varn_set_target_buffer(space, c.lengthGiven ? &length : nullptr, handle),
                  c.message, c.what);
  }
}

// ---- readers and writers ----

using ReaderCalls = DefinedTask;

char abc[] = "abc";

// The reader must stay the first member: nextChunk is handed a varn_source_reader pointer and
// casts it back to the whole Chunks. Moving the member would make that cast point at the wrong
// bytes.
struct Chunks {
  varn_source_reader reader;
  std::vector<std::string> rest;  // chunks the routine hands out, the last one flagged
  size_t next = 0;
  int calls = 0;
};

void nextChunk(varn_source_reader* reader) {
  auto* chunks = reinterpret_cast<Chunks*>(reader);
  ++chunks->calls;
  // There is no bounds check, so the routine must not be called again once it has flagged the last
  // chunk. The buffer points into rest, which must not change while a chunk is in use.
  const std::string& chunk = chunks->rest[chunks->next++];
  reader->buffer = const_cast<char*>(chunk.data());
  reader->length = static_cast<int>(chunk.size());
  // next has already moved on here. With the chunks "defg" and "h" the first call leaves it at 1
  // and clears the flag, the second at 2, equal to the size, and sets it.
  reader->last = chunks->next == chunks->rest.size() ? 1 : 0;
}

TEST_F(ReaderCalls, ABoundReaderDeliversTheFirstChunkAndThenAsksTheRoutine) {
  InputEntry* source = nullptr;
  int handle = define(kSort, [&](TaskDefinition* task) {
    fileSource(task, "A.dat");
    source = bufferSource(task);
  });
  Chunks chunks{};
  // The structure already holds the first chunk, "abc" with length 3 and not marked last, so the
  // routine is needed only from the second chunk on.
  chunks.reader = {abc, 3, 0, nextChunk};
  chunks.rest = {"defg", "h"};
  expectDone(varn_set_source_reader(2, &chunks.reader, handle), "reader");
  // Binding the reader must not fetch ahead; the routine first runs when a later chunk is asked
  // for.
  EXPECT_EQ(chunks.calls, 0);
  inspect(handle, [&](TaskDefinition*) {
    CallerSourceSpecification* spec = vhsrc_caller_spec(source);
    ASSERT_EQ(spec->kind, 2);
    std::string delivered;
    std::vector<int> answers;
    // The loop asks once more than there are chunks. The answers are 1 for "abc", 1 for "defg", 4
    // for "h", and 4 again without another call to the routine, so its count stays at 2.
    for (int i = 0; i < 4; ++i) {
      const void* chunk = nullptr;
      int32_t length = 0;
      int answer = spec->reader->nextChunk(&chunk, &length);
      answers.push_back(answer);
      // The fourth answer is 4 as well and not 0, so the index is what keeps a repeated last chunk
      // out of the joined text.
      if (answer != 0 && i < 3) delivered.append(static_cast<const char*>(chunk), length);
    }
    EXPECT_EQ(delivered, "abcdefgh");
    EXPECT_EQ(answers, (std::vector<int>{1, 1, 4, 4}));  // the last chunk's answer stays
    EXPECT_EQ(chunks.calls, 2);
  });
}

TEST_F(ReaderCalls, AFirstChunkMarkedLastNeverCallsTheRoutine) {
  InputEntry* source = nullptr;
  int handle = define(kSort, [&](TaskDefinition* task) { source = bufferSource(task); });
  Chunks chunks{};
  // With the last flag set in the structure the caller gives, "abc" is the whole input and rest
  // can stay empty. A call to the routine would index that empty vector.
  chunks.reader = {abc, 3, 1, nextChunk};
  expectDone(varn_set_source_reader(1, &chunks.reader, handle), "reader");
  inspect(handle, [&](TaskDefinition*) {
    SourceReader* reader = vhsrc_caller_spec(source)->reader;
    const void* chunk = nullptr;
    int32_t length = 0;
    EXPECT_EQ(reader->nextChunk(&chunk, &length), 4);
    EXPECT_EQ(std::string(static_cast<const char*>(chunk), length), "abc");
    EXPECT_EQ(reader->nextChunk(&chunk, &length), 4);
    EXPECT_EQ(chunks.calls, 0);
  });
}

// A routine that hands out a chunk with a length but no bytes.
void brokenChunk(varn_source_reader* reader) {
  reader->buffer = nullptr;
  // A positive length with a null buffer is the same fault that is refused with message 1010 when
  // it is already in the structure at the bind.
  reader->length = 5;
  reader->last = 0;
}

TEST_F(ReaderCalls, ABadLaterChunkFailsTheReaderForGood) {
  InputEntry* source = nullptr;
  int handle = define(kSort, [&](TaskDefinition* task) { source = bufferSource(task); });
  varn_source_reader reader{abc, 3, 0, brokenChunk};
  expectDone(varn_set_source_reader(1, &reader, handle), "reader");
  inspect(handle, [&](TaskDefinition*) {
    SourceReader* adapter = vhsrc_caller_spec(source)->reader;
    const void* chunk = nullptr;
    int32_t length = 0;
    // The first chunk is good and is delivered, so the bind itself succeeds and the fault appears
    // only when the routine has run.
    EXPECT_EQ(adapter->nextChunk(&chunk, &length), 1);
    EXPECT_EQ(adapter->nextChunk(&chunk, &length), 0);
    // The adapter gives the plain message number, without the 1000 that varn_get_error_number
    // adds.
    EXPECT_EQ(adapter->errorCode(), 1010);
    reader.buffer = abc;  // a repaired structure does not revive it
    EXPECT_EQ(adapter->nextChunk(&chunk, &length), 0);
  });
}

TEST_F(ReaderCalls, InvalidReadersAndSourcesAreRefusedAtTheCall) {
  struct Case {
    const char* what;
    int number;
    varn_source_reader reader;
    bool nullReader;
    int message;
  };
  // Each of the first four rows spoils one thing in the reader and aims at the good buffer source
  // 1. The last two use a good reader on a source that is a file or does not exist, and both
  // report 1001.
  const Case cases[] = {
      {"no reader", 1, {}, true, 1021},
      {"no routine", 1, {abc, 3, 0, nullptr}, false, 1021},
      {"negative length", 1, {abc, -1, 0, nextChunk}, false, 211},
      {"length without a buffer", 1, {nullptr, 3, 0, nextChunk}, false, 1010},
      {"a file source", 2, {abc, 3, 0, nextChunk}, false, 1001},
      {"no such source", 3, {abc, 3, 0, nextChunk}, false, 1001},
  };
  for (const Case& c : cases) {
    int handle = define(kSort, [](TaskDefinition* task) {
      bufferSource(task);
      fileSource(task, "A.dat");
    });
    // The row is const but the export takes a pointer to a structure it can change, so each call
    // gets a copy.
    varn_source_reader reader = c.reader;
    expectRefused(varn_set_source_reader(c.number, c.nullReader ? nullptr : &reader, handle),
                  c.message, c.what);
  }
}

TEST_F(ReaderCalls, AReaderAndABufferExcludeEachOther) {
  Chunks chunks{};
  chunks.reader = {abc, 3, 1, nextChunk};
  int handle = define(kSort, [](TaskDefinition* task) { bufferSource(task); });
  expectDone(varn_set_source_reader(1, &chunks.reader, handle), "reader first");
  expectRefused(varn_set_source_buffer(abc, 3, handle), 1018, "then a buffer");

  // The refusal above ended the first invocation, so the opposite order starts from a new task.
  // Both orders give message 1018.
  handle = define(kSort, [](TaskDefinition* task) { bufferSource(task); });
  expectDone(varn_set_source_buffer(abc, 3, handle), "buffer first");
  expectRefused(varn_set_source_reader(1, &chunks.reader, handle), 1018, "then a reader");
}

// The binding test needs a routine that is not null; what it answers plays no part there.
int acceptAll(varn_target_writer*, int, int) { return 1; }

TEST_F(ReaderCalls, WritersBindToBufferTargetsOnly) {
  struct Case {
    const char* what;
    int number;
    bool nullWriter;
    bool routine;
    int message;  // 0: bound
  };
  // The file is target 1 and the buffer target 2. A wrong kind and a missing number both give
  // 2270, while a null writer and a null routine both give 1016.
  const Case cases[] = {
      {"bound", 2, false, true, 0},
      {"a file target", 1, false, true, 2270},
      {"no such target", 3, false, true, 2270},
      {"no writer", 2, true, true, 1016},
      {"no routine", 2, false, false, 1016},
  };
  for (const Case& c : cases) {
    OutputEntry* target = nullptr;
    int handle = define(kSort, [&](TaskDefinition* task) {
      fileTarget(task, "one.out");
      target = bufferTarget(task);
    });
    char space[16];
    varn_target_writer writer{space, 16, c.routine ? acceptAll : nullptr};
    int returned = varn_set_target_writer(c.number, c.nullWriter ? nullptr : &writer, handle);
    if (c.message != 0) {
      expectRefused(returned, c.message, c.what);
      continue;
    }
    expectDone(returned, c.what);
    inspect(handle, [&](TaskDefinition*) {
      EXPECT_EQ(vhtgt_caller_spec(target)->kind, 2);
      // The target points at the caller's own structure, so the writer must outlive its use by the
      // task.
      EXPECT_EQ(vhtgt_caller_spec(target)->writer, &writer);
    });
    int length = 16;
    // A writer already bound blocks a buffer on the same target with 1020. Sources use 1018 for
    // the matching clash.
    expectRefused(varn_set_target_buffer(space, &length, handle), 1020, "buffer after writer");
  }
}

// ---- keys ----

using KeyCalls = DefinedTask;

TEST_F(KeyCalls, KeysAreOnlyForSortsAndMerges) {
  // Type 5 stands for a type with no constant above, so the check must accept sorts and merges by
  // name instead of refusing only copies and joins.
  for (int type : {kCopy, kJoin, 5}) {
    int handle = define(type);
    expectRefused(varn_add_positional_key(1, 4, 7, 1, nullptr, 0, handle), 989,
                  "type " + std::to_string(type));
  }
  int handle = define(kMerge);
  expectDone(varn_add_positional_key(1, 4, 7, 1, nullptr, 0, handle), "merge");
}

TEST_F(KeyCalls, PositionalKeysTakeTheEngineTypeOfTheirCode) {
  struct Case {
    int code;
    int length;
    int engineType;  // -1: refused with message
    int storedLength;
    bool settings;  // format settings: byte order or date format
    int message;
  };
  // Pairs of rows mark the limits. Packed decimal is accepted at 16 bytes and refused at 17; a
  // double given length 0 is stored with 8, while an integer given length 0 is refused, having no
  // default.
  const Case cases[] = {
      {7, 10, 0, 10, false, 0},      // character
      {1, 0, 11, 8, false, 0},       // double floating point takes its default length
      {2, 4, 10, 4, false, 0},       // single floating point
      {3, 4, 8, 4, false, 0},        // signed integer
      {4, 4, 8, 4, true, 0},         // big-endian signed integer
      {6, 2, 9, 2, true, 0},         // big-endian unsigned integer
      {16, 5, 1, 5, false, 0},       // unsigned decimal
      {17, 16, 6, 16, false, 0},     // packed decimal at its longest
      {17, 17, -1, 0, false, 113},   // packed decimal one byte too long
      {13, 1, -1, 0, false, 113},    // trailing separate sign needs a digit besides the sign
      {3, 0, -1, 0, false, 113},     // an integer needs a length
      {8, 24, 15, 24, true, 0},      // the standard date-time format
      {0, 4, -1, 0, false, 997},     // no such code and no user format
      {1001, 4, -1, 0, false, 997},  // no user format registered
  };
  for (const Case& c : cases) {
    int handle = define(kSort);
    std::string what = "code " + std::to_string(c.code) + " length " + std::to_string(c.length);
    int returned = varn_add_positional_key(12, c.length, c.code, 2, nullptr, 0, handle);
    if (c.engineType < 0) {
      expectRefused(returned, c.message, what);
      continue;
    }
    expectDone(returned, what);
    inspect(handle, [&](TaskDefinition* task) {
      ASSERT_EQ(keysOf(task).size(), 1u) << what;
      KeyDefinition* key = task->keys;
      EXPECT_EQ(key->order, 2) << what;
      auto* field = static_cast<FieldDefinition*>(key->field);
      // The key call makes its own layout field and appends it, so the key's field must be the
      // tail of the task's list.
      EXPECT_EQ(field, task->layoutFieldsTail) << what;
      const PositionPart* part = field->layout.positionPart;
      EXPECT_EQ(part->subKind, 1) << what;
      EXPECT_EQ(part->positional.startPosition, 12) << what;
      EXPECT_EQ(part->positional.dataType, c.engineType) << what;
      EXPECT_EQ(part->positional.length, c.storedLength) << what;
      EXPECT_EQ(part->positional.formatSettings != nullptr, c.settings) << what;
      // The date-time row is left out because its settings are not a single integer. For the
      // big-endian codes the settings start with an int32 of 1.
      if (c.settings && c.engineType != 15) {
        EXPECT_EQ(*static_cast<int32_t*>(part->positional.formatSettings), 1) << what;
      }
    });
  }
}

TEST_F(KeyCalls, DirectionAndCollatingSequenceChecks) {
  struct Case {
    const char* what;
    int code;
    int direction;
    const char* sequence;
    int sequenceLength;
    int message;  // 0: accepted
  };
  // The last row has two faults, direction 9 and length -1. Its 995 instead of 992 fixes the order
  // of the checks, so swapping them would change the number a caller sees.
  const Case cases[] = {
      {"ascending", 7, 1, nullptr, 0, 0},
      {"descending with EBCDIC", 7, 2, "EBCDIC", 6, 0},
      {"direction 0", 7, 0, nullptr, 0, 992},
      {"direction 3", 7, 3, nullptr, 0, 992},
      {"negative sequence length", 7, 1, "EBCDIC", -1, 995},
      {"sequence on an integer", 3, 1, "EBCDIC", 6, 994},
      {"sequence checked before direction", 7, 9, "EBCDIC", -1, 995},
  };
  for (const Case& c : cases) {
    int handle = define(kSort);
    int returned =
        varn_add_positional_key(1, 4, c.code, c.direction, c.sequence, c.sequenceLength, handle);
    if (c.message != 0) {
      expectRefused(returned, c.message, c.what);
      continue;
    }
    expectDone(returned, c.what);
    inspect(handle, [&](TaskDefinition* task) {
      auto* field = static_cast<FieldDefinition*>(task->keys->field);
      // EBCDIC is stored as collation number 2, and a key without a sequence keeps 0.
      EXPECT_EQ(field->layout.positionPart->positional.collationNumber,
                c.sequence != nullptr ? 2 : 0)
          << c.what;
    });
  }
}

// Key positions and field numbers count from 1, as in a field statement: a caller's 0 or
// negative value is refused at the call instead of addressing bytes before the record.
TEST_F(KeyCalls, PositionsAndFieldNumbersStartAtOne) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing.
    int (*call)(int handle);
    int message;  // 0: accepted
  };
  // The first accepted value and the first refused one stand side by side: 1 passes and 0 fails. A
  // bad position gives 128 and a bad field number 503, so the two key calls stay distinguishable.
  const Case cases[] = {
      {"position 1", [](int h) { return varn_add_positional_key(1, 4, 7, 1, nullptr, 0, h); }, 0},
      {"position 0", [](int h) { return varn_add_positional_key(0, 4, 7, 1, nullptr, 0, h); }, 128},
      {"negative position",
       [](int h) { return varn_add_positional_key(-5, 4, 7, 1, nullptr, 0, h); }, 128},
      {"field 1", [](int h) { return varn_add_delimited_key(1, 7, 1, nullptr, 0, h); }, 0},
      {"field 0", [](int h) { return varn_add_delimited_key(0, 7, 1, nullptr, 0, h); }, 503},
      {"negative field", [](int h) { return varn_add_delimited_key(-1, 7, 1, nullptr, 0, h); },
       503},
  };
  for (const Case& c : cases) {
    int handle = define(kSort);
    int returned = c.call(handle);
    if (c.message != 0) {
      expectRefused(returned, c.message, c.what);
      continue;
    }
    expectDone(returned, c.what);
  }
}

TEST_F(KeyCalls, KeysAndTheirFieldsKeepTheCallOrder) {
  FieldDefinition* amount = nullptr;
  // Type 8 is the engine type of a signed integer. The field exists before any key call, so it
  // must stay at the head of the layout list.
  int handle = define(kSort, [&](TaskDefinition* task) { amount = layoutField(task, "AMOUNT", 8); });
  expectDone(varn_add_positional_key(1, 4, 7, 1, nullptr, 0, handle), "positional");
  expectDone(varn_add_delimited_key(3, 16, 2, nullptr, 0, handle), "delimited");
  // The lower-case name must find AMOUNT, and the key then refers to that existing field instead
  // of adding one.
  expectDone(varn_add_key("amount", 6, 1, nullptr, 0, handle), "named, any case");
  inspect(handle, [&](TaskDefinition* task) {
    std::vector<KeyDefinition*> keys = keysOf(task);
    ASSERT_EQ(keys.size(), 3u);
    auto* positional = static_cast<FieldDefinition*>(keys[0]->field);
    auto* delimited = static_cast<FieldDefinition*>(keys[1]->field);
    // The layout list runs AMOUNT, positional, delimited, while the keys run positional,
    // delimited, AMOUNT. Each list follows its own order of creation.
    EXPECT_EQ(positional->layout.nextLayoutField, delimited);
    EXPECT_EQ(task->layoutFields, amount);
    EXPECT_EQ(amount->layout.nextLayoutField, positional);
    EXPECT_EQ(delimited->layout.positionPart->subKind, 2);
    EXPECT_EQ(delimited->layout.positionPart->delimited.startField, 3);
    // Type code 16 becomes engine type 1 here, as it does for a positional key.
    EXPECT_EQ(delimited->layout.positionPart->delimited.dataType, 1);
    EXPECT_EQ(keys[2]->field, amount);
    EXPECT_EQ(keys[2]->order, 1);
    for (KeyDefinition* key : keys) EXPECT_EQ(key->fieldReferenceKind, 1);
  });
}

TEST_F(KeyCalls, NamedKeysNeedAFieldOfTheTask) {
  struct Case {
    const char* what;
    const char* name;
    int length;
    const char* sequence;
    int sequenceLength;
    int message;
  };
  // An empty name is a failed lookup and gives 980, while a negative length is a bad argument and
  // gives 981. The prefix row makes sure that the full length of the name is compared.
  const Case cases[] = {
      {"unknown name", "PRICE", 5, nullptr, 0, 980},
      {"prefix of a name", "AMOUN", 5, nullptr, 0, 980},
      {"empty name", "", 0, nullptr, 0, 980},
      {"negative name length", "AMOUNT", -1, nullptr, 0, 981},
      {"sequence on a numeric field", "AMOUNT", 6, "ASCII", 5, 994},
  };
  for (const Case& c : cases) {
    int handle = define(kSort, [](TaskDefinition* task) { layoutField(task, "AMOUNT", 8); });
    expectRefused(varn_add_key(c.name, c.length, 1, c.sequence, c.sequenceLength, handle),
                  c.message, c.what);
  }
}

TEST_F(KeyCalls, RegisteredDateTimeFormatsServeAsKeyTypes) {
  int handle = define(kSort);
  int first = 0;
  int second = 0;
  expectDone(varn_add_datetime_format("YEAR-MM0-DD0", 12, &first, handle), "first format");
  expectDone(varn_add_datetime_format("HH0:MI0", 7, &second, handle), "second format");
  EXPECT_EQ(first, 1001);
  EXPECT_EQ(second, 1002);
  // The number returned for a format is used directly as a type code. The first format gets 1001
  // and each further one the next number, so 1003 below is unknown in this task.
  expectDone(varn_add_positional_key(1, 7, second, 1, nullptr, 0, handle), "key of the second");
  inspect(handle, [](TaskDefinition* task) {
    auto* field = static_cast<FieldDefinition*>(task->keys->field);
    EXPECT_EQ(field->layout.positionPart->positional.dataType, 15);
    EXPECT_NE(field->layout.positionPart->positional.formatSettings, nullptr);
  });
  expectRefused(varn_add_positional_key(1, 7, 1003, 1, nullptr, 0, handle), 997, "not registered");
  int id = 0;
  // The refusal just above ended the invocation, so the empty mask is tried on a task of its own.
  expectRefused(varn_add_datetime_format("", 0, &id, define(kSort)), 1059, "empty mask");
}

// ---- named values ----

using ValueCalls = DefinedTask;

TEST_F(ValueCalls, NumericValuesBecomeIntegersOrExactDoubles) {
  struct Case {
    double value;
    int constantKind;  // 3 an integer, 6 a double (type 11, 8 bytes)
    bool negated;
    double stored;     // the magnitude kept
  };
  // The magnitude decides the kind. 2147483647 still fits a signed 32-bit integer; -2147483648 has
  // the magnitude 2147483648, which does not, so it is kept as a double under a negation.
  const Case cases[] = {
      {42.0, 3, false, 42},
      {-5.0, 3, true, 5},
      {0.0, 3, false, 0},
      {2147483647.0, 3, false, 2147483647.0},
      {-2147483648.0, 6, true, 2147483648.0},
      {2147483648.0, 6, false, 2147483648.0},
      {2.5, 6, false, 2.5},
      {-0.125, 6, true, 0.125},
      {1234567.8901234567, 6, false, 1234567.8901234567},  // more digits than "%.15E" keeps
  };
  for (const Case& c : cases) {
    FieldDefinition* named = nullptr;
    int handle = define(kSort, [&](TaskDefinition* task) { named = namedValue(task, "LIMIT", 3); });
    std::string what = std::to_string(c.value);
    expectDone(varn_set_numeric_value("limit", 5, handle, c.value), what);
    inspect(handle, [&](TaskDefinition*) {
      ValueSpec* value = named->value.value;
      // A negative number is stored as a one-operand node with op 5 over its magnitude: -5.0
      // becomes the negation of the integer 5. The check steps down to that operand and then
      // treats both signs alike.
      if (c.negated) {
        ASSERT_EQ(value->valueKind, 2) << what;
        auto* node = static_cast<ArithmeticNode*>(value->node);
        EXPECT_EQ(node->nodeArity, 1) << what;
        EXPECT_EQ(node->op, 5) << what;
        value = node->left;
      }
      ASSERT_EQ(value->valueKind, 1) << what;
      auto* constant = static_cast<ConditionOperand*>(value->node);
      ASSERT_EQ(constant->constantKind, c.constantKind) << what;
      if (c.constantKind == 3) {
        EXPECT_EQ(static_cast<double>(constant->valueWords[0]), c.stored) << what;
      } else {
        // For a double the words hold the engine type 11, the length 8 and the address of the
        // value, so the number itself is read through the third word.
        EXPECT_EQ(constant->valueWords[0], 11u) << what;
        EXPECT_EQ(constant->valueWords[1], 8u) << what;
        double kept = 0;
        std::memcpy(&kept, reinterpret_cast<const void*>(constant->valueWords[2]), 8);
        // Compared for exact equality, since a value that went through a shortened decimal text
        // would differ in its last bits.
        EXPECT_EQ(kept, c.stored) << what;
      }
    });
  }
}

TEST_F(ValueCalls, ANegatedValueCanBeSetAgain) {
  int handle = define(kSort, [](TaskDefinition* task) { namedValue(task, "LIMIT", 3); });
  // After this call the value is of kind 2, the same kind as the SUM expression that is refused
  // with 983. The next two calls must still succeed, so a negation made by the setter has to be
  // told apart from a real expression.
  expectDone(varn_set_numeric_value("LIMIT", 5, handle, -7.0), "first");
  expectDone(varn_set_numeric_value("LIMIT", 5, handle, 1.5), "second, on the negation's operand");
  expectDone(varn_set_numeric_value("LIMIT", 5, handle, 3.0), "third, over a double");
}

TEST_F(ValueCalls, TextValuesAreCopied) {
  FieldDefinition* named = nullptr;
  int handle = define(kSort, [&](TaskDefinition* task) { named = namedValue(task, "CITY", 1); });
  char text[] = "Lisbon";
  expectDone(varn_set_text_value("CITY", 4, text, 6, handle), "text");
  text[0] = 'X';
  inspect(handle, [&](TaskDefinition*) {
    auto* constant = static_cast<ConditionOperand*>(named->value.value->node);
    // For text the first word is the address and the second the length. Overwriting the caller's
    // array above shows that the address is of a copy.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(constant->valueWords[0]),
                          constant->valueWords[1]),
              "Lisbon");
  });
}

TEST_F(ValueCalls, ValueRefusals) {
  struct Case {
    const char* what;
    bool numeric;
    const char* name;
    int textLength;
    int message;
  };
  const Case cases[] = {
      {"numeric on a text constant", true, "CITY", 0, 982},
      {"numeric on a name not in the task", true, "NOSUCH", 0, 980},
      {"numeric on a layout field", true, "AMOUNT", 0, 980},
      {"numeric on an expression", true, "SUM", 0, 983},
      {"text on a numeric constant", false, "LIMIT", 3, 979},
      {"text on an expression", false, "SUM", 3, 983},
      {"negative text length", false, "CITY", -1, 984},
      {"text longer than a character field", false, "CITY", 65536, 984},
  };
  // Holds 65536 characters so that the longest row has as many bytes behind its pointer as its
  // length claims.
  static const std::string longText(65536, 'x');
  for (const Case& c : cases) {
    int handle = define(kSort, [](TaskDefinition* task) {
      namedValue(task, "CITY", 1);
      namedValue(task, "LIMIT", 3);
      namedValue(task, "SUM", 0);
      layoutField(task, "AMOUNT", 8);
    });
    int length = static_cast<int>(std::strlen(c.name));
    int returned = c.numeric ? varn_set_numeric_value(c.name, length, handle, 1.0)
                             : varn_set_text_value(c.name, length, longText.data(),
                                                   c.textLength, handle);
    expectRefused(returned, c.message, c.what);
    // Message 984 is about the text's length, so it is left out here. The other messages must
    // quote the name, for example "SUM" in double quotes, so the caller can see which value was
    // meant.
    if (c.message != 984) {
      char text[1024];
      int textLength = sizeof text;
      varn_get_error_message(text, &textLength);
      EXPECT_NE(std::string(text).find(std::string("\"") + c.name + "\""), std::string::npos)
          << c.what << ": " << text;
    }
  }
}

// ---- input sizes ----

using SizeCalls = DefinedTask;

TEST_F(SizeCalls, SizesAreStoredWithTheirKind) {
  struct Case {
    bool records;
    double value;
    double stored;  // 0: refused with 242
  };
  // A size of 0 is accepted and stored as 1.0. No accepted row stores 0, which is what lets 0.0 in
  // the stored column mark a refusal. Even -0.5 is refused, so the sign is tested before any
  // rounding.
  const Case cases[] = {
      {true, 0.0, 1.0},    {true, 1000.0, 1000.0}, {false, 0.0, 1.0}, {false, 1e12, 1e12},
      {false, -3.0, 0.0},  {true, -0.5, 0.0},
  };
  for (const Case& c : cases) {
    int handle = define(kSort, [](TaskDefinition* task) { fileSource(task, "A.dat"); });
    std::string what = (c.records ? "records " : "bytes ") + std::to_string(c.value);
    int returned = c.records ? varn_set_input_record_count(handle, c.value)
                             : varn_set_input_data_bytes(handle, c.value);
    if (c.stored == 0.0) {
      expectRefused(returned, 242, what);
      continue;
    }
    expectDone(returned, what);
    inspect(handle, [&](TaskDefinition* task) {
      EXPECT_EQ(task->inputList.dataSize, c.stored) << what;
      // The unit is stored next to the size: 2 for records and 0 for bytes. Without it the two
      // calls would leave the same record for the same number.
      EXPECT_EQ(task->inputList.dataSizeUnit, c.records ? 2 : 0) << what;
    });
  }
}

TEST_F(SizeCalls, AJoinStoresTheSizeOnItsSelectedSide) {
  int handle = define(kJoin, [](TaskDefinition* task) { joinOfTwoSides(task, true); });
  expectDone(varn_set_input_record_count(handle, 500.0), "selected side");
  inspect(handle, [](TaskDefinition* task) {
    EXPECT_EQ(task->currentJoinSide->inputs.dataSize, 500.0);
    // Neither the other side nor the task's own input list may change, so a size written to the
    // wrong list is caught.
    EXPECT_EQ(task->joinSides->inputs.dataSize, 0.0);
    EXPECT_EQ(task->inputList.dataSize, 0.0);
  });
  int unselected = define(kJoin, [](TaskDefinition* task) { joinOfTwoSides(task, false); });
  expectRefused(varn_set_input_data_bytes(unselected, 10.0), 1210, "no side selected");
}

// ---- the state pair ----

TEST(SetterStates, EveryCallNeedsADefinedTask) {
  using Call = std::function<int(int)>;
  int number = 0;
  const std::vector<std::pair<const char*, Call>> calls = {
      {"varn_add_source_file", [&](int h) { return varn_add_source_file("a", 1, &number, h); }},
      {"varn_set_target_buffer", [&](int h) { return varn_set_target_buffer(nullptr, nullptr, h); }},
      {"varn_set_input_record_count", [&](int h) { return varn_set_input_record_count(h, 1.0); }},
      {"varn_add_key", [&](int h) { return varn_add_key("A", 1, 1, nullptr, 0, h); }},
  };
  for (const auto& [name, call] : calls) {
    // Values below and above 2 are tried, so a check that accepted every state from 2 upwards
    // would fail at 3 and 7.
    for (int state : {0, 1, 3, 7}) {
      int handle = 0;
      setState(state, &handle);
      expectRefused(call(handle), 389, std::string(name) + " in state " + std::to_string(state));
    }
  }
  // This is a plain TEST without the fixture, so no TearDown ends the invocations that setState
  // made.
  endAllInvocations();
}

// ---- missing texts ----

using MissingTexts = DefinedTask;

// A text the caller gives as a null pointer with a positive length is the caller's fault: each
// call refuses it with the number of its length parameter and never reads through the pointer.
TEST_F(MissingTexts, ANullTextWithALengthIsRefusedWithTheCallsNumber) {
  struct Case {
    const char* what;
    std::function<int(int)> call;
    int message;
  };
  int number = 0;
  const Case cases[] = {
      {"source file name", [&](int h) { return varn_add_source_file(nullptr, 5, &number, h); },
       2273},
      {"set source file", [](int h) { return varn_set_source_file(1, nullptr, 5, h); }, 2273},
      {"set target file", [](int h) { return varn_set_target_file(1, nullptr, 5, h); }, 2272},
      {"key field name", [](int h) { return varn_add_key(nullptr, 4, 1, nullptr, 0, h); }, 981},
      {"key sequence name",
       [](int h) { return varn_add_positional_key(1, 4, 7, 1, nullptr, 6, h); }, 995},
      {"delimited key sequence name",
       [](int h) { return varn_add_delimited_key(1, 7, 1, nullptr, 6, h); }, 995},
      {"date-time format", [&](int h) { return varn_add_datetime_format(nullptr, 8, &number, h); },
       1059},
      {"text value name", [](int h) { return varn_set_text_value(nullptr, 4, "t", 1, h); }, 981},
      {"text value text", [](int h) { return varn_set_text_value("CITY", 4, nullptr, 3, h); },
       984},
      {"numeric value name", [](int h) { return varn_set_numeric_value(nullptr, 5, h, 1.0); },
       981},
  };
  for (const Case& c : cases) {
    // The task holds a source, a target and a named value that the calls could address, so the
    // refusal comes from the null text and not from a missing entry.
    int handle = define(kSort, [](TaskDefinition* task) {
      fileSource(task, "one.in");
      fileTarget(task, "one.out");
      namedValue(task, "CITY", 1);
    });
    expectRefused(c.call(handle), c.message, c.what);
  }
}

// A file name that is empty, missing, or has a NUL inside its stated length names no file the
// caller could mean: the source and target calls refuse it with their number, and a work-space
// name of that kind is warned about and not added, as an empty one is.
TEST_F(MissingTexts, EmptyNamesAndNamesWithANulAreRefused) {
  // The stated length of 14 is 7 for "new.dat", 1 for the NUL and 6 for "hidden". With length 7
  // the same pointer would give a usable name, so the length passed is what makes it wrong.
  static const char kHidden[] = "new.dat\0hidden";  // 14 characters, a NUL at 7
  struct Case {
    const char* what;
    std::function<int(int)> call;
    int message;
  };
  int number = 0;
  const Case cases[] = {
      {"add source, no name", [&](int h) { return varn_add_source_file(nullptr, 0, &number, h); },
       2273},
      {"add source, empty", [&](int h) { return varn_add_source_file("", 0, &number, h); }, 2273},
      {"add source, NUL inside",
       [&](int h) { return varn_add_source_file(kHidden, 14, &number, h); }, 2273},
      {"set source, no name", [](int h) { return varn_set_source_file(1, nullptr, 0, h); }, 2273},
      {"set source, negative", [](int h) { return varn_set_source_file(1, "a", -1, h); }, 2273},
      {"set source, NUL inside",
       [](int h) { return varn_set_source_file(1, kHidden, 14, h); }, 2273},
      {"set target, no name", [](int h) { return varn_set_target_file(1, nullptr, 0, h); }, 2272},
      {"set target, empty", [](int h) { return varn_set_target_file(1, "", 0, h); }, 2272},
      {"set target, NUL inside",
       [](int h) { return varn_set_target_file(1, kHidden, 14, h); }, 2272},
  };
  for (const Case& c : cases) {
    // Source 1 and target 1 both exist as files, so the numbers in the table are valid and only
    // the name can be at fault.
    int handle = define(kSort, [](TaskDefinition* task) {
      fileSource(task, "one.in");
      fileTarget(task, "one.out");
    });
    expectRefused(c.call(handle), c.message, c.what);
  }

  // One invocation serves all five names, since a warning does not end it. The name with a NUL is
  // 7 bytes long: "/tmp", the NUL and "/x".
  int handle = define(kSort);
  for (auto [name, length] : {std::pair<const char*, int>{nullptr, 5}, {nullptr, 0}, {"", 0},
                              {"/tmp\0/x", 7}, {"/tmp", -3}}) {
    EXPECT_EQ(varn_add_work_space_directory(name, length, handle), 0) << length;
    EXPECT_EQ(varn_get_error_number(), 2928) << length;
  }
  // The list must still be empty after all five calls, which also rules out adding the part of a
  // name before its NUL.
  inspect(handle, [](TaskDefinition* task) { EXPECT_EQ(task->workspaceDirectories, nullptr); });
}

}  // namespace TALVANE_UNITY_ID
