// Numbering, linking and copying of a task's sources, targets, keys and workspace directories.
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/vhsrcset.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"

namespace TALVANE_UNITY_ID {

// The cast is unchecked, so the entry must already have a SourceSpecification as its sourcePart.
// The tests use this on database sources as well as file sources.
SourceSpecification* specOf(InputEntry* entry) {
  return static_cast<SourceSpecification*>(entry->sourcePart);
}

// Valid for plain file sources only: specPart is cast without a check, and nothing here tells one
// kind of source from another.
FileSourcePart* fileOf(InputEntry* entry) {
  return static_cast<FileSourcePart*>(specOf(entry)->specPart);
}

// The name is read by its stored length, not up to a terminator, so a source without a name yields
// an empty string.
std::string nameOf(InputEntry* entry) {
  return std::string(fileOf(entry)->name, static_cast<size_t>(fileOf(entry)->nameLength));
}

// The task's sources in list order.
std::vector<InputEntry*> sourcesOf(const TaskDefinition* task) {
  // The walk follows next from the head and ignores the tail pointer, which is why the tests
  // compare inputList.tail separately.
  std::vector<InputEntry*> sources;
  for (InputEntry* e = task->inputList.head; e != nullptr; e = e->next) sources.push_back(e);
  return sources;
}

// Passing nullptr as the template gives a source with default settings. Linking it to the task is
// what assigns its number, so tests that need other numbers or flags change them afterwards.
InputEntry* statementSource(TaskDefinition* task) {
  InputEntry* entry = nullptr;
  vh_new_file_input(&entry, nullptr);
  vhaddinf_link_input(entry, task);
  return entry;
}

using SourceNumbering = DefinitionsTest;

TEST_F(SourceNumbering, StatementSourcesAreNumberedInWrittenOrder) {
  InputEntry* first = statementSource(task_);
  InputEntry* second = statementSource(task_);
  InputEntry* third = statementSource(task_);
  EXPECT_EQ(sourcesOf(task_), (std::vector<InputEntry*>{first, second, third}));
  EXPECT_EQ(task_->inputList.tail, third);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sourcesOf(task_)[i]->number, i);
    EXPECT_EQ(sourcesOf(task_)[i]->writtenNumber, i);
  }
}

// Two numberings meet here: vhaddinf returns a position counted from 1, while the entry stores
// number and writtenNumber counted from 0. The first source therefore returns 1 and stores 0.
TEST_F(SourceNumbering, FirstAddedSourceOfAnEmptyTaskIsNumberOne) {
  int number = 0;
  CallOutcome outcome = call([&](StateRecord*) { number = vhaddinf("in.dat", 6, task_); });
  ASSERT_EQ(outcome.returned, 0);
  EXPECT_EQ(number, 1);
  ASSERT_NE(task_->inputList.head, nullptr);
  InputEntry* entry = task_->inputList.head;
  EXPECT_EQ(task_->inputList.tail, entry);
  EXPECT_EQ(entry->number, 0);
  EXPECT_EQ(entry->writtenNumber, 0);
  EXPECT_EQ(nameOf(entry), "in.dat");
}

// The returned position skips hidden sources, but the stored number does not. With {1, 1} the new
// source is the first visible one, so 1 is returned, yet its stored number is 2 because 0 and 1
// are taken. With {0, 0, 1} both values are 3.
TEST_F(SourceNumbering, HiddenSourcesAreNotCountedButKeepTheirNumbers) {
  struct Case {
    const char* name;
    std::vector<int> hidden;  // hiddenFromSetSource of the existing sources, in order
    int expectedReturn;
  };
  const Case cases[] = {
      {"two visible, one hidden last", {0, 0, 1}, 3},
      {"hidden first", {1, 0, 0}, 3},
      {"all hidden", {1, 1}, 1},
      {"none hidden", {0, 0, 0, 0}, 5},
  };
  for (const Case& c : cases) {
    // A fresh task for each row restarts the numbering at 0, which the comparison with
    // hidden.size() relies on.
    TaskDefinition* task = newTask();
    // The flag is set after linking, so a hidden source has already taken its number.
    for (int hidden : c.hidden) statementSource(task)->hiddenFromSetSource = hidden;
    int number = 0;
    CallOutcome outcome = call([&](StateRecord*) { number = vhaddinf("x", 1, task); });
    ASSERT_EQ(outcome.returned, 0) << c.name;
    EXPECT_EQ(number, c.expectedReturn) << c.name;
    std::vector<InputEntry*> sources = sourcesOf(task);
    ASSERT_EQ(sources.size(), c.hidden.size() + 1) << c.name;
    InputEntry* added = sources.back();
    EXPECT_EQ(task->inputList.tail, added) << c.name;
    EXPECT_EQ(added->number, static_cast<int>(c.hidden.size())) << c.name;
    EXPECT_EQ(added->writtenNumber, added->number) << c.name;
    EXPECT_EQ(added->hiddenFromSetSource, 0) << c.name;
    // The caller addresses the new source by the number it was given.
    EXPECT_EQ(vhinput_by_number(task, number), added) << c.name;
  }
}

