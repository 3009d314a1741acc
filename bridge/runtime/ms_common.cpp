// File status, path names and process services (see ms_common.h).
#include "bridge/runtime/ms_common.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include "bridge/runtime/ms_list.h"
#include "bridge/runtime/ms_memor.h"
#include "bridge/runtime/ms_proc.h"
#include "bridge/runtime/ms_rest.h"
#include "bridge/runtime/qrnmsg.h"
#include "bridge/tesscomm/tesscomm.h"

// Translates file status between the system's layout and a portable record, splits and escapes
// path names, and offers small process services such as temporary files, environment lookups and
// timestamps. The stat calls build their record through ms_gen_stat and the two mode tables, which
// the reverse calls read the other way. Both path parsers go through one wrapper to
// ms_parse_directory_path, which cuts a copy first and unescapes each part afterwards. Some
// results sit in static buffers or file variables without a lock, so a later call replaces them.
// The message size limit and flags stay zero until cmsg_setopt has read the environment.
const osvfs_entry osvfstable[] = {{"NTFS", 4}, {"FAT", 2}, {"FAT32", 2}, {"NULL", 0}};

namespace {

struct ModeBit {
  ulong_vr portable;
  ulong_vr native;
};
const ModeBit kPermissions[] = {{0x80, 0x800},   {0x100, 0x400},  {0x200, 0x200},   {0x400, 0x100},
                                {0x800, 0x80},   {0x1000, 0x40},  {0x4000, 0x20},   {0x8000, 0x10},
                                {0x10000, 0x8},  {0x20000, 0x4},  {0x40000, 0x2},   {0x80000, 0x1}};
// Native kinds are values of one four-bit field, not single bits: 0x6000 contains both 0x2000 and
// 0x4000. They must be compared for equality under 0xF000, while each portable kind has a bit of
// its own.
const ModeBit kKinds[] = {{0x1, 0x1000}, {0x2, 0x2000}, {0x4, 0x4000}, {0x8, 0x6000},
                          {0x10, 0x8000}, {0x20, 0xC000}, {0x40, 0xA000}};

// The last answer of ms_get_sysfs, which it gives again for a code it does not know.
const char* lastSysfs = "UNIX";
int sizeLimit = 0, moduleFlags = 0, traceStep = 4;

struct Escape {
  char c;
  const char* text;
  int code;  // the failure when its escape does not fit
};
// The bar is escaped too, so that a literal "|2F" in a name survives masking and unmasking. Each
// text must be three characters with its hex digits in upper case, because both directions rely on
// that.
const Escape kEscapes[] = {{'|', "|7C", -3}, {'/', "|2F", -4}, {'\\', "|5C", -5}, {'[', "|5B", -6}, {']', "|5D", -7}};

vlong_vr wide(unsigned long long v) { return vlong_vr{static_cast<ulong_vr>(v), static_cast<ulong_vr>(v >> 32)}; }
unsigned long long narrow(const vlong_vr& v) { return v.low | (static_cast<unsigned long long>(v.high) << 32); }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

}  // namespace

// Bits found in neither table are dropped. For example, native 0x81A4 has kind 0x8000, giving
// 0x10, and permissions 0x100, 0x80, 0x20 and 0x4, giving 0x400, 0x800, 0x4000 and 0x20000; the
// result is 0x24C10.
int ms_gen_mode(const char*, ulong_vr* mode, ulong_vr* xmode, ulong_vr native_mode) {
  ulong_vr m = 0;
  for (const ModeBit& k : kKinds)
    if ((native_mode & 0xF000) == k.native) m |= k.portable;
  for (const ModeBit& p : kPermissions)
    if (native_mode & p.native) m |= p.portable;
  *mode = m;
  if (xmode) *xmode = 0;
  return 0;
}

int ms_gen_mode_reverse(ulong_vr mode, ulong_vr* native_mode) {
  ulong_vr n = 0;
  for (const ModeBit& k : kKinds)
    if (mode & k.portable) n |= k.native;
  for (const ModeBit& p : kPermissions)
    if (mode & p.portable) n |= p.native;
  *native_mode = n;
  return 0;
}

