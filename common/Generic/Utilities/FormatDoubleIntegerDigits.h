// The integer part of a double as decimal digits: the value formats' routine (declared with the
// edited-numeric formatting options), which the message formatters use too.
#pragma once

#include "common/ValueHandling/EditedNumericFormattingOptions.h"
