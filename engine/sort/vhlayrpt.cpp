// Report record context and layout services; see vhlayrpt.h.
#include "engine/sort/vhlayrpt.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"

int32_t vh_report_line_word() {
  InvocationContext* context = vhctx();
  return context != nullptr ? context->reportLineWord : 0;
}

void vh_report_store_line_word(int32_t word) {
  if (InvocationContext* context = vhctx()) context->reportLineWord = word;
}

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhcmptyp.h"
#include "engine/definitions/vhnumtxt.h"

// A single occurrence is recorded as no repetition: n = 1 gives a count of 0 and leaves the
// dimension slot untouched, while n = 5 gives a count of 5 and a record holding 5, 5, 0, 0.
void vh_set_occurrence_count(int32_t n, int32_t* count, void** dimension) {
  *count = n < 2 ? 0 : n;
  if (dimension != nullptr && n > 1) {
    auto* record = static_cast<int32_t*>(vhgtmps(16));
    std::memset(record, 0, 16);
    record[0] = n;
    record[1] = n;
    *dimension = record;
  }
}

// Needs a current invocation, because the context is used without a test; the reading function
// below answers 0 when there is none.
void vh_set_rat_iteration_flag(int32_t value) {
  InvocationContext* context = vhctx();
  if (context->ratIterationFlag == nullptr) {
    context->ratIterationFlag = static_cast<int32_t*>(vhgtmps(sizeof(int32_t)));
  }
  *context->ratIterationFlag = value;
}

int vh_rat_iteration_flag() {
  InvocationContext* context = vhctx();
  return context != nullptr && context->ratIterationFlag != nullptr && *context->ratIterationFlag != 0
             ? 1
             : 0;
}

int vh_edit_right_justify(const char* source, int32_t sourceLength, char* target,
                          int32_t targetLength) {
  if (sourceLength <= targetLength) {
    // The text is moved before the blanks are written, so source and target may overlap: blanking
    // first could wipe out text not yet moved. With "AB" and a target of 5, the text goes to
    // offset 3 and three blanks precede it.
    std::memmove(target + targetLength - sourceLength, source, static_cast<size_t>(sourceLength));
    std::memset(target, ' ', static_cast<size_t>(targetLength - sourceLength));
    return 42;
  }
  // Five bytes "  123" into a target of 3 drop two blanks and give 42; "19123" also leaves "123"
  // in the target but raises 561 for the dropped digits. The target is filled before the condition
  // is raised.
  const int32_t dropped = sourceLength - targetLength;
  std::memmove(target, source + dropped, static_cast<size_t>(targetLength));
  for (int32_t i = 0; i < dropped; ++i) {
    if (source[i] != ' ') {
      vhperr_raise_resumable(561, 0);
      return 561;
    }
  }
  return 42;
}

// Both texts are parsed into scratch buffers just for the comparison; the result is built from the
// original text, not from the parsed number. The buffers are released before the result is set up.
void vh_larger_numeric_text(const NumericTextValue* a, const NumericTextValue* b,
                            NumericTextValue* result) {
  auto* xa = static_cast<unsigned char*>(vhgtmef(a->length + 3));
  auto* xb = static_cast<unsigned char*>(vhgtmef(b->length + 3));
  int32_t scale = 0, la = 0, lb = 0;
  vh_parse_number_text(a->text, a->length, xa, &scale, vhlocale_conventions(), &la, 0, 0);
  vh_parse_number_text(b->text, b->length, xb, &scale, vhlocale_conventions(), &lb, 0, 0);
  const int order = vh_compare_xen(xa, la, xb, lb);
  vhfrmef(reinterpret_cast<void**>(&xa));
  vhfrmef(reinterpret_cast<void**>(&xb));
  // Equal values select a, since only a negative order picks b.
  const NumericTextValue* larger = order < 0 ? b : a;
  const NumericTextValue* other = order < 0 ? a : b;
  result->state = larger->state;
  if (order == 0 && (a->state == 1 || b->state == 1)) result->state = 1;
  // Here the result points into the input's own text and is valid only as long as that text is. In
  // the padded case below it points to a newly obtained buffer, which is not released here.
  if (larger->length >= other->length) {
    result->text = larger->text;
    result->length = larger->length;
    return;
  }
  auto* padded = static_cast<char*>(vhgtmef(other->length));
  // If the larger value is "9" and the other is "005", two blanks go in front and the result is "
  // 9" with length 3.
  const int32_t blanks = other->length - larger->length;
  std::memset(padded, ' ', static_cast<size_t>(blanks));
  std::memcpy(padded + blanks, larger->text, static_cast<size_t>(larger->length));
  result->text = padded;
  result->length = other->length;
}

