// The native data attributes.
#include "engine/conversions/vhnumfmt.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/SystemCallHelper.h"

// Fills a record with fixed codes for how numbers are held here, asking the host only for the byte
// order and dcgetflt for the two floating-point forms. dcgetflt has no return after its error
// call, so that call must not come back.
int dcgetflt(int dataType) {
  if (dataType == 10) return 1;
  if (dataType == 11) return 2;
  reportInternalError("DCGETFLT", 1);
}

void vh_default_number_format(NumberFormatRecord* record) {
  record->characterSet = 1;
  record->separateSignForm = 1;
  record->embeddedSignForm = 1;
  record->packedSignForm = 2;
  record->unsignedSignForm = 0;
  record->editedSignForm = 1;
  record->signConvention = 1;
  record->further[0] = 2;
  record->further[1] = 3;
  record->further[2] = 1;
  record->byteOrder = get_host_byte_order();
  record->floatFormsGiven = 1;
  // The two forms are set only because floatFormsGiven says so.
  record->singleFloatForm = dcgetflt(10);
  record->doubleFloatForm = dcgetflt(11);
  record->trailing[0] = 2;
  record->trailing[1] = 1;
  record->trailing[2] = 0;
}
