// Plain-function entry points over a large object, for the engine's C modules.
#include "common/Generic/System/LOBObject.h"

// Forwards each call to the object's virtual operation, so its family decides the answer, and
// turns bool results into exactly 1 or 0. The object must not be null.
int lobobject_is_same_kind(const LOBObject* object, const LOBObject* other) {
  return object->isSameKind(other) ? 1 : 0;
}

int lobobject_has_explicit_encoding(const LOBObject* object) {
  return object->hasExplicitEncoding() ? 1 : 0;
}

int lobobject_has_same_encoding(const LOBObject* object, const LOBObject* other) {
  return object->hasSameEncoding(other) ? 1 : 0;
}

void lobobject_set_encoding(LOBObject* object, int encoding) { object->setEncoding(encoding); }

// Any non-zero flag counts as set: 2 and -1 both arrive as true.
void lobobject_set_flag(LOBObject* object, int flag) { object->setKindFlag(flag != 0); }

int lobobject_get_flag(const LOBObject* object) { return object->getKindFlag() ? 1 : 0; }
