// Join output reformat lists: a join runs its output side as a copy over joined records, each
// tagged 1 (a left record alone), 2 (a right record alone) or 3 (a paired record). An output's
// reformat is split into selections by the tag, each with the layout items of the fields that
// exist for that tag. Also the largest joined record and a leg's record descriptor.
#pragma once

#include <cstdint>

class RecordDescriptor;
class TDatabaseRecordLayoutSpec;
struct DescribedFile;
struct InputEntry;
struct FieldDefinition;
struct LayoutItem;
struct NamedCondition;
struct OutputSelection;

// Tags of joined records.
constexpr int32_t kJoinedLeft = 1;
constexpr int32_t kJoinedRight = 2;
constexpr int32_t kJoinedPaired = 3;

// Kinds of a selection's action.
constexpr int32_t kSelectInclude = 0;
constexpr int32_t kSelectAll = 1;
constexpr int32_t kSelectOmit = 2;

// One field of an output's side item list.
struct JoinFieldItem {
  FieldDefinition* field;
  int32_t word;
  int32_t flag;         // 0: the item's width code is 2, else 1
  JoinFieldItem* next;
};

// The three side item lists of an output.
struct JoinSideItems {
  JoinFieldItem* left;
  JoinFieldItem* right;
  JoinFieldItem* paired;
};

// One leg of a join.
struct JoinLeg {
  DescribedFile* files;
  int32_t side;
  int32_t maximumLength;
  RecordDescriptor* descriptor;
  int32_t delimitedFields;  // 0 when the leg's records are not delimited
  JoinFieldItem* items;     // the leg's key and field items, in order
};

struct JoinContext {
  JoinLeg* left;
  JoinLeg* right;
  RecordDescriptor* joined;  // the join's descriptor
  int32_t unpairedOnly;      // the output holds only records of one side (tags 1 and 2)
  int32_t largest;           // the largest joined record
};

// An output's selections (first to last, chained by next) or, without them, its reformat items.
struct JoinOutput {
  OutputSelection* first;
  OutputSelection* last;
  LayoutItem* items;
};

// The condition that the joined record's tag equals tag: a comparison (kind 4, operator 1) of the
// record's tag (operand kind 6) with the constant tag (operand kind 3).
NamedCondition* joinreformat_tag_condition(int32_t tag);

// One layout item per field item, in order: the field's value, the item word, 1 and the width
// code.
LayoutItem* joinreformat_layout_items(const JoinFieldItem* items);

// An include-selection of the tag's records with the items.
OutputSelection* joinreformat_selection(int32_t tag, const JoinFieldItem* items);

// Selections for tags 1, 2 and 3 (left, right, paired items) chained in that order; each takes
// the template's condition when the template is not kind 1 (none: no template).
void joinreformat_three_selections(const OutputSelection* model, const JoinSideItems* items,
                                   OutputSelection** first, OutputSelection** last);

// Replaces each plain selection of an output (not kind 2, without items) by the three selections,
// spliced in place.
void joinreformat_rewrite_selections(JoinOutput* output, const JoinSideItems* items);

// An output without selections: unpaired-only joins whose legs have as many delimited fields get
// selections 1 and 2; with different counts the items of the left list (the right list when the
// left leg is not delimited). Other joins with a delimited leg get selections 3, 1, 2; else the
// paired items.
void joinreformat_build_output(JoinOutput* output, int32_t unpairedOnly, const JoinLeg* left,
                               const JoinLeg* right, const JoinSideItems* items);

// Rewrites an output that has selections, else builds it.
void joinreformat_apply(JoinOutput* output, const JoinContext* join, const JoinSideItems* items);

// The largest joined record: the legs' maximum lengths and control lengths (for an unpaired-only
// join only the delimited legs, the larger of the two), plus the join's control length; at most
// 65535.
int32_t join_max_record_length(const JoinContext* join);

// The leg's record descriptor over its files, numbered from firstSource, with the leg's side as
// the id number.
RecordDescriptor* join_leg_record_descriptor(JoinLeg* leg, int32_t firstSource,
                                             bool oneKindPerFile);

// Whether any file of the chain (from first, by next) has a record layout of its own.
bool join_chain_has_layouts(const InputEntry* first);

// Appends to the leg's items one item (word 0, flag 0) for every column of a database source
// that no item of the source's file entry names yet (by the field, or by its name), in column
// order.
void join_add_database_columns(JoinLeg* leg, const JoinFieldItem* fileItems,
                               FieldDefinition* const* columns, int32_t count);
// The same over the columns of the source's database layout (their layout fields).
void join_add_database_columns(JoinLeg* leg, const JoinFieldItem* fileItems,
                               const TDatabaseRecordLayoutSpec& layout);

// The two words of a side item: its field and its item word.
void join_item_words(const JoinFieldItem* item, FieldDefinition** field, int32_t* word);
