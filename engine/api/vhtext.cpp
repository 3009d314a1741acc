// Counted texts of the engine core.
#include "engine/api/vhtext.h"

#include <cstring>

#include "engine/api/vhmem.h"

namespace {

// Stores the pointer as given, so the caller decides ownership: vhtext_wrap passes borrowed bytes,
// vhtext_copy a private copy.
CountedText* textNewRecord(char* data, std::int32_t length) {
  auto* text = static_cast<CountedText*>(vhgtmef(sizeof(CountedText)));
  text->length = length;
  text->data = data;
  return text;
}

char* privateCopy(const char* data, std::int32_t length) {
  if (length <= 0) return nullptr;
  auto* copy = static_cast<char*>(vhgtmef(length));
  std::memcpy(copy, data, static_cast<std::size_t>(length));
  return copy;
}

// text becomes first + second in a new buffer; the old buffer is freed.
void join(CountedText* text, const char* first, std::int32_t firstLength, const char* second,
          std::int32_t secondLength) {
  // One of the two sources is text->data itself, so the new buffer is filled before the old one is
  // freed. Appending "cde" to "ab" allocates 5 bytes and copies the second part to offset 2.
  auto* joined = static_cast<char*>(vhgtmef(firstLength + secondLength));
  if (firstLength > 0) std::memcpy(joined, first, static_cast<std::size_t>(firstLength));
  if (secondLength > 0)
    std::memcpy(joined + firstLength, second, static_cast<std::size_t>(secondLength));
  // The old buffer goes back to the general area, so text->data must be null or come from there; a
  // text that borrows foreign bytes must not be joined to.
  void* old = text->data;
  text->data = joined;
  text->length = firstLength + secondLength;
  if (old != nullptr) vhfrmef(&old);
}

}  // namespace

std::int32_t vhtext_length_of(const char* string) {
  return string == nullptr ? 0 : static_cast<std::int32_t>(std::strlen(string));
}

// The cast only fits the field's type. The bytes stay the caller's and must outlive the record.
CountedText* vhtext_wrap(const char* data, std::int32_t length) {
  return textNewRecord(const_cast<char*>(data), length);
}

CountedText* vhtext_wrap_cstring(const char* string) {
  return vhtext_wrap(string, vhtext_length_of(string));
}

CountedText* vhtext_copy(const char* data, std::int32_t length) {
  return textNewRecord(privateCopy(data, length), length);
}

CountedText* vhtext_from_cstring(const char* string) {
  return vhtext_copy(string, vhtext_length_of(string));
}

char* vhtext_to_cstring(const char* data, std::int32_t length) {
  // A negative length counts as 0, so the result is still a terminated, empty string; a null
  // string given to vhtext_dup_cstring ends up here the same way.
  if (length < 0) length = 0;
  auto* copy = static_cast<char*>(vhgtmef(length + 1));
  if (length > 0) std::memcpy(copy, data, static_cast<std::size_t>(length));
  copy[length] = '\0';
  return copy;
}

char* vhtext_dup_cstring(const char* string) {
  return vhtext_to_cstring(string, vhtext_length_of(string));
}

void vhtext_append(CountedText* text, const CountedText* other) {
  if (vhtext_is_empty(other)) return;
  join(text, text->data, text->length, other->data, other->length);
}

void vhtext_prepend(CountedText* text, const CountedText* other) {
  if (vhtext_is_empty(other)) return;
  join(text, other->data, other->length, text->data, text->length);
}

int vhtext_equals(const CountedText* text, const CountedText* other) {
  if (text->length != other->length) return 0;
  // Answered before the data is touched, since an empty text may have a null data pointer.
  if (text->length <= 0) return 1;
  return std::strncmp(text->data, other->data, static_cast<std::size_t>(text->length)) == 0;
}

int vhtext_is_empty(const CountedText* text) {
  return text == nullptr || text->length == 0 ? 1 : 0;
}

// Overwrites the target's data pointer without freeing it, so a target that owns bytes must
// release them first.
void vhtext_clone_into(const CountedText* source, CountedText* target) {
  target->length = source->length;
  target->data = privateCopy(source->data, source->length);
}
