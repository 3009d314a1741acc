// Keys of transformed fields. A field converted for a value (a data-type conversion laid over a
// source value) is made once and shared by every use that converts the same source the same way;
// the key of one transformation is a VHInternalFieldTransformationInfo, and the key of a
// conversion is a VHConvertedFieldInfo holding the conversion's description. A
// TransformedFieldMap finds the value record made for a key.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/Generic/Utilities/Cloneable.h"

// The words of a conversion description: the source value record first, then the source and
// target data types, formats, lengths and options.
constexpr int kConversionDescriptionWords = 12;

// The key of one transformation of a field.
class VHInternalFieldTransformationInfo : public Cloneable {
 public:
  ~VHInternalFieldTransformationInfo() override = default;
  // Whether other is the same transformation.
  virtual bool isEqual(const VHInternalFieldTransformationInfo& other) const = 0;
  // The value record the transformation starts from.
  virtual void* getValueRecord() const = 0;
};

// The key of a conversion: its twelve description words.
class VHConvertedFieldInfo : public VHInternalFieldTransformationInfo {
 public:
  explicit VHConvertedFieldInfo(const uint64_t* description);
  Cloneable* clone() const override { return new VHConvertedFieldInfo(*this); }
  // True for another VHConvertedFieldInfo whose description words are all equal.
  bool isEqual(const VHInternalFieldTransformationInfo& other) const override;
  void* getValueRecord() const override;

 private:
  std::array<uint64_t, kConversionDescriptionWords> words_;
};

// Transformation keys (owned) and the value records made for them, searched linearly: a task
// converts few distinct values.
class TransformedFieldMap {
 public:
  TransformedFieldMap() = default;
  TransformedFieldMap(const TransformedFieldMap&) = delete;
  TransformedFieldMap& operator=(const TransformedFieldMap&) = delete;
  ~TransformedFieldMap();

  // The value record stored under a key equal to key, or null.
  void* find(const VHInternalFieldTransformationInfo& key) const;
  // Stores a clone of key with the value record; a key already present takes the new record.
  void insert(const VHInternalFieldTransformationInfo& key, void* valueRecord);
  int32_t count() const { return static_cast<int32_t>(entries_.size()); }

 private:
  std::vector<std::pair<VHInternalFieldTransformationInfo*, void*>> entries_;
};

// The value record of the conversion with this description, or null when none is stored.
void* vhconvertedfieldinfo_lookup(const TransformedFieldMap* map, const uint64_t* description);
// Stores the value record made for the conversion with this description.
void vhconvertedfieldinfo_insert(TransformedFieldMap* map, const uint64_t* description,
                                 void* valueRecord);
