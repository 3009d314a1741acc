// Entry checks of the record input and output; see vhfilechk.h.
#include "engine/definitions/vhfilechk.h"

#include "engine/api/vherrframe.h"

// Each of these entry checks raises the not-built error with a text naming its kind of check and
// never looks at its arguments; the two that return int have no return statement, so they rely on
// that call not coming back.
void vh_check_file_input(InputEntry*, TaskDefinition*) {
  vh_raise_not_built("not built: checks of file inputs");
}
void vh_check_file_output(OutputEntry*, TaskDefinition*) {
  vh_raise_not_built("not built: checks of file outputs");
}
void vh_check_buffer_output(OutputEntry*, TaskDefinition*) {
  vh_raise_not_built("not built: checks of buffer outputs");
}
void vh_check_target(OutputEntry*, TaskDefinition*) {
  vh_raise_not_built("not built: checks of targets");
}
int vh_check_mixed_input_records(TaskDefinition*) {
  vh_raise_not_built("not built: checks of mixed input records");
}
int vh_check_mixed_output_records(TaskDefinition*) {
  vh_raise_not_built("not built: checks of mixed output records");
}
