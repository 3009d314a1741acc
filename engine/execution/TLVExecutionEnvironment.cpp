// The execution environment of an invocation; see TLVExecutionEnvironment.h.
#include "engine/execution/TLVExecutionEnvironment.h"

#include "common/Generic/System/WildcardExecutionEnvironment.h"
#include "common/ValueHandling/TimeStamp.h"
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhlocale.h"
#include "engine/conversions/vhedate.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/XMLExecutionEnvironmentImp.h"
#include "engine/tasks/vhrundate.h"

TLVExecutionEnvironment::TLVExecutionEnvironment() {
  const RunDate* date = vh_get_run_date();
  // The run date's month is passed on plus one, so a stored 0 reaches the time stamp as month 1.
  timeStamp_ =
      newTimeStamp(date->year, date->month + 1, date->day, date->hour, date->minute, date->second);
  // The pointer is copied once, so the invocation's Unicode services must exist before the first
  // request for this environment; vhpiini makes them before it asks.
  unicodeUtility_ = static_cast<ICUUtility*>(vhctx()->icuUtility);
  centuryWindow_ = vhdtops_get_century_window();
  localeConventions_ = vhlocale_conventions();
  conversion_ = newValueFormatConversionEnvironment();
  conversion_->setTimeStamp(*timeStamp_);
  conversion_->setICUUtility(unicodeUtility_);
  // The XML environment gets this object while it is still being built. Its getters call back
  // here, so the conversion environment, century window and locale conventions are set first.
  xml_ = new XMLExecutionEnvironmentImp(this);
  wildcard_ = WildcardExecutionEnvironment::create();
}

TLVExecutionEnvironment::~TLVExecutionEnvironment() {
  delete timeStamp_;
  delete wildcard_;
  delete conversion_;
  delete xml_;
}

TLVExecutionEnvironment* runcontext_get_execution_environment() {
  RunContext* run = vhctx()->runContext;
  if (run == nullptr) return nullptr;
  if (run->executionEnvironment == nullptr) run->executionEnvironment = new TLVExecutionEnvironment();
  return run->executionEnvironment;
}

void endExecutionEnvironment() {
  RunContext* run = vhctx()->runContext;
  if (run == nullptr) return;
  delete run->executionEnvironment;
  // With the pointer nulled, the next runcontext_get_execution_environment builds a new
  // environment, which reads the run date and century window again.
  run->executionEnvironment = nullptr;
}
