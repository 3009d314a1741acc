// Once-per-task definition errors.
#include "common/MessageFormatting/DefinitionErrorProcessor.h"

#include <cstring>

#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/modules/RunContext.h"

namespace {
bool equalIgnoringCase(const std::string& stored, const char* text, int length) {
  if (static_cast<int>(stored.size()) != length) return false;
  for (int i = 0; i < length; ++i) {
    unsigned char a = static_cast<unsigned char>(stored[i]);
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 32);
    if (a != b) return false;
  }
  return true;
}
}  // namespace

DefinitionErrorProcessor* DefinitionErrorProcessor::create() {
  auto* processor = new DefinitionErrorProcessor();
  ObjectCollector* collector = runcontext_get_object_collector();
  if (collector != nullptr) collector->add(processor);
  return processor;
}

void DefinitionErrorProcessor::recordError(int number, const char* text, int length) {
  int n = 0;
  while (n < length && text[n] != '\0') ++n;
  registry_[number].emplace_back(text, n);
}

void DefinitionErrorProcessor::suppressAll() { suppressAll_ = true; }

bool DefinitionErrorProcessor::wasReported(int number, const char* text, int length) const {
  if (suppressAll_) return true;
  auto found = registry_.find(number);
  if (found == registry_.end()) return false;
  for (const std::string& stored : found->second) {
    if (equalIgnoringCase(stored, text, length)) return true;
  }
  return false;
}
