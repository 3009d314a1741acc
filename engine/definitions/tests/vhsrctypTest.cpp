// Source and target types, record lengths, data-type names, record formats, special keys and
// the run's source and target descriptions.
#include <string>

#include "engine/api/InvocationContext.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/definitions/vhfinst.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/definitions/vhsrecfm.h"
#include "engine/records/EngineFile.h"

namespace {

// Buffer and Database are built by the same allocator and differ only in whether databaseSource is
// set, so they need separate names here.
enum class Source { File, Buffer, Database, Caller };

// Answers a new, unlinked entry. The caller links it to a task or sets its next pointer where a
// list is needed.
InputEntry* makeSource(Source kind) {
  InputEntry* entry = nullptr;
  switch (kind) {
    case Source::File: vh_new_file_input(&entry, nullptr); break;
    case Source::Buffer: vh_new_database_input(&entry); break;
    case Source::Database: {
      vh_new_database_input(&entry);
      auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
      // Static because the entry keeps this address after the function returns. Its value doesn't
      // matter: a non-null databaseSource alone turns type 2 into type 8.
      static int table = 0;
      static_cast<OtherSourcePart*>(spec->specPart)->databaseSource = &table;
      break;
    }
    case Source::Caller: vh_new_caller_input(&entry); break;
  }
  return entry;
}

}  // namespace

using SourceTypes = DefinitionsTest;

// Each kind has a bit of its own (1 file, 2 buffer, 4 caller, 8 database), so the types of a whole
// list can be combined with OR into one number.
TEST_F(SourceTypes, EachKindOfSourceAndTargetHasItsBit) {
  EXPECT_EQ(vhgtityp(nullptr), 0);
  EXPECT_EQ(vhgtityp(makeSource(Source::File)), 1);
  EXPECT_EQ(vhgtityp(makeSource(Source::Buffer)), 2);
  EXPECT_EQ(vhgtityp(makeSource(Source::Caller)), 4);
  EXPECT_EQ(vhgtityp(makeSource(Source::Database)), 8);

  OutputEntry *file = nullptr, *buffer = nullptr, *database = nullptr, *caller = nullptr;
  vh_new_file_output(&file, nullptr);
  vh_new_procedure_output(&buffer);
  vh_new_procedure_output(&database);
  vh_new_caller_output(&caller);
  int table = 0;
  // Both procedure outputs start out alike; setting databaseTarget moves this one from type 2 to
  // type 8, as databaseSource does for inputs.
  static_cast<TargetBufferPart*>(database->targetSpecification->specPart)->databaseTarget = &table;
  EXPECT_EQ(vhgtotyp(nullptr), 0);
  EXPECT_EQ(vhgtotyp(file), 1);
  EXPECT_EQ(vhgtotyp(buffer), 2);
  EXPECT_EQ(vhgtotyp(caller), 4);
  EXPECT_EQ(vhgtotyp(database), 8);

  EXPECT_EQ(vhgtotyp_all(&task_->outputList), 0);
  vhaddinf_link_output(file, task_);
  vhaddinf_link_output(database, task_);
  // File 1 and database 8 combine to 9, while the count is simply the number of linked entries, 2.
  EXPECT_EQ(vhgtotyp_all(&task_->outputList), 9);
  EXPECT_EQ(vh_count_outputs(task_), 2);
  EXPECT_EQ(vh_count_outputs(nullptr), 0);
}

// The three linked inputs give 1 + 2 + 4 = 7. The segment shares those entries but ends at the
// buffer, whose next pointer still leads to the caller entry; the walk must stop at tail and
// answer 1 + 2 = 3.
TEST_F(SourceTypes, ListTypesStopAtTheSegmentsTail) {
  EXPECT_EQ(vhgtityp_all(&task_->inputList), 0);
  InputEntry* file = makeSource(Source::File);
  InputEntry* buffer = makeSource(Source::Buffer);
  InputEntry* caller = makeSource(Source::Caller);
  vhaddinf_link_input(file, task_);
  vhaddinf_link_input(buffer, task_);
  vhaddinf_link_input(caller, task_);
  EXPECT_EQ(vhgtityp_all(&task_->inputList), 7);
  InputList segment{};
  segment.head = file;
  segment.tail = buffer;
  EXPECT_EQ(vhgtityp_all(&segment), 3);
}

