// The symbol table of a task (see vhsymb.h). Names hash by their first 32 characters in upper
// case into 211 buckets; a redefinition of a name and kind takes the older entry's place in its
// bucket and keeps it as its shadowed entry, so resolution sees every definition, newest first.
#include "engine/language/vhsymb.h"

#include <cstring>

#include "common/Generic/Utilities/StringUtilityFunctions.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/language/QualifiedNamePart.h"

namespace {

// Keeps named definitions in three linked structures at once: hash buckets for lookup, a parent
// and child tree for qualification, and a definition-order list that also serves to recycle and
// free entries. Defining an entry hangs it in the tree by its level, relative to the current
// entry, and then makes it current, so the order of definitions shapes the tree. Resolving finds
// the newest entry of a name and kind, follows its shadowed entries and checks qualifiers by
// climbing parents. The table belongs to the invocation context, and a new init recycles its
// entries, so older entry pointers must not be used afterwards.
constexpr int kSignificant = 32;
constexpr int kDuplicateMetadata = 2324;  // DUPLMETA

// The bucket of a name: its first 32 characters in upper case under the environment's LC_CTYPE.
int bucketOf(int length, const char* name) {
  char upper[kSignificant];
  // Names that differ only after character 32 share a bucket; sameSpelling then tells them apart
  // by comparing the full length.
  const int n = length < kSignificant ? length : kSignificant;
  std::memcpy(upper, name, n);
  if (vhctx()->runtime.localeFlags == nullptr) vhlocale_init();
  vhlocale_ctype(upper, n);
  return static_cast<int>(hash_pjw(kSignificant, upper, n));
}

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameSpelling(int lengthA, const char* a, int lengthB, const char* b) {
  // Empty names match nothing, not even each other, so unnamed entries cannot be found by name or
  // serve as qualifiers.
  if (lengthA <= 0 || lengthB <= 0 || lengthA != lengthB || a == nullptr || b == nullptr)
    return false;
  for (int i = 0; i < lengthA; ++i)
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  return true;
}

bool named(int length, const char* name) { return length > 0 && name != nullptr; }

SymbolTable* table() { return vhctx()->symbolTable; }

// The first name part of a qualifier chain at or after part (subscript parts skipped).
const QualifiedNamePart* nextNamePart(const QualifiedNamePart* part) {
  while (part != nullptr && part->text == nullptr) part = part->next;
  return part;
}

}  // namespace

void vhsymb_init() {
  InvocationContext* ctx = vhctx();
  SymbolTable* t = ctx->symbolTable;
  if (t == nullptr) {
    t = static_cast<SymbolTable*>(vhgtmef(sizeof(SymbolTable)));
    std::memset(t, 0, sizeof *t);
    ctx->symbolTable = t;
  } else {
    if (t->last != nullptr) {
      // Splices the whole definition list in front of the free list in one step. This must come
      // before first and last are cleared below, or the entries would be lost.
      t->last->next = t->freeList;
      t->freeList = t->first;
    }
    std::memset(t->slots, 0, sizeof t->slots);
    t->first = t->last = t->current = nullptr;
  }
  std::int32_t level = 0;
  SymbolEntry* outermost = t->freeList;
  if (outermost != nullptr) {
    t->freeList = outermost->next;
  } else {
    outermost = static_cast<SymbolEntry*>(vhgtmef(sizeof(SymbolEntry)));
  }
  std::memset(outermost, 0, sizeof *outermost);
  outermost->kind = kSymbolOutermostKind;
  // Level 0 lies below every valid level, so the upward walk in vhsymb_define ends here at the
  // latest.
  outermost->level = level;
  t->slots[kSymbolUnnamedSlot] = outermost;
  t->first = t->last = t->current = outermost;
}

void vhsymb_free() {
  InvocationContext* ctx = vhctx();
  SymbolTable* t = ctx->symbolTable;
  if (t == nullptr) return;
  // Each entry is on exactly one of these two lists. Shadowed entries stay on the definition list,
  // so they are freed here too.
  for (SymbolEntry* list : {t->first, t->freeList}) {
    while (list != nullptr) {
      SymbolEntry* next = list->next;
      void* block = list;
      vhfrmef(&block);
      list = next;
    }
  }
  void* block = t;
  vhfrmef(&block);
  ctx->symbolTable = nullptr;
}

