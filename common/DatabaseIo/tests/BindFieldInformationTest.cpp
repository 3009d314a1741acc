// Bind field information over the stand-in DBMS's binding (each column in its own value
// format): compatibility, messages, encodings and converters.
#include "common/DatabaseIo/BindFieldInformation.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/tests/StandInDbms.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

std::unique_ptr<ValueFormat> made(const std::function<void(ValueFormatCreator&)>& designate) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  designate(*creator);
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

// The names "C" and "f" matter, since they come back as arguments of the messages. With
// unconverted set, the format is still given but the bind field doesn't use it for the type code
// and length.
FieldInformation field(const ValueFormat& format, bool unconverted = false) {
  FieldInformation f;
  f.setValueId(ColumnValueId("F"));
  f.setColumnName("C");
  f.setFieldName("f");
  f.setValueFormat(format);
  f.setUnconverted(unconverted);
  return f;
}

// A length or precision of -1 means that the type has none: character columns leave the precision
// out, and the number column passes -1 as its length.
ColumnInformation column(const char* type, int32_t length, int32_t precision = -1) {
  return ColumnInformation("C", "T", new standin::ColumnFormatOf(type, length, precision, 0),
                           true);
}

class BindFieldInformationTest : public ::testing::Test {
 protected:
  // GoogleTest creates a new fixture for each test, so no environment is shared between tests. The
  // bind fields get a plain pointer to it and, being locals of the test body, are gone before it
  // is.
  std::unique_ptr<ValueFormatConversionEnvironment> environment_{
      newValueFormatConversionEnvironment()};
};

TEST_F(BindFieldInformationTest, IncompatibleTypesGiveNoBindFormatAndAMessage) {
  const auto number = made([](ValueFormatCreator& c) { c.designateBinaryFloat(8); });
  // The same mismatch, an 8-byte float against a character column, has a message number for each
  // direction: 2112 when writing and 2835 when reading.
  const struct {
    bool writing;
    int message;
  } cases[] = {{true, 2112}, {false, 2835}};
  for (const auto& c : cases) {
    standin::BindField bind(environment_.get());
    bind.setTableText("T");
    const ColumnInformation varchar = column("VARCHAR()", 10);
    if (c.writing) {
      bind.setUpForWrite(field(*number), varchar, false);
    } else {
      bind.setUpForRead(field(*number), varchar, false);
    }
    EXPECT_EQ(bind.getBindFormat(), nullptr);
    // ASSERT leaves the test here if there is no message; EXPECT would go on and dereference a
    // null pointer.
    ASSERT_NE(bind.getMessage(), nullptr);
    EXPECT_EQ(bind.getMessage()->getMessageId(), c.message);
    EXPECT_EQ(bind.getMessage()->getSeverity(), 2);
    // Besides column and table, the arguments name the field, "f", because the fault lies in the
    // pairing of the two.
    EXPECT_EQ(bind.getMessage()->getArguments(), (std::vector<std::string>{"C", "T", "C", "f"}));
    EXPECT_EQ(bind.isWriting(), c.writing);
  }
  // With force the column's own format is taken.
  standin::BindField forced(environment_.get());
  forced.setUpForRead(field(*number), column("VARCHAR()", 10), true);
  ASSERT_NE(forced.getBindFormat(), nullptr);
  // The 10 is the column's length; the field's float would have given 8.
  EXPECT_EQ(forced.getBindDataLength(), 10);
}

// The column type itself can't be bound, whatever the field is, so the message names only the
// column and its table.
TEST_F(BindFieldInformationTest, AnUnsupportedColumnTypeGives2107) {
  const auto text = made([](ValueFormatCreator& c) { c.designateFixedChar(4, kEncodingDefaultAscii); });
  standin::BindField bind(environment_.get());
  bind.setTableText("T");
  bind.setUpForRead(field(*text), column("UNSUPPORTED", 4), false);
  ASSERT_NE(bind.getMessage(), nullptr);
  EXPECT_EQ(bind.getMessage()->getMessageId(), 2107);
  EXPECT_EQ(bind.getMessage()->getArguments(), (std::vector<std::string>{"C", "T"}));
}

TEST_F(BindFieldInformationTest, CharacterFieldsBindToRawColumns) {
  const auto text = made([](ValueFormatCreator& c) { c.designateFixedChar(6, kEncodingDefaultAscii); });
  standin::BindField bind(environment_.get());
  bind.setUpForRead(field(*text), column("RAW()", 6), false);
  EXPECT_NE(bind.getBindFormat(), nullptr);
  EXPECT_EQ(bind.getMessage(), nullptr);
  EXPECT_TRUE(BindFieldInformation::isTypeCompatible(*text, standin::ColumnFormatOf("RAW()", 6, -1, -1)));
  // Compatibility isn't symmetric: a character field may bind to a raw column, but a raw field may
  // not bind to a character column. The format made here is a temporary that lives until the end
  // of the whole expression, long enough for the call.
  EXPECT_FALSE(BindFieldInformation::isTypeCompatible(
      *made([](ValueFormatCreator& c) { c.designateFixedRaw(6); }),
      standin::ColumnFormatOf("VARCHAR()", 6, -1, -1)));
}

