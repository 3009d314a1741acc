// The run-time type lists (media, jukebox and node types and their companions), their lookups,
// and the list and number helpers over zero- or separator-separated name lists (see
// ms_types_db.h).
#include <cstring>

#include "bridge/runtime/ms_types_db.h"
#include "bridge/runtime/qrnmsg.h"

// Keeps process-wide lists of type names and answers whether a name is listed, at which position,
// and which name stands at a position. The lists searched here are blocks of zero-separated
// elements with a byte length kept beside the pointer. Positions start at 1 and 0 means not found.
// The lookups rest on is_substring_exist and its inverse get_substring_by_index, which also split
// the colon-separated jukebox details. Nothing here fills the lists or takes a lock.
char* db_media_type_buf = nullptr;
short db_media_type_buf_len = 0;
short db_total_media_type = 0;
char* db_jukebox_type_buf = nullptr;
short db_jukebox_type_buf_len = 0;
short db_total_jukebox_type = 0;
// Entry n describes the type at position n of db_jukebox_type_buf, so both lists must be filled in
// the same order.
char* db_jukebox_type_info_buf = nullptr;
short db_jukebox_type_info_buf_len = 0;
char* db_node_type_buf = nullptr;
short db_node_type_buf_len = 0;
short db_total_node_type = 0;
char* db_media_status_type_buf = nullptr;
short db_media_status_type_buf_len = 0;
short db_total_media_status_type = 0;
char* db_device_status_type_buf = nullptr;
short db_device_status_type_buf_len = 0;
short db_total_device_status_type = 0;
char* db_resource_type_buf = nullptr;
short db_resource_type_buf_len = 0;
short db_total_resource_type = 0;
char* db_job_type_buf = nullptr;
short db_job_type_buf_len = 0;
short db_total_job_type = 0;

namespace {
constexpr short kMsgBadDeviceType = 2103, kMsgBadMediaType = 2046;

// The index of text (counted length, its zero not counted) in a zero-separated list.
short findIn(const char* text, short length, const char* list, short list_length, int limit) {
  if (text == nullptr || length <= 0 || length > limit) return 0;
  int n = length;
  // The closing zero may be counted or not: "AB" with length 2 or 3 searches for the same two
  // characters. A lone zero leaves n at 0, which finds nothing.
  if (text[n - 1] == 0) --n;
  return is_substring_exist(text, n, list, list_length, 0, nullptr);
}
}  // namespace

// Answers the position in the media list, except that the built-in name also answers 1, so a
// result of 1 does not prove that the first listed type was meant.
short is_media_type(const char* text, short length) {
  if (text == nullptr || length <= 0 || length > 14) return 0;
  // The name with its zero is 14 bytes: a shorter text is compared no further than its counted bytes.
  if (length == 14 && std::memcmp(text, "RES_MEDIATYPE", 14) == 0) return 1;
  return findIn(text, length, db_media_type_buf, db_media_type_buf_len, 14);
}

short isdevicetype(const char* text, short length) { return is_media_type(text, length); }

short is_jukebox_type(const char* text, short length) {
  return findIn(text, length, db_jukebox_type_buf, db_jukebox_type_buf_len, 48);
}

short is_node_type_by_nodetype(const char* text, short length) {
  return findIn(text, length, db_node_type_buf, db_node_type_buf_len, 48);
}

short ms_chk_device_type(const char* text, short length) {
  if (is_media_type(text, length)) return 0;
  msg_print(kMsgBadDeviceType, "GEN", 0, text ? text : "<NULL>");
  return 3133;
}

short ms_chk_media_type(const char* text, short length) {
  if (is_media_type(text, length)) return 0;
  msg_print(kMsgBadMediaType, "GEN", 0, text ? text : "<NULL>");
  return 3443;
}

// On success name points into the list itself, not at a copy, so it lives no longer than the list
// block. An index out of range leaves name untouched.
short get_media_type(short index, const char** name) {
  if (index <= 0 || index > db_total_media_type) return 0;
  *name = get_substring_by_index(index, db_media_type_buf, db_media_type_buf_len, 0, nullptr);
  return *name ? index : 0;
}

short get_jukebox_type(short index, const char** name) {
  if (index <= 0 || index > db_total_jukebox_type) return 0;
  *name = get_substring_by_index(index, db_jukebox_type_buf, db_jukebox_type_buf_len, 0, nullptr);
  return *name ? index : 0;
}

short get_total_media_type(void) { return db_total_media_type; }
short get_total_jukebox_type(void) { return db_total_jukebox_type; }
short get_total_node_type(void) { return db_total_node_type; }

