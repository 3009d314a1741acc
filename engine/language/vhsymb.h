// The symbol table of a task: the names a task text defines (record layouts and their fields,
// conditions, copybook groups, ...), nested by COBOL-style level numbers (1 outermost). A name is
// defined under the entry defined last at a smaller level and resolved alone or qualified by the
// names of enclosing entries (A.B.C). Names compare without regard to the case of a-z; names of
// different kinds never meet.
//
// One table per invocation, made by vhsymb_init; entries come from the general area and are
// never removed singly: a new init moves them all to the free list.
#pragma once

#include <cstdint>

struct QualifiedNamePart;

struct SymbolEntry {
  SymbolEntry* next;          // definition order; also the free-list link
  SymbolEntry* bucketNext;    // the next entry of the same hash bucket
  std::int32_t nameLength;
  const char* name;           // the caller's text, not copied
  std::int32_t level;         // 1 or more; 0 only for the outermost entry
  std::int32_t kind;          // chosen by the defining action; 13 is the outermost entry
  void* data;                 // the definition record the name stands for
  SymbolEntry* parent;
  SymbolEntry* nextSibling;
  SymbolEntry* firstChild;
  SymbolEntry* shadowed;      // an older entry of this name and kind that this one replaced
  std::int32_t imported;      // defined from external metadata
  std::int32_t warned;        // message 2324 was issued for this entry
};

constexpr int kSymbolBuckets = 211;
constexpr int kSymbolUnnamedSlot = 211;
constexpr int kSymbolOutermostKind = 13;

struct SymbolTable {
  SymbolEntry* slots[kSymbolBuckets + 1];  // hash buckets and the slot of unnamed entries
  SymbolEntry* first;                      // definition order
  SymbolEntry* last;
  SymbolEntry* freeList;
  SymbolEntry* current;                    // where the next definition attaches
};

// Results of resolution.
constexpr int kSymbolFound = 0;
constexpr int kSymbolNotFound = 1;
constexpr int kSymbolAmbiguous = 2;         // two equally good definitions
constexpr int kSymbolAmbiguousLevel = 3;    // several candidates below level 1, none better

// Creates the invocation's table on first use, otherwise moves every entry to the free list and
// clears the slots; then makes the outermost entry (kind 13, level 0, unnamed) current.
void vhsymb_init();
// Frees all entries, the free list and the slots.
void vhsymb_free();
// Defines a name (length 0 or a null text for an unnamed entry) at *level under the current
// entry and makes it current. Siblings of one kind under one parent share a level: *level may be
// changed to the level actually used. A level below 1 is an internal error.
SymbolEntry* vhsymb_define(std::int32_t length, const char* name, void* data, std::int32_t kind,
                           std::int32_t* level);
// Resolves a name (its first part) qualified by the parts that follow (subscript parts are
// skipped). Returns 0 with *entry, 1 not found, 2 or 3 ambiguous (*entry none). Issues warning
// 2324 once per entry when a name is defined twice at level 1.
int vhsymb_resolve(const QualifiedNamePart* name, std::int32_t kind, SymbolEntry** entry);
// As vhsymb_resolve, with the group's name as the outermost qualifier unless the name already
// ends with it.
int vhsymb_resolve_qualified(QualifiedNamePart* name, std::int32_t kind, SymbolEntry* group,
                             SymbolEntry** entry);
// The first sibling after entry (in sibling order) of that kind and name, or none.
SymbolEntry* vhsymb_find_in_scope(std::int32_t length, const char* name, SymbolEntry* entry,
                                  std::int32_t kind);
// The level-1 entry that encloses entry (itself at level 1); internal error when there is none.
SymbolEntry* vhsymb_outermost_scope(SymbolEntry* entry);
// 1 when one of entry's children has entry's own kind, else 0.
int vhsymb_has_child_of_own_kind(const SymbolEntry* entry);
// The last child (in child-list order) of entry's own kind, or none.
void vhsymb_last_child_of_own_kind(SymbolEntry* entry, SymbolEntry** child);
// The next entry in definition order with the same level and kind; none when an entry of a
// smaller level comes first or entry has no parent.
void vhsymb_next_alike(SymbolEntry* entry, SymbolEntry** alike);

// 1 when two names are equal with the ASCII letters compared without case; an empty name equals
// nothing.
int vhsymb_compare_names(std::int32_t lengthA, const char* a, std::int32_t lengthB, const char* b);
