// Repeat-message lists (see ms_udp.h). Entries are tracked blocks owned by the list.
#include "bridge/runtime/ms_udp.h"

#include "bridge/runtime/ms_memor.h"
#include "bridge/runtime/ms_proc.h"
#include "bridge/runtime/qrnmsg.h"

// Decides whether a message is sent or held back as a recent repeat, keeping a linked list of jobs
// that each own a linked list of messages. UDP_msg_process finds or creates the job, making room
// first when the list is full, and UDP_msg_add then judges the message and sets the caller's flag.
// All functions share the list head below, and entries are freed through the remove and free
// functions, which keep links and counts in step.
udp_job_entry* udp_job_list = nullptr;
short udp_max_msg_interval = 60;
short udp_max_repeat_count = 1000;

namespace {
constexpr int kMaxJobs = 100;
constexpr int kMaxMsgsJob0 = 100;
constexpr int kMaxMsgs = 20;

// The entry comes back unlinked; the caller must link it or release it with freeJob.
udp_job_entry* newJob(int job) {
  auto* e = static_cast<udp_job_entry*>(MEM_malloc(sizeof(udp_job_entry)));
  if (e == nullptr) return nullptr;
  *e = udp_job_entry{job, nullptr, nullptr, 0, 0, nullptr};
  return e;
}

void freeJob(udp_job_entry* e) {
  free_UDP_msg_list(e);
  MEM_free(e);
}
}  // namespace

int UDP_msg_process(int job, short number, short length, short* send) {
  if (udp_job_list == nullptr) {
    udp_job_entry* e = newJob(job);
    if (e == nullptr) return -1;
    // The job is linked only once its first message is recorded, so a failure can free it without
    // touching the list.
    if (UDP_msg_add(e, number, length, send) != 0) {
      freeJob(e);
      return -2;
    }
    udp_job_list = e;
    return 0;
  }
  if (udp_job_entry* e = is_UDP_job_exist(job)) return UDP_msg_add(e, number, length, send) != 0 ? -2 : 0;
  if (is_UDP_jobs_full()) remove_last_UDP_job_entry();
  udp_job_entry* e = newJob(job);
  if (e == nullptr) return -1;
  if (UDP_msg_add(e, number, length, send) != 0) {
    freeJob(e);
    return -2;
  }
  // Linking at the head keeps the newest job first, which is why the tail is the one given up when
  // the list is full.
  e->next = udp_job_list;
  udp_job_list = e;
  return 0;
}

int UDP_msg_add(udp_job_entry* job, short number, short length, short* send) {
  time_t now = vh_time(nullptr);
  // Only number and length are compared, so two different texts of equal length under one number
  // count as a repeat.
  if (udp_msg_entry* m = is_UDP_msg_exist(job->first, number, length)) {
    // The time is not renewed for a held-back message. With a window of 60, one sent at second 0
    // is held at 60 and sent again at 61.
    if (now - m->time <= udp_max_msg_interval && m->repeat_count <= udp_max_repeat_count) {
      ++job->skipped;
      ++m->repeat_count;
    } else {
      *send = 1;
      m->repeat_count = 0;
      m->time = now;
    }
    return 0;
  }
  if (job->first != nullptr && is_UDP_msgs_full(job)) remove_first_UDP_msg_entry(job);
  auto* m = static_cast<udp_msg_entry*>(MEM_malloc(sizeof(udp_msg_entry)));
  if (m == nullptr) return -1;
  *m = udp_msg_entry{number, length, now, 0, nullptr};
  // Appending at the tail keeps the oldest message first, where remove_first_UDP_msg_entry takes
  // it.
  if (job->last) job->last->next = m;
  else job->first = m;
  job->last = m;
  ++job->msg_count;
  *send = 1;
  return 0;
}

udp_job_entry* is_UDP_job_exist(int job) {
  for (udp_job_entry* e = udp_job_list; e; e = e->next)
    if (e->jobid == job) return e;
  return nullptr;
}

int is_UDP_jobs_full(void) {
  int n = 0;
  for (udp_job_entry* e = udp_job_list; e; e = e->next) ++n;
  return n >= kMaxJobs ? 1 : 0;
}

void remove_last_UDP_job_entry(void) {
  // A list of one job is left as it is.
  if (udp_job_list == nullptr || udp_job_list->next == nullptr) return;  // the last needs a predecessor
  udp_job_entry* before = udp_job_list;
  while (before->next->next) before = before->next;
  freeJob(before->next);
  before->next = nullptr;
}

udp_msg_entry* is_UDP_msg_exist(udp_msg_entry* first, short number, short length) {
  for (udp_msg_entry* m = first; m; m = m->next)
    if (m->msgnum == number && m->msglen == length) return m;
  return nullptr;
}

int is_UDP_msgs_full(const udp_job_entry* job) {
  return job->msg_count >= (job->jobid == 0 ? kMaxMsgsJob0 : kMaxMsgs) ? 1 : 0;
}

void remove_first_UDP_msg_entry(udp_job_entry* job) {
  udp_msg_entry* m = job->first;
  if (m == nullptr) return;
  job->first = m->next;
  // Without this, last would point at the freed entry and the next append would write through it.
  if (job->first == nullptr) job->last = nullptr;
  --job->msg_count;
  MEM_free(m);
}

void free_UDP_msg_list(udp_job_entry* job) {
  while (job->first) remove_first_UDP_msg_entry(job);
}

void free_UDP_job_list(void) {
  while (udp_job_list) {
    // The link is read before the entry holding it is freed.
    udp_job_entry* next = udp_job_list->next;
    freeJob(udp_job_list);
    udp_job_list = next;
  }
}

void display_UDP_job_list(void) {
  if (udp_job_list == nullptr) {
    ms_msg_info("List is empty.");
    return;
  }
  ms_msg_info("MSG QUEUE-->jobid\tmsg_len\tmsg_skipped");
  for (udp_job_entry* e = udp_job_list; e; e = e->next) {
    ms_msg_info("MSG QUEUE-->%d\t%d\t%d", e->jobid, e->msg_count, e->skipped);
    ms_msg_info("MSG QUEUE-->--------------------------");
  }
}

void display_UDP_msg_list(const udp_msg_entry* first) {
  if (first == nullptr) {
    ms_msg_debug("List is empty.");
    return;
  }
  ms_msg_debug("i \tmsgnum\ttime\t\tlen\tcount");
  int i = 1;
  for (const udp_msg_entry* m = first; m; m = m->next, ++i)
    ms_msg_debug("%d\t%d\t%u\t%d\t%d", i, m->msgnum, static_cast<unsigned>(m->time), m->msglen, m->repeat_count);
}
