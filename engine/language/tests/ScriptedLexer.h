// A lexer for the parser tests that hands out a fixed list of tokens, then repeats the last one
// (as the task lexer repeats the end of text), with a push-back slot for one token.
#pragma once

#include <string>
#include <vector>

#include "engine/language/vhparse.h"

struct ScriptedToken {
  int code;
  ParserValue value;
  SourceLocation location;
};

class ScriptedLexer {
 public:
  // A token whose value is the integer index and whose location's start column is the index.
  void add(int code, int kind = kValueCharacter) {
    ScriptedToken token{};
    token.code = code;
    token.value.kind = kind;
    token.value.lexerKind = kind;
    token.value.first.integer = static_cast<int>(tokens_.size());
    token.location.startColumn = static_cast<int>(tokens_.size());
    token.location.endColumn = static_cast<int>(tokens_.size()) + 1;
    tokens_.push_back(token);
  }

  // A word or keyword with its spelling (kind 7 or 12).
  void addSpelled(int code, int kind, const std::string& spelling) {
    spellings_.push_back(spelling);
    add(code, kind);
    tokens_.back().value.first.integer = static_cast<int>(spelling.size());
    tokens_.back().value.second.pointer = nullptr;
    spellingIndex_.push_back(tokens_.size() - 1);
  }

  void pushBack(const ParserValue& value, const SourceLocation& location, int code) {
    pending_ = ScriptedToken{code, value, location};
    hasPending_ = true;
  }

  int next(ParserValue* value, SourceLocation* location) {
    ++calls_;
    if (hasPending_) {
      hasPending_ = false;
      *value = pending_.value;
      *location = pending_.location;
      return pending_.code;
    }
    fixSpellings();
    const ScriptedToken& token = tokens_[position_ < tokens_.size() ? position_ : tokens_.size() - 1];
    if (position_ < tokens_.size()) ++position_;
    *value = token.value;
    *location = token.location;
    return token.code;
  }

  static int lex(void* reader, void*, ParserValue* value, SourceLocation* location) {
    return static_cast<ScriptedLexer*>(reader)->next(value, location);
  }

  int calls() const { return calls_; }
  std::size_t consumed() const { return position_; }

 private:
  // Spellings live in spellings_, whose storage is stable once the script is read.
  void fixSpellings() {
    for (std::size_t i = 0; i < spellingIndex_.size(); ++i) {
      tokens_[spellingIndex_[i]].value.second.text = spellings_[i].c_str();
    }
  }

  std::vector<ScriptedToken> tokens_;
  std::vector<std::string> spellings_;
  std::vector<std::size_t> spellingIndex_;
  std::size_t position_ = 0;
  int calls_ = 0;
  bool hasPending_ = false;
  ScriptedToken pending_{};
};