// The next number is the largest in the list plus one. With 7 and 2 the new source gets 8;
// counting on from the tail would give 3, and using the list length would give 2.
TEST_F(SourceNumbering, NewNumberFollowsTheLargestEvenWhenItIsNotTheTail) {
  InputEntry* a = statementSource(task_);
  InputEntry* b = statementSource(task_);
  a->number = 7;  // numbers are not in list order after wildcard expansion
  b->number = 2;
  call([&](StateRecord*) { vhaddinf("x", 1, task_); });
  EXPECT_EQ(task_->inputList.tail->number, 8);
}

TEST_F(SourceNumbering, AddedSourceCopiesTheFirstPlainFileSourceButNotItsCounts) {
  // A buffer source first: it is not a plain file, so the second source is the model.
  InputEntry* buffer = nullptr;
  vh_new_database_input(&buffer);
  vhaddinf_link_input(buffer, task_);
  // Differs from the model's kFormatVariable below, so copying from the wrong source shows up in
  // the recordFormat check.
  specOf(buffer)->recordFormat = kFormatFixed;

  InputEntry* model = statementSource(task_);
  // Lives on the test's stack and is shared with the model by pointer. The new source must get a
  // separate record, or a later change to one source's separator would alter the other.
  SeparatorText separator{1, "|", 1, 8};
  model->separatorMode = 1;
  model->fieldSeparator = &separator;
  model->maxRecordLength = 120;
  model->dataSize = 5000;
  specOf(model)->recordFormat = kFormatVariable;
  specOf(model)->alignment = 4;
  specOf(model)->skipRecords = 3;
  specOf(model)->stopAfter = 10;
  specOf(model)->skipBlank = 1;
  fileOf(model)->encoding = 10;
  fileOf(model)->encodingGiven = 1;
  fileOf(model)->organisation = 0;
  fileOf(model)->blockSize = 800;

  int number = 0;
  call([&](StateRecord*) { number = vhaddinf("copy.dat", 8, task_); });
  // Both existing sources are visible, the database source included, so the new one is third even
  // though only the second serves as its model.
  EXPECT_EQ(number, 3);
  InputEntry* added = task_->inputList.tail;
  ASSERT_NE(added, model);
  EXPECT_EQ(specOf(added)->recordFormat, static_cast<uint32_t>(kFormatVariable));
  EXPECT_EQ(specOf(added)->alignment, 4);
  EXPECT_EQ(added->separatorMode, 1);
  // A separator of its own with the model's text.
  ASSERT_NE(added->fieldSeparator, nullptr);
  EXPECT_NE(added->fieldSeparator, &separator);
  // This compares addresses: the separator record is new, but its bytes pointer is the one the
  // model holds.
  EXPECT_EQ(added->fieldSeparator->bytes, separator.bytes);
  EXPECT_EQ(added->fieldSeparator->separatorKind, 1);
  EXPECT_EQ(added->maxRecordLength, 120);
  EXPECT_EQ(fileOf(added)->encoding, 10);
  EXPECT_EQ(fileOf(added)->encodingGiven, 1);
  EXPECT_EQ(fileOf(added)->organisation, 0);
  EXPECT_EQ(fileOf(added)->blockSize, 800);
  // Its own size, skip and stop counts, name and number.
  EXPECT_EQ(added->dataSize, 0);
  EXPECT_EQ(specOf(added)->skipRecords, 0);
  EXPECT_EQ(specOf(added)->stopAfter, 0);
  // The model was set to 1, so 2 shows that this setting starts afresh along with the skip and
  // stop counts.
  EXPECT_EQ(specOf(added)->skipBlank, 2);
  EXPECT_EQ(added->number, 2);
  EXPECT_EQ(nameOf(added), "copy.dat");
  // A new source forms its own expansion group. A pointer carried over from the model would place
  // it in the model's group.
  EXPECT_EQ(added->expansionGroup, added);
  // The model keeps everything.
  EXPECT_EQ(specOf(model)->skipRecords, 3);
  EXPECT_EQ(nameOf(model).size(), 0u);
}

