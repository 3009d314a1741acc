// Option validation before a run: the checks by application type with the corrections their
// warnings announce, and the defaults taken from the environment.
#include "engine/tasks/vhvcopt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/varninternal.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/records/vhinf.h"
#include "talvane/varn.h"

namespace {

// Sets a variable for the scope of a test, restoring the previous value.
class ScopedVariable {
 public:
  // A null value unsets the variable. The name is kept as a pointer, so it must outlive the
  // object, as the string literals used here do.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    // The old text is copied before the variable is changed, because the pointer from getenv may
    // not survive setenv.
    if (had_) old_ = old;
    if (value != nullptr) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedVariable() {
    if (had_) setenv(name_, old_.c_str(), 1); else unsetenv(name_);
  }

 private:
  const char* name_;
  // Keeps an unset variable apart from one set to an empty text, so that the destructor restores
  // the right one of the two.
  bool had_ = false;
  std::string old_;
};

class OptionValidation : public ::testing::Test {
 protected:
  void TearDown() override {
    endAllInvocations();
    std::remove(log_.c_str());
  }

  // Runs the type checks on the task in a call, with the messages going to a log.
  std::vector<int> typeChecks(TaskDefinition* task) {
    // The log's name is the same for each round, so an earlier log is removed first; its numbers
    // would otherwise be able to mix with this round's.
    std::remove(log_.c_str());
    callMapped(
        [&](StateRecord*) {
          vhperr_set_message_mode(1);
          vhctx_set_run_mode(4, 2);  // errors are collected, as while a task is defined
          vhmsglog_open_for_text_task(log_.data(), static_cast<int>(log_.size()));
          vhvcopt_type_checks(task);
          // The log is closed inside the call, before its message numbers are read back from the
          // file.
          vhmsglog_close();
        },
        StatePair{0, 7}, &handle_);
    return messageNumbersInLog(log_);
  }

  // Defines and prepares a task (validation only, no run); the prepared task or null.
  TaskDefinition* prepared(const std::string& text) {
    // A handle of 0 starts a new application instead of continuing the one from an earlier call in
    // the same test.
    handle_ = 0;
    if (varn_define_application(text.data(), static_cast<int>(text.size()), nullptr, 0,
                                &handle_) != 0)
      return nullptr;
    if (varn_prepare_internal(handle_) != 0) return nullptr;
    TaskDefinition* task = nullptr;
    // This call only fetches the pointer. The task stays with the invocation's state, so tests
    // read it before endAllInvocations().
    callMapped([&](StateRecord* state) { task = state->task; }, StatePair{0, 7}, &handle_);
    return task;
  }

