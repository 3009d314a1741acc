// Engine lists: doubly linked lists with a sentinel node and a count, from the general area.
//
// An empty list's sentinel points to itself both ways and holds no item. Nodes are appended
// before the sentinel, so a list keeps insertion order.
#pragma once

#include <cstdint>

struct EngineListNode {
  void* item;
  EngineListNode* previous;
  EngineListNode* next;
};

struct EngineList {
  std::int32_t count;
  EngineListNode* sentinel;
};

// A new empty list (general area).
EngineList* vhlist_new();

// Makes the sentinel and sets the count to 0.
void vhlist_init(EngineList* list);

// Appends the item at the tail and returns its node.
EngineListNode* vhlist_append(EngineList* list, void* item);

// The first node, none when the list is empty.
EngineListNode* vhlist_first(EngineList* list);

// The next node, none at the end or for none.
EngineListNode* vhlist_next(EngineList* list, EngineListNode* node);

// The node's item, none for none or the sentinel.
void* vhlist_item(EngineList* list, EngineListNode* node);

// The number of items.
std::int32_t vhlist_count(EngineList* list);

// Moves every node of from to the tail of to, in order, and leaves from empty; the count moves
// with them. The nodes themselves move, so a node held for an item stays that item's node.
void vh_splice_lists(EngineList* to, EngineList* from);

// Unlinks and frees the node and returns its item. Internal error VHLSDEL case 1 for no list,
// 2 for an empty list, 3 for the sentinel.
void* vhlsdel(EngineList* list, EngineListNode* node);

// The three pending-operation lists of an invocation: all items, kind-1 items, kind-2 items.
struct PendingLists {
  EngineList all;
  EngineList kind1;
  EngineList kind2;
};

// Two further lists of the run context, made by vhrt_lists_init.
struct RuntimeLists {
  EngineList first;
  EngineList second;
};

// Run-context set-up of the lists: the record of two lists and the pending lists.
void vhrt_lists_init();

// Makes the invocation's three pending lists (VHPNDINI case 1 when the record is missing).
void vhpnd_create();

// Appends the item to the kind's list (1 or 2) and to the list of all; returns both nodes.
void vhpnd_add(PendingLists* lists, void* item, EngineListNode** kindNode,
               EngineListNode** allNode, int kind);

// Removes the item from both lists and returns it.
void* vhpnd_del(PendingLists* lists, EngineListNode* kindNode, EngineListNode* allNode, int kind);

// The invocation's pending lists.
PendingLists* vhpnd_current();
