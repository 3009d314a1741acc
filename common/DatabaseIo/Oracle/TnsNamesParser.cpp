// Reading net service names from tnsnames.ora.
#include "common/DatabaseIo/Oracle/TnsNamesParser.h"

#include <cctype>

#include "common/Generic/Utilities/Environment.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"

namespace {
// Groups the lines of a file into definitions, parses each by recursive descent and keeps its name
// when the parsed tree fits a template tree. Control runs from getDataSourceNames through
// readFile, which opens the stream that readDefinitions consumes, to parseDefinition, which gives
// each definition a tokenizer of its own. The static read functions share that tokenizer's
// position, so each must leave the next parenthesis where its caller looks for it. A syntax error
// travels as a BadDefinitionException up to parseDefinition, where it costs one definition and not
// the rest of the file.
const char kTnsNamesParserSource[] =
    "HalvornEngine/implementation/DatabaseIo/Oracle/TnsNamesParser";

// The cast keeps bytes above 127 inside the range isalnum accepts; a negative char would be
// undefined behaviour.
bool isNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
}

// These characters end an unquoted token, and next returns them as tokens of their own; inside
// quotes they are ordinary text.
bool isSpecial(char c) {
  return c == '(' || c == ')' || c == '=' || c == '#' || c == ' ' || c == '\t' || c == '\r' ||
         c == '\n' || c == '\\';
}

bool startsWithNameCharacter(const std::string& line) {
  return !line.empty() && isNameCharacter(line[0]);
}

// A keyword template whose value is a set of the given elements.
std::unique_ptr<KeywordTnsNamesValue> keywordWithSet(
    const std::string& keyword, std::vector<std::unique_ptr<KeywordTnsNamesValue>> elements) {
  auto set = std::make_unique<KeywordTnsNamesValueSet>();
  for (auto& element : elements) set->add(std::move(element));
  return std::make_unique<KeywordTnsNamesValue>(keyword, std::move(set));
}

// The null value is the wildcard of KeywordTnsNamesValue::matches: the keyword alone decides,
// whatever stands behind it.
std::unique_ptr<KeywordTnsNamesValue> anyValue(const std::string& keyword) {
  return std::make_unique<KeywordTnsNamesValue>(keyword, nullptr);
}

// Elements of a set must all be found, alternatives need only one hit. So
// (DESCRIPTION=(ADDRESS=x)(CONNECT_DATA=(SID=a))) fits in either order and with further elements,
// but not without the ADDRESS.
std::unique_ptr<KeywordTnsNamesValue> descriptionTemplate() {
  auto serviceOrSid = std::make_unique<AlternateKeywordTnsNamesValue>();
  serviceOrSid->add(anyValue("SERVICE_NAME"));
  serviceOrSid->add(anyValue("SID"));
  std::vector<std::unique_ptr<KeywordTnsNamesValue>> connectData;
  connectData.push_back(std::move(serviceOrSid));

  auto address = std::make_unique<AlternateKeywordTnsNamesValue>();
  address->add(anyValue("ADDRESS"));
  std::vector<std::unique_ptr<KeywordTnsNamesValue>> list;
  list.push_back(anyValue("ADDRESS"));
  address->add(keywordWithSet("ADDRESS_LIST", std::move(list)));

  std::vector<std::unique_ptr<KeywordTnsNamesValue>> description;
  description.push_back(keywordWithSet("CONNECT_DATA", std::move(connectData)));
  description.push_back(std::move(address));
  return keywordWithSet("DESCRIPTION", std::move(description));
}
}  // namespace

BadDefinitionException::BadDefinitionException(const std::string& place) : place_(place) {
  if (place_.empty()) reportInternalError(kTnsNamesParserSource, 61);
}

DefinitionTokenizer::DefinitionTokenizer(const std::string& text) : text_(text) {
  skipWhiteSpaceAndComments();
}

// Peeks without consuming, where readChar advances. The exception at the end of the text is what
// rejects a set whose closing parenthesis is missing.
char DefinitionTokenizer::nextChar() const {
  if (!hasMore()) throw BadDefinitionException("DefinitionTokenizer::nextChar 01");
  return text_[position_];
}

char DefinitionTokenizer::readChar() {
  if (!hasMore()) throw BadDefinitionException("DefinitionTokenizer::readChar 01");
  return text_[position_++];
}

void DefinitionTokenizer::skipWhiteSpace() {
  while (hasMore() && std::isspace(static_cast<unsigned char>(text_[position_])) != 0) {
    ++position_;
  }
}

void DefinitionTokenizer::skipLine() {
  while (hasMore() && text_[position_] != '\n') ++position_;
}

// Loops because comment lines can follow one another. The constructor and the token readers end
// with this call, so hasMore afterwards means that something other than blanks and comments is
// left.
void DefinitionTokenizer::skipWhiteSpaceAndComments() {
  for (;;) {
    skipWhiteSpace();
    if (!hasMore() || text_[position_] != '#') return;
    skipLine();
  }
}