  int handle_ = 0;
  // The process number keeps test programs running side by side from sharing a log.
  std::string log_ = "/tmp/tlv_vhvcopt_" + std::to_string(getpid()) + ".log";
};

TEST_F(OptionValidation, ACopyWarnsOfEveryOptionItIgnoresAndDropsThem) {
  KeyDefinition key{};
  // Only the address is used, to make the field non-null; there is no field list behind it to
  // read.
  int summary = 0;
  TaskDefinition task{};
  task.taskType = 3;
  task.keys = &key;
  task.stableSetting = 1;
  task.checkSequence = 1;
  task.summarizedFields = &summary;
  task.summaryOption = 1;
  task.recordMode = 2;
  // The vector is compared in order, so the sequence of the checks is part of what is tested. Six
  // settings were made, yet five messages are expected.
  EXPECT_EQ(typeChecks(&task), (std::vector<int>{309, 324, 326, 318, 319}));
  EXPECT_EQ(task.keys, nullptr);
  // The dropped stable setting becomes 2, not 0 like the other numeric options checked here.
  EXPECT_EQ(task.stableSetting, 2);
  EXPECT_EQ(task.checkSequence, 0);
  EXPECT_EQ(task.summarizedFields, nullptr);
  EXPECT_EQ(task.recordMode, 0);
}

TEST_F(OptionValidation, SortAndMergeChecks) {
  KeyDefinition key{};
  int routine = 0;
  // A sort or merge without keys gives 294, keys together with a compare routine give 308, and a
  // compare routine with an equal-key routine and stable order gives 117. Record mode 2, which a
  // copy drops, passes silently for a merge.
  struct Case {
    int type;
    bool keys;
    bool compareRoutine;
    bool equalKeyRoutine;
    int stable;
    int tag;
    std::vector<int> messages;
  } cases[] = {
      {1, false, false, false, 0, 0, {294}},
      {1, true, false, false, 0, 0, {}},
      {1, true, true, false, 0, 0, {308}},
      {1, false, true, true, 1, 0, {117}},
      {2, true, false, false, 0, 2, {}},
      {2, false, false, false, 0, 0, {294}},
  };
  for (const Case& c : cases) {
    // The checks may correct the task they are given, so each case starts from a fresh, zeroed
    // one.
    TaskDefinition task{};
    task.taskType = c.type;
    task.keys = c.keys ? &key : nullptr;
    task.keysCompareRoutine = c.compareRoutine ? &routine : nullptr;
    task.equalKeyRoutine = c.equalKeyRoutine ? &routine : nullptr;
    task.stableSetting = c.stable;
    task.recordMode = c.tag;
    EXPECT_EQ(typeChecks(&task), c.messages) << c.type;
  }
}

TEST_F(OptionValidation, ConfiguredMemoryLimitOnlyWhenTheTaskGivesNone) {
  // The variable counts megabytes: 100 * 1,048,576 = 104,857,600 bytes. It must be set before the
  // task is prepared, and applies because the task text states no limit.
  ScopedVariable limit("TLV_CONFIGURED_MEM_LIMIT", "100");
  TaskDefinition* task = prepared("/INFILE in.dat 10 /OUTFILE out.dat /KEYS 1 CHARACTER 2");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->memoryLimit, 104857600.0);
  // The same unit holds here: 3 * 1,048,576 = 3,145,728. The memory limit variable is still set
  // during this second preparation.
  ScopedVariable size("TLV_CONFIGURED_DATA_SIZE", "3");
  task = prepared("/INFILE in.dat 10 /OUTFILE out.dat /KEYS 1 CHARACTER 2");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->inputList.dataSize, 3145728.0);
}

TEST_F(OptionValidation, DefaultWorkSpaceIsTmpdirAloneWhenSet) {
  ScopedVariable tmpdir("TMPDIR", "/x");
  TaskDefinition* task = prepared("/INFILE in.dat 10 /OUTFILE out.dat /KEYS 1 CHARACTER 2");
  ASSERT_NE(task, nullptr);
  ASSERT_NE(task->workspaceDirectories, nullptr);
  // The path is taken by its stated length. The given "/x" comes back as "/x/", so the separator
  // has been added and file names can be appended directly.
  EXPECT_EQ(std::string(task->workspaceDirectories->path,
                        static_cast<size_t>(task->workspaceDirectories->pathLength)),
            "/x/");
  EXPECT_EQ(task->workspaceDirectories->next, nullptr);
}

// Without TMPDIR only listed directories that exist are used, each once, ending in "/"; a
// TMPDIR too long for a work-space path is reported and the listed ones are used instead.
TEST_F(OptionValidation, DefaultWorkSpaceWithoutTmpdirTakesExistingDirectories) {
  // Only null or non-null matters in this list: "/y" selects the round with the overlong path and
  // is not itself used as a directory.
  for (const char* value : {static_cast<const char*>(nullptr), "/y"}) {
    // That makes 301 characters, beyond the limit of fewer than 256 checked below.
    std::string tooLong = "/" + std::string(300, 'd');
    ScopedVariable tmpdir("TMPDIR", value != nullptr ? tooLong.c_str() : nullptr);
    TaskDefinition* task = prepared("/INFILE in.dat 10 /OUTFILE out.dat /KEYS 1 CHARACTER 2");
    ASSERT_NE(task, nullptr);
    std::vector<std::string> paths;
    for (WorkspaceDirectory* w = task->workspaceDirectories; w != nullptr; w = w->next)
      paths.emplace_back(w->path, static_cast<size_t>(w->pathLength));
    ASSERT_FALSE(paths.empty());
    for (const auto& p : paths) {
      EXPECT_EQ(p.back(), '/') << p;
      EXPECT_EQ(access(p.c_str(), F_OK), 0) << p;
      EXPECT_LT(p.size(), 256u) << p;
    }
    // Each pair is compared once, so a directory reached through two listed sources must still
    // appear a single time.
    for (size_t i = 0; i < paths.size(); ++i)
      for (size_t j = i + 1; j < paths.size(); ++j) EXPECT_NE(paths[i], paths[j]);
    // The invocation ends with the round, before the variable changes again, so the next task is
    // prepared from a clean start.
    endAllInvocations();
  }
}

