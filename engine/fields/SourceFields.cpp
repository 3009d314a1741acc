// Fields bound to sources; see SourceFields.h.
#include "engine/fields/SourceFields.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "common/Generic/Utilities/CountedText.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/HeaderRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/records/vhinf.h"

namespace {

constexpr int32_t kKindLayout = 2;
constexpr int32_t kNamedSource = 2;  // InputEntry::sourceKind of a file or other named source
constexpr int32_t kFileSpec = 1;     // SourceSpecification::specKind of a file
constexpr int kMsgAmbiguousReference = 464;  // IQNAM
constexpr int32_t kHeaderBuilt = 1;  // layout.flags[0] of fields made from a header record
constexpr int32_t kXmlBuilt = 2;     // layout.flags[0] of fields made from an XML source's layout
constexpr int32_t kNullable = 2 | 4 | 8;
// layout.sharedSources of a copy that stands for its source's field alone.
constexpr int32_t kOwnSourceOnly = -1;

bool isLayoutRecord(const FieldDefinition* f) {
  return f->kind == kKindLayout && f->layout.positionPart != nullptr &&
         f->layout.positionPart->level == 1;
}

// Whether f, met walking on from a header layout's record entry, is still one of its names: the
// task's fields run on past the layout's last name (the next layout's record entry, or an XML
// source's fields, which have no record entry of their own).
bool headerName(const FieldDefinition* f) {
  return f != nullptr && !isLayoutRecord(f) && f->layout.flags[0] == kHeaderBuilt;
}

// The header layout bound to the source (its record entry), or none.
const FieldDefinition* layoutOfSource(const TaskDefinition* task, int32_t source) {
  for (const FieldDefinition* f = task->layoutFields; f != nullptr;
       f = f->layout.nextLayoutField) {
    if (isLayoutRecord(f) && f->layout.flags[0] == kHeaderBuilt &&
        f->layout.boundSource == source + 1) {
      return f;
    }
  }
  return nullptr;
}

bool xmlBound(const FieldDefinition* f) {
  return f->kind == kKindLayout && f->layout.flags[0] == kXmlBuilt && f->layout.boundSource != 0;
}

// Whether the source has XML fields of its own bound to it.
bool hasXmlFields(const TaskDefinition* task, int32_t source) {
  for (const FieldDefinition* f = task->layoutFields; f != nullptr;
       f = f->layout.nextLayoutField) {
    if (xmlBound(f) && f->layout.boundSource == source + 1) return true;
  }
  return false;
}

// The field of the name among the XML fields bound to the source, or none.
FieldDefinition* xmlFieldOfSource(const TaskDefinition* task, const FieldDefinition* field,
                                  int32_t source) {
  for (FieldDefinition* f = task->layoutFields; f != nullptr; f = f->layout.nextLayoutField) {
    if (xmlBound(f) && f->layout.boundSource == source + 1 &&
        vhinf_same_name(f->name.data, f->name.length, field->name.data, field->name.length))
      return f;
  }
  return nullptr;
}

// The header layout whose names the source's records are read by when the source shares
// another source's (a header of the same names and layout name binds no layout of its own), or
// none.
const FieldDefinition* sharedLayoutOf(const TaskDefinition* task, const InputEntry* source) {
  if (source == nullptr || source->sourceKind != kNamedSource) return nullptr;
  const auto* spec = static_cast<const SourceSpecification*>(source->sourcePart);
  if (spec == nullptr || spec->specKind != kFileSpec) return nullptr;
  const auto* file = static_cast<const FileSourcePart*>(spec->specPart);
  if (file == nullptr || file->headerLayout.length <= 0) return nullptr;
  const NamesRecordSpec* names = nullptr;
  for (const HeaderDefinition* h = task->headerDefinitions; h != nullptr; h = h->nextHeader) {
    if (vhinf_same_name(h->headerName.data, h->headerName.length, file->headerLayout.data,
                        file->headerLayout.length)) {
      names = h->namesRecord;
      break;
    }
  }
  if (names == nullptr) return nullptr;
  for (const FieldDefinition* f = task->layoutFields; f != nullptr;
       f = f->layout.nextLayoutField) {
    if (isLayoutRecord(f) && f->layout.flags[0] == kHeaderBuilt &&
        vhinf_same_name(f->name.data, f->name.length, names->layoutName.data,
                        names->layoutName.length)) {
      return f;
    }
  }
  return nullptr;
}

// The header layout the source's records are read by: the one bound to it, else the one its
// header shares with an earlier source; none for a source of no header layout.
const FieldDefinition* layoutReadBy(const TaskDefinition* task, const InputEntry* source) {
  const FieldDefinition* layout = layoutOfSource(task, source->number);
  return layout != nullptr ? layout : sharedLayoutOf(task, source);
}

// Whether the records of the source hold a field of the name of field, a field bound to a
// source (see vhsourcefields_join_side_of).
bool sourceHolds(const TaskDefinition* task, const FieldDefinition* field,
                 const InputEntry* source) {
  const int32_t number = source->number;
  if (field->layout.boundSource == number + 1) return true;
  if (xmlBound(field)) return xmlFieldOfSource(task, field, number) != nullptr;
  const FieldDefinition* layout = layoutReadBy(task, source);
  if (layout == nullptr) return false;
  for (const FieldDefinition* f = layout->layout.nextLayoutField; headerName(f);
       f = f->layout.nextLayoutField) {
    if (vhinf_same_name(f->name.data, f->name.length, field->name.data, field->name.length))
      return true;
  }
  return false;
}


// ---- The index vhsourcefields_field_of_source reads ----------------------------------------
//
// A join side of hundreds of sources asks for each of its fields in each source: searching the
// task's lists on every call made the set-up quadratic in the sources (and worse in their
// fields). The index holds what those searches find, built once for a state of the task's
// lists: the sources by position, for each source number whether it has XML fields of its own
// and the header layout it is read by, and the names of each header layout and of each source's
// XML fields (the first field of a name, as the searches found it).

// Bumped whenever a field is bound to a source, so that an index built before the binding is
// built again.
std::atomic<uint64_t> sourceBindings{0};

uint64_t sourceBindingCount() { return sourceBindings.load(std::memory_order_relaxed); }

uint64_t sourceNameHash(const char* name, int64_t length) {
  uint64_t h = 1469598103934665603ull;
  for (int64_t i = 0; i < length; ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return h;
}

struct SourceFieldIndex {
  // The state of the task it was built for.
  const TaskDefinition* task = nullptr;
  const FieldDefinition* layoutFields = nullptr;
  const FieldDefinition* layoutFieldsTail = nullptr;
  const InputEntry* inputHead = nullptr;
  const InputEntry* inputTail = nullptr;
  const HeaderDefinition* headers = nullptr;
  uint64_t bound = 0;  // sourceBindingCount() then
  bool built = false;
  std::vector<const InputEntry*> byPosition;
  std::vector<int32_t> numberAt;  // the number of the source at each position
  // By source number: the task's entry of that number, whether it has XML fields of its own,
  // and the header layout it is read by.
  std::vector<const InputEntry*> entryOf;
  std::vector<uint8_t> xmlFields;
  std::vector<const FieldDefinition*> readBy;
  // vhsourcefields_placed_apart of the task.
  int32_t placedApart = 0;
  // Names: an open-addressed table of (owner, name) -> field; the owner is a header layout's
  // record entry, or for XML fields the source's number (layout none).
  struct Name {
    const FieldDefinition* layout;
    int32_t xmlSource;
    uint64_t hash;
    FieldDefinition* field;
  };
  std::vector<Name> names;
  size_t mask = 0;

  bool current(const TaskDefinition* t) const {
    return built && task == t && layoutFields == t->layoutFields &&
           layoutFieldsTail == t->layoutFieldsTail && inputHead == t->inputList.head &&
           inputTail == t->inputList.tail && headers == t->headerDefinitions &&
           bound == sourceBindingCount();
  }

  // The hash of a name of an owner: the sources' layouts share their names.
  static uint64_t hashOf(const FieldDefinition* owner, int32_t xmlSource,
                         const FieldDefinition* field) {
    uint64_t h = sourceNameHash(field->name.data, field->name.length);
    h ^= (reinterpret_cast<uintptr_t>(owner) >> 4) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(static_cast<uint32_t>(xmlSource)) * 0xC2B2AE3D27D4EB4Full;
    return h ^ (h >> 29);
  }

  // Adds a name unless the owner has one of that name already (the first one stays).
  void add(const FieldDefinition* owner, int32_t xmlSource, FieldDefinition* field) {
    const uint64_t h = hashOf(owner, xmlSource, field);
    for (size_t at = h & mask;; at = (at + 1) & mask) {
      Name& slot = names[at];
      if (slot.field == nullptr) {
        slot = Name{owner, xmlSource, h, field};
        return;
      }
      if (slot.hash == h && slot.layout == owner && slot.xmlSource == xmlSource &&
          vhinf_same_name(slot.field->name.data, slot.field->name.length, field->name.data,
                          field->name.length))
        return;
    }
  }

  FieldDefinition* find(const FieldDefinition* owner, int32_t xmlSource,
                        const FieldDefinition* field) const {
    const uint64_t h = hashOf(owner, xmlSource, field);
    for (size_t at = h & mask;; at = (at + 1) & mask) {
      const Name& slot = names[at];
      if (slot.field == nullptr) return nullptr;
      if (slot.hash == h && slot.layout == owner && slot.xmlSource == xmlSource &&
          vhinf_same_name(slot.field->name.data, slot.field->name.length, field->name.data,
                          field->name.length))
        return slot.field;
    }
  }

  // What the records of an entry are read by, searched for in the task's lists.
  static const void* searchedReadOf(const TaskDefinition* t, const InputEntry* e) {
    return hasXmlFields(t, e->number) ? static_cast<const void*>(e) : layoutReadBy(t, e);
  }

  // Whether the index answers for the entry: the task's own entry of its number.
  bool holds(const InputEntry* e) const {
    return e->number >= 0 && static_cast<size_t>(e->number) < entryOf.size() &&
           entryOf[static_cast<size_t>(e->number)] == e;
  }

  // What the records of the task's entry are read by (vhsourcefields_placed_apart_among): the
  // entry itself for a source of XML fields of its own, else its header layout, or none.
  const void* readOf(const InputEntry* e) const {
    const auto n = static_cast<size_t>(e->number);
    return xmlFields[n] != 0 ? static_cast<const void*>(e) : readBy[n];
  }

  void build(const TaskDefinition* t) {
    task = t;
    layoutFields = t->layoutFields;
    layoutFieldsTail = t->layoutFieldsTail;
    inputHead = t->inputList.head;
    inputTail = t->inputList.tail;
    headers = t->headerDefinitions;
    bound = sourceBindingCount();
    byPosition.clear();
    numberAt.clear();
    int32_t numbers = 0;
    for (const InputEntry* e = t->inputList.head; e != nullptr; e = e->next) {
      byPosition.push_back(e);
      numberAt.push_back(e->number);
      if (e->number + 1 > numbers) numbers = e->number + 1;
      if (e == t->inputList.tail) break;
    }
    int64_t fields = 0;
    for (const FieldDefinition* f = t->layoutFields; f != nullptr; f = f->layout.nextLayoutField)
      ++fields;
    entryOf.assign(static_cast<size_t>(numbers), nullptr);
    xmlFields.assign(static_cast<size_t>(numbers), 0);
    readBy.assign(static_cast<size_t>(numbers), nullptr);
    size_t slots = 16;
    while (slots < 2 * static_cast<size_t>(fields) + 16) slots *= 2;
    names.assign(slots, Name{nullptr, 0, 0, nullptr});
    mask = slots - 1;
    // XML fields by their source, header layouts by the source bound to them, and each layout's
    // names, in the order of the task's fields.
    std::vector<const FieldDefinition*> own(static_cast<size_t>(numbers), nullptr);
    for (FieldDefinition* f = t->layoutFields; f != nullptr; f = f->layout.nextLayoutField) {
      const int32_t source = f->layout.boundSource - 1;
      if (xmlBound(f)) {
        if (source < numbers) xmlFields[static_cast<size_t>(source)] = 1;
        add(nullptr, source, f);
      } else if (isLayoutRecord(f) && f->layout.flags[0] == kHeaderBuilt) {
        if (source >= 0 && source < numbers && own[static_cast<size_t>(source)] == nullptr)
          own[static_cast<size_t>(source)] = f;
        for (FieldDefinition* n = f->layout.nextLayoutField; headerName(n);
             n = n->layout.nextLayoutField)
          add(f, -1, n);
      }
    }
    for (const InputEntry* e : byPosition) {
      if (e->number < 0 || e->number >= numbers) continue;
      const auto n = static_cast<size_t>(e->number);
      if (entryOf[n] != nullptr) continue;  // (the first of a number, as the searches found)
      entryOf[n] = e;
      const FieldDefinition* layout = own[n];
      readBy[n] = layout != nullptr ? layout : sharedLayoutOf(t, e);
    }
    placedApart = 0;
    const void* seen = nullptr;
    for (const InputEntry* e : byPosition) {
      const void* read = holds(e) ? readOf(e) : searchedReadOf(t, e);
      if (read == nullptr) continue;
      if (seen != nullptr && read != seen) placedApart = 1;
      seen = read;
    }
    built = true;
  }
};

// The calling thread's index for the task, built again when the task's lists or bindings
// changed since it was built.
const SourceFieldIndex& sourceFieldIndexOf(const TaskDefinition* task) {
  thread_local SourceFieldIndex index;
  if (!index.current(task)) index.build(task);
  return index;
}
}  // namespace

int32_t vhsourcefields_join_side_of(const TaskDefinition* task, const FieldDefinition* field) {
  if (task == nullptr || field == nullptr) return 0;
  if (field->kind != kKindLayout || field->layout.boundSource == 0) return 0;
  int32_t holding = 0;
  int32_t number = 0;  // the sides in their order: 1 left, 2 right
  for (const JoinSide* side = task->joinSides; side != nullptr; side = side->next) {
    ++number;
    for (const InputEntry* e = side->inputs.head; e != nullptr; e = e->next) {
      if (sourceHolds(task, field, e)) {
        if (holding != 0) return 0;
        holding = number;
        break;
      }
      if (e == side->inputs.tail) break;
    }
    if (side == task->joinSidesTail) break;
  }
  return holding == 1 || holding == 2 ? holding : 0;
}

int32_t vhsourcefields_unqualified_join_side(const TaskDefinition* task,
                                             const FieldDefinition* field) {
  const int32_t side = vhsourcefields_join_side_of(task, field);
  if (side != 0) return side;
  CountedText name = field->name;
  vhperr_issue_once_for_text(&name, kMsgAmbiguousReference);
  return 0;
}

void vhsourcefields_bind_xml(FieldDefinition* field, int32_t source) {
  if (field->kind != kKindLayout) return;
  field->layout.flags[0] = kXmlBuilt;
  field->layout.boundSource = source + 1;
  sourceBindings.fetch_add(1, std::memory_order_relaxed);
}

void vhsourcefields_mark_xml(FieldDefinition* field) {
  if (field->kind == kKindLayout) field->layout.flags[0] = kXmlBuilt;
}

void vhsourcefields_bind(FieldDefinition* field, int32_t source) {
  if (field->kind != kKindLayout) return;
  sourceBindings.fetch_add(1, std::memory_order_relaxed);
  if (field->layout.boundSource == 0) {
    field->layout.boundSource = source + 1;
  } else if (field->layout.boundSource != source + 1) {
    field->layout.sharedSources = 1;
  }
}

FieldDefinition* vhsourcefields_own_source_copy(const FieldDefinition* field) {
  auto* copy = static_cast<FieldDefinition*>(vhgtmps(sizeof(FieldDefinition)));
  std::memcpy(static_cast<void*>(copy), field, sizeof(FieldDefinition));
  if (copy->kind == kKindLayout && copy->layout.boundSource != 0 && !xmlBound(copy)) {
    copy->layout.sharedSources = kOwnSourceOnly;
  }
  return copy;
}

int32_t vhsourcefields_source_of(const FieldDefinition* field) {
  if (field == nullptr || field->kind != kKindLayout) return -1;
  return field->layout.boundSource - 1;
}

int32_t vhsourcefields_placed_apart_among(const TaskDefinition* task, const InputEntry* first,
                                          const InputEntry* last) {
  if (task == nullptr) return 0;
  // Each source is read by its header layout (its own or one it shares) or by its own XML
  // fields; two sources read by different ones place their fields apart.
  const SourceFieldIndex& index = sourceFieldIndexOf(task);
  const void* seen = nullptr;
  for (const InputEntry* e = first; e != nullptr; e = e->next) {
    const void* readBy =
        index.holds(e) ? index.readOf(e) : SourceFieldIndex::searchedReadOf(task, e);
    if (readBy != nullptr) {
      if (seen != nullptr && readBy != seen) return 1;
      seen = readBy;
    }
    if (e == last) break;
  }
  return 0;
}

int32_t vhsourcefields_header_bound(const TaskDefinition* task) {
  if (task == nullptr) return 0;
  for (const FieldDefinition* f = task->layoutFields; f != nullptr;
       f = f->layout.nextLayoutField) {
    if (isLayoutRecord(f) && f->layout.flags[0] == kHeaderBuilt && f->layout.boundSource != 0)
      return 1;
  }
  return 0;
}

int32_t vhsourcefields_header_built(const FieldDefinition* field) {
  return field != nullptr && field->kind == kKindLayout && field->layout.flags[0] == kHeaderBuilt
             ? 1
             : 0;
}

int32_t vhsourcefields_xml_built(const FieldDefinition* field) {
  return field != nullptr && field->kind == kKindLayout && field->layout.flags[0] == kXmlBuilt
             ? 1
             : 0;
}

int32_t vhsourcefields_placed_apart(const TaskDefinition* task) {
  if (task == nullptr) return 0;
  return sourceFieldIndexOf(task).placedApart;
}

FieldDefinition* vhsourcefields_field_of_source(const TaskDefinition* task,
                                                FieldDefinition* field, int32_t position,
                                                int32_t* missing) {
  *missing = 0;
  if (task == nullptr || field == nullptr || field->kind != kKindLayout ||
      field->layout.boundSource == 0) {
    return field;
  }
  const SourceFieldIndex& index = sourceFieldIndexOf(task);
  // The source's number in the task's definition, which bound the headers' fields.
  // (A position below 0 is the first source's.)
  const size_t at = position > 0 ? static_cast<size_t>(position) : 0;
  if (at >= index.byPosition.size()) return field;
  const int32_t source = index.numberAt[at];
  if (field->layout.boundSource == source + 1) return field;
  const bool known = source >= 0 && static_cast<size_t>(source) < index.readBy.size();
  // A source of XML fields of its own reads the name among them, whether the field is another
  // XML source's or a header's: a header's delimited field says nothing of an XML record.
  const bool xml = known && index.xmlFields[static_cast<size_t>(source)] != 0;
  // A source whose header shares an earlier source's layout reads its records by that layout.
  const FieldDefinition* layout =
      xml || !known ? nullptr : index.readBy[static_cast<size_t>(source)];
  if (!xml && layout == nullptr) return field;
  if (!xml && layout->layout.boundSource == field->layout.boundSource) return field;
  if (field->layout.sharedSources == kOwnSourceOnly) {
    *missing = 1;
    return nullptr;
  }
  FieldDefinition* same = xml ? index.find(nullptr, source, field) : index.find(layout, -1, field);
  *missing = same == nullptr ? 1 : 0;
  return same;
}

int32_t vhsourcefields_source_count(const TaskDefinition* task) {
  if (task == nullptr) return 0;
  return static_cast<int32_t>(sourceFieldIndexOf(task).byPosition.size());
}

int32_t vhsourcefields_read_alike(int32_t type, const void* format, int32_t otherType,
                                  const void* otherFormat) {
  if (type != otherType) return 0;
  const EncodingEnum x = getFieldEncoding(type, format);
  const EncodingEnum y = getFieldEncoding(otherType, otherFormat);
  const auto byteOrdered = [](EncodingEnum id) {
    return id == kEncodingUtf8 || unicode_encoding_is_ascii_compatible(id) != 0;
  };
  return x == y || (byteOrdered(x) && byteOrdered(y)) ? 1 : 0;
}

ProcessingDescriptor* vhsourcefields_missing_value(const FieldDefinition* field) {
  ProcessingDescriptor* d = vh_new_processing_descriptor(kDescConstant);
  d->slot[kConstSlotLength].word = 0;
  const bool nullable = field != nullptr && field->kind == kKindLayout &&
                        (field->layout.nullIndication & kNullable) != 0;
  d->slot[kConstSlotState].word = nullable ? kValueNull : kValueValid;
  return d;
}
