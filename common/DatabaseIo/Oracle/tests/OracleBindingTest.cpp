// Oracle column formats, exchange formats, bind buffers and large objects over a scripted
// wrapper object: the table of types, the slot each column gets for a field, the session
// timestamp format, the messages of columns that cannot be exchanged, the row layout, the
// locators renewed per fetch, and large objects moved in pieces.
#include <algorithm>
#include <functional>
#include <memory>

#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/DatabaseLOBObject.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"
#include "common/DatabaseIo/Oracle/OciServiceContext.h"
#include "common/DatabaseIo/Oracle/OracleBindBuffer.h"
#include "common/DatabaseIo/Oracle/OracleBindFieldInformation.h"
#include "common/DatabaseIo/Oracle/OracleColumnFormat.h"
#include "common/DatabaseIo/Oracle/OracleLOBObject.h"
#include "common/DatabaseIo/Oracle/tests/FakeOciWrapper.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

using oratest::FakeOciWrapper;

// Checks how an Oracle column is matched with a field's format, laid out in a row buffer, and how
// large objects are read and written. Small helpers build value formats through a creator and
// columns from OCI type codes; the fixture's bind() joins one of each into a bind field, whose
// type code, length, message and character set the tests compare. The buffer tests put such bind
// fields into a list and inspect the row layout and the live locators. The large-object tests move
// data between the scripted wrapper and a text held in memory.
std::unique_ptr<ValueFormat> made(const std::function<void(ValueFormatCreator&)>& designate) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  designate(*creator);
  return std::unique_ptr<ValueFormat>(creator->getValueFormat());
}

// The value id and the names are the same for every field, so only the format differs between
// cases. Column name C is also the one bind() gives its column.
FieldInformation field(const ValueFormat& format) {
  FieldInformation f;
  f.setValueId(ColumnValueId("F"));
  f.setColumnName("C");
  f.setFieldName("f");
  f.setValueFormat(format);
  return f;
}

// Precision and scale change places on the way: the data type takes scale first, the column
// precision first. For NUMBER(10,2) that is (2, 1, 2, 10) and then 10, 2. Form 1 is the database
// character set, 2 the national one; the closing false and -1 say that no length in characters was
// declared.
OracleColumnFormat* columnFormat(int32_t code, int32_t size, int32_t precision = 0,
                                 int32_t scale = 0, int32_t form = 1, int32_t id = -1) {
  return new OracleColumnFormat(new OracleDataType(code, form, scale, precision), size, precision,
                                scale, form, id, false, -1);
}

// Encoding 7 is the locale's in these tests, 0 is UTF-8 and 2 is UTF-16BE.
std::unique_ptr<ValueFormat> charField(uint32_t length, int encoding = 7) {
  return made([&](ValueFormatCreator& c) {
    c.designateFixedChar(length, static_cast<EncodingEnum>(encoding));
  });
}

std::unique_ptr<ValueFormat> numberField() {
  return made([](ValueFormatCreator& c) {
    std::unique_ptr<EditedNumericFormattingOptions> options(newEditedNumericFormattingOptions());
    c.designateFixedEditedNumeric(*options, 12, 2, static_cast<EncodingEnum>(7));
  });
}

// Year, month and day fill the eight characters, with no time part. A timestamp column read into
// this field is still fetched with its time.
std::unique_ptr<ValueFormat> dateField() {
  return made([](ValueFormatCreator& c) {
    DatePattern pattern;
    pattern.addYear(false);
    pattern.addMonth(false, false);
    pattern.addDay(false, false);
    c.designateCharDate(pattern, 8, nullptr, nullptr, static_cast<EncodingEnum>(7));
  });
}