#include "common/Generic/Utilities/InternalError.h"
#include "engine/conversions/vhvalsvc2.h"
#include "engine/fields/RecordInstance.h"
#include "engine/reports/vhopfobj.h"
#include "engine/reports/vhmkprnt.h"
#include "engine/sort/vhsrcin.h"

namespace {

// Filled by the compiler, so that the text lies in the program's read-only data and costs a start
// nothing (filled at start, its 64 KiB were 16 pages written by every run).
struct OverflowText {
  // The additional byte is filled with '#' like the rest, so the text has no terminating zero and
  // users must go by kReportOverflowTextLength.
  char bytes[kReportOverflowTextLength + 1];
  constexpr OverflowText() : bytes{} {
    for (int i = 0; i < kReportOverflowTextLength + 1; ++i) bytes[i] = '#';
  }
};
constexpr OverflowText kOverflow;

}  // namespace

const char* vhrs_overflow_text() { return kOverflow.bytes; }

// A report is formatted by the one thread that drives its invocation: the flag is that thread's.
thread_local int32_t reportActive = 0;

void vhrs_report_active(int32_t active) { reportActive = active != 0 ? 1 : 0; }

int32_t vhrs_report_is_active() { return reportActive; }

void vh_report_use_source_layout(const RecordSource* source) {
  InvocationContext* context = vhctx();
  const auto* block = static_cast<const RecordSourceBlock*>(source->block);
  context->reportLayout = block != nullptr ? block->layout : nullptr;
  // Both context words are set on every call, so a prefixed block left by an earlier source cannot
  // supply layouts for a source of another kind.
  context->reportPrefixedBlock = source->kind == kSourcePrefixed ? source->block : nullptr;
}

void vh_report_set_line_record(const char* data, int32_t length) {
  RecordInstance* record = recordinstance_get_current();
  if (record == nullptr) reportInternalError("vhlayrpt", __LINE__);
  // The record keeps the pointer and not a copy, so the line's bytes must stay in place while the
  // record is in use.
  record->data = data;
  record->length = length;
  InvocationContext* context = vhctx();
  const void* layout = context->reportLayout;
  if (layout == nullptr && context->reportPrefixedBlock != nullptr) {
    const auto* block = static_cast<const RecordSourceBlock*>(context->reportPrefixedBlock);
    if (block->layoutTable == nullptr) reportInternalError("vhlayrpt", __LINE__);
    uint16_t index = 0;
    // The index occupies the two bytes just before the prefix: with a prefix of 8 it starts 10
    // bytes before the data. It is copied bytewise because that address need not be aligned for a
    // 16-bit read.
    std::memcpy(&index, data - block->prefix - 2, sizeof index);
    layout = block->layoutTable[index];
  }
  recordinstance_bind_layout(record, layout);
}

void vh_report_set_numbered_line(ReportColumnFormatter* formatter, const char* data,
                                 int32_t length, int32_t lineWord) {
  vh_report_store_line_word(lineWord);
  vh_report_set_line_record(data, length);
  // The extraction is handed the thread's current record, so the line must have been made that
  // record first.
  vhopfobj_extract_current_column(formatter, recordinstance_get_current());
}

namespace {

// Puts the first column's range list back however the print formatting ends.
struct RangeRestore {
  ReportColumnEntry* entry;
  ReportColumnRange* ranges;
  ~RangeRestore() { entry->ranges = ranges; }
};

constexpr int kPrintFailed = 2;

}  // namespace

