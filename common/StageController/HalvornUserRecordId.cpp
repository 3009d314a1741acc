// Record value ids of database records.
#include "common/StageController/HalvornUserRecordId.h"

#include <atomic>

namespace {
std::atomic<uint64_t> nextSerial{1};
}  // namespace

HalvornUserRecordId::HalvornUserRecordId() : serial_(nextSerial.fetch_add(1)) {}

bool HalvornUserRecordId::isEqual(const ValueId& other) const {
  const auto* record = dynamic_cast<const HalvornUserRecordId*>(&other);
  return record != nullptr && record->serial_ == serial_;
}
