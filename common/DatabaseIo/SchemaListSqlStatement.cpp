// The schema list statement and the catalogue reading it shares with the table list.
#include "common/DatabaseIo/SchemaListSqlStatement.h"

#include <memory>

#include "common/DatabaseIo/DatabaseConnection.h"
#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {
const char kSource[] = "HalvornEngine/implementation/DatabaseIo/SchemaListSqlStatement";
constexpr int32_t kRowsPerRead = 100;
}  // namespace

// Tries the texts in order until one can be read to its end, appending to names without clearing
// it. With no texts it returns without adding a name.
void readCatalogueNames(DatabaseConnection* connection, const std::vector<std::string>& texts,
                        std::vector<std::string>& names, MessageWriterInterface& writer,
                        const char* source, int oneColumnLine, int fixedLengthLine) {
  for (size_t candidate = 0; candidate < texts.size(); ++candidate) {
    try {
      // Each candidate gets its own statement, which the unique_ptr also deletes when an exception
      // moves the loop on to the next text.
      std::unique_ptr<ReadSqlStatement> statement(connection->createStatementToRead(false, true));
      statement->limitBindingBufferRecordCount(kRowsPerRead);
      statement->setSqlText(texts[candidate]);
      statement->execute(writer);
      const RecordLayout layout(statement->getRecordLayout());
      if (layout.getNumberOfFields() != 1) reportInternalError(source, oneColumnLine);
      const FieldInformation& field = layout.getField(1);
      // The loop below finds each record by multiplying its index by one record length, so a value
      // of varying length could not be located.
      if (!field.getValueFormat()->isFixedLength()) reportInternalError(source, fixedLengthLine);
      const ValueFormat* indicator = field.getNullIndicatorFormat();
      const uint32_t nameLength = field.getValueFormat()->getByteLength();
      const uint32_t indicatorLength = indicator != nullptr ? indicator->getByteLength() : 0;
      // With a 30-byte name and a 2-byte indicator a record takes 32 bytes, and the area for 100
      // records 3200. Without an indicator the name starts the record.
      const uint32_t recordLength = nameLength + indicatorLength;
      // The record holds the field's null indicator first, then its value.
      std::vector<unsigned char> area(static_cast<size_t>(recordLength) * kRowsPerRead);
      for (;;) {
        uint32_t bytes = 0;
        uint32_t records = 0;
        statement->readIntoBuffer(area.data(), static_cast<uint32_t>(area.size()), bytes, records,
                                  writer);
        if (records == 0) break;
        for (uint32_t i = 0; i < records; ++i) {
          // In that example record 2 starts at byte 64 and its name at byte 66.
          const char* name =
              reinterpret_cast<const char*>(area.data()) + i * recordLength + indicatorLength;
          // Fixed-length values are filled up with blanks, so trailing ones are cut while inner
          // ones stay. A value of blanks alone yields an empty name.
          size_t length = nameLength;
          while (length > 0 && name[length - 1] == ' ') --length;
          names.emplace_back(name, length);
        }
      }
      return;
    } catch (const ExceptionWithStatus&) {
      // A failure is passed on only from the last text; earlier ones just lead to the next
      // candidate. Exceptions of other types leave at once.
      if (candidate + 1 == texts.size()) throw;
    }
  }
}

SchemaListSqlStatement::SchemaListSqlStatement(DatabaseConnection* connection) {
  if (connection == nullptr) reportInternalError(kSource, 65);
  setConnection(connection, true);
}

void SchemaListSqlStatement::getSchemaNames(std::vector<std::string>& names) const {
  names.insert(names.end(), m_names.begin(), m_names.end());
}

void SchemaListSqlStatement::doExecute(MessageWriterInterface& writer) {
  // The two numbers go to reportInternalError: 115 when the result does not have exactly one
  // column, 121 when that column is not fixed-length.
  readCatalogueNames(getConnection(), m_candidateSqlTexts, m_names, writer, kSource, 115, 121);
}
