// Small service routines of the sort core; see vhcoresvc.h.
#include "engine/sort/vhcoresvc.h"

#include <cstdlib>
#include <cstring>

#include "engine/api/vherrframe.h"

int32_t vhxtenln(const unsigned char* value, int32_t length, int32_t integerDigits,
                 int32_t fractionDigits, const char* point, char sign) {
  if (value == nullptr) vhinterr("VHXTENLN", 1);
  if (length < 3) vhinterr("VHXTENLN", 2);
  if (integerDigits < -1) vhinterr("VHXTENLN", 4);
  if (fractionDigits < -1) vhinterr("VHXTENLN", 5);
  int32_t count = integerDigits;
  if (count == -1) {
    count = (value[1] << 8) | value[2];
    if (count < 1) count = 1;
    if (fractionDigits == -1) fractionDigits = length - count - 3;
  }
  if (fractionDigits < 0) fractionDigits = 0;
  int32_t n = count;
  n += value[0] != 0 ? 0 : (sign == '-' ? 2 : 1);
  const auto pointLength = static_cast<int32_t>(point != nullptr ? std::strlen(point) : 1);
  if (fractionDigits > 0) {
    const bool doubled = point != nullptr && pointLength > 0 && sign == point[0];
    n += fractionDigits + (doubled ? 2 * pointLength : pointLength);
  }
  return n == 0 ? 1 : n;
}

int vh_collating_weight_next(unsigned char* weight) {
  if (weight[1] != 255) return ++weight[1];
  if (weight[0] == 255) vhperr_raise(177, 1024, 0);
  weight[1] = 0;
  return ++weight[0];
}

int64_t vh_scale_size(int64_t factor, int32_t kind, int64_t size, int64_t blockSize) {
  if (size <= 0) return size;
  if (kind == 1) return size * blockSize;
  if (kind == 2) return size * factor;
  return size;
}

int vhinsert_env(char* text) {
  const char* value = std::getenv("VARNHOLT_INSERT");
  text[0] = '\0';
  if (value == nullptr) return 0;
  std::strncpy(text, value, 254);
  text[254] = '\0';
  return 1;
}
