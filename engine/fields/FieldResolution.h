// The check context of field references: what resolving and checking a field needs besides the
// reference itself (the task, its join sides and their record lengths, the side in effect, the
// input chain's encoding and mainframe mark), and the resolution of field and condition names.
//
// This is the least form the checks before a run need: references resolve to the task's own
// records (no resolved copies or side fields are made yet), names are looked up in the task's
// field and condition lists.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "common/Generic/Utilities/CountedText.h"
#include "engine/definitions/DefinitionRecords.h"

struct FieldDefinition;
struct NamedCondition;
struct TaskDefinition;

// The set of fields that field validation has seen (no duplicates).
struct ValidatedFieldsContainer {
  std::set<const FieldDefinition*> fields;
};

struct FieldResolutionContext {
  TaskDefinition* task;                       // the task whose names are resolved
  ValidatedFieldsContainer* validatedFields;  // none: checked fields are not registered
  uint32_t taskFlags;                         // low four bits: the /NULLIF classes
  int32_t sideCount;                          // join sides (0 outside a join)
  const int32_t* recordLengths;               // longest record length: [0] the task's, [s] side s
  int32_t defaultSide;
  int32_t currentSide;                        // 0: the default side is in effect
  TextPosition currentSideLocation;
  int32_t defaultFieldEncoding;               // 9 none
  int32_t fileEncoding;                       // 9 until read
  int32_t mainframeFlag;                      // the input chain is a mainframe source
  int32_t conversionSettings;                 // 1 when conversion settings are in force
  int32_t sourceNameMark;                     // set when a comparison names a source
  CountedText currentFieldName;               // the field being checked, for message 1025
};

// Clears the context: no task, encodings 9, no sides.
void fieldresolutioncontext_init(FieldResolutionContext* context);

// The side in effect: the current side, else the default side.
int32_t fieldresolutioncontext_side(const FieldResolutionContext* context);

// The longest record length of a side: side 0 the task's, a side above the join sides 65535.
int32_t fieldresolutioncontext_record_length(const FieldResolutionContext* context, int32_t side);

// Resolves a field reference: with byPointer 1 the reference is the field; else a NameReference
// looked up (ASCII case ignored) among the task's layout fields, value fields and aggregates.
// An unknown name gives 297 at the location (severity 32) and null.
FieldDefinition* fieldresolution_resolve_field(void* reference, int byPointer,
                                               FieldResolutionContext* context,
                                               const TextPosition* location);

// The task's field a NameReference names (ASCII case ignored), or null; reports nothing.
FieldDefinition* fieldresolution_find_field(const void* reference, const TaskDefinition* task);

// Resolves a condition name (a NameReference) among the task's named conditions; an unknown
// name gives 297 at the location and null.
NamedCondition* fieldresolution_resolve_condition(void* reference, FieldResolutionContext* context,
                                                  const TextPosition* location);

// A set of definitions being checked, to find circular definitions.
struct ReferenceSet {
  std::vector<const void*> items;
};

// Adds the pointer; 1 when it was there already (then nothing is added).
int vh_reference_set_add(ReferenceSet* set, const void* item);
// Removes the pointer added last.
void vh_reference_set_pop(ReferenceSet* set);
