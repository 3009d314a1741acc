// The outputs' report templates end with the run context, each once.
#include <gtest/gtest.h>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhrptrel.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/reports/ReportTemplates.h"
#include "engine/reports/TReport.h"
#include "engine/tasks/vhrpini.h"

namespace {

// A report that counts its deletions.
class CountedReport : public TReport {
 public:
  explicit CountedReport(int* deleted) : deleted_(deleted) {}
  ~CountedReport() override { ++*deleted_; }

 private:
  int* deleted_;
};

using ReportReleaseTest = InvocationTest;

TEST_F(ReportReleaseTest, WithoutARecordProcessingControlNothingIsDeleted) {
  vhctx()->recordProcessing = nullptr;
  vhrpini_release_reports();  // neither a crash nor a message
  SUCCEED();
}

TEST_F(ReportReleaseTest, EveryTemplateIsDeletedOnceAndOutputsWithoutOneArePassedOver) {
  int deleted = 0;
  ReportHolder plain{new TReportTemplate(new CountedReport(&deleted))};
  ReportHolder groups{new TGroupsReportTemplate(new CountedReport(&deleted), nullptr)};
  ReportHolder empty{nullptr};
  RecLevelProcInfo withPlain{};
  withPlain.reportHolder = &plain;
  RecLevelProcInfo withGroups{};
  withGroups.reportHolder = &groups;
  RecLevelProcInfo withEmptyHolder{};
  withEmptyHolder.reportHolder = &empty;
  RecLevelProcInfo withoutReport{};
  // A worker's copy shares the master's holder: the template is still deleted once.
  RecLevelProcInfo workerCopy = withGroups;
  RecLevelProcInfo* entries[] = {&withPlain, nullptr,     &withoutReport,
                                 &withEmptyHolder, &withGroups, &workerCopy};
  RecordProcessingControl control{};
  control.outputLevelInfo = entries;
  control.outputCount = 6;
  vhctx()->recordProcessing = &control;
  vhrpini_release_reports();
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(plain.reportTemplate, nullptr);
  EXPECT_EQ(groups.reportTemplate, nullptr);
  vhrpini_release_reports();
  EXPECT_EQ(deleted, 2);
  vhctx()->recordProcessing = nullptr;
}

}  // namespace
