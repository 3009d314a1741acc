// Operator queries. Without the terminal dialogue the answer is the one a process without a
// terminal gets: do not retry.
#include "engine/api/vhopquery.h"

int vhperr_query_operator(int, int, int, ...) { return 0; }
