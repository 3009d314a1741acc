// Counted groups of copybook records; see CountedGroups.h.
#include "engine/fields/CountedGroups.h"
#include "engine/fields/CountedCounts.h"

#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhcvstat.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhdtypes.h"
#include "engine/definitions/CopybookRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhscan.h"
#include "engine/language/vhsymref.h"

namespace {

constexpr int kMsgRedefinedNotCorrect = 477;  // NORED


bool named(const FieldDefinition* f, const NameReference* name) {
  return f->name.length == name->length &&
         strncasecmp(f->name.data, name->text, static_cast<size_t>(name->length)) == 0;
}


bool repeats(const FieldDefinition* f) {
  for (const FieldDefinition* p = f; p != nullptr; p = p->layout.parent) {
    if (!vh_counted_positional(p)) continue;
    const auto& part = p->layout.positionPart->positional;
    if (part.occurrenceCount > 1 || part.dimension != nullptr) return true;
  }
  return false;
}

// The REDEFINES entry f is or lies in, or null (the task's layout may hold copies of the
// copybook's fields: a field with a REDEFINES part that is no marker is the entry).
const FieldDefinition* redefiningOf(const FieldDefinition* f) {
  for (; f != nullptr; f = f->layout.parent) {
    const auto* part = static_cast<const RedefinesPart*>(f->layout.copybookPart);
    if (part != nullptr && part->subKind == kPartRedefines &&
        reinterpret_cast<const void*>(f->layout.positionPart) != part)
      return f;
  }
  return nullptr;
}

// A REDEFINES of or over a counted group gives its bytes no one layout: refused before the run
// as a redefined item not correctly defined, at the REDEFINES entry.
[[noreturn]] void refuseRedefines(const FieldDefinition* entry) {
  auto* line = const_cast<TaskTextLine*>(entry->nameLocation.line);
  const TokenLocation at{line, entry->nameLocation.column, line, entry->nameLocation.column};
  vhperr(kMsgRedefinedNotCorrect, 1024, line != nullptr ? &at : nullptr, 0);
  vhperr_raise_pending();
}

constexpr int32_t kCountedRenamesLevel = 66;  // the level of a RENAMES entry

// The field a RENAMES entry's span starts at; none for any other field.
const FieldDefinition* renamedFirst(const FieldDefinition* f) {
  const PositionPart* part = f->kind == 2 ? f->layout.positionPart : nullptr;
  if (part == nullptr || part->subKind != 1 || part->level != kCountedRenamesLevel ||
      f->layout.copybookPart == nullptr)
    return nullptr;
  const auto* renames = static_cast<const RenamesPart*>(f->layout.copybookPart);
  if (renames->subKind != kPartRenames || reinterpret_cast<const void*>(part) == renames)
    return nullptr;
  return renames->fromField;
}

}  // namespace

const FieldDefinition* vh_counted_record_of(const FieldDefinition* f) {
  // A RENAMES entry (level 66) stands outside its record's groups: it is of the record of the
  // field its span starts at.
  if (const FieldDefinition* renamed = renamedFirst(f)) f = renamed;
  while (f->layout.parent != nullptr) f = f->layout.parent;
  return f;
}

bool vh_counted_positional(const FieldDefinition* f) {
  return f->kind == 2 && f->layout.positionPart != nullptr &&
         f->layout.positionPart->subKind == 1;
}

bool vh_counted_group(const FieldDefinition* field) {
  return vh_counted_positional(field) &&
         field->layout.positionPart->positional.dimension != nullptr &&
         field->layout.positionPart->positional.dimension->dependingOn != nullptr;
}

int32_t vh_counted_group_step(const FieldDefinition* group) {
  const auto& p = group->layout.positionPart->positional;
  return p.length + std::max(p.occurrenceSlack, 0);
}

