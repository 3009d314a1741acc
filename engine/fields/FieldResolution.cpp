// The check context of field references; see FieldResolution.h.
#include "engine/fields/FieldResolution.h"

#include <cstring>

#include "engine/language/vhsymref.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhckmsg.h"

namespace {

constexpr int kMsgFieldNotDefined = 297;  // FLND

bool sameName(const char* a, int64_t aLength, const char* b, int64_t bLength) {
  if (aLength != bLength) return false;
  for (int64_t i = 0; i < aLength; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool named(const FieldDefinition* field, const NameReference* name) {
  return field->name.data != nullptr &&
         sameName(field->name.data, field->name.length, name->text, name->length);
}

}  // namespace

void fieldresolutioncontext_init(FieldResolutionContext* context) {
  *context = FieldResolutionContext{};
  context->defaultFieldEncoding = 9;
  context->fileEncoding = 9;
}

int32_t fieldresolutioncontext_side(const FieldResolutionContext* context) {
  return context->currentSide != 0 ? context->currentSide : context->defaultSide;
}

int32_t fieldresolutioncontext_record_length(const FieldResolutionContext* context,
                                             int32_t side) {
  if (side > context->sideCount) return 65535;
  if (context->recordLengths == nullptr) return 65535;
  return context->recordLengths[side];
}

FieldDefinition* fieldresolution_find_field(const void* reference, const TaskDefinition* task) {
  if (reference == nullptr || task == nullptr) return nullptr;
  const auto* name = static_cast<const NameReference*>(reference);
  for (FieldDefinition* f = task->layoutFields; f != nullptr; f = f->layout.nextLayoutField) {
    if (named(f, name)) return f;
  }
  for (FieldDefinition* f = task->valueFields; f != nullptr; f = f->value.nextValueField) {
    if (named(f, name)) return f;
  }
  for (FieldDefinition* f = task->aggregates; f != nullptr; f = f->aggregate.nextAggregate) {
    if (named(f, name)) return f;
  }
  return nullptr;
}

FieldDefinition* fieldresolution_resolve_field(void* reference, int byPointer,
                                               FieldResolutionContext* context,
                                               const TextPosition* location) {
  if (reference == nullptr) return nullptr;
  if (byPointer != 0) return static_cast<FieldDefinition*>(reference);
  const auto* name = static_cast<const NameReference*>(reference);
  FieldDefinition* found = fieldresolution_find_field(reference, context->task);
  if (found != nullptr) return found;
  vhck_report_text(kMsgFieldNotDefined, 32, location, name->text,
                   static_cast<int32_t>(name->length));
  return nullptr;
}

NamedCondition* fieldresolution_resolve_condition(void* reference,
                                                  FieldResolutionContext* context,
                                                  const TextPosition* location) {
  const auto* name = static_cast<const NameReference*>(reference);
  if (name == nullptr) return nullptr;
  if (context->task != nullptr) {
    for (NamedCondition* c = context->task->namedConditions; c != nullptr; c = c->next) {
      if (c->name != nullptr && sameName(c->name, c->nameLength, name->text, name->length)) {
        return c;
      }
    }
  }
  vhck_report_text(kMsgFieldNotDefined, 32, location, name->text,
                   static_cast<int32_t>(name->length));
  return nullptr;
}

int vh_reference_set_add(ReferenceSet* set, const void* item) {
  for (const void* present : set->items) {
    if (present == item) return 1;
  }
  set->items.push_back(item);
  return 0;
}

void vh_reference_set_pop(ReferenceSet* set) {
  if (!set->items.empty()) set->items.pop_back();
}
