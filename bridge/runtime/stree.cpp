// String trees (see stree.h). A folder keeps its elements in a singly linked list in insertion
// order; a string node keeps a zero-ended copy of its value. Keys are checked for their syntax
// before they are walked, and every allocation is made before the tree is changed, so a failure
// leaves the tree as it was.
#include "bridge/runtime/stree.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge/runtime/sbuff.h"

namespace {
// 35 serves both for a null value and for text that puts a string where a folder stands or the
// reverse. 40 to 42 must match the statuses of the string buffers, which are passed through
// unchanged.
constexpr short kNull = 35, kNotFound = 36, kFolderHere = 37, kExists = 38, kNoCurrent = 39, kNoRoom = 40,
                kNoMemory = 41, kMalformed = 42;
constexpr int kKeyMax = 1023;
constexpr int kTextMax = 1024;  // names and values read from the text stay below this
}  // namespace

struct stree_elem;
// One node of the tree. The parent pointer is a plain back link, null only in the root; a folder
// owns its element list and a string node owns its value.
struct stree_node {
  stree_node* parent;
  int kind;  // 0 folder, 1 string
  stree_elem* head;  // folder
  char* value;       // string
  int length;
};
// Ties a name to a node within one folder and owns both, so a node itself does not know its name.
struct stree_elem {
  char* name;
  stree_node* node;
  stree_elem* next;
};

