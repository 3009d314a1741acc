// Actions for data-conversion errors met while a field value is evaluated; the conversion-error
// dispatch of the call interface picks one by message number. Each answers the handler's result:
// 1 when it took the error, 0 when the error stays pending for the caller.
#pragma once

struct ConversionErrorContext;

// Messages 410 and 83: the value could not be interpreted.
int vhcnvact_interpretation_error(ConversionErrorContext* context);
// Messages 74, 82, 73, 72, 561, 2709 and 1024: the value overflowed its target.
int vhcnvact_numeric_overflow(ConversionErrorContext* context);
// Message 2720: INF, -INF or NaN.
int vhcnvact_special_value(ConversionErrorContext* context);