int ms_gen_stat(const char* path, const struct stat* native, ms_gen_stat_rec* r) {
  r->dev = static_cast<ulong_vr>(native->st_dev);
  r->ino = static_cast<ulong_vr>(native->st_ino);
  ms_gen_mode(path, &r->mode, &r->xmode, static_cast<ulong_vr>(native->st_mode));
  r->native_mode = static_cast<ulong_vr>(native->st_mode);
  r->xmode = 0;
  r->nlink = static_cast<ulong_vr>(native->st_nlink);
  r->uid = static_cast<ulong_vr>(native->st_uid);
  r->gid = static_cast<ulong_vr>(native->st_gid);
  r->rdev = static_cast<ulong_vr>(native->st_rdev);
  r->size = wide(static_cast<unsigned long long>(native->st_size));
  r->atime = wide(static_cast<ulong_vr>(native->st_atime));
  r->mtime = wide(static_cast<ulong_vr>(native->st_mtime));
  r->ctime = wide(static_cast<ulong_vr>(native->st_ctime));
  return 0;
}

int ms_gen_stat_reverse(struct stat* native, const ms_gen_stat_rec* r) {
  // Fields the record does not carry, such as the block counts, read as zero.
  std::memset(native, 0, sizeof *native);
  native->st_dev = r->dev;
  native->st_ino = r->ino;
  ulong_vr mode;
  // The mode is rebuilt from the portable bits, not from native_mode, so a change made to r->mode
  // takes effect.
  ms_gen_mode_reverse(r->mode, &mode);
  native->st_mode = mode;
  native->st_nlink = r->nlink;
  native->st_uid = r->uid;
  native->st_gid = r->gid;
  native->st_rdev = r->rdev;
  native->st_size = static_cast<off_t>(narrow(r->size));
  native->st_atime = static_cast<time_t>(narrow(r->atime));
  native->st_mtime = static_cast<time_t>(narrow(r->mtime));
  native->st_ctime = static_cast<time_t>(narrow(r->ctime));
  return 0;
}

// Follows symbolic links, where ms_varn_lstat describes the link itself. A null path and a failed
// call give the same code, and the record is then left untouched.
int ms_varn_stat(const char* path, ms_gen_stat_rec* record) {
  struct stat st;
  if (path == nullptr || ::stat(path, &st) != 0) return 201;
  return ms_gen_stat(path, &st, record);
}

int ms_varn_lstat(const char* path, ms_gen_stat_rec* record) {
  struct stat st;
  if (path == nullptr || ::lstat(path, &st) != 0) return 202;
  return ms_gen_stat(path, &st, record);
}

int ms_varn_chmod(const char* path, ulong_vr mode) {
  ulong_vr native;
  ms_gen_mode_reverse(mode, &native);
  // The mask removes the file kind, which the reverse mapping also produces, and leaves the
  // permission, set-id and sticky bits.
  if (path == nullptr || ::chmod(path, native & 07777) != 0) {
    // Saved at once, because printing the first message may change errno.
    int error = errno;
    msg_print(205, "TOK", 0, path ? path : "<NULL>");
    msg_print_syserr(error, "TOK", 0);
    return 205;
  }
  return 0;
}

// Non-zero when at least one of the bits 0x02 to 0x20 is set; 0x01, 0x40 and 0x80 have no
// influence.
int ms_exclude_fs(unsigned char flags) { return (flags & 0x3E) != 0; }

// The "NULL" row ends the walk and must stay last in the table. It is not matched itself, so that
// name gives 1 like an unknown one.
short ms_get_osvfs(const char* name) {
  if (name == nullptr) return 1;
  for (const osvfs_entry* e = osvfstable; std::strcmp(e->name, "NULL") != 0; ++e)
    if (ms_stricmp(name, e->name) == 0) return e->code;
  return 1;
}

const char* ms_get_sysfs(short code) {
  if (code == 1) return lastSysfs = "UNIX";
  // The first row with the code wins, so 2 gives "FAT" and not "FAT32".
  for (const osvfs_entry* e = osvfstable; std::strcmp(e->name, "NULL") != 0; ++e)
    if (e->code == code) return lastSysfs = e->name;
  return lastSysfs;
}

