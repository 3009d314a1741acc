// The join-key field mapper of a join task: a field that stands at a join-key position of one
// side maps to the join field at the same position of another side.
#pragma once

#include <cstdint>
#include <vector>

class FieldResolutionImp;
struct FieldDefinition;
struct JoinField;
struct TaskDefinition;

// Built once from the task's join sides, then only read. Rows follow the task's join sides in
// order (numbered from 1 by their side numbers); each row holds one entry per join key, in key
// order: the join field as the task names it, or none for a key that is no layout field.
struct VHJoinSimpleKeyFieldMapper {
  struct Row {
    int32_t sideNumber;
    std::vector<const JoinField*> keys;  // null: a key computed by an expression
  };

  // Empties the table and makes one row per join side of the task.
  void build(TaskDefinition* task);

  // The join field of side toSide at the key position where field (resolved through the
  // resolution when one is given) stands among the keys of side fromSide: the last such
  // position when it stands there twice. None when it is no key of fromSide, or when that
  // position of toSide is no layout field. A side the table has no row for, or a missing field,
  // is an internal error.
  FieldDefinition* mapKeyField(FieldResolutionImp* resolution, const FieldDefinition* field,
                               int32_t fromSide, int32_t toSide) const;

  std::vector<Row> rows;
};

// A mapper over the task's join sides (their join fields as the join checks left them).
void vhjoinkeymapper_init(VHJoinSimpleKeyFieldMapper* mapper, TaskDefinition* task);

// The plain entry point the join filter optimizer calls: mapKeyField without a resolution.
FieldDefinition* vhjoinkeymapper_map(const VHJoinSimpleKeyFieldMapper* mapper,
                                     const FieldDefinition* field, int32_t fromSide,
                                     int32_t toSide);
