// Counted lists: the link of a node is its first pointer-sized word.
#include "engine/sort/vhcntlst.h"

#include "engine/api/vhmem.h"

namespace {

void*& linkOf(void* node) { return *static_cast<void**>(node); }

}  // namespace

CountedList* vh_new_counted_list_block() {
  auto* list = static_cast<CountedList*>(vhgtmef(sizeof(CountedList)));
  *list = CountedList{};
  return list;
}

void vh_list_push(CountedList* list, void* node) {
  linkOf(node) = list->first;
  list->first = node;
  // On an empty list the pushed node is also the tail; with last left null, a later append would
  // take the list for empty and overwrite first.
  if (list->last == nullptr) list->last = node;
  ++list->count;
}

void vh_list_append(CountedList* list, void* node) {
  linkOf(node) = nullptr;
  if (list->last == nullptr) {
    list->first = node;
  } else {
    linkOf(list->last) = node;
  }
  list->last = node;
  ++list->count;
}

void* vh_list_take_first(CountedList* list) {
  void* node = list->first;
  if (node == nullptr) return nullptr;
  list->first = linkOf(node);
  // Removing the only node must clear last too, because the append tests last to tell an empty
  // list.
  if (list->first == nullptr) list->last = nullptr;
  // The node leaves without a link into the list it came from.
  linkOf(node) = nullptr;
  --list->count;
  return node;
}

int32_t vh_list_count(const CountedList* list) { return list->count; }

void vh_list_free(CountedList** list) {
  void* block = *list;
  vhfrmef(&block);
  *list = nullptr;
}

void vh_counted_list_clear(CountedList* list) { *list = CountedList{}; }
