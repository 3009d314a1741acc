/* Runs join tasks through libtalvane's definition and run calls, as a C caller does, and reads
   each side's figures (statistic ids 14-21) after selecting the side: records read, paired, read
   and not paired, deleted, then the same in bytes, and the longest record read. With ONLY, the side
   that keeps no unpaired records (its records only match) shows no paired or unpaired figures.
   Exits with the number of failed checks. */
#define _DEFAULT_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "talvane/varn.h"
#include "talvane/varn_statistics.h"

static int failures = 0;

static void check(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

static void write_file(const char *name, const char *text) {
  FILE *f = fopen(name, "w");
  if (f == NULL || fputs(text, f) < 0 || fclose(f) != 0) {
    perror(name);
    exit(100);
  }
}

struct join_case {
  const char *join;            /* the /JOIN statement, or "" */
  double figures[2][8];        /* per side: ids 14 to 21 */
};

static void run_case(const struct join_case *c) {
  char text[512];
  snprintf(text, sizeof text,
           "/INFILE left.txt STREAM LF\n/JOINKEYS lk\n/INFILE right.txt STREAM LF\n"
           "/JOINKEYS rk\n/FIELDS lk 1 CHARACTER 2, rk 1 CHARACTER 2\n%s"
           "/OUTFILE out.txt OVERWRITE STREAM LF\n/REFORMAT LEFTSIDE:1 5, RIGHTSIDE:3 3\n",
           c->join);
  int handle = 0;
  check(varn_define_application(text, (int)strlen(text), NULL, 0, &handle) == 0, c->join);
  check(varn_run(handle) == 0, "the join runs");
  for (int side = 1; side <= 2; ++side) {
    check(varn_select_join_side(side, handle) == 0, "a side is selected");
    for (int id = 14; id <= 21; ++id) {
      double value = -1;
      int returned = varn_get_statistic(id, &value, 1, handle);
      if (returned != 0 || value != c->figures[side - 1][id - 14]) {
        fprintf(stderr, "failed: %s side %d id %d: %g (returned %d), expected %g\n", c->join,
                side, id, value, returned, c->figures[side - 1][id - 14]);
        ++failures;
      }
    }
  }
  double sources = 0;
  check(varn_get_statistic(23, &sources, 1, handle) == 0 && sources == 2, "two join sources");
  check(varn_select_join_side(3, handle) == -1 && varn_get_error_number() == 2210,
        "a third side is refused with 1210");
  if (handle != 0) varn_end(&handle);
}

int main(void) {
  char folder[] = "/tmp/c_caller_join.XXXXXX";
  if (mkdtemp(folder) == NULL || chdir(folder) != 0) {
    perror(folder);
    return 100;
  }
  /* Left: k1 unpaired, two k5 and one k7 paired; right: k5 and k7 paired, k9 unpaired. */
  write_file("left.txt", "k1|L1\nk5|L2\nk5|L3\nk7|L4\n");
  write_file("right.txt", "k5|R1\nk7|R2\nk9|R3xx\n");
  const struct join_case cases[] = {
      {"", {{4, 3, 1, 0, 20, 15, 5, 5}, {3, 2, 1, 0, 17, 10, 7, 7}}},
      {"/JOIN UNPAIRED LEFTSIDE\n", {{4, 3, 1, 0, 20, 15, 5, 5}, {3, 2, 1, 0, 17, 10, 7, 7}}},
      {"/JOIN UNPAIRED LEFTSIDE ONLY\n", {{4, 3, 1, 0, 20, 15, 5, 5}, {3, 0, 0, 0, 17, 0, 0, 7}}},
      {"/JOIN UNPAIRED RIGHTSIDE ONLY\n", {{4, 0, 0, 0, 20, 0, 0, 5}, {3, 2, 1, 0, 17, 10, 7, 7}}},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) run_case(&cases[i]);
  unlink("left.txt");
  unlink("right.txt");
  unlink("out.txt");
  rmdir(folder);
  if (failures == 0) printf("all checks passed\n");
  return failures;
}