bool vh_counted_placed(const TaskDefinition* task, const FieldDefinition* field) {
  if (task == nullptr || !vh_counted_positional(field) || field->layout.flags[1] == kReshapedField)
    return false;
  const auto& own = field->layout.positionPart->positional;
  const int64_t end = own.startPosition - 1 + std::max(own.length, 1);
  const FieldDefinition* record = vh_counted_record_of(field);
  for (const FieldDefinition* g = task->layoutFields; g != nullptr;
       g = g->layout.nextLayoutField) {
    if (vh_counted_group(g) && vh_counted_record_of(g) == record &&
        g->layout.positionPart->positional.startPosition - 1 < end) {
      return true;
    }
  }
  return false;
}

namespace {

// The field a counted group's DEPENDING ON names (vh_counted_group_count), whether or not it
// repeats; null when its record holds no such field or more than one (matches says how many).
const FieldDefinition* namedCount(const TaskDefinition* task, const FieldDefinition* group,
                                  int32_t* matches = nullptr) {
  const FieldDefinition* record = vh_counted_record_of(group);
  const NameReference* names = group->layout.positionPart->positional.dimension->dependingOn;
  const FieldDefinition* found = nullptr;
  for (const FieldDefinition* f = task->layoutFields; f != nullptr;
       f = f->layout.nextLayoutField) {
    if (!vh_counted_positional(f) || !named(f, names) || vh_counted_record_of(f) != record)
      continue;
    const NameReference* qualifier = names->next;
    for (const FieldDefinition* p = f->layout.parent; p != nullptr && qualifier != nullptr;
         p = p->layout.parent) {
      if (named(p, qualifier)) qualifier = qualifier->next;
    }
    if (qualifier != nullptr) continue;
    if (matches != nullptr) ++*matches;
    if (found != nullptr) return nullptr;
    found = f;
  }
  return found;
}

}  // namespace

const FieldDefinition* vh_counted_group_count(const TaskDefinition* task,
                                              const FieldDefinition* group) {
  const FieldDefinition* found = namedCount(task, group);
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
  const FieldDefinition* record = vh_counted_record_of(field);
  std::vector<CountedNode> repeated;
  for (const FieldDefinition* g = task->layoutFields; g != nullptr;
       g = g->layout.nextLayoutField) {
    if (!vh_counted_positional(g) || vh_counted_record_of(g) != record) continue;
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
    // A node over another's bytes that is not one of its members: one of them is or lies in a
    // REDEFINES (members lie one after another, copies of a group were listed once).
    for (size_t j = 0; j < i; ++j) {
      if (nodes[j].start < extentEnd(n) && n.start < extentEnd(nodes[j]) && !holds(nodes[j], n)) {
        if (const FieldDefinition* entry = redefiningOf(n.group)) refuseRedefines(entry);
        if (const FieldDefinition* entry = redefiningOf(nodes[j].group)) refuseRedefines(entry);
        vhinterr("CountedGroups", 5);
      }
    }
  }
  return nodes;
}

namespace {

constexpr int kMsgFollowsVariable = 241;  // PFAVF
constexpr int kMsgTooFewSubscripts = 473;  // ISCRP
constexpr int kMsgCountNotDefined = 297;   // FLND
constexpr int kMsgCountAmbiguous = 464;    // IQNAM

int64_t placeOfField(const FieldDefinition* f) {
  return f->layout.positionPart->positional.startPosition - 1;
}

// The node of nodes a repeated group of the layout is (the layout may list copies of it), or -1.
int32_t nodeOfGroup(const std::vector<CountedNode>& nodes, const FieldDefinition* g) {
  const auto& p = g->layout.positionPart->positional;
  const int32_t largest = vh_counted_group(g) ? p.dimension->maxOccurrences : p.occurrenceCount;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const CountedNode& n = nodes[i];
    if (n.group == g || (n.start == placeOfField(g) && n.step == vh_counted_group_step(g) &&
                         n.largest == largest && vh_counted_group(n.group) == vh_counted_group(g)))
      return static_cast<int32_t>(i);
  }
  return -1;
}

