// Services of conditions to the checks of the definitions: the resolution of the field references
// a condition or value names.
#pragma once

struct FieldDefinition;
struct FieldResolutionContext;
struct TextPosition;

// Resolves a field reference of a condition through the context's field resolution: with
// resolved 1 the reference is the field itself, else a name looked up in the task (an unknown
// name gives 297 at the location and null).
FieldDefinition* condition_resolve_field(void* reference, int resolved,
                                         FieldResolutionContext* context,
                                         const TextPosition* location);
