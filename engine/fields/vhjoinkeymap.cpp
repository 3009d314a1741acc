// The join-key field mapper; see vhjoinkeymap.h.
#include "engine/fields/vhjoinkeymap.h"

#include <initializer_list>

#include "engine/api/vherrframe.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/fields/FieldResolution.h"

namespace {

constexpr int32_t kLayoutField = 2;
constexpr int32_t kSideField = 5;

// The field a join field compares: the checked field, else what it was resolved to, else the
// field written in place.
FieldDefinition* joinFieldOf(const JoinField* field) {
  if (field->checkedField != nullptr) return field->checkedField;
  if (field->resolvedField != nullptr) return field->resolvedField;
  return field->referenceKind == 1 ? static_cast<FieldDefinition*>(field->field) : nullptr;
}

// Whether the task names a layout field as the key (directly or as a side field of one), not an
// expression; the field the join compares may still be a value field converting it.
bool isLayoutField(const JoinField* key) {
  const FieldDefinition* f = key->resolvedField;
  if (f == nullptr && key->referenceKind == 1) f = static_cast<const FieldDefinition*>(key->field);
  if (f == nullptr) return false;
  if (f->kind == kSideField) f = f->aliased;
  return f != nullptr && f->kind == kLayoutField;
}

// Whether the join field compares field: the field it compares, what it was resolved to, or
// the field either aliases (a side-qualified reference resolves to an alias of the side's
// field).
bool sameField(const JoinField* key, const FieldDefinition* field) {
  for (const FieldDefinition* f : {key->checkedField, key->resolvedField, joinFieldOf(key)}) {
    if (f == nullptr) continue;
    if (f == field) return true;
    if (f->kind == kSideField && f->aliased == field) return true;
  }
  return false;
}

const VHJoinSimpleKeyFieldMapper::Row& rowOf(const VHJoinSimpleKeyFieldMapper& mapper,
                                             int32_t side) {
  for (const auto& row : mapper.rows) {
    if (row.sideNumber == side) return row;
  }
  vhinterr("VHJoinSimpleKeyFieldMapper", side);
}

}  // namespace

void VHJoinSimpleKeyFieldMapper::build(TaskDefinition* task) {
  rows.clear();
  int32_t number = 0;
  for (const JoinSide* side = task->joinSides; side != nullptr; side = side->next) {
    ++number;
    Row row{side->sideNumber != 0 ? side->sideNumber : number, {}};
    for (const JoinField* key = side->firstJoinField; key != nullptr; key = key->next) {
      row.keys.push_back(isLayoutField(key) ? key : nullptr);
    }
    rows.push_back(std::move(row));
  }
}

FieldDefinition* VHJoinSimpleKeyFieldMapper::mapKeyField(FieldResolutionImp* resolution,
                                                         const FieldDefinition* field,
                                                         int32_t fromSide,
                                                         int32_t toSide) const {
  if (field == nullptr) vhinterr("VHJoinSimpleKeyFieldMapper", 0);
  const FieldDefinition* resolved =
      resolution != nullptr ? resolution->getResolvedField(const_cast<FieldDefinition*>(field))
                            : field;
  const Row& from = rowOf(*this, fromSide);
  size_t position = 0;  // 1-based; 0 none
  for (size_t i = 0; i < from.keys.size(); ++i) {
    if (from.keys[i] != nullptr && sameField(from.keys[i], resolved)) position = i + 1;
  }
  if (position == 0) return nullptr;
  const Row& to = rowOf(*this, toSide);
  // Keys of the sides pair up position by position; the checks made the lists equally long.
  if (position > to.keys.size()) vhinterr("VHJoinSimpleKeyFieldMapper", toSide);
  const JoinField* target = to.keys[position - 1];
  return target != nullptr ? joinFieldOf(target) : nullptr;
}

void vhjoinkeymapper_init(VHJoinSimpleKeyFieldMapper* mapper, TaskDefinition* task) {
  mapper->build(task);
}

FieldDefinition* vhjoinkeymapper_map(const VHJoinSimpleKeyFieldMapper* mapper,
                                     const FieldDefinition* field, int32_t fromSide,
                                     int32_t toSide) {
  return mapper->mapKeyField(nullptr, field, fromSide, toSide);
}
