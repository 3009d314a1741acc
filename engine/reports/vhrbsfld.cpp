// Resolvers of report field references; see vhrbsfld.h.
#include "engine/reports/vhrbsfld.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/fields/FieldResolution.h"
#include "engine/language/QualifiedNamePart.h"
#include "engine/language/vhsymref.h"
#include "engine/records/vhsubfld.h"

namespace {

constexpr int32_t kMsgFieldNotDefined = 297;  // FLND
constexpr int32_t kDateTimeType = 15;
constexpr int32_t kEditDateComponent = 6;

// The date components and the date parts each needs.
struct DateComponent {
  const char* keyword;
  int32_t mask;
};
constexpr DateComponent kComponents[] = {
    {"DATE", 15}, {"DAY", 1},    {"HOUR", 48}, {"MINUTE", 64},
    {"MONTH", 4}, {"SECOND", 128}, {"TIME", 240}, {"YEAR", 8},
};

// The component's mask when the name is one (ASCII case ignored), else 0.
int32_t componentMask(const NameReference* name) {
  if (name == nullptr || name->text == nullptr) return 0;
  for (const DateComponent& c : kComponents) {
    const auto length = static_cast<int64_t>(std::strlen(c.keyword));
    if (name->length != length) continue;
    bool same = true;
    for (int64_t i = 0; i < length && same; ++i) {
      char x = name->text[i];
      if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
      same = x == c.keyword[i];
    }
    if (same) return c.mask;
  }
  return 0;
}

// The qualifier of a name: the next name part of the chain (subscript parts passed over).
const NameReference* qualifierOf(const NameReference* reference) {
  const NameReference* part = reference->next;
  while (part != nullptr && part->text == nullptr) part = part->next;
  return part;
}

// A name's chain is the lexer's list of qualified name parts: a subscript part (no text) holds
// its value where a resolved reference keeps its state.
static_assert(offsetof(NameReference, text) == offsetof(QualifiedNamePart, text));
static_assert(offsetof(NameReference, state) == offsetof(QualifiedNamePart, subscript));
static_assert(offsetof(NameReference, next) == offsetof(QualifiedNamePart, next));

int32_t subscriptOf(const NameReference* part) {
  return static_cast<const QualifiedNamePart*>(static_cast<const void*>(part))->subscript;
}

// A layout field of a record that subscripts place (bit, positional or delimited).
bool placedBySubscripts(const FieldDefinition* field) {
  if (field->kind != 2 || field->layout.positionPart == nullptr) return false;
  const int32_t subKind = field->layout.positionPart->subKind;
  return subKind == 0 || subKind == 1 || subKind == 2;
}

}  // namespace

FieldDefinition* vhrbsfld(const NameReference* reference, FieldResolutionContext* context,
                          int32_t* status) {
  if (reference == nullptr || status == nullptr || context == nullptr) vhinterr("vhrbsfld", 1);
  // The chain runs from the last part written: the subscripts written after the last name come
  // first, then the name and its qualifiers with theirs.
  const NameReference* name = reference;
  while (name != nullptr && name->text == nullptr) name = name->next;
  FieldDefinition* field =
      name != nullptr ? fieldresolution_find_field(name, context->task) : nullptr;
  if (field == nullptr) {
    *status = kMsgFieldNotDefined;
    return nullptr;
  }
  *status = 0;
  if (!placedBySubscripts(field)) return field;
  std::vector<int32_t> subscripts;
  for (const NameReference* part = reference; part != nullptr; part = part->next) {
    if (part->text == nullptr) subscripts.push_back(subscriptOf(part));
  }
  std::reverse(subscripts.begin(), subscripts.end());  // the outermost first
  return vh_resolve_subscripted_field(field, subscripts.data(),
                                      static_cast<int32_t>(subscripts.size()), status);
}

int32_t vhrdtcfl_component_mask(const NameReference* reference) {
  if (reference == nullptr || qualifierOf(reference) == nullptr) return 0;
  return componentMask(reference);
}

FieldDefinition* vhrdtcfl(const NameReference* reference, FieldResolutionContext* context,
                          const CountedText* name) {
  if (reference == nullptr || context == nullptr || name == nullptr) vhinterr("vhrdtcfl", 1);
  const int32_t mask = componentMask(reference);
  const NameReference* qualifier = qualifierOf(reference);
  int32_t status = kMsgFieldNotDefined;
  FieldDefinition* base =
      mask != 0 && qualifier != nullptr ? vhrbsfld(qualifier, context, &status) : nullptr;
  if (base == nullptr) {
    vhperr_issue_once_for_text(name, status);
    return nullptr;
  }
  FieldDefinition* field = nullptr;
  vh_new_value_field(&field);
  field->name = *name;
  field->value.dataType = kDateTimeType;
  ValueNode* node = nullptr;
  vh_new_value_node(&node);
  node->target = base;
  node->referenceKind = 1;  // the field itself
  node->resolutionState = 1;
  ValueSpec* value = nullptr;
  vh_new_value_spec(&value);
  value->valueKind = 0;  // a field operand
  value->node = node;
  field->value.value = value;
  auto* edit = static_cast<FieldEdit*>(vhgtmps(sizeof(FieldEdit)));
  edit->editKind = kEditDateComponent;
  edit->component = mask;
  field->check.edit = edit;
  return field;
}
