// Which engine value record already holds a given transformation of a value, per
// record-processing context: every further use of the same conversion of the same value takes
// that value record, so the conversion is done once per record. The record-processing set-up
// makes one map per invocation and the join set-up one per join leg; both release them at the
// end. Filled and read by the thread that prepares the task only.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/fields/VHInternalFieldTransformationInfo.h"

struct EngineValueRecord;

class VHTransformedFieldMapImp {
 public:
  VHTransformedFieldMapImp() = default;
  virtual ~VHTransformedFieldMapImp() = default;
  VHTransformedFieldMapImp(const VHTransformedFieldMapImp&) = delete;
  VHTransformedFieldMapImp& operator=(const VHTransformedFieldMapImp&) = delete;

  // Keeps a clone of the key with the value record, after the entries of the same source.
  void add(const VHInternalFieldTransformationInfo& key, EngineValueRecord* value);
  // The value record of the first entry whose key the given key calls equal, or null.
  EngineValueRecord* find(const VHInternalFieldTransformationInfo& key) const;

 private:
  // Entries ordered by the address of the key's source value record; equal sources keep their
  // insertion order. Keys point into owned_; value records are not owned.
  std::multimap<const EngineValueRecord*,
                std::pair<const VHInternalFieldTransformationInfo*, EngineValueRecord*>>
      entries_;
  std::vector<std::unique_ptr<VHInternalFieldTransformationInfo>> owned_;  // insertion order
};

class VHTransformedFieldMap {
 public:
  VHTransformedFieldMap() : imp_(new VHTransformedFieldMapImp) {}
  virtual ~VHTransformedFieldMap() = default;
  VHTransformedFieldMap(const VHTransformedFieldMap&) = delete;
  VHTransformedFieldMap& operator=(const VHTransformedFieldMap&) = delete;
  VHTransformedFieldMapImp& imp() const { return *imp_; }

 private:
  std::unique_ptr<VHTransformedFieldMapImp> imp_;
};

// A new empty map, registered with the invocation's object collector, which owns it.
VHTransformedFieldMap* vhtransformedfieldmap_new();
// Destroys the map through the object collector; a null map is ignored.
void vhtransformedfieldmap_release(VHTransformedFieldMap* map);
// Keeps a clone of the key with the value record (the same key twice keeps both entries).
void vhtransformedfieldmap_add(VHTransformedFieldMap* map,
                               const VHInternalFieldTransformationInfo& key,
                               EngineValueRecord* value);
// The value record kept under a key equal to the given one, or null.
EngineValueRecord* vhtransformedfieldmap_find(const VHTransformedFieldMap* map,
                                              const VHInternalFieldTransformationInfo& key);