namespace {

// Frees a whole subtree by recursion, as deep as the folders are nested. The parent's list is not
// touched, so a node that is still linked must be taken out first, as unlink does.
void freeNode(stree_node* n) {
  if (n == nullptr) return;
  for (stree_elem* e = n->head; e;) {
    stree_elem* next = e->next;
    freeNode(e->node);
    std::free(e->name);
    std::free(e);
    e = next;
  }
  std::free(n->value);
  std::free(n);
}

stree_node* newNode(stree_node* parent, int kind) {
  // The zero fill gives a new folder an empty list and a new string a null value, so either can be
  // freed at once.
  auto* n = static_cast<stree_node*>(std::calloc(1, sizeof(stree_node)));
  if (n) {
    n->parent = parent;
    n->kind = kind;
  }
  return n;
}

// A copy of n characters of value (stopping at a zero, the rest zeros) and a zero.
char* copyValue(const char* value, int n) {
  char* v = static_cast<char*>(std::calloc(static_cast<size_t>(n) + 1, 1));
  // Copying stops at a zero in value, so a length beyond the text does not read past its end: "ab"
  // with length 5 gives ab and three zeros. The closing zero comes from the extra byte of calloc.
  if (v && n > 0) std::strncpy(v, value, static_cast<size_t>(n));
  return v;
}

// The name is given by length because callers pass slices of a key or of the text that have no
// zero after them. Case matters.
stree_elem* findElem(stree_node* folder, const char* name, size_t n) {
  for (stree_elem* e = folder->head; e; e = e->next)
    if (std::strlen(e->name) == n && std::memcmp(e->name, name, n) == 0) return e;
  return nullptr;
}

// Appends name -> node to folder; false without memory (node stays the caller's).
bool append(stree_node* folder, const char* name, size_t n, stree_node* node) {
  auto* e = static_cast<stree_elem*>(std::malloc(sizeof(stree_elem)));
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (!e || !copy) {
    std::free(e);
    std::free(copy);
    return false;
  }
  std::memcpy(copy, name, n);
  copy[n] = 0;
  *e = stree_elem{copy, node, nullptr};
  // The node changes hands only here, after both allocations have succeeded. Until then the caller
  // must free it itself.
  node->parent = folder;
  stree_elem** at = &folder->head;
  while (*at) at = &(*at)->next;
  *at = e;
  return true;
}

// Plain ASCII ranges, so the locale has no say in which keys are valid.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Each part must start with a letter or underscore and go on with letters, digits or underscores,
// except for "." and "..". Repeated slashes and the empty key pass: "a1//b_2" is valid, "1a" and
// "a-b" are not.
bool validKey(const char* key) {
  if (key == nullptr || std::strlen(key) > kKeyMax) return false;
  const char* p = key;
  while (*p) {
    if (*p == '/') {
      ++p;
      continue;
    }
    const char* s = p;
    while (*p && *p != '/') ++p;
    size_t n = static_cast<size_t>(p - s);
    if ((n == 1 && s[0] == '.') || (n == 2 && s[0] == '.' && s[1] == '.')) continue;
    if (!isLetter(s[0])) return false;
    for (size_t i = 1; i < n; ++i)
      if (!isLetter(s[i]) && !isDigit(s[i])) return false;
  }
  return true;
}

// Walks key from the root or the current folder: 0 and the node, 36 not found, 39 no current.
short resolve(stree* t, const char* key, stree_node** out) {
  *out = nullptr;
  // The syntax is tested first, so a malformed key gives 36 even when there is no current folder.
  if (!validKey(key)) return kNotFound;
  stree_node* n = key[0] == '/' ? t->root : t->current;
  if (n == nullptr) return kNoCurrent;
  const char* p = key;
  for (;;) {
    while (*p == '/') ++p;
    if (*p == 0) break;
    const char* s = p;
    while (*p && *p != '/') ++p;
    size_t len = static_cast<size_t>(p - s);
    // Any further part, even "." or "..", needs a folder to start from, so "s/.." fails when s is
    // a string. A mere trailing slash is skipped before this test, so "s/" still finds s.
    if (n->kind != 0) return kNotFound;
    if (len == 1 && s[0] == '.') continue;
    if (len == 2 && s[0] == '.' && s[1] == '.') {
      // The root has no parent; ".." there fails instead of staying at the root.
      if (n->parent == nullptr) return kNotFound;
      n = n->parent;
      continue;
    }
    stree_elem* e = findElem(n, s, len);
    if (e == nullptr) return kNotFound;
    n = e->node;
  }
  *out = n;
  return 0;
}

// Splits key into its folder part and base name (trailing slashes dropped).
void splitKey(const char* key, std::string& folder, std::string& base) {
  // "a/b/" gives "a" and "b", "/x" gives "/" and "x", and "x" gives "." and "x". The key "/" keeps
  // its slash and gives an empty base, which creationFolder refuses.
  std::string k(key);
  while (k.size() > 1 && k.back() == '/') k.pop_back();
  size_t slash = k.rfind('/');
  if (slash == std::string::npos) {
    folder = ".";
    base = k;
  } else {
    folder = slash == 0 ? "/" : k.substr(0, slash);
    base = k.substr(slash + 1);
  }
}

// The folder that is to hold the new element of key: 0, 36 (missing, a string or a base name
// that cannot be made) or 39.
short creationFolder(stree* t, const char* key, stree_node** folder, std::string& base) {
  std::string part;
  splitKey(key, part, base);
  if (base.empty() || base == "." || base == ".." || base.find('/') != std::string::npos) return kNotFound;
  if (key[0] == '/' && part == ".") part = "/";
  // The folder must already exist, as missing folders on the way are not made: "a/b" without a
  // gives 36.
  short rc = resolve(t, part.c_str(), folder);
  if (rc != 0) return rc;
  return (*folder)->kind == 0 ? 0 : kNotFound;
}

// Removes the first element of the node's name from its parent and frees the subtree.
void unlink(stree_node* n) {
  // The parent must not be null. Strings satisfy this because they are always created inside a
  // folder; stree_rm_folder refuses the root before it calls here. The element is matched by its
  // node pointer, not by name.
  stree_node* parent = n->parent;
  for (stree_elem** at = &parent->head; *at; at = &(*at)->next)
    if ((*at)->node == n) {
      stree_elem* e = *at;
      *at = e->next;
      freeNode(e->node);
      std::free(e->name);
      std::free(e);
      return;
    }
}

// ---- the text form ----

short readFolder(isbuff* in, stree_node* folder);

// Reads what follows "name=" and stores it in folder. A brace leads to a nested folder, anything
// else must be a quoted string, and an element that already has the name is reused.
short readValue(isbuff* in, stree_node* folder, const char* name, size_t n) {
  while (in->cursor < in->end && (*in->cursor == ' ' || *in->cursor == '\t')) ++in->cursor;
  stree_node* existing = nullptr;
  if (n == 1 && name[0] == '.') existing = folder;
  else if (n == 2 && name[0] == '.' && name[1] == '.') existing = folder->parent ? folder->parent : nullptr;
  else if (stree_elem* e = findElem(folder, name, n)) existing = e->node;
  if (in->cursor < in->end && *in->cursor == '{') {
    // A folder that exists is merged into: names in the text replace or join its elements and the
    // others stay.
    if (existing) return existing->kind == 0 ? readFolder(in, existing) : kNull;
    stree_node* made = newNode(folder, 0);
    if (made == nullptr) return kNoMemory;
    // The new folder is filled before it is linked, so an error inside it can drop it as a whole.
    short rc = readFolder(in, made);
    if (rc == 0 && !append(folder, name, n, made)) rc = kNoMemory;
    if (rc != 0) freeNode(made);
    return rc;
  }
  char value[kTextMax];
  int length = 0;
  // The buffer takes at most 1023 bytes, as the closing quote uses up the last round; longer
  // values give 40.
  short rc = isbuff_get_qstr(in, value, kTextMax, &length);
  if (rc != 0) return rc;
  if (existing && existing->kind == 0) return kNull;
  char* copy = copyValue(value, length);
  if (copy == nullptr) return kNoMemory;
  if (existing) {
    // The replacement copy already exists here, so lack of memory cannot lose the old value. The
    // element keeps its place in the order.
    std::free(existing->value);
    existing->value = copy;
    existing->length = length;
    return 0;
  }
  stree_node* made = newNode(folder, 1);
  if (made == nullptr || !append(folder, name, n, made)) {
    // The node does not hold the copy yet, so the two are freed separately and neither twice.
    std::free(copy);
    std::free(made);
    return kNoMemory;
  }
  made->value = copy;
  made->length = length;
  return 0;
}

short readFolder(isbuff* in, stree_node* folder) {
  // A reference to the shared cursor, so what readValue consumes moves p as well.
  const char*& p = in->cursor;
  if (p >= in->end || *p != '{') return kMalformed;
  ++p;
  if (p < in->end && *p == '}') {
    ++p;
    return 0;
  }
  for (;;) {
    // The name is taken byte for byte up to the equals sign, blanks included.
    const char* name = p;
    while (p < in->end && *p != 0 && *p != ',' && *p != '=' && *p != '}') ++p;
    size_t n = static_cast<size_t>(p - name);
    if (n >= kTextMax) return kNoRoom;
    if (p >= in->end || *p == 0) return kMalformed;
    if (*p != '=') return kMalformed;
    ++p;
    if (short rc = readValue(in, folder, name, n)) return rc;
    // The comma is optional, and one before the closing brace is accepted: {a="1",} reads like
    // {a="1"}.
    if (p < in->end && *p == ',') ++p;
    if (p < in->end && *p == '}') {
      ++p;
      return 0;
    }
  }
}

// Produces the form that readFolder reads, in insertion order and without blanks, such as
// {a="1",b={c="2"}}; an empty folder is {}. The first status other than 0 ends the writing at
// every level.
short writeFolder(osbuff* out, const stree_node* folder) {
  if (short rc = osbuff_put_char(out, '{')) return rc;
  for (const stree_elem* e = folder->head; e; e = e->next) {
    if (e != folder->head)
      if (short rc = osbuff_put_char(out, ',')) return rc;
    if (short rc = osbuff_put_strn(out, e->name, static_cast<int>(std::strlen(e->name)))) return rc;
    if (short rc = osbuff_put_char(out, '=')) return rc;
    short rc = e->node->kind == 0 ? writeFolder(out, e->node) : osbuff_put_qstr(out, e->node->value, e->node->length);
    if (rc) return rc;
  }
  return osbuff_put_char(out, '}');
}

}  // namespace