SymbolEntry* vhsymb_define(std::int32_t length, const char* name, void* data, std::int32_t kind,
                           std::int32_t* level) {
  SymbolTable* t = table();
  if (t == nullptr) vhsymb_init(), t = table();
  const bool hasName = named(length, name);
  const int slot = hasName ? bucketOf(length, name) : kSymbolUnnamedSlot;
  SymbolEntry* replaced = nullptr;
  // Keeps the address of the pointer that leads to the match, so that a replacement can be linked
  // in without searching for its predecessor.
  SymbolEntry** link = &t->slots[slot];
  if (hasName) {
    for (; *link != nullptr; link = &(*link)->bucketNext) {
      if ((*link)->kind == kind && sameSpelling((*link)->nameLength, (*link)->name, length, name)) {
        replaced = *link;
        break;
      }
    }
  }

  SymbolEntry* entry = t->freeList;
  if (entry != nullptr) {
    t->freeList = entry->next;
  } else {
    entry = static_cast<SymbolEntry*>(vhgtmef(sizeof(SymbolEntry)));
  }
  // A recycled entry still holds its old links and flags; clearing also gives the new end of the
  // definition list a null next.
  std::memset(entry, 0, sizeof *entry);
  entry->nameLength = hasName ? length : 0;
  entry->name = hasName ? name : nullptr;
  entry->kind = kind;
  entry->data = data;
  entry->level = *level;
  if (*level < 1) vhinterr("VHSYMB", 1);

  // Climbs from the current entry to the first one whose level is not larger. A smaller level
  // makes it the parent, an equal one makes it a sibling. With levels 1, 5 and 10 open, a new 5
  // passes the 10 and joins the existing 5 under the 1.
  SymbolEntry* c = t->current;
  for (;;) {
    if (c->level < *level) {
      for (SymbolEntry* child = c->firstChild; child != nullptr; child = child->nextSibling) {
        // Takes over the level of an existing child of the same kind. If the 1 has a child at 5
        // and a 3 of that kind arrives, the 3 is stored as 5 and the caller's *level becomes 5.
        if (child->kind == kind && child->level != *level) {
          entry->level = *level = child->level;
          break;
        }
      }
      entry->parent = c;
      // Children are added at the front, so sibling order runs from the newest definition to the
      // oldest.
      entry->nextSibling = c->firstChild;
      c->firstChild = entry;
      break;
    }
    if (c->level == *level) {
      SymbolEntry* parent = c->parent;
      entry->parent = parent;
      entry->nextSibling = parent->firstChild;
      parent->firstChild = entry;
      break;
    }
    c = c->parent;
    if (c == nullptr) vhinterr("VHSYMB", 2);
  }

  t->current = entry;
  t->last->next = entry;
  t->last = entry;

  if (replaced != nullptr) {
    // The bucket keeps one entry per name and kind; older ones are reached only through shadowed.
    // The replaced entry keeps its place in the tree and in definition order.
    entry->shadowed = replaced;
    entry->bucketNext = replaced->bucketNext;
    *link = entry;
  } else {
    entry->bucketNext = t->slots[slot];
    t->slots[slot] = entry;
  }
  return entry;
}

int vhsymb_resolve(const QualifiedNamePart* name, std::int32_t kind, SymbolEntry** entry) {
  *entry = nullptr;
  SymbolTable* t = table();
  name = nextNamePart(name);
  if (t == nullptr || name == nullptr || !named(name->length, name->text)) return kSymbolNotFound;
  SymbolEntry* found = t->slots[bucketOf(name->length, name->text)];
  while (found != nullptr && !(found->kind == kind && sameSpelling(found->nameLength, found->name,
                                                                   name->length, name->text)))
    found = found->bucketNext;
  if (found == nullptr) return kSymbolNotFound;

  SymbolEntry* best = nullptr;
  int bestLevel = 0;
  bool bestDirect = false;
  int accepted = 0;
  bool duplicate = false;
  bool ambiguous = false;
  for (SymbolEntry* e = found; e != nullptr; e = e->shadowed) {
    bool direct = true;
    int level = e->level;
    SymbolEntry* from = e->parent;
    bool rejected = false;
    // The parts run from inner to outer. Each is sought from the parent of the previous match
    // upwards, so enclosing names may be left out, at the cost of direct. The level finally
    // compared is that of the last matched qualifier: for C in B in A at levels 10, 5 and 1, both
    // C with A and C with B and A give level 1, but only the latter is direct.
    for (const QualifiedNamePart* q = nextNamePart(name->next); q != nullptr;
         q = nextNamePart(q->next)) {
      SymbolEntry* ancestor = from;
      while (ancestor != nullptr &&
             !sameSpelling(ancestor->nameLength, ancestor->name, q->length, q->text))
        ancestor = ancestor->parent;
      if (ancestor == nullptr) {
        rejected = true;
        break;
      }
      if (ancestor != from) direct = false;
      level = ancestor->level;
      from = ancestor->parent;
    }
    if (rejected) continue;
    ++accepted;
    // The smallest level wins. The duplicate and ambiguous flags need no reset here, because they
    // are set only at level 1 and no named entry lies lower.
    if (best == nullptr || level < bestLevel) {
      best = e;
      bestLevel = level;
      bestDirect = direct;
      continue;
    }
    if (level != bestLevel || level != 1) continue;
    duplicate = false;
    // At level 1 a candidate whose qualifiers name each enclosing entry without a gap beats one
    // that skips some.
    if (direct != bestDirect) {
      if (direct) {
        best = e;
        bestDirect = direct;
      }
      ambiguous = false;
      continue;
    }
    duplicate = true;
    // Between equals, a definition not marked imported is preferred to an imported one. Two that
    // are not imported are ambiguous, as are imported ones below level 1 that share a parent with
    // the best.
    if (e->imported != 0) {
      if (e->parent == best->parent && e->level > 1) ambiguous = true;
    } else if (best->imported != 0) {
      best = e;
    } else {
      ambiguous = true;
    }
  }

  if (best == nullptr) return kSymbolNotFound;
  if (ambiguous) return kSymbolAmbiguous;
  if (duplicate) {
    if (best->warned == 0) {
      best->warned = 1;
      vhperr(kDuplicateMetadata, 2, nullptr, 1, kInsertText, best->name, best->nameLength);
    }
    *entry = best;
    return kSymbolFound;
  }
  // A second accepted candidate is enough here, even at a larger level: matches at levels 3 and 5
  // give this result, not the entry at 3.
  if (accepted > 1 && bestLevel > 1) return kSymbolAmbiguousLevel;
  *entry = best;
  return kSymbolFound;
}

