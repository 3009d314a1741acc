// The join-key field mapper; see vhjoinkeymap.h.
#include "engine/fields/vhjoinkeymap.h"

#include <initializer_list>

#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"

namespace {

const JoinSide* sideOf(const TaskDefinition* task, int32_t number) {
  int32_t n = 0;
  for (const JoinSide* side = task->joinSides; side != nullptr; side = side->next) {
    ++n;
    if ((side->sideNumber != 0 ? side->sideNumber : n) == number) return side;
  }
  return nullptr;
}

// The field a join field compares: the checked field, else what it was resolved to, else the
// field written in place.
FieldDefinition* joinFieldOf(const JoinField* field) {
  if (field->checkedField != nullptr) return field->checkedField;
  if (field->resolvedField != nullptr) return field->resolvedField;
  return field->referenceKind == 1 ? static_cast<FieldDefinition*>(field->field) : nullptr;
}

// Whether the join field compares field: the field it compares, what it was resolved to, or
// the field either aliases (a side-qualified reference resolves to an alias of the side's
// field).
bool sameField(const JoinField* key, const FieldDefinition* field) {
  for (const FieldDefinition* f : {key->checkedField, key->resolvedField, joinFieldOf(key)}) {
    if (f == nullptr) continue;
    if (f == field) return true;
    if (f->kind == 5 && f->aliased == field) return true;
  }
  return false;
}

}  // namespace

void vhjoinkeymapper_init(VHJoinSimpleKeyFieldMapper* mapper, TaskDefinition* task) {
  mapper->task = task;
}

FieldDefinition* vhjoinkeymapper_map(const VHJoinSimpleKeyFieldMapper* mapper,
                                     const FieldDefinition* field, int32_t fromSide,
                                     int32_t toSide) {
  const JoinSide* from = sideOf(mapper->task, fromSide);
  const JoinSide* to = sideOf(mapper->task, toSide);
  if (from == nullptr || to == nullptr) return nullptr;
  const JoinField* target = to->firstJoinField;
  for (const JoinField* key = from->firstJoinField; key != nullptr && target != nullptr;
       key = key->next, target = target->next) {
    if (sameField(key, field)) return joinFieldOf(target);
  }
  return nullptr;
}