void vh_prepare_report_columns(ReportColumnFormatter* formatter, const char* record,
                               RecordInstance* instance, ValueEvaluationState* state,
                               int32_t mode) {
  if (record == nullptr) return;
  ReportColumnSet* set = &formatter->sets[formatter->currentSet];
  // The marking is done for every mode; modes other than 1 end right after it.
  for (int32_t i = 0; i < set->entryCount; ++i) set->entries[i].recompute = 1;
  if (mode != 1) return;
  ReportColumnEntry* first = set->entries;
  ReportColumnRange* skipped = first->ranges;
  if (skipped == nullptr) reportInternalError("vhlayrpt", __LINE__);
  int answer = 0;
  {
    // The inner block ends the guard's life before the answer is tested, so the range list is
    // whole again even when the failure is reported.
    RangeRestore restore{first, skipped};
    // The first range is taken off the list for the call, yet its entry count is still the one
    // passed on, which is why the pointer to it is kept.
    first->ranges = skipped->next;
    answer = vhmkprnt(first, skipped->entryCount, instance, state,
                      vh_alt_zoned_mode() ? 0 : 1);
  }
  if (answer == kPrintFailed) reportInternalError("vhmkodof", 150);
}

void vh_records_past_prefix(const RecordSource* source, int32_t count, unsigned char** records) {
  if (source->kind != kSourceFixed && source->kind != kSourcePrefixed) return;
  const int32_t prefix = static_cast<const RecordSourceBlock*>(source->block)->prefix;
  for (int32_t i = 0; i < count; ++i) records[i] += prefix;
}

#include "engine/definitions/FieldRecords.h"

const int32_t* vh_value_alt_format_pair(const FieldDefinition* value) {
  return value != nullptr && value->kind == 3 ? value->value.processingType : nullptr;
}

// A pair of 1 and 7 gives 7, while 0 and 7 gives 12 because the switch word is off.
int32_t vh_value_alt_format(const FieldDefinition* value) {
  const int32_t* pair = vh_value_alt_format_pair(value);
  return pair != nullptr && pair[0] != 0 ? pair[1] : 12;
}

// A pair that is switched on but holds code 12 also counts as having no alternate format.
int vh_value_has_alt_format(const FieldDefinition* value) {
  return vh_value_alt_format(value) != 12 ? 1 : 0;
}

#include <climits>
#include <vector>

#include "engine/api/vhperr.h"
#include "engine/sort/vhsrtsvc.h"

namespace {

constexpr int32_t kGroupNode = 1;
constexpr int32_t kRenameNode = 5;
constexpr int32_t kFieldInError = 2;
constexpr int kMsgRenameOrder = 470;  // INBND

bool isGroup(const LayoutNodeDescriptor* d) {
  return d != nullptr && d->kind == kGroupNode && d->groupWord == 1;
}

SortTreeNode* newTreeNode(void* item) {
  auto* node = static_cast<SortTreeNode*>(vhgtmef(sizeof(SortTreeNode)));
  node->left = nullptr;
  node->right = nullptr;
  node->item = item;
  return node;
}

// Copies the tree's shape (left: first child, right: next sibling) into the layout nodes.
void visit(SortTreeNode* tree) {
  // Siblings are walked by the loop and only children by recursion, so the call depth follows the
  // nesting of levels and not the length of the list.
  for (SortTreeNode* t = tree; t != nullptr; t = t->right) {
    auto* node = static_cast<LayoutNode*>(t->item);
    node->firstChild = t->left != nullptr ? static_cast<LayoutNode*>(t->left->item) : nullptr;
    node->nextSibling = t->right != nullptr ? static_cast<LayoutNode*>(t->right->item) : nullptr;
    // The mark also tells vh_resolve_rename_nodes that this group needs no arranging of its own.
    if (isGroup(node->descriptor)) node->descriptor->arranged = 1;
    visit(t->left);
  }
}

}  // namespace

