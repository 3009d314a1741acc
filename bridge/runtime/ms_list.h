// Handle-addressed lists: a process-wide table of doubly linked lists of untyped data pointers,
// with list, stack, queue and cursor operations. A list stores pointers only; what they point to is
// the caller's, except that list_clear, list_kill and list_kill_all free the data of the elements
// they free (through MEM_free). Every operation finds its list by walking the table. Unlocked:
// callers serialise their use.
//
// Statuses: 0 success; 1 not found (list_search); 5 out of memory; 9 no current element or none
// after it; 10 empty list (also list_search on a missing list); 11 no list with this handle.
#pragma once

#include "bridge/runtime/tessexport.h"

extern "C" {
struct list_element {
  void* data;
  list_element* next;
  list_element* prev;
};

struct list_header {
  short handle;
  list_element* head;
  list_element* tail;
  list_element* curr;  // null when unset
  long num;
  list_header* next;
  list_header* prev;
};

struct list_control_t {
  int num;
  list_header* head;
  list_header* tail;
};
TESS_EXPORT extern list_control_t list_control;
TESS_EXPORT extern short list_handle_ctr;
TESS_EXPORT extern short handle_wrapped;

// A new empty list's handle, or -1 when out of memory. Handles climb one past the last list's (or
// the counter's last value when the table is empty); past 32,767 the next handle comes from
// list_gethandle2, so a handle is never negative or shared.
TESS_EXPORT short list_gethandle(void);
// As list_gethandle, keeping handles within 1 to 32,759 by reusing free ones after a wrap.
TESS_EXPORT short list_gethandle2(void);
TESS_EXPORT int list_numlists(void);
TESS_EXPORT list_header* list_get_head(int handle);
// The element count, or -1 without such a list.
TESS_EXPORT long varn_list_size(int handle);
TESS_EXPORT int list_add_at_head(int handle, void* data);
TESS_EXPORT int list_add_at_tail(int handle, void* data);
TESS_EXPORT int list_del_from_head(int handle, void** data);
TESS_EXPORT int list_del_from_end(int handle, void** data);
TESS_EXPORT int list_look_head(int handle, void** data);
TESS_EXPORT int list_look_tail(int handle, void** data);
TESS_EXPORT int list_push(int handle, void* data);
TESS_EXPORT int list_pop(int handle, void** data);
TESS_EXPORT int list_top(int handle, void** data);
// A queue: in at the head, out at the tail.
TESS_EXPORT int list_enque(int handle, void* data);
TESS_EXPORT int list_deque(int handle, void** data);
TESS_EXPORT int list_que_head(int handle, void** data);
TESS_EXPORT int list_que_tail(int handle, void** data);
TESS_EXPORT int list_position_first(int handle);
TESS_EXPORT int list_position_last(int handle);
TESS_EXPORT int list_position_next(int handle);
TESS_EXPORT int list_position_prev(int handle);
TESS_EXPORT int list_look_curr_data(int handle, void** data);
TESS_EXPORT int list_modify_at_cur_pos(int handle, void* data);
TESS_EXPORT int list_add_before_cur_pos(int handle, void* data);
TESS_EXPORT int list_del_at_cur_pos(int handle, void** data);
// The first data for which match(a, b, data) answers 0; the current element stays on it.
TESS_EXPORT int list_search(int handle, void* a, void* b, int (*match)(void*, void*, void*), void** data);
TESS_EXPORT int list_clear(int handle);
TESS_EXPORT int list_kill(int handle);
TESS_EXPORT void list_kill_all(void);
TESS_EXPORT void list_dump(void);

}
