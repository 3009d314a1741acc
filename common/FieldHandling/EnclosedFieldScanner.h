// Whether a field of a delimited record is enclosed (begins, after optional blanks, with an
// opening character) and where its enclosure ends. A closing character inside the enclosed text
// is written twice; such doubled characters do not end the enclosure.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The result of analysing one field.
struct EnclosureAnalysis {
  int32_t enclosed;         // 1: the field begins with an opening character
  const char* opening;      // the opening character in the record
  int32_t openingOffset;    // from the field start
  const char* closing;      // the pair's closing character
  int32_t open;             // 1 while the enclosure runs to the end of the range
  int32_t closingOffset;    // of the closing character that ends it, else the range's end
  int32_t width;
  int32_t doubled;          // doubled closing characters inside the enclosure
};

class EnclosedFieldScanner {
 public:
  EnclosedFieldScanner() = default;

  // The blank characters (blank, tab) and whether blanks in front of an opening character are
  // skipped: only when the separator is not made of blanks itself.
  void setBlanks(const std::string& separator, const std::string* blanks, int32_t width);
  // One pair of width bytes each; a later pair with the same opening character replaces it.
  void addPair(const char* opening, const char* closing, int32_t width);
  // Analyses the field that begins at p (the range ends at end).
  void analyseField(const char* p, const char* end, EnclosureAnalysis* analysis) const;

  bool hasPairs() const { return !pairs_.empty(); }
  int32_t width() const { return width_; }
  const std::vector<std::pair<std::string, std::string>>& pairs() const { return pairs_; }

 private:
  bool isBlank(const char* p) const;

  int32_t width_ = 1;
  std::vector<std::pair<std::string, std::string>> pairs_;  // in the order they were added
  unsigned char opening_[256] = {};  // width 1: 1 for an opening byte
  char closingOf_[256] = {};         // width 1: the closing byte of each opening byte
  bool skipBlanks_ = false;
  std::string blank_;
  std::string tab_;
};

struct ValueExtractionInformation;
struct ValueSlice;

// The content of an enclosed field (information's enclosure analysis describes it) with each
// doubled closing character made single: in place when there is none, else copied into work.
// Answers 0, or 1 when work is too small (its length then says what is needed).
int decodeEnclosedField(const unsigned char* field, uint32_t length,
                        const ValueExtractionInformation& information, ValueSlice& work,
                        ValueSlice& value);
// value enclosed in opening and closing (width bytes each), each closing character inside it
// doubled, written into work; the information's enclosure analysis (when there is one) is
// rewritten to describe the new text. Answers 0, or 1 when work is too small (its length is then
// raised by what is needed).
int encodeEnclosedField(const unsigned char* value, uint32_t length, const char* opening,
                        const char* closing, int32_t width, ValueSlice& work, ValueSlice& encoded,
                        ValueExtractionInformation& information);
