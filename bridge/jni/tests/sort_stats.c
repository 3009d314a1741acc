/* Runs a task text given as the argument through varn_setup, as a C caller does, and prints the
   status and the twelve counters in the order the Sorter reads them, one line. */
#include <stdio.h>
#include <string.h>

#include "talvane/varn.h"
#include "talvane/varn_statistics.h"

int main(int argc, char **argv) {
  static const short numbers[12] = {1, 9, 5, 2, 10, 6, 4, 11, 8, 3, 7, 12};
  int handle = 0, length, status, i;
  if (argc < 2) return 2;
  length = (int)strlen(argv[1]);
  status = varn_setup(argv[1], &length, NULL, NULL, NULL, NULL, NULL, NULL, NULL, &handle);
  printf("%d", status);
  for (i = 0; i < 12; ++i) {
    short number = numbers[i];
    unsigned int value = 0;
    varn_statistic(&number, &value, NULL, &handle);
    printf(" %u", value);
  }
  printf("\n");
  if (handle != 0) varn_end(&handle);
  return 0;
}
