// SAP bind formats and bind buffers.
#include "common/DatabaseIo/SAP/SapBindBuffer.h"

#include <memory>

#include "common/DatabaseIo/SAP/SapColumnFormat.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/ValueHandling/ValueFormat.h"

namespace {
// Supplies the SAP side of binding: a column is bound in its own value format, and generic message
// numbers are exchanged for SAP ones. The base class reaches getBindFormatForColumn through the
// mapColumnFormat override. The hooks that would choose a format without an SAP column, and the
// large object lookup, end in an internal error.
const char kSource[] = "HalvornEngine/implementation/DatabaseIo/SAP/SapBindBuffer";

struct MessagePair {
  int32_t generic;
  int32_t sap;
};
// Read up to the closing pair.
const MessagePair kSapMessages[] = {
    {2833, 2836},  // RECTRNEG -> SAPTRNEX
    {2037, 2831},  // VALTRNEX -> VALTRNES
    {2112, 2830},  // COLDTTYM -> SAPDTTYM
    {2835, 2829},  // COLDTTYE -> SAPDTTYE
    {-1, -1},
};
}  // namespace

// Searches the pairs in order: 2833 gives 2836, while 2834 has no pair and comes back as it is.
// The closing pair ends the search, so its -1 is never taken for a match.
int32_t sap_message_number(int32_t number) {
  for (const MessagePair& pair : kSapMessages) {
    if (pair.generic == -1) break;
    if (pair.generic == number) return pair.sap;
  }
  return number;
}

bool SapBindFieldInformation::findBindFormatBySpecificScheme(const ValueFormat&, ColumnFormat&,
                                                             int32_t&, int32_t&) {
  reportInternalError(kSource, 41);
}

void SapBindFieldInformation::mapFieldFormat(const ValueFormat&, ValueFormat*&, int32_t&,
                                             int32_t&) {
  reportInternalError(kSource, 46);
}

// The column must already have a value format and must be a SapColumnFormat, since the cast is
// unchecked. The caller gets a clone, so changing the bind format leaves the column's own format
// alone.
void SapBindFieldInformation::getBindFormatForColumn(ColumnFormat& columnFormat,
                                                     ValueFormat*& bindFormat, int32_t& typeCode,
                                                     int32_t& length) {
  if (!columnFormat.hasValueFormat()) reportInternalError(kSource, 53);
  bindFormat = static_cast<ValueFormat*>(columnFormat.getValueFormat()->clone());
  typeCode = static_cast<SapColumnFormat&>(columnFormat).getTypeCode();
  length = static_cast<int32_t>(bindFormat->getByteLength());
}

int32_t SapBindFieldInformation::mapMessageNumber(int32_t number) const {
  return sap_message_number(number);
}

bool SapBindBuffer::getLargeObjectLocation(int32_t, int32_t, void*&, int32_t&) {
  reportInternalError(kSource, 70);
}