// The kept form looks at the entries appended since the last look only, and starts afresh for
// another list or a list whose head changed; its answers are those of the full walk.
TEST_F(SourceTypes, KeptListTypesGoOnFromTheEntryLookedAtLast) {
  // A zeroed record means nothing has been looked at yet, so the first call on the empty list
  // answers 0 and later calls add to it.
  ListTypesKept kept{};
  EXPECT_EQ(vh_source_types_kept(&task_->inputList, &kept), 0);
  InputEntry* file = makeSource(Source::File);
  vhaddinf_link_input(file, task_);
  EXPECT_EQ(vh_source_types_kept(&task_->inputList, &kept), 1);
  EXPECT_EQ(kept.last, file);
  // Changes the file entry's type to 4 behind the kept record's back. The kept answer stays 1 + 2
  // = 3, which proves the entry was skipped, while the full walk now gives 4 + 2 = 6.
  file->sourceKind = 1;  // an entry already looked at is not looked at again
  vhaddinf_link_input(makeSource(Source::Buffer), task_);
  EXPECT_EQ(vh_source_types_kept(&task_->inputList, &kept), 3);
  EXPECT_EQ(vhgtityp_all(&task_->inputList), 6);

  InputList other{};
  InputEntry* caller = makeSource(Source::Caller);
  other.head = other.tail = caller;
  // A list at another address discards the kept 3, so only the caller's 4 is answered.
  EXPECT_EQ(vh_source_types_kept(&other, &kept), 4);
  // Same list object, new head: the record must start over here too, giving 8 rather than 4 + 8 =
  // 12.
  other.head = other.tail = makeSource(Source::Database);
  EXPECT_EQ(vh_source_types_kept(&other, &kept), 8);

  ListTypesKept targets{};
  OutputEntry *first = nullptr, *second = nullptr;
  vh_new_file_output(&first, nullptr);
  vh_new_caller_output(&second);
  vhaddinf_link_output(first, task_);
  // Targets follow the same scheme: 1 after the file output, then 1 + 4 = 5 once the caller output
  // is appended, which equals the full walk.
  EXPECT_EQ(vh_target_types_kept(&task_->outputList, &targets), 1);
  vhaddinf_link_output(second, task_);
  EXPECT_EQ(vh_target_types_kept(&task_->outputList, &targets), 5);
  EXPECT_EQ(vhgtotyp_all(&task_->outputList), 5);
}

// The answer is the largest length known along the chain of next pointers, or 65535 when no entry
// supplies one, as for a null list or a lone unopened file.
TEST_F(SourceTypes, LongestRecordLengthByKindOfSource) {
  InputEntry* file = makeSource(Source::File);
  InputEntry* buffer = makeSource(Source::Buffer);
  file->next = buffer;
  buffer->maxRecordLength = 300;
  file->maxRecordLength = 9999;  // a file's length comes from its open engine file
  EXPECT_EQ(vhgtmxrl(file), 300);
  FileDefinition open{};
  open.kind = 11;
  open.maxRecordLength = 4000;
  static_cast<FileSourcePart*>(static_cast<SourceSpecification*>(file->sourcePart)->specPart)
      ->engineFile = &open;
  // With the engine file attached the file supplies 4000, which beats the buffer's 300; the 9999
  // in the entry itself is still ignored.
  EXPECT_EQ(vhgtmxrl(file), 4000);
  EXPECT_EQ(vhgtmxrl(makeSource(Source::File)), 65535);
  EXPECT_EQ(vhgtmxrl(nullptr), 65535);
}

