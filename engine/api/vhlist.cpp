// Engine lists and the invocation's pending-operation lists.
//
// Nodes and list records come from the invocation's general area and go with it; vhlsdel frees
// a node early.
#include "engine/api/vhlist.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"

EngineList* vhlist_new() {
  auto* list = static_cast<EngineList*>(vhgtmef(sizeof(EngineList)));
  vhlist_init(list);
  return list;
}

// The sentinel is a separate block, so the EngineList record itself can be embedded in another
// structure, as in PendingLists. Calling this on a list in use would drop its nodes.
void vhlist_init(EngineList* list) {
  auto* sentinel = static_cast<EngineListNode*>(vhgtmef(sizeof(EngineListNode)));
  sentinel->item = nullptr;
  sentinel->previous = sentinel;
  sentinel->next = sentinel;
  list->sentinel = sentinel;
  list->count = 0;
}

EngineListNode* vhlist_append(EngineList* list, void* item) {
  auto* node = static_cast<EngineListNode*>(vhgtmef(sizeof(EngineListNode)));
  EngineListNode* sentinel = list->sentinel;
  node->item = item;
  node->next = sentinel;
  node->previous = sentinel->previous;
  // The old tail is still reached through sentinel->previous, so this must come before the next
  // assignment. In an empty list that tail is the sentinel itself, which makes the node first as
  // well as last without a special case.
  sentinel->previous->next = node;
  sentinel->previous = node;
  ++list->count;
  return node;
}

EngineListNode* vhlist_first(EngineList* list) {
  EngineListNode* first = list->sentinel->next;
  return first == list->sentinel ? nullptr : first;
}

EngineListNode* vhlist_next(EngineList* list, EngineListNode* node) {
  if (node == nullptr) return nullptr;
  EngineListNode* next = node->next;
  return next == list->sentinel ? nullptr : next;
}

void* vhlist_item(EngineList* list, EngineListNode* node) {
  if (node == nullptr || node == list->sentinel) return nullptr;
  return node->item;
}

std::int32_t vhlist_count(EngineList* list) { return list->count; }

void vh_splice_lists(EngineList* to, EngineList* from) {
  EngineListNode* source = from->sentinel;
  // Splicing a list onto itself would end with its sentinel reset and its nodes lost, and an empty
  // source would link its own sentinel into the target.
  if (to == from || source->next == source) return;
  EngineListNode* target = to->sentinel;
  // With A B in to and C D in from, these four steps link C back to B, B on to C, D on to the
  // target sentinel, and that sentinel back to D. The old tail B is read twice before it is
  // overwritten.
  source->next->previous = target->previous;
  target->previous->next = source->next;
  source->previous->next = target;
  target->previous = source->previous;
  // The source sentinel stays with from, pointing to itself again, so from can be appended to
  // afterwards.
  source->next = source;
  source->previous = source;
  to->count += from->count;
  from->count = 0;
}

// The node must belong to this list; membership is not checked, and the count lowered is that of
// the list passed in.
void* vhlsdel(EngineList* list, EngineListNode* node) {
  if (list == nullptr) vhinterr("VHLSDEL", 1);
  if (list->count <= 0) vhinterr("VHLSDEL", 2);
  if (node == list->sentinel) vhinterr("VHLSDEL", 3);
  void* item = node->item;
  node->previous->next = node->next;
  node->next->previous = node->previous;
  --list->count;
  // Frees the block and nulls only this local pointer. Copies the caller holds are invalid
  // afterwards, which is why the item was read first.
  vhfrmef(reinterpret_cast<void**>(&node));
  return item;
}

void vhrt_lists_init() {
  RuntimeServices& rt = vhctx()->runtime;
  auto* lists = static_cast<RuntimeLists*>(vhgtmef(sizeof(RuntimeLists)));
  vhlist_init(&lists->first);
  vhlist_init(&lists->second);
  rt.runtimeLists = lists;
  rt.pendingLists = static_cast<PendingLists*>(vhgtmef(sizeof(PendingLists)));
  // vhpnd_create finds the record through the context, so pendingLists must be assigned before
  // this call.
  vhpnd_create();
}

void vhpnd_create() {
  PendingLists* lists = vhctx()->runtime.pendingLists;
  if (lists == nullptr) vhinterr("VHPNDINI", 1);
  vhlist_init(&lists->all);
  vhlist_init(&lists->kind1);
  vhlist_init(&lists->kind2);
}

// The item gets two separate nodes, one in each list. The caller keeps both, so that vhpnd_del can
// unlink them without searching.
void vhpnd_add(PendingLists* lists, void* item, EngineListNode** kindNode,
               EngineListNode** allNode, int kind) {
  if (kind != 1 && kind != 2) vhinterr("VHPNDADD", 1);
  *kindNode = vhlist_append(kind == 1 ? &lists->kind1 : &lists->kind2, item);
  *allNode = vhlist_append(&lists->all, item);
}

// The kind must be the one given to vhpnd_add, since it selects the list whose count is lowered.
void* vhpnd_del(PendingLists* lists, EngineListNode* kindNode, EngineListNode* allNode, int kind) {
  if (kind != 1 && kind != 2) vhinterr("VHPNDDEL", 1);
  vhlsdel(&lists->all, allNode);
  return vhlsdel(kind == 1 ? &lists->kind1 : &lists->kind2, kindNode);
}

PendingLists* vhpnd_current() { return vhctx()->runtime.pendingLists; }
