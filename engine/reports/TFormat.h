// Report formats: what turns a line (a detail record, or the line a header or footer is printed
// for) into the lines that are printed. A format is a list of units: a printed line (made by its
// steps, vhrptlin.h), a blank line, a page throw or skipped lines. An iterator walks a format's
// units for one line; the pages ask it for the state of the next unit and place the lines.
//
// Formats are built once per report (vhrptset) and live until the report is deleted; iterators
// are made per unit of lines and deleted by whoever asked for them.
#pragma once

#include <cstdint>

#include "engine/reports/TLine.h"
#include "engine/reports/vhrptlin.h"

// Unit kinds.
constexpr int32_t kUnitLine = 0;
constexpr int32_t kUnitPageThrow = 1;
constexpr int32_t kUnitSkip = 2;

// Iterator states: the next unit is a line, a page throw, skipped lines; or the end.
constexpr int32_t kIteratorLine = 0;
constexpr int32_t kIteratorPageThrow = 1;
constexpr int32_t kIteratorSkip = 2;
constexpr int32_t kIteratorEnd = 3;

// One unit of a format.
class TFormatUnit {
 public:
  TFormatUnit() = default;
  TFormatUnit(const TFormatUnit&) = delete;
  TFormatUnit& operator=(const TFormatUnit&) = delete;
  virtual ~TFormatUnit() = default;
  // The printed line for the line and page number (owned by the caller); null by default.
  virtual TLine* line(TLine* source, int32_t pageNumber);
  virtual int32_t kind() const = 0;
};

// A printed line: one item per step, each at least as wide as its step's width.
class TLineFormat : public TFormatUnit {
 public:
  // steps (count entries) are owned: freed with the format.
  TLineFormat(ReportLineStep* steps, int32_t count) : steps_(steps), count_(count) {}
  ~TLineFormat() override;
  TLine* line(TLine* source, int32_t pageNumber) override;
  int32_t kind() const override { return kUnitLine; }
  int32_t columnCount() const { return count_; }
  const ReportLineStep* steps() const { return steps_; }

 private:
  ReportLineStep* steps_;
  int32_t count_;
};

struct OutputReformatPlan;

// A printed line that is the detail record as the target's reformat builds it: the plan's entry
// of the line's group (a group without a list of its own takes the target's). The record is built
// into a scratch area the format keeps and grows, then copied into the new line.
class TRecordLineFormat : public TFormatUnit {
 public:
  // The plan and evaluation list belong to the target; longest is the longest record it builds.
  TRecordLineFormat(OutputReformatPlan* plan, void* evaluationList, int32_t evaluationMode,
                    int32_t longest);
  ~TRecordLineFormat() override;
  TLine* line(TLine* source, int32_t pageNumber) override;
  int32_t kind() const override { return kUnitLine; }

 private:
  OutputReformatPlan* plan_;
  void* evaluationList_;
  int32_t evaluationMode_;
  char* scratch_;  // owned
  int64_t scratchSize_;
};

// A line of no bytes.
class TBlankLineFormat : public TLineFormat {
 public:
  TBlankLineFormat() : TLineFormat(nullptr, 0) {}
  TLine* line(TLine* source, int32_t pageNumber) override;
};

class TPageThrowFormat : public TFormatUnit {
 public:
  int32_t kind() const override { return kUnitPageThrow; }
};

class TSkipLinesFormat : public TFormatUnit {
 public:
  explicit TSkipLinesFormat(int32_t count) : count_(count) {}
  int32_t kind() const override { return kUnitSkip; }
  int32_t count() const { return count_; }

 private:
  int32_t count_;
};

// Walks the units of a format for one line.
class TFormatIterator {
 public:
  explicit TFormatIterator(TLine* line) : line_(line) {}
  TFormatIterator(const TFormatIterator&) = delete;
  TFormatIterator& operator=(const TFormatIterator&) = delete;
  virtual ~TFormatIterator() = default;
  // The next printed line (owned by the caller), and moves on; null at the end.
  virtual TLine* next(int32_t pageNumber) = 0;
  // The current unit (a page throw or skip), and moves on.
  virtual TFormatUnit* takeUnit() = 0;
  virtual int32_t state() const = 0;

 protected:
  TLine* line_;  // not owned
};

class TFormat {
 public:
  TFormat() = default;
  TFormat(const TFormat&) = delete;
  TFormat& operator=(const TFormat&) = delete;
  virtual ~TFormat() = default;
  virtual TFormatIterator* iterator(TLine* line) = 0;
  // The lines the format prints before its first page throw or skip.
  virtual int32_t lineCount(TLine* line) = 0;
};

class TSingleFormat : public TFormat {};

// No format: the line itself is printed.
class TNoFormat : public TSingleFormat {
 public:
  TFormatIterator* iterator(TLine* line) override;
  int32_t lineCount(TLine* line) override { return line != nullptr ? 1 : 0; }
};

class TNoFormatIterator : public TFormatIterator {
 public:
  using TFormatIterator::TFormatIterator;
  // A copy of the line the first time (null for a null line), null afterwards.
  TLine* next(int32_t pageNumber) override;
  // A broken invariant: a line has no units (source "vhnofrmt", 255).
  TFormatUnit* takeUnit() override;
  int32_t state() const override { return done_ ? kIteratorEnd : kIteratorLine; }

 private:
  bool done_ = false;
};

// Every unit of a list, in order.
class TAllFormat : public TSingleFormat, public TCollection<TFormatUnit> {
 public:
  TAllFormat() : TCollection<TFormatUnit>(4, 4) {}
  TFormatIterator* iterator(TLine* line) override;
  // The units before the first unit that is not a line.
  int32_t lineCount(TLine* line) override;
  // The whole format's lines with every skip counted, without page throws.
  int32_t printedLines() const;
  bool hasPageThrow() const;
};

class TAllFormatIterator : public TFormatIterator {
 public:
  TAllFormatIterator(TLine* line, TAllFormat* format) : TFormatIterator(line), format_(format) {}
  TLine* next(int32_t pageNumber) override;
  TFormatUnit* takeUnit() override;
  int32_t state() const override;

 private:
  TAllFormat* format_;  // not owned
  int32_t position_ = 0;
};
