// The engine-side fields of a statement's records, in column order once completed from the
// statement's column list: field n stands for column n. In the record each field's value is
// followed directly by its null indicator, fields in layout order without gaps.
#pragma once

#include <cstdint>
#include <vector>

#include "common/DatabaseIo/FieldInformation.h"

class ColumnDefaultExtractFormatController;
class ColumnList;

class RecordLayout {
 public:
  RecordLayout() = default;
  // Copies the fields and clones the controller.
  RecordLayout(const RecordLayout& other);
  RecordLayout& operator=(const RecordLayout& other);
  virtual ~RecordLayout();

  virtual int32_t getNumberOfFields() const { return static_cast<int32_t>(fields_.size()); }
  // Appends a copy.
  void addField(const FieldInformation& field) { fields_.push_back(field); }
  // Field n, from 1 to the count.
  const FieldInformation& getField(int32_t n) const { return fields_[n - 1]; }
  FieldInformation& getField(int32_t n) { return fields_[n - 1]; }
  // Takes ownership of the controller, deleting a different one held before.
  void setDefaultExtractFormatController(ColumnDefaultExtractFormatController* controller);

  // The byte offset of field n: -1 for n outside 1 to the count; a field before it that is not
  // of fixed length throws RuntimeExceptionWithStatus.
  int32_t getFieldOffset(int32_t n) const;
  // Completes field i with column i (a layout without fields gets one per column); a field count
  // that differs from the column count throws RuntimeExceptionWithStatus.
  void completeWithColumnList(const ColumnList& columns);
  // Sets the flags of the character fields' Unicode encodings (UTF-8; UTF-16 with byte order;
  // UTF-32 with byte order), never clearing one; true when this call set one.
  bool findUnicodeEncodings(bool& usesUtf8, bool& usesUtf16, bool& usesUtf32) const;

 private:
  std::vector<FieldInformation> fields_;
  ColumnDefaultExtractFormatController* controller_ = nullptr;  // owned
};