std::string DefinitionTokenizer::next() {
  if (!hasMore()) throw BadDefinitionException("DefinitionTokenizer::next 01");
  if (isSpecial(text_[position_])) {
    std::string token(1, text_[position_++]);
    skipWhiteSpaceAndComments();
    return token;
  }
  return readToken("\"'");
}

// Quoted and plain parts that touch form one token without their quotes: ab"c d"e gives abc de. An
// unquoted special character stops the token and stays unread, so the result can be empty.
std::string DefinitionTokenizer::readToken(const std::string& quotes) {
  std::string token;
  char closing = '\0';
  while (hasMore()) {
    const char c = text_[position_];
    if (closing != '\0') {
      // A quoted part may not span lines; leaving with closing still set leads to the exception
      // below, as does the end of the text.
      if (c == '\r' || c == '\n') break;
      ++position_;
      if (c == closing) {
        closing = '\0';
      } else if (quotes.find(c) != std::string::npos) {
        closing = c;
      } else {
        token += c;
      }
      continue;
    }
    if (isSpecial(c)) break;
    ++position_;
    if (quotes.find(c) != std::string::npos) {
      closing = c;
    } else {
      token += c;
    }
  }
  if (closing != '\0') throw BadDefinitionException("DefinitionTokenizer::readToken 01");
  skipWhiteSpaceAndComments();
  return token;
}

// Consumes the "=" too, so the value comes next. Without an "=" after the name the collected text
// is dropped, which parseDefinition takes as no definition.
std::string DefinitionTokenizer::readName() {
  std::string name;
  while (hasMore() && isNameCharacter(text_[position_])) name += text_[position_++];
  skipWhiteSpace();
  if (hasMore() && text_[position_] == '=') {
    ++position_;
  } else {
    name.clear();
  }
  skipWhiteSpaceAndComments();
  return name;
}

std::string DefinitionTokenizer::readKeywordToken() {
  // The templates spell their keywords in upper case and matches compares exactly, so this makes
  // the file's keywords case-insensitive.
  return StringHelper::toUpperCase(readToken("\""));
}

std::unique_ptr<TnsNamesValue> TnsNamesValue::read(DefinitionTokenizer& tokenizer) {
  // Only peeks: the "(" belongs to the set's first element, whose read consumes it.
  if (tokenizer.hasMore() && tokenizer.nextChar() == '(') {
    return KeywordTnsNamesValueSet::read(tokenizer);
  }
  std::string text;
  if (tokenizer.hasMore()) text = tokenizer.readValueToken();
  if (text == ")") text.clear();
  return std::make_unique<SingleTnsNamesValue>(text);
}

// Called on the template with the parsed value as argument, not the other way round. Parsed values
// carry a value object even for empty text, so a null on the other side is an internal error.
bool KeywordTnsNamesValue::matches(const KeywordTnsNamesValue& other) const {
  if (keyword_ != other.keyword_) return false;
  if (value_ == nullptr) return true;
  if (other.value_ == nullptr) reportInternalError(kTnsNamesParserSource, 185);
  return value_->matches(*other.value_);
}

std::unique_ptr<KeywordTnsNamesValue> KeywordTnsNamesValue::read(DefinitionTokenizer& tokenizer) {
  std::string keyword;
  // Text that ends early passes these checks and leaves an empty keyword or value; an enclosing
  // set then throws in nextChar, and at the top level the template rejects it.
  if (tokenizer.hasMore() && tokenizer.next() != "(") {
    throw BadDefinitionException("KeywordTnsNamesValue::read 01");
  }
  if (tokenizer.hasMore()) keyword = tokenizer.readKeywordToken();
  if (tokenizer.hasMore() && tokenizer.next() != "=") {
    throw BadDefinitionException("KeywordTnsNamesValue::read 02");
  }
  std::unique_ptr<TnsNamesValue> value = TnsNamesValue::read(tokenizer);
  if (tokenizer.hasMore() && tokenizer.next() != ")") {
    throw BadDefinitionException("KeywordTnsNamesValue::read 03");
  }
  return std::make_unique<KeywordTnsNamesValue>(keyword, std::move(value));
}

// Elements of the value that no template element asks for are ignored. A single value contains
// nothing, so DESCRIPTION=abc fails here.
bool KeywordTnsNamesValueSet::matches(const TnsNamesValue& value) const {
  for (const auto& element : elements_) {
    if (!value.contains(*element)) return false;
  }
  return true;
}

bool KeywordTnsNamesValueSet::contains(const KeywordTnsNamesValue& keywordValue) const {
  for (const auto& element : elements_) {
    if (keywordValue.matches(*element)) return true;
  }
  return false;
}

std::unique_ptr<KeywordTnsNamesValueSet> KeywordTnsNamesValueSet::read(
    DefinitionTokenizer& tokenizer) {
  auto set = std::make_unique<KeywordTnsNamesValueSet>();
  for (;;) {
    set->add(KeywordTnsNamesValue::read(tokenizer));
    // Peeks, since ")" is consumed by the KeywordTnsNamesValue::read that owns this set and "(" by
    // the next element's read.
    const char c = tokenizer.nextChar();
    if (c == ')') return set;
    if (c != '(') throw BadDefinitionException("KeywordTnsNamesValueSet::read 01");
  }
}