// Makes the copies of node i and the nodes it holds, offset bytes on: one per occurrence of a
// node to unroll (vh_counted_unrolled), each counted by the count its occurrence holds.
class Unroller {
 public:
  Unroller(const std::vector<CountedNode>& nodes, const std::vector<uint8_t>& unroll,
           const std::vector<const FieldDefinition*>& repeatedCounts)
      : nodes_(nodes), unroll_(unroll), counts_(repeatedCounts) {}

  void emit(int32_t i, int64_t offset, int32_t parent) {
    const CountedNode& n = nodes_[static_cast<size_t>(i)];
    const bool unrolled = unroll_[static_cast<size_t>(i)] != 0;
    for (int32_t k = 0; k < (unrolled ? n.largest : 1); ++k) {
      const int64_t moved = offset + (unrolled ? k * n.step : 0);
      CountedNode copy = n;
      copy.start = n.start + moved;
      copy.parent = parent;
      if (const FieldDefinition* count = counts_[static_cast<size_t>(i)]) {
        copy.count = count;
        copy.countAt = placeOfField(count) + shiftOf(placeOfField(count));
      }
      if (unrolled) {
        copy.largest = 1;
        copy.smallest = 1;
        if (vh_counted_group(n.group)) {
          copy.threshold = k + 1;
          copy.countSmallest = n.smallest;
          copy.countLargest = n.largest;
          copy.smallest = 0;
        }
        shifts_.push_back({n.start, n.step, k * n.step});
      }
      out.push_back(copy);
      const auto self = static_cast<int32_t>(out.size() - 1);
      for (size_t j = 0; j < nodes_.size(); ++j) {
        if (nodes_[j].parent == i) emit(static_cast<int32_t>(j), moved, self);
      }
      if (unrolled) shifts_.pop_back();
    }
  }

  std::vector<CountedNode> out;

 private:
  struct Shift {
    int64_t start;
    int64_t step;
    int64_t by;
  };
  // The bytes the occurrences being made move a place of the layout's first occurrences by.
  int64_t shiftOf(int64_t place) const {
    int64_t by = 0;
    for (const Shift& s : shifts_) {
      if (s.start <= place && place < s.start + s.step) by += s.by;
    }
    return by;
  }

  const std::vector<CountedNode>& nodes_;
  const std::vector<uint8_t>& unroll_;
  const std::vector<const FieldDefinition*>& counts_;
  std::vector<Shift> shifts_;
};

}  // namespace

std::vector<CountedNode> vh_counted_unrolled(const TaskDefinition* task,
                                             const std::vector<CountedNode>& nodes) {
  std::vector<uint8_t> unroll(nodes.size(), 0);
  std::vector<const FieldDefinition*> repeatedCounts(nodes.size(), nullptr);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const CountedNode& n = nodes[i];
    if (!vh_counted_group(n.group)) continue;
    int32_t matches = 0;
    const FieldDefinition* count =
        n.count != nullptr ? n.count : namedCount(task, n.group, &matches);
    if (count == nullptr) {
      // The group's record holds no field of the name its DEPENDING ON gives, or several.
      const NameReference* name = n.group->layout.positionPart->positional.dimension->dependingOn;
      vhperr_raise(matches == 0 ? kMsgCountNotDefined : kMsgCountAmbiguous, 1024, 1, kInsertText,
                   name->text, static_cast<int>(name->length));
    }
    // A count that does not end before its group starts would lie where the group's own
    // occurrences put it: it has no one place.
    if (placeOfField(count) + std::max(count->layout.positionPart->positional.length, 1) >
        n.start)
      vhperr_raise(kMsgFollowsVariable, 1024, 0);
    if (n.count != nullptr) continue;
    // Every group the count repeats in must hold the group it counts: each occurrence then
    // counts its own.
    for (const FieldDefinition* p = count->layout.parent; p != nullptr; p = p->layout.parent) {
      if (!vh_counted_positional(p)) continue;
      const auto& part = p->layout.positionPart->positional;
      if (part.occurrenceCount <= 1 && part.dimension == nullptr) continue;
      bool holdsGroup = false;
      for (const FieldDefinition* q = n.group->layout.parent; q != nullptr && !holdsGroup;
           q = q->layout.parent)
        holdsGroup = q == p;
      const int32_t node = holdsGroup ? nodeOfGroup(nodes, p) : -1;
      if (node < 0) {
        vhperr_raise(kMsgTooFewSubscripts, 1024, 1, kInsertText, count->name.data,
                     count->name.length);
      }
      unroll[static_cast<size_t>(node)] = 1;
    }
    repeatedCounts[i] = count;
  }
  if (std::none_of(unroll.begin(), unroll.end(), [](uint8_t u) { return u != 0; })) return nodes;
  Unroller unroller(nodes, unroll, repeatedCounts);
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].parent < 0) unroller.emit(static_cast<int32_t>(i), 0, -1);
  }
  return unroller.out;
}

