// Bind fields, row length and bind buffers of ODBC statements.
#include "common/DatabaseIo/ODBC/OdbcIOSqlStatement.h"

#include "common/DatabaseIo/ODBC/OdbcBindBuffer.h"
#include "common/DatabaseIo/ODBC/OdbcBindFieldInformation.h"
#include "common/DatabaseIo/ODBC/OdbcDatabaseConnection.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Supplies the ODBC read and write statements with their field descriptions, the byte length of
// one bound row and the row-wise or column-wise buffers that hold the rows.
const char kSource[] = "HalvornEngine/implementation/DatabaseIo/ODBC/OdbcIOSqlStatement";
}

OdbcIOSqlStatement::OdbcIOSqlStatement() { setBindingBufferRecordCount(32767); }

int64_t OdbcIOSqlStatement::getBindingBufferRecordLength() const {
  const BindFieldList& fields = getBindFieldInformation();
  // Entry 0 of the list is no column, so a list of one entry counts as empty.
  if (fields.size() <= 1) {
    throwRuntimeExceptionWithStatus("m_oBindFieldInformationList.size()>0", kSource,
                                    "getBindingBufferRecordLength_0");
  }
  const int64_t width = getOdbcConnection()->getBindLengthSize();
  int64_t sum = 0;
  for (size_t i = 1; i < fields.size(); ++i) {
    const int64_t length = fields[i]->getBindDataLength();
    // The last term fills the data to a multiple of 8: with a width of 8 and a length of 10 it is
    // 6, so the column takes 8 + 10 + 6 = 24 bytes.
    sum += width + length + ((-length) & 7);
  }
  return (sum + width - 1) / width * width;
}

BindFieldInformation* OdbcIOSqlStatement::newBindFieldInformation() {
  return new OdbcBindFieldInformation(getValueFormatConversionEnvironment(), getOdbcConnection(),
                                      getStatement());
}

BindBuffer* OdbcIOSqlStatement::newBindBuffer() {
  BindBuffer* buffer = nullptr;
  // The flag is read once, here, so it must be settled before the buffer is made.
  if (rowWiseBinding_) {
    buffer = new RowWiseOdbcBindBuffer();
  } else {
    buffer = new ColumnWiseOdbcBindBuffer();
  }
  buffer->allocate(getConnection(), &m_bindFieldInformation, m_rowsPerBindingBuffer);
  return buffer;
}

bool OdbcIOSqlStatement::getStatementFlagB() {
  return getOdbcConnection()->getDbmsId() == kDbmsSqlServer;
}
