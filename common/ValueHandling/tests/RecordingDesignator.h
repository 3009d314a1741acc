// A designator that writes each call as text, for tests of what formats designate.
#pragma once

#include <string>

#include "common/Generic/System/LOBObject.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

// Turns each designate call into a short string, so that a test can compare what a format asked
// for with plain text. Every override hands its name, without the "designate" prefix, and its
// simple arguments to put, which builds the string in call. Only the latest call is kept, so a
// test must read call before it triggers the next one. Options, patterns and locale data are left
// out of the text.
class RecordingDesignator : public ValueFormatDesignator {
 public:
  // Empty until the first designate call, then replaced as a whole by each one.
  std::string call;
  ~RecordingDesignator() override {}

  void designateFixedChar(std::uint32_t l, EncodingEnum e) override { put("FixedChar", l, e); }
  void designateVariableChar(std::uint32_t l, EncodingEnum e) override {
    put("VariableChar", l, e);
  }
  void designateNumericString(std::uint32_t l, EncodingEnum e) override {
    put("NumericString", l, e);
  }
  void designateBinaryFloat(std::uint32_t l) override { put("BinaryFloat", l); }
  // Arguments appear in parameter order and bools as 1 or 0: length 4, signed, scale 0 and
  // precision 10 give "BinaryInteger(4,1,0,10)".
  void designateBinaryInteger(std::uint32_t l, bool s, std::int32_t scale,
                              std::int32_t precision) override {
    put("BinaryInteger", l, s, scale, precision);
  }
  void designateBigEndianBinaryInteger(std::uint32_t l, bool s) override {
    put("BigEndianBinaryInteger", l, s);
  }
  void designatePlainDecimalUnsigned(std::uint32_t l, EncodingEnum e) override {
    put("PlainDecimalUnsigned", l, e);
  }
  void designatePlainDecimalSeparateSign(std::uint32_t l, bool t, EncodingEnum e) override {
    put("PlainDecimalSeparateSign", l, t, e);
  }
  void designatePlainDecimalOverpunchedSign(std::uint32_t l, std::int32_t f, bool t,
                                            EncodingEnum e) override {
    put("PlainDecimalOverpunchedSign", l, f, t, e);
  }
  // The formatting options are not recorded, so two formats that differ only in them give the same
  // text. The two overrides below do the same.
  void designateEditedNumericWithDigits(const EditedNumericFormattingOptions&, std::uint32_t l,
                                        std::int32_t i, std::int32_t f, std::int32_t form,
                                        EncodingEnum e) override {
    put("EditedNumericWithDigits", l, i, f, form, e);
  }
  void designateFixedEditedNumeric(const EditedNumericFormattingOptions&, std::uint32_t l,
                                   std::int32_t form, EncodingEnum e) override {
    put("FixedEditedNumeric", l, form, e);
  }
  void designateVariableEditedNumeric(const EditedNumericFormattingOptions&, std::uint32_t l,
                                      EncodingEnum e) override {
    put("VariableEditedNumeric", l, e);
  }
  void designateVariableScientificNotation(std::uint32_t l, EncodingEnum e) override {
    put("VariableScientificNotation", l, e);
  }
  void designateFixedScientificNotation(std::uint32_t l, EncodingEnum e) override {
    put("FixedScientificNotation", l, e);
  }
  void designatePackedDecimal(std::uint32_t l, std::int32_t s) override {
    put("PackedDecimal", l, s);
  }
  void designateInternalEN(std::uint32_t l) override { put("InternalEN", l); }
  void designateOracleNumber() override { put("OracleNumber"); }
  void designateSybaseNumeric() override { put("SybaseNumeric"); }
  void designateSybaseMoney(bool s) override { put("SybaseMoney", s); }
  // Only the length and encoding are recorded; a comparison of call cannot notice a wrong pattern,
  // locale or string argument.
  void designateCharDate(const DateTimePattern&, std::uint32_t l, const LocaleConventions*,
                         const char*, EncodingEnum e) override {
    put("CharDate", l, e);
  }
  void designateODBCTimestamp(std::int32_t f) override { put("ODBCTimestamp", f); }
  void designateODBCDate() override { put("ODBCDate"); }
  void designateODBCTime() override { put("ODBCTime"); }
  void designateOracleDate(std::int32_t f) override { put("OracleDate", f); }
  void designateTeradataDate() override { put("TeradataDate"); }
  void designateBit(std::uint32_t l) override { put("Bit", l); }
  void designateByteSimulatedBit() override { put("ByteSimulatedBit"); }
  void designateDisplayableBit() override { put("DisplayableBit"); }
  void designateFixedRaw(std::uint32_t l) override { put("FixedRaw", l); }
  void designateVariableRaw(std::uint32_t l) override { put("VariableRaw", l); }
  void designateDisplayableHexRaw(std::uint32_t l) override { put("DisplayableHexRaw", l); }
  void designateDisplayableBase64Raw(std::uint32_t l) override {
    put("DisplayableBase64Raw", l);
  }
  // Takes ownership of o: it must come from new, and the caller must not use or delete it
  // afterwards. The text holds only whether an object was passed, as 1 or 0, and a null pointer is
  // fine for delete.
  void designateLob(std::uint32_t maxLength, std::uint32_t minLength, LOBObject* o) override {
    put("Lob", maxLength, minLength, o != nullptr);
    delete o;
  }

 private:
  // Accepts whatever static_cast can turn into long, which covers the integers, bools and
  // encodings passed above; an encoding therefore shows as its number. Pointers and structures
  // cannot be passed this way.
  template <class... A>
  void put(const char* name, A... args) {
    call = name;
    call += "(";
    // The comma fold below runs from left to right, once per argument, and first keeps the
    // separator away from the opening parenthesis. With no arguments the fold does nothing, so
    // designateOracleNumber gives "OracleNumber()".
    bool first = true;
    ((call += (first ? "" : ","), call += std::to_string(static_cast<long>(args)), first = false),
     ...);
    call += ")";
  }
};
