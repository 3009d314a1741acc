/* talvane: runs the task given by its arguments and then by the lines of standard input (up to
   /END or the end of the input), for example
     talvane < sort.task
     talvane /INFILE in.dat STREAM LF /FIELDS f1 1 CHARACTER 10 /KEYS f1 /OUTFILE out.dat < /dev/null
   The engine writes its message lines to standard error. Exit status: 0 success, 1 warnings,
   2 failure. "-h" or "--help" as the only argument prints the usage text and runs nothing. */
#include <malloc.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <stdint.h>
#include <unistd.h>

#include "talvane/vhutil.h"
#include "talvane/xsort.h"

static const char usage[] =
    "Usage: talvane [TASK TEXT...] [< TASK FILE]\n"
    "       talvane -h | --help\n"
    "\n"
    "Runs one task of the task-definition language: the arguments are its first line, and\n"
    "the lines of standard input follow, up to a line /END or the end of the input. What\n"
    "standard input holds after the /END line is the task's input when the task names no\n"
    "input file. From a script, give the task file on standard input, or use < /dev/null\n"
    "when the arguments hold the whole task.\n"
    "\n"
    "Examples:\n"
    "  talvane < sort.task\n"
    "  talvane /INFILE in.txt STREAM LF /KEYS 1 CHARACTER 10 /OUTFILE out.txt STREAM LF < /dev/null\n"
    "  { echo /KEYS 1 CHARACTER 4; echo /END; cat data.txt; } | talvane > sorted.txt\n"
    "\n"
    "Message lines go to standard error; a task without an output writes its records to\n"
    "standard output.\n"
    "\n"
    "Exit status: 0 success, 1 success with warnings, 2 failure.\n";

/* Reached by a call of a pure virtual function (an object used while it is being made or ended).
   The program defines it itself, so that the library's vtables name it when the program is linked:
   left to the C++ runtime, each of its 2,600 slots was a relocation the loader wrote at every start
   (20 pages of vtables, a page fault each). */
void __cxa_pure_virtual(void) {
  static const char text[] = "pure virtual method called\n";
  ssize_t written = write(2, text, sizeof text - 1);
  (void)written;
  abort();
}

/* On a busy machine a thread the engine wakes (a worker handed its share, the writer given the
   final pass's token) waits for the running task's time slice to end, and the threads waiting on
   it wait with it. The program asks for the shortest slice the kernel takes, 0.1 ms, so that a
   woken thread runs sooner; its share of the processors stays what it was. Its threads and child
   processes inherit it. A kernel without slices of a task's own choosing ignores the request; a
   scheduling policy other than the default, and the nice value, are kept as they are. */
#if defined(__linux__) && defined(SYS_sched_getattr) && defined(SYS_sched_setattr)
/* The attributes sched_getattr and sched_setattr take (the C library declares no wrapper). */
struct SchedulingAttributes {
  uint32_t size;
  uint32_t policy;
  uint64_t flags;
  int32_t nice;
  uint32_t priority;
  uint64_t runtime; /* the slice under the default policy, in nanoseconds */
  uint64_t deadline;
  uint64_t period;
  uint32_t utilizationMin;
  uint32_t utilizationMax;
};
#define TALVANE_TIME_SLICE 1
#endif

static void shortenTimeSlice(void) {
#if defined(TALVANE_TIME_SLICE)
  struct SchedulingAttributes attr;
  memset(&attr, 0, sizeof attr);
  if (syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0 || attr.policy != SCHED_OTHER)
    return;
  attr.size = sizeof attr;
  attr.runtime = 100 * 1000;
  (void)syscall(SYS_sched_setattr, 0, &attr, 0);
#endif
}

int main(int argc, char **argv) {
  long packed = 0;
  if (argc == 2 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0)) {
    if (fputs(usage, stdout) == EOF || fflush(stdout) != 0) return 2;
    return 0;
  }
  /* Database clients free and refill their row caches batch after batch on the reading
     threads: with the default trimming each batch gives the freed top of the thread's heap back
     to the system and faults every page in again (half the time of a table copied to a file).
     The program keeps up to 64 MiB free at the top of a heap and maps blocks of 32 MiB or more
     apart. */
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  shortenTimeSlice();
  vhclargi(argc, argv);
  int status = vhsyn_exec(&packed);
  if (status == 0 || status == 1) return 0;
  if (status == 100) return 1;
  return 2;
}
