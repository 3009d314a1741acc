// Checked calls of a Teradata load object.
#include "common/DatabaseIo/Teradata/TeradataTTUWriteStatementWithExceptions.h"

#include "common/DatabaseIo/Teradata/TeradataCLIEnvironmentWithExceptions.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"

using CLI = TeradataCLIEnvironmentWithExceptions;

namespace {
// Forwards each operation to the owned load object and turns its status result into an exception
// where needed. Every forwarding method first fetches the pointer through object, which reports a
// missing load object, and most then pass the returned status to check. The order in which the
// operations may be called is not enforced here; it is up to the caller.
const char kTeradataTTUWriteStatementWithExceptionsSource[] =
    "HalvornEngine/implementation/DatabaseIo/Teradata/TeradataTTUWriteStatementWithExceptions";

// Takes over the status: checkStatus throws for an error, and what it returns otherwise is deleted
// here, so callers must not use the status again.
void check(StatusMessage* status) { delete CLI::checkStatus(status); }
}  // namespace

// Ends the object through its own release call instead of delete; a null pointer is accepted here,
// unlike in the operations.
TeradataTTUWriteStatementWithExceptions::~TeradataTTUWriteStatementWithExceptions() {
  if (load_ != nullptr) load_->release();
}

// The number goes into the internal error and differs for each calling method, so it tells which
// operation was tried without a load object. A new method needs a number of its own.
TeradataLoadObject* TeradataTTUWriteStatementWithExceptions::object(int line) const {
  if (load_ == nullptr) reportInternalError(kTeradataTTUWriteStatementWithExceptionsSource, line);
  return load_;
}

void TeradataTTUWriteStatementWithExceptions::beginTable(const std::string& database,
                                                         const std::string& table,
                                                         bool qualified) {
  check(object(27)->beginTable(database, table, qualified ? 1u : 0u));
}

void TeradataTTUWriteStatementWithExceptions::startLoad(uint32_t encoding,
                                                        std::vector<StatusMessage>& messages) {
  check(object(32)->startLoad(encoding, messages));
}

void TeradataTTUWriteStatementWithExceptions::prepareSession(bool exporting) {
  check(object(36)->prepareSession(exporting));
}

void TeradataTTUWriteStatementWithExceptions::setUtilityText(const std::string& text) {
  check(object(40)->setUtilityText(text));
}

void TeradataTTUWriteStatementWithExceptions::setColumns(
    const std::vector<TeradataColumnDescription>& columns) {
  check(object(45)->setColumns(columns));
}

void TeradataTTUWriteStatementWithExceptions::setColumnLists(
    const std::vector<std::string>& keyColumns, const std::vector<std::string>& updateColumns,
    const std::vector<std::string>& thirdColumns) {
  check(object(51)->setColumnLists(keyColumns, updateColumns, thirdColumns));
}

void TeradataTTUWriteStatementWithExceptions::enableSequenceColumn() {
  check(object(55)->enableSequenceColumn());
}

// Does not go through check: any returned status counts as a broken program here, whatever its
// severity, so it never surfaces as an ExceptionWithStatus.
void TeradataTTUWriteStatementWithExceptions::setEndOfTaskCommit(bool flag) {
  if (object(59)->setEndOfTaskCommit(flag) != nullptr)
    reportInternalError(kTeradataTTUWriteStatementWithExceptionsSource, 59);
}

void TeradataTTUWriteStatementWithExceptions::sendRows(const unsigned char* rows,
                                                       uint32_t bytes) {
  check(object(64)->sendRows(rows, bytes));
}

// Only the returned status is checked. The messages placed in error and information are not looked
// at and do not cause an exception by themselves, so the caller has to examine them together with
// succeeded.
void TeradataTTUWriteStatementWithExceptions::endLoad(bool failed, bool& succeeded,
                                                      bool& nothingApplied, uint64_t& errorRows,
                                                      StatusMessage*& error,
                                                      StatusMessage*& information) {
  check(object(71)->endLoad(failed, succeeded, nothingApplied, errorRows, error, information));
}