namespace {

// How the counts place the bytes (vh_counted_place); false when they cover a node's occurrences
// only in part, or more than one of its occurrences without the whole node.
bool placeWithin(const std::vector<CountedNode>& nodes, int64_t place, int64_t length,
                 CountedPlace* placed) {
  CountedPlace& out = *placed;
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
      // Bytes that hold the whole node lack what it lacks.
      if (at <= n.start && extentEnd(n) <= at + bytes) {
        out.held.push_back({static_cast<int32_t>(i), 0});
        continue;
      }
      // The bytes lie in the node: they must lie in one of its occurrences.
      const int64_t occurrence = at < n.start ? -1 : (at - n.start) / n.step;
      if (occurrence < 0 || at + bytes > n.start + (occurrence + 1) * n.step) return false;
      if (occurrence > 0)
        out.terms.push_back({static_cast<int32_t>(i), static_cast<int32_t>(occurrence)});
      if (vh_counted_group(n.group))
        out.needs.push_back({static_cast<int32_t>(i), static_cast<int32_t>(occurrence + 1)});
      at -= occurrence * n.step;
      within = static_cast<int32_t>(i);
      deeper = true;
    }
  }
  return true;
}

}  // namespace

CountedPlace vh_counted_place(const std::vector<CountedNode>& nodes, int64_t place,
                              int64_t length, const FieldDefinition* field) {
  CountedPlace out;
  const bool within = placeWithin(nodes, place, length, &out);
  if (!within || !out.held.empty()) {
    // A REDEFINES over counted groups, in part or whole, gives their bytes no one layout.
    if (const FieldDefinition* entry = field != nullptr ? redefiningOf(field) : nullptr)
      refuseRedefines(entry);
  }
  // Only a REDEFINES puts a field over part of a node's occurrences (a group holds its members
  // whole, an occurrence lies in one of its group's): refused above.
  if (!within) vhinterr("CountedGroups", 6);
  return out;
}

bool vh_counted_over_groups(const TaskDefinition* task, const FieldDefinition* field) {
  if (!vh_counted_placed(task, field)) return false;
  const auto& p = field->layout.positionPart->positional;
  if (p.length <= 0) return false;
  const std::vector<CountedNode> nodes = vh_counted_nodes(task, field);
  const int64_t bytes =
      p.length + static_cast<int64_t>(vh_counted_group_step(field)) *
                     (std::max(p.occurrenceCount, 1) - 1);
  CountedPlace out;
  return !placeWithin(nodes, p.startPosition - 1, bytes, &out) || !out.held.empty();
}

// ---- reading a record's counts ----

namespace {

constexpr const char* kCountKindNotBuilt = "not built: fields placed by a count field of this kind";
constexpr int kMsgCountOutOfRange = 2169;  // ODOFOOR

}  // namespace

