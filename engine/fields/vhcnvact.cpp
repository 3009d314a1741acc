// Conversion-error actions of field evaluation. Layouts and expression evaluation have not
// taken over any of these errors yet: each leaves the error pending for its caller.
#include "engine/fields/vhcnvact.h"

int vhcnvact_interpretation_error(ConversionErrorContext*) { return 0; }

int vhcnvact_numeric_overflow(ConversionErrorContext*) { return 0; }

int vhcnvact_special_value(ConversionErrorContext*) { return 0; }