// A large object over a text, as a record's file-held value is.
class TextLobObject : public DatabaseLOBObject {
 public:
  explicit TextLobObject(std::string text) : text_(std::move(text)) {}
  void setReference(const char*, std::uint32_t) override {}
  // Equal to the four 8192-byte chunks of the scripted large object, so both sides of a copy work
  // with pieces of the same size.
  std::uint32_t getTransferSize() const override { return 32768; }
  bool open(int) override {
    // Rewinds, so one object can be read from the start more than once.
    position_ = 0;
    return true;
  }
  bool close() override { return true; }
  bool read(void* buffer, std::uint32_t size, std::uint32_t& count) override {
    // At the end the count becomes 0 while the call still returns true: the end is told by the
    // count, not by the result.
    count = static_cast<std::uint32_t>(std::min<size_t>(size, text_.size() - position_));
    std::memcpy(buffer, text_.data() + position_, count);
    position_ += count;
    return true;
  }
  bool write(const void*, std::uint32_t, std::uint32_t&) override { return false; }
  // Only the text is handed on, so the clone starts at position 0 wherever this object stands. The
  // caller owns it.
  LOBObject* clone() const override { return new TextLobObject(text_); }
  bool isSameKind(const LOBObject*) const override { return false; }
  bool reservedOperation3() const override { return false; }
  bool copyFrom(LOBObject*) override { return false; }

 private:
  std::string text_;
  size_t position_ = 0;
};

class OracleBinding : public ::testing::Test {
 protected:
  // A bind field set up for reading (or writing) the column into a field of the format.
  std::unique_ptr<OracleBindFieldInformation> bind(OracleColumnFormat* format,
                                                   const ValueFormat& fieldFormat,
                                                   bool writing = false) {
    // The bind field is given the fixture's environment and connection as plain pointers, so it
    // must not outlive the test's fixture.
    auto information = std::make_unique<OracleBindFieldInformation>(environment_.get(),
                                                                     &connection_);
    information->setTableText("SCOTT.EMP");
    const ColumnInformation column("C", "SCOTT.EMP", format, true);
    // The direction matters beyond the call chosen here: it changes slot lengths (13 or 12 for the
    // same column below) and decides whether a time zone brings a warning.
    if (writing) {
      information->setUpForWrite(field(fieldFormat), column, false);
    } else {
      information->setUpForRead(field(fieldFormat), column, false);
    }
    return information;
  }
  // Compares whole log entries, so the statement must match to the letter. It shows that the
  // statement was prepared, not that it was executed.
  bool prepared(const std::string& text) const {
    const std::string call = "OCIStmtPrepare " + text;
    return std::find(wrapper_.calls.begin(), wrapper_.calls.end(), call) != wrapper_.calls.end();
  }

  // Members are destroyed in reverse order, so the wrapper outlives the connection that calls it.
  FakeOciWrapper wrapper_;
  Oci8DatabaseConnection connection_{new OciServiceContext(&wrapper_)};
  std::unique_ptr<ValueFormatConversionEnvironment> environment_{
      newValueFormatConversionEnvironment()};
};

