// Once-per-task definition errors: remembers which (message number, text) pairs were issued, so
// a definition error about the same name is issued once per task (texts compared without regard
// to case), and none at all after suppressAll.
#pragma once

#include <map>
#include <string>
#include <vector>

// The texts recorded per message number.
class DefintionErrorRegistry {
 public:
  // Keeps a copy of the length bytes of the text (embedded NULs included) under the number.
  void add(int number, const char* text, int length);
  // True when the text was recorded under the number, letters compared without regard to case.
  bool contains(int number, const char* text, int length) const;

 private:
  std::map<int, std::vector<std::string>> texts_;  // number -> recorded texts, in order
};

class DefinitionErrorProcessor {
 public:
  // A new processor owned by the invocation's main object collector.
  static DefinitionErrorProcessor* create();

  DefinitionErrorProcessor() = default;
  DefinitionErrorProcessor(const DefinitionErrorProcessor&) = delete;
  DefinitionErrorProcessor& operator=(const DefinitionErrorProcessor&) = delete;

  // Keeps a copy of the length bytes of the text (embedded NULs included) under the number.
  void recordError(int number, const char* text, int length);
  // From now on every error counts as reported.
  void suppressAll();
  // True after suppressAll, or when the text was recorded under the number (case ignored).
  bool wasReported(int number, const char* text, int length) const;

 private:
  DefintionErrorRegistry registry_;
  bool suppressAll_ = false;
};
