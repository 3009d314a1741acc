// Once-per-task definition errors.
#include "common/MessageFormatting/DefinitionErrorProcessor.h"

#include <cstring>

#include "common/Generic/Utilities/ObjectCollector.h"

namespace {
// Records error texts under their message number and answers whether one was recorded before.
// Callers ask wasReported and call recordError themselves, as the query stores nothing.
// Suppressing sets a flag that overrides the registry and is not reset here.
bool equalIgnoringCase(const std::string& stored, const char* text, int length) {
  if (static_cast<int>(stored.size()) != length) return false;
  for (int i = 0; i < length; ++i) {
    unsigned char a = static_cast<unsigned char>(stored[i]);
    unsigned char b = static_cast<unsigned char>(text[i]);
    // Only a to z are folded, for example 'a' (97) to 'A' (65); other bytes must match exactly.
    if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 32);
    if (a != b) return false;
  }
  return true;
}
}  // namespace

DefinitionErrorProcessor* DefinitionErrorProcessor::create() {
  auto* processor = new DefinitionErrorProcessor();
  ObjectCollector* collector = objectcollector_current();
  // Without a current collector nobody else takes the processor over, and the caller holds the
  // only pointer.
  if (collector != nullptr) collector->add(processor);
  return processor;
}

// The whole counted text is kept, embedded NUL bytes included, so that a later look-up with the
// same text and length finds it.
void DefintionErrorRegistry::add(int number, const char* text, int length) {
  texts_[number].emplace_back(text != nullptr ? text : "", text != nullptr && length > 0 ? length : 0);
}

bool DefintionErrorRegistry::contains(int number, const char* text, int length) const {
  // Null text or a negative length is looked up as empty text, just as add stores it.
  if (text == nullptr || length < 0) length = 0;
  auto found = texts_.find(number);
  if (found == texts_.end()) return false;
  for (const std::string& stored : found->second) {
    if (equalIgnoringCase(stored, text, length)) return true;
  }
  return false;
}

void DefinitionErrorProcessor::recordError(int number, const char* text, int length) {
  registry_.add(number, text, length);
}

void DefinitionErrorProcessor::suppressAll() { suppressAll_ = true; }

bool DefinitionErrorProcessor::wasReported(int number, const char* text, int length) const {
  return suppressAll_ || registry_.contains(number, text, length);
}