TEST(OracleColumnFormat, TypesNamesAndValueTypes) {
  // Code and form together give the character names: 1 is VARCHAR2 with form 1 and NVARCHAR2 with
  // form 2, and form 3 is UNKNOWN. Scale -127 marks a floating NUMBER: with precision 126 it is
  // named FLOAT, with precision 0 plain NUMBER. The time types keep empty parentheses in their
  // names, whatever the precision.
  const struct {
    int32_t code;
    int32_t form;
    int32_t scale;
    int32_t precision;
    const char* name;
    // By the rows below, 1 is character, 2 number, 3 date or timestamp, 5 raw and 6 large object;
    // 0 covers the types outside these groups, such as LONG, ROWID and the intervals.
    int32_t valueType;
  } cases[] = {
      {1, 1, 0, 0, "VARCHAR2", 1},
      {1, 2, 0, 0, "NVARCHAR2", 1},
      {2, 1, 2, 10, "NUMBER", 2},
      {2, 1, -127, 126, "FLOAT", 2},
      {2, 1, -127, 0, "NUMBER", 2},
      {8, 1, 0, 0, "LONG", 0},
      {11, 1, 0, 0, "ROWID", 0},
      {12, 1, 0, 0, "DATE", 3},
      {23, 1, 0, 0, "RAW", 5},
      {24, 1, 0, 0, "LONG RAW", 0},
      {96, 2, 0, 0, "NCHAR", 1},
      {96, 3, 0, 0, "UNKNOWN", 0},
      {100, 1, 0, 0, "BINARY_FLOAT", 0},
      {101, 1, 0, 0, "BINARY_DOUBLE", 0},
      {112, 1, 0, 0, "CLOB", 6},
      {114, 1, 0, 0, "BFILE", 6},
      {187, 1, 0, 6, "TIMESTAMP", 3},
      {188, 1, 0, 6, "TIMESTAMP () WITH TIME ZONE", 3},
      {190, 1, 0, 2, "INTERVAL DAY () TO SECOND", 0},
      {232, 1, 0, 6, "TIMESTAMP () WITH LOCAL TIME ZONE", 3},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<OracleColumnFormat> format(
        columnFormat(c.code, 10, c.precision, c.scale, c.form));
    EXPECT_EQ(format->getDataType()->getTypeName(), c.name) << c.code;
    EXPECT_EQ(format->getValueType(), c.valueType) << c.code;
  }
}

TEST(OracleColumnFormat, NumbersCharactersAndFiles) {
  std::unique_ptr<OracleColumnFormat> number(columnFormat(2, 22, 10, 2));
  EXPECT_TRUE(number->hasDeclaredPrecision());
  // A decimal precision of 10 is known, yet the column offers no value format of its own, unlike
  // the FLOAT below.
  EXPECT_FALSE(number->hasValueFormat());
  // 49 binary digits fit the 53 of an eight-byte double, so the column can offer one. 126 digits
  // do not fit, and precision 0 declares nothing to go by.
  std::unique_ptr<OracleColumnFormat> float49(columnFormat(2, 22, 49, -127));
  ASSERT_TRUE(float49->hasValueFormat());
  EXPECT_EQ(float49->getValueFormat()->getByteLength(), 8u);
  EXPECT_FALSE(std::unique_ptr<OracleColumnFormat>(columnFormat(2, 22, 126, -127))->hasValueFormat());
  EXPECT_FALSE(std::unique_ptr<OracleColumnFormat>(columnFormat(2, 22, 0, -127))->hasValueFormat());

  // Form 2 makes it national, and character set 2000 gives encoding 2, UTF-16BE.
  std::unique_ptr<OracleColumnFormat> nchar(columnFormat(96, 20, 0, 0, 2, 2000));
  EXPECT_TRUE(nchar->isNationalCharacter());
  EXPECT_EQ(nchar->getCharacterEncoding(), 2);
  std::unique_ptr<OracleColumnFormat> character(columnFormat(96, 10, 0, 0, 1, 873));
  // 873 is AL32UTF8 and maps to encoding 0. An id of -1, the default in columnFormat(), gets the
  // code 9 and is not treated as an error.
  EXPECT_EQ(character->getEncodingForCharacterSet(873), 0);
  EXPECT_EQ(character->getEncodingForCharacterSet(31), 8);
  EXPECT_EQ(character->getEncodingForCharacterSet(46), 7);
  EXPECT_EQ(character->getEncodingForCharacterSet(-1), 9);

  // CHAR(10 CHAR) in an AL32UTF8 database is padded to its character length; in AL16UTF16 not.
  OracleColumnFormat padded(new OracleDataType(96, 1, 0, 0), 40, 0, 0, 1, 873, true, 10);
  // The 40 bytes are ten characters of up to four bytes each; the last two constructor arguments
  // carry the declared length of ten characters.
  EXPECT_TRUE(padded.isPaddedToCharacterLength());
  OracleColumnFormat wide(new OracleDataType(96, 1, 0, 0), 40, 0, 0, 1, 2000, true, 10);
  EXPECT_FALSE(wide.isPaddedToCharacterLength());

  std::unique_ptr<OracleColumnFormat> file(columnFormat(114, 8));
  // A BFILE can be read but not written, and its value format must carry the external kind of
  // large object.
  EXPECT_FALSE(file->isWritable());
  ASSERT_TRUE(file->hasValueFormat());
  EXPECT_NE(dynamic_cast<OracleExternalLOBObject*>(file->getValueFormat()->getLobInfo()),
            nullptr);
}

