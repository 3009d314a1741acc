// Report templates of the outputs that have a report: the template owns the report it feeds.
// Made by the record-processing set-up for an output with a report; deleted once, through the
// template's virtual destructor, when the run context is torn down.
#pragma once

class TReport {
 public:
  TReport() = default;
  TReport(const TReport&) = delete;
  TReport& operator=(const TReport&) = delete;
  virtual ~TReport();
};

class TManipulationTemplate {
 public:
  TManipulationTemplate() = default;
  TManipulationTemplate(const TManipulationTemplate&) = delete;
  TManipulationTemplate& operator=(const TManipulationTemplate&) = delete;
  virtual ~TManipulationTemplate();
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

// The grouping part: the group condition tree (not owned).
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

// The template of a report with a format only.
class TReportTemplate : public TManipulationTemplate, public TReporting {
 public:
  explicit TReportTemplate(TReport* report) : TReporting(report) {}
  ~TReportTemplate() override;
};

// The template of a report with grouping and a format.
class TGroupsReportTemplate : public TManipulationTemplate, public TReporting, public TGrouping {
 public:
  TGroupsReportTemplate(TReport* report, void* conditions)
      : TReporting(report), TGrouping(conditions) {}
  ~TGroupsReportTemplate() override;
};

// What an output's record-level information keeps of its report (general area).
struct ReportHolder {
  TManipulationTemplate* reportTemplate;
};
