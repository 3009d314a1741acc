// The record-processing control's late set-up: the record and block procedures installed when a
// run falls back to cutting records one by one, the output item and first output's reformat, and
// the test whether records travel as fixed whole blocks.
#include <gtest/gtest.h>

#include <vector>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "engine/api/InvocationContext.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/records/vhoutfmt.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhrpini.h"

namespace {

// Builds a small record-processing control by hand, one fixed and one stream input sharing a
// processing entry, and publishes it in the invocation context, where the vhrpini functions find
// it without being given a pointer. The control holds only addresses of the fixture's members, so
// a test changes a member, calls one function and reads the effect back from the same members. The
// output pad test is the exception: what it checks comes from the arguments it passes. Because
// members keep their values within a test, loops over cases must reset whatever the previous round
// changed.
class ControlProcedures : public CheckMessagesTest {
 protected:
  void SetUp() override {
    CheckMessagesTest::SetUp();
    fixed_.recordLength = 80;
    fixedInfo_.code = kLevelInputFixed;
    fixedInfo_.format = &fixed_;
    streamInfo_.code = kLevelInputStream;
    streamInfo_.format = &stream_;
    inputs_[0] = &fixedInfo_;
    inputs_[1] = &streamInfo_;
    processing_.code = kLevelProcessing;
    processing_.format = &descriptor_;
    control_.inputs = inputs_;
    // The count must match the length of the three arrays, which hold one slot per input at the
    // same index.
    control_.inputCount = 2;
    control_.recordProcedures = recordProcedures_;
    control_.blockProcedures = blockProcedures_;
    control_.processingInfo = &processing_;
    control_.settings = &settings_;
    control_.reservation = &reservation_;
    vhctx()->recordProcessing = &control_;
  }
  void TearDown() override {
    // The context points at a member of this fixture, so the pointer is cleared before the base
    // class tears down and the member is destroyed.
    vhctx()->recordProcessing = nullptr;
    CheckMessagesTest::TearDown();
  }
  FixedInputFormat fixed_{};
  StreamInputFormat stream_{};
  RecLevelProcInfo fixedInfo_{};
  RecLevelProcInfo streamInfo_{};
  RecLevelProcInfo* inputs_[2]{};
  void* recordProcedures_[2]{};
  void* blockProcedures_[2]{};
  RecordProcessingDescriptor descriptor_{};
  RecLevelProcInfo processing_{};
  RecordProcessingSettings settings_{};
  MemoryReservation reservation_{};
  RecordProcessingControl control_{};
};

TEST_F(ControlProcedures, ModeTwoGivesEveryInputItsRecordProcedureAndTheInternalFormBlock) {
  // This flag picks the variable block procedure; left at 0, the same call installs the fixed one,
  // as a later test shows.
  descriptor_.variableInternal = 1;
  EXPECT_EQ(vhrpini_install_procedures(2), &control_);
  // The level code of each input decides its procedure: kLevelInputFixed leads to vhbrrff and
  // kLevelInputStream to vhbrrfs.
  EXPECT_EQ(recordProcedures_[0], reinterpret_cast<void*>(vhbrrff));
  EXPECT_EQ(recordProcedures_[1], reinterpret_cast<void*>(vhbrrfs));
  // The choice is stored twice, in the control's array and in the input's own level information,
  // and the two must agree.
  EXPECT_EQ(fixedInfo_.inputRecordProcedure, reinterpret_cast<void*>(vhbrrff));
  for (void* block : blockProcedures_) {
    EXPECT_EQ(block, reinterpret_cast<void*>(vh_block_proc_variable_wrapper));
  }
  // Both copies start at 0, so the 8 can only come from the call, which has to write the settings
  // and the reservation alike.
  EXPECT_EQ(settings_.entryOverhead, 8);
  EXPECT_EQ(reservation_.entryOverhead, 8);
}

// Procedures already installed, or another mode, leave the control as it is.
TEST_F(ControlProcedures, InstalledProceduresOrAnotherModeAreKept) {
  struct Case {
    int32_t mode;
    bool installed;
  };
  for (const Case c : {Case{0, false}, Case{3, false}, Case{2, true}}) {
    SCOPED_TRACE(c.mode);
    // Mode 2 would give the stream input vhbrrfs, so finding vhbrrfv afterwards proves that the
    // slot was not written again.
    void* mine = reinterpret_cast<void*>(vhbrrfv);
    recordProcedures_[0] = nullptr;
    // Only the second slot is ever filled: one installed procedure is enough to stop the whole
    // installation, and the empty first slot stays empty too.
    recordProcedures_[1] = c.installed ? mine : nullptr;
    blockProcedures_[0] = blockProcedures_[1] = nullptr;
    settings_.entryOverhead = reservation_.entryOverhead = 0;
    EXPECT_EQ(vhrpini_install_procedures(c.mode), &control_);
    EXPECT_EQ(recordProcedures_[0], nullptr);
    EXPECT_EQ(recordProcedures_[1], c.installed ? mine : nullptr);
    EXPECT_EQ(blockProcedures_[0], nullptr);
    EXPECT_EQ(settings_.entryOverhead, 0);
    EXPECT_EQ(reservation_.entryOverhead, 0);
  }
}

TEST_F(ControlProcedures, FixedInternalRecordsGetTheFixedBlockProcedure) {
  vhrpini_install_procedures(2);
  EXPECT_EQ(blockProcedures_[0], reinterpret_cast<void*>(vh_block_proc_fixed_wrapper));
}

TEST_F(ControlProcedures, SimpleFixedNeedsTheFixedBlockNoEstimateAndNoOutputItem) {
  int item = 0;
  struct Case {
    void* block;
    uint32_t estimate;
    void* item;
    int expected;
  };
  // Both procedures deal with fixed records, yet only the cutting one counts as simple. Each
  // failing case breaks just one of the three conditions, so a condition dropped from the test
  // function shows up by itself.
  void* cut = reinterpret_cast<void*>(vh_cut_fixed_block);
  void* wrapper = reinterpret_cast<void*>(vh_block_proc_fixed_wrapper);
  for (const Case c : {Case{cut, 0, nullptr, 1}, Case{wrapper, 0, nullptr, 0},
                       Case{nullptr, 0, nullptr, 0}, Case{cut, 1, nullptr, 0},
                       Case{cut, 0, &item, 0}}) {
    blockProcedures_[0] = c.block;
    settings_.haveSizeEstimate = c.estimate;
    // Called in every round, also with null, because the item is stored in the shared descriptor
    // and would otherwise last into the next case.
    vhrpini_set_output_item(c.item);
    EXPECT_EQ(descriptor_.outputItem, c.item);
    EXPECT_EQ(vhrpini_simple_fixed(), c.expected);
  }
}

TEST_F(ControlProcedures, AReformatHangsOnTheFirstOutputOnly) {
  FixedOutputFormat first{};
  FixedOutputFormat second{};
  RecLevelProcInfo firstInfo{};
  RecLevelProcInfo secondInfo{};
  firstInfo.code = secondInfo.code = kLevelOutputFixed;
  firstInfo.format = &first;
  secondInfo.format = &second;
  RecLevelProcInfo* outputs[2] = {&firstInfo, &secondInfo};
  control_.outputLevelInfo = outputs;
  control_.outputCount = 2;
  auto* plan = reinterpret_cast<OutputReformatPlan*>(&firstInfo);  // only its address is kept
  vhrpini_set_reformat_list(plan);
  EXPECT_EQ(first.reformatPlan, plan);
  EXPECT_EQ(second.reformatPlan, nullptr);
  // With a count of 0 the null plan must not be stored: the first output keeps the plan from the
  // call before.
  control_.outputCount = 0;
  vhrpini_set_reformat_list(nullptr);  // no outputs: nothing to hang it on
  EXPECT_EQ(first.reformatPlan, plan);
}

// The pad of an output file goes into the file's encoding; an EBCDIC file's pad becomes the
// converted byte itself.
TEST_F(ControlProcedures, AnOutputPadIsConvertedIntoTheFilesEncoding) {
  struct Case {
    int32_t type;
    int32_t encoding;
    uint8_t pad;
    std::vector<unsigned char> converted;
  };
  // An empty converted text means the one-byte pad is enough. Type 4 stays unconverted even for
  // EBCDIC, so the type matters as well as the encoding. For type 1 a space becomes 0x40 in
  // EBCDIC, in the pad and as the converted byte, while UTF-16BE gives 00 20 and leaves the pad
  // alone.
  const Case cases[] = {
      {1, kEncodingDefaultAscii, ' ', {}},
      {1, kEncodingAscii, ' ', {}},
      {4, kEncodingEbcdic, ' ', {}},
      {1, kEncodingEbcdic, 0x40, {0x40}},
      {1, kEncodingUtf16BE, ' ', {0x00, 0x20}},
      {1, kEncodingUtf32LE, ' ', {0x20, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    TargetFilePart file{};
    file.encoding = c.encoding;
    TargetSpecification spec{};
    spec.specKind = 1;
    spec.specPart = &file;
    OutputEntry entry{};
    entry.targetKind = 2;
    entry.targetSpecification = &spec;
    uint8_t pad = ' ';
    unsigned char* converted = nullptr;
    // Starts at -1 so that the expected 0 of an unconverted pad has to be written by the call.
    int32_t length = -1;
    vhrpini_output_pad(c.type, &entry, &pad, &converted, &length);
    EXPECT_EQ(pad, c.pad);
    // Stops the test on a mismatch, because the next line reads this many bytes from the pointer;
    // with length 0 the pointer may still be null.
    ASSERT_EQ(length, static_cast<int32_t>(c.converted.size()));
    EXPECT_EQ(std::vector<unsigned char>(converted, converted + length), c.converted);
  }
}

}  // namespace
