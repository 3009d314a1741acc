// Join output reformat lists; see JoinReformat.h.
#include "engine/fields/JoinReformat.h"

#include <cstring>
#include <vector>

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhdatabaserecordlayoutspec.h"
#include "engine/fields/vhrecorddescriptorcreator.h"

namespace {

constexpr int32_t kOperatorEqual = 1;
constexpr int32_t kOperandRecordTag = 6;
constexpr int32_t kOperandConstant = 3;
constexpr int32_t kOperandField = 0;

// Hands out zeroed records from vhgtmps. The builders below rely on the zeroing: they set just the
// members that differ from zero, so an unset next ends a chain and an unset reformat means a
// selection without items.
template <typename T>
T* made() {
  auto* block = static_cast<T*>(vhgtmps(sizeof(T)));
  std::memset(static_cast<void*>(block), 0, sizeof(T));
  return block;
}

}  // namespace

// Builds the tree from the leaves up: two operands, the comparison node, then the condition around
// it. The tag gets an int32_t block of its own because a constant operand holds its value through
// the node pointer, which must outlive this call.
NamedCondition* joinreformat_tag_condition(int32_t tag) {
  auto* recordTag = made<ValueSpec>();
  recordTag->valueKind = kOperandRecordTag;
  auto* constant = made<ValueSpec>();
  constant->valueKind = kOperandConstant;
  auto* value = made<int32_t>();
  *value = tag;
  constant->node = value;
  auto* node = made<ConditionNode>();
  node->nodeKind = kConditionComparison;
  node->comparator = kOperatorEqual;
  node->left = recordTag;
  node->rightValue = constant;
  auto* condition = made<NamedCondition>();
  condition->condition = node;
  return condition;
}

// Appends through a pointer to the last link, so the layout items keep the order of the field
// items and the first one needs no special case. An empty list gives null.
LayoutItem* joinreformat_layout_items(const JoinFieldItem* items) {
  LayoutItem* first = nullptr;
  LayoutItem** link = &first;
  for (const JoinFieldItem* item = items; item != nullptr; item = item->next) {
    auto* reference = made<ValueNode>();
    reference->target = item->field;
    // Kind 1 marks the target as the field itself, already resolved, so no name lookup is needed
    // for it. Code that reads such a reference casts the target straight to a FieldDefinition.
    reference->referenceKind = 1;
    reference->resolutionState = 1;
    auto* value = made<ValueSpec>();
    value->valueKind = kOperandField;
    value->node = reference;
    auto* layout = made<LayoutItem>();
    layout->itemValue = value;
    layout->itemWords[0] = static_cast<uintptr_t>(item->word);
    layout->itemWords[1] = 1;
    // The width code turns the flag round: flag 0 gives 2, and a non-zero flag gives 1.
    layout->itemWords[2] = item->flag == 0 ? 2 : 1;
    *link = layout;
    link = &layout->next;
  }
  return first;
}

OutputSelection* joinreformat_selection(int32_t tag, const JoinFieldItem* items) {
  auto* selection = made<OutputSelection>();
  selection->action = kSelectInclude;
  selection->condition = joinreformat_tag_condition(tag);
  selection->resolution = 1;
  selection->selectionWords[0] = 1;
  selection->reformat = joinreformat_layout_items(items);
  return selection;
}

// The new chain ends at the paired selection, whose next stays null. A caller that splices the
// three into a longer chain must link the rest behind *last itself.
void joinreformat_three_selections(const OutputSelection* model, const JoinSideItems* items,
                                   OutputSelection** first, OutputSelection** last) {
  OutputSelection* left = joinreformat_selection(kJoinedLeft, items->left);
  OutputSelection* right = joinreformat_selection(kJoinedRight, items->right);
  OutputSelection* paired = joinreformat_selection(kJoinedPaired, items->paired);
  if (model != nullptr && model->action != kSelectAll) {
    for (OutputSelection* s : {left, right, paired}) {
      s->action = model->action;
      s->condition = model->condition;
      s->resolution = model->resolution;
    }
  }
  left->next = right;
  right->next = paired;
  *first = left;
  *last = paired;
}

