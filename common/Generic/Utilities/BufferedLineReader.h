// Reads a text stream line by line through one fixed buffer and hands out each line in place.
// Lines end at any run of CR and LF; line-end characters and empty lines are never returned; a
// line longer than the buffer comes back in pieces of at most the buffer size.
#pragma once

#include <cstdint>
#include <string>

class StreamSystemObject;

class BufferedLineReader {
 public:
  explicit BufferedLineReader(int bufferSize);
  // Frees the buffer; an owned stream is closed and deleted.
  ~BufferedLineReader();
  BufferedLineReader(const BufferedLineReader&) = delete;
  BufferedLineReader& operator=(const BufferedLineReader&) = delete;

  // Starts reading the stream and finds its first line.
  void attach(StreamSystemObject* stream, bool owns);
  bool hasLine() const { return valid_ > 0; }
  void getLine(const char*& line, uint32_t& length) const {
    line = position_;
    length = lineLength_;
  }
  void getLineAsString(std::string& line) const { line.assign(position_, lineLength_); }
  void nextLine();
  bool isAtEnd() const { return atEnd_; }
  // The stream's error when it was not open or a read failed.
  void getError(std::string& text, int& code) const {
    text = errorText_;
    code = errorCode_;
  }

 private:
  // Moves the valid bytes to the buffer start and reads behind them; false when the read failed.
  bool fill();
  void recordStreamError();
  // Skips CR and LF, refilling while the valid bytes run out.
  void skipLineEnds();
  // From scanned bytes on: true when a line end was found (lineLength_ set either way).
  bool findLineEnd(uint32_t scanned);
  // Finds the current line's end, reading more while the line still fits in the buffer.
  void completeLine();

  char* buffer_;
  int size_;
  char* position_;
  uint32_t lineLength_ = 0;
  int valid_ = 0;
  StreamSystemObject* stream_ = nullptr;
  bool owns_ = false;
  bool atEnd_ = false;
  std::string errorText_;
  int errorCode_ = 0;
};
