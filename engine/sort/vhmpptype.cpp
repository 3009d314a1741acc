// The process role in a multi-process run, read once per process from MPP_TYPE.
#include "engine/sort/vhmpptype.h"

#include <cstdlib>
#include <cstring>

namespace {

int g_role = -1;  // -1 until the first call reads MPP_TYPE

}  // namespace

int vh_get_mpp_type() {
  if (g_role >= 0) return g_role;
  int role = kMppNone;
  const char* value = std::getenv("MPP_TYPE");
  if (value != nullptr && std::strlen(value) < 256) {
    static const char* const kNames[] = {"Phase1Processor", "Sorter", "Merger", "Phase3Processor"};
    for (int i = 0; i < 4; ++i) {
      if (std::strcmp(value, kNames[i]) == 0) role = i + 1;
    }
  }
  g_role = role;
  return role;
}
