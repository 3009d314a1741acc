// The DB2 catalogue questions about one table.
#include "common/DatabaseIo/ODBC/DB2TableOrganization.h"

#include <memory>
#include <vector>

#include "common/DatabaseIo/DatabaseConnection.h"
#include "common/DatabaseIo/FieldInformation.h"
#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/DatabaseIo/RecordLayout.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {
// Asks the DB2 catalogue how a table's columns get their values and whether the table has insert
// triggers, check constraints or referential constraints. Each question exists as several SQL
// texts, those on the SYSCAT views tried before those on the SYSIBM tables. getColumnDefaults runs
// its texts one by one through readColumnDefaults until one returns rows, while the other
// questions hand a pair of texts to queryReturnsRows. Table and schema names are placed between
// quotes in the SQL, so they pass through literal first.
const char kDB2TableOrganizationSource[] =
    "HalvornEngine/implementation/DatabaseIo/ODBC/DB2TableOrganization";
constexpr uint32_t kRecordsPerRead = 10;

// Values are cut out of the record at full field width, so padding has to go before they are
// compared with one-letter codes or used as map keys. Text made only of blanks becomes empty.
std::string withoutTrailingBlanks(const std::string& text) {
  const std::string::size_type end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Rounds up to whole bytes: 1 bit takes 1 byte, 16 bits take 2. A null format, as for a field
// without a null indicator, takes no room.
uint32_t byteLength(const ValueFormat* format) {
  return format == nullptr ? 0 : (format->getBitLength() + 7) / 8;
}
}  // namespace

DB2TableOrganization::DB2TableOrganization(DatabaseConnection* connection,
                                           const std::string& qualifiedTableName)
    : TableOrganization(connection, qualifiedTableName, false, true), connection_(connection) {}

// Doubles each apostrophe so that a name cannot end the SQL literal early: O'NEIL becomes O''NEIL.
// The caller adds the surrounding quotes.
std::string DB2TableOrganization::literal(const std::string& text) {
  std::string doubled = text;
  StringHelper::replaceAll(doubled, "'", "''");
  return doubled;
}

// Stores per column 0 for no default, 1 for generated always, 2 for generated by default and 3 for
// another default. An empty result still returns true, so rowsRead, not the return value, tells
// whether the map was filled.
bool DB2TableOrganization::readColumnDefaults(const std::string& sqlText, bool syscat,
                                              std::map<std::string, int32_t>& defaults,
                                              MessageWriterInterface& writer, bool& rowsRead) {
  rowsRead = false;
  std::unique_ptr<ReadSqlStatement> statement(connection_->createStatementToRead(false, false));
  statement->limitBindingBufferRecordCount(kRecordsPerRead);
  statement->setSqlText(sqlText);
  try {
    // Only the execution is guarded: a catalogue query the server rejects is remembered as the
    // last failure and the next one can be tried, whereas an exception from the reads below leaves
    // this method.
    statement->execute(writer);
  } catch (const ExceptionWithStatus& failure) {
    replaceLastFailure(new StatusMessage(failure.getStatusMessage()));
    return false;
  }
  const RecordLayout& layout = statement->getRecordLayout();
  const int32_t fields = layout.getNumberOfFields();
  if (fields != (syscat ? 3 : 2)) reportInternalError(kDB2TableOrganizationSource, 171);
  std::vector<uint32_t> offsets;
  std::vector<uint32_t> lengths;
  uint32_t recordLength = 0;
  for (int32_t n = 1; n <= fields; ++n) {
    const FieldInformation& field = layout.getField(n);
    const uint32_t indicator = byteLength(field.getNullIndicatorFormat());
    // Each value lies behind its indicator, and records follow without gaps. With 2-byte
    // indicators and values of 128, 1 and 254 bytes the offsets are 2, 132 and 135, a record takes
    // 389 bytes and the buffer 3890.
    offsets.push_back(recordLength + indicator);
    lengths.push_back(byteLength(field.getValueFormat()));
    recordLength += indicator + lengths.back();
  }
  std::vector<unsigned char> buffer(static_cast<size_t>(recordLength) * kRecordsPerRead);
  for (;;) {
    uint32_t used = 0;
    uint32_t records = 0;
    statement->readIntoBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()), used, records,
                              writer);
    if (records == 0) break;
    rowsRead = true;
    for (uint32_t r = 0; r < records; ++r) {
      const char* record = reinterpret_cast<const char*>(buffer.data()) + r * recordLength;
      std::vector<std::string> texts;
      for (int32_t n = 0; n < fields; ++n) {
        texts.push_back(withoutTrailingBlanks(std::string(record + offsets[n], lengths[n])));
      }
      int32_t kind = 0;
      if (syscat) {
        if (texts[1] == "A") {
          kind = 1;
        } else if (texts[1] == "D") {
          kind = 2;
        } else {
          kind = texts[2].empty() ? 0 : 3;
        }
      } else {
        const std::string& code = texts[1];
        // Here a single code carries both facts that SYSCAT splits into GENERATED and DEFAULT. A
        // code not listed, an empty one included, counts as 3.
        kind = code == "A" || code == "I" ? 1 : code == "D" || code == "J" ? 2 : code == "N" ? 0 : 3;
      }
      defaults[texts[0]] = kind;
    }
  }
  return true;
}

