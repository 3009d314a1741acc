// The value format in which a database column is extracted as text: the column's description
// designates its format into this creator, which takes a numeric-string designation only and
// answers with a variable character format in the extraction's encoding, long enough for the
// column's digits in that encoding's code units (half a byte a digit in UTF-8, LOCAL and ASCII,
// one in UTF-16, two in UTF-32). Any other designation, or another encoding, is refused: no
// format is made.
#pragma once

#include <cstdint>

#include "common/ValueHandling/RefusingValueFormatDesignator.h"

class ValueFormat;

// What the database layer knows of a column: the description of its format for an encoding and
// a scale, which designates itself into a designator.
class ColumnDescription {
 public:
  virtual ~ColumnDescription() = default;
  // The column's format description; null when it has none.
  virtual const ValueFormat* formatDescription(EncodingEnum encoding, int32_t scale) const = 0;
};

class DefaultColumnExtractionFormatCreator : public RefusingValueFormatDesignator {
 public:
  DefaultColumnExtractionFormatCreator() = default;
  ~DefaultColumnExtractionFormatCreator() override;
  DefaultColumnExtractionFormatCreator(const DefaultColumnExtractionFormatCreator&) = delete;
  DefaultColumnExtractionFormatCreator& operator=(const DefaultColumnExtractionFormatCreator&) =
      delete;

  void setEncoding(EncodingEnum encoding) { encoding_ = encoding; }
  // The format made (not a copy), or null.
  const ValueFormat* madeFormat() const { return format_; }
  // Whether a designation was refused.
  bool refused() const { return refused_; }

  void designateNumericString(std::uint32_t length, EncodingEnum encoding) override;
  // A large object is refused (and its object deleted); so is every other designation.
  void designateLob(std::uint32_t, std::uint32_t, LOBObject*) override;

 private:
  void refuse() override { refused_ = true; }

  EncodingEnum encoding_ = kEncodingDefaultAscii;  // the extraction encoding
  ValueFormat* format_ = nullptr;                  // owned
  bool refused_ = false;
};

// Stores the encoding and lets the column's format description for it designate itself into the
// creator; a column without a description is a broken invariant.
void vhcolumnformat_designate(DefaultColumnExtractionFormatCreator* creator,
                              const ColumnDescription* column, EncodingEnum encoding,
                              int32_t scale);
// A copy of the format made, owned by the caller; null when the designation was refused. None
// made otherwise is a broken invariant.
ValueFormat* vhcolumnformat_get(const DefaultColumnExtractionFormatCreator* creator);