TEST(OracleColumnFormat, ADatePatternDesignatesDateOrTimestamp) {
  // Without fractional digits the pattern becomes a DATE, code 12; with three it becomes a
  // TIMESTAMP, code 187, of precision 3.
  for (int32_t digits : {0, 3}) {
    DatePattern pattern;
    pattern.addYear(false);
    pattern.addSecond(false, digits);
    std::unique_ptr<ValueFormat> format = made([&](ValueFormatCreator& c) {
      c.designateCharDate(pattern, 20, nullptr, nullptr, static_cast<EncodingEnum>(7));
    });
    OracleColumnFormatDesignator designator;
    EXPECT_FALSE(designator.hasColumnFormat());
    // The format calls back into the designator, which holds no column format until then; that is
    // why it is checked as empty first.
    format->designateInto(designator);
    ASSERT_TRUE(designator.hasColumnFormat());
    EXPECT_EQ(designator.getColumnFormat()->getTypeCode(), digits == 0 ? 12 : 187);
    if (digits > 0) EXPECT_EQ(designator.getColumnFormat()->getPrecision(), digits);
  }
}

TEST_F(OracleBinding, SlotsAndTypeCodesOfTheColumns) {
  const auto number = numberField();
  const auto date = dateField();
  const auto ten = charField(10);
  const struct {
    const char* what;
    // Made anew for each row and passed to bind() once, so no two cases work on the same column
    // format.
    OracleColumnFormat* format;
    const ValueFormat* field;
    int32_t type;
    int32_t length;
    // Defaults to reading, so only the row that gives a sixth value is set up for writing.
    bool writing = false;
  } cases[] = {
      {"NUMBER(10)", columnFormat(2, 22, 10, 0), number.get(), 6, 22},
      {"DATE", columnFormat(12, 7), date.get(), 12, 7},
      // The field's 10 bytes, one more to tell a value too long, and the length; written, the
      // field's bytes and the length; a CHAR comes whole, blank-padded (its converter tells a
      // cut value from blanks cut).
      {"VARCHAR2(100) into a fixed 10-byte field", columnFormat(1, 100), ten.get(), 9, 13},
      {"VARCHAR2(100) from a fixed 10-byte field", columnFormat(1, 100), ten.get(), 9, 12, true},
      {"CHAR(100) into a fixed 10-byte field", columnFormat(96, 100), ten.get(), 96, 100},
      {"VARCHAR2(8) into a fixed 10-byte field", columnFormat(1, 8), ten.get(), 9, 10},
      {"CHAR(10)", columnFormat(96, 10), ten.get(), 96, 10},
      {"TIMESTAMP(6)", columnFormat(187, 11, 6), date.get(), 1, 21},
      {"TIMESTAMP(0)", columnFormat(187, 11, 0), date.get(), 1, 14},
  };
  // Type 9 has a two-byte length in front: VARCHAR2(8) needs 8 + 2 = 10, with no extra byte
  // because its values cannot exceed the field's ten. Timestamps come as text: 14 digits of date
  // and time, and with six fractional digits 14 + 1 + 6 = 21.
  for (const auto& c : cases) {
    const auto information = bind(c.format, *c.field, c.writing);
    ASSERT_NE(information->getBindFormat(), nullptr) << c.what;
    EXPECT_EQ(information->getBindTypeCode(), c.type) << c.what;
    EXPECT_EQ(information->getBindDataLength(), c.length) << c.what;
  }
  // The timestamp lengths above hold only if the session formats its values this way, so setting
  // up such a column has to change the session.
  EXPECT_TRUE(prepared("alter session set NLS_TIMESTAMP_FORMAT = 'YYYYMMDDHH24MISS.FF'"));
}

