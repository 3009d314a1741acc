// Message data in string trees (see mdat_stree.h). The numeric loaders parse from a 128-byte work
// copy of the value, so that a parse never reads past the value's own bytes.
#include "bridge/runtime/mdat_stree.h"

#include <cstdio>
#include <cstring>

#include "bridge/runtime/ms_64bit.h"
#include "bridge/runtime/ms_memor.h"

namespace {
// kTooLong is returned for values that do not fit the work copy or a short_vr length; kExists is
// the result of stree_mk_folder that folderBegin accepts.
constexpr short kTooLong = 32, kExists = 38;

// Shared by the integer writers, which widen their value to long long. The longest such number has
// 20 characters with its sign, so 32 bytes are enough.
short putText(stree* t, const char* format, long long value, const char* key) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return stree_put(t, key, text);
}

// The value of key in a zero-ended work copy: 0 and the copy, 0 and null when absent, 32 too long.
short workCopy(stree* t, const char* key, char (&work)[128], bool& present) {
  int n = 0;
  const char* v = stree_getn(t, key, &n);
  present = v != nullptr;
  if (!present) return 0;
  // The limit leaves room for the zero, so 127 bytes is the longest value accepted.
  if (n >= 128) return kTooLong;
  // The value comes with a length, so the copy goes by n and adds the zero that sscanf needs.
  std::memcpy(work, v, static_cast<size_t>(n));
  work[n] = 0;
  return 0;
}

// Loads a number with three outcomes: an absent key gives 0, a readable value is stored, and text
// that does not start with a number leaves *value untouched, still with result 0. Callers who care
// about the last case must set *value beforehand. T must be the exact type that format writes.
template <typename T>
short getScanned(stree* t, T* value, const char* key, const char* format) {
  char work[128];
  bool present;
  if (short rc = workCopy(t, key, work, present)) return rc;
  if (!present) {
    *value = 0;
    return 0;
  }
  T parsed;
  // Only the leading number counts: "12abc" loads as 12.
  if (std::sscanf(work, format, &parsed) == 1) *value = parsed;
  return 0;
}

short getLong(stree* t, long_vr* value, const char* key) { return getScanned<long_vr>(t, value, key, "%d"); }

// Creates the folder if needed and makes it the current one, so that the keys put next land inside
// it. Each successful begin needs its end call, which goes back up through "..".
short folderBegin(stree* t, const char* key) {
  short rc = stree_mk_folder(t, key);
  // A folder that is already there is entered again, and its existing content is not cleared here.
  if (rc != 0 && rc != kExists) return rc;
  return stree_set_folder(t, key);
}
}  // namespace

// Stores the byte itself, not its number as the integer writers do.
short mdat_stree_put_char_vr_(stree* t, char_vr value, const char* key) { return stree_putn(t, key, &value, 1); }
short mdat_stree_put_uchar_vr_(stree* t, uchar_vr value, const char* key) {
  char c = static_cast<char>(value);
  // A zero byte is stored as a value of length 1 too: the tree keeps the length.
  return stree_putn(t, key, &c, 1);
}
short mdat_stree_put_cstring_vr_(stree* t, const char* text, const char* key) { return stree_put(t, key, text); }
// The length includes a final byte that is not stored, and the readers add 1 again: length 5
// stores 4 bytes and loads as 5. Lengths 0 and below store an empty value, just as length 1 does.
short mdat_stree_put_string_vr_(stree* t, const char* bytes, int length, const char* key) {
  return stree_putn(t, key, bytes ? bytes : "", length > 0 ? length - 1 : 0);
}
short mdat_stree_put_double_vr_(stree* t, double_vr value, const char* key) {
  char text[64];
  // 17 significant digits are enough to restore a double exactly, so 20 lose nothing; 0.1 is
  // stored as 0.10000000000000000555. Such a text stays below 30 characters, well within the
  // buffer.
  std::snprintf(text, sizeof text, "%.20g", value);
  return stree_put(t, key, text);
}
// The small integer types share one decimal form, and the matching readers below parse it with the
// format of their own width.
short mdat_stree_put_short_vr_(stree* t, short_vr value, const char* key) { return putText(t, "%lld", value, key); }
short mdat_stree_put_rcode_vr_(stree* t, short_vr value, const char* key) { return putText(t, "%lld", value, key); }
short mdat_stree_put_keyword_vr_(stree* t, short_vr value, const char* key) { return putText(t, "%lld", value, key); }
short mdat_stree_put_FSTYPE_(stree* t, short_vr value, const char* key) { return putText(t, "%lld", value, key); }
short mdat_stree_put_REQID_(stree* t, short_vr value, const char* key) { return putText(t, "%lld", value, key); }
short mdat_stree_put_ushort_vr_(stree* t, ushort_vr value, const char* key) { return putText(t, "%lld", value, key); }
short mdat_stree_put_NODETYPE_(stree* t, ushort_vr value, const char* key) { return putText(t, "%lld", value, key); }
short mdat_stree_put_PARTITION_(stree* t, ushort_vr value, const char* key) {
  return putText(t, "%lld", value, key);
}
short mdat_stree_put_long_vr_(stree* t, long_vr value, const char* key) { return putText(t, "%lld", value, key); }
short mdat_stree_put_CHUNKID_(stree* t, long_vr value, const char* key) { return putText(t, "%lld", value, key); }
short mdat_stree_put_FILEXID_(stree* t, long_vr value, const char* key) { return putText(t, "%lld", value, key); }
short mdat_stree_put_JOBID_(stree* t, long_vr value, const char* key) { return putText(t, "%lld", value, key); }
short mdat_stree_put_TASKID_(stree* t, long_vr value, const char* key) { return putText(t, "%lld", value, key); }
short mdat_stree_put_time_t_(stree* t, time_t value, const char* key) {
  return putText(t, "%lld", static_cast<long_vr>(value), key);
}
short mdat_stree_put_TIME_X_(stree* t, time_t value, const char* key) {
  return putText(t, "%lld", static_cast<long_vr>(value), key);
}
// Widening to long long keeps the upper half of the range positive, so 4294967295 is stored as
// such and not as -1.
short mdat_stree_put_ulong_vr_(stree* t, ulong_vr value, const char* key) { return putText(t, "%lld", value, key); }
short mdat_stree_put_vlong_vr_(stree* t, const vlong_vr* value, const char* key) {
  char text[32];
  VARN_print_dec_vlong_vr(text, value);
  return stree_put(t, key, text);
}