// Walks the chain with the last node that stays in front of the current one, so that a replaced
// selection can be unlinked by changing one link. With a plain selection A followed by an omit
// selection B, the result is A's left, right and paired selections, then B.
void joinreformat_rewrite_selections(JoinOutput* output, const JoinSideItems* items) {
  // Taken before the loop because output->last changes when the final selection is replaced; the
  // loop must still stop at the original end.
  OutputSelection* const end = output->last;
  OutputSelection* before = nullptr;
  for (OutputSelection* s = output->first; s != nullptr;) {
    OutputSelection* next = s->next;
    // Omit selections and selections that bring their own items are kept as they are, and become
    // the node the next replacement is linked behind.
    if (s->action == kSelectOmit || s->reformat != nullptr) {
      before = s;
    } else {
      OutputSelection* first = nullptr;
      OutputSelection* last = nullptr;
      joinreformat_three_selections(s, items, &first, &last);
      // Links the rest of the chain behind the new three before they are hooked in front, so no
      // later selection is lost.
      last->next = next;
      if (before == nullptr) {
        output->first = first;
      } else {
        before->next = first;
      }
      // Replacing the final selection moves the end of the output to the new paired selection;
      // otherwise last would still point at a node that is no longer in the chain.
      if (s == end) output->last = last;
      before = last;
    }
    if (s == end) break;
    s = next;
  }
}

// Fills either the selections or the plain items of the output, not both. Selections are needed
// where the records differ in layout by tag; a single item list serves where one layout fits them
// all.
void joinreformat_build_output(JoinOutput* output, int32_t unpairedOnly, const JoinLeg* left,
                               const JoinLeg* right, const JoinSideItems* items) {
  if (unpairedOnly != 0) {
    // The counts are compared, not just tested for zero: 0 and 0 also lead to two selections,
    // while 3 and 0 lead to the left items alone.
    if (left->delimitedFields == right->delimitedFields) {
      OutputSelection* first = joinreformat_selection(kJoinedLeft, items->left);
      first->next = joinreformat_selection(kJoinedRight, items->right);
      output->first = first;
      output->last = first->next;
    } else {
      output->items = joinreformat_layout_items(left->delimitedFields != 0 ? items->left
                                                                           : items->right);
    }
    return;
  }
  // One delimited leg is enough to need a layout per tag. The paired selection is put first here,
  // unlike the left, right, paired order used when existing selections are rewritten.
  if (left->delimitedFields != 0 || right->delimitedFields != 0) {
    OutputSelection* paired = joinreformat_selection(kJoinedPaired, items->paired);
    paired->next = joinreformat_selection(kJoinedLeft, items->left);
    paired->next->next = joinreformat_selection(kJoinedRight, items->right);
    output->first = paired;
    output->last = paired->next->next;
    return;
  }
  output->items = joinreformat_layout_items(items->paired);
}

void joinreformat_apply(JoinOutput* output, const JoinContext* join, const JoinSideItems* items) {
  if (output->first != nullptr) {
    joinreformat_rewrite_selections(output, items);
  } else {
    joinreformat_build_output(output, join->unpairedOnly, join->left, join->right, items);
  }
}

// Worked example for a join with paired records: legs of 100 and 80 with control lengths 4 and 6,
// and 8 for the join's own descriptor, give 100 + 80 + 4 + 6 + 8 = 198.
int32_t join_max_record_length(const JoinContext* join) {
  int64_t c = 0;
  const JoinLeg* left = join->left;
  const JoinLeg* right = join->right;
  // A leg without a descriptor adds no control length.
  auto control = [](const JoinLeg* leg) {
    return leg->descriptor != nullptr ? leg->descriptor->getControlLength() : 0;
  };
  if (join->unpairedOnly != 0) {
    if (left->delimitedFields != 0) {
      c = (left->maximumLength > 0 ? left->maximumLength : 0) + control(left);
    }
    if (right->delimitedFields != 0) {
      c = (right->maximumLength > c ? right->maximumLength : c) + control(right);
    }
  } else {
    // Added in 64 bits, since two large leg lengths could overflow 32 bits before the limit below
    // is applied.
    c = static_cast<int64_t>(left->maximumLength) + right->maximumLength + control(left) +
        control(right);
  }
  if (join->joined != nullptr) c += join->joined->getControlLength();
  return c > 65535 ? 65535 : static_cast<int32_t>(c);
}

