// Regular-expression records over PCRE2.
#include "common/ValueHandling/vhregex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>

#include "common/Generic/Utilities/GarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/ObjectCollector.h"

namespace {

char* copyText(GarbageCollectedMemoryAllocator* allocator, const char* text, int32_t length) {
  char* copy = static_cast<char*>(allocator->allocateMemory(length + 1));
  std::memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

vhregex* cloneRecord(const vhregex* record) {
  auto* copy = static_cast<vhregex*>(record->allocator->allocateMemory(sizeof(vhregex)));
  *copy = *record;
  if (record->matchVector) {
    copy->matchVector =
        static_cast<int32_t*>(record->allocator->allocateMemory(record->matchVectorSize));
    std::memcpy(copy->matchVector, record->matchVector, record->matchVectorSize);
  }
  return copy;
}

void freeRecord(vhregex* record) {
  GarbageCollectedMemoryAllocator* allocator = record->allocator;
  void* vector = record->matchVector;
  allocator->releaseMemory(&vector);
  void* block = record;
  allocator->releaseMemory(&block);
}

}  // namespace

RegexInfo::~RegexInfo() { pcre2_code_free(static_cast<pcre2_code*>(compiled)); }

vhregex* vhregex_new(ObjectCollector* collector, GarbageCollectedMemoryAllocator* allocator) {
  auto* record = static_cast<vhregex*>(allocator->allocateMemory(sizeof(vhregex)));
  std::memset(record, 0, sizeof *record);
  record->collector = collector;
  record->allocator = allocator;
  record->clone = cloneRecord;
  record->free = freeRecord;
  return record;
}

int vhregex_compile(const char* pattern, int32_t length, vhregex* record) {
  record->compiled = nullptr;
  record->study = nullptr;
  record->registration = nullptr;
  record->matchVector = nullptr;
  record->matchVectorSize = 0;
  record->groupCount = 0;
  record->errorText = nullptr;
  record->errorOffset = 0;
  record->spare = nullptr;
  char* temporary = copyText(record->allocator, pattern, length);
  record->pattern = copyText(record->allocator, pattern, length);
  uint32_t options = PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY;
  if (record->utf8) options |= PCRE2_UTF;
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(temporary),
                                   static_cast<PCRE2_SIZE>(length), options, &error, &offset,
                                   nullptr);
  void* block = temporary;
  record->allocator->releaseMemory(&block);
  if (!code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    record->errorText = copyText(record->allocator, reinterpret_cast<char*>(message),
                                 static_cast<int32_t>(std::strlen(reinterpret_cast<char*>(message))));
    record->errorOffset = static_cast<int32_t>(offset);
    return 0;
  }
  uint32_t groups = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
  auto* info = new RegexInfo(code, nullptr);
  record->collector->add(info);
  record->compiled = code;
  record->registration = info;
  record->groupCount = static_cast<int32_t>(groups);
  record->matchVectorSize = static_cast<int32_t>((groups + 1) * 3 * sizeof(int32_t));
  record->matchVector =
      static_cast<int32_t*>(record->allocator->allocateMemory(record->matchVectorSize));
  std::memset(record->matchVector, 0, record->matchVectorSize);
  return 1;
}

void vhregex_free(vhregex* record) {
  if (record->registration) {
    record->collector->release(record->registration);
    delete record->registration;
    record->registration = nullptr;
    record->compiled = nullptr;
  }
  void* vector = record->matchVector;
  record->allocator->releaseMemory(&vector);
  record->matchVector = nullptr;
}

#undef PCRE2_CODE_UNIT_WIDTH