// Members are put between begin and end with keys relative to this folder.
short mdat_stree_put_mdata_begin(stree* t, const char* key) { return folderBegin(t, key); }
short mdat_stree_put_mdata_end(stree* t) { return stree_set_folder(t, ".."); }
short mdat_stree_put_array_begin(stree* t, int count, const char* key) {
  if (short rc = folderBegin(t, key)) return rc;
  // Written after the folder is entered, so the count lies beside the elements under the fixed key
  // "array_sz". mdat_stree_get_array_begin looks for the same key, and no element may use it.
  return mdat_stree_put_long_vr_(t, count, "array_sz");
}
short mdat_stree_put_array_end(stree* t) { return stree_set_folder(t, ".."); }
short mdat_stree_put_ptr_begin(stree* t, int has_data, const char* key) {
  if (short rc = folderBegin(t, key)) return rc;
  // Stored as 1 or 0 under a key that mdat_stree_get_ptr_begin must match. Any nonzero has_data
  // becomes 1.
  return mdat_stree_put_short_vr_(t, has_data ? 1 : 0, "ptr_has_dat");
}
short mdat_stree_put_ptr_end(stree* t) { return stree_set_folder(t, ".."); }

// Takes the first byte of the value and ignores the rest; an absent or empty value gives 0.
short mdat_stree_get_char_vr_(stree* t, char_vr* value, const char* key) {
  int n = 0;
  const char* v = stree_getn(t, key, &n);
  *value = v && n > 0 ? v[0] : 0;
  return 0;
}
short mdat_stree_get_uchar_vr_(stree* t, uchar_vr* value, const char* key) {
  int n = 0;
  const char* v = stree_getn(t, key, &n);
  *value = v && n > 0 ? static_cast<uchar_vr>(v[0]) : 0;
  return 0;
}

// Hands out a zero-ended copy allocated on list. An absent key gives an empty string, not null,
// unlike mdat_stree_get_string_vr_.
short mdat_stree_get_cstring_vr_(stree* t, char** text, const char* key, int list) {
  int n = 0;
  const char* v = stree_getn(t, key, &n);
  if (v == nullptr) n = 0;
  void* block = nullptr;
  // One byte more than the value, for the ending zero; an empty value still needs that byte.
  if (int rc = MEM_malloc_list(n + 1, &block, list)) return static_cast<short>(rc);
  if (n > 0) std::memcpy(block, v, static_cast<size_t>(n));
  static_cast<char*>(block)[n] = 0;
  *text = static_cast<char*>(block);
  return 0;
}

// Hands out the pointer from stree_getn without copying, so the caller must not free it. The
// length counts one byte more than the tree's value, matching mdat_stree_put_string_vr_. An absent
// key gives null and 0.
short mdat_stree_get_bstring_vr_(stree* t, const char** bytes, short_vr* length, const char* key) {
  int n = 0;
  const char* v = stree_getn(t, key, &n);
  if (v == nullptr) {
    *bytes = nullptr;
    *length = 0;
    return 0;
  }
  // The length must fit a short_vr after the 1 is added, so 32766 bytes is the longest value
  // accepted. On this error the outputs are not written.
  if (n + 1 > 32767) return kTooLong;
  *bytes = v;
  *length = static_cast<short_vr>(n + 1);
  return 0;
}

