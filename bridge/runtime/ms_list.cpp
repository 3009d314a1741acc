// Handle-addressed lists (see ms_list.h). Headers and elements come from the tracked allocator.
#include "bridge/runtime/ms_list.h"

#include <cstdio>

#include "bridge/runtime/ms_memor.h"

// Chains list headers from list_control and finds each by walking that chain for its handle, so a
// list must first be made by list_gethandle or list_gethandle2. Operations check the handle first,
// then for an empty list, then the cursor where they need one, and report the first failure as a
// status. The cursor, curr, lives in the header and persists between calls, so all users of one
// handle share it. Headers and elements are allocated with MEM_malloc, and MEM_malloc_list in turn
// pushes its blocks onto these lists.
list_control_t list_control = {0, nullptr, nullptr};
// The handle given out last. It starts at 0, so the first list gets 1, and mdat_malloc_list can
// use 0 to mean no list.
short list_handle_ctr = 0;
// Set at the first wrap in list_gethandle2 and not cleared in this code; from then on that
// function probes for handles still in use.
short handle_wrapped = 0;

namespace {

constexpr int kWrapAt = 32759;

void* list_alloc(int size) { return MEM_malloc(size); }
void list_free(void* block) { MEM_free(block); }

list_header* findList(int handle) {
  for (list_header* h = list_control.head; h; h = h->next)
    if (h->handle == handle) return h;
  return nullptr;
}

bool handleUsed(int handle) { return findList(handle) != nullptr; }

// Links a new empty list at the tail of the chain. list_gethandle depends on this position,
// because it derives the next handle from the tail.
short appendHeader(int handle) {
  auto* h = static_cast<list_header*>(list_alloc(sizeof(list_header)));
  if (h == nullptr) return -1;
  *h = list_header{static_cast<short>(handle), nullptr, nullptr, nullptr, 0, nullptr, list_control.tail};
  if (list_control.tail) list_control.tail->next = h;
  else list_control.head = h;
  list_control.tail = h;
  ++list_control.num;
  list_handle_ctr = static_cast<short>(handle);
  return h->handle;
}

// Detaches e and repairs its neighbours or the list's ends, but neither frees it nor touches curr.
// Callers must move the cursor off e themselves.
void unlink(list_header* l, list_element* e) {
  if (e->prev) e->prev->next = e->next;
  else l->head = e->next;
  if (e->next) e->next->prev = e->prev;
  else l->tail = e->prev;
  --l->num;
}

void freeElements(list_header* l) {
  for (list_element* e = l->head; e;) {
    // The successor is read before the element is freed, since the element's memory is gone
    // afterwards.
    list_element* next = e->next;
    // Null data is legal in a list and is skipped, because MEM_free would report it with a
    // message.
    if (e->data) list_free(e->data);
    list_free(e);
    e = next;
  }
  l->head = l->tail = l->curr = nullptr;
  l->num = 0;
}

}  // namespace

short list_gethandle(void) {
  // With lists 1, 2 and 3, killing 3 makes the next handle 3 again; killing all three leaves the
  // counter at 3, so the next is 4.
  int next = (list_control.tail ? list_control.tail->handle : list_handle_ctr) + 1;
  if (next > 32767 || next < 1) return list_gethandle2();
  return appendHeader(next);
}

short list_gethandle2(void) {
  int next = list_handle_ctr + 1;
  if (next > kWrapAt || next < 1) {
    next = 1;
    handle_wrapped = 1;
  }
  if (handle_wrapped) {
    int tries = 0;
    while (handleUsed(next)) {
      // Probing runs once round the whole range of 1 to kWrapAt; when every handle there is taken,
      // the call gives up with -1.
      if (++tries >= kWrapAt + 1) return -1;
      next = next >= kWrapAt ? 1 : next + 1;
    }
  }
  return appendHeader(next);
}

int list_numlists(void) { return list_control.num; }

list_header* list_get_head(int handle) { return findList(handle); }

long varn_list_size(int handle) {
  list_header* l = findList(handle);
  return l ? l->num : -1;
}

