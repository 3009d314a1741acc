// Report templates; see ReportTemplates.h.
#include "engine/reports/ReportTemplates.h"

TReport::~TReport() = default;
TManipulationTemplate::~TManipulationTemplate() = default;
TReporting::~TReporting() { delete report_; }
TGrouping::~TGrouping() = default;
TReportTemplate::~TReportTemplate() = default;
TGroupsReportTemplate::~TGroupsReportTemplate() = default;