struct CountedReading {
  const CountedCounts* counts;
  CountedTerm* terms;  // the field's terms, then its needs, then the nodes it holds
  int32_t termsCount;
  int32_t needsCount;
  int32_t heldCount;
  int64_t placeAtLargest;
  int64_t lengthAtLargest;
};

namespace {

template <typename T>
T* generalArray(size_t n) {
  auto* p = static_cast<T*>(vhgtmef(static_cast<int64_t>(sizeof(T) * std::max<size_t>(n, 1))));
  std::memset(static_cast<void*>(p), 0, sizeof(T) * std::max<size_t>(n, 1));
  return p;
}

// The figures of one record for a field reading, on the reader's stack (records of up to
// kCountedNodesMost nodes).
struct ReadingFigures {
  int64_t value[kCountedNodesMost];
  const unsigned char* standing[kCountedNodesMost];
  int64_t occurrences[kCountedNodesMost];
  uint8_t reached[kCountedNodesMost];
  int64_t missing[kCountedNodesMost];
  int64_t shrink[kCountedNodesMost];
};

}  // namespace

bool vh_counted_count_reader(int32_t dataType, int32_t length, const void* formatSettings,
                             CountedCountField* count) {
  // Binary and floating items carry an attribute block when they are stored high byte first on
  // this host.
  const bool binary = dataType == kTypeSignedInteger || dataType == kTypeUnsignedInteger ||
                      dataType == kTypeFloat || dataType == kTypeDouble;
  count->bigEndian = binary && formatSettings != nullptr ? 1 : 0;
  if (count->bigEndian != 0 && length > 8) return false;
  // A count of characters holds its number as text, as an edited numeric does.
  const int32_t asType = dataType == kTypeCharacter ? kTypeEditedNumeric : dataType;
  if (vhdtclas(asType) != kTypeClassNumeric) return false;
  // A double is read as it stands.
  if (asType == kTypeDouble && length == 8) return true;
  count->read = vhcvfix(asType, length, kTypeDouble, 8);
  return count->read != nullptr;
}

