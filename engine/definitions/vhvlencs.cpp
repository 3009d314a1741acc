// The invocation's list of input enclosing characters.
#include "engine/definitions/vhvlencs.h"

#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"

int vh_input_enclosing_defined() {
  return vhctx()->inputEnclosingCharacters != nullptr ? 1 : 0;
}