// Records where each name starts and where each separator stands. For "a//b/" with type 1 the
// names start at 0 and 3 and the separators are at 1, 2 and 4: doubled and trailing separators add
// no empty name. An empty string still counts as one name at 0. With a non-zero list both arrays
// are entered on it.
int init_name_separator_positions(const char* name, short** starts, short* name_count, short** separators,
                                  short* separator_count, int list, int type) {
  if (!name || !starts || !name_count || !separators || !separator_count) return -1;
  const char* set;
  switch (type) {
    case 1: case 8: case 20: case 21: set = "/"; break;
    case 2: case 4: case 9: case 18: set = ":\\"; break;
    case 3: case 13: case 14: case 15: case 16: case 17: case 19: set = "/\\:"; break;
    case 5: case 6: case 7: set = ""; break;
    default: return -1;
  }
  // strchr also finds the terminating zero, so without the first test the end of the name would
  // count as a separator.
  auto isSep = [&](char c) { return c != 0 && std::strchr(set, c) != nullptr; };
  int count = 0;
  for (const char* p = name; *p; ++p)
    if (isSep(*p)) ++count;
  // A name with count separators has at most count + 1 parts; the extra element also keeps the
  // size above zero when there is no separator.
  auto* names = static_cast<short*>(MEM_calloc(count + 1, sizeof(short)));
  auto* seps = static_cast<short*>(MEM_calloc(count + 1, sizeof(short)));
  if (!names || !seps) {
    if (names) MEM_free(names);
    if (seps) MEM_free(seps);
    return -1;
  }
  if (list != 0 && (list_enque(list, names) != 0 || list_enque(list, seps) != 0)) return -1;
  short nNames = 0, nSeps = 0;
  if (!isSep(name[0])) names[nNames++] = 0;
  for (int i = 0; name[i]; ++i) {
    if (!isSep(name[i])) continue;
    seps[nSeps++] = static_cast<short>(i);
    if (!isSep(name[i + 1]) && name[i + 1] != 0 && nNames <= count) names[nNames++] = static_cast<short>(i + 1);
  }
  *starts = names;
  *separators = seps;
  *name_count = nNames;
  *separator_count = nSeps;
  return 0;
}

// Escapes the characters of kEscapes so that a name can stand as one path component. "a/b" becomes
// "a|2Fb" and needs a size of 6; with size 4 the escape fails and -4 tells that the slash did not
// fit. On failure the destination is not terminated and escapes is not set.
int ms_gen_separator_mask(const char* text, char* destination, int size, int* escapes) {
  if (vhdebug > 2) msg_print(1100, vh_mod_id, 0, "ms_gen_separator_mask");
  if (text == nullptr) return -1;
  int at = 0, count = 0;
  for (const char* p = text; *p; ++p) {
    const Escape* e = nullptr;
    for (const Escape& x : kEscapes)
      if (x.c == *p) e = &x;
    if (e) {
      // Three characters plus room for the terminator, which every step keeps free.
      if (at + 3 + 1 > size) return e->code;
      std::memcpy(destination + at, e->text, 3);
      at += 3;
      ++count;
    } else {
      if (at + 1 + 1 > size) return -2;
      destination[at++] = *p;
    }
  }
  if (at + 1 > size) return -2;
  destination[at] = 0;
  if (escapes) *escapes = count;
  return 0;
}

// Output is never longer than text, so the destination needs strlen(text) + 1 bytes; the size
// argument is not consulted.
int ms_gen_separator_unmask(const char* text, char* destination, int, int* escapes) {
  if (vhdebug > 2) msg_print(1100, vh_mod_id, 0, "ms_gen_separator_umask");
  if (text == nullptr) return -1;
  int at = 0, count = 0;
  for (const char* p = text; *p;) {
    if (*p == '|' && p[1] && p[2]) {
      int hi = hexValue(p[1]), lo = hexValue(p[2]);
      if (hi >= 0 && lo >= 0) {
        int value = hi * 16 + lo;
        char c = 0;
        for (const Escape& e : kEscapes)
          if (std::toupper(static_cast<unsigned char>(p[1])) == e.text[1] &&
              std::toupper(static_cast<unsigned char>(p[2])) == e.text[2])
            c = e.c;
        // Besides the table's own characters only bytes 0x80 to 0xFE are decoded. "|2f" gives a
        // slash, but "|41" keeps its three characters, as the bar is copied and the scan goes on
        // behind it.
        if (c == 0 && value >= 0x80 && value <= 0xFE) c = static_cast<char>(value);
        if (c != 0) {
          destination[at++] = c;
          p += 3;
          ++count;
          continue;
        }
      }
    }
    destination[at++] = *p++;
  }
  destination[at] = 0;
  if (escapes) *escapes = count;
  return 0;
}

