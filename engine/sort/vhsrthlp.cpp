// Small helpers of the sort core; see vhsrthlp.h.
#include "engine/sort/vhsrthlp.h"

#include <algorithm>
#include <cstdarg>

#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/execution/RunContext.h"
#include "engine/sort/vhfbfc.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhsrcin.h"

namespace {

constexpr int kMsgJobLogStatus = 2946;  // "%.*s" with the run's status

int32_t roundUpTo(int32_t value, int32_t alignment) {
  if (alignment <= 1) return value;
  return (value + alignment - 1) / alignment * alignment;
}

// Lays out a sibling list from cursor on; answers the position after it. *leading is the padding
// in front of the list's first node that no node of the list took (the enclosing group passes it
// on when it starts with that node too).
int32_t layoutList(LayoutOffsetNode* node, int32_t cursor, int32_t* leading, int32_t* alignment,
                   int32_t* marked);

// Lays out one node at cursor; answers the position after it and the padding put before it.
int32_t layoutNode(LayoutOffsetNode* node, int32_t cursor, int32_t* leading) {
  int32_t alignment = std::max(node->alignment, 1);
  int32_t end = cursor;
  if (node->firstChild == nullptr) {
    const int32_t pad = roundUpTo(cursor - 1, alignment) - (cursor - 1);
    *leading = pad;
    node->start = cursor + pad;
    node->size = node->length;
  } else {
    int32_t membersAlignment = 1;
    int32_t marked = 0;
    end = layoutList(node->firstChild, cursor, leading, &membersAlignment, &marked);
    node->alignment = alignment = std::max(alignment, membersAlignment);
    if (marked != 0) node->marked = 1;
    // The group starts with its first member: padding in front of it is not the group's.
    node->start = cursor + *leading;
    node->size = end - node->start;
  }
  if (node->repeatCount > 0) node->size = roundUpTo(node->size, alignment) * node->repeatCount;
  return node->start + node->size;
}

int32_t layoutList(LayoutOffsetNode* node, int32_t cursor, int32_t* leading, int32_t* alignment,
                   int32_t* marked) {
  *leading = 0;
  for (bool first = true; node != nullptr; node = node->nextSibling, first = false) {
    int32_t pad = 0;
    cursor = layoutNode(node, cursor, &pad);
    if (first) *leading = pad;
    *alignment = std::max(*alignment, std::max(node->alignment, 1));
    if (node->marked != 0) *marked = 1;
  }
  return cursor;
}

// The width an item takes at position (its skip included), or -1 when it is a group that does
// not place whole within width columns counted from origin.
int32_t placeItem(PrintLineItem* item, int32_t position, int32_t origin, int32_t width);

int32_t placeGroup(PrintLineItem* group, int32_t position, int32_t width) {
  const int32_t total = group->width * std::max(group->repeatCount, 1);
  for (int32_t r = 0; r < std::max(group->repeatCount, 1); ++r) {
    const int32_t base = position + r * group->width;
    int32_t at = base;
    for (PrintLineItem* n = group->nested; n != nullptr; n = n->next) {
      const int32_t used = placeItem(n, at, base, group->width);
      if (used < 0) break;
      at += used;
    }
  }
  (void)width;
  return total;
}

int32_t placeItem(PrintLineItem* item, int32_t position, int32_t origin, int32_t width) {
  if (item->nested != nullptr) {
    const int32_t total = item->width * std::max(item->repeatCount, 1);
    if (position - origin + total > width) return -1;
    item->skip = 0;
    item->placedAt = position;
    return placeGroup(item, position, width);
  }
  const int32_t target = item->column > 0 ? origin + item->column - 1 : position;
  const int32_t skip = std::max(target - position, 0);
  if (position - origin + skip + item->width > width) return -1;
  item->skip = skip;
  item->placedAt = position + skip;
  return skip + item->width;
}

}  // namespace

void vh_count_areas_for_bytes(RecordStorageArea* first, void** owners, int32_t ownerCount,
                              int64_t bytes, int32_t* areas, int64_t* reach, int32_t* matched) {
  int32_t counted = 0;
  int64_t total = 0;
  int32_t found = 0;
  for (RecordStorageArea* area = first; area != nullptr && total < bytes; area = area->next) {
    total += area->recordBytes + 8 * static_cast<int64_t>(area->tableCapacity);
    ++counted;
    if (area->stringDescriptor == nullptr) continue;
    for (int32_t i = 0; i < ownerCount; ++i) {
      if (owners[i] == area->stringDescriptor) {
        owners[i] = nullptr;
        ++found;
        break;
      }
    }
  }
  *areas = counted;
  *reach = total;
  *matched = found;
}

void vh_start_merge_inputs(FileBlockReadState* inputs, int32_t count) {
  for (int32_t i = 0; i < count; ++i) vhsinit(inputs[i].inputs);
  for (int32_t i = 0; i < count; ++i) {
    int32_t done = 0;
    while (vhfbfc(&inputs[i], &done) == 0 && done == 0) {
    }
  }
}

void vh_layout_offsets(LayoutOffsetNode* list) {
  int32_t leading = 0;
  int32_t alignment = 1;
  int32_t marked = 0;
  layoutList(list, 1, &leading, &alignment, &marked);
}

int32_t vh_layout_print_items(PrintLineItem** cursor, int32_t position, int32_t width) {
  const int32_t origin = position;
  PrintLineItem* item = *cursor;
  for (; item != nullptr; item = item->next) {
    const int32_t used = placeItem(item, position, origin, width);
    if (used < 0) break;
    position += used;
  }
  *cursor = item;
  return position;
}

int32_t vh_info_status_code(int runMode, int32_t returnCode, int highestSeverity) {
  if (runMode != 5) return returnCode;
  if (returnCode == -1) return 111;
  if (returnCode == 1) return 1;
  return highestSeverity < 2 ? 0 : 100;
}

void vh_issue_info_message(int number, MessageRecord* extra, int count, ...) {
  if (vhmsgctl_statistics_wanted() == 0) {
    vhmsg_free_chain(extra);
    return;
  }
  va_list inserts;
  va_start(inserts, count);
  MessageRecord* record = vhmsg_build_v(number, 1, count, inserts);
  va_end(inserts);
  MessageRecord* last = record;
  last->next = extra;
  while (last->next != nullptr) last = last->next;
  if (vhjoblog_is_xml() != 0) {
    int runMode = 0;
    vhctx_get_run_mode(&runMode);
    const int highest = vhrc_highest_severity();  // makes the invocation's records first
    int32_t status = vh_info_status_code(runMode, vhrc_pair().invocation->status, highest);
    last->next = vhmsg_new_record(kMsgJobLogStatus, 1, 1, kInsertInteger, &status, 4);
  }
  vhrptei(vhmsgctl_info_channel(), record, 1);
}