// Builds a temporary binary tree in one pass over the list, then copies its links into the nodes.
// For levels 1, 2, 3, 2 the second node becomes the child of the first and the third the child of
// the second; the fourth closes both level 3 and level 2 and becomes the second node's sibling.
LayoutNode* vh_arrange_nodes(LayoutNode* list) {
  if (list == nullptr) return nullptr;
  // The open path from the root: each entry's tree node, level and last child so far.
  struct Open {
    SortTreeNode* tree;
    int32_t level;
    SortTreeNode* lastChild;
  };
  SortTreeNode* root = newTreeNode(nullptr);
  // The root entry stands for no layout node. It is not popped, as the loop below keeps at least
  // one entry, so several nodes of the top level become siblings beneath it.
  std::vector<Open> path{{root, INT_MIN, nullptr}};
  for (LayoutNode* node = list; node != nullptr; node = node->next) {
    const int32_t level = node->descriptor != nullptr ? node->descriptor->level : 0;
    while (path.size() > 1 && path.back().level >= level) path.pop_back();
    SortTreeNode* tree = newTreeNode(node);
    Open& parent = path.back();
    if (parent.lastChild == nullptr)
      parent.tree->left = tree;
    else
      parent.lastChild->right = tree;
    // The parent entry must be updated before the push below, which may move the vector's storage
    // and leave this reference dangling.
    parent.lastChild = tree;
    path.push_back({tree, level, nullptr});
  }
  // The walk starts below the root because the root's item is null. The list is not empty here, so
  // the root has a first child.
  visit(root->left);
  auto* first = static_cast<LayoutNode*>(root->left->item);
  vh_tree_free(root);
  return first;
}

void vh_resolve_rename_nodes(LayoutNode* first) {
  for (LayoutNode* node = first; node != nullptr; node = node->next) {
    LayoutNodeDescriptor* d = node->descriptor;
    if (d == nullptr) continue;
    if (isGroup(d) && d->arranged == 0) {
      d->arranged = 1;
      // The returned node can be ignored: members already gives the head of the list, and the
      // arrangement is stored in the nodes themselves.
      vh_arrange_nodes(d->members);
      continue;
    }
    if (d->kind != kRenameNode || d->renaming == nullptr) continue;
    LayoutNodeDescriptor* renaming = d->renaming->descriptor;
    // A renaming field already in error, or a rename without a first field, gets no attributes,
    // but its node still takes the rename's place below.
    if (renaming->status != kFieldInError && d->start != nullptr) {
      const LayoutNodeDescriptor* start = d->start->descriptor;
      renaming->position = start->position;
      renaming->dataType = start->dataType;
      renaming->length = start->length;
      if (d->end != nullptr) {
        const LayoutNodeDescriptor* end = d->end->descriptor;
        renaming->dataType = 0;
        // The sums are formed in 64 bits so that a position plus a length cannot overflow.
        const int64_t a = start->position;
        const int64_t b = start->length;
        const int64_t c = end->position;
        const int64_t e = end->length;
        // The last field must not start before the first and must end beyond it. A first field at
        // 10 with length 5 and a last at 20 with length 4 give length 14; a last field at 12 with
        // length 3 ends at 15, no later than the first, and is refused with 470.
        if (c < a || c + e <= a + b) {
          vhperr(kMsgRenameOrder, 2, nullptr, 0);
          renaming->status = kFieldInError;
        } else {
          renaming->length = static_cast<int32_t>(c + e - a);
        }
      }
    }
    // The list node becomes the renaming field's node and keeps its place in the list.
    LayoutNode* next = node->next;
    *node = *d->renaming;
    // The assignment above overwrote the link with the renaming node's own; without putting the
    // saved one back, the loop would leave this list. The firstChild and nextSibling links do come
    // from the renaming node.
    node->next = next;
  }
}

#include "engine/sort/vhmrgpass.h"
#include "engine/sort/vhstep.h"

StepContext* vh_start_block_record_step(BlockWorkItem* item) {
  item->stage = 4;
  // Merge step 10 loads the records a record source gives (LoadRecordsRequest); which records of
  // an output block its source would give is not built, so the block is not handed to the step.
  vh_raise_not_built("not built: the per-block record step of the parallel-output merge");
}
