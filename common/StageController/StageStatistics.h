// The figures a stage exposes after the run. The engine reads them through the controller to
// correct its per-target statistics: a write stage sets the rows its statement rejected and
// their bytes (the statement's third count) after its commit.
#pragma once

#include <cstdint>

// The engine's view of a stage's figures.
class HalvornEngineStatistics {
 public:
  virtual ~HalvornEngineStatistics() = default;
  virtual int32_t getFirstRecordCount() const = 0;
  virtual int32_t getSecondRecordCount() const = 0;
  // Rows the target rejected.
  virtual int64_t getRecordsRejected() const = 0;
  // Bytes of the rejected rows.
  virtual int64_t getThirdRecordCount() const = 0;
};

class StageStatistics : public HalvornEngineStatistics {
 public:
  StageStatistics() = default;
  StageStatistics(int64_t recordsRejected, int64_t thirdRecordCount)
      : recordsRejected_(recordsRejected), thirdRecordCount_(thirdRecordCount) {}
  StageStatistics(const StageStatistics&) = default;
  StageStatistics& operator=(const StageStatistics&) = default;

  int32_t getFirstRecordCount() const override { return firstRecordCount_; }
  int32_t getSecondRecordCount() const override { return secondRecordCount_; }
  int64_t getRecordsRejected() const override { return recordsRejected_; }
  int64_t getThirdRecordCount() const override { return thirdRecordCount_; }
  void setRecordsRejected(int64_t count) { recordsRejected_ = count; }
  void setThirdRecordCount(int64_t count) { thirdRecordCount_ = count; }

 private:
  int32_t firstRecordCount_ = 0;   // no stage sets it
  int32_t secondRecordCount_ = 0;  // no stage sets it
  int64_t recordsRejected_ = 0;
  int64_t thirdRecordCount_ = 0;
};
