// Counted lists of the sort core: a header {count, first, last} over nodes whose first word links
// to the next node. The parallel phase-1 control keeps its work queues in them, and the record
// sources and the merge keep their nodes in them. A list is used by one thread at a time.
#pragma once

#include <cstdint>

struct CountedList {
  int32_t count;
  void* first;
  void* last;
};

// A zeroed header from the general area; failure raises message 84.
CountedList* vh_new_counted_list_block();

// Inserts a node at the front / at the tail.
void vh_list_push(CountedList* list, void* node);
void vh_list_append(CountedList* list, void* node);

// Removes and returns the first node, or none when the list is empty.
void* vh_list_take_first(CountedList* list);

int32_t vh_list_count(const CountedList* list);

// Frees a header made by vh_new_counted_list_block (not its nodes) and clears the pointer.
void vh_list_free(CountedList** list);

// Empties a header in place (its nodes are not freed).
void vh_counted_list_clear(CountedList* list);
