// The report data-type family's common part; see vhdtype.h.
#include "engine/reports/vhdtype.h"

#include <cstring>

#include "engine/api/vhinterrat.h"
#include "engine/api/vhmaxlen.h"

namespace {

// Case numbers of the unsupported operations.
constexpr int kCaseAdd = 106;
constexpr int kCaseSetZero = 121;
constexpr int kCaseSetOne = 136;
constexpr int kCaseCompare = 153;
constexpr int kCaseDivide = 168;

}  // namespace

// The name must be a terminated string, as its length is measured here. Because this never
// returns, the unsupported operations below need no return value.
void vhdtype_stop(const char* sourceName, int caseNumber) {
  report_internal_error_at(nullptr, 0, sourceName, static_cast<int32_t>(std::strlen(sourceName)),
                           caseNumber);
}

// An engine result such as 2 becomes 0, so callers cannot tell an unexpected result from equal
// values.
int vhdtype_normalise_compare(int result) { return result == -1 || result == 1 ? result : 0; }

// Stays in force for a type that adds neither a range nor a set. In the others their override
// wins, because this base is inherited virtually and shared.
bool TLengthValidator::isValidLength(int32_t) const { return false; }

// Both ends are included: a range of 1 to 32767 accepts 1 and 32767 and refuses 0.
bool TLengthRange::isValidLength(int32_t length) const {
  return minimum <= length && length <= maximum;
}

bool TLengthSet::isValidLength(int32_t length) const {
  for (int32_t i = 0; i < count; ++i) {
    if (lengths[i] == length) return true;
  }
  return false;
}

int TDataType::add(TValueBytes&, const TValueBytes&) const { vhdtype_stop("vhdtype", kCaseAdd); }
TValueBytes& TDataType::setZero(TValueBytes&) const { vhdtype_stop("vhdtype", kCaseSetZero); }
TValueBytes& TDataType::setOne(TValueBytes&) const { vhdtype_stop("vhdtype", kCaseSetOne); }
int TDataType::compare(const TValueBytes&, const TValueBytes&) const {
  vhdtype_stop("vhdtype", kCaseCompare);
}
bool TDataType::divide(TValueBytes&, const TValue&) const {
  vhdtype_stop("vhdtype", kCaseDivide);
}

TEmbeddedSignDecimal::TEmbeddedSignDecimal(uint32_t kind, uint32_t lengthHint)
    : TDecimal(kind, lengthHint), TLengthRange(1, vhgmaxln_type3()) {}

TSeparateSignDecimal::TSeparateSignDecimal(uint32_t kind, uint32_t lengthHint)
    : TDecimal(kind, lengthHint), TLengthRange(2, vhgmaxln_type2()) {}

TInteger::TInteger(uint32_t kind, uint32_t lengthHint)
    : TDataType(kind, lengthHint), TLengthRange(1, 0x7fff) {}

// The length test keeps a negative length from turning into a huge size_t in memset.
TValueBytes& TInteger::setZero(TValueBytes& value) const {
  if (value.length() > 0) std::memset(value.data(), 0, static_cast<size_t>(value.length()));
  return value;
}

TValueBytes& TFloat::setZero(TValueBytes& value) const {
  if (value.length() > 0) std::memset(value.data(), 0, static_cast<size_t>(value.length()));
  return value;
}
