// ODBC bind buffers and their large-object columns.
#include "common/DatabaseIo/ODBC/OdbcBindBuffer.h"

#include "common/DatabaseIo/BindFieldInformation.h"
#include "common/DatabaseIo/ODBC/CLIStatementWithExceptions.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {
// Gives row-wise and column-wise ODBC bind buffers their large-object columns. After the base
// allocation, collectLobColumns makes one entry per bind field, and getLargeObjectLocation later
// points the entry at a row and hands out its reference in place of the data.
const char kSource[] = "HalvornEngine/implementation/DatabaseIo/ODBC/OdbcBindBuffer";
}

void OdbcBindBuffer::collectLobColumns() {
  lobColumns_.clear();
  const BindFieldList& fields = *getBindFieldList();
  for (size_t i = 1; i < fields.size(); ++i) {
    const BindFieldInformation* field = fields[i];
    if (field->getBindFormat() == nullptr || field->getBindFormat()->getLobInfo() == nullptr) {
      // An empty entry keeps positions aligned: bind fields count from 1, entries from 0, so field
      // 3 is entry 2.
      lobColumns_.emplace_back();
      continue;
    }
    auto entry = std::make_unique<LobEntry>();
    entry->source.column = field->getColumnNumber();
    entry->source.cType = field->getBindTypeCode();
    lobColumns_.push_back(std::move(entry));
  }
}

bool OdbcBindBuffer::getLargeObjectLocation(int32_t column, int32_t row, void*& location,
                                            int32_t& length) {
  LobEntry* entry = lobColumns_.at(static_cast<size_t>(column)).get();
  if (entry == nullptr || statement_ == nullptr) reportInternalError(kSource, 164);
  entry->source.row = row;
  unsigned char probe = 0;
  int64_t probeLength = 0;
  bool isNull = false;
  // A read of length 0 learns whether the value is null without fetching its data.
  statement_->getData(entry->source.column, entry->source.cType, &probe, 0, probeLength, isNull);
  if (isNull) return false;
  // Each column has one reference for all rows, so a later call returns the same address. On null,
  // location and length stay untouched.
  location = &entry->reference;
  length = static_cast<int32_t>(sizeof entry->reference);
  return true;
}

void RowWiseOdbcBindBuffer::allocate(DatabaseConnection* connection, const BindFieldList* fields,
                                     int32_t rows) {
  RowWiseBindBuffer::allocate(connection, fields, rows);
  // Runs after the base allocation because it reads the buffer's field list; it also discards
  // earlier entries, ending the references handed out before.
  collectLobColumns();
}

void ColumnWiseOdbcBindBuffer::allocate(DatabaseConnection* connection,
                                        const BindFieldList* fields, int32_t rows) {
  ColumnWiseBindBuffer::allocate(connection, fields, rows);
  collectLobColumns();
}