TEST_F(SourceTypes, SourceWithoutFileUntilOpened) {
  // The answer is 0 for a file source whose engineFile is null. It becomes 1 once engineFile is
  // set, and is 1 for caller and buffer sources, which have no such pointer.
  InputEntry* file = makeSource(Source::File);
  EXPECT_EQ(vh_source_has_no_file(file), 0);
  FileDefinition open{};
  open.kind = 11;
  static_cast<FileSourcePart*>(static_cast<SourceSpecification*>(file->sourcePart)->specPart)
      ->engineFile = &open;
  EXPECT_EQ(vh_source_has_no_file(file), 1);
  EXPECT_EQ(vh_source_has_no_file(makeSource(Source::Caller)), 1);
  EXPECT_EQ(vh_source_has_no_file(makeSource(Source::Buffer)), 1);
}

// The name depends on more than the code: conversion settings add "altzoned" to codes 3 and 5 but
// not to 7, and a COMP-3 record whose fourth number is 0 turns code 6 into "unsigned COMP-3".
TEST_F(SourceTypes, DataTypeNamesForMessages) {
  struct Case {
    int32_t code;
    bool comp3Record;
    bool numberOptions;
    const char* name;
  };
  const Case cases[] = {
      {0, false, false, "character"},
      {3, false, false, "leading embedded sign"},
      {3, false, true, "leading embedded sign altzoned"},
      {5, false, true, "trailing embedded sign altzoned"},
      {6, false, false, "packed decimal"},
      {6, true, false, "unsigned COMP-3"},
      {7, false, true, "trailing embedded sign"},
      {11, false, false, "floating point"},
      {12, false, false, "undefined"},
      {22, false, false, "scientific notation"},
  };
  int32_t unsignedPacked[4] = {0, 0, 0, 0};
  int32_t signedPacked[4] = {0, 0, 0, 1};
  int settings = 0;
  for (const Case& c : cases) {
    // The presence of settings is what counts here; the int behind the pointer only provides an
    // address.
    vhctx()->conversionSettings = c.numberOptions ? &settings : nullptr;
    const char* name = nullptr;
    int32_t length = 0;
    vh_data_type_name(c.code, c.comp3Record ? unsignedPacked : nullptr, &name, &length);
    EXPECT_EQ(std::string(name, static_cast<size_t>(length)), c.name) << c.code;
  }
  const char* name = nullptr;
  int32_t length = 0;
  // The fourth number is 1 here, so code 6 keeps its ordinary name, just as it does when no COMP-3
  // record is passed.
  vh_data_type_name(6, signedPacked, &name, &length);
  EXPECT_EQ(std::string(name), "packed decimal");
  // The pointer refers to a local variable, so it must be cleared before the test returns and the
  // context outlives it.
  vhctx()->conversionSettings = nullptr;
}

using RecordFormats = DefinitionsTest;

// Any stream that has a terminator gets format 5, whether it comes from a keyword or a custom
// text. A stream text of null gives format 4 and stores no terminator, and a plain code is stored
// as the format unchanged.
TEST_F(RecordFormats, TerminatorKeywordsCustomStreamsAndCodes) {
  struct Case {
    const char* name;
    int valueKind;
    intptr_t value;
    uint32_t format;
    const char* terminator;  // null: none stored
  };
  // Static storage keeps the text valid for as long as its address, passed below as an integer,
  // may be held by a terminator.
  static ByteText custom{3, "END", 1, nullptr, 0};
  const Case cases[] = {
      {"STREAM CR", kRecordFormatKeyword, 423, 5, "\r"},
      {"STREAM CRLF", kRecordFormatKeyword, 425, 5, "\r\n"},
      {"STREAM LF", kRecordFormatKeyword, 511, 5, "\n"},
      {"STCR", kRecordFormatKeyword, 650, 5, "\r"},
      {"STLF", kRecordFormatKeyword, 651, 5, "\n"},
      {"CUSTOMSTREAM with a text", kRecordFormatText, reinterpret_cast<intptr_t>(&custom), 5,
       "END"},
      {"STREAM without a terminator", kRecordFormatText, 0, 4, nullptr},
      {"MAINFRAMEVSAM", kRecordFormatCode, 16, 16, nullptr},
  };
  for (const Case& c : cases) {
    SourceSpecification spec{};
    // Marks the format as still open. Without this value vhsrecfm would treat the field as already
    // given and refuse to set it.
    spec.recordFormat = kFormatNotGiven;
    int result = vhsrecfm(1, nullptr, &spec.recordFormat, &spec.recordTerminator, c.valueKind,
                          c.value);
    EXPECT_EQ(result, 1) << c.name;
    EXPECT_EQ(spec.recordFormat, c.format) << c.name;
    if (c.terminator == nullptr) {
      EXPECT_EQ(spec.recordTerminator, nullptr) << c.name;
    } else {
      ASSERT_NE(spec.recordTerminator, nullptr) << c.name;
      EXPECT_EQ(std::string(spec.recordTerminator->bytes,
                            static_cast<size_t>(spec.recordTerminator->length)),
                c.terminator)
          << c.name;
      EXPECT_EQ(spec.recordTerminator->state, 1) << c.name;
    }
  }
}

