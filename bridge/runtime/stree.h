// String trees: folders and string values addressed by slash-separated keys like a file system,
// with a current folder for relative keys and a one-line text form, {name="value",sub={...}},
// whose values use the quoted strings of sbuff.h. A key component is a letter or "_" followed by
// letters, digits and "_", or "." / ".."; a leading "/" starts at the root; the empty key and "/"
// name the base folder. Names need not be unique: lookups take the first.
//
// Statuses: 0; 35 null value or a value of the wrong kind in the text; 36 bad key, not found or
// its folder missing; 37 a folder where a value is expected; 38 the folder exists; 39 a relative
// key without a current folder; 40 no room, or a name or value in the text too long; 41 no
// memory; 42 malformed text. One thread at a time uses a tree.
#pragma once

#include "bridge/runtime/tessexport.h"

extern "C" {
struct stree_node;
struct stree {
  stree_node* root;
  stree_node* current;  // null after the current folder was removed
};

// A new tree holding text (null: empty); null when out of memory or when the text does not read.
TESS_EXPORT stree* stree_new(const char* text);
TESS_EXPORT int stree_delete(stree* tree);
// Merges text into the current folder; what was read before an error stays.
TESS_EXPORT short stree_read(stree* tree, const char* text);
// The whole tree from the root into array (at most size - 1 characters and a zero).
TESS_EXPORT short stree_write(stree* tree, char* array, int size, int* length);
TESS_EXPORT short stree_putn(stree* tree, const char* key, const char* value, int length);
TESS_EXPORT short stree_put(stree* tree, const char* key, const char* value);
// The value's characters (the tree's own) and length, or null.
TESS_EXPORT const char* stree_getn(stree* tree, const char* key, int* length);
TESS_EXPORT const char* stree_get(stree* tree, const char* key);
TESS_EXPORT short stree_remove(stree* tree, const char* key);
TESS_EXPORT short stree_mk_folder(stree* tree, const char* key);
TESS_EXPORT short stree_rm_folder(stree* tree, const char* key);
TESS_EXPORT short stree_set_folder(stree* tree, const char* key);
TESS_EXPORT int stree_key_exists(stree* tree, const char* key);
TESS_EXPORT int stree_key_is_folder(stree* tree, const char* key);
TESS_EXPORT int stree_key_is_value(stree* tree, const char* key);
TESS_EXPORT const char* stree_get_first_key(stree* tree);
TESS_EXPORT const char* stree_get_next_key(stree* tree, const char* name);
}
