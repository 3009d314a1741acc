// Report templates; see ReportTemplates.h.
#include "engine/reports/ReportTemplates.h"

#include "engine/reports/TReport.h"
#include "engine/reports/vhrptset.h"
#include "engine/sort/vhrat.h"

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
  return new TRATSelectIterator(table, static_cast<SelectionBlock*>(conditions()));
}

TManipulationTemplate* report_template_build(ReportDefinition* definition,
                                             ProcessingContext* side, int32_t* widestLine) {
  return new TReportTemplate(vhrptset_build(definition, side, widestLine));
}

TRATIterator* report_template_iterator(TManipulationTemplate* reportTemplate, TRAT* table) {
  return reportTemplate->iterator(table);
}

TLineSet* report_template_process(TManipulationTemplate* reportTemplate, TRATIterator* iterator,
                                  int32_t* moreLines) {
  TLineSet* pages = nullptr;
  if (!iterator->atEnd()) pages = reportTemplate->process(iterator);
  if (iterator->atEnd()) {
    *moreLines = 0;
    delete iterator;
  } else {
    *moreLines = 1;
  }
  return pages;
}

TLineSet* report_template_finish(TManipulationTemplate* reportTemplate) {
  return reportTemplate->finish();
}
