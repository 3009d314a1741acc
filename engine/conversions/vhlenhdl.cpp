// Length handling of a derived field's text; see vhlenhdl.h.
#include "engine/conversions/vhlenhdl.h"

#include "engine/conversions/vhcvstat.h"
#include "engine/definitions/ProcessingDescriptor.h"

namespace {

// Narrows a converted text to the part without blanks by moving a pointer and a length over the
// caller's bytes, so the result lives only as long as the value it points into. Both text routines
// share the trailing-blank scan, and the predicate recognises their descriptors by routine
// address.
constexpr unsigned char kBlank = ' ';

int32_t withoutTrailingBlanks(const unsigned char* value, int32_t length) {
  while (length > 0 && value[length - 1] == kBlank) --length;
  return length;
}

}  // namespace

int vh_compressed_text(const unsigned char* value, int32_t length, void*, ValueResultFormat*,
                       unsigned char*, int32_t, const unsigned char** out, int32_t* outLength) {
  // For "  AB " with length 5, first stops at 2 and the trailing scan leaves length 2.
  int32_t first = 0;
  while (first < length && value[first] == kBlank) ++first;
  *out = value + first;
  *outLength = withoutTrailingBlanks(value + first, length - first);
  return kConversionSuccess;
}

int vh_truncated_text(const unsigned char* value, int32_t length, void*, ValueResultFormat*,
                      unsigned char*, int32_t, const unsigned char** out, int32_t* outLength) {
  *out = value;
  *outLength = withoutTrailingBlanks(value, length);
  return kConversionSuccess;
}

bool vh_is_length_handled_text(const ProcessingDescriptor* value) {
  return value != nullptr && value->kind == kDescTextRoutine &&
         (value->routine == reinterpret_cast<void*>(&vh_compressed_text) ||
          value->routine == reinterpret_cast<void*>(&vh_truncated_text));
}
