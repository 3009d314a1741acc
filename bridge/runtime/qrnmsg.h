// The message catalogue and its lines. Every report of the runtime is a numbered catalogue message
// of a three-character module id: msg_print looks the number up, writes one line
// "<time> QRN<mod><nnnn><class> <text>" and routes it by its one-character class to standard error,
// the message log and the return buffer. Until msg_init has loaded a catalogue every report is the
// single line "QRNMSG: Message system not properly initialized  <mod>: (<n>)" on standard error and
// the print answers -1. Nothing here stops the process; a failing print keeps errno.
//
// All state is process-wide and unlocked: callers write lines from one thread at a time.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "bridge/runtime/tessexport.h"

extern "C" {
// The debug level that gates the runtime's traces (0).
TESS_EXPORT extern int vhdebug;
// vhdebug itself, read from inside the library without the indirection of an exported variable.
__attribute__((visibility("hidden"))) extern int tess_vhdebug_local;
// The module id under which the runtime's own reports are printed ("---").
TESS_EXPORT extern char vh_mod_id[4];
// A hook that writes the process's command line into (buffer, size), or null.
TESS_EXPORT extern void (*ms_func_getcmdline)(char* buffer, int size);
// Whether lines are collected in the return buffer.
TESS_EXPORT extern int return_messages_enabled;
// The version record of this library, printed at start-up.
TESS_EXPORT extern const char osvmod_name[];
TESS_EXPORT extern const char osvmod_arch[];
TESS_EXPORT extern const char osvmod_build_ver[];
TESS_EXPORT extern const char osvmod_build_time[];
TESS_EXPORT extern const char osvmod_build_date[];
TESS_EXPORT extern char vh_mod_version[15];

// Loads the catalogue, opens the message log (log path or "<cwd>/qrnmsg.log") and writes the
// header lines. 0; 4 for a missing option string, an unknown module, a missing or bad catalogue or
// an unopenable log; a code of msg_setopt or of the log backup.
TESS_EXPORT int msg_init(const char* message_file, const char* log_file, const char* options);
// Applies "KEY=value" tokens separated by blanks. 0; -1 no text; -2 longer than 256; -5 a bad
// class list; 4 an unknown MODULE.
TESS_EXPORT int msg_setopt(const char* options);
// Closes the log and frees the catalogue; 0.
TESS_EXPORT int msg_term(void);

// Forms and routes message number of module with the inserts. 0, or -1 when no line could be
// formed; a call made while another print is writing does nothing and answers 0.
TESS_EXPORT int msg_print(int number, const char* module, int job, ...);
TESS_EXPORT int msg_print_x(int number, const char* module, int job, ...);
TESS_EXPORT int msg_print_args(int number, const char* module, int job, va_list args);
// A class "S" line numbered error with the system's text for it.
TESS_EXPORT int msg_print_syserr(int error, const char* module, int job);
// As msg_print_x; the line with its newline is also copied to out (4096 bytes) and its length
// stored.
TESS_EXPORT int msg_printb(int number, const char* module, int job, char* out, int* out_length, ...);

// The class and catalogue text of number; 4 (after a line on standard error) when it has none.
TESS_EXPORT int emsg_gettext(int number, char* msg_class, const char** text);
// The text formatted with args into buffer (4096 bytes): the length, or 0 after
// msg_replace_slash_n when expand is set; 4 and an empty buffer when the number has no entry.
TESS_EXPORT int msg_gettext(int number, char* msg_class, char* buffer, int expand, va_list args);
// Class "S" and the system's text for error.
TESS_EXPORT int syserr_gettext(int error, char* msg_class, const char** text);
// Turns each backslash-n of the first 4096 characters into a blank and a newline.
TESS_EXPORT void msg_replace_slash_n(char* text);
TESS_EXPORT int ismsgnum(const char* text);
TESS_EXPORT int ismsgclass(const char* text);
TESS_EXPORT int ismsgclasses(const char* text);
TESS_EXPORT int msg_get_sys_errno(void);

// Generic messages: the format and values become the one insert, cut at 950 characters.
TESS_EXPORT int gen_msg_vany(int number, int job, const char* module, const char* format, va_list args);
TESS_EXPORT int gen_msg_jany(int job, const char* module, const char* format, ...);
TESS_EXPORT int gen_msg_iany(int job, const char* module, const char* format, ...);
TESS_EXPORT int gen_msg_wany(int job, const char* module, const char* format, ...);
TESS_EXPORT int gen_msg_eany(int job, const char* module, const char* format, ...);
TESS_EXPORT int gen_msg_dany(const char* module, const char* format, ...);
// Messages of module vh_mod_id, formatted in a 4096-byte buffer.
TESS_EXPORT int ms_msg_print(int number, const char* format, va_list args);
TESS_EXPORT int ms_msg_debug(const char* format, ...);
TESS_EXPORT int ms_msg_info(const char* format, ...);
TESS_EXPORT int ms_msg_warning(const char* format, ...);
TESS_EXPORT int ms_msg_error(const char* format, ...);

// The return buffer: lines of the classes of BUFFER_MSGCLASS collected for a caller.
TESS_EXPORT int msg_buffer_init(void);
TESS_EXPORT int msg_buffer_getcopy(char* destination, int* length);
TESS_EXPORT int msg_buffer_getinfo(const char** text, int* length);
TESS_EXPORT int msg_buffer_reset(void);
TESS_EXPORT int msg_buffer_term(void);

// The explanation of a communication library code: "OK" for 0, the table's text (null for the
// rows without one), " " for a code the table does not list.
TESS_EXPORT const char* msg_get_cm_error_explanation(int code);

// The message log (the plain file of this process).
// Opens path: a mode beginning with "a" continues an existing file, otherwise it is made empty;
// the write position is the file's end. Null when it cannot be opened.
TESS_EXPORT FILE* emsg_open_logfile(const char* path, const char* mode);
// Backs the log up by mode "YES" (into base.lg<n>), "NO" (removes it) or keeps it (any other).
// 0, or 9000 + errno when the rename fails.
TESS_EXPORT int qrnmsg_logbackup(const char* path, const char* mode, int count);
// Backs the open log up now and continues in a new file; 0, a backup code, or 3019.
TESS_EXPORT int qrnmsg_logbackup_processor(void);
TESS_EXPORT FILE* msg_get_logfile_pointer(void);
TESS_EXPORT int msg_set_logfile_pointer(FILE* file);
TESS_EXPORT const char* msg_get_logfile_name(void);
TESS_EXPORT int msg_set_logfile_name(const char* path);
TESS_EXPORT int msg_flushlog(void);
// Writes count blanks, at most 1024 a write.
TESS_EXPORT void emsg_fill_spaces(FILE* file, long count);
TESS_EXPORT int emsg_count_output_chars(const char* text);
}

namespace tessrt {
// The catalogue's module name and one-character id (MODULE option), and whether its time texts
// carry milliseconds.
const char* catalogueModuleName();
char catalogueModuleId();
bool catalogueShowsMilliseconds();
}  // namespace tessrt
