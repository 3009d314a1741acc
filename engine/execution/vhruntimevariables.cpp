// Runtime variables; see vhruntimevariables.h.
#include "engine/execution/vhruntimevariables.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/Generic/Utilities/VariableReferences.h"
#include "engine/execution/ValidationSettingsOfVarnholt.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/language/QualifiedNamePart.h"
#include "engine/language/vhparse.h"
#include "engine/language/vhread.h"
#include "engine/execution/RunContext.h"

// Runs the text of a task through variable substitution and puts the changed text back where it
// was found. Both the lexer-value path and the reader-line path end in
// vhruntimevariables_substitute_string, which asks an accessor first and the variable map second,
// then raises the warnings. They share the table that hangs off the run context, so it has to be
// created before its names can resolve and is freed with the invocation's other state. Changed
// text goes into permanent-area copies, and text without a replacement keeps its old pointer.
struct RuntimeVariableTable {
  std::map<std::string, std::string> pairs;
};

namespace {

constexpr int kMsgDefaulted = 2536;   // DVARVAL
constexpr int kMsgUnresolved = 2079;  // ENVVNF

// Null both without a run context and before the table is made; callers treat the two alike, as
// having no variables.
RuntimeVariableTable* table() {
  RunContext* run = vhctx()->runContext;
  return run != nullptr ? run->runtimeVariables : nullptr;
}

// Substitutes text[0, length) in place: a changed text becomes a copy in the permanent area (null
// for an empty result). *unresolved is 1 when a reference stayed.
void substituteInPlace(const char** text, int32_t* length, int* unresolved) {
  *unresolved = 0;
  if (*text == nullptr || *length <= 0) return;
  // A text with neither '$' nor '%' cannot hold a reference, so it skips the table copy and the
  // string building; *unresolved is already 0 by then.
  if (std::memchr(*text, '$', static_cast<size_t>(*length)) == nullptr &&
      std::memchr(*text, '%', static_cast<size_t>(*length)) == nullptr)
    return;
  std::string result;
  // False means nothing was replaced, so the old pointer stays, yet *unresolved may still have
  // been set to 1.
  if (!vhruntimevariables_substitute_string(std::string(*text, static_cast<size_t>(*length)),
                                            result, nullptr, nullptr, unresolved))
    return;
  if (result.empty()) {
    *text = nullptr;
    *length = 0;
    return;
  }
  // One byte more than the length is taken for the closing NUL, which *length does not count: a
  // result of 5 characters takes 6 bytes and reports 5.
  auto* copy = static_cast<char*>(vhgtmps(static_cast<int64_t>(result.size()) + 1));
  std::memcpy(copy, result.data(), result.size());
  copy[result.size()] = '\0';
  *text = copy;
  *length = static_cast<int32_t>(result.size());
}

}  // namespace

bool RuntimeVariablesAccessInterfaceImp::getEnvironmentVariable(const std::string& name,
                                                                 std::string& value) {
  value.clear();
  const char* found = std::getenv(name.c_str());
  if (found == nullptr) return false;
  value = found;
  return true;
}

void vhruntimevariables_create() {
  RunContext* run = vhctx()->runContext;
  // A second call keeps the existing table, and with it the directory read the first time.
  if (run == nullptr || run->runtimeVariables != nullptr) return;
  auto* made = new RuntimeVariableTable();
  std::vector<char> directory(4096);
  const char* cwd = getcwd(directory.data(), directory.size());
  made->pairs["TLVDataDirectory"] = cwd != nullptr ? cwd : "";
  run->runtimeVariables = made;
}

void vhruntimevariables_free() {
  RunContext* run = vhctx()->runContext;
  if (run == nullptr) return;
  delete run->runtimeVariables;
  run->runtimeVariables = nullptr;
}

void vhruntimevariables_copy_into(std::map<std::string, std::string>& variables) {
  // Inserting into a map never overwrites, so a name the caller already holds keeps the caller's
  // value.
  if (RuntimeVariableTable* t = table(); t != nullptr)
    variables.insert(t->pairs.begin(), t->pairs.end());
}

