// Questions to the operator at the controlling terminal.
#pragma once

// Asks the operator about the message (number, severity, count (type, pointer, length) inserts)
// and returns the reply: above 0 retry, 0 or below give up. The terminal dialogue is not built:
// every query is answered 0, as it is for a process without a terminal.
int vhperr_query_operator(int number, int severity, int count, ...);
