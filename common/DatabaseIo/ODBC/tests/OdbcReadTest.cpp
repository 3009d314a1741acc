// Reading tables and queries of PostgreSQL through the ODBC read statement, with psql as the
// oracle: every row and value of a generated table, NULLs as indicator byte 0 and blanks, the
// select text the server receives, row-count estimates, and describe failures.
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "common/DatabaseIo/DBDriverManager.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/ODBC/OdbcReadSqlStatement.h"
#include "common/DatabaseIo/ODBC/tests/PostgresServer.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace TALVANE_UNITY_ID {

using OdbcRead = PostgresTest;

// The fields of one record as text: integers in decimal, others as their bytes, "\\N" for a
// null; joined by "|" like psql's unaligned output.
struct DecodedField {
  uint32_t indicator = 0;  // bytes of the null indicator before the value
  uint32_t length = 0;
};

std::vector<DecodedField> fieldsOf(const RecordLayout& layout, uint32_t& recordLength) {
  std::vector<DecodedField> fields;
  recordLength = 0;
  for (int32_t n = 1; n <= layout.getNumberOfFields(); ++n) {
    const FieldInformation& field = layout.getField(n);
    DecodedField decoded;
    if (field.getNullIndicatorFormat() != nullptr) {
      decoded.indicator = field.getNullIndicatorFormat()->getByteLength();
    }
    decoded.length = field.getValueFormat()->getByteLength();
    recordLength += decoded.indicator + decoded.length;
    fields.push_back(decoded);
  }
  return fields;
}

// The record layout a database input gives the items table when its numbers are extracted as
// text: id and amount as edited numbers, the texts blank-padded in the locale's encoding, and a
// one-byte null indicator before the city.
RecordLayout itemsLayout() {
  struct Column {
    const char* name;
    uint32_t length;
    bool number;
    bool nullable;
  };
  const Column columns[] = {
      {"id", 11, true, false}, {"name", 20, false, false}, {"city", 12, false, true},
      {"amount", 14, true, false}};
  RecordLayout layout;
  for (const Column& column : columns) {
    std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
    if (column.number) {
      std::unique_ptr<EditedNumericFormattingOptions> options(
          newEditedNumericFormattingOptions());
      options->setDecimalPoint(".");
      options->setThousandsSeparator("");
      creator->designateFixedEditedNumeric(*options, column.length, 2,
                                           static_cast<EncodingEnum>(7));
    } else {
      creator->designateFixedChar(column.length, static_cast<EncodingEnum>(7));
    }
    std::unique_ptr<ValueFormat> format(creator->getValueFormat());
    FieldInformation field;
    const ColumnValueId id(column.name);
    field.setValueId(id);
    field.setColumnName(column.name);
    field.setValueFormat(*format);
    if (column.nullable) {
      field.setNullIndicatorId(ColumnValueNullIndicatorId(id));
      creator->designateFixedRaw(1);
      std::unique_ptr<ValueFormat> indicator(creator->getValueFormat());
      field.setNullIndicatorFormat(*indicator);
    }
    layout.addField(field);
  }
  return layout;
}

std::string trim(const std::string& text) {
  const std::string::size_type start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

std::string trimRight(const std::string& text) {
  const std::string::size_type end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Reads the statement to its end; each record as a line of its fields.
std::vector<std::string> readAll(ReadSqlStatement& statement, const RecordLayout& layout,
                                 std::vector<std::string>* rawNullCities = nullptr) {
  uint32_t recordLength = 0;
  const std::vector<DecodedField> fields = fieldsOf(layout, recordLength);
  const uint32_t rows = static_cast<uint32_t>(statement.getBindingBufferRecordCount());
  std::vector<unsigned char> buffer(static_cast<size_t>(recordLength) * rows);
  std::vector<std::string> lines;
  SilentMessageWriter writer;
  for (;;) {
    uint32_t used = 0;
    uint32_t records = 0;
    statement.readIntoBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()), used, records,
                             writer);
    if (records == 0) break;
    for (uint32_t r = 0; r < records; ++r) {
      const unsigned char* at = buffer.data() + static_cast<size_t>(r) * recordLength;
      std::string line;
      for (size_t f = 0; f < fields.size(); ++f) {
        if (f > 0) line += "|";
        const DecodedField& field = fields[f];
        const bool isNull = field.indicator > 0 && at[0] == 0;
        const unsigned char* value = at + field.indicator;
        if (isNull) {
          if (rawNullCities != nullptr) {
            rawNullCities->push_back(std::string(reinterpret_cast<const char*>(at),
                                                 field.indicator + field.length));
          }
        } else {
          line += trim(trimRight(std::string(reinterpret_cast<const char*>(value), field.length)));
        }
        at += field.indicator + field.length;
      }
      lines.push_back(line);
    }
  }
  return lines;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// psql's rows of the items table: numbers as text, the amount with its two decimals.
std::string itemsOracle(const char* order) {
  return std::string("select id, name, coalesce(city, ''), amount from items order by ") + order +
         ";";
}

void fillItems(PostgresServer& server, int rows) {
  std::ostringstream sql;
  sql << "truncate items;\n"
      << "insert into items select i, 'n' || lpad(((i * 7919) % " << rows
      << ")::text, 7, '0'), case when i % 100 = 0 then null else 'city ' || (i % 37) end,"
      << " (i * 1.25 - 5000)::numeric(12,2) from generate_series(1, " << rows << ") i;\n"
      << "analyze items;\n";
  ASSERT_EQ(server.psql(sql.str()), "");
}

TEST_F(OdbcRead, ATableReadGivesEveryRowAsPsqlDoes) {
  fillItems(server(), 100000);
  DBDriverManager manager;
  std::unique_ptr<OdbcDatabaseConnection> connection = connect(manager);
  std::unique_ptr<ReadSqlStatement> statement(connection->createStatementToRead(false, true));
  statement->setTableName("public.items");
  statement->setRecordLayout(itemsLayout());
  SilentMessageWriter writer;
  statement->execute(writer);
  EXPECT_GT(statement->getBindingBufferRecordCount(), 1000);

  std::vector<std::string> nullCities;
  std::vector<std::string> lines = readAll(*statement, statement->getRecordLayout(), &nullCities);
  std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
    return std::stol(a) < std::stol(b);
  });
  const std::vector<std::string> expected = linesOf(server().psql(itemsOracle("id")));
  ASSERT_EQ(lines.size(), 100000u);
  EXPECT_EQ(lines, expected);
  // A null city: indicator byte 0 and twelve blanks.
  ASSERT_EQ(nullCities.size(), 1000u);
  EXPECT_EQ(nullCities[0], std::string(1, '\0') + std::string(12, ' '));
  // The server received the select text of the table.
  EXPECT_NE(PostgresServer::read(server().dir + "/server.log")
                .find("select  * from \"public\".\"items\""),
            std::string::npos);
}

