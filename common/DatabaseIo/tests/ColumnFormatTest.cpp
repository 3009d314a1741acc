// Column formats, data types, column lists and CREATE TABLE texts over the stand-in DBMS's
// column types.
#include "common/DatabaseIo/ColumnFormat.h"
#include "common/DatabaseIo/ColumnInformation.h"
#include "common/DatabaseIo/ColumnTypeDescription.h"
#include "common/DatabaseIo/CreateTableSqlStatement.h"
#include "common/DatabaseIo/tests/StandInDbms.h"
#include "common/ValueHandling/ValueFormat.h"

namespace TALVANE_UNITY_ID {

// This cannot be -1, because the tests also pass -1 through a setter and expect to see it, as in
// "VARCHAR2(-1)".
constexpr int32_t kUnset = -1000;

// A column format of the type with the attributes given (kUnset: not set through a setter).
std::unique_ptr<standin::ColumnFormatOf> formatOf(const char* type, int32_t length,
                                                  int32_t precision, int32_t scale) {
  // The one-argument constructor leaves length, precision and scale unset. Going through the
  // setters keeps an attribute even if the type does not use it, unlike the constructor that takes
  // all the values.
  auto format = std::make_unique<standin::ColumnFormatOf>(type);
  if (length != kUnset) format->setLength(length);
  if (precision != kUnset) format->setPrecision(precision);
  if (scale != kUnset) format->setScale(scale);
  return format;
}

// The values go into the "()" of the type name, wherever it stands: precision 6 turns "TIMESTAMP
// () WITH TIME ZONE" into "TIMESTAMP (6) WITH TIME ZONE". With nothing set the parentheses are
// dropped and the blanks on both sides stay, hence the two blanks in the expected text. Zero and
// -1 count as set once a setter received them.
TEST(ColumnFormat, TypeTexts) {
  const struct {
    const char* type;
    int32_t length, precision, scale;
    const char* text;
  } cases[] = {
      {"NUMBER()", kUnset, 10, 2, "NUMBER(10,2)"},
      {"NUMBER()", kUnset, 10, kUnset, "NUMBER(10)"},
      {"NUMBER()", kUnset, kUnset, kUnset, "NUMBER"},
      {"VARCHAR2()", 20, kUnset, kUnset, "VARCHAR2(20)"},
      {"VARCHAR2()", 0, kUnset, kUnset, "VARCHAR2(0)"},
      {"VARCHAR2()", -1, kUnset, kUnset, "VARCHAR2(-1)"},
      {"TIMESTAMP () WITH TIME ZONE", kUnset, 6, kUnset, "TIMESTAMP (6) WITH TIME ZONE"},
      {"TIMESTAMP () WITH TIME ZONE", kUnset, kUnset, kUnset, "TIMESTAMP  WITH TIME ZONE"},
      // Length and precision both set: the type's own attribute, never the two run together.
      {"NUMBER()", 25, 10, 2, "NUMBER(10,2)"},
      {"VARCHAR2()", 20, 5, kUnset, "VARCHAR2(20)"},
      // A length set on a type without one still shows.
      {"NUMBER()", 22, kUnset, kUnset, "NUMBER(22)"},
      // A name without the placeholder gets the values appended, and is not read past its end.
      {"VARCHAR2", 30, kUnset, kUnset, "VARCHAR2(30)"},
      {"INTEGER", kUnset, kUnset, kUnset, "INTEGER"},
      {"DATE", kUnset, kUnset, kUnset, "DATE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatOf(c.type, c.length, c.precision, c.scale)->getColumnTypeText(), c.text)
        << c.type << " " << c.length << " " << c.precision << " " << c.scale;
  }
}

// The constructor with all values drops what the type does not use: the length 22 given to NUMBER
// reads back as -1, and so does the precision 10 given to VARCHAR2. Compare the row above where a
// setter puts 22 on NUMBER and it shows.
TEST(ColumnFormat, KeepsOnlyTheAttributesItsTypeUses) {
  standin::ColumnFormatOf number("NUMBER()", 22, 10, 2);
  EXPECT_FALSE(number.hasLength());
  EXPECT_EQ(number.getLength(), -1);
  EXPECT_TRUE(number.hasPrecision());
  EXPECT_TRUE(number.hasScale());
  EXPECT_EQ(number.getColumnTypeText(), "NUMBER(10,2)");
  standin::ColumnFormatOf text("VARCHAR2()", 20, 10, 2);
  EXPECT_TRUE(text.hasLength());
  EXPECT_FALSE(text.hasPrecision());
  EXPECT_FALSE(text.hasScale());
  EXPECT_EQ(text.getPrecision(), -1);
  EXPECT_EQ(text.getCharacterEncoding(), 9);
  EXPECT_EQ(text.getDateTimeParts(), 0xFF);
  EXPECT_TRUE(text.isWritable());
  // EXPECT_DEATH runs the statement in a child process and matches the text it leaves on standard
  // error, so this test goes on after the process under test has ended.
  EXPECT_DEATH(text.hasKnownCharacterSet(), "484 in HalvornEngine");
  EXPECT_DEATH(standin::ColumnFormatOf("INTEGER", 0, 0, 0).getDataType()->getTypeFlag(),
               "170 in Generic/Utilities/interface/OptionallyInitializedMember");
}

// The value format is made on first request and then kept: a second call returns the same pointer,
// and the count of create calls stays at 1.
TEST(ColumnFormat, MakesItsValueFormatOnce) {
  standin::ColumnFormatOf text("VARCHAR()", 12, -1, -1);
  const ValueFormat* format = text.getValueFormat();
  EXPECT_EQ(format->getByteLength(), 12u);
  EXPECT_EQ(text.getValueFormat(), format);
  EXPECT_EQ(text.getLobInfo(), nullptr);
  EXPECT_EQ(text.createCalls(), 1);
  // A copy carries a clone and does not make its own.
  std::unique_ptr<standin::ColumnFormatOf> copy(static_cast<standin::ColumnFormatOf*>(text.clone()));
  // A different pointer with equal contents shows that the copy has its own format, which
  // therefore outlives neither more nor less than the copy itself.
  EXPECT_NE(copy->getValueFormat(), format);
  EXPECT_TRUE(copy->getValueFormat()->equals(*format));

  standin::ColumnFormatOf blob("BLOB", -1, -1, -1);
  // Both calls must throw, yet the create count checked below is 1: the attempt is remembered even
  // when it produced nothing, and is not repeated.
  for (int call = 0; call < 2; ++call) {
    try {
      blob.getValueFormat();
      FAIL() << "a format without a value format answered one";
    } catch (const RuntimeExceptionWithStatus& e) {
      const StatusMessage m = e.getStatusMessage();
      EXPECT_EQ(m.getMessageId(), 1326);
      EXPECT_EQ(m.getArguments()[0], "m_formatPtr.get()!=NULL");
      // The quotation marks are part of the argument's value here.
      EXPECT_EQ(m.getArguments()[2], "\"ColumnFormat::getValueFormat\"");
    }
  }
  EXPECT_EQ(blob.createCalls(), 1);
  EXPECT_EQ(blob.getColumnTypeText(), "BLOB");
}

// Builds a column list from plain tuples of name, type, length, precision, scale and nullable.
// Attributes go through formatOf, so kUnset leaves them out.
ColumnList columnsOf(std::vector<std::tuple<const char*, const char*, int, int, int, bool>> spec) {
  ColumnList columns;
  for (const auto& [name, type, length, precision, scale, nullable] : spec) {
    // release() gives up the pointer, so from here on the ColumnInformation is responsible for the
    // format.
    columns.addColumn(ColumnInformation(
        name, "T", formatOf(type, length, precision, scale).release(), nullable));
  }
  return columns;
}

// Each column text ends in a blank, which is why " , " separates columns and " )" closes the list,
// while an empty list gives "()". A dot in the table name splits it into two quoted parts, and a
// name that already carries quotation marks is not quoted again.
TEST(CreateTableSqlStatement, BuildsTheCreateTableText) {
  standin::Connection connection(standin::Profile::Oracle);
  // One statement serves all the rows, so each setTableAndColumns call must replace the earlier
  // table and columns completely.
  std::unique_ptr<CreateTableSqlStatement> statement(connection.createStatementToCreateTable());
  const struct {
    const char* table;
    ColumnList columns;
    const char* text;
  } cases[] = {
      {"T",
       columnsOf({{"A", "NUMBER()", kUnset, 10, 2, false}, {"B", "VARCHAR2()", 20, kUnset, kUnset, true}}),
       "CREATE TABLE \"T\" (\"A\" NUMBER(10,2) NOT NULL , \"B\" VARCHAR2(20) )"},
      {"T", ColumnList(), "CREATE TABLE \"T\" ()"},
      {"S.T", columnsOf({{"C", "DATE", kUnset, kUnset, kUnset, true}}),
       "CREATE TABLE \"S\".\"T\" (\"C\" DATE )"},
      {"T",
       columnsOf({{"A", "INTEGER", kUnset, kUnset, kUnset, false},
                  {"B", "INTEGER", kUnset, kUnset, kUnset, true},
                  {"\"c\"", "INTEGER", kUnset, kUnset, kUnset, true}}),
       "CREATE TABLE \"T\" (\"A\" INTEGER NOT NULL , \"B\" INTEGER , \"c\" INTEGER )"},
  };
  standin::RecordingMessageWriter writer;
  for (const auto& c : cases) {
    statement->setTableAndColumns(c.table, c.columns);
    EXPECT_EQ(statement->getSqlText(), c.text);
  }
  // Building the texts runs nothing. The single execute sends only the text set last, which is
  // that of cases[3].
  statement->execute(writer);
  ASSERT_EQ(connection.executed().size(), 1u);
  EXPECT_EQ(connection.executed()[0], cases[3].text);
}

TEST(ColumnInformation, CopiesOwnTheirFormat) {
  // Allocated on the heap so that it can be deleted before the copies are read. A copy that merely
  // shared the format pointer would then be reading freed memory.
  auto* first = new ColumnInformation("A", "T", formatOf("VARCHAR()", 5, kUnset, kUnset).release(),
                                      true);
  first->setKind(1);
  first->setSize(7);
  first->getTexts().push_back("path");
  ColumnInformation copy(*first);
  // A column with only a name is not described and has no format, so the assignment has to fill in
  // a format where there was none.
  ColumnInformation assigned("B");
  EXPECT_FALSE(assigned.isDescribed());
  EXPECT_EQ(assigned.getColumnFormat(), nullptr);
  assigned = *first;
  delete first;
  for (const ColumnInformation* column : {&copy, &assigned}) {
    ASSERT_NE(column->getColumnFormat(), nullptr);
    EXPECT_EQ(column->getColumnFormat()->getColumnTypeText(), "VARCHAR(5)");
    EXPECT_EQ(column->getName(), "A");
    EXPECT_TRUE(column->isDescribed());
    EXPECT_TRUE(column->isNullable());
    EXPECT_EQ(column->getKind(), 1);
    EXPECT_EQ(column->getSize(), 7);
    EXPECT_EQ(column->getTexts(), std::vector<std::string>{"path"});
  }
  // The reference names the same object as the target. Self-assignment is refused with an
  // exception instead of being ignored.
  ColumnInformation& self = assigned;
  EXPECT_THROW(assigned = self, RuntimeExceptionWithStatus);
}

// Column numbers run from 1, so the first column added is number 1 and 0 is refused with an
// exception naming the broken condition. One BLOB among the columns is enough for hasLOBColumn().
TEST(ColumnList, NumbersColumnsFromOne) {
  ColumnList columns = columnsOf({{"A", "INTEGER", kUnset, kUnset, kUnset, true},
                                  {"B", "BLOB", kUnset, kUnset, kUnset, true}});
  EXPECT_EQ(columns.getColumnCount(), 2);
  EXPECT_EQ(columns.getColumnInformation(1).getName(), "A");
  EXPECT_EQ(columns.getColumnInformation(2).getName(), "B");
  EXPECT_TRUE(columns.hasLOBColumn());
  EXPECT_FALSE(columnsOf({{"A", "INTEGER", kUnset, kUnset, kUnset, true}}).hasLOBColumn());
  EXPECT_TRUE(ColumnList().isEmpty());
  try {
    columns.getColumnInformation(0);
    FAIL() << "column 0 answered";
  } catch (const RuntimeExceptionWithStatus& e) {
    EXPECT_EQ(e.getStatusMessage().getArguments()[0], "columnNumber>=1");
  }
}

TEST(ColumnTypeDescription, UnsetValues) {
  // The length is given as kNoValue and so counts as unset, while the precision 0 is a real value.
  // The flags passed before them come back through omitsLength() and omitsPrecision(), and are
  // independent of whether a value is set.
  ColumnTypeDescription none("CHAR", false, ColumnTypeDescription::kNoValue, true, 0, true, 5, 96);
  EXPECT_FALSE(none.hasLengthValue());
  EXPECT_TRUE(none.hasPrecisionValue());
  EXPECT_EQ(none.getPrecisionValue(), 0);
  EXPECT_EQ(none.getScaleValue(), 5);
  EXPECT_TRUE(none.omitsPrecision());
  EXPECT_FALSE(none.omitsLength());
  EXPECT_EQ(none.getTypeCode(), 96);
  ColumnTypeDescription empty;
  EXPECT_EQ(empty.getTypeName(), "");
  EXPECT_FALSE(empty.hasLengthValue());
  // Reading an unset value ends the process, so callers have to ask hasLengthValue() first.
  EXPECT_DEATH(empty.getLengthValue(), "170 in Generic/Utilities");
}

}  // namespace TALVANE_UNITY_ID