bool DB2TableOrganization::getColumnDefaults(std::map<std::string, int32_t>& defaults,
                                             MessageWriterInterface& writer) {
  const std::string table = literal(getTableName());
  const std::string schema = literal(getSchemaName());
  // DB2 folds unquoted names to upper case, so the schema is also tried that way; the table name
  // is matched as given.
  const std::string upper = StringHelper::toUpperCase(schema);
  const struct {
    std::string text;
    bool syscat;
  } queries[] = {
      {"select COLNAME, GENERATED, DEFAULT from SYSCAT.COLUMNS where TABNAME = '" + table +
           "' and TABSCHEMA = '" + schema + "'",
       true},
      {"select COLNAME, GENERATED, DEFAULT from SYSCAT.COLUMNS where TABNAME = '" + table +
           "' and TABSCHEMA = '" + upper + "'",
       true},
      {"select NAME, DEFAULT from SYSIBM.SYSCOLUMNS where TBNAME = '" + table +
           "' and TBCREATOR = '" + schema + "'",
       false},
      {"select NAME, DEFAULT from SYSIBM.SYSCOLUMNS where TBNAME = '" + table +
           "' and TBCREATOR = '" + upper + "'",
       false},
  };
  // The result of the call can be ignored, since a failed query leaves rowsRead false just as an
  // empty one does.
  for (const auto& query : queries) {
    bool rowsRead = false;
    readColumnDefaults(query.text, query.syscat, defaults, writer, rowsRead);
    if (rowsRead) return true;
  }
  return false;
}

// Both texts use the schema as given, without the upper-case attempt of getColumnDefaults. The
// count passed on must match the number of texts.
int32_t DB2TableOrganization::hasInsertTriggers(MessageWriterInterface& writer) {
  const std::string table = literal(getTableName());
  const std::string schema = literal(getSchemaName());
  const std::string queries[] = {
      "select TRIGNAME from SYSCAT.TRIGGERS where TABNAME='" + table + "' and TABSCHEMA='" +
          schema + "'" + " and TRIGEVENT = 'I' and VALID = 'Y'",
      "select NAME from SYSIBM.SYSTRIGGERS where TBNAME='" + table + "' and TBOWNER='" + schema +
          "'" + " and TRIGEVENT = 'I'"};
  return queryReturnsRows(queries, 2, writer);
}

int32_t DB2TableOrganization::hasCheckConstraints(MessageWriterInterface& writer) {
  const std::string table = literal(getTableName());
  const std::string schema = literal(getSchemaName());
  const std::string queries[] = {
      "select CONSTNAME from SYSCAT.TABCONST where TYPE ='K' and ENFORCED='Y' and TABNAME='" +
          table + "' and TABSCHEMA='" + schema + "'",
      "select CHECKNAME from SYSIBM.SYSCHECKS where TBNAME='" + table + "' and TBOWNER='" +
          schema + "'"};
  return queryReturnsRows(queries, 2, writer);
}

int32_t DB2TableOrganization::hasReferentialConstraints(MessageWriterInterface& writer) {
  const std::string table = literal(getTableName());
  const std::string schema = literal(getSchemaName());
  const std::string queries[] = {
      "select CONSTNAME from SYSCAT.REFERENCES where TABNAME='" + table + "' and TABSCHEMA='" +
          schema + "'",
      "select RELNAME from SYSIBM.SYSRELS where ENFORCED='Y' and TBNAME='" + table +
          "' and CREATOR='" + schema + "'"};
  return queryReturnsRows(queries, 2, writer);
}
