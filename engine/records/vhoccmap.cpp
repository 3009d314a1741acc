// Occurrence maps of copybook records; see vhoccmap.h.
#include "engine/records/vhoccmap.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/SpaceInEncoding.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/conversions/vhexpodo.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/fields/CountedCounts.h"
#include "engine/fields/CountedGroups.h"
#include "engine/records/vhoccicp.h"

namespace {

template <typename T>
T* generalArray(size_t n) {
  const size_t bytes = sizeof(T) * std::max<size_t>(n, 1);
  auto* p = static_cast<T*>(vhgtmef(static_cast<int64_t>(bytes)));
  std::memset(static_cast<void*>(p), 0, bytes);
  return p;
}

const auto& placeOf(const FieldDefinition* f) { return f->layout.positionPart->positional; }

// The fill value of an item of a missing occurrence, into out (length bytes); false when no
// conversion makes one (the item then gets zero bytes).
bool fillValue(const FieldDefinition* f, unsigned char* out) {
  const auto& p = placeOf(f);
  if (p.dataType == kTypeCharacter) {
    uint8_t pattern[4];
    int32_t length = 0;
    space_in_encoding(p.dataType, static_cast<const FieldEncodingDescriptor*>(p.formatSettings),
                      pattern, &length);
    fill_with_pattern(pattern, length, out, p.length);
    return true;
  }
  const ConversionRoutine zero = vhcvfix(kTypeSignedInteger, 8, p.dataType, p.length);
  if (zero == nullptr) return false;
  const int64_t value = 0;
  ConversionStatus status = vh_private_conversion_status();
  return zero(&value, 8, out, p.length, &status) == 42;
}

// Lays the record's items out in the order of their bytes.
class MapBuilder {
 public:
  MapBuilder(const TaskDefinition* task, const FieldDefinition* record,
             const std::vector<CountedNode>& nodes, const CountedCounts* counts)
      : nodes_(nodes), counts_(counts) {
    for (const FieldDefinition* f = task->layoutFields; f != nullptr;
         f = f->layout.nextLayoutField) {
      if (f != record && vh_counted_positional(f) && vh_counted_record_of(f) == record)
        members_[f->layout.parent].push_back(f);
    }
  }

  void emit(const FieldDefinition* f, int64_t base) {
    const auto& p = placeOf(f);
    const int64_t place = base + p.startPosition - 1;
    const auto kids = members_.find(f);
    const bool elementary = kids == members_.end();
    const int32_t node = nodeOf(f);
    const int64_t step = vh_counted_group_step(f);
    if (node < 0 && p.occurrenceCount <= 1) {
      if (elementary) {
        item(f, place);
      } else {
        for (const FieldDefinition* c : kids->second) emit(c, base);
      }
      return;
    }
    const int32_t largest =
        node >= 0 ? nodes_[static_cast<size_t>(node)].largest : p.occurrenceCount;
    size_t group = 0;
    if (node >= 0) {
      // No task expands records by a map (keys, conditions, reformats and summaries read each
      // record's counts in place, engine/fields/CountedGroups.h): overlaps reach no map.
      if (place < running_) vhinterr("VHOCCMAP", 1);
      if (place > running_) filler(place);
      groups_.push_back(OccurrenceGroup{});
      group = groups_.size() - 1;
      OccurrenceGroup& g = groups_.back();
      g.smallest = nodes_[static_cast<size_t>(node)].smallest;
      g.largest = largest;
      g.occurrenceLength = static_cast<int32_t>(step);
      g.count = counts_->nodes[node].count;
      OccurrenceField d{};
      d.countOf = -1;
      fields_.push_back(d);
      groupAt_.push_back({fields_.size() - 1, group});
    }
    for (int32_t k = 0; k < largest; ++k) {
      const size_t before = fields_.size();
      if (elementary) {
        item(f, place + k * step);
      } else {
        for (const FieldDefinition* c : kids->second) emit(c, base + k * step);
      }
      if (node >= 0) {
        // The bytes behind an occurrence's last item belong to it.
        running_ = place + (k + 1) * step;
        if (k == 0)
          groups_[group].occurrenceFields = static_cast<int32_t>(fields_.size() - before);
      }
    }
  }

  OccurrenceMap* finish(int64_t recordLength) {
    fillAt_.resize(fields_.size(), -1);
    auto* map = generalArray<OccurrenceMap>(1);
    map->fieldCount = static_cast<int32_t>(fields_.size());
    map->fields = generalArray<OccurrenceField>(fields_.size());
    std::copy(fields_.begin(), fields_.end(), map->fields);
    auto* groups = generalArray<OccurrenceGroup>(groups_.size());
    std::copy(groups_.begin(), groups_.end(), groups);
    for (const auto& [field, group] : groupAt_) map->fields[field].group = &groups[group];
    auto* fills = generalArray<unsigned char>(fillBytes_.size());
    std::copy(fillBytes_.begin(), fillBytes_.end(), fills);
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (fillAt_[i] >= 0) map->fields[i].fill = fills + fillAt_[i];
    }
    map->counts = counts_;
    map->expandedLength = static_cast<int32_t>(std::max(recordLength, running_));
    map->fillBytes = map->expandedLength;
    return map;
  }

