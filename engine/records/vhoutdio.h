// Direct I/O of the outputs: the decision lives with the output files of a run.
#pragma once

#include "engine/records/vhofxsi.h"