TEST_F(SourceNumbering, WithoutAPlainFileSourceTheNewSourceTakesTheDefaults) {
  InputEntry* buffer = nullptr;
  vh_new_database_input(&buffer);
  vhaddinf_link_input(buffer, task_);
  // Marks the database source, so the 0 expected below shows that nothing was taken from a source
  // that is not a plain file.
  buffer->maxRecordLength = 99;
  call([&](StateRecord*) { vhaddinf("x", 1, task_); });
  InputEntry* added = task_->inputList.tail;
  EXPECT_EQ(added->maxRecordLength, 0);
  EXPECT_EQ(specOf(added)->recordFormat, static_cast<uint32_t>(kFormatNotGiven));
  EXPECT_EQ(fileOf(added)->encoding, 9);
  EXPECT_EQ(added->fieldSeparator->separatorKind, 0);
  EXPECT_EQ(std::string(added->fieldSeparator->bytes, 1), " ");
}

// A task whose source is the caller's records cannot also read a file. The call ends with -1 and
// error 1254 instead of linking a second source.
TEST_F(SourceNumbering, CallerRecordsRefuseAnotherSource) {
  InputEntry* caller = nullptr;
  vh_new_caller_input(&caller);
  vhaddinf_link_input(caller, task_);
  CallOutcome outcome = call([&](StateRecord*) { vhaddinf("x", 1, task_); });
  EXPECT_EQ(outcome.returned, -1);
  EXPECT_EQ(outcome.result.errorNumber, 1254);
}

// Two join sides over one source list: side 1 holds a and b, side 2 holds c.
class JoinSources : public DefinitionsTest {
 protected:
  // The base SetUp must run first because task_ is used straight after it. The sides own no lists:
  // their heads and tails point into the task's single list, a, b, c. Side 1 ends at b although
  // b's next is c, so a walk over one side must stop at its tail and not at null. No current side
  // is selected here; the tests choose one.
  void SetUp() override {
    DefinitionsTest::SetUp();
    task_->taskType = 4;
    vh_new_join_side(&side1_);
    vh_new_join_side(&side2_);
    side1_->next = side2_;
    task_->joinSides = side1_;
    task_->joinSidesTail = side2_;
    a_ = statementSource(task_);
    b_ = statementSource(task_);
    c_ = statementSource(task_);
    side1_->inputs.head = a_;
    side1_->inputs.tail = b_;
    side2_->inputs.head = c_;
    side2_->inputs.tail = c_;
  }
  JoinSide* side1_ = nullptr;
  JoinSide* side2_ = nullptr;
  InputEntry *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
};

// The new source goes in after b, and its next must lead on to c, or side 2 would drop out of the
// task's list. Its stored number is 3, one above the largest of 0, 1 and 2, although it stands
// third in the list. The tail of the task's list stays c because side 1 is not the last side.
TEST_F(JoinSources, NewSourceEndsTheCurrentSidesSegmentAndKeepsTheListWhole) {
  task_->currentJoinSide = side1_;
  int number = 0;
  call([&](StateRecord*) { number = vhaddinf("left2", 5, task_); });
  EXPECT_EQ(number, 3);
  InputEntry* added = side1_->inputs.tail;
  EXPECT_EQ(sourcesOf(task_), (std::vector<InputEntry*>{a_, b_, added, c_}));
  EXPECT_EQ(task_->inputList.tail, c_);
  EXPECT_EQ(side2_->inputs.head, c_);
  EXPECT_EQ(added->number, 3);
  EXPECT_EQ(nameOf(added), "left2");
}

// The returned position counts within the current side: c is 1 and the new source is 2, although
// it is fourth in the whole list. Here the side's tail is also the task's tail, so both pointers
// have to move.
TEST_F(JoinSources, OnTheLastSideTheTaskListTailFollows) {
  task_->currentJoinSide = side2_;
  int number = 0;
  call([&](StateRecord*) { number = vhaddinf("right2", 6, task_); });
  EXPECT_EQ(number, 2);
  InputEntry* added = side2_->inputs.tail;
  EXPECT_NE(added, c_);
  EXPECT_EQ(task_->inputList.tail, added);
  EXPECT_EQ(sourcesOf(task_), (std::vector<InputEntry*>{a_, b_, c_, added}));
  EXPECT_EQ(side1_->inputs.tail, b_);
}

