// The page model of a report: the report that receives its detail lines one by one, its
// control-break sections, the pages it fills and the units of lines placed together. The report
// answers each line with the pages it finished (each exactly page-length lines: headers, details,
// footers, blank lines), which the output writes as records.
//
// A page never holds more than its page length: what does not fit goes to the next page, a unit
// longer than a fresh page is placed over as many pages as it takes, and the page header and
// footer are left off a page that has no room for them (the checks before a run refuse the
// reports that would need it, message 672).
#pragma once

#include <cstdint>

#include "engine/reports/TAggregate.h"
#include "engine/reports/TFormat.h"
#include "engine/reports/TLine.h"

class TReport;
class TPage;

// A line with the format it is printed through (none: the line itself).
class TLinesUnit {
 public:
  TLinesUnit(TLine* line, TFormat* format) : line_(line), format_(format) {}
  TLinesUnit(const TLinesUnit&) = delete;
  TLinesUnit& operator=(const TLinesUnit&) = delete;
  virtual ~TLinesUnit() = default;
  int32_t lineCount() const;
  TFormatIterator* iterator() const;

 private:
  TLine* line_;      // not owned
  TFormat* format_;  // not owned; may be null
};

// Units placed together, in order.
class TMultipleLinesTemplate : public TCollection<TLinesUnit> {
 public:
  TMultipleLinesTemplate() : TCollection<TLinesUnit>(4, 4) {}
  int32_t lineCount() const;
  // Moves the other template's units behind this one's and deletes it; answers this (or the
  // other when this is null).
  static TMultipleLinesTemplate* join(TMultipleLinesTemplate* into, TMultipleLinesTemplate* other);
};

// A template of one unit, or null when the format or the line is null.
TMultipleLinesTemplate* vhreport_lines_template(TAllFormat* format, TLine* line);

// What opens and closes with lines: the report (title, trailer), a section (header, footer) and
// a page (header, footer).
class TReportEntity {
 public:
  TReportEntity(TAggregateList* aggregates, TAllFormat* closing, TAllFormat* opening,
                TReport* owner, bool owns)
      : aggregates_(aggregates), closing_(closing), opening_(opening), owner_(owner), owns_(owns) {}
  TReportEntity(const TReportEntity&) = delete;
  TReportEntity& operator=(const TReportEntity&) = delete;
  virtual ~TReportEntity();
  virtual TMultipleLinesTemplate* closingLines(TLine* line) = 0;
  virtual TMultipleLinesTemplate* openingLines() = 0;
  TAggregateList* aggregates() const { return aggregates_; }
  TAllFormat* closing() const { return closing_; }
  TAllFormat* opening() const { return opening_; }
  TLine* firstLine() const { return firstLine_; }
  // Keeps a copy of the line (none for a null line) as the entity's first line.
  void setFirstLine(const TLine* line);

 protected:
  TAggregateList* aggregates_;  // owned unless a page's
  TAllFormat* closing_;         // owned unless a page's; may be null
  TAllFormat* opening_;         // owned unless a page's; may be null
  TLine* firstLine_ = nullptr;  // owned copy
  TReport* owner_;              // not owned
  bool owns_;
};

// The settings every page of a report shares, and the page numbers.
struct TPageSettings {
  TAllFormat* columnHeadings;  // may be null
  int32_t footerAtBottom;
  int32_t pageLength;
  int32_t nextPageNumber;
  int32_t columnHeadingsOn;    // column headings on pages after the first
};

class TPageTemplate;

class TPage : public TLineSet, public TReportEntity {
 public:
  // A page of the template's formats and aggregates (shared), with the line as its first line.
  TPage(TPageTemplate* pageTemplate, TLine* line, int32_t pageNumber);
  TMultipleLinesTemplate* closingLines(TLine* line) override;
  TMultipleLinesTemplate* openingLines() override;

  int32_t freeLines() const { return pageLength_ - count(); }
  int32_t usableLines() const;
  // Places the iterator's lines: 1 when a new page is needed (no room, or a page throw).
  int place(TFormatIterator* iterator);
  // Places units from *next on (moving it past each placed unit); 1 when one does not fit (*next
  // stays on it) or ended in a page throw.
  int placeUnits(TMultipleLinesTemplate* units, int32_t* next);
  // Places every unit of the template, or nothing (1) when they do not fit.
  int placeAll(TMultipleLinesTemplate* units);
  void insertHeader();
  // Adds the header, the footer and the blank lines that make the page page-length lines.
  void close();
  void appendLine(TLine* line);

  int32_t open = 1;
  int32_t hasBody = 0;
  int32_t headerIndex = 0;
  int32_t columnHeadingsOn;
  int32_t pageNumber;

 private:
  const TPageSettings* settings_;  // the template's
  int32_t pageLength_;
  int32_t headerPrinted_ = 0;
  int32_t headerCount_;
  int32_t footerCount_;
  int32_t columnHeadingsCount_;
  TBlankLine blank_;
};

// What every page of a report shares: the page header and footer, the page aggregates, the
// column headings and the page settings; it makes the pages and numbers them. Its own opening
// and closing lines are never asked for (the pages have them): an internal error.
class TPageTemplate : public TReportEntity {
 public:
  // Takes over the formats and the aggregate list, and the settings' column headings.
  TPageTemplate(TReport* owner, TAggregateList* aggregates, TAllFormat* header,
                TAllFormat* footer, const TPageSettings& settings)
      : TReportEntity(aggregates, footer, header, owner, true), settings(settings) {}
  ~TPageTemplate() override { delete settings.columnHeadings; }
  TMultipleLinesTemplate* closingLines(TLine* line) override;
  TMultipleLinesTemplate* openingLines() override;
  // The next page, with the line as its first line and the next page number.
  TPage* newPage(TLine* line);
  TReport* owner() const { return owner_; }

