/* talvane: runs the task given on the command line, for example
     talvane /infile in.dat 80 /fields f1 1 character 10 /keys f1 /outfile out.dat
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
