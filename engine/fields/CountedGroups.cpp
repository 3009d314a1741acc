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

constexpr const char* kOverNotBuilt =
    "not built: fields over the bytes of groups that occur as a count says";

// The outermost field of the layout the field is in (a copybook's record).
const FieldDefinition* recordOf(const FieldDefinition* f) {
  while (f->layout.parent != nullptr) f = f->layout.parent;
  return f;
}

bool named(const FieldDefinition* f, const NameReference* name) {
  return f->name.length == name->length &&
         strncasecmp(f->name.data, name->text, static_cast<size_t>(name->length)) == 0;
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

bool vh_counted_placed(const TaskDefinition* task, const FieldDefinition* field) {
  if (!positional(field)) return false;
  const auto& own = field->layout.positionPart->positional;
  const int64_t end = own.startPosition - 1 + std::max(own.length, 1);
  const FieldDefinition* record = recordOf(field);
  for (const FieldDefinition* g = task->layoutFields; g != nullptr;
       g = g->layout.nextLayoutField) {
    if (vh_counted_group(g) && recordOf(g) == record &&
        g->layout.positionPart->positional.startPosition - 1 < end) {
      return true;
    }
  }
  return false;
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

namespace {

int64_t extentEnd(const CountedNode& n) { return n.start + n.step * n.largest; }

// True when the first occurrence of outer holds all of inner.
bool holds(const CountedNode& outer, const CountedNode& inner) {
  return outer.start <= inner.start && extentEnd(inner) <= outer.start + outer.step &&
         (outer.start < inner.start || extentEnd(inner) < extentEnd(outer));
}

}  // namespace

std::vector<CountedNode> vh_counted_nodes(const TaskDefinition* task,
                                          const FieldDefinition* field) {
  const FieldDefinition* record = recordOf(field);
  std::vector<CountedNode> repeated;
  for (const FieldDefinition* g = task->layoutFields; g != nullptr;
       g = g->layout.nextLayoutField) {
    if (!positional(g) || recordOf(g) != record) continue;
    const auto& p = g->layout.positionPart->positional;
    const bool counted = vh_counted_group(g);
    if (!counted && p.occurrenceCount <= 1) continue;
    CountedNode n{g,
                  p.startPosition - 1,
                  vh_counted_group_step(g),
                  counted ? p.dimension->maxOccurrences : p.occurrenceCount,
                  counted ? p.dimension->minOccurrences : p.occurrenceCount,
                  -1,
                  nullptr};
    if (counted) n.count = vh_counted_group_count(task, g);
    // The layout may list a copy of a group.
    const bool listed = std::any_of(repeated.begin(), repeated.end(), [&n](const CountedNode& m) {
      return m.start == n.start && m.step == n.step && m.largest == n.largest &&
             vh_counted_group(m.group) == vh_counted_group(n.group);
    });
    if (!listed && n.step > 0) repeated.push_back(n);
  }
  // Counted groups, and the repeated groups that hold one.
  std::vector<CountedNode> nodes;
  for (const CountedNode& n : repeated) {
    const bool keep = vh_counted_group(n.group) ||
                      std::any_of(repeated.begin(), repeated.end(), [&n](const CountedNode& m) {
                        return vh_counted_group(m.group) && holds(n, m);
                      });
    if (keep) nodes.push_back(n);
  }
  if (nodes.empty()) return nodes;
  std::stable_sort(nodes.begin(), nodes.end(), [](const CountedNode& a, const CountedNode& b) {
    return a.start != b.start ? a.start < b.start : extentEnd(a) > extentEnd(b);
  });
  for (size_t i = 0; i < nodes.size(); ++i) {
    CountedNode& n = nodes[i];
    for (size_t j = i; j-- > 0;) {
      if (holds(nodes[j], n)) {
        n.parent = static_cast<int32_t>(j);
        break;
      }
    }
    // A node over another's bytes that is not one of its members (a REDEFINES).
    for (size_t j = 0; j < i; ++j) {
      if (nodes[j].start < extentEnd(n) && n.start < extentEnd(nodes[j]) && !holds(nodes[j], n))
        vh_raise_not_built(kOverNotBuilt);
    }
  }
  return nodes;
}

CountedPlace vh_counted_place(const std::vector<CountedNode>& nodes, int64_t place,
                              int64_t length) {
  CountedPlace out;
  int64_t at = place;
  const int64_t bytes = std::max<int64_t>(length, 1);
  int32_t within = -1;  // the node whose first occurrence the place has been moved into
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (size_t i = 0; i < nodes.size() && !deeper; ++i) {
      const CountedNode& n = nodes[i];
      if (n.parent != within) continue;
      if (extentEnd(n) <= at) {
        out.terms.push_back({static_cast<int32_t>(i), 0});
        continue;
      }
      if (n.start >= at + bytes) continue;
      // The bytes lie in the node: they must lie in one of its occurrences.
      const int64_t occurrence = at < n.start ? -1 : (at - n.start) / n.step;
      if (occurrence < 0 || at + bytes > n.start + (occurrence + 1) * n.step)
        vh_raise_not_built(kOverNotBuilt);
      if (occurrence > 0)
        out.terms.push_back({static_cast<int32_t>(i), static_cast<int32_t>(occurrence)});
      if (vh_counted_group(n.group))
        out.needs.push_back({static_cast<int32_t>(i), static_cast<int32_t>(occurrence + 1)});
      at -= occurrence * n.step;
      within = static_cast<int32_t>(i);
      deeper = true;
    }
  }
  return out;
}
