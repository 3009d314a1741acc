// Record-layout generators: a layout written as a description text that another task (or
// program) reads back. RecordLayoutTLVOptionsGenerator writes it as a statement of the task
// language ("/RECORDLAYOUT" or "/DELIMITEDRECORDLAYOUT" with the fields, their types and
// options), UTF-8 with a byte-order mark, one item per line, nested groups indented by four
// blanks a level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SimpleWriter;
struct FieldDefinition;

// The writer of a layout description.
class RecordLayoutMetadataGenerator {
 public:
  virtual ~RecordLayoutMetadataGenerator() = default;
  // Builds the description of the layout whose definition (a level-1 layout field followed by
  // its members, linked by nextLayoutField) is given.
  virtual void generate(const FieldDefinition* layout) = 0;
  // Writes the description through the writer.
  virtual void writeAll() = 0;
};

class RecordLayoutTLVOptionsGenerator : public RecordLayoutMetadataGenerator {
 public:
  // Takes ownership of the writer; the description encoding must be 0 (UTF-8).
  RecordLayoutTLVOptionsGenerator(SimpleWriter* writer, int32_t encoding);
  ~RecordLayoutTLVOptionsGenerator() override;
  RecordLayoutTLVOptionsGenerator(const RecordLayoutTLVOptionsGenerator&) = delete;
  RecordLayoutTLVOptionsGenerator& operator=(const RecordLayoutTLVOptionsGenerator&) = delete;

  void generate(const FieldDefinition* layout) override;
  void writeAll() override;
  // The lines built so far.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  void newLine();
  void append(const std::string& text) { lines_.back() += text; }
  // Writes the entry and its members; the entry that follows them.
  const FieldDefinition* writeItem(const FieldDefinition* entry, bool comma);
  void writeField(const FieldDefinition* field);

  SimpleWriter* writer_;            // owned
  std::vector<std::string> lines_;
  int32_t level_ = 0;               // nesting of the line being written
  int32_t baseLevel_ = 1;           // the layout's own level
};

// A field name as the task language reads it back: plain names as they are; others (names with
// blanks or other characters, numbers, the FILLER keyword) quoted with I"...", or L"..." when
// the name is not plain ASCII.
std::string vhlayoutgen_name(const std::string& name);
