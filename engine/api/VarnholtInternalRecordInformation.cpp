#include "engine/api/VarnholtInternalRecordInformation.h"

#include "common/Generic/Utilities/MemoryDescriptor.h"

VarnholtInternalRecordInformation::VarnholtInternalRecordInformation(const void* data,
                                                                     int32_t length,
                                                                     void* descriptor,
                                                                     void* context,
                                                                     int32_t reformatted)
    : data_(data),
      length_(length),
      descriptor_(descriptor),
      context_(context),
      reformatted_(reformatted) {}

void VarnholtInternalRecordInformation::getRecord(MemoryDescriptor& record, WorkBuffer*, int) {
  record.address = const_cast<void*>(data_);
  record.length = length_;
}

RecordInformation* VarnholtInternalRecordInformation::clone() const {
  return new VarnholtInternalRecordInformation(data_, length_, descriptor_, context_,
                                               reformatted_);
}
