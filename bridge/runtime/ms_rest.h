// Module start and shutdown of a program that hosts the runtime, the agent's port shutdown of a
// peer, two-digit year windows and small utilities (address test, yes/no parser, file test,
// case-insensitive comparison, unlink, sleep).
#pragma once

#include "bridge/runtime/tessexport.h"

extern "C" {
// 1 while the catalogue, respectively the communication library, was started by this module.
TESS_EXPORT extern short vh_ms_status;
TESS_EXPORT extern short vh_cm_status;

struct vhitesscomm_info {
  const char* pattern;  // module name to match; null matches every module
  const char* text;     // appended to the communication library's start-up text; null: skipped
};
TESS_EXPORT extern const vhitesscomm_info vhitesscomm_info_tab[];
TESS_EXPORT extern const int vhitesscomm_info_tab_sz;

struct ms_sysinfo {
  int kind;  // 2
  int os_type;
  int number1;
  int number2;  // a size in bytes
  char sysname[64];
  char release[64];
  char version[64];
  char machine[64];
  char nodename[64];
};

// Starts the module: catalogue VHPRODIR/bin<message file>, log VHPRODIR/logs/<log name><suffix>
// (log name: the process id as %08lx), the communication library, and the start messages 1, 2,
// 3, 7, 8 of module vh_mod_id. 0, or -1 after the report of the failing step.
TESS_EXPORT int ms_initialize_module(const char* module, const char* message_file, const char* log_name,
                                     const char* log_suffix, const char* log_backup, int log_backup_num,
                                     const char* stderr_classes, const char* clog_classes, const char* log_classes,
                                     const char* flush_immediate, const char* thread_id, const char* critical_sections);
// Ends what ms_initialize_module started; msg_term's result, or 0.
TESS_EXPORT int ms_terminate_module(void);
// Starts the communication library with the start-up text of VHICBMOD and the info table.
TESS_EXPORT int msgen_cm_init(void* information);
TESS_EXPORT int ms_get_sysinfo(ms_sysinfo* info);
// Asks the agent on the peer's host, twice and a second apart, to shut the peer's port
// ("SHUTPORT STREAM|DGRAM <port> HARD"). The result of closing the agent connection; a failed
// send or receive answers its code; a failure before the agent was reached answers the report's
// result.
TESS_EXPORT int ms_kill_module(int handle, int datagram);
TESS_EXPORT int ms_year_current(void);
TESS_EXPORT int ms_year_check_window(int year, int start);
TESS_EXPORT int ms_year_check_horizon(int year, int horizon);
TESS_EXPORT int ms_year_check_vhenv(int year);
TESS_EXPORT int ms_is_ipaddr(const char* text);
TESS_EXPORT int ms_string_parse_yn(const char* text);
TESS_EXPORT int ms_file_exists(const char* path);
TESS_EXPORT short ms_stricmp(const char* a, const char* b);
TESS_EXPORT int ms_unlink(const char* path);
TESS_EXPORT void ms_sleep(short seconds);
// The job id of the current job of the process, for the reports that carry one (0: none).
TESS_EXPORT extern int varn_common_jobid;
// The module name the job options' report and dumps are printed under; empty (their lines carry
// no module name).
TESS_EXPORT extern char varn_common_modname[4];
}