// Once a format has been stored, a second one is refused and the first, 1, stays. The first
// argument decides whether the refusal is reported: 0 only answers 0, while 1 ends in message 1087
// and so needs a call around it.
TEST_F(RecordFormats, ASecondFormatIsRefusedAndTheFirstStays) {
  SourceSpecification spec{};
  spec.recordFormat = kFormatNotGiven;
  ASSERT_EQ(vhsrecfm(1, nullptr, &spec.recordFormat, &spec.recordTerminator, kRecordFormatCode, 1),
            1);
  int silent = vhsrecfm(0, nullptr, &spec.recordFormat, &spec.recordTerminator,
                        kRecordFormatCode, 2);
  EXPECT_EQ(silent, 0);
  EXPECT_EQ(spec.recordFormat, 1u);
  int result = -1;
  CallOutcome outcome = call([&](StateRecord*) {
    result = vhsrecfm(1, nullptr, &spec.recordFormat, &spec.recordTerminator, kRecordFormatCode, 2);
  });
  EXPECT_EQ(outcome.result.errorNumber, 1087);
}

using SpecialKeys = DefinitionsTest;

// The count handed back is the number of keys that existed before the call, so the first gives 0
// and the second 1. The same number forms the name, K_0000 and then K_0001.
TEST_F(SpecialKeys, SequencesAreCountedAndNamedInOrder) {
  int count = -1;
  vh_define_sequence(task_, 1, 11, &count);
  EXPECT_EQ(count, 0);
  vh_define_sequence(task_, 3, 33, &count);
  EXPECT_EQ(count, 1);
  SpecialKey* first = task_->specialKeys;
  ASSERT_NE(first, nullptr);
  SpecialKey* second = first->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(task_->specialKeysTail, second);
  // The stored type is one less than the type passed in: 1 becomes 0 and 3 becomes 2.
  EXPECT_EQ(first->sequenceType, 0);
  EXPECT_EQ(second->sequenceType, 2);
  EXPECT_EQ(second->callerValue, 33u);
  EXPECT_EQ(first->specialState, 1);
  EXPECT_EQ(std::string(first->sequenceName, 6), "K_0000");
  EXPECT_EQ(std::string(second->sequenceName, 6), "K_0001");
}

// The number is padded to four digits, so 42 gives K_0042. 9999 is the last that fits; 10000 turns
// all four places into stars instead of widening the name.
TEST_F(SpecialKeys, NamesThatDoNotFitFourDigitsAreStars) {
  struct Case {
    int count;
    const char* name;
  };
  const Case cases[] = {{0, "K_0000"}, {42, "K_0042"}, {9999, "K_9999"}, {10000, "K_****"}};
  for (const Case& c : cases) {
    // Six dots and the terminating zero fill the array exactly, so a seventh byte written by the
    // function would show up at index 6.
    char name[7] = "......";
    vh_special_key_name(c.count, name);
    EXPECT_EQ(std::string(name, 6), c.name);
    EXPECT_EQ(name[6], '\0');  // nothing written past the six bytes
  }
}