stree* stree_new(const char* text) {
  auto* t = static_cast<stree*>(std::malloc(sizeof(stree)));
  if (t == nullptr) return nullptr;
  // The current folder starts out as the root, so the text given here fills the root.
  t->root = t->current = newNode(nullptr, 0);
  if (t->root == nullptr || (text && stree_read(t, text) != 0)) {
    // Also right when the root could not be allocated, because freeNode accepts null. A bad text
    // discards the whole tree.
    stree_delete(t);
    return nullptr;
  }
  return t;
}

int stree_delete(stree* tree) {
  if (tree == nullptr) return 0;
  freeNode(tree->root);
  std::free(tree);
  return 0;
}

short stree_read(stree* tree, const char* text) {
  assert(tree && "stree_read");
  if (tree->current == nullptr) return kNoCurrent;
  if (text == nullptr) return kMalformed;
  isbuff* in = isbuff_new(text, static_cast<int>(std::strlen(text)));
  if (in == nullptr) return kNoMemory;
  // Reads into the current folder, whereas stree_write starts at the root. Elements stored before
  // an error stay: {a="1",b=} returns 42 with a set. Text after the closing brace is not looked
  // at.
  short rc = readFolder(in, tree->current);
  isbuff_delete(in);
  return rc;
}

short stree_write(stree* tree, char* array, int size, int* length) {
  assert(tree && tree->root && "stree_write");
  if (size <= 0) return kNoRoom;
  // Makes the array an empty text even if the buffer cannot be allocated. When room runs out later
  // it holds the part written so far, and length is set only on success.
  array[0] = 0;
  osbuff* out = osbuff_new(array, size);
  if (out == nullptr) return kNoMemory;
  short rc = writeFolder(out, tree->root);
  if (rc == 0 && length) *length = osbuff_get_len(out);
  osbuff_delete(out);
  return rc;
}

