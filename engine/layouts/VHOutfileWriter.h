// A SimpleWriter that writes text into an engine output file through a buffer: the description
// file of a dynamic layout is written with it. Lines are gathered in the buffer and go out a
// whole buffer at a time (a buffer filled exactly goes out at once); close writes the rest.
#pragma once

#include <cstdint>
#include <string>

#include "engine/functions/SimpleWriter.h"

struct EngineFile;
struct FileDefinition;

class VHOutfileWriter : public SimpleWriter {
 public:
  // The buffer (of capacity bytes, the engine's allocation unit by default) is allocated now.
  explicit VHOutfileWriter(FileDefinition* definition, int64_t capacity = 65536);
  ~VHOutfileWriter() override;
  VHOutfileWriter(const VHOutfileWriter&) = delete;
  VHOutfileWriter& operator=(const VHOutfileWriter&) = delete;

  // Opens the definition's file for writing.
  void open() override;
  // Writes the buffered bytes and closes the file.
  void close() override;
  // Writes the bytes to the file at once, not through the buffer.
  void write(const char* bytes, int32_t length) override;
  // Appends the text and "\n" to the buffer.
  void writeLine(const std::string& text) override;

  int64_t position() const { return position_; }

 private:
  // Appends through the buffer: whole buffers go out as they fill.
  void append(const char* bytes, int64_t length);

  FileDefinition* definition_;   // not owned
  EngineFile* file_ = nullptr;   // null until opened
  char* buffer_;                 // owned, from the invocation's general area
  int64_t capacity_;
  int64_t position_ = 0;
};

// Opens the output file of the definition: a file that does not exist yet is made new, an
// existing one is opened for writing (appended to when the definition appends). Failures raise.
void vhoutfile_open(FileDefinition* definition, EngineFile** file);
// One write at the file's next position, waited for and checked (a full device asks the
// operator; failures raise).
void vhoutfile_write(EngineFile* file, const char* bytes, int64_t length);