 private:
  // The node the group is, or -1.
  int32_t nodeOf(const FieldDefinition* f) const {
    for (size_t i = 0; i < nodes_.size(); ++i) {
      const CountedNode& n = nodes_[i];
      if (n.group == f ||
          (n.start == placeOf(f).startPosition - 1 && n.step == vh_counted_group_step(f) &&
           n.largest == (vh_counted_group(f) ? placeOf(f).dimension->maxOccurrences
                                             : placeOf(f).occurrenceCount) &&
           vh_counted_group(n.group) == vh_counted_group(f))) {
        return static_cast<int32_t>(i);
      }
    }
    return -1;
  }

  // The count the item is, or -1.
  int32_t countOf(const FieldDefinition* f, int64_t place) const {
    for (int32_t j = 0; j < counts_->countCount; ++j) {
      const CountedCountField& c = counts_->counts[j];
      if (c.placeAtLargest == place && c.length == placeOf(f).length) return j;
    }
    return -1;
  }

  // The bytes no item covers in front of a group (its alignment), as an item of no bytes of
  // its own.
  void filler(int64_t place) {
    OccurrenceField d{};
    d.gap = static_cast<int32_t>(place - running_);
    d.fixedLength = d.gap;
    d.countOf = -1;
    fields_.push_back(d);
    running_ = place;
  }

  void item(const FieldDefinition* f, int64_t place) {
    const int32_t length = placeOf(f).length;
    // Bytes an earlier item holds (a REDEFINES or RENAMES of them).
    if (place + length <= running_) return;
    if (place < running_) vhinterr("VHOCCMAP", 2);
    OccurrenceField d{};
    d.gap = static_cast<int32_t>(place - running_);
    d.length = length;
    d.fixedLength = d.gap + length;
    d.countOf = countOf(f, place);
    std::vector<unsigned char> value(static_cast<size_t>(std::max(length, 1)));
    int64_t at = -1;
    if (fillValue(f, value.data())) {
      at = static_cast<int64_t>(fillBytes_.size());
      fillBytes_.insert(fillBytes_.end(), value.begin(), value.begin() + length);
      d.fillLength = length;
    }
    fields_.push_back(d);
    fillAt_.resize(fields_.size(), -1);
    fillAt_.back() = at;
    running_ = place + length;
  }

  const std::vector<CountedNode>& nodes_;
  const CountedCounts* counts_;
  std::map<const FieldDefinition*, std::vector<const FieldDefinition*>> members_;
  std::vector<OccurrenceField> fields_;
  std::vector<int64_t> fillAt_;
  std::vector<OccurrenceGroup> groups_;
  std::vector<std::pair<size_t, size_t>> groupAt_;
  std::vector<unsigned char> fillBytes_;
  int64_t running_ = 0;
};

}  // namespace

OccurrenceMap* vh_occurrence_map(const TaskDefinition* task, const FieldDefinition* field) {
  const FieldDefinition* record = vh_counted_record_of(field);
  const std::vector<CountedNode> nodes = vh_counted_nodes(task, record);
  if (nodes.empty()) return nullptr;
  // Counts without one value for their group are refused as for any use of the record's
  // fields (PFAVF, ISCRP, FLND, IQNAM). A map lays out counts of whole groups only; no task
  // expands records by one (the tasks' counts are read in place), so counts in each occurrence
  // of a group never reach it.
  if (vh_counted_unrolled(task, nodes).size() != nodes.size()) vhinterr("VHOCCMAP", 3);
  const CountedCounts* counts = vh_counted_counts(nodes, nullptr);
  MapBuilder builder(task, record, nodes, counts);
  builder.emit(record, 0);
  return builder.finish(placeOf(record).length);
}

FieldConversion* vh_occurrence_field_conversion(const TaskDefinition* task,
                                                const FieldDefinition* field, int32_t lengthLimit) {
  OccurrenceMap* map = vh_occurrence_map(task, field);
  if (map == nullptr) return nullptr;
  auto* layout = generalArray<ExpansionLayout>(1);
  layout->fixedLength = map->expandedLength;
  layout->occurrenceMap = map;
  auto* set = generalArray<ExpansionLayoutSet>(1);
  set->layouts = layout;
  set->count = 1;
  auto* conversion = generalArray<FieldConversion>(1);
  conversion->layouts = set;
  conversion->lengthLimit = lengthLimit;
  conversion->capacity = vh_field_conversion_capacity(set, lengthLimit);
  return conversion;
}
