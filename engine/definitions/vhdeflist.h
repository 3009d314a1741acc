// Lists of a task's definition records: linking and numbering sources, targets, keys and
// workspace directories, and the shallow copies of small texts.
#pragma once

#include <cstdint>

struct TaskDefinition;
struct InputEntry;
struct OutputEntry;
struct KeyDefinition;
struct TextListNode;
struct ByteText;

// Adds a file source for the call interface after the task's sources (after the current join
// side's for a join), modelled on the first plain-file source, and stores its file name.
// Returns the 1-based number by which the caller addresses it among the visible sources.
int vhaddinf(const char* name, int32_t nameLength, TaskDefinition* task);

// Appends a source made by a statement to the task's source list and numbers it (0, 1, ...).
void vhaddinf_link_input(InputEntry* entry, TaskDefinition* task);

// Appends a target to the task's target list.
void vhaddinf_link_output(OutputEntry* entry, TaskDefinition* task);

// Appends a key at the end of the list whose head is given (a null head takes the key).
void vh_add_key(KeyDefinition** keysHead, KeyDefinition* key);

// Appends a copy of a workspace directory name; an empty name warns 1928 and adds nothing.
void vh_add_workspace_directory(const char* path, int32_t pathLength, TaskDefinition* task);

// A shallow copy of one node (sharing its texts and the rest of the list); null gives null.
void vh_copy_text_list_node(const TextListNode* node, TextListNode** out);

// A shallow copy of a byte text (sharing the bytes); null gives null.
void vh_copy_byte_text(const ByteText* text, ByteText** out);

// Forgets the tail text of a byte text (nothing for null).
void vh_clear_byte_text_tail(ByteText* text);

// 1 when no source from the given one onward has FIELDSEPARATOR NONE or a given separator.
int vh_all_separators_plain(const InputEntry* firstInput);