// SetUp leaves currentJoinSide unselected, so there is no segment to extend, and the call ends
// with error 2210.
TEST_F(JoinSources, AJoinWithoutASelectedSideIsRefused) {
  CallOutcome outcome = call([&](StateRecord*) { vhaddinf("x", 1, task_); });
  EXPECT_EQ(outcome.returned, -1);
  EXPECT_EQ(outcome.result.errorNumber, 2210);
}

TEST_F(SourceNumbering, SettingTheNameOfASourceThatIsNotAPlainFileFails) {
  InputEntry* buffer = nullptr;
  vh_new_database_input(&buffer);
  vhaddinf_link_input(buffer, task_);
  // The source number is counted from 1, so 1 means the database source at the head. The same
  // number has to appear in the message.
  CallOutcome outcome = call([&](StateRecord*) { vh_set_source_file_name(task_, 1, "x", 1); });
  EXPECT_EQ(outcome.result.errorNumber, 3273);
  EXPECT_NE(std::string(outcome.result.text).find("source number 1"), std::string::npos)
      << outcome.result.text;
}

using TemplateCopies = DefinitionsTest;

// A copy made from a template takes over settings such as number and runOptions, but clears the
// source locations and builds its own parts. Records that may change per source are duplicated one
// level deep, while the text they point to stays shared.
TEST_F(TemplateCopies, SourceCopySharesWhatTheRulesShareAndOwnsTheRest) {
  InputEntry* model = nullptr;
  vh_new_file_input(&model, nullptr);
  TextListNode* pair1 = nullptr;
  TextListNode* pair2 = nullptr;
  vh_new_text_list_node(&pair1);
  vh_new_text_list_node(&pair2);
  pair1->text = "\"";
  pair1->next = pair2;
  model->enclosingCharacters = pair1;
  model->location.column = 17;
  model->number = 4;
  model->runOptions[8] = 5;
  ByteText* terminator = nullptr;
  vh_new_byte_text(&terminator);
  terminator->bytes = "\r\n";
  terminator->length = 2;
  specOf(model)->recordTerminator = terminator;
  specOf(model)->skipRecordsLocation.column = 9;
  // The record is set up as already resolved. The address 0x10 is just a marker to compare
  // against, and the copy has to drop both it and the resolution state.
  ServerConnectionReference connection{4, "HOST", 1, reinterpret_cast<void*>(0x10), {}};
  fileOf(model)->serverConnection = &connection;
  fileOf(model)->blockSizeLocation.column = 3;
  // Stands in for an open file; the test compares its address and nothing else.
  int engineFile = 0;
  fileOf(model)->engineFile = &engineFile;

  InputEntry* copy = nullptr;
  vh_new_file_input(&copy, model);
  EXPECT_EQ(copy->number, 4);
  EXPECT_EQ(copy->runOptions[8], 5);
  EXPECT_EQ(copy->location.column, 0);
  EXPECT_EQ(copy->expansionGroup, copy);
  EXPECT_NE(copy->sourcePart, model->sourcePart);
  ASSERT_NE(copy->enclosingCharacters, nullptr);
  EXPECT_NE(copy->enclosingCharacters, pair1);
  EXPECT_EQ(copy->enclosingCharacters->text, pair1->text);
  // Only the first node is duplicated. The copy continues into the model's pair2, so changing a
  // later node affects both sources.
  EXPECT_EQ(copy->enclosingCharacters->next, pair2);
  ASSERT_NE(specOf(copy)->recordTerminator, nullptr);
  EXPECT_NE(specOf(copy)->recordTerminator, terminator);
  EXPECT_EQ(specOf(copy)->recordTerminator->bytes, terminator->bytes);
  EXPECT_EQ(specOf(copy)->skipRecordsLocation.column, 0);
  EXPECT_EQ(fileOf(copy)->blockSizeLocation.column, 0);
  // Not an XML source: the open file stays with the model.
  EXPECT_EQ(fileOf(copy)->engineFile, nullptr);
  auto* copiedConnection = static_cast<ServerConnectionReference*>(fileOf(copy)->serverConnection);
  ASSERT_NE(copiedConnection, nullptr);
  EXPECT_NE(copiedConnection, &connection);
  EXPECT_EQ(copiedConnection->name, connection.name);
  // The copied reference keeps the name but returns to the unresolved state, so it does not reuse
  // the model's connection.
  EXPECT_EQ(copiedConnection->resolutionState, 0);
  EXPECT_EQ(copiedConnection->connection, nullptr);

  int xml = 0;
  // A non-null xmlSource is what switches the copy to sharing the open file; nothing else on the
  // model has changed since the first copy.
  fileOf(model)->xmlSource = &xml;
  InputEntry* xmlCopy = nullptr;
  vh_new_file_input(&xmlCopy, model);
  EXPECT_EQ(fileOf(xmlCopy)->engineFile, &engineFile);
}

