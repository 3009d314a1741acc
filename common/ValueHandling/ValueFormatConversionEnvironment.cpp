// The conversion environment of a run.
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"

#include "common/ValueHandling/TimeStamp.h"

// Holds the run's time stamp as a private clone. The setter clones before it deletes, so passing
// the stamp already held here works as well.
ValueFormatConversionEnvironmentImp::~ValueFormatConversionEnvironmentImp() { delete timeStamp_; }

void ValueFormatConversionEnvironmentImp::setTimeStamp(const TimeStamp& timeStamp) {
  TimeStamp* copy = static_cast<TimeStamp*>(timeStamp.clone());
  if (copy != timeStamp_) delete timeStamp_;
  timeStamp_ = copy;
}

ValueFormatConversionEnvironment* newValueFormatConversionEnvironment() {
  return new ValueFormatConversionEnvironmentImp();
}
