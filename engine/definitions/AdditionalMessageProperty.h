// The holder of a run message's additional property (common/MessageFormatting/MessageRecord.h)
// and the routines that make and free it.
#pragma once

#include <cstdint>

#include "common/MessageFormatting/MessageRecord.h"

// What the property's format is made from: the datetime format settings and the value's length.
struct MessagePropertyFormat {
  const void* descriptor;
  uint32_t length;
};

// The holder a message that announces a run carries.
struct AdditionalMessagePropertyHolder {
  AdditionalMessageProperty* property;
};

// A new holder (general area) of a property with the code and the data (not copied), whose
// format is a new datetime format made from the parameters; without parameters, the internal
// error "AdditionalMessageProperty".
AdditionalMessagePropertyHolder* vh_new_message_property(uint32_t code, const char* data,
                                                         const MessagePropertyFormat* parameters);

// Releases the property's format, then the record and the holder; a record without its format
// is the internal error "AdditionalMessageProperty".
void vh_free_message_property(AdditionalMessagePropertyHolder* holder);