int vhsymb_resolve_qualified(QualifiedNamePart* name, std::int32_t kind, SymbolEntry* group,
                             SymbolEntry** entry) {
  QualifiedNamePart* outermost = name;
  while (outermost->next != nullptr) outermost = outermost->next;
  // An unnamed group gives a part with null text, which resolution skips like a subscript.
  QualifiedNamePart groupPart{group->nameLength, group->name, 0, nullptr};
  const bool hang =
      !sameSpelling(outermost->length, outermost->text, group->nameLength, group->name);
  if (hang) outermost->next = &groupPart;
  const int result = vhsymb_resolve(name, kind, entry);
  // The part lives on this stack frame, so the caller's chain must be restored before returning.
  if (hang) outermost->next = nullptr;
  return result;
}

SymbolEntry* vhsymb_find_in_scope(std::int32_t length, const char* name, SymbolEntry* entry,
                                  std::int32_t kind) {
  // The entry itself is not tested, and since siblings run newest first, only those defined before
  // it are searched.
  for (SymbolEntry* s = entry->nextSibling; s != nullptr; s = s->nextSibling)
    if (s->kind == kind && sameSpelling(s->nameLength, s->name, length, name)) return s;
  return nullptr;
}

SymbolEntry* vhsymb_outermost_scope(SymbolEntry* entry) {
  while (entry != nullptr && entry->level != 1) entry = entry->parent;
  if (entry == nullptr) vhinterr("VHSYMBTL", 1);
  return entry;
}

int vhsymb_has_child_of_own_kind(const SymbolEntry* entry) {
  for (const SymbolEntry* c = entry->firstChild; c != nullptr; c = c->nextSibling)
    if (c->kind == entry->kind) return 1;
  return 0;
}

void vhsymb_last_child_of_own_kind(SymbolEntry* entry, SymbolEntry** child) {
  *child = nullptr;
  // Keeps overwriting the result to the end of the list, which yields the child of this kind that
  // was defined first.
  for (SymbolEntry* c = entry->firstChild; c != nullptr; c = c->nextSibling)
    if (c->kind == entry->kind) *child = c;
}

void vhsymb_next_alike(SymbolEntry* entry, SymbolEntry** alike) {
  *alike = nullptr;
  if (entry->parent == nullptr) return;
  // For levels 1, 5, 10, 5, 1 of one kind, the first 5 passes over the 10 and finds the second 5;
  // from there the final 1 ends the search with none.
  for (SymbolEntry* e = entry->next; e != nullptr; e = e->next) {
    if (e->level < entry->level) return;
    if (e->level == entry->level && e->kind == entry->kind) {
      *alike = e;
      return;
    }
  }
}

int vhsymb_compare_names(std::int32_t lengthA, const char* a, std::int32_t lengthB, const char* b) {
  // Both texts must be readable for the given length once the lengths are equal and positive, as
  // null is not checked here.
  if (lengthA <= 0 || lengthB <= 0 || lengthA != lengthB) return 0;
  for (std::int32_t i = 0; i < lengthA; ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return 0;
  }
  return 1;
}
