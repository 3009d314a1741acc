// File status, path names and process services of the runtime: the portable file mode and status
// that travel between systems of different kinds, stat and chmod over them, the file-system names,
// splitting and masking path names, unique temporary files, environment lookup, exit handlers,
// text truncation, the time stamp text and the message-size option.
//
// Portable mode word: one bit for the file kind (0x1 FIFO, 0x2 character device, 0x4 directory,
// 0x8 block device, 0x10 regular, 0x20 socket, 0x40 symbolic link), then 0x80 set-uid, 0x100
// set-gid, 0x200 sticky and one bit a permission: owner 0x400 0x800 0x1000, group 0x4000 0x8000
// 0x10000, others 0x20000 0x40000 0x80000 (read, write, execute).
//
// varn_mktemp, the truncations and ms_get_sysfs keep process-wide state: one thread at a time. The
// directory-path functions split with strtok_r and leave a caller's strtok walk alone.
#pragma once

#include <sys/stat.h>

#include "bridge/runtime/ms_types.h"
#include "bridge/runtime/tessexport.h"

extern "C" {
struct ms_gen_stat_rec {
  ulong_vr dev;
  ulong_vr ino;
  ulong_vr mode;         // portable
  ulong_vr native_mode;  // as the system gave it
  ulong_vr xmode;        // always 0 here
  ulong_vr nlink;
  ulong_vr uid;
  ulong_vr gid;
  ulong_vr rdev;
  vlong_vr size;
  vlong_vr atime;  // seconds, the low 32 bits of the native value
  vlong_vr mtime;
  vlong_vr ctime;
};

struct osvfs_entry {
  const char* name;
  short code;
};
// "NTFS" 4, "FAT" 2, "FAT32" 2, ended by "NULL".
TESS_EXPORT extern const osvfs_entry osvfstable[];

TESS_EXPORT int ms_gen_mode(const char* path, ulong_vr* mode, ulong_vr* xmode, ulong_vr native_mode);
TESS_EXPORT int ms_gen_mode_reverse(ulong_vr mode, ulong_vr* native_mode);
TESS_EXPORT int ms_gen_stat(const char* path, const struct stat* native, ms_gen_stat_rec* record);
TESS_EXPORT int ms_gen_stat_reverse(struct stat* native, const ms_gen_stat_rec* record);
// 0, or 201 when the status cannot be read.
TESS_EXPORT int ms_varn_stat(const char* path, ms_gen_stat_rec* record);
// The status of a symbolic link itself; 0 or 202.
TESS_EXPORT int ms_varn_lstat(const char* path, ms_gen_stat_rec* record);
// 0, or 205 after messages 205 and the system error of module "TOK".
TESS_EXPORT int ms_varn_chmod(const char* path, ulong_vr mode);
TESS_EXPORT int ms_exclude_fs(unsigned char flags);
// The code of a file-system name (any letter case); 1 (UNIX) for null or unknown.
TESS_EXPORT short ms_get_osvfs(const char* name);
// The name of the first entry with code; for an unknown code the previous answer ("UNIX" first).
TESS_EXPORT const char* ms_get_sysfs(short code);

// Separator and name-start positions of name by the type's separators; 0 or -1. With a list other
// than 0 both arrays are put on it.
TESS_EXPORT int init_name_separator_positions(const char* name, short** starts, short* name_count, short** separators,
                                              short* separator_count, int list, int type);
// Masks "|", "/", "\", "[", "]" as |7C |2F |5C |5B |5D. 0; -1 no text; -2 no room for the text;
// -3 to -7 no room for the escape of "|", "/", "\", "[", "]".
TESS_EXPORT int ms_gen_separator_mask(const char* text, char* destination, int size, int* escapes);
// Undoes the masking (and |hh of a byte 0x80-0xFE); destination holds the text's length + 1.
TESS_EXPORT int ms_gen_separator_unmask(const char* text, char* destination, int size, int* escapes);
// Splits path at the delimiters into components (highest index + 2 entries, null-ended), copied
// into blocks of list; unmasked when unmask is set. 0; -1 no copy; -2 negative highest index;
// -3 too many components or an unmask failure; -4 no block for an unmasked component.
TESS_EXPORT int ms_parse_directory_path(const char* path, const char* delimiters, int list, char** components,
                                        int highest, int unmask, int* count);
TESS_EXPORT int ms_parse_dirpath_to_fs_format(const char* path, const char* delimiters, int list, char** components,
                                              int highest);
TESS_EXPORT int ms_parse_dirpath(const char* path, const char* delimiters, int list, char** components, int highest);

// Makes a new empty file (0600) from a template ending in six X and an optional suffix; its name
// in a process-wide buffer, or null.
TESS_EXPORT char* varn_mktemp(const char* name_template, const char* suffix);
// 0 and the value (256 bytes), or 18 when the variable is not set.
TESS_EXPORT int TOK_getenv(const char* name, char* value);
TESS_EXPORT int ov_atexit(void (*function)(void));
// The first 950 characters of text (process-wide buffer); "" for null.
TESS_EXPORT const char* ms_truncate_string(const char* text);
// The last 950 characters of text (a second buffer); "" for null.
TESS_EXPORT const char* ms_truncate_string_end(const char* text);
// The local time as 28 characters, "Www Mmm dd hh:mm:ss.mmm yyyy", in buffer (29 bytes).
TESS_EXPORT char* Now(char* buffer);
// Reads VHCMSGSIZE: the common log's size limit in KB; 0.
TESS_EXPORT int cmsg_setopt(void);
}

namespace tessrt {
// The size limit of cmsg_setopt, its flags (0x02: a limit in force) and trace step.
int cmsgSizeLimit();
int cmsgFlags();
// The tries of varn_mktemp after the X characters were replaced: name is created exclusively, or
// the five characters before the suffix count up; the name made, or false.
bool makeTempFrom(char* name, int templateLength, const char* suffix);
}  // namespace tessrt
