// Where the next separator of a delimited record is: a separator string (found code unit by code
// unit), or a run of the two blank characters (blank and tab), or none at all (the record is one
// field). Characters are code units of the file's encoding, width bytes each.
#pragma once

#include <cstdint>
#include <string>

#include "common/Generic/Utilities/EncodingEnum.h"

class FieldSeparatorScanner {
 public:
  // No separator: every search answers the end.
  FieldSeparatorScanner();
  // Kind 1: the separator string; kind 0: runs of the blank characters (blanks: blank then tab,
  // width bytes each). An empty separator, an encoding without a width or another kind is an
  // internal error.
  FieldSeparatorScanner(int32_t kind, EncodingEnum encoding, const char* separator,
                        uint32_t length, const std::string* blanks);

  // The next separator at or after from, or end when there is none.
  const char* findSeparator(const char* from, const char* end) const;

  // The separator positions of the record [start, end): their offsets from start, ascending, at
  // most capacity of them; answers how many were written.
  int32_t locateFields(const char* start, const char* end, uint32_t* offsets,
                       int32_t capacity) const;

  const std::string& getSeparator() const { return separator_; }
  uint32_t separatorLength() const { return static_cast<uint32_t>(separator_.size()); }
  int32_t mode() const { return mode_; }
  int32_t width() const { return width_; }
  // The scanner itself when its search needs only the byte table (modes 0 and 2), else none.
  const FieldSeparatorScanner* getSingleByteSearch() const {
    return mode_ == 0 || mode_ == 2 ? this : nullptr;
  }
  bool marks(unsigned char byte) const { return table_[byte] != 0; }

 private:
  bool isBlank(const char* p) const;

  unsigned char table_[256];
  int32_t kind_;
  int32_t mode_;  // 0 one byte, 1 a string, 2 blank runs of width 1, 3 wider blanks, 4 none
  std::string separator_;
  int32_t width_;
  std::string blank_;
  std::string tab_;
};