CountedCounts* vh_counted_counts(const std::vector<CountedNode>& nodes,
                                 const char* /*notBuilt*/) {
  // A count is a field at a place: an unrolled group's occurrences each have their own.
  struct Count {
    const FieldDefinition* field;
    int64_t at;
  };
  auto countOf = [](const CountedNode& n) {
    return Count{n.count, n.countAt >= 0 ? n.countAt : placeOfField(n.count)};
  };
  std::vector<Count> fields;
  for (const CountedNode& n : nodes) {
    if (!vh_counted_group(n.group)) continue;
    // Every counted group has its count: vh_counted_unrolled refused a name its record holds
    // no field of, or several (FLND, IQNAM), and gave each occurrence of a count its own.
    if (n.count == nullptr) vhinterr("CountedGroups", 1);
    const Count c = countOf(n);
    if (std::none_of(fields.begin(), fields.end(),
                     [&c](const Count& d) { return d.field == c.field && d.at == c.at; }))
      fields.push_back(c);
  }
  std::sort(fields.begin(), fields.end(),
            [](const Count& a, const Count& b) { return a.at < b.at; });
  // Nodes close by the end of their bytes, each after the nodes it holds.
  std::vector<int32_t> closeOrder(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) closeOrder[i] = static_cast<int32_t>(i);
  std::sort(closeOrder.begin(), closeOrder.end(), [&nodes](int32_t a, int32_t b) {
    const int64_t ea = extentEnd(nodes[static_cast<size_t>(a)]);
    const int64_t eb = extentEnd(nodes[static_cast<size_t>(b)]);
    return ea != eb ? ea < eb : a > b;
  });
  std::vector<CountedCountField> counts;
  std::vector<CountedTerm> terms;
  for (const Count& c : fields) {
    const auto& p = c.field->layout.positionPart->positional;
    CountedCountField count{};
    // Copybook items of every usage have a count reader (text, zoned, packed, binary and
    // floating items of the lengths their pictures allow).
    if (p.length <= 0 ||
        !vh_counted_count_reader(p.dataType, p.length, p.formatSettings, &count))
      vhinterr("CountedGroups", 2);
    const int64_t at = c.at;
    count.placeAtLargest = at;
    count.length = p.length;
    for (const CountedNode& n : nodes) {
      if (n.start < at + p.length) ++count.opensBefore;
      if (extentEnd(n) <= at) ++count.closesBefore;
      // The count of a node lies before it (vh_counted_unrolled refused one that does not,
      // PFAVF).
      if (n.count == c.field && countOf(n).at == at && at + p.length > n.start)
        vhinterr("CountedGroups", 3);
    }
    // A count inside a node lies in its one occurrence (an unrolled group's) and the record's
    // counts before it place it. One a REDEFINES puts over the bytes of later occurrences of a
    // group, or inside a group that occurs more than once, would lie where that group's own
    // occurrences put it: refused as a count after a variable length field (PFAVF).
    const CountedPlace placed = vh_counted_place(nodes, at, p.length, c.field);
    for (const CountedTerm& t : placed.terms) {
      if (t.occurrences != 0) vhperr_raise(kMsgFollowsVariable, 1024, 0);
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
      const CountedNode& n = nodes[i];
      if (n.start < at && extentEnd(n) > at && n.largest != 1)
        vhperr_raise(kMsgFollowsVariable, 1024, 0);
    }
    count.termsStart = static_cast<int32_t>(terms.size());
    count.termsCount = static_cast<int32_t>(placed.terms.size());
    count.needsCount = static_cast<int32_t>(placed.needs.size());
    terms.insert(terms.end(), placed.terms.begin(), placed.terms.end());
    terms.insert(terms.end(), placed.needs.begin(), placed.needs.end());
    counts.push_back(count);
  }
  auto* k = generalArray<CountedCounts>(1);
  k->nodeCount = static_cast<int32_t>(nodes.size());
  k->nodes = generalArray<CountedCountsNode>(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    const CountedNode& n = nodes[i];
    int32_t index = -1;
    if (n.count != nullptr) {
      const Count c = countOf(n);
      index = static_cast<int32_t>(std::distance(
          fields.begin(), std::find_if(fields.begin(), fields.end(), [&c](const Count& d) {
            return d.field == c.field && d.at == c.at;
          })));
    }
    // An unrolled group's occurrence is checked against the group's limits.
    const bool occurrence = n.threshold > 0;
    k->nodes[i] = {n.step,
                   occurrence ? n.countLargest : n.largest,
                   occurrence ? n.countSmallest : n.smallest,
                   index,
                   n.parent,
                   n.threshold};
  }
  k->countCount = static_cast<int32_t>(counts.size());
  k->counts = generalArray<CountedCountField>(counts.size());
  std::copy(counts.begin(), counts.end(), k->counts);
  k->terms = generalArray<CountedTerm>(terms.size());
  std::copy(terms.begin(), terms.end(), k->terms);
  k->closeOrder = generalArray<int32_t>(closeOrder.size());
  std::copy(closeOrder.begin(), closeOrder.end(), k->closeOrder);
  return k;
}

CountedFigures vh_counted_figures(const CountedCounts* counts) {
  const auto n = static_cast<size_t>(counts->nodeCount);
  return {generalArray<int64_t>(n), generalArray<const unsigned char*>(n),
          generalArray<int64_t>(n), generalArray<uint8_t>(n),
          generalArray<int64_t>(n), generalArray<int64_t>(n)};
}

void vh_counted_out_of_limits(const CountedCounts* k, int32_t node,
                              const unsigned char* standing, int64_t recordNumber) {
  const CountedCountsNode& n = k->nodes[node];
  vh_counted_out_of_range(n.smallest, n.largest, standing, k->counts[n.count].length,
                          recordNumber);
}