// Enclosing characters need a field separator given as a text: without any the comma is taken
// (warning 940), NONE or the keyword form are refused (1413).
TEST_F(OptionValidation, EnclosingCharactersWithoutASeparatorTakeTheComma) {
  // The error is the message number plus 1000, so warning 940 is expected as 1940 and refusal 1413
  // as 2413. An error of 0 means the number is not checked, and a null text means there is no
  // separator to look at.
  struct Case {
    const char* separator;
    int status;
    int error;
    const char* taken;
  } cases[] = {
      {"", 0, 1940, ","},
      {"FIELDSEPARATOR ';'", 0, 0, ";"},
      {"FIELDSEPARATOR NONE", -1, 2413, nullptr},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("/INFILE in.dat STREAM LF ") + c.separator +
                             " ENCLOSEDBY '\"' /OUTFILE out.dat /KEYS 1 CHARACTER 2";
    handle_ = 0;
    ASSERT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      &handle_),
              0)
        << text;
    const int status = varn_prepare_internal(handle_);
    // A warning does not fail the preparation: the first case returns 0 and still leaves 1940 as
    // the error number.
    EXPECT_EQ(status, c.status) << text;
    if (c.error != 0) {
      EXPECT_EQ(varn_get_error_number(), c.error) << text;
    }
    if (c.taken != nullptr) {
      TaskDefinition* task = nullptr;
      callMapped([&](StateRecord* state) { task = state->task; }, StatePair{0, 7}, &handle_);
      ASSERT_NE(task, nullptr);
      const SeparatorText* separator = task->inputList.head->fieldSeparator;
      ASSERT_NE(separator, nullptr) << text;
      EXPECT_EQ(std::string(separator->bytes, static_cast<size_t>(separator->length)), c.taken);
      // The comma supplied by default is recorded in the same mode as a separator given as text,
      // so later code need not tell them apart.
      EXPECT_EQ(task->inputList.head->separatorMode, 1);
    }
    endAllInvocations();
  }
}

}  // namespace

