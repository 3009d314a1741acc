// Qualified field names with subscripts: the reader of a subscript list after a name part in the
// task text ("[2, 3]"), and the routines that turn a qualified name back into text for messages,
// layouts and symbol lists. Subscripts keep the order in which they were written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/Generic/Utilities/CountedText.h"

struct TaskTextReader;
struct TokenLocation;

// One subscript of a list, 1 or more.
struct SubscriptNode {
  int32_t value;
  SubscriptNode* next;  // the subscript written after this one
};

// Skips blanks and comments and returns the next character (as vhscan_skip_space).
using SubscriptSkipRoutine = int (*)(TaskTextReader* reader);

// Reads an optional subscript list after a name part. Without "[" the character goes back and
// the result is 1 with an empty list. A list whose subscripts are all numbers from 1 to
// 2147483647 separated by "," gives 1 and the subscripts in text order (nodes from the permanent
// area); anything else reads on to the "]" (or the end of the text), reports message 467 at the
// name's place and gives 0. An open comment inside the list is reported (190) and ends the text.
// skip may be null: blanks and comments are skipped.
int vh_read_subscripts(TaskTextReader* reader, SubscriptNode** list, TokenLocation* nameLocation,
                       SubscriptSkipRoutine skip);

// A qualified name for text building: the first part and the further parts in text order.
struct QualifiedNameText {
  CountedText first;
  const CountedText* further;
  int32_t furtherCount;
};

// The parts joined by ".", then "[" and the subscripts joined by "," and "]" when there are any;
// the text is a new block of the general area.
void vh_qualified_name_text(const QualifiedNameText& name, const SubscriptNode* subscripts,
                            CountedText* out);
// Appends "[", the decimal value and "]".
void vh_append_subscript(int32_t value, std::string& text);
// The same on a counted text of the general area, which is replaced by a longer block.
void vh_append_subscript_bytes(int32_t value, CountedText* text);
// The parts joined by "."; after each part whose subscript is not -1, "[" value "]". A
// subscript vector shorter than the parts throws std::out_of_range.
void vh_join_name_parts(const std::vector<std::string>& parts,
                        const std::vector<int32_t>* subscripts, std::string& out);
// The parts joined by "."; then, with at least one subscript other than -1 (none), "[" those
// subscripts joined by "," "]" (the subscripts belong to the whole name).
void vh_join_name_with_subscripts(const std::vector<std::string>& parts,
                                  const std::vector<int32_t>* subscripts, std::string& out);
// Appends each text as a new string, in order.
void vh_append_texts(const CountedText* texts, int32_t count, std::vector<std::string>& out);
