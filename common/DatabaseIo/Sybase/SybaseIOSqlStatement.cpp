// Sybase bind fields, bind buffers, column areas and completed column descriptions.
#include "common/DatabaseIo/Sybase/SybaseIOSqlStatement.h"

#include <cstring>

#include "common/DatabaseIo/Sybase/SybaseBindFieldInformation.h"
#include "common/DatabaseIo/Sybase/SybaseColumnFormat.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseConnection.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseDriver.h"
#include "common/DatabaseIo/Sybase/SybaseServiceWrapper.h"
#include "common/DatabaseIo/Sybase/SybaseTableOrganization.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Supplies the Sybase side of a statement's binding: bind objects, memory per column, and column
// descriptions with final type and size. adjustColumnDataFormat settles the type code first, from
// the user type and on IQ possibly from the catalog, and then derives length, precision and scale
// from it. createTableOrganization picks the ASE or IQ reading of the table name, which serves
// both splitTableName and the catalog lookup. Columns are counted from 1 in the field and area
// arrays, and entry 0 is left unused.
const char kSource[] = "HalvornEngine/implementation/DatabaseIo/Sybase/SybaseIOSqlStatement";

// A listed user type overrides the reported code: 37 gives kDate whatever the code says. An
// unlisted one keeps the code as reported.
int32_t typeOfUserType(int32_t userType, int32_t code) {
  switch (userType) {
    case 1: return sybase::kChar;
    case 2: return sybase::kVarChar;
    case 3: return sybase::kBinary;
    case 4: return sybase::kVarBinary;
    case 5: return sybase::kTinyInt;
    case 6: return sybase::kSmallInt;
    case 7: return sybase::kInt;
    case 8: return sybase::kFloat;
    case 10: return sybase::kNumeric;
    case 11: return sybase::kMoney;
    case 12: return sybase::kDateTime;
    case 16: return sybase::kBit;
    case 21: return sybase::kSmallMoney;
    case 22: return sybase::kSmallDateTime;
    case 23: return sybase::kReal;
    case 26: return sybase::kDecimal;
    case 37: return sybase::kDate;
    case 38: return sybase::kTime;
    default: return code;
  }
}
}  // namespace

BindFieldInformation* SybaseIOSqlStatement::newBindFieldInformation() {
  return new SybaseBindFieldInformation(getValueFormatConversionEnvironment(),
                                        getSybaseConnection());
}

BindBuffer* SybaseIOSqlStatement::newBindBuffer() {
  auto* buffer = new SybaseBindBuffer();
  // The buffer is allocated from the bind fields and row count as they stand now, so both must be
  // settled before this call.
  buffer->allocate(getConnection(), &m_bindFieldInformation, m_rowsPerBindingBuffer);
  return buffer;
}

SybaseTableOrganization* SybaseIOSqlStatement::createTableOrganization() const {
  SybaseDatabaseConnection* connection = getSybaseConnection();
  // The test is for "not ASE", so a connection whose kind is still kUnknown gets the IQ
  // organization too. The caller owns the result.
  if (connection->getServerKind() != SybaseDatabaseConnection::kAse) {
    return new SybaseIQTableOrganization(connection, getTableName());
  }
  return new SybaseASETableOrganization(connection, getTableName());
}

void SybaseIOSqlStatement::splitTableName(std::string& schema, bool& schemaCaseSensitive,
                                          std::string& table, bool& tableCaseSensitive,
                                          MessageWriterInterface&) {
  std::unique_ptr<SybaseTableOrganization> organization(createTableOrganization());
  schema = organization->getOwner();
  table = organization->getTable();
  schemaCaseSensitive = true;
  tableCaseSensitive = true;
}

void SybaseIOSqlStatement::allocateColumnAreas() {
  // Entry 0 is no column, so fewer than two entries means there is nothing to bind.
  if (m_bindFieldInformation.size() < 2) reportInternalError(kSource, 72);
  m_columnAreas.resize(m_bindFieldInformation.size());
  // A row count below 1 is treated as one row, so each column has room for at least one value.
  const auto rows = static_cast<size_t>(m_rowsPerBindingBuffer < 1 ? 1 : m_rowsPerBindingBuffer);
  for (size_t i = 1; i < m_bindFieldInformation.size(); ++i) {
    const BindFieldInformation* field = m_bindFieldInformation[i];
    if (field->getBindFormat() == nullptr) reportInternalError(kSource, 78);
    ColumnArea& area = m_columnAreas[i];
    // One zeroed block holds all rows of the column: 100 rows of 26 bytes take 2600 bytes.
    // Assigning may move the storage, so addresses taken from an area before this call must not be
    // used after it.
    area.data.assign(rows * static_cast<size_t>(field->getBindDataLength()), 0);
    area.lengths.assign(rows, 0);
    area.indicators.assign(rows, 0);
  }
}

