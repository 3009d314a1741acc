// The records of the items table as a database input gives them to the engine (numbers
// extracted as text, a one-byte null indicator before the city), their decoding into psql's
// unaligned lines, and the generated contents of the table.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/DatabaseIo/ODBC/tests/PostgresServer.h"
#include "common/MessageFormatting/MessageWriterInterface.h"
#include "common/StageController/ColumnValueId.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"

namespace odbctest {

// The fields of one record as text: integers in decimal, others as their bytes, "\\N" for a
// null; joined by "|" like psql's unaligned output.
struct DecodedField {
  uint32_t indicator = 0;  // bytes of the null indicator before the value
  uint32_t length = 0;
};

inline std::vector<DecodedField> fieldsOf(const RecordLayout& layout, uint32_t& recordLength) {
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

// Adds the field of a column in the format the creator designates, with a one-byte null
// indicator when the column is nullable (designated by the same creator afterwards).
inline void addColumnField(RecordLayout& layout, const std::string& name,
                           ValueFormatCreator& creator, bool nullable) {
  std::unique_ptr<ValueFormat> format(creator.getValueFormat());
  FieldInformation field;
  const ColumnValueId id(name);
  field.setValueId(id);
  field.setColumnName(name);
  field.setValueFormat(*format);
  if (nullable) {
    field.setNullIndicatorId(ColumnValueNullIndicatorId(id));
    creator.designateFixedRaw(1);
    std::unique_ptr<ValueFormat> indicator(creator.getValueFormat());
    field.setNullIndicatorFormat(*indicator);
  }
  layout.addField(field);
}

// The record layout a database input gives the items table when its numbers are extracted as
// text: id and amount as edited numbers, the texts blank-padded in the locale's encoding, and a
// one-byte null indicator before the city.
inline RecordLayout itemsLayout() {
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
    addColumnField(layout, column.name, *creator, column.nullable);
  }
  return layout;
}

inline std::string trim(const std::string& text) {
  const std::string::size_type start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

inline std::string trimRight(const std::string& text) {
  const std::string::size_type end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Reads the statement to its end; each record as a line of its fields.
inline std::vector<std::string> readAll(ReadSqlStatement& statement, const RecordLayout& layout,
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

inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// psql's rows of the items table: numbers as text, the amount with its two decimals.
inline std::string itemsOracle(const char* order) {
  return std::string("select id, name, coalesce(city, ''), amount from items order by ") + order +
         ";";
}

inline void fillItems(PostgresServer& server, int rows) {
  std::ostringstream sql;
  sql << "truncate items;\n"
      << "insert into items select i, 'n' || lpad(((i * 7919) % " << rows
      << ")::text, 7, '0'), case when i % 100 = 0 then null else 'city ' || (i % 37) end,"
      << " (i * 1.25 - 5000)::numeric(12,2) from generate_series(1, " << rows << ") i;\n"
      << "analyze items;\n";
  EXPECT_EQ(server.psql(sql.str()), "");
}


// Reads a whole statement into one area of records (the stage records a write is given).
inline std::vector<unsigned char> readRecords(ReadSqlStatement& statement, uint32_t recordLength) {
  std::vector<unsigned char> data;
  const uint32_t rows = static_cast<uint32_t>(statement.getBindingBufferRecordCount());
  std::vector<unsigned char> buffer(static_cast<size_t>(recordLength) * rows);
  SilentMessageWriter writer;
  for (;;) {
    uint32_t used = 0;
    uint32_t records = 0;
    statement.readIntoBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()), used, records,
                             writer);
    if (records == 0) break;
    data.insert(data.end(), buffer.begin(), buffer.begin() + used);
  }
  return data;
}

}  // namespace odbctest
