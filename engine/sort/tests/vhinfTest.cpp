/*
 * Checks how a file input becomes a file definition that can be opened, and how a list of such
 * inputs sets up record processing. The fixture keeps one input as three linked members, entry to
 * specification to file part, which the tests refill, complete and then inspect through the part's
 * engineFile pointer. Naming comes first, completion next, and opening or set-up last, since those
 * work on what completion produced.
 */
#include "engine/sort/vhinf.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/sort/EngineFile.h"
#include <fstream>

#include "engine/sort/tests/EngineFileFixture.h"
#include "engine/sort/vhfile.h"
#include "engine/sort/vhfrchk.h"

namespace {

class InputFileParts : public CheckMessagesTest {
 protected:
  // A file input of the given name with the part's defaults.
  InputEntry* fileInput(const std::string& name) {
    // Assigning fresh values clears whatever an earlier completion stored, engineFile included, so
    // one set of members serves case after case. The returned pointer is the fixture's own entry:
    // a second call rewrites the input that the first one returned.
    part_ = FileSourcePart{};
    part_.organisation = 3;
    // With -1 here the completed definition is expected to carry a block size of 512; explicit
    // sizes are expected to come through unchanged.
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
  // The temporary stream is destroyed at the end of this statement, so the data is flushed and
  // closed before the file is opened for reading.
  std::ofstream(file, std::ios::binary) << "line\n";
  InputEntry* input = fileInput(file);
  vhinf_complete(input, nullptr);
  auto* definition = static_cast<FileDefinition*>(part_.engineFile);
  ASSERT_NE(definition, nullptr);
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
  // The size is refused only where tape format 1 meets record format 9: 32760 passes, while 32761
  // and 8 do not. With record format 4 even 1 passes, and with tape format 0 so does 100000.
  const Case cases[] = {{1, 9, 32760, false}, {1, 9, 32761, true}, {1, 9, 8, true},
                        {1, 4, 1, false},     {0, 4, 100000, false}};
  for (const Case& c : cases) {
    input = fileInput(dir_ + "/t");
    part_.mainframeFile = c.tapeFormat;
    part_.blockSize = c.blockSize;
    spec_.recordFormat = c.recordFormat;
    vhinf_complete(input, nullptr);
    // Two refused cases in a row each expect exactly one 344 and the next expects none, so a
    // reading must not repeat messages already read. The definition is built even after a refusal,
    // with the refused size.
    EXPECT_EQ(messages(), c.refused ? std::vector<int>{344} : std::vector<int>{}) << c.blockSize;
    EXPECT_EQ(static_cast<FileDefinition*>(part_.engineFile)->blockSize, c.blockSize);
  }
}

}  // namespace

#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/sort/vhrecproc.h"
#include "engine/sort/vhrpini.h"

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
  fixed.next = lines;
  vhinf_set_name(&fixed, "f", 1);
  vhinf_complete(&fixed, nullptr);
  vhinf_complete(lines, nullptr);
  TaskDefinition task{};
  task.taskType = 1;
  task.inputList.head = &fixed;
  int32_t mode = 0;
  EXPECT_EQ(raisedMessageNumber([&] { vhrpini(&task, &mode); }), 0);
  RecordProcessingControl* control = vhrpini_get_control();
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(control->inputCount, 2);
  // Procedures are indexed by position in the input list, so the fixed input at the head takes
  // slot 0 and the line input slot 1.
  EXPECT_EQ(control->recordProcedures[0], reinterpret_cast<void*>(vhbrrff));
  EXPECT_EQ(control->recordProcedures[1], reinterpret_cast<void*>(vhbrrfs));
  EXPECT_EQ(control->settings->variableInternal, 1u);
  // Shortest 0 and longest 200 blend to 0 + trunc(200 x 983 / 1183) = 166.
  EXPECT_EQ(control->settings->bufferRecordLength, 166);
  EXPECT_EQ(control->settings->entryOverhead, 12);
  EXPECT_EQ(control->moveRecords, vh_move_variable_records);
  vhctx()->recordProcessing = nullptr;
}

}  // namespace
