// Char-date decoder set-up; see CharDateDecoderSetUp.h.
#include "common/ValueHandling/CharDateDecoderSetUp.h"

#include "common/ValueHandling/CharDateDecoderProducingNumericStrings.h"
#include "common/ValueHandling/DatePattern.h"
#include "common/ValueHandling/DateTimeEdit.h"
#include "common/ValueHandling/vhckdtre.h"

bool setUpCharDateDecoder(CharDateDecoderProducingNumericStrings& decoder,
                          const DatePattern& pattern, const LocaleConventions* conventions,
                          const char* centuryWindow) {
  DateMaskElement* list = pattern.makeDateMaskElements(decoder.getAllocator());
  // A pattern without elements is refused like an ambiguous one.
  if (list == nullptr || !vhckdtre(list, conventions)) return false;
  // Only the source side is used: the target is the source itself.
  setUpDateTimeEdit(decoder.getAllocator(), &decoder.getEdit(), list, list, false, false, 0,
                    conventions, centuryWindow, nullptr, true);
  decoder.setPrepared();
  return true;
}
