/* Calls the record exchange, the by-address entries, the one-shot sort and the physical memory
   export of libtalvane from C, as a caller does, and misuses them as a hostile caller would.
   Exits with the number of failed checks. */
#define _POSIX_C_SOURCE 200112L
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <limits.h>

#include "talvane/varn.h"
#include "talvane/varn_statistics.h"
#include "talvane/vhutil.h"
#include "talvane/xsort.h"

static int failures = 0;

static void check(int condition, const char *what) {
  if (!condition) {
    fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

/* Record calls outside their states fail with 389 and leave a by-pointer handle of 0 as it is. */
static void record_calls_out_of_state(void) {
  char record[8] = "abcdefg";
  int length = 7;
  int handle = 0;
  check(varn_release_record(record, &length, NULL) == -1, "release on a new invocation");
  check(varn_get_error_number() == 1389 && errno == 1389, "release: 389");
  check(varn_return_record(record, &length, &handle) == -1 && handle == 0, "return: handle 0");
  check(varn_get_error_number() == 1389, "return: 389");
  check(varn_put_record_end(0) == -1 && varn_get_error_number() == 1389, "put end: 389");
  check(varn_get_record(record, &length, 0) == -1, "get record on a new invocation");
  check(varn_put_record(record, 7, 0) == -1 && varn_get_error_number() == 1389, "put: 389");
}

static void records_from_routines_never_arrive(long *flag, char *record, long *length) {
  (void)record;
  *flag = 0;
  *length = -1;
}

/* The by-address entries complete every failure with status 38 and the errno value. */
static void by_address_entries(void) {
  long status = 0, errno_value = 0;
  long no_keys[] = {-1};
  int record_length = 80;
  unsigned char input[64], output[64];
  memset(input, 0, sizeof input);
  memset(output, 0, sizeof output);
  errno = 4711;
  check(xsortf_(input, output, &record_length, no_keys, &status, &errno_value) == 4711,
        "xsortf_ negative key count returns errno");
  check(status == 38 && errno_value == 4711, "xsortf_ negative key count completion");

  /* Descriptor 999 is not open: the task cannot run. */
  int closed = 999;
  long one_key[] = {1, 10 | (1L << 24)};
  memcpy(input + 40, &closed, sizeof closed);
  memcpy(output + 40, &closed, sizeof closed);
  status = 0;
  int returned = xsortf_(input, output, &record_length, one_key, &status, &errno_value);
  check(status == 38 && returned == errno_value && errno_value != 0, "xsortf_ failed run");
  check(errno_value == varn_get_error_number(), "xsortf_ errno is the error number");

  status = 0;
  returned = xsortr_(records_from_routines_never_arrive, records_from_routines_never_arrive,
                     &record_length, one_key, &status, &errno_value);
  check(status == 38 && returned == errno_value, "xsortr_ failed input completion");

  status = 0;
  check(xsortf_(input, output, &record_length, NULL, &status, &errno_value) == EINVAL &&
            status == 38 && errno_value == EINVAL,
        "xsortf_ without a key list");
  status = 0;
  check(xsortr_(NULL, records_from_routines_never_arrive, &record_length, one_key, &status,
                &errno_value) == EINVAL && status == 38,
        "xsortr_ without an input routine");
}

static void one_shot_sort(void) {
  char text[] = "/NOSUCH";
  int text_length = 7;
  char target[16];
  int target_length = (int)sizeof target;
  int status = varn_sort(text, &text_length, NULL, NULL, target, &target_length);
  check(status == -1 || status == 111, "varn_sort of a refused task fails");
  check(varn_get_error_number() > 1000 && errno == varn_get_error_number(), "varn_sort error");
}

static void physical_memory(void) {
  int over = -1;
  setenv("TLV_SYSTEM_PHYSICAL_MEMORY", "2048", 1);
  check(vhspmem(&over) == 2147483648LL && over == 0, "configured physical memory");
  unsetenv("TLV_SYSTEM_PHYSICAL_MEMORY");
  check(vhspmem(&over) > 0 && over == 0, "system physical memory");
}

/* A caller keeps the number of an invocation that a failed run ended: every later call with it
   answers 1006 and leaves the invocation that now has the slot alone. Statistic ids outside the
   table and missing packed-decimal operands are refused or not read. */
static void hostile_arguments(void) {
  int a = 0, b = 0, stale, severity = 0;
  double value = 0;
  static const unsigned char z[] = {0x1C};
  static const char unrunnable[] =
      "/INFILE /dev/null STREAM LF /COPY /OUTFILE /dev/zero MFLINESEQUENTIAL";
  check(varn_define_application(unrunnable, (int)sizeof unrunnable - 1, NULL, 0, &a) == 0,
        "define a");
  stale = a;
  check(varn_run(a) == -1, "run a fails and ends a");
  check(varn_define_application("/COPY", 5, NULL, 0, &b) == 0, "define b");
  check(b != stale, "b has a number of its own");
  check(varn_end(&a) == -1 && varn_get_error_number() == 1006 && a == stale, "end a: 1006");
  check(varn_get_highest_severity(&severity, b) == 0, "b lives on");
  check(varn_get_statistic(INT_MAX, &value, 1, b) == -1 && varn_get_error_number() == 1419,
        "statistic INT_MAX: 419");
  check(varn_end(&b) == -1 || b == 0, "end b");
  check(vhcmppdd(NULL, 3, z, 1) == 0 && vhcmppdd(z, 1, NULL, 1) == 0, "null packed operand");
}

int main(void) {
  hostile_arguments();
  record_calls_out_of_state();
  by_address_entries();
  one_shot_sort();
  physical_memory();
  if (failures == 0) printf("all checks passed\n");
  return failures;
}
