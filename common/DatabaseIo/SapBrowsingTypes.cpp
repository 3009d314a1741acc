// The SAP browsing records.
#include "common/DatabaseIo/SapBrowsingTypes.h"

#include "common/ValueHandling/ValueFormat.h"

FunctionModuleParameterProperties::~FunctionModuleParameterProperties() = default;
