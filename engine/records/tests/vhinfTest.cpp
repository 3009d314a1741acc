/*
 * Checks an input entry from creation through naming, completion, copying and reset to the set-up
 * of a run, and the removal of marked entries from a task's lists. An entry leads to a source
 * specification, which leads to a file part; vhinf_complete works from their fields and stores the
 * resulting definition in the part's engineFile. The tests therefore name the entry, adjust its
 * fields and only then complete it. Problems found on completion are compared through messages(),
 * while raisedMessageNumber catches those that stop a call.
 */
#include "engine/records/vhinf.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/HeaderRecords.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/records/EngineFile.h"
#include <fstream>

#include "engine/records/tests/EngineFileFixture.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhfrchk.h"

namespace {

// Holds one entry, specification and part, linked to each other by fileInput. A test that needs
// two inputs at once has to build the other from its own records.
class InputFileParts : public CheckMessagesTest {
 protected:
  // A file input of the given name with the part's defaults.
  InputEntry* fileInput(const std::string& name) {
    // All three records are reset so that nothing set for an earlier input survives. The pointer
    // returned is the same on each call, so a new call also changes the input an earlier one
    // returned.
    part_ = FileSourcePart{};
    part_.organisation = 3;
    part_.blockSize = -1;
    part_.encoding = 9;
    spec_ = SourceSpecification{};
    spec_.recordFormat = 4;
    spec_.specKind = 1;
    spec_.specPart = &part_;
    entry_ = InputEntry{};
    entry_.sourceKind = 2;
    entry_.sourcePart = &spec_;
    vhinf_set_name(&entry_, name.data(), static_cast<int32_t>(name.size()));
    return &entry_;
  }
  FileSourcePart part_{};
  SourceSpecification spec_{};
  InputEntry entry_{};
};

TEST_F(InputFileParts, CompletedInputIsReadFromItsDefinition) {
  const std::string file = dir_ + "/data";
  // The temporary stream closes at the end of this statement, so the data is in the file before
  // the input is completed.
  std::ofstream(file, std::ios::binary) << "line\n";
  InputEntry* input = fileInput(file);
  vhinf_complete(input, nullptr);
  auto* definition = static_cast<FileDefinition*>(part_.engineFile);
  ASSERT_NE(definition, nullptr);
  // The part's block size of -1 means none was given; the definition gets 512 here.
  EXPECT_EQ(definition->blockSize, 512);
  EXPECT_EQ(definition->inputType, 4);
  EngineFile* opened = nullptr;
  vh_open_input_file(definition, &opened);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->access, kAccessRead);
  vhfile_close(opened);
}

TEST_F(InputFileParts, NamesAndTapeBlockSizesAreChecked) {
  InputEntry* input = fileInput("x");
  EXPECT_EQ(raisedMessageNumber([&] { vhinf_set_name(input, "", 0); }), 339);
  EXPECT_EQ(raisedMessageNumber([&] { vhinf_set_name(input, nullptr, 3); }), 339);
  struct Case {
    int32_t tapeFormat;
    uint32_t recordFormat;
    int32_t blockSize;
    bool refused;
  };
  // With tape format 1 and record format 9, a block size of 32760 passes, but 32761 is too large
  // and 8 too small. Record format 4 accepts even 1, and without a tape format 100000 is not
  // checked.
  const Case cases[] = {{1, 9, 32760, false}, {1, 9, 32761, true}, {1, 9, 8, true},
                        {1, 4, 1, false},     {0, 4, 100000, false}};
  for (const Case& c : cases) {
    input = fileInput(dir_ + "/t");
    // These fields are set after fileInput, which would reset them, and before vhinf_complete,
    // which reads them.
    part_.mainframeFile = c.tapeFormat;
    part_.blockSize = c.blockSize;
    spec_.recordFormat = c.recordFormat;
    vhinf_complete(input, nullptr);
    // The second refused case expects a single 344 and the cases after it none, so messages() must
    // give only what came since the last call. A refused size is still stored in the definition.
    EXPECT_EQ(messages(), c.refused ? std::vector<int>{344} : std::vector<int>{}) << c.blockSize;
    EXPECT_EQ(static_cast<FileDefinition*>(part_.engineFile)->blockSize, c.blockSize);
  }
}

}  // namespace

