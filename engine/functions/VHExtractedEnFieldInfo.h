// The key of a shared edited-numeric extraction: a value read as an edited numeric and turned
// into a digit string of one length is extracted once into a kind-8 record (a buffer of the
// digit string's length + 3 bytes over the source), which every user of the same source and
// length shares through the transformed-field map.
#pragma once

#include <cstdint>

#include "engine/fields/VHInternalFieldTransformationInfo.h"

class VHTransformedFieldMap;
struct ProcessingDescriptor;

class VHExtractedEnFieldInfo : public VHInternalFieldTransformationInfo {
 public:
  VHExtractedEnFieldInfo(const EngineValueRecord* source, std::int32_t length)
      : source_(source), length_(length) {}
  VHExtractedEnFieldInfo(const VHExtractedEnFieldInfo&) = default;

  VHInternalFieldTransformationInfo* clone() const override {
    return new VHExtractedEnFieldInfo(*this);
  }
  // True for another VHExtractedEnFieldInfo of the same source record and length.
  bool isEqual(const VHInternalFieldTransformationInfo& other) const override;
  const EngineValueRecord* getValueRecord() const override { return source_; }
  std::int32_t getLength() const { return length_; }

 private:
  const EngineValueRecord* source_;  // not owned
  std::int32_t length_;              // of the digit string
};

// The extraction record of the source for a digit string of the length: the one the map holds,
// else a new kind-8 record kept in the map. ioObject, when given, is the I/O object of the
// source's file, whose record object attaches its per-value object to the new record.
ProcessingDescriptor* vh_get_extraction_descriptor(VHTransformedFieldMap* map,
                                                   ProcessingDescriptor* source,
                                                   std::int32_t length, void* ioObject);
