// The default convert of a conversion class: never reached through a named converter.
#include "common/ValueHandling/ValueFormatConverterImp.h"

#include "common/Generic/Utilities/InternalError.h"

unsigned ValueConversionImp::convert(const unsigned char*, std::uint32_t&, unsigned char*,
                                     std::uint32_t&, ValueFormatConversionInfo*) {
  reportInternalError("ValueFormatConv", 72);
}
