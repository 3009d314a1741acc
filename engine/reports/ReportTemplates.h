// Report templates: what the output procedure of a report target drives. A template owns the
// report it feeds; per buffer of records the procedure gets an iterator over the buffer's record
// address table, asks the template to process it into finished pages and writes their lines, and
// after the last buffer asks the template to finish.
//
// Made by the output set-up for a target with a report; deleted once, through the template's
// virtual destructor, with the output's run.
#pragma once

#include <cstdint>

class TLineSet;
class TRAT;
class TRATIterator;
class TReport;
struct ReportDefinition;

class TManipulationTemplate {
 public:
  TManipulationTemplate() = default;
  TManipulationTemplate(const TManipulationTemplate&) = delete;
  TManipulationTemplate& operator=(const TManipulationTemplate&) = delete;
  virtual ~TManipulationTemplate();
  // The pages the report still holds after the last line, or null.
  virtual TLineSet* finish() = 0;
  // Adds the iterator's lines until the report finishes a page (or the iterator's end): the pages
  // finished, or null.
  virtual TLineSet* process(TRATIterator* iterator) = 0;
  // A new iterator over the table (a plain one: every record is a detail line).
  virtual TRATIterator* iterator(TRAT* table);
};

// The reporting part: owns the report.
class TReporting {
 public:
  explicit TReporting(TReport* report) : report_(report) {}
  TReporting(const TReporting&) = delete;
  TReporting& operator=(const TReporting&) = delete;
  virtual ~TReporting();
  TReport* report() const { return report_; }

 private:
  TReport* report_;
};

// The template of a report without groups.
class TReportTemplate : public TManipulationTemplate, public TReporting {
 public:
  explicit TReportTemplate(TReport* report) : TReporting(report) {}
  ~TReportTemplate() override;
  TLineSet* finish() override;
  TLineSet* process(TRATIterator* iterator) override;
};

// The grouping part: the group condition tree of the report's groups (not owned); none when the
// run's output selection has already chosen each record's group.
class TGrouping {
 public:
  explicit TGrouping(void* conditions) : conditions_(conditions) {}
  TGrouping(const TGrouping&) = delete;
  TGrouping& operator=(const TGrouping&) = delete;
  virtual ~TGrouping();
  void* conditions() const { return conditions_; }

 private:
  void* conditions_;
};

// The template of a report whose records are grouped: only the records the group conditions
// select are detail lines, each with its group number.
class TGroupsReportTemplate : public TManipulationTemplate, public TReporting, public TGrouping {
 public:
  TGroupsReportTemplate(TReport* report, void* conditions)
      : TReporting(report), TGrouping(conditions) {}
  ~TGroupsReportTemplate() override;
  TLineSet* finish() override;
  TLineSet* process(TRATIterator* iterator) override;
  // A select iterator over the table with the group conditions.
  TRATIterator* iterator(TRAT* table) override;
};

struct LineCursor;

// What an output's record-level information keeps of its report (general area).
struct ReportHolder {
  TManipulationTemplate* reportTemplate;
  TLineSet* pages = nullptr;       // finished pages whose lines wait for room in the buffer
  LineCursor* cursor = nullptr;    // the next of those lines
  // A fixed or variable target: its lines are first made records behind a 2-byte length in a
  // staging area, which the target's own record procedure then writes (null for stream targets).
  struct ReportStaging* staging = nullptr;
  // The target's reformat, which makes the detail lines of a report without columns (or none).
  struct OutputReformatPlan* detailPlan = nullptr;
  // A stream target's line end (general area or the target's own terminator).
  const char* lineEnd = nullptr;
  int32_t lineEndLength = 0;
};

// The template of a target's report (checked before the run) with what the target gives it
// (vhrptset.h). A target whose selection groups have reformat lists of their own gets the groups
// template: the run's output selection gives each record its group, in the table's selection.
TManipulationTemplate* report_template_build(ReportDefinition* definition,
                                             const struct ReportSetUpInputs* inputs = nullptr);

// The template's iterator over a table.
TRATIterator* report_template_iterator(TManipulationTemplate* reportTemplate, TRAT* table);

// Processes the iterator's lines while the report-activity flag is set: the pages finished, or
// null. When the iterator is used up, *moreLines becomes 0 and the iterator is deleted; else 1.
TLineSet* report_template_process(TManipulationTemplate* reportTemplate, TRATIterator* iterator,
                                  int32_t* moreLines);

// Finishes the report while the report-activity flag is set: its last pages, or null (a report
// that never had a detail line writes nothing).
TLineSet* report_template_finish(TManipulationTemplate* reportTemplate);
