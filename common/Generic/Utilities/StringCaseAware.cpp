// Comparisons of StringCaseAware values; mixing rules is a caller's broken invariant.
#include "common/Generic/Utilities/StringCaseAware.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"

// Orders and compares strings under the case rule they carry, after checking that both sides share
// it, since mixed rules would give no consistent order.
bool StringCaseAware::lessThan(const StringCaseAware& a, const StringCaseAware& b) {
  if (a.caseSensitive_ != b.caseSensitive_) reportInternalError("StringCaseAware", __LINE__);
  if (a.caseSensitive_) return a.value_ < b.value_;
  return StringHelper::compareIgnoringCase(a.value_, b.value_) < 0;
}

bool StringCaseAware::equals(const StringCaseAware& a, const StringCaseAware& b) {
  // Once the rules are known to agree, testing one side is enough to reject a case-sensitive pair.
  if (a.caseSensitive_ != b.caseSensitive_ || a.caseSensitive_)
    reportInternalError("StringCaseAware", __LINE__);
  return StringHelper::compareIgnoringCase(a.value_, b.value_) == 0;
}