// The copy keeps dataSize 10 but its dataSizeUnit goes from 2 back to 0, so the two fields must
// not be assumed to travel together. The separator, specification and file part are separate
// records, and the open file is left with the model.
TEST_F(TemplateCopies, TargetCopyOwnsItsSeparatorAndNotTheOpenFile) {
  OutputEntry* model = nullptr;
  vh_new_file_output(&model, nullptr);
  EXPECT_EQ(model->runWords[0], 1);
  model->dataSizeUnit = 2;
  model->dataSize = 10;
  model->runWords[7] = 6;
  model->fieldSeparator->separatorKind = 1;
  model->targetSpecification->recordFormat = kFormatFixed;
  auto* file = static_cast<TargetFilePart*>(model->targetSpecification->specPart);
  // These are the defaults of a target made without a template, checked before the test overwrites
  // bucketSize.
  EXPECT_EQ(file->partitionRole, 2);
  EXPECT_EQ(file->bucketSize, -1);
  int engineFile = 0;
  file->engineFile = &engineFile;
  file->bucketSize = 12;
  file->name = "out";
  file->nameLength = 3;

  OutputEntry* copy = nullptr;
  vh_new_file_output(&copy, model);
  EXPECT_EQ(copy->dataSize, 10);
  EXPECT_EQ(copy->dataSizeUnit, 0);
  EXPECT_EQ(copy->runWords[7], 6);
  // Both pointers are dereferenced next, so the test stops here if the copy shares the model's
  // separator.
  ASSERT_NE(copy->fieldSeparator, model->fieldSeparator);
  EXPECT_EQ(copy->fieldSeparator->separatorKind, 1);
  EXPECT_EQ(copy->fieldSeparator->bytes, model->fieldSeparator->bytes);
  EXPECT_NE(copy->targetSpecification, model->targetSpecification);
  EXPECT_EQ(copy->targetSpecification->recordFormat, static_cast<uint32_t>(kFormatFixed));
  auto* copiedFile = static_cast<TargetFilePart*>(copy->targetSpecification->specPart);
  EXPECT_EQ(copiedFile->engineFile, nullptr);
  EXPECT_EQ(copiedFile->bucketSize, 12);
  EXPECT_EQ(copiedFile->nameLength, 3);
}

using OtherLists = DefinitionsTest;

TEST_F(OtherLists, TargetsAreAppendedInOrder) {
  OutputEntry* first = nullptr;
  OutputEntry* second = nullptr;
  vh_new_file_output(&first, nullptr);
  // A target for the caller's records is linked like a file target but has no targetSpecification,
  // so code walking the output list must check for null before reading one.
  vh_new_caller_output(&second);
  vhaddinf_link_output(first, task_);
  vhaddinf_link_output(second, task_);
  EXPECT_EQ(task_->outputList.head, first);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(task_->outputList.tail, second);
  EXPECT_EQ(second->targetKind, 1);
  EXPECT_EQ(second->targetSpecification, nullptr);
}

// The list is just a head pointer passed by address, with no tail to maintain. The first key sets
// the head; later keys go after the last one and leave the head at k1.
TEST_F(OtherLists, KeysAreAppendedAtTheEnd) {
  KeyDefinition* keys = nullptr;
  KeyDefinition *k1 = nullptr, *k2 = nullptr, *k3 = nullptr;
  vh_new_key(&k1);
  vh_new_key(&k2);
  vh_new_key(&k3);
  EXPECT_EQ(k1->fieldReferenceKind, 2);
  vh_add_key(&keys, k1);
  EXPECT_EQ(keys, k1);
  vh_add_key(&keys, k2);
  vh_add_key(&keys, k3);
  EXPECT_EQ(keys, k1);
  EXPECT_EQ(k1->next, k2);
  EXPECT_EQ(k2->next, k3);
  EXPECT_EQ(k3->next, nullptr);
}