TEST_F(OracleBinding, ColumnsThatCannotBeExchanged) {
  const auto date = dateField();
  const auto ten = charField(10);
  // Reading a time zone keeps only the local time, with a warning; writing says nothing.
  const auto zoned = bind(columnFormat(188, 13, 6), *date);
  ASSERT_NE(zoned->getMessage(), nullptr);
  EXPECT_EQ(zoned->getMessage()->getMessageId(), 2354);
  // Severity 1 is a warning, so the message stands beside a usable bind format instead of
  // replacing it.
  EXPECT_EQ(zoned->getMessage()->getSeverity(), 1);
  EXPECT_NE(zoned->getBindFormat(), nullptr);
  EXPECT_TRUE(prepared("alter session set NLS_TIMESTAMP_TZ_FORMAT = 'YYYYMMDDHH24MISS.FF'"));
  // Down to six fractional digits this takes 8 + 6 + 1 + 6 = 21 characters, the full text of a
  // TIMESTAMP(6).
  const auto stamp = made([](ValueFormatCreator& c) {
    DatePattern pattern;
    pattern.addYear(false);
    pattern.addMonth(false, false);
    pattern.addDay(false, false);
    pattern.addHour(false, false);
    pattern.addMinute(false);
    pattern.addSecond(false, 6);
    c.designateCharDate(pattern, 21, nullptr, nullptr, static_cast<EncodingEnum>(7));
  });
  const auto written = bind(columnFormat(188, 13, 6), *stamp, true);
  // The streamed values are evaluated only when the comparison fails, so the null message of the
  // normal case is never followed.
  EXPECT_EQ(written->getMessage(), nullptr)
      << written->getMessage()->getMessageId() << " " << written->getMessage()->getArguments()[0];

  for (int32_t code : {8, 104, 100}) {
    // These types have no exchange format at all: the bind format stays null and message 2107 says
    // so. Callers must look at the bind format before using the other values.
    const auto unsupported = bind(columnFormat(code, 10), *ten);
    EXPECT_EQ(unsupported->getBindFormat(), nullptr) << code;
    ASSERT_NE(unsupported->getMessage(), nullptr) << code;
    EXPECT_EQ(unsupported->getMessage()->getMessageId(), 2107) << code;
  }
  const auto lob = made([](ValueFormatCreator& c) { c.designateLob(8, 8, nullptr); });
  // Writing to a BFILE is refused with a message of its own, whose arguments are the type, the
  // column and the table in that order.
  const auto file = bind(columnFormat(114, 8), *lob, true);
  EXPECT_EQ(file->getBindFormat(), nullptr);
  ASSERT_NE(file->getMessage(), nullptr);
  EXPECT_EQ(file->getMessage()->getMessageId(), 2725);
  EXPECT_EQ(file->getMessage()->getArguments(),
            (std::vector<std::string>{"BFILE", "C", "SCOTT.EMP"}));
}

TEST_F(OracleBinding, CharacterSetAttributesFollowTheFieldsEncoding) {
  // When no attributes are needed the id stays -1. A UTF-8 field over character set 46 asks the
  // client for 873, AL32UTF8, so the client converts; over 871, itself a UTF-8 set, it keeps the
  // column's id.
  const struct {
    int encoding;
    int32_t columnId;
    bool attributes;
    int32_t id;
  } cases[] = {
      {0, 46, true, 873},    // UTF-8 field, a character set outside the fixed list
      {7, 46, false, -1},    // the locale's
      {7, 873, false, -1},   // the locale's wins over the column's own
      {2, 46, true, 2000},   // UTF-16BE
      {0, 871, true, 871},   // the column's own id
  };
  for (const auto& c : cases) {
    const auto text = charField(20, c.encoding);
    const auto information = bind(columnFormat(1, 20, 0, 0, 1, c.columnId), *text);
    // Stops here if the set-up failed; the message id is streamed because it tells why, with 0 for
    // no message.
    ASSERT_NE(information->getBindFormat(), nullptr)
        << c.encoding << " " << c.columnId << " "
        << (information->getMessage() ? information->getMessage()->getMessageId() : 0);
    EXPECT_EQ(information->needsCharacterSetAttributes(), c.attributes)
        << c.encoding << " " << c.columnId;
    EXPECT_EQ(information->getCharacterSetId(), c.id) << c.encoding << " " << c.columnId;
  }
}

