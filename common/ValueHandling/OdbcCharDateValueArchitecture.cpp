// The ODBC text patterns.
#include "common/ValueHandling/OdbcCharDateValueArchitecture.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ProcessLocale.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

namespace {

// Shared by the date and timestamp forms, so that both spell the date part alike.
void addDate(DatePattern* p) {
  p->addYear(false);
  p->addLiteral("-");
  p->addMonth(false, false);
  p->addLiteral("-");
  p->addDay(false, false);
}

// No literal is added for the decimal point: the digit count goes to the seconds element.
void addTime(DatePattern* p, std::int32_t fractionDigits) {
  p->addHour(false, false);
  p->addLiteral(":");
  p->addMinute(false);
  p->addLiteral(":");
  p->addSecond(false, fractionDigits);
}

}  // namespace

// Pattern, form and fraction digits have to change together, because designateInto judges by the
// two numbers and does not look at the pattern.
void OdbcCharDateValueArchitecture::setTimestampForm(std::int32_t fractionDigits) {
  auto* pattern = new DatePattern();
  addDate(pattern);
  pattern->addLiteral(" ");
  addTime(pattern, fractionDigits);
  replacePattern(pattern);
  form_ = 3;
  fractionDigits_ = fractionDigits;
  // Conventions set earlier are kept; those of the process only fill the gap.
  if (!conventions_) conventions_ = getProcessNumericConventions();
}

void OdbcCharDateValueArchitecture::setDateForm() {
  auto* pattern = new DatePattern();
  addDate(pattern);
  replacePattern(pattern);
  form_ = 1;
  // Clears the digits a former time or timestamp form may have left.
  fractionDigits_ = 0;
  if (!conventions_) conventions_ = getProcessNumericConventions();
}

void OdbcCharDateValueArchitecture::setTimeForm(std::int32_t fractionDigits) {
  auto* pattern = new DatePattern();
  addTime(pattern, fractionDigits);
  replacePattern(pattern);
  form_ = 2;
  fractionDigits_ = fractionDigits;
  if (!conventions_) conventions_ = getProcessNumericConventions();
}

void OdbcCharDateValueArchitecture::designateInto(ValueFormatDesignator& designator,
                                                  const ValueFormat&) const {
  // After setTimestampForm(0) this branch designates; after setTimestampForm(6) the call runs down
  // to the internal error, as it does for form 0, when no form was set. The date form needs no
  // look at the fraction digits, since setDateForm zeroes them.
  if (form_ == 3 && fractionDigits_ == 0) {
    designator.designateODBCTimestamp(0);
  } else if (form_ == 1) {
    designator.designateODBCDate();
  } else if (form_ == 2 && fractionDigits_ == 0) {
    designator.designateODBCTime();
  } else {
    reportInternalError("OdbcCharDateValueArchitecture", 88);
  }
}