int list_add_at_head(int handle, void* data) {
  list_header* l = findList(handle);
  if (!l) return 11;
  auto* e = static_cast<list_element*>(list_alloc(sizeof(list_element)));
  if (!e) return 5;
  *e = list_element{data, l->head, nullptr};
  if (l->head) l->head->prev = e;
  else l->tail = e;
  l->head = e;
  ++l->num;
  return 0;
}

int list_add_at_tail(int handle, void* data) {
  list_header* l = findList(handle);
  if (!l) return 11;
  auto* e = static_cast<list_element*>(list_alloc(sizeof(list_element)));
  if (!e) return 5;
  *e = list_element{data, nullptr, l->tail};
  if (l->tail) l->tail->next = e;
  else l->head = e;
  l->tail = e;
  ++l->num;
  return 0;
}

int list_del_from_head(int handle, void** data) {
  list_header* l = findList(handle);
  if (!l) return 11;
  list_element* e = l->head;
  if (!e) return 10;
  // Clearing the cursor lets a forward walk go on: list_position_next starts at the head when curr
  // is null, which is then the deleted element's successor.
  if (l->curr == e) l->curr = nullptr;
  unlink(l, e);
  *data = e->data;
  list_free(e);
  return 0;
}

int list_del_from_end(int handle, void** data) {
  list_header* l = findList(handle);
  if (!l) return 11;
  list_element* e = l->tail;
  if (!e) return 10;
  // Noted before unlink, because afterwards l->tail is already the previous element. The cursor
  // then moves to that new tail, or to null if the list became empty.
  bool wasCurrent = l->curr == e;
  unlink(l, e);
  if (wasCurrent) l->curr = l->tail;
  *data = e->data;
  list_free(e);
  return 0;
}

int list_look_head(int handle, void** data) {
  list_header* l = findList(handle);
  if (!l) return 11;
  if (!l->head) return 10;
  *data = l->head->data;
  return 0;
}

int list_look_tail(int handle, void** data) {
  list_header* l = findList(handle);
  if (!l) return 11;
  if (!l->tail) return 10;
  *data = l->tail->data;
  return 0;
}

int list_push(int handle, void* data) { return list_add_at_head(handle, data); }
int list_pop(int handle, void** data) { return list_del_from_head(handle, data); }
int list_top(int handle, void** data) { return list_look_head(handle, data); }
int list_enque(int handle, void* data) { return list_add_at_head(handle, data); }
int list_deque(int handle, void** data) { return list_del_from_end(handle, data); }
// The queue's head is its newest entry and its tail the one list_deque removes next: after
// enqueuing A and then B, this shows B and list_que_tail shows A.
int list_que_head(int handle, void** data) { return list_look_head(handle, data); }
int list_que_tail(int handle, void** data) { return list_look_tail(handle, data); }

int list_position_first(int handle) {
  list_header* l = findList(handle);
  if (!l) return 11;
  if (!l->head) return 10;
  l->curr = l->head;
  return 0;
}

int list_position_last(int handle) {
  list_header* l = findList(handle);
  if (!l) return 11;
  if (!l->tail) return 10;
  l->curr = l->tail;
  return 0;
}

int list_position_next(int handle) {
  list_header* l = findList(handle);
  if (!l) return 11;
  if (!l->head) return 10;
  // An unset cursor counts as standing before the first element, so a loop can call this function
  // alone to visit every element, ending on status 9 with the cursor still on the last.
  if (!l->curr) {
    l->curr = l->head;
    return 0;
  }
  if (!l->curr->next) return 9;
  l->curr = l->curr->next;
  return 0;
}

int list_position_prev(int handle) {
  list_header* l = findList(handle);
  if (!l) return 11;
  if (!l->head) return 10;
  if (!l->curr) return 9;
  // Stepping back from the head succeeds and leaves the cursor unset; the next step back then
  // returns 9, while a step forward returns to the head.
  l->curr = l->curr->prev;
  return 0;
}

int list_look_curr_data(int handle, void** data) {
  list_header* l = findList(handle);
  if (!l) return 11;
  if (!l->head) return 10;
  if (!l->curr) return 9;
  *data = l->curr->data;
  return 0;
}

