// The field information and descriptor map of a processing context: the FieldProcessingInfo
// made for each field on a record side, and the descriptors made per (object, count) pair.
//
// Entries are made from the general area and live as long as the context.
#pragma once

#include <cstdint>

struct FieldDefinition;
struct FieldProcessingInfo;
struct ProcessingContext;
struct ProcessingDescriptor;

// One entry of a context's descriptor map.
struct ContextDescriptorEntry {
  const void* object;
  int32_t count;
  ProcessingDescriptor* descriptor;
  ContextDescriptorEntry* next;
};

// The information already made for the field on the context's side, or none.
FieldProcessingInfo* vh_context_find_field(const ProcessingContext* context,
                                           const FieldDefinition* field);

// Appends the information to the context's list; an entry already in the list stays where it is.
void vh_context_add_field(ProcessingContext* context, FieldProcessingInfo* info);

// The descriptor made for the (object, count) pair on the context's side, or none.
ProcessingDescriptor* vh_context_find_descriptor(const ProcessingContext* context,
                                                 const void* object, int32_t count);

// Enters the descriptor made for the (object, count) pair.
void vh_context_add_descriptor(ProcessingContext* context, const void* object, int32_t count,
                               ProcessingDescriptor* descriptor);
