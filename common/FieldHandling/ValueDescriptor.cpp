// The extraction with a growing work buffer, the same for every value.
#include "common/FieldHandling/ValueDescriptor.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/WorkBuffer.h"

int ValueDescriptor::extractValueGrowing(const unsigned char* record, uint32_t recordLength,
                                         const ProcessedRecordInformation* information,
                                         WorkBuffer& buffer, ValueSlice& value,
                                         ValueExtractionInformation& extraction) const {
  ValueSlice work{buffer.getData(), buffer.getSize()};
  int answer = extractValue(record, recordLength, information, work, value, extraction);
  while (answer == kWorkTooSmall) {
    // Asking again with the same buffer would ask for ever.
    if (buffer.getSize() < work.length && !buffer.resize(work.length, false)) {
      reportInternalError("common/FieldHandling Value", 1094);
    }
    work = ValueSlice{buffer.getData(), work.length};
    answer = extractValue(record, recordLength, information, work, value, extraction);
  }
  return answer;
}