#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/records/vhrecproc.h"
#include "engine/execution/RunContext.h"
#include "engine/tasks/vhrpini.h"

namespace {

TEST_F(InputFileParts, SetUpInstallsEachInputsProcedureAndSizesTheRecords) {
  FileSourcePart fixedPart{};
  fixedPart.blockSize = -1;
  SourceSpecification fixedSpec{};
  fixedSpec.recordFormat = kFormatFixed;
  fixedSpec.alignment = 1;
  fixedSpec.specKind = 1;
  fixedSpec.specPart = &fixedPart;
  InputEntry fixed{};
  fixed.sourceKind = 2;
  fixed.sourcePart = &fixedSpec;
  fixed.maxRecordLength = 100;
  InputEntry* lines = fileInput(dir_ + "/lines");
  entry_.maxRecordLength = 200;
  // List order decides the index in recordProcedures: the fixed input comes first and gets vhbrrff
  // at 0, the other gets vhbrrfs at 1.
  fixed.next = lines;
  vhinf_set_name(&fixed, "f", 1);
  vhinf_complete(&fixed, nullptr);
  vhinf_complete(lines, nullptr);
  TaskDefinition task{};
  task.taskType = 1;
  task.outputRecordCount = -1;  // none given
  task.inputList.head = &fixed;
  int32_t mode = 0;
  vhpiini();  // the set-up registers what it makes with the run's object collector
  EXPECT_EQ(raisedMessageNumber([&] { vhrpini(&task, &mode); }), 0);
  RecordProcessingControl* control = vhrpini_get_control();
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(control->inputCount, 2);
  EXPECT_EQ(control->recordProcedures[0], reinterpret_cast<void*>(vhbrrff));
  EXPECT_EQ(control->recordProcedures[1], reinterpret_cast<void*>(vhbrrfs));
  // One variable-length input is enough to make the internal records variable, although the first
  // input is fixed.
  EXPECT_EQ(control->settings->variableInternal, 1u);
  // Shortest 0 and longest 200 blend to 0 + trunc(200 x 983 / 1183) = 166.
  EXPECT_EQ(control->settings->bufferRecordLength, 166);
  EXPECT_EQ(control->settings->entryOverhead, 12);
  EXPECT_EQ(control->moveRecords, vh_move_variable_records);
  // Cleared before the set-up is ended, so that the context does not keep a pointer to this
  // control.
  vhctx()->recordProcessing = nullptr;
  vhpiini_term();
}

}  // namespace

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/vhinfopt.h"
#include "engine/definitions/vhhid.h"
#include "engine/records/vhins.h"

