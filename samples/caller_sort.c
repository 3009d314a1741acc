/* A program that hands its records to the engine one by one and takes them back sorted: the
   lines of a file (samples/sort.dat) by city, then name, as samples/sort.task sorts the file. */
#include <stdio.h>
#include <string.h>

#include "talvane/varn.h"
#include "talvane/varn_records.h"
#include "talvane/varn_statistics.h"

/* One handle ties the calls together, and their order matters: set-up, every release, the release
   end, then returns until the data ends, the statistic, and varn_end last. */
int main(int argc, char** argv) {
  const char* task =
      "/INPROCEDURE 22 /OUTPROCEDURE"
      " /FIELDS name 1 CHARACTER 12, city 13 CHARACTER 10 /KEYS city, name";
  int length = (int)strlen(task);
  /* Zero requests a new invocation, whose number varn_setup writes back; a null pointer would
     select the default one. */
  int handle = 0;
  if (argc != 2) {
    fprintf(stderr, "usage: %s records-file\n", argv[0]);
    return 2;
  }
  if (varn_setup(task, &length, NULL, NULL, NULL, NULL, NULL, NULL, NULL, &handle) < 0) {
    fprintf(stderr, "set-up failed: error %d\n", varn_get_error_number());
    return 2;
  }
  FILE* in = fopen(argv[1], "r");
  if (in == NULL) {
    perror(argv[1]);
    return 2;
  }
  char line[256];
  while (fgets(line, sizeof line, in) != NULL) {
    /* The newline is left out of the record: 22 characters plus a newline give n = 22. */
    int n = (int)strcspn(line, "\n");
    if (varn_release_record(line, &n, &handle) < 0) {
      fprintf(stderr, "release failed: error %d\n", varn_get_error_number());
      return 2;
    }
  }
  fclose(in);
  if (varn_release_end(&handle) < 0) {
    fprintf(stderr, "release end failed: error %d\n", varn_get_error_number());
    return 2;
  }
  for (;;) {
    char record[256];
    /* Reset on each pass, because the call replaces the capacity with the record's length. */
    int n = sizeof record;
    int status = varn_return_record(record, &n, &handle);
    if (status == 2) break;
    if (status < 0) {
      fprintf(stderr, "return failed: error %d\n", varn_get_error_number());
      return 2;
    }
    printf("%.*s\n", n, record);
  }
  /* Without 0x100 added, id 1 stores a 32-bit unsigned integer, so records must not be a double. */
  short id = 1, target = 1;
  unsigned records = 0;
  varn_statistic(&id, &records, &target, &handle);
  fprintf(stderr, "%u records sorted\n", records);
  varn_end(&handle);
  return 0;
}
