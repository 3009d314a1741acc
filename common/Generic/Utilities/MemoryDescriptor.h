// Address and length of a piece of memory, as segments and record information hand them out.
#pragma once

#include <cstdint>

struct MemoryDescriptor {
  void* address = nullptr;
  int32_t length = 0;
};
