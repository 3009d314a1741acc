// Counted groups of copybook records; see CountedGroups.h.
#include "engine/fields/CountedGroups.h"

#include <strings.h>

#include <algorithm>
#include <cstddef>

#include "engine/api/vherrframe.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhsymref.h"

namespace {

constexpr const char* kCountsNotBuilt =
    "not built: fields placed by more than one occurrence count";

// The outermost field of the layout the field is in (a copybook's record).
const FieldDefinition* recordOf(const FieldDefinition* f) {
  while (f->layout.parent != nullptr) f = f->layout.parent;
  return f;
}

bool named(const FieldDefinition* f, const NameReference* name) {
  return f->name.length == name->length &&
         strncasecmp(f->name.data, name->text, static_cast<size_t>(name->length)) == 0;
}

bool memberOf(const FieldDefinition* f, const FieldDefinition* group) {
  for (const FieldDefinition* p = f; p != nullptr; p = p->layout.parent) {
    if (p == group) return true;
  }
  return false;
}

// A positional field of the task's layouts (no REDEFINES marker or RENAMES).
bool positional(const FieldDefinition* f) {
  return f->kind == 2 && f->layout.positionPart != nullptr &&
         f->layout.positionPart->subKind == 1;
}

bool repeats(const FieldDefinition* f) {
  for (const FieldDefinition* p = f; p != nullptr; p = p->layout.parent) {
    if (!positional(p)) continue;
    const auto& part = p->layout.positionPart->positional;
    if (part.occurrenceCount > 1 || part.dimension != nullptr) return true;
  }
  return false;
}

}  // namespace

bool vh_counted_group(const FieldDefinition* field) {
  return positional(field) && field->layout.positionPart->positional.dimension != nullptr &&
         field->layout.positionPart->positional.dimension->dependingOn != nullptr;
}

int32_t vh_counted_group_step(const FieldDefinition* group) {
  const auto& p = group->layout.positionPart->positional;
  return p.length + std::max(p.occurrenceSlack, 0);
}

const FieldDefinition* vh_counted_group_placing(const TaskDefinition* task,
                                                const FieldDefinition* field, bool* member) {
  *member = false;
  if (field->kind != 2 || field->layout.positionPart == nullptr) return nullptr;
  const FieldDefinition* group = nullptr;
  for (const FieldDefinition* g = field; g != nullptr; g = g->layout.parent) {
    if (!vh_counted_group(g)) continue;
    if (group != nullptr) vh_raise_not_built(kCountsNotBuilt);
    group = g;
  }
  *member = group != nullptr;
  if (!positional(field)) return group;
  const auto& own = field->layout.positionPart->positional;
  const int64_t first = own.startPosition - 1;
  const int64_t end = first + std::max(own.length, 1);
  const FieldDefinition* record = recordOf(field);
  for (const FieldDefinition* g = task->layoutFields; g != nullptr;
       g = g->layout.nextLayoutField) {
    if (!vh_counted_group(g) || recordOf(g) != record || memberOf(field, g)) continue;
    const auto& p = g->layout.positionPart->positional;
    // The group the field is a member of (the layout may list a copy of it).
    if (*member && p.dimension == group->layout.positionPart->positional.dimension) continue;
    const int64_t start = p.startPosition - 1;
    if (end <= start) continue;  // the group lies after the field
    const int64_t stop = start + static_cast<int64_t>(vh_counted_group_step(g)) *
                                     p.dimension->maxOccurrences;
    // After a second group, or over a group's bytes (a REDEFINES of them).
    if (group != nullptr || first < stop) vh_raise_not_built(kCountsNotBuilt);
    group = g;
  }
  return group;
}

const FieldDefinition* vh_counted_group_count(const TaskDefinition* task,
                                              const FieldDefinition* group) {
  const FieldDefinition* record = recordOf(group);
  const NameReference* names = group->layout.positionPart->positional.dimension->dependingOn;
  const FieldDefinition* found = nullptr;
  for (const FieldDefinition* f = task->layoutFields; f != nullptr;
       f = f->layout.nextLayoutField) {
    if (!positional(f) || !named(f, names) || recordOf(f) != record) continue;
    const NameReference* qualifier = names->next;
    for (const FieldDefinition* p = f->layout.parent; p != nullptr && qualifier != nullptr;
         p = p->layout.parent) {
      if (named(p, qualifier)) qualifier = qualifier->next;
    }
    if (qualifier != nullptr) continue;
    if (found != nullptr) return nullptr;
    found = f;
  }
  return found != nullptr && !repeats(found) ? found : nullptr;
}