// Finds the type's position, then splits the details entry at that same position. A length outside
// 1 to 48 leaves the outputs untouched; a later failure leaves the numbers at 0 and the text at
// null.
short get_jukebox_type_info(const char* text, short length, short* f2, short* f3, short* f4, short* f5, short* f6,
                            const char** f7) {
  if (length <= 0 || length > 48) return 0;
  short* fields[5] = {f2, f3, f4, f5, f6};
  for (short* f : fields) *f = 0;
  *f7 = nullptr;
  short index = is_jukebox_type(text, length);
  if (index == 0) return 0;
  const char* entry = get_substring_by_index(index, db_jukebox_type_info_buf, db_jukebox_type_info_buf_len, 0, nullptr);
  if (entry == nullptr) return 0;
  const char* stop = db_jukebox_type_info_buf + db_jukebox_type_info_buf_len;
  size_t room = static_cast<size_t>(stop - entry);
  size_t n = strnlen(entry, room);
  // Field 1 is skipped; fields 2 to 6 are numbers, field 7 on is text.
  int list_length = static_cast<int>(n);
  // Gathered here first, so an entry that breaks off early does not leave some outputs filled and
  // others not.
  short values[5];
  for (int i = 0; i < 5; ++i) {
    // In "x:4::9" field 3 is empty and reads as 0, while a field that is absent gives null and
    // ends the call.
    const char* f = get_substring_by_index(i + 2, entry, list_length, ':', nullptr);
    if (f == nullptr) return 0;
    values[i] = static_cast<short>(db_atoi(f, static_cast<int>(entry + n - f), ':'));
  }
  // Field 7 runs to the entry's zero, further colons included. An entry that ends right after its
  // sixth colon has no field 7 and the answer is 0.
  const char* seventh = get_substring_by_index(7, entry, list_length, ':', nullptr);
  if (seventh == nullptr) return 0;
  for (int i = 0; i < 5; ++i) *fields[i] = values[i];
  *f7 = seventh;
  return index;
}

// Only forgets the lists; the blocks are not freed here. Until they are filled again the lookups
// find nothing, apart from the built-in name of is_media_type.
int ms_reset_db_info_buffer(void) {
  char** lists[] = {&db_media_type_buf,        &db_jukebox_type_buf,       &db_jukebox_type_info_buf,
                    &db_node_type_buf,         &db_media_status_type_buf,  &db_device_status_type_buf,
                    &db_resource_type_buf,     &db_job_type_buf};
  for (char** l : lists) *l = nullptr;
  short* sizes[] = {&db_media_type_buf_len,        &db_total_media_type,       &db_jukebox_type_buf_len,
                    &db_total_jukebox_type,        &db_jukebox_type_info_buf_len, &db_node_type_buf_len,
                    &db_total_node_type,           &db_media_status_type_buf_len, &db_total_media_status_type,
                    &db_device_status_type_buf_len, &db_total_device_status_type, &db_resource_type_buf_len,
                    &db_total_resource_type,       &db_job_type_buf_len,        &db_total_job_type};
  for (short* s : sizes) *s = 0;
  return 0;
}

// Compares whole elements, length before bytes, so "AB" is not found in "ABC". In "AB,CDE" the
// text "CDE" fails at the comma on length, start moves to offset 3, and the list's end completes
// the match at position 2.
short is_substring_exist(const char* text, int length, const char* list, int list_length, char separator,
                         const char** element) {
  if (text == nullptr || length <= 0 || list == nullptr || list_length <= 0) return 0;
  short index = 1;
  const char* start = list;
  const char* end = list + list_length;
  for (const char* p = list; p <= end; ++p) {
    // p may equal end, which closes a last element without a separator. Testing that first keeps
    // the byte after the list unread.
    if (p == end || *p == separator) {
      if (p - start == length && std::memcmp(start, text, static_cast<size_t>(length)) == 0) {
        if (element) *element = start;
        return index;
      }
      if (p == end) break;
      ++index;
      start = p + 1;
    }
  }
  return 0;
}

// Gives the start of an element; the element still runs to its separator and is not cut off there.
// In "AB,CDE," index 2 points at "CDE," and index 3 gives null, as a trailing separator opens no
// further element.
const char* get_substring_by_index(int index, const char* list, int list_length, char separator, int* count) {
  if (list == nullptr || index <= 0 || list_length <= 0) return nullptr;
  int i = 1;
  const char* start = list;
  for (const char* p = list; p < list + list_length; ++p) {
    if (i == index) {
      if (count) *count = i;
      return start;
    }
    if (*p == separator) {
      ++i;
      start = p + 1;
    }
  }
  if (i == index && start < list + list_length) {
    if (count) *count = i;
    return start;
  }
  return nullptr;
}

int db_atoi(const char* text, int length, char separator) {
  if (text == nullptr || length <= 0) return 0;
  int n = 0;
  while (n < length && text[n] != separator && text[n] != 0) ++n;
  // More than five characters give 0 rather than a shortened number, which keeps the value of a
  // digit text at 99999 or less.
  if (n > 5) return 0;
  int value = 0;
  for (int i = 0; i < n; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

int ms_count_element(const char* text, char separator) {
  if (text == nullptr || *text == 0) return 0;
  int n = 0;
  size_t len = std::strlen(text);
  for (size_t i = 0; i < len; ++i)
    if (text[i] == separator) ++n;
  if (text[len - 1] != separator) ++n;
  return n;
}

// Turns a separated list into the zero-separated form in place. Exactly length bytes are visited,
// so zeros already in the text do not stop it.
int ms_str_token(char* text, int length, char separator) {
  for (int i = 0; i < length; ++i)
    if (text[i] == separator) text[i] = 0;
  return 0;
}

// Writes a zero at text[length], so the buffer needs length + 1 bytes. The answer depends on
// length alone: 48 gives 1, 49 gives 0.
int iscomment(char* text, short length) {
  text[length] = 0;
  return length < 49 ? 1 : 0;
}

int is_device_status_flags(unsigned short flags) { return flags != 0 ? 1 : 0; }
