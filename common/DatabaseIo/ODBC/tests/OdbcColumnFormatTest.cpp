// ODBC data types and column formats: value types, value formats, encodings, the timestamp and
// money flags, and the DBMS classification of product names.
#include <memory>

#include "common/DatabaseIo/ODBC/OdbcColumnFormat.h"
#include "common/DatabaseIo/ODBC/OdbcDataType.h"
#include "common/DatabaseIo/ODBC/OdbcDatabaseConnection.h"
#include "common/ValueHandling/ValueFormat.h"

namespace TALVANE_UNITY_ID {

// Every row is built with scale 2, and its value type is read before computeValueFormat runs, so
// the type must be known from the type code and the large object flag alone. The two rows for code
// 23 differ only in that flag: without it the value type is 0 and there is no format, with it the
// value type is 6.
TEST(OdbcColumnFormat, ValueTypesAndValueFormatsOfTheTypeCodes) {
  struct Case {
    int32_t code;
    int32_t size;
    int32_t display;
    bool lobCapable;
    int32_t valueType;
    bool hasFormat;
    // Also decides whether the bytes of the row are compared.
    bool fixed;
    uint32_t bytes;  // of a format that has a defined length
  };
  const Case cases[] = {
      {15, 10, 10, false, 1, true, true, 10},    // CHAR(10)
      {34, 20, 20, false, 1, true, false, 20},   // VARCHAR(20)
      {35, 10, 10, false, 1, true, false, 20},   // WCHAR(10): twice the length
      {12, 19, 20, false, 2, true, true, 8},     // BIGINT
      {21, 10, 11, false, 2, true, true, 4},     // INTEGER
      {26, 5, 6, false, 2, true, true, 2},       // SMALLINT
      {25, 24, 14, false, 2, true, true, 4},     // REAL
      {18, 53, 24, false, 2, true, true, 8},     // DOUBLE
      {24, 12, 14, false, 2, true, true, 14},    // NUMERIC(12,2): the display size
      {14, 1, 1, false, 4, true, true, 1},       // BIT
      {33, 16, 32, false, 5, true, false, 16},   // VARBINARY
      {32, 26, 26, false, 3, false, false, 0},   // TYPE_TIMESTAMP: bound by the bind layer
      {16, 10, 10, false, 0, false, false, 0},   // DATE
      {20, 36, 36, false, 0, false, false, 0},   // GUID
      {27, 8, 8, false, 0, false, false, 0},     // TIME
      {23, 8190, 8190, false, 0, false, false, 0},  // LONGVARCHAR without large objects
      {23, 8190, 8190, true, 6, true, false, 0},    // and with them
  };
  for (const Case& c : cases) {
    OdbcColumnFormat format(new OdbcDataType(c.code, "t"), c.size, 2, c.display, c.lobCapable);
    EXPECT_EQ(format.getValueType(), c.valueType) << c.code;
    format.computeValueFormat();
    // For these rows computeValueFormat has to return quietly; the exception may come only from
    // getValueFormat, which must throw rather than answer null.
    if (!c.hasFormat) {
      EXPECT_THROW(format.getValueFormat(), RuntimeExceptionWithStatus) << c.code;
      continue;
    }
    const ValueFormat* value = format.getValueFormat();
    // A null format ends the whole test here, because the checks below dereference it.
    ASSERT_NE(value, nullptr) << c.code;
    // A large object format is recognised by its LOB information; the row carries no usable
    // length, so the length checks are passed over.
    if (c.valueType == 6) {
      EXPECT_NE(value->getLobInfo(), nullptr);
      continue;
    }
    EXPECT_EQ(value->isFixedLength(), c.fixed) << c.code;
    if (c.fixed) EXPECT_EQ(value->getByteLength(), c.bytes) << c.code;
  }
}

TEST(OdbcColumnFormat, AttributesFlagsAndEncodings) {
  OdbcDataType real(25, "real");
  EXPECT_TRUE(real.hasPrecision());
  EXPECT_FALSE(real.hasLength());
  EXPECT_FALSE(real.hasScale());
  EXPECT_TRUE(OdbcDataType(17, "decimal").hasScale());
  // The code is 0 in both lines, so the name alone decides, and its case matters.
  EXPECT_TRUE(OdbcDataType(0, "money").isMoneyType());
  EXPECT_FALSE(OdbcDataType(0, "Money").isMoneyType());

  // A timestamp as text takes 16 characters up to the minutes, as in 2024-01-31 12:30, and 19 with
  // the seconds. The size of the column is what tells the two apart here.
  OdbcColumnFormat minutes(new OdbcDataType(32, "timestamp"), 16, 0, 16, false);
  EXPECT_TRUE(minutes.isTimestampWithoutSeconds());
  OdbcColumnFormat seconds(new OdbcDataType(32, "timestamp"), 19, 0, 19, false);
  EXPECT_FALSE(seconds.isTimestampWithoutSeconds());
  // This constructor takes no display size: the last argument is the flag. The display size then
  // equals the size, 26, which is 19 characters, a decimal point and six fraction digits.
  OdbcColumnFormat target(new OdbcDataType(32, "timestamp"), 26, 6, false);
  EXPECT_FALSE(target.hasTimestampWithoutSecondsFlag());
  EXPECT_EQ(target.getDisplaySize(), 26);

  const struct {
    int32_t codePage;
    int32_t encoding;
  } pages[] = {{1252, 8}, {819, 8}, {1208, 0}, {1200, 2}, {37, 7}, {-1, 7}};
  // The static function and the member must agree for each page. An unknown page such as -1 is no
  // error: it gives 7, the same as page 37.
  for (const auto& page : pages) {
    EXPECT_EQ(OdbcColumnFormat::getEncodingForCodePage(page.codePage), page.encoding)
        << page.codePage;
    EXPECT_EQ(minutes.getEncodingForCharacterSet(page.codePage), page.encoding) << page.codePage;
  }
  const struct {
    int32_t code;
    int32_t encoding;
  } national[] = {{35, 3}, {37, 3}, {38, 2}, {39, 2}, {15, 9}};
  // Size, scale and type name are the same in each row, so the differing encodings can come only
  // from the type code.
  for (const auto& n : national) {
    OdbcColumnFormat format(new OdbcDataType(n.code, "t"), 10, 0, 10, false);
    EXPECT_EQ(format.getCharacterEncoding(), n.encoding) << n.code;
  }
}

TEST(OdbcConnection, DbmsIdsOfProductNames) {
  struct Case {
    const char* name;
    DbmsId id;
  };
  // Several rows fix how close names are told apart: "SQL Server" without "Microsoft" is Sybase,
  // "oracle" is matched in lower case only, and "Teradata Informix" must be found as Teradata
  // although it also contains Informix. A name that matches nothing, such as "PostgreSQL", falls
  // to kDbmsOtherOdbc.
  const Case cases[] = {
      {"DB2/LINUXX8664", kDbmsDb2},       {"Microsoft SQL Server", kDbmsSqlServer},
      {"SQL Server", kDbmsSybase},        {"oracle", kDbmsOracle},
      {"Oracle", kDbmsOtherOdbc},         {"Informix Dynamic Server", kDbmsInformix},
      {"Teradata Informix", kDbmsTeradata}, {"ACCESS", kDbmsAccess},
      {"EXCEL", kDbmsExcel},              {"Red Brick Warehouse", kDbmsRedBrick},
      {"Netezza NPS", kDbmsNetezza},      {"Vertica Database", kDbmsVertica},
      {"MySQL", kDbmsMySql},              {"Attunity Connect", kDbmsAttunity},
      {"PostgreSQL", kDbmsOtherOdbc},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OdbcDatabaseConnection::classifyProductName(c.name), c.id) << c.name;
  }
}

}  // namespace TALVANE_UNITY_ID