int list_modify_at_cur_pos(int handle, void* data) {
  list_header* l = findList(handle);
  if (!l) return 11;
  if (!l->head) return 10;
  if (!l->curr) return 9;
  // The old data pointer is overwritten without being freed, so a caller that owns that data must
  // fetch it first.
  l->curr->data = data;
  return 0;
}

int list_add_before_cur_pos(int handle, void* data) {
  list_header* l = findList(handle);
  if (!l) return 11;
  // Without a cursor, or with it on the head, the new element becomes the head and the cursor
  // stays as it was. In the middle of the list the cursor moves onto the new element instead.
  if (!l->head || !l->curr || l->curr == l->head) return list_add_at_head(handle, data);
  auto* e = static_cast<list_element*>(list_alloc(sizeof(list_element)));
  if (!e) return 5;
  list_element* at = l->curr;
  *e = list_element{data, at, at->prev};
  at->prev->next = e;
  at->prev = e;
  ++l->num;
  l->curr = e;
  return 0;
}

int list_del_at_cur_pos(int handle, void** data) {
  list_header* l = findList(handle);
  if (!l) return 11;
  if (!l->head) return 10;
  if (!l->curr) return 9;
  if (l->curr == l->head) return list_del_from_head(handle, data);
  if (l->curr == l->tail) return list_del_from_end(handle, data);
  list_element* e = l->curr;
  // Stepping back to the predecessor makes the following list_position_next reach the deleted
  // element's successor: in A B C with the cursor on B, deletion leaves it on A and the next step
  // gives C.
  l->curr = e->prev;
  unlink(l, e);
  *data = e->data;
  list_free(e);
  return 0;
}

int list_search(int handle, void* a, void* b, int (*match)(void*, void*, void*), void** data) {
  list_header* l = findList(handle);
  if (!l) return 10;
  if (!l->head) return 1;
  int rc = list_position_first(handle);
  // The element count is taken once at the start. After a search without a match the cursor is
  // left on the last element.
  for (long i = 0, n = l->num; i < n; ++i) {
    if (rc != 0) return rc == 9 ? 1 : rc;
    if (match(a, b, l->curr->data) == 0) {
      *data = l->curr->data;
      return 0;
    }
    rc = list_position_next(handle);
  }
  return 1;
}

int list_clear(int handle) {
  list_header* l = findList(handle);
  if (!l) return 11;
  freeElements(l);
  return 0;
}

int list_kill(int handle) {
  list_header* l = findList(handle);
  if (!l) return 11;
  // Elements and their data go first, then the header leaves the chain, and only then is it freed.
  // Data must therefore be null or a block MEM_free can release, and the handle is invalid
  // afterwards.
  freeElements(l);
  if (l->prev) l->prev->next = l->next;
  else list_control.head = l->next;
  if (l->next) l->next->prev = l->prev;
  else list_control.tail = l->prev;
  --list_control.num;
  list_free(l);
  return 0;
}

void list_kill_all(void) {
  while (list_control.head) list_kill(list_control.head->handle);
}

void list_dump(void) {
  std::printf("list_dump : list_control : num(%d) head(%p) tail(%p)\n ", list_control.num,
              static_cast<void*>(list_control.head), static_cast<void*>(list_control.tail));
  for (list_header* h = list_control.head; h; h = h->next) {
    std::printf("list_dump : start list handle (%d) \n", h->handle);
    std::printf("list_dump : handle(%d) head(%p) tail(%p) curr(%p) num(%ld) prev_list(%p) next_list(%p) \n",
                h->handle, static_cast<void*>(h->head), static_cast<void*>(h->tail), static_cast<void*>(h->curr),
                h->num, static_cast<void*>(h->prev), static_cast<void*>(h->next));
    int i = 0;
    for (list_element* e = h->head; e; e = e->next, ++i)
      std::printf("list_dump : node(%d) : data(%p) prev(%p) next(%p)\n", i, e->data, static_cast<void*>(e->prev),
                  static_cast<void*>(e->next));
    std::printf("list_dump : end list handle (%d) \n", h->handle);
  }
}