namespace {

TEST_F(InputFileParts, ACopyOwnsItsSeparatorAndConnectionAndSharesADefinitionOnlyWithAnObject) {
  ServerConnectionReference connection{};
  connection.name = "srv";
  connection.nameLength = 3;
  connection.resolutionState = 1;
  // Points to itself merely to be non-null, so that a null in the copy proves the field was
  // cleared and not copied.
  connection.connection = &connection;
  for (const bool attached : {false, true}) {
    InputEntry* model = nullptr;
    vh_new_file_input(&model, nullptr);
    vhinf_set_name(model, "in.dat", 6);
    FileSourcePart* modelPart = vhinf_get_file(model);
    int object = 0;
    // The object must be attached before vhinf_complete, which treats such an input differently.
    if (attached) modelPart->xmlSource = &object;
    modelPart->serverConnection = &connection;
    modelPart->blockSize = 4096;
    static_cast<SourceSpecification*>(model->sourcePart)->recordFormat = kFormatFixed;
    model->maxRecordLength = 80;
    vhinf_complete(model, nullptr);

    InputEntry* copy = nullptr;
    vh_new_file_input(&copy, model);
    FileSourcePart* part = vhinf_get_file(copy);
    ASSERT_NE(part, nullptr);
    ASSERT_NE(part, modelPart);
    EXPECT_EQ(copy->expansionGroup, copy);
    EXPECT_EQ(copy->maxRecordLength, 80);
    EXPECT_EQ(static_cast<SourceSpecification*>(copy->sourcePart)->recordFormat, kFormatFixed);
    EXPECT_EQ(std::string(part->name, part->nameLength), "in.dat");
    EXPECT_EQ(part->blockSize, 4096);
    // Without an object the copy has no definition and has to be completed itself before it can be
    // read.
    EXPECT_EQ(part->engineFile, attached ? modelPart->engineFile : nullptr) << attached;
    auto* reference = static_cast<ServerConnectionReference*>(part->serverConnection);
    ASSERT_NE(reference, &connection);
    EXPECT_EQ(reference->resolutionState, 0);
    EXPECT_EQ(reference->connection, nullptr);
    EXPECT_EQ(reference->name, connection.name);
    ASSERT_NE(copy->fieldSeparator, model->fieldSeparator);
    copy->fieldSeparator->length = 0;
    // Emptying the copy's separator must not reach the model, which keeps its default of one
    // blank. With an object attached vhinf_complete has already set the model's length to 0, so
    // there the different pointers checked above are what prove the separation.
    EXPECT_EQ(model->fieldSeparator->length, attached ? 0 : 1);  // an object read has none
  }
}

TEST_F(InputFileParts, NewFileInputsHaveTheBaseAndPartDefaults) {
  InputEntry* entry = nullptr;
  vh_new_file_input(&entry, nullptr);
  const auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
  const FileSourcePart* part = vhinf_get_file(entry);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(entry->sourceKind, 2);
  EXPECT_EQ(entry->accessKind, 0);
  EXPECT_EQ(entry->singleFile, 1);
  EXPECT_EQ(entry->expansionGroup, entry);
  EXPECT_EQ(std::string(entry->fieldSeparator->bytes, entry->fieldSeparator->length), " ");
  EXPECT_EQ(spec->recordFormat, kFormatNotGiven);
  EXPECT_EQ(spec->skipBlank, 2);
  EXPECT_EQ(part->organisation, 3);
  EXPECT_EQ(part->blockSize, -1);
  EXPECT_EQ(part->encoding, 9);
  EXPECT_EQ(part->detectedEncoding, 9);
}

TEST_F(InputFileParts, ResetClearsTheNameSoTheEntryCanBeNamedAgain) {
  InputEntry* input = fileInput(dir_ + "/first");
  auto* spec = static_cast<SourceSpecification*>(input->sourcePart);
  // Given values other than the defaults so that the reset can be seen.
  spec->skipRecords = 5;
  spec->stopAfter = 9;
  int layout = 0;
  input->databaseLayout = &layout;
  EXPECT_EQ(vhinf_reset(input), &part_);
  EXPECT_EQ(part_.nameLength, 0);
  EXPECT_EQ(part_.name, nullptr);
  EXPECT_EQ(spec->skipRecords, 0);
  EXPECT_EQ(spec->stopAfter, 0);
  EXPECT_EQ(input->databaseLayout, nullptr);
  vhinf_set_name(input, "second", 6);
  EXPECT_EQ(std::string(part_.name, part_.nameLength), "second");

  InputEntry* caller = nullptr;
  vh_new_caller_input(&caller);
  // A caller input has no file part to return.
  EXPECT_EQ(vhinf_reset(caller), nullptr);
}

TEST_F(InputFileParts, AnAttachedObjectIsReadAsStreamRecords) {
  InputEntry* input = fileInput(dir_ + "/x.xml");
  // The entry points to this local record, and vhinf_complete sets its length to 0 in place.
  SeparatorText separator{0, " ", 1, 8};
  entry_.fieldSeparator = &separator;
  int object = 0;
  part_.xmlSource = &object;
  part_.organisation = 3;
  // Organisation 3 and the fixed format are both overridden by the attached object: the
  // organisation becomes 0 and the input type 4. The file itself is never created, and still no
  // message comes.
  spec_.recordFormat = kFormatFixed;
  vhinf_complete(input, nullptr);
  auto* definition = static_cast<FileDefinition*>(part_.engineFile);
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(entry_.accessKind, 2);
  EXPECT_EQ(separator.length, 0);
  EXPECT_EQ(part_.organisation, 0);
  EXPECT_EQ(definition->inputType, 4);
  EXPECT_EQ(definition->access, 0);
  EXPECT_EQ(messages(), std::vector<int>{});

  // Compressed data cannot be read through an object.
  InputEntry* compressed = fileInput(dir_ + "/y.xml");
  // Attached again because fileInput has just cleared the part.
  part_.xmlSource = &object;
  part_.compression = 3;
  vhinf_complete(compressed, nullptr);
  EXPECT_EQ(messages(), std::vector<int>{1405});
}

TEST_F(InputFileParts, RecordControlIsACallerSourceWithAHandle) {
  InputEntry* caller = nullptr;
  vh_new_caller_input(&caller);
  // The new caller input has no handle yet, so being a caller source is not enough.
  EXPECT_EQ(vhinf_has_record_control(caller), 0);
  static_cast<CallerSourcePart*>(caller->sourcePart)->callerHandle = 7;
  EXPECT_EQ(vhinf_has_record_control(caller), 1);
  EXPECT_EQ(vhinf_has_record_control(fileInput("f")), 0);
}

TEST_F(InputFileParts, AHeaderLayoutMustBeDefinedFitTheSourceAndAgreeWithItsLayout) {
  // The /HEADER definition HDR whose names record the layout HDRL describes.
  char headerName[] = "HDR";
  char layoutName[] = "HDRL";
  NamesRecordSpec names{};
  names.layoutName = CountedText{4, layoutName};
  names.namesRecordNumber = 1;
  HeaderDefinition header{};
  header.headerName = CountedText{3, headerName};
  header.headerRecordCount = 1;
  header.namesRecord = &names;
  TaskDefinition task{};
  task.headerDefinitions = &header;
  struct Case {
    const char* header;
    int32_t organisation;
    uint32_t format;
    const char* recordLayout;  // none when null
    int32_t external;
    std::vector<int> expected;
  };
  // The first two cases pass. Then an undefined header gives 2495, organisation 2 or the
  // kFormatMfVariable format 2365, and the kFormatVariable format 2366. A record layout named
  // other than HDRL gives 2373, and an external one 2364 even though its name matches.
  const Case cases[] = {
      {"hdr", 3, kFormatStream, nullptr, 0, {}},
      {"HDR", 3, kFormatFixed, "Hdrl", 0, {}},  // letter case does not matter
      {"OTHER", 3, kFormatStream, nullptr, 0, {2495}},
      {"HDR", 2, kFormatStream, nullptr, 0, {2365}},
      {"HDR", 3, kFormatMfVariable, nullptr, 0, {2365}},
      {"HDR", 3, kFormatVariable, nullptr, 0, {2366}},
      {"HDR", 3, kFormatStream, "HDRX", 0, {2373}},
      {"HDR", 3, kFormatStream, "HDRL", 1, {2364}},
  };
  for (const Case& c : cases) {
    InputEntry* input = fileInput(dir_ + "/h");
    // The part keeps a pointer into this string, as it does to the reference below, so both must
    // live until vhinf_complete has returned.
    std::string name = c.header;
    part_.headerLayout = CountedText{static_cast<int32_t>(name.size()), name.data()};
    part_.organisation = c.organisation;
    spec_.recordFormat = c.format;
    SourceLayoutReference reference{};
    if (c.recordLayout != nullptr) {
      reference.name = c.recordLayout;
      reference.nameLength = static_cast<int32_t>(std::strlen(c.recordLayout));
      reference.external = c.external;
      part_.sourceLayout = &reference;
    }
    if (c.format == kFormatMfVariable) {
      // Only this case needs a file with content. It stays in the directory for the cases that
      // follow.
      std::ofstream(dir_ + "/h", std::ios::binary) << std::string(128, '\0');
    }
    vhinf_complete(input, &task);
    EXPECT_EQ(messages(), c.expected) << c.header << " " << c.format;
  }
}

// Builds a chain of sources with the marks given; the task's list holds them all.
struct MarkedChain {
  // The marks must not be empty, since front() and back() are taken. Each entry's number is its
  // index, which lets numbers() show who is left after entries are unlinked.
  explicit MarkedChain(const std::vector<int>& marks) : entries(marks.size()) {
    for (size_t i = 0; i < marks.size(); ++i) {
      entries[i].number = static_cast<int32_t>(i);
      entries[i].hiddenFromSetSource = marks[i];
      if (i + 1 < marks.size()) entries[i].next = &entries[i + 1];
    }
    task.inputList.head = &entries.front();
    task.inputList.tail = &entries.back();
  }
  std::vector<int> numbers() const {
    std::vector<int> kept;
    for (const InputEntry* e = task.inputList.head; e != nullptr; e = e->next) {
      kept.push_back(e->number);
    }
    return kept;
  }
  // The next pointers and the task's list point into this vector, so it must not be resized or
  // copied once linked.
  std::vector<InputEntry> entries;
  TaskDefinition task{};
};

TEST(MarkedEntries, MarkedInputsOfARangeAreUnlinkedAndTheEndsFollow) {
  struct Case {
    std::vector<int> marks;
    size_t first, last;  // the range within the chain
    std::vector<int> kept;
    int keptFirst, keptLast;  // -1 when the range is left empty
  };
  // In the second case both entries of the range 1 to 2 go, so 0 and 3 are joined and the range
  // ends become null. In the fourth, entry 0 is marked but lies outside the range 3 to 3 and
  // stays, while the list's tail moves back to 2.
  const Case cases[] = {
      {{1, 0, 1}, 0, 2, {1}, 1, 1},
      {{0, 1, 1, 0}, 1, 2, {0, 3}, -1, -1},
      {{0, 1, 0, 1}, 0, 3, {0, 2}, 0, 2},
      {{1, 0, 0, 1}, 3, 3, {0, 1, 2}, -1, -1},
  };
  for (const Case& c : cases) {
    MarkedChain chain(c.marks);
    InputEntry* first = &chain.entries[c.first];
    InputEntry* last = &chain.entries[c.last];
    vhhidirm(&chain.task, &first, &last);
    EXPECT_EQ(chain.numbers(), c.kept);
    EXPECT_EQ(first, c.keptFirst < 0 ? nullptr : &chain.entries[c.keptFirst]);
    EXPECT_EQ(last, c.keptLast < 0 ? nullptr : &chain.entries[c.keptLast]);
    const InputEntry* tail = chain.task.inputList.tail;
    EXPECT_EQ(tail == nullptr ? -1 : tail->number, c.kept.empty() ? -1 : c.kept.back());
    for (size_t i = 0; i < c.marks.size(); ++i) {
      // An unlinked entry is numbered -1; its record is still there to be read.
      if (c.marks[i] != 0 && i >= c.first && i <= c.last) EXPECT_EQ(chain.entries[i].number, -1);
    }
  }
  MarkedChain all({1, 1});
  // The result is 1 only if every entry from the first to the last given is marked: in the chain
  // 1, 0, 1 the range of entry 0 alone gives 1, but the whole chain gives 0.
  EXPECT_EQ(vhhidipo(&all.entries[0], &all.entries[1]), 1);
  MarkedChain some({1, 0, 1});
  EXPECT_EQ(vhhidipo(&some.entries[0], &some.entries[0]), 1);
  EXPECT_EQ(vhhidipo(&some.entries[0], &some.entries[2]), 0);
}

TEST(MarkedEntries, MarkedOutputsAreUnlinkedAndTheListEmptiedWhenNoneRemain) {
  OutputEntry outputs[3]{};
  outputs[0].next = &outputs[1];
  outputs[1].next = &outputs[2];
  outputs[0].hiddenFromSetTarget = 1;
  outputs[2].hiddenFromSetTarget = 1;
  TaskDefinition task{};
  task.outputList.head = &outputs[0];
  task.outputList.tail = &outputs[2];
  EXPECT_EQ(vhhidopo(task.outputList.head), 0);
  // Both ends are marked, so head and tail must meet on outputs[1], and its next must be cleared
  // or the list would still lead to outputs[2].
  vhhidorm(&task);
  EXPECT_EQ(task.outputList.head, &outputs[1]);
  EXPECT_EQ(task.outputList.tail, &outputs[1]);
  EXPECT_EQ(outputs[1].next, nullptr);
  // Marking the last remaining output makes vhhidopo return 1, and the removal then has to clear
  // both ends of the list.
  outputs[1].hiddenFromSetTarget = 1;
  EXPECT_EQ(vhhidopo(task.outputList.head), 1);
  vhhidorm(&task);
  EXPECT_EQ(task.outputList.head, nullptr);
  EXPECT_EQ(task.outputList.tail, nullptr);
}

}  // namespace