namespace {

// Sources given as patterns become one source per matching file, named after their pattern's
// number; a pattern matching nothing ends the task.
class SourcePatterns : public OptionValidation {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so this must be a writable array
    // and not a pointer to a literal.
    char dir[] = "/tmp/tlv_wild_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    // "b.dat" is created before "a.dat", so the order expected later cannot simply be the order of
    // creation.
    for (const char* name : {"b.dat", "a.dat", "c.txt"}) {
      FILE* f = std::fopen((dir_ + "/" + name).c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fclose(f);
    }
  }
  void TearDown() override {
    // The files go first because rmdir removes only an empty directory.
    for (const char* name : {"b.dat", "a.dat", "c.txt"}) std::remove((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
    // This override hides the base class's clean-up, so it has to be called explicitly to end the
    // invocations and remove the log.
    OptionValidation::TearDown();
  }
  std::string dir_;
};

TEST_F(SourcePatterns, AMatchingPatternBecomesItsFilesNamedInOrder) {
  // Plain sources surround the pattern, so the expansion has to join its entries to both
  // neighbours. The three sources become four: "1" for the first c.txt, "2.1" and "2.2" for a.dat
  // and b.dat, and "3" for the last.
  TaskDefinition* task = prepared("/INFILE " + dir_ + "/c.txt 10 /INFILE " + dir_ +
                                  "/*.dat EXPANDWILDCARDS 10 /INFILE " + dir_ +
                                  "/c.txt 10 /OUTFILE out.dat /KEYS 1 CHARACTER 2");
  ASSERT_NE(task, nullptr);
  std::vector<std::string> names;
  std::vector<std::string> files;
  std::vector<int> numbers;
  for (InputEntry* e = task->inputList.head; e != nullptr; e = e->next) {
    names.emplace_back(e->sourceName.data, static_cast<size_t>(e->sourceName.length));
    auto* spec = static_cast<SourceSpecification*>(e->sourcePart);
    auto* file = static_cast<FileSourcePart*>(spec->specPart);
    // The directory and its slash are skipped at the front and taken off the length by the same
    // amount, leaving the bare file name.
    files.emplace_back(file->name + dir_.size() + 1, static_cast<size_t>(file->nameLength) - dir_.size() - 1);
    numbers.push_back(e->number);
    // The walk stops at the recorded tail, so a tail left on an entry before the last would show
    // up as missing names.
    if (e == task->inputList.tail) break;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"1", "2.1", "2.2", "3"}));
  EXPECT_EQ(files, (std::vector<std::string>{"c.txt", "a.dat", "b.dat", "c.txt"}));
  // The entries are renumbered from 0 after the expansion, independently of the pattern numbers in
  // their names: "2.2" is entry 2 and "3" is entry 3.
  EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(SourcePatterns, APatternWithoutFilesEndsTheTask) {
  const std::string text = "/INFILE " + dir_ + "/*.none EXPANDWILDCARDS 10 /OUTFILE out.dat";
  int handle = 0;
  // Defining the task succeeds; the pattern is resolved, and refused, only when the task is
  // prepared.
  ASSERT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    &handle),
            0);
  EXPECT_EQ(varn_prepare_internal(handle), -1);
  EXPECT_EQ(varn_get_error_number(), 3677);
}

}  // namespace

namespace {

TEST_F(OptionValidation, ValueFieldsWithoutACollationOfTheirOwnTakeTheTasksDefaultSequence) {
  TaskDefinition* task = prepared(
      "/INFILE in.txt STREAM LF\n/FIELDS a 1 CHARACTER 3\n/COLLATINGSEQUENCE DEFAULT LOCALE\n"
      "/DERIVEDFIELD s a SUBSTRING 1 2\n/DERIVEDFIELD f a 5 CHARACTER\n"
      "/DERIVEDFIELD e a 5 CHARACTER EBCDIC\n/KEYS a\n");
  ASSERT_NE(task, nullptr);
  ASSERT_NE(task->defaultSequence, nullptr);
  // Value fields are listed in the order of definition, so the head is s, the substring with
  // neither a length nor an encoding of its own.
  const FieldDefinition* s = task->valueFields;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->value.collatingSequence, task->defaultSequence);
  EXPECT_EQ(s->value.collationKind, 1);
  // A length of its own, or characters that need converting, keep the field's own order.
  for (const FieldDefinition* other = s->value.nextValueField; other != nullptr;
       other = other->value.nextValueField) {
    // This covers f, which has a length of its own, and e, which also asks for EBCDIC.
    EXPECT_EQ(other->value.collatingSequence, nullptr);
  }
}

}  // namespace

#include "engine/definitions/vhvdbin.h"