short stree_putn(stree* tree, const char* key, const char* value, int length) {
  assert(tree && "stree_putn");
  if (value == nullptr) return kNull;
  if (length < 0) length = 0;
  stree_node* n;
  short rc = resolve(tree, key, &n);
  if (rc == 0) {
    if (n->kind == 0) return kFolderHere;
    // Copied before the old value is freed, so value may be the very pointer that stree_getn
    // returned for this key.
    char* copy = copyValue(value, length);
    if (copy == nullptr) return kNoMemory;
    std::free(n->value);
    n->value = copy;
    n->length = length;
    return 0;
  }
  // Status 36 covers both a malformed key and a missing element; the second test lets only the
  // missing one go on to be created.
  if (rc != kNotFound || !validKey(key)) return rc;
  stree_node* folder;
  std::string base;
  if ((rc = creationFolder(tree, key, &folder, base))) return rc;
  char* copy = copyValue(value, length);
  stree_node* made = newNode(folder, 1);
  if (!copy || !made || !append(folder, base.data(), base.size(), made)) {
    std::free(copy);
    std::free(made);
    return kNoMemory;
  }
  // Attached only once the node is linked, so the failure path above can free the copy and the
  // node independently.
  made->value = copy;
  made->length = length;
  return 0;
}

short stree_put(stree* tree, const char* key, const char* value) {
  assert(tree && "stree_put");
  if (value == nullptr) return kNull;
  return stree_putn(tree, key, value, static_cast<int>(std::strlen(value)));
}

