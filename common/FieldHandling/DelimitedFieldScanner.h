// The per-file finder of the fields of delimited records: the separator (a string, or runs of
// blank and tab), the enclosing character pairs, and room for the separator offsets of one record.
// A file's delimited-record descriptor defines it once; workers scan with copies of it. A scan
// records the separator offsets of one record (and, with enclosing characters, how each field is
// enclosed), at most the capacity of them; more separators are not an error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/FieldHandling/EnclosedFieldScanner.h"
#include "common/FieldHandling/FieldSeparatorScanner.h"
#include "common/Generic/Utilities/EncodingEnum.h"

class ObjectCollector;

class DelimitedFieldScanner {
 public:
  DelimitedFieldScanner() = default;
  // A copy for another reader: the definition, the enclosing pairs and room for as many
  // separators, none found yet. A scanner neither defined nor defined without separators has no
  // separator search to copy: an internal error.
  DelimitedFieldScanner(const DelimitedFieldScanner& other);
  DelimitedFieldScanner& operator=(const DelimitedFieldScanner&) = delete;

  // No separators: the record is one field.
  void defineWithoutSeparators();
  // Separator kind 0 (runs of the two blank characters) or 1 (the separator string); blanks holds
  // blankCount characters of the encoding's width, blank first, then tab. An unknown kind, an
  // empty separator string or an encoding without a width is an internal error.
  void define(int32_t kind, EncodingEnum encoding, const char* separator, uint32_t length,
              const char* blanks, int32_t blankCount);
  // One enclosing pair, each one character of the encoding's width; a later pair with the same
  // opening character replaces the earlier one.
  void addEnclosingCharacters(const char* opening, const char* closing);
  // Room for the separators one record may have (at most 65535: more is an internal error).
  void setFieldCapacity(int32_t n);

  // Finds the separators of the record [start, end): their offsets from start, ascending, at
  // most the capacity of them (none with a capacity of 0). With enclosing characters each
  // field's enclosure is analysed first and a separator inside an enclosure is not one; that
  // needs a capacity of at least 1.
  void scan(const char* start, const char* end);
  // The last scan's separator offsets and their count, the enclosure analyses (one per field,
  // enclosing characters only) and the number of fields located: min(count + 1, capacity).
  const uint32_t* separatorOffsets() const { return offsets_.data(); }
  int32_t separatorCount() const { return count_; }
  const EnclosureAnalysis* enclosureAnalyses() const { return analyses_.data(); }
  int32_t locatedFields() const { return count_ + 1 < capacity_ ? count_ + 1 : capacity_; }
  int32_t searchMethod() const { return method_; }
  const FieldSeparatorScanner& separatorScanner() const { return finder_; }
  // The enclosure analysis of single fields, none without enclosing characters.
  const EnclosedFieldScanner* enclosedScanner() const { return enclosed_.get(); }

  // The last scan's results: offsets, count, the enclosure analyses and the located fields.
  void getScanResults(const uint32_t** offsets, int32_t* count, const EnclosureAnalysis** analyses,
                      int32_t* located) const {
    *offsets = offsets_.data();
    *count = count_;
    *analyses = analyses_.data();
    *located = locatedFields();
  }
  // False without separators; else the kind, the separator bytes and length, the two blank
  // characters and the width.
  bool getDefinition(int32_t* kind, const char** separator, uint32_t* length, const char** blank,
                     const char** tab, int32_t* width) const;
  // False without enclosing characters; else the form (0 tables, 1 a list), width and pairs.
  bool getEnclosingDefinition(
      int32_t* listForm, int32_t* width,
      const std::vector<std::pair<std::string, std::string>>** pairs) const;
  const FieldSeparatorScanner* getSingleByteSearch() const {
    return finder_.getSingleByteSearch();
  }

  // The search method of a definition: 0 one separator byte, 1 a separator string of one-byte
  // characters (skip table), 2 the separator scanner. A kind other than 0 and 1 is an internal
  // error.
  static int32_t searchMethodFor(int32_t kind, int32_t width, uint32_t length);
  // The skip table of a separator string of one-byte characters: how far the search window may
  // move when its last byte is b. Only for width 1 and a separator of two bytes or more (an
  // internal error otherwise).
  static void buildSkipTable(const char* separator, uint32_t length, int32_t width,
                             uint32_t table[256]);

  bool defined() const { return defined_; }
  int32_t separatorKind() const { return kind_; }
  const std::string& getSeparator() const { return separator_; }
  int32_t width() const { return width_; }
  const std::string& blank() const { return blank_; }
  const std::string& tab() const { return tab_; }
  const std::vector<std::pair<std::string, std::string>>& enclosingPairs() const { return pairs_; }
  int32_t fieldCapacity() const { return capacity_; }

 private:
  bool defined_ = false;
  int32_t kind_ = 2;  // 2: nothing defined
  std::string separator_;
  int32_t width_ = 0;
  std::string blank_;
  std::string tab_;
  std::vector<std::pair<std::string, std::string>> pairs_;
  int32_t capacity_ = 0;
  std::vector<uint32_t> offsets_;
  // The search: 0 one separator byte, 1 a separator string by skip table, 2 the separator
  // scanner, 3 the separator scanner with enclosure analysis.
  int32_t method_ = 2;
  FieldSeparatorScanner finder_;
  bool finderMade_ = false;  // set by define and defineWithoutSeparators
  // The enclosure analysis, made with the first enclosing pair; a copy of the scanner gets its own.
  class EnclosedPart {
   public:
    EnclosedPart() = default;
    EnclosedPart(const EnclosedPart& other) : scanner_(copyOf(other)) {}
    EnclosedPart& operator=(const EnclosedPart& other) {
      if (this != &other) scanner_ = copyOf(other);
      return *this;
    }
    EnclosedFieldScanner* get() const { return scanner_.get(); }
    EnclosedFieldScanner& make(int32_t width) {
      if (!scanner_) scanner_ = std::make_unique<EnclosedFieldScanner>(width);
      return *scanner_;
    }

   private:
    static std::unique_ptr<EnclosedFieldScanner> copyOf(const EnclosedPart& other) {
      return other.scanner_ ? std::make_unique<EnclosedFieldScanner>(*other.scanner_) : nullptr;
    }
    std::unique_ptr<EnclosedFieldScanner> scanner_;
  };
  EnclosedPart enclosed_;
  uint32_t skip_[256] = {};
  std::vector<EnclosureAnalysis> analyses_;
  int32_t count_ = 0;
};

// Scanners kept in an object collector, which owns them.
DelimitedFieldScanner* newDelimitedFieldScanner(int32_t kind, EncodingEnum encoding,
                                                const char* separator, uint32_t length,
                                                const char* blanks, int32_t blankCount,
                                                ObjectCollector* collector);
DelimitedFieldScanner* newDefaultDelimitedFieldScanner(ObjectCollector* collector);
// A copy for a worker; a null scanner is an internal error.
DelimitedFieldScanner* copyDelimitedFieldScanner(const DelimitedFieldScanner* scanner,
                                                 ObjectCollector* collector);
void releaseDelimitedFieldScanner(DelimitedFieldScanner* scanner, ObjectCollector* collector);
void addScannerEnclosingCharacters(DelimitedFieldScanner* scanner, const char* opening,
                                   const char* closing);
void setScannerFieldCapacity(DelimitedFieldScanner* scanner, int32_t n);
