// Record value ids of database records.
#include "common/StageController/HalvornUserRecordId.h"

bool HalvornUserRecordId::isEqual(const ValueId& other) const {
  return dynamic_cast<const HalvornUserRecordId*>(&other) != nullptr;
}
