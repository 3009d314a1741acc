// The generated record layout of each input: the organisation, header and length-field sizes and
// alignment by record format code, and what an input's file definition adds.
#include <gtest/gtest.h>

#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhgenirl.h"

namespace {

class GeneratedLayouts : public CheckMessagesTest {
 protected:
  // One file input of the given format and alignment, records of 10 to 200 bytes.
  GeneratedInputLayout* layoutOf(uint32_t format, int32_t alignment) {
    spec_.recordFormat = format;
    spec_.alignment = alignment;
    spec_.specKind = 1;
    spec_.specPart = &file_;
    file_.name = "in.dat";
    file_.nameLength = 6;
    entry_.sourceKind = 2;
    entry_.sourcePart = &spec_;
    entry_.maxRecordLength = 200;
    entry_.minRecordLength = 10;
    task_.inputList.head = &entry_;
    return vhgenirl(&task_)[0];
  }
  SourceSpecification spec_{};
  FileSourcePart file_{};
  InputEntry entry_{};
  TaskDefinition task_{};
};

TEST_F(GeneratedLayouts, EachRecordFormatGivesItsOrganisationHeaderAndAlignment) {
  struct Case {
    uint32_t format;
    int32_t organisation;
    int32_t lengthField;
    int32_t header;
    int32_t alignment;  // with an alignment of 4 specified
    int32_t adjustment;
  };
  const Case cases[] = {
      {kFormatFixed, 1, 0, 0, 4, 0},
      {kFormatMfFixed, 1, 0, 0, 4, 0},
      {kFormatMainframeFixed, 1, 0, 0, 1, 0},
      {kFormatVariable, 4, 2, 2, 4, 0},
      {kFormatStream, 2, 0, 2, 1, 0},
      {kFormatStreamTerminated, 2, 0, 2, 1, 0},
      {kFormatMfVariable, 4, 2, 2, 4, 0},
      {kFormatMainframeVariable, 4, 4, 8, 1, 0},
      {kFormatFortranUnformatted, 4, 4, 8, 1, 0},
      {kFormatMainframeUnblockedVariable, 4, 2, 4, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const GeneratedInputLayout* layout = layoutOf(c.format, 4);
    EXPECT_EQ(layout->organisation, c.organisation);
    EXPECT_EQ(layout->lengthFieldSize, c.lengthField);
    EXPECT_EQ(layout->headerSize, c.header);
    EXPECT_EQ(layout->alignment, c.alignment);
    EXPECT_EQ(layout->lengthAdjustment, c.adjustment);
    EXPECT_EQ(layout->longest, 200);
    // Fixed records are all as long as the longest.
    EXPECT_EQ(layout->shortest, c.organisation == 1 ? 200 : 10);
    EXPECT_EQ(layout->recordLength, c.organisation == 1 ? 200 : 0);
    EXPECT_EQ(layout->encoding, 8);
    EXPECT_EQ(layout->blocked, 1);
    EXPECT_EQ(layout->fileNameLength, 6);
  }
}

TEST_F(GeneratedLayouts, TheFileDefinitionGivesBlockPrefixAndMicroFocusHeader) {
  FileDescriptorRecord open{};
  open.descriptor = 5;
  FileDefinition definition{};
  definition.blockSize = 4096;
  definition.positionPrefix = 1;
  definition.recordHeaderSize = 4;
  definition.descriptorRecord = &open;
  file_.engineFile = &definition;
  const GeneratedInputLayout* layout = layoutOf(kFormatMfVariable, 0);
  EXPECT_EQ(layout->blockSize, 4096);
  EXPECT_EQ(layout->prefixLength, 6);
  EXPECT_EQ(layout->lengthFieldSize, 4);
  EXPECT_EQ(layout->headerToRead, 0);
  EXPECT_EQ(layout->alignment, 1);
  open.descriptor = -1;  // not open yet: the file header is still to be read
  EXPECT_EQ(layoutOf(kFormatMfVariable, 0)->headerToRead, 1);
  int object = 0;
  definition.objectIo = &object;  // read through an object: its own alignment
  layout = layoutOf(kFormatFixed, 4);
  EXPECT_EQ(layout->alignment, 1);
  EXPECT_EQ(layout->prefixLength, 0);
}

TEST_F(GeneratedLayouts, LineSequentialAndIndexedInputsStopWith1402) {
  for (uint32_t format : {kFormatMfLineSequential, kFormatMainframeVsam}) {
    EXPECT_EQ(raisedBy([&] { layoutOf(format, 1); }), 1402);
  }
}

}  // namespace