namespace {

// A database target with records the caller releases, and a database source whose records the
// caller would fetch: each ends the task with its own message; a file task passes.
TEST_F(OptionValidation, RecordsOfTheCallerNeverMeetADatabase) {
  TargetBufferPart databasePart{};
  int database = 0;
  // A non-null pointer is what marks this target as a database; the integer behind it carries no
  // meaning.
  databasePart.databaseTarget = &database;
  TargetSpecification databaseSpec{};
  databaseSpec.specKind = 2;
  databaseSpec.specPart = &databasePart;
  TargetFilePart filePart{};
  TargetSpecification fileSpec{};
  fileSpec.specKind = 1;
  fileSpec.specPart = &filePart;

  struct Case {
    int callerInput;   // 1: the source is released by the caller
    int callerOutput;  // 1: the target is fetched by the caller, else a database target
    int message;
  };
  // A source released by the caller gives 1897 with either target. 1893 is expected when the
  // source has a specification and the target's records are fetched by the caller.
  const Case cases[] = {{1, 0, 1897}, {1, 1, 1897}, {0, 1, 1893}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    InputEntry input{};
    input.sourceKind = c.callerInput != 0 ? 1 : 2;
    SourceSpecification source{};
    source.specKind = 1;
    if (c.callerInput == 0) input.sourcePart = &source;
    OutputEntry output{};
    output.targetKind = c.callerOutput != 0 ? 1 : 2;
    output.targetSpecification = c.callerOutput != 0 ? &fileSpec : &databaseSpec;
    TaskDefinition task{};
    // The single entry is both head and tail, which forms a complete list of one.
    task.inputList.head = task.inputList.tail = &input;
    task.outputList.head = task.outputList.tail = &output;
    handle_ = 0;
    const CallOutcome outcome =
        callMapped([&](StateRecord*) { vhvdb_check_caller_exits(&task); }, StatePair{0, 7},
                   &handle_);
    EXPECT_EQ(outcome.result.errorNumber, c.message + 1000);  // the call code of the message
    endAllInvocations();
  }
}

}  // namespace

namespace {

// An aggregation over an XML source reads that one file only: another source, or an XML source
// of another name, before or after it gives 2555 once; a sort may mix them.
TEST_F(OptionValidation, AnAggregationOverAnXmlSourceReadsOnlyThatFile) {
  struct Source {
    const char* name;
    bool xml;
  };
  // Type 5 is the aggregation and type 1 the sort. In the second mixed case the XML source has a
  // foreign source on each side, yet 2555 is expected once, not twice. Two entries of the same XML
  // name pass, and so do sources with no XML among them.
  struct Case {
    int type;
    std::vector<Source> sources;
    std::vector<int> messages;
  } cases[] = {
      {5, {{"a.xml", true}, {"a.xml", true}}, {}},
      {5, {{"a.xml", true}, {"b.xml", true}}, {2555}},
      {5, {{"plain", false}, {"a.xml", true}, {"other", false}}, {2555}},
      {5, {{"a.xml", true}, {"plain", false}}, {2555}},
      {5, {{"plain", false}, {"other", false}}, {}},
      {1, {{"a.xml", true}, {"plain", false}}, {}},
  };
  int xml = 0;
  for (const Case& c : cases) {
    std::remove(log_.c_str());
    handle_ = 0;
    callMapped(
        [&](StateRecord*) {
          vhperr_set_message_mode(1);
          vhctx_set_run_mode(4, 2);
          vhmsglog_open_for_text_task(log_.data(), static_cast<int>(log_.size()));
          TaskDefinition task{};
          task.taskType = c.type;
          for (const Source& s : c.sources) {
            InputEntry* entry = nullptr;
            vh_new_file_input(&entry, nullptr);
            vhinf_set_name(entry, s.name, static_cast<int>(std::strlen(s.name)));
            // Any non-null pointer marks the file as XML; the check goes by this mark and the
            // name.
            if (s.xml) vhinf_get_file(entry)->xmlSource = &xml;
            // Entries are appended at the tail to keep the order of the case, which matters where
            // the XML source must be neither first nor last.
            if (task.inputList.tail != nullptr) task.inputList.tail->next = entry;
            else task.inputList.head = entry;
            task.inputList.tail = entry;
          }
          vhvcopt_xml_sources(&task);
          vhmsglog_close();
        },
        StatePair{0, 7}, &handle_);
    endAllInvocations();
    // The log is read only after it was closed and the invocation ended, so the comparison sees
    // every message of the round.
    EXPECT_EQ(messageNumbersInLog(log_), c.messages) << c.type << " " << c.sources.size();
  }
}

}  // namespace
