// Source and target mix checks: records supplied or fetched one at a time by the caller cannot
// share a task with any other source or target.
#include "engine/records/vhvmix.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/vhsrctyp.h"

namespace {

// Decides whether a source or target may join a list, and checks signed digit strings. The two
// list checks raise on a kind with more than one bit, take the verdict from the list's combined
// types and report a refusal only when asked to; the answer is the same either way.
bool singleKind(int kind) { return kind >= 0 && (kind & (kind - 1)) == 0; }

}  // namespace

int vh_source_mix_passes(int kind, int types) {
  // An empty list takes any single kind, even 4; after that kind 2 may join types 3, but kind 4 is
  // refused, and so is any kind when the list has bit 4.
  return types == 0 || (kind != 4 && (types & 4) == 0) ? 1 : 0;
}

int vh_target_mix_passes(int kind, int types) {
  return types == 0 || (kind != 4 && types != 4) ? 1 : 0;
}

int vhvmixip(int kind, const InputList* inputs, int report) {
  if (!singleKind(kind)) reportInternalError("VHVMIXIP", 1);
  if (vh_source_mix_passes(kind, vhgtityp_all(inputs)) != 0) return 1;
  if (report != 0) vhperr(254, 32, nullptr, 0);
  return 0;
}

int vhvmixop(int kind, const OutputList* outputs, int report) {
  if (!singleKind(kind)) reportInternalError("VHVMIXOP", 1);
  if (vh_target_mix_passes(kind, vhgtotyp_all(outputs)) != 0) return 1;
  if (report != 0) vhperr(265, 32, nullptr, 0);
  return 0;
}

int vhsign_class(char c, char* sign) {
  if (c == '+' || c == '-') {
    *sign = c;
    return 1;
  }
  *sign = c;
  return 0;
}

int vhsigned_digits_valid(char* sign, const char* digits, int32_t length) {
  if (*sign != ' ' && *sign != '+' && *sign != '-') return 0;
  for (int32_t i = 0; i < length; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return 0;
  }
  // Reached only when all digits have passed, so a refused value keeps its blank sign.
  if (*sign == ' ') *sign = '+';
  return 1;
}