// highest is the last index a component may take, and a null pointer follows the last one, so the
// array needs highest + 2 entries. Runs of delimiters count as one: "/a//b" split at "/" gives "a"
// and "b". On failure neither the closing null nor count is written.
int ms_parse_directory_path(const char* path, const char* delimiters, int list, char** components, int highest,
                            int unmask, int* count) {
  if (vhdebug > 2) msg_print(1100, vh_mod_id, 0, "ms_parse_directory_path");
  int length = path ? static_cast<int>(std::strlen(path)) : 0;
  void* block = nullptr;
  if (path == nullptr || MEM_malloc_list(length + 1, &block, list) != 0) {
    msg_print(5100, vh_mod_id, 0, "ms_parse_directory_path", length + 1);
    if (block && list != 0) {
      // The copy could not be put on the list: it is still ours.
      MEM_free(block);
    }
    return -1;
  }
  auto* copy = static_cast<char*>(block);
  std::memcpy(copy, path, static_cast<size_t>(length) + 1);
  if (highest < 0) {
    if (vhdebug) {
      char text[128];
      std::snprintf(text, sizeof text, "Insufficent buffer : IN (%d) MinReq(%d)", highest, 0);
      msg_print(3066, vh_mod_id, 0, text);
    }
    return -2;
  }
  int i = 0;
  char* walk = nullptr;  // strtok_r: a caller's own strtok walk is left alone
  for (char* part = strtok_r(copy, delimiters, &walk); part; part = strtok_r(nullptr, delimiters, &walk), ++i) {
    if (i > highest) {
      if (vhdebug) {
        char text[128];
        std::snprintf(text, sizeof text, "Insufficent buffer : IN (%d) MinReq(%d)", highest, i);
        msg_print(3066, vh_mod_id, 0, text);
      }
      return -3;
    }
    if (!unmask) {
      // Points into the copy, so the component lives only as long as that block.
      components[i] = part;
      continue;
    }
    char unmasked[4096];
    int escapes = 0;
    // The unmask call does not check its buffer, so a part that would not fit is refused here.
    // Unmasking after the split keeps "usr|2Flocal" one component, "usr/local".
    int rc = std::strlen(part) < sizeof unmasked ? ms_gen_separator_unmask(part, unmasked, sizeof unmasked, &escapes)
                                                : -2;
    if (rc != 0) {
      char text[128];
      std::snprintf(text, sizeof text, "ms_parse_directory_path::ms_gen_separator_unmask  _ %d", rc);
      msg_print(3066, vh_mod_id, 0, text);
      return -3;
    }
    int n = static_cast<int>(std::strlen(unmasked)) + 1;
    void* piece = nullptr;
    if (MEM_malloc_list(n, &piece, list) != 0) {
      msg_print(5100, vh_mod_id, 0, "ms_parse_directory_path", n);
      return -4;
    }
    std::memcpy(piece, unmasked, static_cast<size_t>(n));
    components[i] = static_cast<char*>(piece);
  }
  components[i] = nullptr;
  if (count) *count = i;
  return 0;
}

namespace {
// Logs the parser's own code and reduces each failure to -1. The count is used only for the trace,
// so callers find the end by the null pointer.
int parseWrapper(const char* name, const char* path, const char* delimiters, int list, char** components, int highest,
                 int unmask) {
  if (vhdebug > 2) msg_print(1100, vh_mod_id, 0, name);
  int count = 0;
  int rc = ms_parse_directory_path(path, delimiters, list, components, highest, unmask, &count);
  if (rc != 0) {
    if (unmask) msg_print(5201, vh_mod_id, 0, name, rc);
    else msg_print(5201, vh_mod_id, 0, name, rc, "ms_parse_directory_path");
    return -1;
  }
  if (vhdebug > 2) {
    char text[4400];
    std::snprintf(text, sizeof text, "Path(%s) Delimiter (%s) NumofEntry(%d)", path, delimiters, count);
    msg_print(3066, vh_mod_id, 0, text);
  }
  return 0;
}
}  // namespace

int ms_parse_dirpath_to_fs_format(const char* path, const char* delimiters, int list, char** components, int highest) {
  return parseWrapper("ms_parse_directory_path", path, delimiters, list, components, highest, 1);
}

int ms_parse_dirpath(const char* path, const char* delimiters, int list, char** components, int highest) {
  return parseWrapper("ms_parse_dirpath", path, delimiters, list, components, highest, 0);
}

