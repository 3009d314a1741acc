// The net service names of the Oracle client's tnsnames.ora. TnsNamesParser finds the file
// ($TNS_ADMIN/tnsnames.ora, else the Oracle home's network/admin/tnsnames.ora), cuts it into
// definitions and keeps the name of each whose value has the shape of a connect descriptor: a
// DESCRIPTION (alone or in a DESCRIPTION_LIST) holding a CONNECT_DATA with a SERVICE_NAME or a
// SID and an ADDRESS or an ADDRESS_LIST with an ADDRESS. Only the names leave; a malformed
// definition is dropped silently. Include directives are not followed.
//
// DefinitionTokenizer cuts one definition's text into tokens; the TnsNamesValue family is the
// parsed value tree, also used as the template a definition must match.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

// A syntax error of one definition: the place that found it.
class BadDefinitionException {
 public:
  // An empty text is an internal error.
  explicit BadDefinitionException(const std::string& place);
  const std::string& getPlace() const { return place_; }

 private:
  std::string place_;
};

class DefinitionTokenizer {
 public:
  // Copies the text and skips leading white space and comments.
  explicit DefinitionTokenizer(const std::string& text);

  bool hasMore() const { return position_ < text_.size(); }
  char nextChar() const;
  char readChar();
  void skipWhiteSpace();
  // To the next line feed, which stays unread.
  void skipLine();
  void skipWhiteSpaceAndComments();
  // A special character alone, else a plain or quoted token; then white space and comments.
  std::string next();
  std::string readToken(const std::string& quotes);
  // The name before "=" of a definition, or an empty text.
  std::string readName();
  std::string readValueToken() { return readToken("\"'"); }
  // Upper-cased.
  std::string readKeywordToken();

 private:
  std::string text_;
  size_t position_ = 0;
};

class KeywordTnsNamesValue;

class TnsNamesValue {
 public:
  virtual ~TnsNamesValue() = default;
  // Whether the value satisfies this one taken as a template.
  virtual bool matches(const TnsNamesValue& value) const = 0;
  // Whether this value holds an element that the keyword template matches.
  virtual bool contains(const KeywordTnsNamesValue& keywordValue) const = 0;
  // A keyword set when the next character is "(", else a single value.
  static std::unique_ptr<TnsNamesValue> read(DefinitionTokenizer& tokenizer);
};

class SingleTnsNamesValue : public TnsNamesValue {
 public:
  explicit SingleTnsNamesValue(const std::string& text) : text_(text) {}
  bool matches(const TnsNamesValue&) const override { return true; }
  bool contains(const KeywordTnsNamesValue&) const override { return false; }
  const std::string& getText() const { return text_; }

 private:
  std::string text_;
};

class KeywordTnsNamesValue {
 public:
  KeywordTnsNamesValue(const std::string& keyword, std::unique_ptr<TnsNamesValue> value)
      : keyword_(keyword), value_(std::move(value)) {}
  virtual ~KeywordTnsNamesValue() = default;
  // Equal keywords, and no value here or this value matches the other's.
  virtual bool matches(const KeywordTnsNamesValue& other) const;
  static std::unique_ptr<KeywordTnsNamesValue> read(DefinitionTokenizer& tokenizer);
  const std::string& getKeyword() const { return keyword_; }
  const TnsNamesValue* getValue() const { return value_.get(); }

 private:
  std::string keyword_;
  std::unique_ptr<TnsNamesValue> value_;
};

class KeywordTnsNamesValueSet : public TnsNamesValue {
 public:
  void add(std::unique_ptr<KeywordTnsNamesValue> element) {
    elements_.push_back(std::move(element));
  }
  // Every element of this set is contained in the value.
  bool matches(const TnsNamesValue& value) const override;
  bool contains(const KeywordTnsNamesValue& keywordValue) const override;
  static std::unique_ptr<KeywordTnsNamesValueSet> read(DefinitionTokenizer& tokenizer);

 private:
  std::vector<std::unique_ptr<KeywordTnsNamesValue>> elements_;
};

// Matches what any of its alternatives matches.
class AlternateKeywordTnsNamesValue : public KeywordTnsNamesValue {
 public:
  AlternateKeywordTnsNamesValue() : KeywordTnsNamesValue(std::string(), nullptr) {}
  void add(std::unique_ptr<KeywordTnsNamesValue> alternative) {
    alternatives_.push_back(std::move(alternative));
  }
  bool matches(const KeywordTnsNamesValue& other) const override;

 private:
  std::vector<std::unique_ptr<KeywordTnsNamesValue>> alternatives_;
};

class TnsNamesParser {
 public:
  TnsNamesParser() = default;
  TnsNamesParser(const TnsNamesParser&) = delete;
  TnsNamesParser& operator=(const TnsNamesParser&) = delete;
  ~TnsNamesParser();

  // Fills the list from the client's file; empty when none is found.
  void getDataSourceNames(std::vector<std::string>& names);
  // Empties the list and reads the file's valid names into it in file order; false when the
  // file cannot be opened.
  bool readFile(const std::string& path, std::vector<std::string>& names);
  // The Oracle home: $ORACLE_HOME when set, else the folder above a PATH entry that holds the
  // client library.
  bool findOracleHome(std::string& home);
  std::vector<std::string> readDefinitions();
  // The name of one definition, or empty when it is malformed or no connect descriptor.
  std::string parseDefinition(const std::string& text);
  bool isValidDefinition(const KeywordTnsNamesValue& keywordValue);

 private:
  std::ifstream* stream_ = nullptr;  // owned
  std::string separator_ = ":";
};
