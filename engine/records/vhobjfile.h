// Engine inputs and outputs whose bytes an object I/O produces or consumes (the calling
// program's buffers, readers and writers): how the object's failures reach the run.
#pragma once

class VarnholtObjectIO;

// Issues the object's pending messages now, in front of any others; raises when the first of
// them is terminating (severity 1024). An object with nothing to say issues nothing.
void vhobjfile_report(VarnholtObjectIO* object);
