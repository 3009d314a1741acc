// Records supplied or fetched by the caller one at a time share a task with nothing else.
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/records/vhvmix.h"

using MixChecks = DefinitionsTest;

TEST_F(MixChecks, SourcesOfCallerRecordsStandAlone) {
  struct Case {
    bool existingCaller;
    bool existingFile;
    int kind;
    int allowed;
  };
  // An input already supplied by the caller refuses every kind tried here, even 8 beside a file.
  // An existing file refuses only kind 4, and an empty list accepts 4.
  const Case cases[] = {
      {false, false, 4, 1}, {false, false, 1, 1}, {false, true, 1, 1}, {false, true, 2, 1},
      {false, true, 4, 0},  {true, false, 1, 0},  {true, false, 4, 0}, {true, true, 8, 0},
      {false, true, 0, 1},
  };
  for (const Case& c : cases) {
    TaskDefinition* task = newTask();
    InputEntry* entry = nullptr;
    if (c.existingFile) {
      vh_new_file_input(&entry, nullptr);
      vhaddinf_link_input(entry, task);
    }
    if (c.existingCaller) {
      vh_new_caller_input(&entry);
      vhaddinf_link_input(entry, task);
    }
    // With 0 as the last argument the refusal comes back as the answer, so the whole table can run
    // outside an invocation.
    EXPECT_EQ(vhvmixip(c.kind, &task->inputList, 0), c.allowed)
        << c.existingCaller << c.existingFile << c.kind;
  }
  TaskDefinition* task = newTask();
  InputEntry* entry = nullptr;
  vh_new_file_input(&entry, nullptr);
  vhaddinf_link_input(entry, task);
  // With 1 as the last argument the same refusal, kind 4 after a file, is raised as an error, so
  // it has to run inside a call that captures the outcome.
  CallOutcome outcome = call([&](StateRecord*) { vhvmixip(4, &task->inputList, 1); });
  EXPECT_EQ(outcome.result.errorNumber, 1254);
}

TEST_F(MixChecks, TargetsFetchedByTheCallerStandAlone) {
  struct Case {
    int existingCallers;
    int existingFiles;
    int kind;
    int allowed;
  };
  // The last row differs from the inputs: with a file and a caller target both present, kind 1 is
  // accepted, while a caller target alone refuses it.
  const Case cases[] = {
      {0, 0, 4, 1}, {0, 1, 1, 1}, {0, 1, 4, 0}, {1, 0, 1, 0},
      {1, 0, 4, 0}, {1, 1, 1, 1},  // a mix already there is not exactly 4
  };
  for (const Case& c : cases) {
    TaskDefinition* task = newTask();
    for (int i = 0; i < c.existingFiles; ++i) {
      OutputEntry* entry = nullptr;
      vh_new_file_output(&entry, nullptr);
      vhaddinf_link_output(entry, task);
    }
    for (int i = 0; i < c.existingCallers; ++i) {
      OutputEntry* entry = nullptr;
      vh_new_caller_output(&entry);
      vhaddinf_link_output(entry, task);
    }
    // A fresh task for each row keeps targets linked for one row from counting in the next.
    EXPECT_EQ(vhvmixop(c.kind, &task->outputList, 0), c.allowed)
        << c.existingCallers << c.existingFiles << c.kind;
  }
  TaskDefinition* task = newTask();
  OutputEntry* entry = nullptr;
  vh_new_caller_output(&entry);
  vhaddinf_link_output(entry, task);
  // Kind 1 after a lone caller target is the row that answered 0 above; here it must end the call
  // with 1265.
  CallOutcome outcome = call([&](StateRecord*) { vhvmixop(1, &task->outputList, 1); });
  EXPECT_EQ(outcome.result.errorNumber, 1265);
}
