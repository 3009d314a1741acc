#include "engine/api/VarnholtInternalRecordInformation.h"

#include <cstring>

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "common/Generic/Utilities/MemoryDescriptor.h"
#include "common/Generic/Utilities/WorkBuffer.h"

namespace {
constexpr uint32_t kLargestShown = 0x7fffffff;
}  // namespace

VarnholtInternalRecordInformation::VarnholtInternalRecordInformation(
    const void* data, int32_t length, RecordDescriptor* layout,
    const ProcessedRecordInformation* analysis, int32_t reformatFirst)
    : data_(data),
      length_(length),
      layout_(layout),
      analysis_(analysis),
      reformatFirst_(reformatFirst) {}

bool VarnholtInternalRecordInformation::expandRecord(WorkBuffer* workBuffer) {
  if (length_ <= 0 || data_ == nullptr) return true;
  const auto length = static_cast<uint32_t>(length_);
  if (workBuffer->getSize() < length && !workBuffer->resize(length, false)) return false;
  std::memcpy(workBuffer->getData(), data_, length);
  data_ = workBuffer->getData();
  return true;
}

void VarnholtInternalRecordInformation::getRecord(MemoryDescriptor& record, WorkBuffer* workBuffer,
                                                  int) {
  record.address = const_cast<void*>(data_);
  record.length = length_;
  // Without a work buffer nothing can be built: the record's own bytes are shown.
  if (workBuffer == nullptr || data_ == nullptr || length_ <= 0) return;
  // The information may be asked again: the expanded record is a copy's. With a layout the
  // work buffer takes what the layout builds, so the record is expanded into a local buffer,
  // freed at the end.
  VarnholtInternalRecordInformation shown(*this);
  WorkBuffer local(nullptr, 0, kLargestShown);
  if (reformatFirst_ != 0 && !shown.expandRecord(layout_ != nullptr ? &local : workBuffer)) return;
  record.address = const_cast<void*>(shown.data_);
  if (layout_ == nullptr) return;
  auto* bytes = static_cast<unsigned char*>(const_cast<void*>(shown.data_));
  const ValueSlice source{bytes, static_cast<uint32_t>(shown.length_)};
  ValueSlice value = source;
  if (layout_->extractRecordValue(source, value, *workBuffer, analysis_, nullptr) != 0) {
    // A record the layout cannot build is shown as it is.
    record.address = const_cast<void*>(data_);
    return;
  }
  record.address = value.data;
  record.length = static_cast<int32_t>(value.length);
  const unsigned char* held = local.getData();
  if (held == nullptr || value.data < held || value.data >= held + local.getSize()) return;
  // A value that lies in the expanded record goes to the caller's buffer, which outlives the
  // local one.
  if (workBuffer->getSize() < value.length && !workBuffer->resize(value.length, false)) {
    record.address = const_cast<void*>(data_);
    record.length = length_;
    return;
  }
  std::memcpy(workBuffer->getData(), value.data, value.length);
  record.address = workBuffer->getData();
}

RecordInformation* VarnholtInternalRecordInformation::clone() const {
  return new VarnholtInternalRecordInformation(*this);
}
