// How SAP columns are bound: the bind format of a column is its own value format, bound under
// the SAP type code (SapBindFieldInformation), in row-wise buffers that the SAP function object
// fills directly (SapBindBuffer): per row one 4-byte slot per column that holds the value's
// length and serves as its indicator, then the columns' data in their formats' widths.
#pragma once

#include <cstdint>

#include "common/DatabaseIo/BindBuffer.h"
#include "common/DatabaseIo/BindFieldInformation.h"

class SapBindFieldInformation : public BindFieldInformation {
 public:
  explicit SapBindFieldInformation(ValueFormatConversionEnvironment* environment)
      : BindFieldInformation(environment) {}
  int32_t getAlignment() const override { return 1; }
  // A copy of the column format's value format, the SAP type code and the format's bytes.
  void getBindFormatForColumn(ColumnFormat& columnFormat, ValueFormat*& bindFormat,
                              int32_t& typeCode, int32_t& length);
  // The SAP wording of the binding and truncation messages (2836, 2831, 2830, 2829).
  int32_t mapMessageNumber(int32_t number) const override;

 protected:
  // The bind format keeps its SAP encoding.
  void adjustBindFormatEncoding(ValueFormat&, const ValueFormat&) override {}
  bool findBindFormatBySpecificScheme(const ValueFormat&, ColumnFormat&, int32_t&,
                                      int32_t&) override;
  void mapColumnFormat(const ValueFormat&, ColumnFormat& columnFormat, ValueFormat*& bindFormat,
                       int32_t& typeCode, int32_t& length) override {
    getBindFormatForColumn(columnFormat, bindFormat, typeCode, length);
  }
  // SAP statements always describe their columns.
  void mapFieldFormat(const ValueFormat&, ValueFormat*&, int32_t&, int32_t&) override;
};

class SapBindBuffer : public RowWiseBindBuffer {
 public:
  bool sharesLengthsWithIndicators() const override { return true; }
  bool hasLobValues() const { return true; }
  // SAP columns have no large objects: an internal error.
  bool getLargeObjectLocation(int32_t, int32_t, void*&, int32_t&) override;
};

// The generic message numbers with their SAP wording (2833, 2037, 2112, 2835); others unchanged.
int32_t sap_message_number(int32_t number);