RecordDescriptor* join_leg_record_descriptor(JoinLeg* leg, int32_t firstSource,
                                             bool oneKindPerFile) {
  if (leg->files == nullptr) reportInternalError("vhcetij", 1);
  return vhrecorddescriptorcreator_for_chain(leg->files, firstSource, leg->side, oneKindPerFile);
}

// Each part pointer may be cast only after its kind has been checked: source kind 2 holds a
// SourceSpecification, and specification kind 1 within it a FileSourcePart. Entries of other
// kinds, or without a part, are passed over.
bool join_chain_has_layouts(const InputEntry* first) {
  for (const InputEntry* input = first; input != nullptr; input = input->next) {
    if (input->sourceKind != 2 || input->sourcePart == nullptr) continue;
    const auto* spec = static_cast<const SourceSpecification*>(input->sourcePart);
    if (spec->specKind != 1 || spec->specPart == nullptr) continue;
    if (static_cast<const FileSourcePart*>(spec->specPart)->sourceLayout != nullptr) return true;
  }
  return false;
}

namespace {

// Fields without a name never match by name, so two unnamed fields are not taken for the same one.
// The comparison is byte by byte and therefore case-sensitive.
bool sameName(const FieldDefinition* a, const FieldDefinition* b) {
  return a->name.length > 0 && a->name.length == b->name.length &&
         std::memcmp(a->name.data, b->name.data, static_cast<size_t>(a->name.length)) == 0;
}

bool named(const JoinFieldItem* items, const FieldDefinition* column) {
  for (const JoinFieldItem* item = items; item != nullptr; item = item->next) {
    if (item->field == column || (item->field != nullptr && sameName(item->field, column)))
      return true;
  }
  return false;
}

}  // namespace

void join_add_database_columns(JoinLeg* leg, const JoinFieldItem* fileItems,
                               FieldDefinition* const* columns, int32_t count) {
  // A null column array is accepted when count is 0, which is what an empty vector may hand over
  // from the overload below.
  if (leg == nullptr || (count > 0 && columns == nullptr)) reportInternalError("vhcetij", 2);
  JoinFieldItem** link = &leg->items;
  while (*link != nullptr) link = &(*link)->next;
  for (int32_t i = 0; i < count; ++i) {
    FieldDefinition* column = columns[i];
    // The test looks at the file entry's chain, not at the leg's: null columns and columns named
    // there are skipped, and the remaining ones go to the end of the leg's list.
    if (column == nullptr || named(fileItems, column)) continue;
    auto* item = made<JoinFieldItem>();
    item->field = column;
    *link = item;
    link = &item->next;
  }
}

// Gathers the layout fields in column order, then leaves the name check and the appending to the
// array version. The vector is needed just for that call, as the items keep the field pointers and
// not the array.
void join_add_database_columns(JoinLeg* leg, const JoinFieldItem* fileItems,
                               const TDatabaseRecordLayoutSpec& layout) {
  std::vector<FieldDefinition*> columns;
  for (int32_t i = 0; i < layout.getFieldCount(); ++i)
    columns.push_back(layout.getFieldSpec(i)->getLayoutField());
  join_add_database_columns(leg, fileItems, columns.data(),
                            static_cast<int32_t>(columns.size()));
}

void join_item_words(const JoinFieldItem* item, FieldDefinition** field, int32_t* word) {
  if (item == nullptr || field == nullptr || word == nullptr) reportInternalError(__FILE__, __LINE__);
  *field = item->field;
  *word = item->word;
}