  TPageSettings settings;
};

// The value of a section's break field and whether it changed.
class TSectionBreak {
 public:
  // The field's bytes at offset; with a value step, the value evaluated for each line instead.
  TSectionBreak(int32_t offset, int32_t length, const ReportLineStep* value = nullptr)
      : offset_(offset), length_(length) {
    if (value != nullptr) {
      value_ = *value;
      evaluated_ = 1;
    }
  }
  // 1 when the line's value differs from the previous line's (or no line was seen, or the line
  // is null: the end of the report); keeps the line's value.
  int check(const TLine* line);

 private:
  int32_t offset_;
  int32_t length_;
  ReportLineStep value_{};
  int32_t evaluated_ = 0;
  TLiteral previous_{nullptr};
  int32_t seen_ = 0;
};

class TSection : public TReportEntity {
 public:
  TSection(TReport* owner, TAggregateList* aggregates, TAllFormat* header, TAllFormat* footer,
           int32_t offset, int32_t length, int32_t repeated, const ReportLineStep* value = nullptr)
      : TReportEntity(aggregates, footer, header, owner, true), break_(offset, length, value),
        repeated_(repeated) {}
  TMultipleLinesTemplate* closingLines(TLine* line) override;
  TMultipleLinesTemplate* openingLines() override;
  int checkBreak(const TLine* line) { return break_.check(line); }
  bool repeated() const { return repeated_ != 0; }

 private:
  TSectionBreak break_;
  int32_t repeated_;
};

// The control-break sections of a report, the outermost first.
class TSections : public TCollection<TSection> {
 public:
  explicit TSections(int32_t count) : TCollection<TSection>(count, 0) {}
  // Appends a section (owned), noting the first whose header is repeated on new pages.
  void addSection(TSection* section);
  // Runs every section's break check (each keeps the line's value); breakLevel becomes the
  // first section that broke, or -1.
  void checkBreaks(const TLine* line);

  int32_t breakLevel = -1;
  int32_t repeatActive = 0;
  int32_t hasRepeatedHeaders = 0;
  int32_t firstRepeated = -1;
};

// How a detail line is printed: through its format (none: the line itself), or not at all.
class TDetailFilter {
 public:
  // Takes over the format; mode 1 prints detail lines, 0 does not.
  TDetailFilter(TAllFormat* format, int32_t mode) : format_(format), mode_(mode) {}
  TDetailFilter(const TDetailFilter&) = delete;
  TDetailFilter& operator=(const TDetailFilter&) = delete;
  ~TDetailFilter() { delete format_; }
  // The line's unit (none when detail lines are not printed); noFormat stands in for a filter
  // without a format.
  TLinesUnit* unitFor(TLine* line, TFormat* noFormat) const;
  TAllFormat* format() const { return format_; }
  int32_t mode() const { return mode_; }

 private:
  TAllFormat* format_;  // owned; may be null
  int32_t mode_;
};

// What the report set-up hands the report.
struct TReportParts {
  TAllFormat* title;
  TAllFormat* trailer;
  TAggregateList* trailerAggregates;
  int32_t trailerOnNewPage;
  TAllFormat* pageHeader;
  TAllFormat* pageFooter;
  TAggregateList* pageAggregates;
  TPageSettings page;
  int32_t pageStart;
  TAllFormat* detail;          // null: the record itself
  int32_t detailPrinted;       // 0 with NODETAIL
  TAllFormat* columnHeadings;
  int32_t sectionCount;
  struct Section {
    TAllFormat* header;
    TAllFormat* footer;
    TAggregateList* aggregates;
    int32_t offset;  // the break field's bytes in the record
    int32_t length;
    const ReportLineStep* value;  // or its value evaluated per line (copied), else null
    int32_t repeated;  // the header is repeated on new pages
  } *sections;
};

class TReport : public TReportEntity {
 public:
  // Takes over every format and aggregate list of the parts (not the sections array).
  explicit TReport(const TReportParts& parts);
  // A report of no lines at all.
  TReport() : TReport(TReportParts{}) {}
  ~TReport() override;
  TMultipleLinesTemplate* closingLines(TLine* line) override;
  TMultipleLinesTemplate* openingLines() override;

  // Takes the line (owned from here on); answers the pages finished, or null.
  TLineSet* addLine(TLine* line);
  // The last pages, or null (no detail line was ever added: no output at all).
  TLineSet* finish();
  TLine* lastLine() const { return lastLine_; }

 private:
  void start(TLine* line);
  void process(TLine* line);
  void printSingle(TMultipleLinesTemplate* units, TLine* line);
  // Places the detail line of a line without a break when it fits the page; false when it takes
  // the road of units (no room, or a format with skips).
  bool placeDetail(TLine* line);
  // Takes the line into the aggregates of the sections, the page and the report.
  void accumulate(TLine* line);
  // Places the units from the first on, starting a new page each time one does not fit or ends
  // in a page throw; fresh: the page was just started.
  void placeOverPages(TMultipleLinesTemplate* units, TLine* line, bool fresh);
  void newPage(TLine* line, int repeat);
  TMultipleLinesTemplate* repeatedHeaders();
  void finishPage();

  TPageTemplate pageTemplate_;
  TDetailFilter detailFilter_;
  TNoFormat noFormat_;
  TPage* page_ = nullptr;
  TLineSet* finished_ = nullptr;
  TSections sections_;
  int32_t trailerOnNewPage_;
  TLine* lastLine_ = nullptr;
  bool started_ = false;
};