void vh_counted_out_of_range(int32_t smallest, int32_t largest, const unsigned char* standing,
                             int32_t length, int64_t recordNumber) {
  auto number = static_cast<int32_t>(std::min<int64_t>(recordNumber, INT32_MAX));
  vhperr(kMsgCountOutOfRange, 1024, nullptr, 4, kInsertInteger, &smallest, 4, kInsertInteger,
         &largest, 4, kInsertText, standing, length, kInsertInteger, &number, 4);
}

// ---- reading a field a record's counts place ----

CountedReading* vh_counted_reading(const TaskDefinition* task, const FieldDefinition* field,
                                   int64_t place, int64_t length) {
  const std::vector<CountedNode> nodes = vh_counted_unrolled(task, vh_counted_nodes(task, field));
  // A field its counts place lies after or in a counted group of its record, a node.
  if (nodes.empty()) vhinterr("CountedGroups", 4);
  auto* r = generalArray<CountedReading>(1);
  r->counts = vh_counted_counts(nodes, kCountKindNotBuilt);
  const CountedPlace own = vh_counted_place(nodes, place, length, field);
  r->termsCount = static_cast<int32_t>(own.terms.size());
  r->needsCount = static_cast<int32_t>(own.needs.size());
  r->heldCount = static_cast<int32_t>(own.held.size());
  r->terms = generalArray<CountedTerm>(own.terms.size() + own.needs.size() + own.held.size());
  CountedTerm* to = std::copy(own.terms.begin(), own.terms.end(), r->terms);
  to = std::copy(own.needs.begin(), own.needs.end(), to);
  std::copy(own.held.begin(), own.held.end(), to);
  r->placeAtLargest = place;
  r->lengthAtLargest = length;
  return r;
}

namespace {

template <typename Figures>
int readPlace(const CountedReading* r, const unsigned char* data, int32_t length,
              int32_t recordNumber, int64_t* place, int64_t* bytes, Figures& s) {
  if (!vh_counted_read_counts(r->counts, data, length, recordNumber, s)) return -1;
  if (!vh_counted_reaches(s, r->terms + r->termsCount, r->needsCount)) return 0;
  *place = r->placeAtLargest - vh_counted_shift(s, r->terms, r->termsCount);
  *bytes = r->lengthAtLargest -
           vh_counted_shift(s, r->terms + r->termsCount + r->needsCount, r->heldCount);
  return 1;
}

// The figures of records of more nodes than the reader's stack takes, kept for the thread's
// later records: grown, never shrunk.
struct ThreadFigures {
  std::vector<int64_t> value, occurrences, missing, shrink;
  std::vector<const unsigned char*> standing;
  std::vector<uint8_t> reached;
};

}  // namespace

CountedFigures vh_counted_thread_figures(int32_t nodes) {
  thread_local ThreadFigures f;
  const auto n = static_cast<size_t>(std::max(nodes, 1));
  if (f.value.size() < n) {
    f.value.resize(n);
    f.occurrences.resize(n);
    f.missing.resize(n);
    f.shrink.resize(n);
    f.standing.resize(n);
    f.reached.resize(n);
  }
  return {f.value.data(),   f.standing.data(), f.occurrences.data(),
          f.reached.data(), f.missing.data(),  f.shrink.data()};
}

int vh_counted_read_place(const CountedReading* r, const unsigned char* data, int32_t length,
                          int32_t recordNumber, int64_t* place, int64_t* bytes) {
  if (r->counts->nodeCount <= kCountedNodesMost) {
    ReadingFigures s;
    return readPlace(r, data, length, recordNumber, place, bytes, s);
  }
  CountedFigures s = vh_counted_thread_figures(r->counts->nodeCount);
  return readPlace(r, data, length, recordNumber, place, bytes, s);
}
