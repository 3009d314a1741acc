// The summary field lists of the outputs (see vhosumky.h). A list is ordered by insertion as
// its entries are made: the lists are short (a record's summary fields) and made once per run.
#include "engine/records/vhosumky.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhvlencs.h"
#include "engine/tasks/vhsum.h"

using vhosumky::SummaryFieldEntry;

namespace {

void* zeroed(int64_t bytes) {
  void* p = vhgtmef(bytes);
  std::memset(p, 0, static_cast<size_t>(bytes));
  return p;
}

// Adds an entry to a list whose last link is *tail: in order of its field's place behind the
// entries of equal place (ordered), or at the end.
void add(SummaryFieldEntry** head, SummaryFieldEntry*** tail, int32_t position,
         SummaryField* field, bool ordered) {
  auto* entry = static_cast<SummaryFieldEntry*>(zeroed(sizeof(SummaryFieldEntry)));
  entry->position = position;
  entry->field = field;
  SummaryFieldEntry** link = *tail;
  if (ordered) {
    const int32_t place = vhosumky_position(field);
    link = head;
    while (*link != nullptr && vhosumky_position((*link)->field) <= place) link = &(*link)->next;
  }
  entry->next = *link;
  *link = entry;
  if (entry->next == nullptr) *tail = &entry->next;
}

// The list of one output: its summary items at their places in the output record, then the
// set-up's fields.
SummaryFieldEntry* buildList(const SummaryOutputItem* items, const SummaryListSetUp* setUp) {
  const bool ordered = setUp->summarizesOnOutput == 0;
  SummaryFieldEntry* head = nullptr;
  SummaryFieldEntry** tail = &head;
  int32_t running = 0;
  for (const SummaryOutputItem* item = items; item != nullptr; item = item->next) {
    if (item->kind == kOutputItemSkipped) continue;
    if (item->kind == kOutputItemSummary) {
      SummaryField* field = setUp->summarizesOnOutput != 0 ? item->outputField : item->inputField;
      add(&head, &tail, running + item->outputLength - item->valueLength, field, ordered);
    }
    running += item->outputLength;
  }
  for (SummaryField* f = setUp->fields; f != nullptr; f = f->next) {
    if (setUp->excluded != nullptr && setUp->excluded(f)) continue;
    add(&head, &tail, -1, f, ordered);
  }
  if (ordered) {
    // The list starts with the set-up's fields: entries ahead of them that an item placed go.
    while (head != nullptr && head->position != -1) {
      SummaryFieldEntry* gone = head;
      head = head->next;
      vhfrmef(reinterpret_cast<void**>(&gone));
    }
  }
  return head;
}

}  // namespace

int32_t vhosumky_list_count(int32_t outputCount, const SummaryListSetUp* setUp) {
  return setUp->perOutputItems != 0 ? outputCount : 1;
}

SummaryFieldEntry** vhosumky_build(const SummaryOutputItem* const* itemLists,
                                   int32_t outputCount, const SummaryListSetUp* setUp) {
  const int32_t lists = vhosumky_list_count(outputCount, setUp);
  auto* result = static_cast<SummaryFieldEntry**>(
      zeroed(static_cast<int64_t>(sizeof(SummaryFieldEntry*)) * (lists > 0 ? lists : 1)));
  for (int32_t i = 0; i < lists; ++i) {
    const SummaryOutputItem* items =
        itemLists != nullptr && i < outputCount ? itemLists[i] : nullptr;
    result[i] = buildList(items, setUp);
  }
  return result;
}

int32_t vhosumky_kind(const SummaryField* field) {
  // Found in each record by its delimited field words: no table text, nothing that runs from a
  // byte place to the record's end.
  if (field->variableField == 0 || field->tableEntry != 0 || field->toRecordEnd != 0) return 0;
  return vh_enclosing_specs_present() != 0 ? kSummaryKindEnclosed : kSummaryKindDelimited;
}

int32_t vhosumky_position(const SummaryField* field) {
  const int32_t kind = vhosumky_kind(field);
  if (kind != kSummaryKindDelimited && kind != kSummaryKindEnclosed) vhinterr("VHOSUMKY", 1);
  return field->delimitedWords[0];
}