// The values lie on both sides of the accepted range, next to the types 1 and 3 that the test
// above defines. Each ends its run with 1415, so every pass takes a new handle and a new task.
TEST_F(SpecialKeys, AnUnknownTypeEndsTheRun) {
  for (int type : {0, 4, -1}) {
    int handle = 0;
    setState(2, &handle);
    TaskDefinition* task = newTask();
    int count = 0;
    CallOutcome outcome = callMapped(
        [&](StateRecord*) { vh_define_sequence(task, type, 0, &count); }, StatePair{2, 2},
        &handle);
    EXPECT_EQ(outcome.result.errorNumber, 1415) << type;
  }
}

using RunDescriptions = DefinitionsTest;

// The first input decides the mode: a file gives mode 1 and a list with one node per input, in
// link order, each carrying that entry's sourceData.
TEST_F(RunDescriptions, SourcesByTheTypeOfTheFirst) {
  vhaddinf_link_input(makeSource(Source::File), task_);
  vhaddinf_link_input(makeSource(Source::Buffer), task_);
  task_->inputList.head->sourceData = 77;
  SourceDescription description;
  vhfinst(task_, &description);
  EXPECT_EQ(description.sourceMode, 1);
  ASSERT_NE(description.sources, nullptr);
  EXPECT_EQ(description.sources->entry, task_->inputList.head);
  EXPECT_EQ(description.sources->sourceData, 77u);
  ASSERT_NE(description.sources->next, nullptr);
  EXPECT_EQ(description.sources->next->next, nullptr);

  struct Case {
    uint64_t handle;
    int taskType;
    int mode;
    int inputCount;
  };
  // A caller input without a handle gives mode 2 and zero counts. With a handle it is mode 3,
  // where the task type picks the input count: type 2 takes the task's callerInputCount of 3, type
  // 3 always gives 1.
  const Case cases[] = {{0, 1, 2, 0}, {5, 2, 3, 3}, {5, 3, 3, 1}};
  for (const Case& c : cases) {
    TaskDefinition* task = newTask();
    task->taskType = c.taskType;
    task->callerInputCount = 3;
    InputEntry* caller = makeSource(Source::Caller);
    static_cast<CallerSourcePart*>(caller->sourcePart)->callerHandle = c.handle;
    vhaddinf_link_input(caller, task);
    vhfinst(task, &description);
    EXPECT_EQ(description.sourceMode, c.mode);
    EXPECT_EQ(description.callerInput.inputCount, c.inputCount);
    EXPECT_EQ(description.callerInput.callerHandle, c.mode == 3 ? c.handle : 0u);
  }
}

// No outputs give mode 0. A caller output alone gives mode 2 and no target list, while file and
// buffer outputs give mode 1 and a list in link order.
TEST_F(RunDescriptions, TargetsByTheirCombinedTypes) {
  TargetDescription description;
  vh_fill_output_request(task_, &description);
  EXPECT_EQ(description.targetMode, 0);

  OutputEntry* caller = nullptr;
  vh_new_caller_output(&caller);
  vhaddinf_link_output(caller, task_);
  vh_fill_output_request(task_, &description);
  EXPECT_EQ(description.targetMode, 2);
  EXPECT_EQ(description.targets, nullptr);

  // A new task is needed because the first one already holds the caller output, which would add
  // its bit to the combined types.
  TaskDefinition* task = newTask();
  OutputEntry *file = nullptr, *buffer = nullptr;
  vh_new_file_output(&file, nullptr);
  vh_new_procedure_output(&buffer);
  vhaddinf_link_output(file, task);
  vhaddinf_link_output(buffer, task);
  vh_fill_output_request(task, &description);
  EXPECT_EQ(description.targetMode, 1);
  ASSERT_NE(description.targets, nullptr);
  EXPECT_EQ(description.targets->entry, file);
  ASSERT_NE(description.targets->next, nullptr);
  EXPECT_EQ(description.targets->next->entry, buffer);
}
