// The transformed-field map; see VHTransformedFieldMap.h.
#include "engine/fields/VHTransformedFieldMap.h"

#include "common/Generic/Utilities/ObjectCollector.h"

// Keeps cloned keys beside the value records made for them, grouped by source record so that a
// lookup compares only keys of the same source. The free functions wrap this store and tie a map's
// lifetime to the current object collector, if there is one.
void VHTransformedFieldMapImp::add(const VHInternalFieldTransformationInfo& key,
                                   EngineValueRecord* value) {
  owned_.emplace_back(key.clone());
  // The pointer stays valid as owned_ grows, since reallocation moves the owning pointers and not
  // the keys they point to.
  const VHInternalFieldTransformationInfo* kept = owned_.back().get();
  // A multimap inserts after the entries of an equal key.
  entries_.emplace(kept->getValueRecord(), std::make_pair(kept, value));
}

EngineValueRecord* VHTransformedFieldMapImp::find(
    const VHInternalFieldTransformationInfo& key) const {
  const auto range = entries_.equal_range(key.getValueRecord());
  for (auto entry = range.first; entry != range.second; ++entry) {
    // With duplicate keys the earliest added entry wins; a later one is stored but not returned.
    if (key.isEqual(*entry->second.first)) return entry->second.second;
  }
  return nullptr;
}

VHTransformedFieldMap* vhtransformedfieldmap_new() {
  auto* map = new VHTransformedFieldMap;
  if (ObjectCollector* collector = objectcollector_current()) collector->add(map);
  return map;
}

void vhtransformedfieldmap_release(VHTransformedFieldMap* map) {
  if (map == nullptr) return;
  // Mirrors the creation: a registered map has to go through the collector that owns it, and a
  // plain delete is for a map made without one.
  if (ObjectCollector* collector = objectcollector_current()) {
    collector->destroy(map);
  } else {
    delete map;
  }
}

void vhtransformedfieldmap_add(VHTransformedFieldMap* map,
                               const VHInternalFieldTransformationInfo& key,
                               EngineValueRecord* value) {
  map->imp().add(key, value);
}

EngineValueRecord* vhtransformedfieldmap_find(const VHTransformedFieldMap* map,
                                              const VHInternalFieldTransformationInfo& key) {
  return map->imp().find(key);
}
