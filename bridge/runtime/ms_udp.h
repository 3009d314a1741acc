// Repeat-message lists: which lines the central logger has been sent lately, per job, so that a
// module repeating one report in a loop does not flood it. A line that comes again (same number
// and length) within udp_max_msg_interval seconds of its last sent occurrence is held back until
// it has been held back udp_max_repeat_count + 1 times in a row. Jobs are listed newest first (at
// most 100), their messages oldest first (at most 100 for job 0, 20 for any other); a full list
// gives up its oldest entry. Process-wide and unlocked: reached from the catalogue's
// central-logger step only, one thread at a time.
#pragma once

#include <ctime>

#include "bridge/runtime/tessexport.h"

extern "C" {
struct udp_msg_entry {
  short msgnum;
  short msglen;
  time_t time;  // of the last sent occurrence
  short repeat_count;
  udp_msg_entry* next;
};

struct udp_job_entry {
  int jobid;
  udp_msg_entry* first;
  udp_msg_entry* last;
  short msg_count;
  int skipped;
  udp_job_entry* next;
};

TESS_EXPORT extern udp_job_entry* udp_job_list;
// The window in seconds (60) and the repetitions held back in a row (1000).
TESS_EXPORT extern short udp_max_msg_interval;
TESS_EXPORT extern short udp_max_repeat_count;

// Records the line; *send is set to 1 when it is to go out, left alone otherwise. 0; -1 no job
// entry could be had; -2 the message could not be recorded.
TESS_EXPORT int UDP_msg_process(int job, short number, short length, short* send);
TESS_EXPORT int UDP_msg_add(udp_job_entry* job, short number, short length, short* send);
TESS_EXPORT udp_job_entry* is_UDP_job_exist(int job);
TESS_EXPORT int is_UDP_jobs_full(void);
TESS_EXPORT void remove_last_UDP_job_entry(void);
TESS_EXPORT udp_msg_entry* is_UDP_msg_exist(udp_msg_entry* first, short number, short length);
TESS_EXPORT int is_UDP_msgs_full(const udp_job_entry* job);
TESS_EXPORT void remove_first_UDP_msg_entry(udp_job_entry* job);
TESS_EXPORT void free_UDP_msg_list(udp_job_entry* job);
TESS_EXPORT void free_UDP_job_list(void);
TESS_EXPORT void display_UDP_job_list(void);
TESS_EXPORT void display_UDP_msg_list(const udp_msg_entry* first);
}