TEST_F(OdbcRead, RowsPerFetchFollowTheTestSettingAndTheBuffer) {
  fillItems(server(), 2500);
  DBDriverManager manager;
  std::unique_ptr<OdbcDatabaseConnection> connection = connect(manager);
  const struct {
    const char* setting;  // ODBC_BINDING_BUFFER_RECORD_COUNT_FOR_VH_TEST
    int32_t rows;         // rows per binding buffer; 0: the buffer's own
  } cases[] = {{"10", 10}, {"7x", 7}, {"0", 0}, {"x", 0}, {nullptr, 0}};
  for (const auto& c : cases) {
    if (c.setting != nullptr) {
      setenv("ODBC_BINDING_BUFFER_RECORD_COUNT_FOR_VH_TEST", c.setting, 1);
    } else {
      unsetenv("ODBC_BINDING_BUFFER_RECORD_COUNT_FOR_VH_TEST");
    }
    std::unique_ptr<ReadSqlStatement> statement(connection->createStatementToRead(false, true));
    statement->setSqlText("select id, name from items where id <= 2345");
    SilentMessageWriter writer;
    statement->execute(writer);
    unsetenv("ODBC_BINDING_BUFFER_RECORD_COUNT_FOR_VH_TEST");
    if (c.rows > 0) {
      EXPECT_EQ(statement->getBindingBufferRecordCount(), c.rows) << c.setting;
    } else {
      EXPECT_GT(statement->getBindingBufferRecordCount(), 2345) << (c.setting ? c.setting : "-");
    }
    // The last buffer is filled in part and the fetch after it ends the read.
    EXPECT_EQ(readAll(*statement, statement->getRecordLayout()).size(), 2345u);
  }
}

TEST_F(OdbcRead, EstimatesAndFailures) {
  fillItems(server(), 1000);
  DBDriverManager manager;
  std::unique_ptr<OdbcDatabaseConnection> connection = connect(manager);
  SilentMessageWriter writer;
  std::unique_ptr<ReadSqlStatement> statement(connection->createStatementToRead(false, true));
  statement->setTableName("public.items");
  // psqlODBC gives no table statistics row: the count is not known then; a driver that gives
  // one must give the catalogue's count.
  int64_t rows = -1;
  if (statement->getEstimatedRowCount(rows, writer)) {
    EXPECT_EQ(rows, 1000);
  } else {
    EXPECT_EQ(rows, 0);
  }
  std::unique_ptr<ReadSqlStatement> query(connection->createStatementToRead(false, true));
  query->setSqlText("select * from items");
  EXPECT_FALSE(query->getEstimatedRowCount(rows, writer));

  std::unique_ptr<ReadSqlStatement> missing(connection->createStatementToRead(false, true));
  missing->setTableName("public.nosuch");
  try {
    missing->describeColumns(writer);
    FAIL() << "described";
  } catch (const ExceptionWithStatus& e) {
    const StatusMessage message = e.getStatusMessage();
    EXPECT_EQ(message.getMessageId(), 1163);
    EXPECT_NE(message.getArguments().at(0).find("relation \"public.nosuch\" does not exist"),
              std::string::npos)
        << message.getArguments().at(0);
  }
}

TEST_F(OdbcRead, TheCatalogueQueriesOfTheConnectionReadThroughIt) {
  fillItems(server(), 10);
  DBDriverManager manager;
  std::unique_ptr<OdbcDatabaseConnection> connection = connect(manager);
  std::vector<std::string> names;
  connection->queryTextColumn("select name from items where id <= 3 order by id", names, true);
  EXPECT_EQ(names, (std::vector<std::string>{"n0000009", "n0000008", "n0000007"}));
}

}  // namespace TALVANE_UNITY_ID
