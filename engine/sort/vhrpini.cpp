// Accessors of the record-processing control (the control itself is not built yet).
#include "engine/sort/vhrpini.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"

RecordProcessingControl* vhrpini_get_control() { return vhctx()->recordProcessing; }

int vhoktag(TaskDefinition*) { vh_raise_not_built(); }
