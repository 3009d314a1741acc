// The key of one transformation of a field's value (a conversion, an extraction): what the
// transformed-field map shares converted values under. Subclasses describe their
// transformation; two keys are equal when they are of the same subclass and describe the same
// transformation of the same value record.
#pragma once

struct EngineValueRecord;

class VHInternalFieldTransformationInfo {
 public:
  virtual ~VHInternalFieldTransformationInfo() = default;
  // A copy of the key, owned by the caller.
  virtual VHInternalFieldTransformationInfo* clone() const = 0;
  // Whether the other key is of this subclass and describes the same transformation.
  virtual bool isEqual(const VHInternalFieldTransformationInfo& other) const = 0;
  // The value record that is transformed.
  virtual const EngineValueRecord* getValueRecord() const = 0;

 protected:
  VHInternalFieldTransformationInfo() = default;
  VHInternalFieldTransformationInfo(const VHInternalFieldTransformationInfo&) = default;
  VHInternalFieldTransformationInfo& operator=(const VHInternalFieldTransformationInfo&) = default;
};