namespace tessrt {

// The name must lie in a 4096-byte buffer with room for the dot and suffix. On success the empty
// file remains on disk and holds the name. templateLength excludes the suffix, so a retry changes
// the five characters before it.
bool makeTempFrom(char* name, int templateLength, const char* suffix) {
  if (suffix) {
    size_t n = std::strlen(name);
    std::snprintf(name + n, 4096 - n, ".%s", suffix);
  }
  for (long attempt = 0; attempt <= 100000; ++attempt) {
    int fd = ::open(name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    // Only a name already taken is worth another try; other errors, such as a missing directory,
    // would come back each time.
    if (errno != EEXIST || templateLength < 5) return false;
    char* digits = name + templateLength - 5;
    long value = 0;
    // Stops at the first non-digit, so a tail "12abc" counts as 12 and becomes "00013". From then
    // on the tail is a plain counter, and 99999 wraps to "00000".
    for (int i = 0; i < 5 && std::isdigit(static_cast<unsigned char>(digits[i])); ++i) value = value * 10 + (digits[i] - '0');
    char five[16];
    std::snprintf(five, sizeof five, "%5.5ld", (value + 1) % 100000);
    std::memcpy(digits, five, 5);
  }
  return false;
}

int cmsgSizeLimit() { return sizeLimit; }
int cmsgFlags() { return moduleFlags; }

}  // namespace tessrt

// Unlike the system's mktemp it returns with the file already created. The name is in a static
// buffer that the next call overwrites.
char* varn_mktemp(const char* name_template, const char* suffix) {
  static char name[4096];
  if (name_template == nullptr) return nullptr;
  size_t n = std::strlen(name_template);
  if (n < 6 || n + (suffix ? std::strlen(suffix) + 1 : 0) >= sizeof name ||
      std::strcmp(name_template + n - 6, "XXXXXX") != 0)
    return nullptr;
  std::memcpy(name, name_template, n + 1);
  // The six X become letters and digits, as the system's mktemp makes them; the exclusive create
  // below is what makes the name this process's own.
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937 random(static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(std::time(nullptr)));
  for (size_t i = n - 6; i < n; ++i) name[i] = kChars[random() % (sizeof kChars - 1)];
  return tessrt::makeTempFrom(name, static_cast<int>(n), suffix) ? name : nullptr;
}

// A null value only asks whether the variable can be read; otherwise value must have room for the
// text and its terminator.
int TOK_getenv(const char* name, char* value) {
  char buffer[256];
  if (name == nullptr || cm_getenv(name, buffer) != 0) return 18;
  if (value) std::memcpy(value, buffer, std::strlen(buffer) + 1);
  return 0;
}

int ov_atexit(void (*function)(void)) { return std::atexit(function); }

const char* ms_truncate_string(const char* text) {
  static char buffer[951];
  std::snprintf(buffer, sizeof buffer, "%s", text ? text : "");
  return buffer;
}

// Keeps the last 950 characters, where ms_truncate_string keeps the first: a text of 1000 starts
// at offset 50. The static buffer is reused by the next call.
const char* ms_truncate_string_end(const char* text) {
  static char buffer[951];
  if (text == nullptr) {
    buffer[0] = 0;
    return buffer;
  }
  size_t n = std::strlen(text);
  std::snprintf(buffer, sizeof buffer, "%s", n > 950 ? text + n - 950 : text);
  return buffer;
}

// The buffer needs 29 bytes: 19 for the date and time, 5 for the milliseconds with their dot and
// space, 4 for the year and the terminator.
char* Now(char* buffer) {
  struct timeval tv;
  ::gettimeofday(&tv, nullptr);
  time_t seconds = tv.tv_sec;
  const char* text = vh_ctime(&seconds);
  // "Www Mmm dd hh:mm:ss yyyy" becomes "Www Mmm dd hh:mm:ss.mmm yyyy".
  char year[5];
  std::memcpy(year, text + 20, 4);
  year[4] = 0;
  std::memcpy(buffer, text, 19);
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03d ", static_cast<int>(tv.tv_usec / 1000 % 1000));
  std::memcpy(buffer + 19, millis, 5);
  std::memcpy(buffer + 24, year, 5);
  return buffer;
}

int cmsg_setopt(void) {
  char value[256];
  if (cm_getenv("VHCMSGSIZE", value) != 0) {
    traceStep = 4;
    sizeLimit = 0;
    moduleFlags &= ~0x02;
    return 0;
  }
  traceStep = 3;
  // Text that is not a number gives 0, which leaves the limit off just as an unset variable does;
  // the flag 0x02 is set only for 1 and above.
  sizeLimit = std::atoi(value);
  if (sizeLimit >= 1) moduleFlags |= 0x02;
  else moduleFlags &= ~0x02;
  return 0;
}
