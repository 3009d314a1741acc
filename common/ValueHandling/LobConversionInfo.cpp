// Set-up of the large-object converter's state.
#include "common/ValueHandling/LobConversionInfo.h"

#include "common/Generic/System/LOBObject.h"

// Owns the object pair of a large-object conversion and works out, once per setUp, the flags that
// describe the pair.
LobConversionInfo::~LobConversionInfo() {
  delete source_;
  delete target_;
}

void LobConversionInfo::setUp(LOBObject* source, LOBObject* target, bool targetFixed) {
  if (source != source_) delete source_;
  if (target != target_) delete target_;
  source_ = source;
  target_ = target;
  targetFixed_ = targetFixed;
  flagA_ = target->getKindFlag() || target->kindSpecificOperation1();
  flagC_ = target->kindSpecificOperation1();
  flagB_ = false;
  // The pair is compared only when the target's own answers left flagA_ false, so flagB_ can
  // become true only here.
  if (!flagA_) {
    flagA_ = target->kindSpecificOperation2(source);
    flagB_ = target->differsFrom(source);
  }
}

LobConversionInfo* newLobConversionInfo() { return new LobConversionInfo(); }
