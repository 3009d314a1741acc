// Small services of the sort core; see vhsrtsvc.h.
#include "engine/sort/vhsrtsvc.h"

#include <ctime>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/sort/vhmpptype.h"
#include "engine/sort/vhrpini.h"

namespace {

constexpr int kMsgBadDirection = 992;  // INVVARNKEYDIRECTION
constexpr int kMsgNoDate = 392;        // USDAT

int addFailed(ConversionStatus* status) {
  if (status != nullptr && status->raise != 0) vhperr_raise_resumable(kConversionIntegerOverflow, 0);
  return kConversionIntegerOverflow;
}

int64_t roundUp(int64_t n, int32_t alignment) {
  if (alignment <= 1) return n;
  return (n + alignment - 1) / alignment * alignment;
}

}  // namespace

int vh_key_format_to_type(int code) {
  static const int kTypes[19] = {21, 4, 6, 13, 14, 18, 19, 2, 3, 5, 8, 9, 7, 16, 20, 15, 17, 11, 12};
  return code >= 1 && code <= 18 ? kTypes[code] : 21;
}

int vh_key_direction(int code) {
  if (code != 1 && code != 2) vhperr_raise(kMsgBadDirection, 1024, 0);
  return code;
}

int vh_add_int8(int8_t* target, int32_t addend, ConversionStatus* status) {
  const int32_t sum = *target + addend;
  if (sum < -128 || sum > 127) return addFailed(status);
  *target = static_cast<int8_t>(sum);
  return kConversionSuccess;
}

int vh_add_uint8(uint8_t* target, int32_t addend, ConversionStatus* status) {
  const int32_t sum = *target + addend;
  if (sum < 0 || sum > 255) return addFailed(status);
  *target = static_cast<uint8_t>(sum);
  return kConversionSuccess;
}

CountedText* vh_counted_text_new(char* text, int32_t length) {
  auto* made = static_cast<CountedText*>(vhgtmef(sizeof(CountedText)));
  made->length = length;
  made->data = text;
  return made;
}

void vh_time_of_day(int32_t* hour, int32_t* minute, int32_t* second, int32_t* hundredths) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
    vhperr(kMsgNoDate, 32, nullptr, 0);
    *hour = *minute = *second = *hundredths = 0;
    return;
  }
  *hour = local.tm_hour;
  *minute = local.tm_min;
  *second = local.tm_sec;
  *hundredths = 0;
}

int vh_file_kind_served_unbuffered(int32_t kind) {
  return kind == 2 || kind == 4 || kind == 5 ? 1 : 0;
}

void vh_tree_free(SortTreeNode* node) {
  if (node == nullptr) return;
  vh_tree_free(node->left);
  vh_tree_free(node->right);
  void* block = node;
  vhfrmef(&block);
}

int64_t vh_carry_length(const StoredRecordLayout* layout) {
  const int role = vh_get_mpp_type();
  if (role != kMppNone && role != kMppPhase1Processor) {
    const RecordProcessingSettings* settings = vhrpini_get_settings();
    if (settings == nullptr) reportInternalError("SMRECLN", 2);
    return settings->maximumRecordLength;
  }
  switch (layout->kind) {
    case 1:
      return roundUp(layout->recordLength, layout->alignment) + layout->prefixLength +
             (layout->extraByte != 0 ? 1 : 0);
    case 2:
      return roundUp(static_cast<int64_t>(layout->recordLength) + 2, layout->alignment);
    case 4: {
      const int64_t word = layout->wordLength == 4 ? 4 : layout->wordLength == 8 ? 8 : 2;
      return layout->recordLength + roundUp(layout->prefixLength, layout->alignment) +
             (layout->extraByte != 0 ? 1 : 0) + word;
    }
    default:
      reportInternalError("SMRECLN", 1);
  }
}

int32_t vh_copy_records_into_load(const StoredRecordLayout* layout, char* const* sources,
                                  int32_t count, char** destinations, int32_t entries,
                                  char** cursor, int64_t* room) {
  int32_t copied = 0;
  for (; copied < count && copied < entries; ++copied) {
    const char* start = sources[copied] - layout->pointerDistance;
    const auto* word = reinterpret_cast<const unsigned char*>(start);
    int64_t data = roundUp((word[0] << 8) | word[1], layout->alignment);
    if (data < layout->minimumLength) data = layout->minimumLength;
    const int64_t size = data + layout->prefixLength + 2;
    if (size > *room) break;
    std::memcpy(*cursor, start, static_cast<size_t>(size));
    destinations[copied] = *cursor + layout->pointerDistance;
    *cursor += size;
    *room -= size;
  }
  return copied;
}
