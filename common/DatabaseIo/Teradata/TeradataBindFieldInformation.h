// The exchange format of one Teradata column: its bind value format, the Teradata type code it
// is bound as and its bind length. Dates, times and timestamps travel as fixed-length text
// (a date as "YYYY-MM-DD"); text columns travel in the local encoding, or, when the statement's
// client encoding is not "Default ASCII", as variable-length text in that encoding, three bytes
// per character at most and never more than 64000 bytes.
#pragma once

#include <cstdint>

#include "common/DatabaseIo/BindFieldInformation.h"

class TeradataBindFieldInformation : public BindFieldInformation {
 public:
  explicit TeradataBindFieldInformation(ValueFormatConversionEnvironment* environment)
      : BindFieldInformation(environment) {}

  // The statement's client character encoding (an EncodingEnum id).
  void setClientEncoding(int32_t encoding) { clientEncoding_ = encoding; }
  int32_t getClientEncoding() const { return clientEncoding_; }
  int32_t getAlignment() const override { return 1; }

  // The bind format of a described column: a copy of its value format, adjusted as above.
  void getBindFormatForColumn(ColumnFormat& columnFormat, ValueFormat*& bindFormat,
                              int32_t& typeCode, int32_t& length);

 protected:
  // The base's adjustment would undo the client encoding: the formats chosen here stay.
  void adjustBindFormatEncoding(ValueFormat&, const ValueFormat&) override {}
  // Teradata binds only described columns: the other schemes are internal errors.
  bool findBindFormatBySpecificScheme(const ValueFormat&, ColumnFormat&, int32_t&,
                                      int32_t&) override;
  void mapColumnFormat(const ValueFormat&, ColumnFormat& columnFormat, ValueFormat*& bindFormat,
                       int32_t& typeCode, int32_t& length) override {
    getBindFormatForColumn(columnFormat, bindFormat, typeCode, length);
  }
  void mapFieldFormat(const ValueFormat&, ValueFormat*&, int32_t&, int32_t&) override;

 private:
  int32_t clientEncoding_ = 9;  // Default ASCII
};
