// The record-processing set-up is not built yet: the run ends with message 1402.
#include "engine/definitions/vhgreci.h"

#include "engine/api/vherrframe.h"

KeyDescList* vhgreci(TaskDefinition*, RunInputDescription*, RunOutputDescription*,
                     RunRecordInfo*) {
  vh_raise_not_built();
}
