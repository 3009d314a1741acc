// The bind buffer of Teradata reads: one contiguous area into which the export object places
// whole rows, one after the other: (n + 7) / 8 null-indicator bytes (most significant bit
// first), then the n columns, a fixed one in its bind length, a variable one as a 2-byte
// little-endian length and that many bytes. It holds at least two rows.
#pragma once

#include <cstdint>

#include "common/DatabaseIo/BindBuffer.h"

class TeradataBindBuffer : public VariableLengthColumnBindBuffer {
 public:
  TeradataBindBuffer() = default;

  // Sized for the rows wanted (at least 2) at the longest row, within the binding-buffer size,
  // behind a gap of one longest row that the reader keeps in front of every fetch.
  void allocate(DatabaseConnection* connection, const BindFieldList* fields,
                int32_t rows) override;
  bool getLargeObjectLocation(int32_t, int32_t, void*&, int32_t&) override;
  BindBufferValueWriter* createWriter() override;

  // The length of the longest row and the rows the area is sized for.
  uint32_t getRowLength() const { return rowLength_; }
  int32_t getRowCapacity() const { return rowCapacity_; }
  // The bytes of the first rows whole rows at start (rows in this buffer's layout).
  uint32_t measureRows(const unsigned char* start, uint32_t rows) const;
  int32_t getRowCount() const { return rowCount_; }
  void setRowCount(int32_t rows) { rowCount_ = rows; }

 private:
  uint32_t rowLength_ = 0;
  int32_t rowCapacity_ = 0;
  int32_t rowCount_ = 0;
  uint32_t indicatorBytes_ = 0;
  // Per column its bind length, or 0xFFFFFFFF for a variable one.
  uint32_t* widths_ = nullptr;  // in the buffer's areas
};

// The row length of the columns 1..n of the list: indicator bytes, each bind length with its
// padding, 2 more for every column whose bind format is not of fixed length.
uint32_t teradata_row_length(const BindFieldList& fields);
