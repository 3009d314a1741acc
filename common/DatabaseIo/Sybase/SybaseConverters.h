// The converters of the Sybase bind layer. Numbers and money are written through the client's
// own conversion (cs_convert of the connection's context) from their text: a field is first
// turned into a plain numeric text by an inner converter (none when it is that text, or when
// a field with "." as decimal point holds one), then the client makes the 35-byte NUMERIC or the 8- or 4-byte MONEY value. A failed client conversion
// answers 258 with the value zeroed. Dates read as client texts are normalised ("Jan  1 1900
// 1:05PM" -> "Jan 01 1900 01:05:00.000PM") before the inner converter makes the field value.
//
// Each converter belongs to one statement and keeps its buffers: no allocation per value.
#pragma once

#include <cstdint>
#include <vector>

#include "common/DatabaseIo/Sybase/SybaseDiagnostics.h"
#include "common/DatabaseIo/Sybase/SybaseServiceWrapper.h"
#include "common/ValueHandling/ValueFormatConverter.h"

class SybaseDatabaseConnection;

class EditedNumericToSybaseNumericConverter : public ValueFormatConverter {
 public:
  // Takes the inner converter over (may be null).
  EditedNumericToSybaseNumericConverter(ValueFormatConverter* inner, int32_t precision,
                                        int32_t scale, SybaseDatabaseConnection* connection);
  // The client objects alone (for callers without a connection object).
  EditedNumericToSybaseNumericConverter(ValueFormatConverter* inner, int32_t precision,
                                        int32_t scale, void* context,
                                        SybaseServiceWrapper* wrapper);
  ~EditedNumericToSybaseNumericConverter() override;

  bool getOutputLength(uint32_t, uint32_t& outputLength) override {
    outputLength = 35;
    return true;
  }
  ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                           uint32_t& targetLength) override;
  // The field's texts have "." as decimal point: one that is a plain number (blanks, then an
  // optional "-", digits and optionally "." and digits) goes to the client as it is, without
  // the inner converter.
  void passPlainTexts() { plainTexts_ = true; }

 private:
  bool plainTexts_ = false;
  char text_[40];
  uint32_t textSize_ = 40;
  ValueFormatConverter* inner_;  // owned, may be null
  SybaseDataFormat sourceFormat_;
  SybaseDataFormat targetFormat_;
  int32_t clearCount_;
  void* context_;
  SybaseServiceWrapper* wrapper_;
  SybaseDiagnostics diagnostics_;
};

class EditedNumericToSybaseMoneyConverter : public ValueFormatConverter {
 public:
  EditedNumericToSybaseMoneyConverter(bool small, ValueFormatConverter* inner,
                                      SybaseDatabaseConnection* connection);
  EditedNumericToSybaseMoneyConverter(bool small, ValueFormatConverter* inner, void* context,
                                      SybaseServiceWrapper* wrapper);
  ~EditedNumericToSybaseMoneyConverter() override;

  bool getOutputLength(uint32_t, uint32_t& outputLength) override {
    outputLength = small_ ? 4 : 8;
    return true;
  }
  ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                           uint32_t& targetLength) override;
  // As the numeric converter's.
  void passPlainTexts() { plainTexts_ = true; }

 private:
  bool plainTexts_ = false;
  bool small_;
  char text_[21];
  uint32_t textSize_ = 21;
  ValueFormatConverter* inner_;  // owned, may be null
  SybaseDataFormat sourceFormat_;
  SybaseDataFormat targetFormat_;
  void* context_;
  SybaseServiceWrapper* wrapper_;
  SybaseDiagnostics diagnostics_;
};

class SybaseCharDateToVarnholtDateConverter : public ValueFormatConverter {
 public:
  // Takes the inner converter (bind format to field format) over.
  explicit SybaseCharDateToVarnholtDateConverter(ValueFormatConverter* inner) : inner_(inner) {}
  ~SybaseCharDateToVarnholtDateConverter() override;

  bool getOutputLength(uint32_t inputLength, uint32_t& outputLength) override {
    outputLength = inputLength;
    return true;
  }
  ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                           uint32_t& targetLength) override;
  // The normalised text of a client date text (exposed for its tests).
  static void normalize(const char* text, uint32_t length, std::vector<char>& out);

 private:
  ValueFormatConverter* inner_;  // owned
  std::vector<char> copy_;       // reused per value
};