const char* stree_getn(stree* tree, const char* key, int* length) {
  assert(tree && "stree_getn");
  stree_node* n;
  // On success the caller gets the tree's own copy, valid until the value is replaced or removed
  // or the tree is deleted. Null means no string there, while an empty value is a non-null pointer
  // with length 0.
  if (resolve(tree, key, &n) != 0 || n->kind != 1) {
    if (length) *length = 0;
    return nullptr;
  }
  if (length) *length = n->length;
  return n->value;
}

const char* stree_get(stree* tree, const char* key) { return stree_getn(tree, key, nullptr); }

short stree_remove(stree* tree, const char* key) {
  assert(tree && "stree_remove");
  stree_node* n;
  if (short rc = resolve(tree, key, &n)) return rc;
  if (n->kind == 0) return kFolderHere;
  unlink(n);
  return 0;
}

short stree_mk_folder(stree* tree, const char* key) {
  assert(tree && "stree_mk_folder");
  stree_node* n;
  short rc = resolve(tree, key, &n);
  if (rc == 0 && n->kind == 0) return kExists;
  if (rc != 0 && rc != kNotFound) return rc;
  if (!validKey(key)) return kNotFound;
  stree_node* folder;
  std::string base;
  if ((rc = creationFolder(tree, key, &folder, base))) return rc;
  stree_node* made = newNode(folder, 0);
  if (made == nullptr || !append(folder, base.data(), base.size(), made)) {
    std::free(made);
    return kNoMemory;
  }
  return 0;
}

short stree_rm_folder(stree* tree, const char* key) {
  assert(tree && "stree_rm_folder");
  stree_node* n;
  if (short rc = resolve(tree, key, &n)) return rc;
  if (n->kind != 0 || n->parent == nullptr) return kNotFound;
  // Walks from the current folder up to the root. If the folder to be removed is on that path, the
  // current folder is about to be freed, so it is cleared before unlink: with /a/b current,
  // removing /a leaves none. Relative keys then give 39 until stree_set_folder is called with an
  // absolute key.
  for (stree_node* c = tree->current; c; c = c->parent)
    if (c == n) {
      tree->current = nullptr;
      break;
    }
  unlink(n);
  return 0;
}

short stree_set_folder(stree* tree, const char* key) {
  assert(tree && "stree_set_folder");
  stree_node* n;
  if (short rc = resolve(tree, key, &n)) return rc;
  if (n->kind != 0) return kNotFound;
  tree->current = n;
  return 0;
}

int stree_key_exists(stree* tree, const char* key) {
  assert(tree && "stree_key_exists");
  stree_node* n;
  // Every failure counts as absent, including a malformed key and a relative key without a current
  // folder.
  return resolve(tree, key, &n) == 0 ? 1 : 0;
}

int stree_key_is_folder(stree* tree, const char* key) {
  assert(tree && "stree_key_is_folder");
  stree_node* n;
  return resolve(tree, key, &n) == 0 && n->kind == 0 ? 1 : 0;
}

int stree_key_is_value(stree* tree, const char* key) {
  assert(tree && "stree_key_is_value");
  stree_node* n;
  return resolve(tree, key, &n) == 0 && n->kind == 1 ? 1 : 0;
}

// Starts a walk over the current folder, strings and folders alike, in insertion order. The name
// belongs to the tree and goes with its element.
const char* stree_get_first_key(stree* tree) {
  assert(tree && "stree_get_first_key");
  if (tree->current == nullptr || tree->current->head == nullptr) return nullptr;
  return tree->current->head->name;
}

const char* stree_get_next_key(stree* tree, const char* name) {
  assert(tree && "stree_get_next_key");
  if (tree->current == nullptr || name == nullptr) return nullptr;
  // The name is looked up afresh on each call, so no position is kept between calls. To remove
  // elements during a walk, fetch the next name first, because a name no longer present ends the
  // walk with null.
  stree_elem* e = findElem(tree->current, name, std::strlen(name));
  return e && e->next ? e->next->name : nullptr;
}
