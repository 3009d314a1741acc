/*
 * Turns an environment setting in kilobytes into whole blocks of bytes: 100 with 32768-byte blocks
 * gives 98304.
 */
#include "engine/definitions/vhobufsz.h"

#include "engine/api/vhswitch.h"
#include "engine/sort/vhblksz.h"

int64_t vh_output_buffer_size(int64_t defaultSize) {
  int32_t kilobytes = 0;
  if (vhgetenv_int("VARNHOLT_OBUFF_SIZE", &kilobytes) == 0) return defaultSize;
  const int64_t block = vh_block_size();
  int64_t size = static_cast<int64_t>(kilobytes) * 1024 / block * block;
  return size < block ? block : size;
}