bool AlternateKeywordTnsNamesValue::matches(const KeywordTnsNamesValue& other) const {
  for (const auto& alternative : alternatives_) {
    if (alternative->matches(other)) return true;
  }
  return false;
}

TnsNamesParser::~TnsNamesParser() { delete stream_; }

void TnsNamesParser::getDataSourceNames(std::vector<std::string>& names) {
  std::string folder;
  // A file that opens ends the search even when it yields no names; the Oracle home is tried only
  // when this one cannot be opened.
  if (getEnvironmentVariableIfNotEmpty("TNS_ADMIN", folder) &&
      readFile(folder + "/tnsnames.ora", names)) {
    return;
  }
  std::string home;
  if (findOracleHome(home)) readFile(home + "network/admin/tnsnames.ora", names);
}

bool TnsNamesParser::readFile(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  delete stream_;
  stream_ = new std::ifstream(path);
  if (!stream_->is_open()) {
    delete stream_;
    stream_ = nullptr;
    return false;
  }
  names = readDefinitions();
  return true;
}

bool TnsNamesParser::findOracleHome(std::string& home) {
  // The client's home folder: ORACLE_HOME, else the folder above the first PATH entry that holds
  // the client library.
  std::string value;
  if (getEnvironmentVariableIfNotEmpty("ORACLE_HOME", value)) {
    // The trailing slash is part of the result, because getDataSourceNames appends the relative
    // path directly.
    home = value.back() == '/' ? value : value + "/";
    return true;
  }
  std::string path;
  getEnvironmentVariable("PATH", path);
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(separator_, start);
    if (end == std::string::npos) end = path.size();
    std::string entry = path.substr(start, end - start);
    start = end + separator_.size();
    if (entry.empty()) continue;
    if (entry.back() != '/') entry += '/';
    if (!std::ifstream(entry + "libclntsh.so").is_open()) continue;
    if (entry.size() < 2) return false;
    // Searching from before the final slash drops the last folder: /opt/ora/bin/ has its previous
    // slash at index 8, so home becomes /opt/ora/.
    const size_t slash = entry.rfind('/', entry.size() - 2);
    if (slash == std::string::npos) return false;
    home = entry.substr(0, slash + 1);
    return true;
  }
  return false;
}

std::vector<std::string> TnsNamesParser::readDefinitions() {
  std::vector<std::string> names;
  if (stream_ == nullptr) return names;
  std::string line;
  bool haveLine = false;
  // Step 1: the first line that starts with a name character.
  while (std::getline(*stream_, line)) {
    if (startsWithNameCharacter(line)) {
      haveLine = true;
      break;
    }
  }
  while (haveLine) {
    // getline strips the line feed; putting it back lets skipLine end a comment at its own line
    // and readToken notice an unclosed quote.
    std::string definition = line + "\n";
    haveLine = false;
    bool ended = false;
    while (std::getline(*stream_, line)) {
      if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == ')' ||
          line[0] == '#') {
        definition += line + "\n";
        continue;
      }
      // The line that ended the definition stays in line and is examined below, since it may
      // already start the next one.
      ended = true;
      break;
    }
    const std::string name = parseDefinition(definition);
    if (!name.empty()) names.push_back(name);
    if (!ended) break;
    // From the line that ended the definition to the next that starts one.
    if (startsWithNameCharacter(line)) {
      haveLine = true;
      continue;
    }
    while (std::getline(*stream_, line)) {
      if (startsWithNameCharacter(line)) {
        haveLine = true;
        break;
      }
    }
  }
  return names;
}

std::string TnsNamesParser::parseDefinition(const std::string& text) {
  try {
    DefinitionTokenizer tokenizer(text);
    std::string name = tokenizer.readName();
    if (name.empty()) return name;
    std::unique_ptr<KeywordTnsNamesValue> value = KeywordTnsNamesValue::read(tokenizer);
    if (!isValidDefinition(*value)) return std::string();
    // Surplus closing parentheses after a complete value are tolerated; anything else drops the
    // definition.
    while (tokenizer.hasMore()) {
      if (tokenizer.next() != ")") return std::string();
    }
    return name;
  } catch (const BadDefinitionException&) {
    return std::string();
  }
}

bool TnsNamesParser::isValidDefinition(const KeywordTnsNamesValue& keywordValue) {
  std::unique_ptr<KeywordTnsNamesValue> description = descriptionTemplate();
  if (description->matches(keywordValue)) return true;
  std::vector<std::unique_ptr<KeywordTnsNamesValue>> list;
  // The template moves into the list only after it failed alone. One fitting DESCRIPTION in the
  // list is enough.
  list.push_back(std::move(description));
  return keywordWithSet("DESCRIPTION_LIST", std::move(list))->matches(keywordValue);
}
