// The field information and descriptor map of a processing context.
#include "engine/definitions/vhctxfld.h"

#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ProcessingContext.h"

// Keeps two linked lists on a processing context, so that work done once for a field or an
// (object, count) pair can be found again. Both searches compare addresses, not contents, and give
// null when nothing matches. Fields are appended in order, while descriptors are put at the front.
FieldProcessingInfo* vh_context_find_field(const ProcessingContext* context,
                                           const FieldDefinition* field) {
  for (FieldProcessingInfo* info = context->fields; info != nullptr; info = info->next) {
    if (info->field == field) return info;
  }
  return nullptr;
}

void vh_context_add_field(ProcessingContext* context, FieldProcessingInfo* info) {
  // Walking the address of the link, not the entry, lets an empty list and a filled one be
  // extended by the same assignment.
  FieldProcessingInfo** tail = &context->fields;
  for (; *tail != nullptr; tail = &(*tail)->next) {
    if (*tail == info) return;  // linking it twice would cut the list into a loop
  }
  info->next = nullptr;
  *tail = info;
}

ProcessingDescriptor* vh_context_find_descriptor(const ProcessingContext* context,
                                                 const void* object, int32_t count) {
  for (ContextDescriptorEntry* entry = context->descriptorMap; entry != nullptr;
       entry = entry->next) {
    if (entry->object == object && entry->count == count) return entry->descriptor;
  }
  return nullptr;
}

void vh_context_add_descriptor(ProcessingContext* context, const void* object, int32_t count,
                               ProcessingDescriptor* descriptor) {
  auto* entry = static_cast<ContextDescriptorEntry*>(vhgtmef(sizeof(ContextDescriptorEntry)));
  std::memset(entry, 0, sizeof(ContextDescriptorEntry));
  entry->object = object;
  entry->count = count;
  entry->descriptor = descriptor;
  // A pair entered twice is not rejected; the newer entry stands first and is the one found.
  entry->next = context->descriptorMap;
  context->descriptorMap = entry;
}
