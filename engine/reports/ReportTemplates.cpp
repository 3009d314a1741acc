// Report templates; see ReportTemplates.h.
#include "engine/reports/ReportTemplates.h"

#include "engine/reports/TReport.h"
#include "engine/sort/vhlayrpt.h"
#include "engine/sort/vhrat.h"

// Feeds records into a report and collects the pages it finishes. A caller gets an iterator for a
// table, passes it to report_template_process until no lines remain, and after the last table
// calls report_template_finish for the pages still held. The free functions wrap the virtual calls
// and keep the report-activity flag set while lines are formatted.
TManipulationTemplate::~TManipulationTemplate() = default;

TRATIterator* TManipulationTemplate::iterator(TRAT* table) { return new TRATIterator(table); }

TReporting::~TReporting() { delete report_; }

TReportTemplate::~TReportTemplate() = default;

TLineSet* TReportTemplate::finish() { return report()->finish(); }

TLineSet* TReportTemplate::process(TRATIterator* iterator) {
  TLineSet* pages = nullptr;
  while (!iterator->atEnd() && pages == nullptr) pages = report()->addLine(iterator->nextLine());
  return pages;
}

TGrouping::~TGrouping() = default;

TGroupsReportTemplate::~TGroupsReportTemplate() = default;

TLineSet* TGroupsReportTemplate::finish() { return report()->finish(); }

TLineSet* TGroupsReportTemplate::process(TRATIterator* iterator) {
  TLineSet* pages = nullptr;
  while (!iterator->atEnd() && pages == nullptr) pages = report()->addLine(iterator->nextLine());
  return pages;
}

TRATIterator* TGroupsReportTemplate::iterator(TRAT* table) {
  // The conditions are kept as an untyped pointer, so what the constructor was given must really
  // be a SelectionBlock.
  return new TRATSelectIterator(table, static_cast<SelectionBlock*>(conditions()));
}

TRATIterator* report_template_iterator(TManipulationTemplate* reportTemplate, TRAT* table) {
  return reportTemplate->iterator(table);
}

namespace {

// The report-activity flag while a template formats lines (cleared also when a message unwinds).
class ReportActivity {
 public:
  ReportActivity() { vhrs_report_active(1); }
  ~ReportActivity() { vhrs_report_active(0); }
  ReportActivity(const ReportActivity&) = delete;
  ReportActivity& operator=(const ReportActivity&) = delete;
};

}  // namespace

TLineSet* report_template_process(TManipulationTemplate* reportTemplate, TRATIterator* iterator,
                                  int32_t* moreLines) {
  TLineSet* pages = nullptr;
  if (!iterator->atEnd()) {
    ReportActivity active;
    pages = reportTemplate->process(iterator);
  }
  // With five lines and pages finished by the third, the first call sets 1; the next takes the
  // other two, sets 0 and deletes the iterator, which the caller must then no longer use.
  if (iterator->atEnd()) {
    *moreLines = 0;
    delete iterator;
  } else {
    *moreLines = 1;
  }
  return pages;
}

TLineSet* report_template_finish(TManipulationTemplate* reportTemplate) {
  ReportActivity active;
  return reportTemplate->finish();
}