TEST_F(BindFieldInformationTest, AColumnKnownByNameTakesTheFieldsFormat) {
  const auto text = made([](ValueFormatCreator& c) { c.designateFixedChar(9, kEncodingDefaultAscii); });
  standin::BindField bind(environment_.get());
  // Without a column type there is nothing to compare or convert to, so the field's format is
  // taken as it is, with its length of 9 and no converter.
  bind.setUpForWrite(field(*text), ColumnInformation("C"), false);
  ASSERT_NE(bind.getBindFormat(), nullptr);
  EXPECT_TRUE(bind.getBindFormat()->equals(*text));
  EXPECT_EQ(bind.getConverter(), nullptr);
  EXPECT_EQ(bind.getBindDataLength(), 9);
  // Unconverted: type code and length 1, no converter.
  standin::BindField raw(environment_.get());
  // The field still has its 9-character format, but as it is marked unconverted the length is 1,
  // not 9.
  raw.setUpForWrite(field(*text, true), ColumnInformation("C"), false);
  EXPECT_EQ(raw.getBindTypeCode(), 1);
  EXPECT_EQ(raw.getBindDataLength(), 1);
  EXPECT_EQ(raw.getConverter(), nullptr);
}

TEST_F(BindFieldInformationTest, CharacterBindFormatsTakeTheFieldsAsciiOrTheLocale) {
  // An ASCII field keeps its encoding in the bind format. The two Unicode encodings are not
  // carried over; both end up with the encoding of value 7.
  const struct {
    EncodingEnum field;
    EncodingEnum bind;
  } cases[] = {{kEncodingAscii, kEncodingAscii},
               {kEncodingUtf16LE, static_cast<EncodingEnum>(7)},
               {kEncodingUtf8, static_cast<EncodingEnum>(7)}};
  for (const auto& c : cases) {
    const auto text = made([&](ValueFormatCreator& d) { d.designateFixedChar(5, c.field); });
    standin::BindField bind(environment_.get());
    // Force makes sure of a bind format for each of the encodings, so the test depends on the
    // choice of encoding alone.
    bind.setUpForRead(field(*text), column("VARCHAR()", 5), true);
    ASSERT_NE(bind.getBindFormat(), nullptr);
    const auto expected = made([&](ValueFormatCreator& d) { d.designateFixedChar(5, c.bind); });
    // The expected encoding is read from a format built by the same creator, so any mapping done
    // while a format is created affects both sides alike.
    EXPECT_EQ(ValueFormat::getEncoding(*bind.getBindFormat()), ValueFormat::getEncoding(*expected))
        << c.field;
  }
}

TEST_F(BindFieldInformationTest, ConvertersOnlyWhereTheFormatsDiffer) {
  // Encoding 7 is the one character columns get for fields that aren't ASCII, so here type, length
  // and encoding all agree and no converter is needed.
  const auto text = made([](ValueFormatCreator& c) { c.designateFixedChar(5, static_cast<EncodingEnum>(7)); });
  standin::BindField same(environment_.get());
  same.setUpForRead(field(*text), column("VARCHAR()", 5), false);
  ASSERT_NE(same.getBindFormat(), nullptr);
  EXPECT_EQ(same.getConverter(), nullptr);

  const auto longer = made([](ValueFormatCreator& c) { c.designateFixedChar(8, static_cast<EncodingEnum>(7)); });
  standin::BindField different(environment_.get());
  // Only the length differs, 8 characters in the field against 5 in the column, and that is enough
  // to need a converter.
  different.setUpForRead(field(*longer), column("VARCHAR()", 5), false);
  ASSERT_NE(different.getBindFormat(), nullptr);
  EXPECT_NE(different.getConverter(), nullptr);

  // A number field read from a number column: binary float both sides, no converter; written,
  // the interpreted field data still gets one.
  const auto number = made([](ValueFormatCreator& c) { c.designateBinaryFloat(8); });
  standin::BindField read(environment_.get());
  read.setUpForRead(field(*number), column("NUMBER()", -1, 10), false);
  EXPECT_EQ(read.getConverter(), nullptr);
  standin::BindField written(environment_.get());
  written.setUpForWrite(field(*number), column("NUMBER()", -1, 10), false);
  EXPECT_NE(written.getBindFormat(), nullptr);
  // The expectation is taken from the format itself: a converter is there exactly when the format
  // says that its data is interpreted.
  EXPECT_EQ(written.getConverter() != nullptr, number->isInterpretedData());
}

TEST_F(BindFieldInformationTest, PaddingColumnNumberAndRefusals) {
  const auto text = made([](ValueFormatCreator& c) { c.designateFixedChar(5, static_cast<EncodingEnum>(7)); });
  standin::BindField bind(environment_.get());
  // Padding depends on the bind data length, which isn't known before the set-up. The death checks
  // run in a child process, so the object here is unchanged and can be set up afterwards.
  EXPECT_DEATH(bind.setPadding(), "531 in HalvornEngine");
  // The column number has no default; reading it before setColumnNumber ends the process.
  EXPECT_DEATH(bind.getColumnNumber(), "170 in Generic/Utilities/interface/OptionallyInitializedMember");
  bind.setUpForRead(field(*text), column("VARCHAR()", 5), false);
  bind.setPadding();
  // The 5 data bytes are filled up to 8, so 3 bytes of padding follow them.
  EXPECT_EQ(bind.getTrailingPadding(), 3);
  bind.setColumnNumber(2);
  EXPECT_EQ(bind.getColumnNumber(), 2);
  // Unlike the two checks above, this refusal is an exception that a caller can catch, and the
  // object remains usable for the lines below.
  EXPECT_THROW(bind.setOptimization(), RuntimeExceptionWithStatus);
  EXPECT_EQ(bind.getDatabaseLargeObject(), nullptr);
  EXPECT_TRUE(bind.isBoundDirectly());
  EXPECT_EQ(bind.getDbmsBindOption(), 0);
}

}  // namespace TALVANE_UNITY_ID
