/* Defines tasks from task texts through libtalvane's definition call, as a C caller does, and
   checks the result and the error number of each: under the call interface the first error of a
   text ends the call. Exits with the number of failed checks. */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "talvane/varn.h"

int main(void) {
  struct {
    const char *text;
    int returned;
    int error_number;
  } cases[] = {
      {"/COPY", 0, 0},
      {"/COPY /MERGE", -1, 1088},
      {"/NOSUCH", -1, 1132},
      {"/COPY /MERGE /NOSUCH", -1, 1088},
      {"/NOSUCH /COPY /MERGE", -1, 1132},
      {"/COPY /END /MERGE", 0, 0},
      {"/INFILE in 200 100 /OUTFILE out 80 FIXED", 0, 0},
      {"/INFILE in 0", -1, 1270},
      {"/OUTFILE - OPEN", -1, 1262},
      {"/INBUFFER FIXED", -1, 1243},
  };
  int failures = 0;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    int handle = 0;
    int returned =
        varn_define_application(cases[i].text, (int)strlen(cases[i].text), NULL, 0, &handle);
    int error_number = varn_get_error_number();
    if (returned != cases[i].returned || error_number != cases[i].error_number ||
        (returned == -1 && errno != error_number)) {
      fprintf(stderr, "failed: \"%s\" returned %d with error %d, expected %d with %d\n",
              cases[i].text, returned, error_number, cases[i].returned, cases[i].error_number);
      ++failures;
    }
    if (returned == 0) varn_end(&handle);
  }
  if (failures == 0) printf("all checks passed\n");
  return failures;
}