// Several domains share one type code, and an unlisted domain is handled as kChar. The caller
// filters out -1, the lookup's "no answer", before it gets here.
int32_t SybaseIOSqlStatement::mapIqDomain(int32_t domain) {
  switch (domain) {
    case 1: case 22: return sybase::kSmallInt;
    case 2: case 21: return sybase::kInt;
    case 3: return sybase::kNumeric;
    case 4: return sybase::kReal;
    case 5: return sybase::kFloat;
    case 6: return sybase::kDate;
    case 7: case 8: return sybase::kChar;
    case 9: return sybase::kVarChar;
    case 10: return 2;
    case 11: return sybase::kBinary;
    case 12: return 3;
    case 13: return sybase::kDateTime;
    case 14: return sybase::kTime;
    case 19: return sybase::kTinyInt;
    case 20: case 23: return 20;
    case 24: return sybase::kBit;
    case 27: return sybase::kDecimal;
    case 28: return sybase::kVarBinary;
    default: return sybase::kChar;
  }
}

// Answers -1 when the table has no owner, no row is found, the value is not a plain number or the
// query throws a status exception; the caller then keeps the type it had.
int32_t SybaseIOSqlStatement::lookUpIqDomain(const std::string& column) {
  std::unique_ptr<SybaseTableOrganization> organization(createTableOrganization());
  const std::string& schema = organization->getOwner();
  if (schema.empty()) return -1;
  // The names go into quoted literals, so literal doubles their single quotes: a'b becomes a''b
  // and stays inside its literal.
  const std::string query =
      "select domain_id from SYS.SYSDOMAIN d join SYS.SYSCOLUMNS c on d.domain_name=c.coltype "
      "where c.creator='" + SybaseDatabaseConnection::literal(schema) + "' and c.tname='" +
      SybaseDatabaseConnection::literal(organization->getTable()) + "' and c.cname='" +
      SybaseDatabaseConnection::literal(column) + "'";
  try {
    std::vector<std::string> values;
    // The last argument asks for a further connection, so the lookup does not disturb the one this
    // statement works on.
    getSybaseConnection()->queryTextColumn(query, values, true);
    if (values.empty()) return -1;
    long domain = 0;
    // With several rows the last one counts. Digits are added one by one, "13" giving 1 and then
    // 13; the limit is tested after each digit, so the sum cannot overflow.
    for (char c : values.back()) {
      if (c < '0' || c > '9') return -1;
      domain = domain * 10 + (c - '0');
      if (domain > 1000000) return -1;
    }
    return static_cast<int32_t>(domain);
  } catch (const AbstractExceptionWithStatus&) {
    // An unanswered lookup keeps the DATETIME code.
    return -1;
  }
}

void SybaseIOSqlStatement::adjustColumnDataFormat(SybaseDataFormat& format,
                                                  MessageWriterInterface&) {
  int32_t code = typeOfUserType(format.userType, format.dataType);
  // Only IQ columns that come out as DATETIME are looked up, as each lookup costs a query. Domain
  // 6 turns the column into kDate and 14 into kTime, while 13 leaves it as it is.
  if (getSybaseConnection()->getServerKind() == SybaseDatabaseConnection::kIq &&
      code == sybase::kDateTime) {
    // The name may fill its array without a terminator, so the search for its end is bounded by
    // the array size.
    const size_t length = strnlen(format.name, sizeof format.name);
    const int32_t domain = lookUpIqDomain(std::string(format.name, length));
    if (domain >= 0) code = mapIqDomain(domain);
  }
  format.dataType = code;
  // Works on the settled code, so an IQ column resolved from DATETIME to DATE gets length 11 and
  // not 26.
  switch (code) {
    case sybase::kDateTime:
      format.maximumLength = 26;
      break;
    case sybase::kSmallDateTime:
      format.maximumLength = 19;
      break;
    case sybase::kMoney:
      // The length is the precision plus two, for a sign and a decimal point: 19 + 2 = 21 here,
      // and 10 + 2 = 12 for kSmallMoney.
      format.precision = 19;
      format.scale = 4;
      format.maximumLength = 21;
      break;
    case sybase::kSmallMoney:
      format.precision = 10;
      format.scale = 4;
      format.maximumLength = 12;
      break;
    case sybase::kNumeric:
    case sybase::kDecimal:
      // The same two extra characters: precision 10 with scale 2 gives 12, just enough for
      // -12345678.90.
      format.maximumLength = format.precision + 2;
      break;
    case sybase::kDate:
      format.maximumLength = 11;
      break;
    case sybase::kTime:
      format.maximumLength = 14;
      break;
    // Other types keep the length, precision and scale they came with.
    default:
      break;
  }
}
