// The external input record layout of a task: its layout fields in the order they are given,
// grouped by level. A field of level 1 opens a group (a record-level item); the fields of the
// levels below it belong to that group until the next level-1 field. A group whose first field
// is positional has its edited fields' lengths taken from their edit masks, the nested fields
// moved by the change and the group's record-level field grown by it.
#pragma once

#include <cstdint>

struct FieldDefinition;
struct TaskDefinition;

// One field of the layout, in order.
struct ExternalLayoutEntry {
  FieldDefinition* field;
  ExternalLayoutEntry* next;
};

// A group: its first (level-1) entry and last entry, the entries between them by next.
struct ExternalLayoutGroup {
  ExternalLayoutEntry* first;
  ExternalLayoutEntry* last;
  int32_t positional;  // 1 when the first field is positional
  ExternalLayoutGroup* next;
};

struct ExternalInputRecordLayout {
  ExternalLayoutEntry* fields;
  ExternalLayoutEntry* fieldsTail;
  ExternalLayoutGroup* groups;
  ExternalLayoutGroup* groupsTail;
};

// The task's layout, or null while no field was added.
ExternalInputRecordLayout* vhexternalinputrecordlayout_of(const TaskDefinition* task);

// Appends a layout field to the task's layout (made on first use): a level-1 field opens a new
// group, any other becomes the last field of the latest group. A field that is no layout field,
// and a nested field before any group, are internal errors.
void vhexternalinputrecordlayout_add_field(FieldDefinition* field, TaskDefinition* task);

// For a positional group: every positional field of the group with an edit mask takes the
// mask's printed length under the setting (the mask routine's encoding) and its data type; the
// fields after an edited field move by its change and the group's first field grows by the
// total. A group without its fields, an edited record-level field and a first field that is not
// positional or has no positive length are internal errors. Other groups are left alone.
void vhexternalinputrecordlayout_apply_masks(ExternalLayoutGroup* group, int32_t setting);
