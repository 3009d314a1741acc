// The join-key field mapper of a join task: a field that stands at a join-key position of one
// side maps to the join field at the same position of another side.
#pragma once

#include <cstdint>

struct FieldDefinition;
struct TaskDefinition;

struct VHJoinSimpleKeyFieldMapper {
  TaskDefinition* task;
};

// A mapper over the task's join sides (their join fields as the join checks left them).
void vhjoinkeymapper_init(VHJoinSimpleKeyFieldMapper* mapper, TaskDefinition* task);

// The field of side toSide that stands at the join-key position where field stands in side
// fromSide, or none when field is no join field of that side.
FieldDefinition* vhjoinkeymapper_map(const VHJoinSimpleKeyFieldMapper* mapper,
                                     const FieldDefinition* field, int32_t fromSide,
                                     int32_t toSide);
