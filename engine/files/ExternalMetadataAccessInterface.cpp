// Readers of data dictionaries; see ExternalMetadataAccessInterface.h.
#include "engine/files/ExternalMetadataAccessInterface.h"

#include "engine/api/vhcall.h"
#include "engine/api/vherrframe.h"

ExternalMetadataAccessInterface::~ExternalMetadataAccessInterface() {
  if (linkedInvocation_ == 0) return;
  CallResult result{};
  vhcall_end(&result, &linkedInvocation_);
}

void ExternalMetadataAccessInterface::importAll() {
  vh_raise_not_built("importing the definitions of a data dictionary");
}