bool vhruntimevariables_substitute_string(const std::string& text, std::string& result,
                                          RuntimeVariablesAccessInterface* accessor,
                                          const std::map<std::string, std::string>* variables,
                                          int* unresolved) {
  // Declared outside the branch because variables may point to it until the warnings below have
  // been raised.
  std::map<std::string, std::string> own;
  if (variables == nullptr) {
    vhruntimevariables_copy_into(own);
    variables = &own;
  }
  std::vector<std::string> defaulted;
  std::vector<std::string> notFound;
  bool replaced = false;
  if (accessor != nullptr) {
    replaced = substitute_variables(text, result, accessor, *variables, defaulted, notFound);
  } else {
    auto* environment = new RuntimeVariablesAccessInterfaceImp();
    replaced = substitute_variables(text, result, environment, *variables, defaulted, notFound);
    delete environment;
  }
  // The caller's validation settings may ask for no word about unresolved variables.
  const bool quiet = validation_settings_get_value(kValidationUnresolvedEnvVars) == kValidationIgnore;
  for (const std::string& name : defaulted) {
    if (quiet) break;
    // at() throws for a missing key, so every defaulted name has to come from the map that was
    // passed to the substitution.
    const std::string& value = variables->at(name);
    vhperr_once(kMsgDefaulted, 2, nullptr, 2, kInsertText, name.data(),
                static_cast<int>(name.size()), kInsertText, value.data(),
                static_cast<int>(value.size()));
  }
  for (const std::string& name : notFound)
    if (!quiet) vhperr_once(kMsgUnresolved, 2, nullptr, 1, kInsertText, name.data(),
                static_cast<int>(name.size()));
  // Set from the names not found even when the warnings are silenced, so callers can still mark
  // the value.
  if (unresolved != nullptr) *unresolved = notFound.empty() ? 0 : 1;
  return replaced;
}

void vhruntimevariables_substitute_value(ParserValue* value) {
  int unresolved = 0;
  switch (value->kind) {
    case kValueString:
    case kValueWord:
    case kValueQuotedIdentifier: {
      const char* text = value->second.text;
      int32_t length = static_cast<int32_t>(value->first.integer);
      substituteInPlace(&text, &length, &unresolved);
      value->second.text = text;
      value->first.integer = length;
      // Only strings are marked; one without references gets kValueReferencesResolved too, since
      // unresolved stays 0.
      if (value->kind == kValueString)
        value->fifth = unresolved != 0 ? kValueReferenceUnresolved : kValueReferencesResolved;
      return;
    }
    case kValueNone:
      // Each part is substituted by itself, so a reference cannot span two parts, and the
      // unresolved flag is dropped.
      for (auto* part = static_cast<QualifiedNamePart*>(value->first.pointer); part != nullptr;
           part = part->next) {
        if (part->text == nullptr) continue;  // a subscript
        substituteInPlace(&part->text, &part->length, &unresolved);
      }
      return;
    default:
      return;
  }
}

void vhruntimevariables_substitute_text(TaskTextLine* first, int32_t start, TaskTextLine* last) {
  for (TaskTextLine* line = first; line != nullptr; line = line->next) {
    const int32_t skip = line == first && start > 0 ? start : 0;
    // The line's text without its closing NUL.
    const int32_t textLength = static_cast<int32_t>(line->text != nullptr ? std::strlen(line->text) : 0);
    // A start beyond the end of the first line leaves that line as it is.
    if (line->text != nullptr && textLength >= skip) {
      std::string result;
      std::string rest(line->text + skip, static_cast<size_t>(textLength - skip));
      if (vhruntimevariables_substitute_string(rest, result, nullptr, nullptr, nullptr)) {
        // Kept prefix, result and NUL: with skip 2, "a $X" and X as "long", the size is 2 + 4 + 1
        // = 7 and the copy reads "a long".
        const int64_t size = skip + static_cast<int64_t>(result.size()) + 1;
        auto* copy = static_cast<char*>(vhgtmps(size));
        std::memcpy(copy, line->text, static_cast<size_t>(skip));
        std::memcpy(copy + skip, result.data(), result.size());
        copy[size - 1] = '\0';
        // Keeps the line's convention: if length was 5 for 4 characters, counted is 1 and the new
        // length becomes 6 + 1 = 7.
        const int32_t counted = line->length - textLength;  // the NUL when the lexer sees it
        line->text = copy;
        line->length = static_cast<int32_t>(size - 1) + counted;
        line->capacity = static_cast<int32_t>(size);
      }
    }
    // Tested after the work, so last itself is substituted; a null last never matches and the
    // chain runs out instead.
    if (line == last) break;
  }
}
