// Default extract formats of columns, and the record areas of the read statements.
#include "common/DatabaseIo/ColumnDefaultExtractFormatController.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/DBIoBuffer.h"
#include "common/DatabaseIo/tests/StandInDbms.h"
#include "common/StageController/DataBuffer.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

// Character formats take the column's length as their byte length, while numeric ones are 8 bytes
// whatever the precision: NUMBER with precision 10 and with 38 both give 8. The locale flag
// decides the encoding only for VARCHAR here, 7 with it and 9 without; DATE, RAW and BITS give 7
// although their flag is false.
TEST(ColumnDefaultExtractFormatController, FormatsByValueType) {
  const struct {
    const char* type;
    int32_t length, precision, scale;
    bool locale;
    int valueType;      // of the default format
    uint32_t bytes;
    int encoding;       // of a character format
  } cases[] = {
      {"VARCHAR()", 30, -1, -1, true, 1, 30, 7},
      {"VARCHAR()", 30, -1, -1, false, 1, 30, 9},
      {"NUMBER()", -1, 10, 2, false, 2, 8, 9},
      {"NUMBER()", -1, 38, 0, true, 2, 8, 9},
      {"INTEGER", -1, -1, -1, false, 2, 8, 9},
      {"DATE", 7, -1, -1, false, 1, 7, 7},
      {"RAW()", 16, -1, -1, false, 1, 16, 7},
      {"BITS()", 3, -1, -1, false, 1, 3, 7},
      {"UNSUPPORTED", 4, -1, -1, false, 1, 4, 7},
  };
  ColumnDefaultExtractFormatController controller;
  for (const auto& c : cases) {
    ColumnInformation column(
        "C", "T", new standin::ColumnFormatOf(c.type, c.length, c.precision, c.scale, c.locale),
        true);
    std::unique_ptr<ValueFormat> format(controller.getDefaultExtractFormat(column));
    ASSERT_NE(format, nullptr) << c.type;
    EXPECT_EQ(getValueType(*format), c.valueType) << c.type;
    EXPECT_EQ(format->getByteLength(), c.bytes) << c.type;
    EXPECT_TRUE(format->isFixedLength()) << c.type;
    // The getters above do not show the encoding, so a fixed character format is built from the
    // expected values and compared whole. Numeric rows skip this, which leaves their encoding
    // entry unused.
    if (c.valueType == 1) {
      std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
      creator->designateFixedChar(c.bytes, static_cast<EncodingEnum>(c.encoding));
      std::unique_ptr<ValueFormat> expected(creator->getValueFormat());
      EXPECT_TRUE(format->equals(*expected)) << c.type << " " << c.encoding;
    }
  }
}

// The first column has no column format at all, and the other three have one whose length was
// never set. All must end in the same refused condition, so the missing format may not be
// dereferenced on the way.
TEST(ColumnDefaultExtractFormatController, RefusesAColumnWithoutALength) {
  ColumnDefaultExtractFormatController controller;
  ColumnInformation named("C");
  ColumnInformation character("C", "T", new standin::ColumnFormatOf("VARCHAR()"), true);
  ColumnInformation date("C", "T", new standin::ColumnFormatOf("DATE"), true);
  ColumnInformation unsupported("C", "T", new standin::ColumnFormatOf("UNSUPPORTED"), true);
  for (const ColumnInformation* column : {&named, &character, &date, &unsupported}) {
    try {
      // The delete matters only when a format does come back, so that the failing test does not
      // leak it.
      delete controller.getDefaultExtractFormat(*column);
      FAIL() << "a column without a length got a format";
    } catch (const RuntimeExceptionWithStatus& e) {
      EXPECT_EQ(e.getStatusMessage().getArguments()[0], "columnNativeInfo.getType()->hasLength()");
      EXPECT_EQ(e.getStatusMessage().getArguments()[2],
                "ColumnDefaultExtractFormatController::getDefaultExtractFormat_A1");
    }
  }
}

// A stage buffer over memory of its own.
class TestDataBuffer : public DataBuffer {
 public:
  // The filled size starts at -1 so that a test can see DBInBuffer set it to 0 when it takes the
  // buffer over.
  explicit TestDataBuffer(uint32_t size) : memory_(size) { setFilledSize(-1); }
  unsigned char* getBuffer() override { return memory_.data(); }
  int32_t getBufferSize() const override { return static_cast<int32_t>(memory_.size()); }

  // Sized once in the constructor and not resized by the class, which keeps the pointer from
  // getBuffer() valid for the object's life.
  std::vector<unsigned char> memory_;
};

// The flag is set when the free length is strictly below length / 2 in unsigned integer division.
// For 1000 the half is 500, so 500 is not below it and 499 is. For 1001 the half is also 500,
// which keeps 500 from counting. For 4294967295 it is 2147483647, so 2147483646 counts; a signed
// length would get this row wrong.
TEST(DBIoBuffer, BecomesHalfUsedBelowHalfItsLength) {
  const struct {
    uint32_t length;
    uint32_t freeLength;
    bool halfUsed;
  } cases[] = {{1000, 500, false}, {1000, 499, true}, {1001, 500, false},
               {1, 0, false},      {0, 0, false},     {4294967295u, 2147483646u, true}};
  // The regions claim up to 4294967295 bytes over this single byte, so the calls under test may
  // keep the pointer and length but must not touch the memory.
  unsigned char byte = 0;
  for (const auto& c : cases) {
    DBInBuffer buffer(&byte, c.length);
    EXPECT_FALSE(buffer.isHalfUsed());
    buffer.setRegion(&byte, c.freeLength);
    EXPECT_EQ(buffer.isHalfUsed(), c.halfUsed) << c.length << " " << c.freeLength;
    // Once set the flag stays.
    buffer.setRegion(&byte, c.length);
    EXPECT_EQ(buffer.isHalfUsed(), c.halfUsed);
  }
}

// Over a stage buffer the byte count is written through to the stage's filled size, and markLast()
// sets both its end-of-data and last-buffer marks.
TEST(DBInBuffer, CountsAndMarksAStageBuffer) {
  TestDataBuffer stage(64);
  DBInBuffer buffer(&stage);
  EXPECT_EQ(stage.getFilledSize(), 0);
  unsigned char* position = nullptr;
  uint32_t freeLength = 0;
  buffer.getRegion(position, freeLength);
  EXPECT_EQ(position, stage.getBuffer());
  EXPECT_EQ(freeLength, 64u);
  EXPECT_EQ(buffer.getDataBuffer(), &stage);
  buffer.setByteCount(40);
  buffer.setRecordCount(4);
  EXPECT_EQ(stage.getFilledSize(), 40);
  EXPECT_EQ(buffer.getByteCount(), 40);
  EXPECT_EQ(buffer.getRecordCount(), 4);
  buffer.markLast();
  EXPECT_TRUE(stage.isEndOfData());
  EXPECT_TRUE(stage.isLastBuffer());

  // Over plain memory there is no stage buffer to mark: markLast() must cope with that, and the
  // byte count is held all the same.
  unsigned char memory[16];
  DBInBuffer plain(memory, sizeof memory);
  plain.setByteCount(8);
  plain.markLast();
  EXPECT_EQ(plain.getDataBuffer(), nullptr);
  EXPECT_EQ(plain.getByteCount(), 8);
}

}  // namespace TALVANE_UNITY_ID