TEST_F(OracleBinding, ARowOfIndicatorsAndSlotsRoundedToEvenBytes) {
  const auto number = numberField();
  const auto date = dateField();
  const auto ten = charField(10);
  // Entry 0 of the list is unused: fields count from 1, while the buffer's accessors count columns
  // from 0. release() gives up ownership, so the test deletes the fields itself at the end.
  BindFieldList fields = {nullptr, bind(columnFormat(2, 22, 10, 0), *number).release(),
                          bind(columnFormat(1, 100), *ten).release(),
                          bind(columnFormat(12, 7), *date).release()};
  {
    // The inner block ends the buffer's life before the fields it was allocated for are deleted.
    OracleBindBuffer buffer(0);
    buffer.allocate(&connection_, &fields, 100);
    EXPECT_EQ(buffer.getRowLength(), 48u);  // 3 x 2 + 22 + 13 + 7
    // The two-byte indicators stand together at the front of the row, so the first data slot
    // begins at byte 3 x 2 = 6.
    EXPECT_EQ(buffer.getColumnIndicators(1) - buffer.getColumnIndicators(0), 2);
    EXPECT_EQ(buffer.getColumnData(0) - buffer.getBufferStart(), 6);
    // Slots follow each other without filling: the second begins at 6 + 22 = 28 and the third at
    // 28 + 13 = 41, an odd offset.
    EXPECT_EQ(buffer.getColumnData(2) - buffer.getColumnData(1), 13);
    // Columns that are not large objects have no locators.
    EXPECT_EQ(buffer.getLocatorArray(0), nullptr);
  }
  for (size_t i = 1; i < fields.size(); ++i) delete fields[i];
}

TEST_F(OracleBinding, LocatorsAreRenewedBeforeEveryFetch) {
  const auto lob =
      made([](ValueFormatCreator& c) { c.designateLob(8, 8, new TextLobObject("")); });
  BindFieldList fields = {nullptr, bind(columnFormat(112, 4000), *lob).release()};
  ASSERT_EQ(fields[1]->getBindTypeCode(), 112);
  // Taken after bind(), so the handles that connecting needed are already counted and any later
  // difference is locators alone.
  const size_t before = wrapper_.alive.size();
  {
    OracleBindBuffer buffer(0);
    buffer.allocate(&connection_, &fields, 8192);
    buffer.reallocateLocators();
    // One locator for each of the 8192 rows.
    EXPECT_EQ(wrapper_.alive.size(), before + 8192);
    void** first = buffer.getLocatorArray(0);
    const void* locator = first[0];
    buffer.reallocateLocators();
    EXPECT_EQ(buffer.getLocatorArray(0), first);  // the array stays
    // The count must not grow to 16384: renewing frees the old locators as well as allocating new
    // ones.
    EXPECT_EQ(wrapper_.alive.size(), before + 8192);
    void* location = nullptr;
    int32_t length = 0;
    // 8191 is the last row. The location is the row's entry in the locator array, and the length
    // is that of a pointer, eight bytes.
    ASSERT_TRUE(buffer.getLargeObjectLocation(0, 8191, location, length));
    EXPECT_EQ(length, 8);
    EXPECT_EQ(location, &first[8191]);
    (void)locator;
  }
  // Destroying the buffer releases its locators, with no call from the test.
  EXPECT_EQ(wrapper_.alive.size(), before);
  delete fields[1];
}

