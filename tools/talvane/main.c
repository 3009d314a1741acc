/* talvane: runs the task given by its arguments and then by the lines of standard input (up to
   /END or the end of the input), for example
     talvane < sort.task
     talvane /INFILE in.dat STREAM LF /FIELDS f1 1 CHARACTER 10 /KEYS f1 /OUTFILE out.dat < /dev/null
   The engine writes its message lines to standard error. Exit status: 0 success, 1 warnings,
   2 failure. */
#include "talvane/vhutil.h"
#include "talvane/xsort.h"

int main(int argc, char **argv) {
  long packed = 0;
  vhclargi(argc, argv);
  int status = vhsyn_exec(&packed);
  if (status == 0 || status == 1) return 0;
  if (status == 100) return 1;
  return 2;
}
