// The part of every Sybase read and write statement that deals with columns and the memory the
// client reads and writes: Sybase bind field information and column-wise bind buffers, the
// per-column client areas of the writers (data, 32-bit lengths, 16-bit indicators per row), the
// completion of described data formats (display lengths, user types, the true type of IQ
// date-time columns) and the choice of the ASE or IQ table organisation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/DatabaseIo/IOSqlStatement.h"
#include "common/DatabaseIo/Sybase/SybaseSqlStatement.h"

struct SybaseDataFormat;
class SybaseTableOrganization;

class SybaseIOSqlStatement : public virtual SybaseSqlStatement, public virtual IOSqlStatement {
 public:
  // One client area per bind field.
  struct ColumnArea {
    std::vector<unsigned char> data;
    std::vector<int32_t> lengths;
    std::vector<int16_t> indicators;
  };

  ~SybaseIOSqlStatement() override = default;

  BindFieldInformation* newBindFieldInformation() override;
  BindBuffer* newBindBuffer() override;
  bool isBindingPending() override { return false; }
  void closeHandle() override {}
  // Schema (the user name when the table names none) and table of the statement's table.
  void splitTableName(std::string& schema, bool& schemaCaseSensitive, std::string& table,
                      bool& tableCaseSensitive, MessageWriterInterface& writer) override;
  // A new table organisation of the server's kind for the statement's table.
  SybaseTableOrganization* createTableOrganization() const;
  // Sizes the areas to the bind fields (an empty list or a field without bind format is an
  // internal error).
  void allocateColumnAreas();
  ColumnArea& getColumnArea(size_t field) { return m_columnAreas[field]; }
  // Completes a described data format: type from the user type, IQ DATETIME's true type,
  // display lengths.
  void adjustColumnDataFormat(SybaseDataFormat& format, MessageWriterInterface& writer);
  // The client type of an IQ domain id.
  static int32_t mapIqDomain(int32_t domain);
  // The catalogue's domain of an IQ column; -1 when it cannot be had.
  int32_t lookUpIqDomain(const std::string& column);

 protected:
  std::vector<ColumnArea> m_columnAreas;  // index 0 unused
};