TEST_F(OtherLists, AnEmptyWorkspaceDirectoryWarnsAndAddsNothing) {
  struct Case {
    const char* path;
    int32_t length;
  };
  // Either a null path or a length of zero or less counts as empty. The length decides, not the
  // text: "/tmp" with length 0 or -4 is refused as well.
  const Case cases[] = {{"", 0}, {"/tmp", 0}, {"/tmp", -4}, {nullptr, 4}};
  // With one directory already present, a wrongly added entry would show in the head, the tail or
  // kept->next.
  vh_add_workspace_directory("/kept", 5, task_);
  WorkspaceDirectory* kept = task_->workspaceDirectories;
  for (const Case& c : cases) {
    CallOutcome outcome =
        call([&](StateRecord*) { vh_add_workspace_directory(c.path, c.length, task_); });
    EXPECT_EQ(outcome.result.errorNumber, 2928) << c.length;
    EXPECT_EQ(task_->workspaceDirectories, kept) << c.length;
    EXPECT_EQ(task_->workspaceDirectoriesTail, kept) << c.length;
    EXPECT_EQ(kept->next, nullptr) << c.length;
  }
}

// Adding the same path twice gives two entries, so duplicates are not merged. Each entry has its
// own buffer, which keeps "/tmp/work" intact when the caller's array is changed.
TEST_F(OtherLists, EachWorkspaceDirectoryGetsItsOwnCopy) {
  char path[] = "/tmp/work";
  vh_add_workspace_directory(path, 9, task_);
  vh_add_workspace_directory(path, 9, task_);
  path[1] = 'X';  // the caller's buffer changes after the call
  WorkspaceDirectory* first = task_->workspaceDirectories;
  ASSERT_NE(first, nullptr);
  WorkspaceDirectory* second = first->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(task_->workspaceDirectoriesTail, second);
  EXPECT_EQ(second->next, nullptr);
  EXPECT_NE(first->path, second->path);
  EXPECT_EQ(std::string(first->path, 9), "/tmp/work");
  EXPECT_EQ(std::string(second->path, 9), "/tmp/work");
  EXPECT_EQ(second->pathLength, 9);
}

// The result is 1 when no source in the chain has a separator setting, which includes an empty
// chain. Changes are made to the second source, so passing the first shows that the check follows
// next.
TEST_F(OtherLists, SeparatorsArePlainUntilOneIsGivenOrNone) {
  EXPECT_EQ(vh_all_separators_plain(nullptr), 1);
  InputEntry* a = statementSource(task_);
  InputEntry* b = statementSource(task_);
  EXPECT_EQ(vh_all_separators_plain(a), 1);
  b->separatorMode = 2;
  EXPECT_EQ(vh_all_separators_plain(a), 0);
  // Puts the mode back, so that the next 0 can come only from the given separator.
  b->separatorMode = 0;
  SeparatorText given{1, ",", 1, 8};
  b->fieldSeparator = &given;
  EXPECT_EQ(vh_all_separators_plain(a), 0);
  EXPECT_EQ(vh_all_separators_plain(nullptr), 1);
}

TEST_F(OtherLists, ByteTextCopiesShareTheBytes) {
  // A non-null start value shows that copying from null actually writes null to the output
  // pointer.
  ByteText* none = reinterpret_cast<ByteText*>(0x1);
  vh_copy_byte_text(nullptr, &none);
  EXPECT_EQ(none, nullptr);
  ByteText* text = nullptr;
  vh_new_byte_text(&text);
  EXPECT_EQ(text->state, 1);
  text->bytes = "ab";
  text->length = 2;
  text->tailText = "c";
  text->tailLength = 1;
  ByteText* copy = nullptr;
  vh_copy_byte_text(text, &copy);
  // Clearing the tail works on the copy's own fields. The bytes stay shared and the original keeps
  // its tailLength of 1.
  vh_clear_byte_text_tail(copy);
  EXPECT_EQ(copy->bytes, text->bytes);
  EXPECT_EQ(copy->tailText, nullptr);
  EXPECT_EQ(text->tailLength, 1);
  // Null is accepted, so callers may pass an absent text without checking.
  vh_clear_byte_text_tail(nullptr);
}

}  // namespace TALVANE_UNITY_ID
