// The integer part of a double as decimal digits: the function lives with the edited-numeric
// formatting options of the value model; this header keeps the message formatters' include.
#pragma once

#include "common/ValueHandling/EditedNumericFormattingOptions.h"
