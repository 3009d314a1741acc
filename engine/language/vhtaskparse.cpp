// The task parse entry; see vhtaskparse.h.
//
// The task grammar, the lexer and the statement dispatch are not part of the library yet: every
// task text is refused with message 269 "unsupported option" at severity 32 (terminating under
// the call interface), so that no task is ever taken as defined without having been parsed.
#include "engine/language/vhtaskparse.h"

#include "engine/api/vhperr.h"

void ParseAndCompleteOptionAssignments(TaskDefinition*, TaskTextReader*, TaskTextSource**) {
  vhperr(269, 32, nullptr, 0);
}