// Like mdat_stree_get_bstring_vr_, but with a copy on list that ends in a zero, which the returned
// length includes: a 4-byte value gives length 5.
short mdat_stree_get_string_vr_(stree* t, char** bytes, short_vr* length, const char* key, int list) {
  int n = 0;
  const char* v = stree_getn(t, key, &n);
  if (v == nullptr) {
    *bytes = nullptr;
    *length = 0;
    return 0;
  }
  void* block = nullptr;
  if (int rc = MEM_malloc_list(n + 1, &block, list)) return static_cast<short>(rc);
  if (n + 1 > 32767) return kTooLong;  // the block stays on the list
  std::memcpy(block, v, static_cast<size_t>(n));
  static_cast<char*>(block)[n] = 0;
  *bytes = static_cast<char*>(block);
  *length = static_cast<short_vr>(n + 1);
  return 0;
}

// "%lg" is the scan format for a double; "%g" would write a float.
short mdat_stree_get_double_vr_(stree* t, double_vr* value, const char* key) {
  return getScanned<double>(t, value, key, "%lg");
}
short mdat_stree_get_short_vr_(stree* t, short_vr* value, const char* key) {
  return getScanned<short>(t, value, key, "%hd");
}
short mdat_stree_get_rcode_vr_(stree* t, short_vr* value, const char* key) { return mdat_stree_get_short_vr_(t, value, key); }
short mdat_stree_get_keyword_vr_(stree* t, short_vr* value, const char* key) {
  return mdat_stree_get_short_vr_(t, value, key);
}
short mdat_stree_get_FSTYPE_(stree* t, short_vr* value, const char* key) { return mdat_stree_get_short_vr_(t, value, key); }
short mdat_stree_get_REQID_(stree* t, short_vr* value, const char* key) { return mdat_stree_get_short_vr_(t, value, key); }
short mdat_stree_get_ushort_vr_(stree* t, ushort_vr* value, const char* key) {
  return getScanned<unsigned short>(t, value, key, "%hu");
}
short mdat_stree_get_NODETYPE_(stree* t, ushort_vr* value, const char* key) {
  return mdat_stree_get_ushort_vr_(t, value, key);
}
short mdat_stree_get_PARTITION_(stree* t, ushort_vr* value, const char* key) {
  return mdat_stree_get_ushort_vr_(t, value, key);
}
short mdat_stree_get_long_vr_(stree* t, long_vr* value, const char* key) { return getLong(t, value, key); }
short mdat_stree_get_CHUNKID_(stree* t, long_vr* value, const char* key) { return getLong(t, value, key); }
short mdat_stree_get_FILEXID_(stree* t, long_vr* value, const char* key) { return getLong(t, value, key); }
short mdat_stree_get_JOBID_(stree* t, long_vr* value, const char* key) { return getLong(t, value, key); }
short mdat_stree_get_TASKID_(stree* t, long_vr* value, const char* key) { return getLong(t, value, key); }
// Parses as a long_vr and then widens, because time_t can be wider than what "%d" writes.
short mdat_stree_get_time_t_(stree* t, time_t* value, const char* key) {
  // Starts from the caller's value, so text that is not a number leaves *value in place as it does
  // in the other loaders; starting from nothing would store an undefined value.
  long_vr v = static_cast<long_vr>(*value);
  short rc = getLong(t, &v, key);
  if (rc == 0) *value = v;
  return rc;
}
short mdat_stree_get_TIME_X_(stree* t, time_t* value, const char* key) { return mdat_stree_get_time_t_(t, value, key); }
short mdat_stree_get_ulong_vr_(stree* t, ulong_vr* value, const char* key) {
  return getScanned<unsigned int>(t, value, key, "%u");
}

short mdat_stree_get_vlong_vr_(stree* t, vlong_vr* value, const char* key) {
  char work[128];
  bool present;
  if (short rc = workCopy(t, key, work, present)) return rc;
  // An absent key is converted from "0", so it gives zero like the other numeric loaders. The
  // result of the conversion itself is passed on, where the sscanf loaders answer 0.
  return static_cast<short>(VARN_string_to_vlong_vr(value, present ? work : "0"));
}

// Reading only enters the folder and does not create it, so the result of stree_set_folder goes to
// the caller, who should call the end only after 0.
short mdat_stree_get_mdata_begin(stree* t, const char* key) { return stree_set_folder(t, key); }
short mdat_stree_get_mdata_end(stree* t) { return stree_set_folder(t, ".."); }
short mdat_stree_get_array_begin(stree* t, short_vr* count, const char* key) {
  if (short rc = stree_set_folder(t, key)) return rc;
  // Read inside the folder, where the writer put it. Without the key the count is 0.
  return mdat_stree_get_short_vr_(t, count, "array_sz");
}
short mdat_stree_get_array_end(stree* t) { return stree_set_folder(t, ".."); }
short mdat_stree_get_ptr_begin(stree* t, short_vr* has_data, const char* key) {
  if (short rc = stree_set_folder(t, key)) return rc;
  // Without the key has_data is 0, the same as for a pointer stored without data.
  return mdat_stree_get_short_vr_(t, has_data, "ptr_has_dat");
}
short mdat_stree_get_ptr_end(stree* t) { return stree_set_folder(t, ".."); }