// The alphabet repeats every 26 bytes and 32768 leaves a remainder of 8, so each piece starts with
// a different letter and a swapped or repeated piece shows in the comparison.
std::string pattern(size_t n) {
  std::string text(n, ' ');
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

TEST_F(OracleBinding, LargeObjectsMoveInPiecesOfFourChunks) {
  wrapper_.lobData = pattern(100000);
  OracleInternalLOBObject lob;
  lob.setConnection(&connection_);
  void* locator = connection_.getOciServiceContext()->allocateLobLocator(false);
  lob.setLocator(locator);
  // Four chunks of 8192 bytes.
  EXPECT_EQ(lob.getTransferSize(), 32768u);
  ASSERT_TRUE(lob.open(1));
  std::string read;
  std::vector<uint32_t> pieces;
  char buffer[32768];
  for (;;) {
    uint32_t n = 0;
    ASSERT_TRUE(lob.read(buffer, sizeof buffer, n));
    // The end is a successful read of zero bytes, so the loop needs no status.
    if (n == 0) break;
    pieces.push_back(n);
    read.append(buffer, n);
  }
  // 3 x 32768 = 98304, which leaves 1696 of the 100000 bytes for the last piece.
  EXPECT_EQ(pieces, (std::vector<uint32_t>{32768, 32768, 32768, 1696}));
  EXPECT_EQ(read, wrapper_.lobData);
  // Offsets count from 1, so 0 is free to say that no piece is left.
  EXPECT_EQ(lob.getNextPieceOffset(), 0u);
  // Past the last piece the client is not asked again.
  const size_t reads = wrapper_.calls.size();
  // A start value other than 0 shows that the read past the end sets the count itself.
  uint32_t n = 5;
  EXPECT_TRUE(lob.read(buffer, sizeof buffer, n));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(wrapper_.calls.size(), reads);
  EXPECT_TRUE(lob.close());

  TextLobObject file(pattern(100000));
  // The object was closed just before, so the copy opens it on its own and, as checked below,
  // leaves it closed.
  EXPECT_TRUE(lob.copyFrom(&file));
  EXPECT_EQ(wrapper_.lobWrites, (std::vector<uint32_t>{32768, 32768, 32768, 1696}));
  EXPECT_EQ(wrapper_.written, pattern(100000));
  EXPECT_FALSE(lob.isOpen());
  // Closing does not release the locator; it is freed by a separate call.
  lob.freeLocator(locator);

  // A clone has an error handle of its own; the same kind is any Oracle large object.
  std::unique_ptr<LOBObject> clone(lob.clone());
  auto* oracle = dynamic_cast<OracleInternalLOBObject*>(clone.get());
  ASSERT_NE(oracle, nullptr);
  // With a handle of its own, the clone's errors do not overwrite those of the original.
  EXPECT_NE(oracle->getErrorHandle(), lob.getErrorHandle());
  EXPECT_TRUE(lob.isSameKind(clone.get()));
  EXPECT_FALSE(lob.isSameKind(&file));
}

TEST_F(OracleBinding, AFailedOpenIsRecordedNotThrown) {
  wrapper_.lobOpenFails = true;
  wrapper_.failureRecords = {{22289, "ORA-22289: cannot perform operation"}};
  OracleInternalLOBObject lob;
  lob.setConnection(&connection_);
  lob.setLocator(connection_.getOciServiceContext()->allocateLobLocator(false));
  EXPECT_FALSE(lob.open(2));
  std::string text;
  int code = 0;
  // The text is the client's, but the code is message id 1224, not the client's 22289.
  lob.getLastError(text, code);
  EXPECT_EQ(text, "ORA-22289: cannot perform operation");
  EXPECT_EQ(code, 1224);
  TextLobObject file("abc");
  // The copy meets the same refused open and reports it by its result, again without an exception.
  EXPECT_FALSE(lob.copyFrom(&file));
  // The locator was allocated before the open failed, so it still has to be freed.
  lob.freeLocator(lob.getLocator());
}

}  // namespace TALVANE_UNITY_ID
