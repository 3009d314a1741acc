// The SAP wrapper library as a stand-in: the environment, connection and function objects of
// the engine's SAP call layer, serving function modules from description files, so that the SAP
// access runs on a machine without the SAP RFC client. Texts cross the interface in UTF-16LE.
//
// Configuration (environment, read when used):
//   TLVSAP_STANDIN_DIR  folder of the descriptions: one "<MODULE>.fm" per function module and a
//                       "users" file of logons, one "SYSTEM CLIENT USER PASSWORD" a line
//   TLVSAP_STANDIN_LOG  a file every logon and call is appended to, one line each; a call line
//                       is "call MODULE" followed by " NAME=value" per import value given
//                       (" NAME=[a,b,...]" for the rows given to a column of an import table)
// A logon to a system the users file does not name fails with kind 1 (the engine then reads the
// configuration file "sapnwrfc.ini" of the RFC_INI directory); a wrong client, user or password
// fails with kind 2.
//
// A description file holds lines (blank lines and lines from "#" are skipped):
//   PARAM name direction typecode typename length decimals [OPTIONAL]
//   FIELD parent.path name typecode typename length decimals
//   ROW param [WHEN import=value | LIKE import] value|value|...
// Directions 1 import, 2 export, 3 changing, 7 tables; type codes those of the engine's
// SapDataType (6 a table). Lengths are in characters for texts, dates and times (two bytes each
// in UTF-16LE), in bytes for packed numbers and raw values. A ROW gives the values of the
// parameter's leaves in order: one row of a table, or the value of a structure or scalar
// (the first ROW that matches); a table without ROW lines that the caller gave rows answers
// those rows. WHEN matches when the import's value equals the text; LIKE
// when the row's first value matches the import's value as a shell pattern. Raw values are hex.
//
// Rows: the layout defined by the engine's records holds their leaves, depth first; a call
// delivers one row per row of the table among them (one row when there is none), each column's
// data in its width and its 4-byte length in the column's slot.
#include <fnmatch.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "common/DatabaseIo/SAP/SapCLIInterfaces.h"

namespace {

constexpr int32_t kUtf16LE = 3;
constexpr int32_t kTable = 6;
std::mutex logMutex;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

void logLine(const std::string& text) {
  const std::string path = environment("TLVSAP_STANDIN_LOG");
  if (path.empty()) return;
  std::lock_guard<std::mutex> lock(logMutex);
  FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) return;
  std::fprintf(file, "%s\n", text.c_str());
  std::fclose(file);
}

std::string recode(const std::string& in, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  std::string out(in.size() * 4 + 8, '\0');
  char* source = const_cast<char*>(in.data());
  size_t sourceLeft = in.size();
  char* target = &out[0];
  size_t targetLeft = out.size();
  const size_t result = iconv(cd, &source, &sourceLeft, &target, &targetLeft);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1)) return std::string();
  out.resize(out.size() - targetLeft);
  return out;
}

std::string toSap(const std::string& text) { return recode(text, "UTF-8", "UTF-16LE"); }

std::string fromSap(std::string text) {
  while (text.size() >= 2 && text[text.size() - 1] == '\0' && text[text.size() - 2] == '\0') {
    text.resize(text.size() - 2);
  }
  return recode(text, "UTF-16LE", "UTF-8");
}

SapCLIErrorInformation* failure(int32_t kind, const std::string& text, const char* where) {
  return new SapCLIErrorInformation(kind, toSap(text), where);
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> result;
  std::string word;
  while (in >> word) result.push_back(word);
  return result;
}

std::vector<std::string> splitBars(const std::string& text) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type bar = text.find('|', start);
    parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return parts;
    start = bar + 1;
  }
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string rtrim(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

bool isTextType(int32_t code) { return code == 1 || code == 2 || code == 4 || code == 7 || code == 17; }

// Bytes of a value of the type in a row.
uint32_t widthOf(int32_t code, int32_t length) {
  switch (code) {
    case 8: return 8;
    case 9: return 4;
    case 10: return 2;
    case 11: return 1;
    default: return static_cast<uint32_t>(length);
  }
}

struct Row {
  std::string condition;  // "" always; "NAME=value" WHEN; "~NAME" LIKE
  std::vector<std::string> values;
};

struct Module {
  std::deque<std::string> texts;  // SAP texts the records point to
  std::vector<SapParameterDescription*> parameters;
  std::map<std::string, std::vector<Row>> rows;  // by upper-case parameter name
  int32_t count = 0;
  ~Module() {
    for (SapParameterDescription* parameter : parameters) delete parameter;
  }
  const std::string* text(const std::string& local) {
    texts.push_back(toSap(local));
    return &texts.back();
  }
};

std::string nameOf(const SapFieldDescription& record) { return fromSap(*record.name); }

SapFieldDescription* findField(std::vector<SapFieldDescription>& fields, const std::string& name) {
  for (SapFieldDescription& field : fields) {
    if (upper(nameOf(field)) == upper(name)) return &field;
  }
  return nullptr;
}

void numberNodes(SapFieldDescription& record, uint32_t& next) {
  record.nodeNumber = next++;
  for (SapFieldDescription& field : record.fields) numberNodes(field, next);
}

void fillField(Module& module, SapFieldDescription& record, const std::vector<std::string>& w,
               size_t at) {
  const int32_t code = std::atoi(w[at + 1].c_str());
  const int32_t length = std::atoi(w[at + 3].c_str());
  record.name = module.text(w[at]);
  record.secondText = module.text("");
  record.typeCode = code;
  record.typeName = module.text(w[at + 2]);
  record.length = isTextType(code) ? length * 2 : length;
  record.sapTextLength = record.length;
  record.decimals = std::atoi(w[at + 4].c_str());
}

bool loadModule(const std::string& name, Module& module) {
  const std::string folder = environment("TLVSAP_STANDIN_DIR");
  std::ifstream in(folder + "/" + name + ".fm");
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> w = words(line);
    if (w.empty() || w[0][0] == '#') continue;
    if (w[0] == "PARAM" && w.size() >= 7) {
      auto* parameter = new SapParameterDescription();
      module.parameters.push_back(parameter);
      std::vector<std::string> field{w[1], w[3], w[4], w[5], w[6]};
      fillField(module, *parameter, field, 0);
      parameter->direction = std::atoi(w[2].c_str());
      parameter->optional = w.size() > 7 && w[7] == "OPTIONAL" ? 1 : 0;
      parameter->furtherText = module.text("");
    } else if (w[0] == "FIELD" && w.size() >= 7) {
      std::vector<std::string> path;
      std::stringstream dotted(w[1]);
      std::string part;
      while (std::getline(dotted, part, '.')) path.push_back(part);
      SapFieldDescription* parent = nullptr;
      for (SapParameterDescription* parameter : module.parameters) {
        if (upper(nameOf(*parameter)) == upper(path[0])) parent = parameter;
      }
      for (size_t i = 1; parent != nullptr && i < path.size(); ++i) {
        parent = findField(parent->fields, path[i]);
      }
      if (parent == nullptr) return false;
      parent->fields.emplace_back();
      fillField(module, parent->fields.back(), w, 2);
    } else if (w[0] == "ROW" && w.size() >= 2) {
      Row row;
      std::string rest = line.substr(line.find(w[1]) + w[1].size());
      std::vector<std::string> tail = words(rest);
      size_t skip = 0;
      if (tail.size() >= 2 && tail[0] == "WHEN") {
        row.condition = tail[1];
        skip = 2;
      } else if (tail.size() >= 2 && tail[0] == "LIKE") {
        row.condition = "~" + tail[1];
        skip = 2;
      }
      std::string valuesText;
      std::string::size_type position = 0;
      for (size_t i = 0; i < skip; ++i) {
        position = rest.find(tail[i], position) + tail[i].size();
      }
      valuesText = rest.substr(position);
      const std::string::size_type first = valuesText.find_first_not_of(' ');
      valuesText = first == std::string::npos ? std::string() : valuesText.substr(first);
      row.values = splitBars(valuesText);
      module.rows[upper(w[1])].push_back(row);
    }
  }
  uint32_t next = 1;
  for (SapParameterDescription* parameter : module.parameters) numberNodes(*parameter, next);
  module.count = static_cast<int32_t>(next - 1);
  return true;
}

// Packed decimal of the bytes: digits of the text (its "." dropped, scaled to decimals).
std::string packed(const std::string& text, uint32_t bytes, int32_t decimals) {
  bool negative = false;
  std::string whole;
  std::string fraction;
  bool inFraction = false;
  for (char c : text) {
    if (c == '-') negative = true;
    else if (c == '.') inFraction = true;
    else if (c >= '0' && c <= '9') (inFraction ? fraction : whole) += c;
  }
  fraction.resize(static_cast<size_t>(decimals < 0 ? 0 : decimals), '0');
  std::string digits = whole + fraction;
  const size_t count = bytes * 2 - 1;
  if (digits.size() < count) digits.insert(0, count - digits.size(), '0');
  digits = digits.substr(digits.size() - count);
  std::string out(bytes, '\0');
  for (size_t i = 0; i < count; ++i) {
    const unsigned char nibble = static_cast<unsigned char>(digits[i] - '0');
    out[i / 2] = static_cast<char>(out[i / 2] | (i % 2 == 0 ? nibble << 4 : nibble));
  }
  out[bytes - 1] = static_cast<char>(out[bytes - 1] | (negative ? 0x0D : 0x0C));
  return out;
}

std::string unpacked(const unsigned char* bytes, uint32_t length, int32_t decimals) {
  std::string digits;
  for (uint32_t i = 0; i < length; ++i) {
    digits += static_cast<char>('0' + (bytes[i] >> 4));
    if (i + 1 < length) digits += static_cast<char>('0' + (bytes[i] & 0x0F));
  }
  const bool negative = length > 0 && (bytes[length - 1] & 0x0F) == 0x0D;
  if (decimals > 0 && static_cast<size_t>(decimals) < digits.size()) {
    digits.insert(digits.size() - static_cast<size_t>(decimals), ".");
  }
  const std::string::size_type lead = digits.find_first_not_of('0');
  digits = lead == std::string::npos ? "0" : digits.substr(digits[lead] == '.' ? lead - 1 : lead);
  return negative ? "-" + digits : digits;
}

// The value text of an import as the engine converted it.
std::string decodeValue(const SapFieldDescription& record, const unsigned char* bytes,
                        uint64_t length) {
  const int32_t code = record.typeCode;
  if (isTextType(code)) {
    return rtrim(fromSap(std::string(reinterpret_cast<const char*>(bytes), length)));
  }
  int64_t number = 0;
  switch (code) {
    case 3: return unpacked(bytes, static_cast<uint32_t>(length), record.decimals);
    case 9: { int32_t v; std::memcpy(&v, bytes, 4); number = v; break; }
    case 10: { int16_t v; std::memcpy(&v, bytes, 2); number = v; break; }
    case 11: number = bytes[0]; break;
    case 8: { double v; std::memcpy(&v, bytes, 8); return std::to_string(v); }
    default: {
      std::string hex;
      char digits[3];
      for (uint64_t i = 0; i < length; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        hex += digits;
      }
      return hex;
    }
  }
  return std::to_string(number);
}

// The value of a row text in the type's row form, in width bytes; length tells the bytes used.
std::string encodeValue(const SapFieldDescription& record, const std::string& text,
                        uint32_t width, uint32_t& length) {
  const int32_t code = record.typeCode;
  std::string out;
  length = width;
  if (isTextType(code)) {
    std::string value = code == 7 && text.size() * 2 < width
                            ? std::string(width / 2 - text.size(), '0') + text
                            : text;
    out = toSap(value);
    if (code == 17) length = static_cast<uint32_t>(out.size() < width ? out.size() : width);
    while (out.size() < width) out += std::string("\x20\x00", 2);
  } else if (code == 3) {
    out = packed(text, width, record.decimals);
  } else if (code == 8) {
    const double v = std::atof(text.c_str());
    out.assign(reinterpret_cast<const char*>(&v), 8);
  } else if (code == 9 || code == 10 || code == 11) {
    const int64_t v = std::atoll(text.c_str());
    out.assign(reinterpret_cast<const char*>(&v), width);
  } else {
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
      out += static_cast<char>(std::strtol(text.substr(i, 2).c_str(), nullptr, 16));
    }
    if (code == 18) length = static_cast<uint32_t>(out.size() < width ? out.size() : width);
  }
  out.resize(width, '\0');
  return out;
}

struct Column {
  const SapFieldDescription* record;
  const SapFieldDescription* top;  // the parameter it belongs to
  size_t leaf;                     // its place among the parameter's leaves
  bool inTable;
  uint32_t width;
};

void collectLeaves(const SapFieldDescription& record, std::vector<const SapFieldDescription*>& out) {
  if (record.fields.empty()) {
    out.push_back(&record);
    return;
  }
  for (const SapFieldDescription& field : record.fields) collectLeaves(field, out);
}

class StandInFunction : public SapCLIFunction {
 public:
  SapCLIErrorInformation* setFunctionName(const std::string& name) override {
    name_ = fromSap(name);
    return nullptr;
  }
  SapCLIErrorInformation* getParameterDescriptions(
      const std::vector<SapParameterDescription*>*& parameters, int32_t& count) override {
    if (!loaded_) {
      if (!loadModule(name_, module_)) {
        return failure(2, "function module " + name_ + " not found", "getParameterDescriptions");
      }
      loaded_ = true;
    }
    parameters = &module_.parameters;
    count = module_.count;
    return nullptr;
  }
  SapCLIErrorInformation* defineRowLayout(const std::vector<const SapFieldDescription*>& records,
                                          const SapRowDescription& row) override {
    columns_.clear();
    uint64_t data = 0;
    for (const SapFieldDescription* record : records) {
      const SapFieldDescription* top = topOf(record);
      if (top == nullptr) return failure(2, "unknown record", "defineRowLayout");
      std::vector<const SapFieldDescription*> all;
      collectLeaves(*top, all);
      std::vector<const SapFieldDescription*> leaves;
      collectLeaves(*record, leaves);
      for (const SapFieldDescription* leaf : leaves) {
        size_t index = 0;
        while (all[index] != leaf) ++index;
        const uint32_t width = widthOf(leaf->typeCode, leaf->length);
        columns_.push_back({leaf, top, index, top->typeCode == kTable, width});
        data += width;
      }
    }
    row_ = row;
    uint64_t needed = row.dataOffset + data;
    if (needed > row.rowLength || row.indicatorOffset + 4 * columns_.size() > row.dataOffset) {
      return failure(2, "row layout does not hold the columns", "defineRowLayout");
    }
    return nullptr;
  }
  SapRowDescription describeRow(uint32_t rowLength, uint32_t indicatorOffset,
                                uint32_t dataOffset) override {
    return SapRowDescription{rowLength, indicatorOffset, dataOffset};
  }
  SapCLIErrorInformation* getRowCount(unsigned char& flag, int32_t& count) override {
    flag = 0;
    count = 0;
    return nullptr;
  }
  SapCLIErrorInformation* callFunction(const SapMemoryLocation* values,
                                       const SapImportValueInformation* counts) override {
    imports_.clear();
    given_.clear();
    std::string line = "call " + name_;
    for (const SapParameterDescription* parameter : module_.parameters) {
      if ((parameter->direction & 1) == 0) continue;
      addImports(*parameter, nameOf(*parameter), values, counts, line);
    }
    logLine(line);
    // The rows of this call: one per row of the table among the columns, else one. A table
    // given rows by the caller and without rows of its own answers the rows given.
    const SapFieldDescription* table = nullptr;
    for (const Column& column : columns_) {
      if (column.inTable) table = column.top;
    }
    pending_.clear();
    if (table != nullptr) {
      const std::vector<Row>& own = module_.rows[upper(nameOf(*table))];
      const auto given = given_.find(upper(nameOf(*table)));
      if (own.empty() && given != given_.end()) {
        for (const Row& row : given->second) pending_.push_back(&row);
      }
      for (const Row& row : own) {
        if (matches(row)) pending_.push_back(&row);
      }
    } else {
      pending_.push_back(nullptr);
    }
    next_ = 0;
    return nullptr;
  }
  SapCLIErrorInformation* endOfRows() override {
    pending_.clear();
    return nullptr;
  }
  SapCLIErrorInformation* fetchRows(unsigned char* row, int32_t freeRows,
                                    int32_t& count) override {
    count = 0;
    while (count < freeRows && next_ < pending_.size()) {
      writeRow(row + static_cast<uint64_t>(count) * row_.rowLength, pending_[next_]);
      ++next_;
      ++count;
    }
    return nullptr;
  }
  SapCLIErrorInformation* endCalls() override {
    logLine("end " + name_);
    return nullptr;
  }

 private:
  const SapFieldDescription* topOf(const SapFieldDescription* record) const {
    for (const SapParameterDescription* parameter : module_.parameters) {
      if (contains(*parameter, record)) return parameter;
    }
    return nullptr;
  }
  static bool contains(const SapFieldDescription& node, const SapFieldDescription* record) {
    if (&node == record) return true;
    for (const SapFieldDescription& field : node.fields) {
      if (contains(field, record)) return true;
    }
    return false;
  }
  // The import values of the node and the nodes below it. Several values (the rows of an
  // import table's column) are logged as "PATH=[a,b,...]", kept as "a,b,..." for WHEN, and
  // make the rows of the table, column by column.
  void addImports(const SapFieldDescription& node, const std::string& path,
                  const SapMemoryLocation* values, const SapImportValueInformation* counts,
                  std::string& line, const SapFieldDescription* table = nullptr,
                  size_t* leaf = nullptr) {
    size_t leaves = 0;
    if (node.typeCode == kTable) {
      table = &node;
      leaf = &leaves;
    }
    const SapMemoryLocation& location = values[node.nodeNumber];
    const SapImportValueInformation& count = counts[node.nodeNumber];
    if (location.start != nullptr && count.valueCount == 0) {
      const std::string value = decodeValue(node, location.start, location.length);
      imports_[upper(path)] = value;
      line += " " + path + "=" + value;
    } else if (location.start != nullptr) {
      std::vector<std::string> texts;
      for (uint32_t j = 0; j < count.valueCount; ++j) {
        uint64_t start = 0;
        uint64_t end = 0;
        if (count.fixedLength != 0) {
          start = static_cast<uint64_t>(count.convertedLength) * j;
          end = start + count.convertedLength;
        } else {
          start = count.startOffsets[j];
          end = j + 1 < count.valueCount ? count.startOffsets[j + 1] : location.length;
        }
        if (end > location.length || start > end) {
          texts.push_back("?");
          continue;
        }
        texts.push_back(decodeValue(node, location.start + start, end - start));
      }
      std::string joinedTexts;
      for (size_t j = 0; j < texts.size(); ++j) {
        // By place, not by what was joined so far: an empty first row keeps its comma.
        joinedTexts += (j == 0 ? "" : ",") + texts[j];
      }
      imports_[upper(path)] = joinedTexts;
      line += " " + path + "=[" + joinedTexts + "]";
      if (table != nullptr && leaf != nullptr) {
        std::vector<Row>& rows = given_[upper(nameOf(*table))];
        if (rows.size() < texts.size()) rows.resize(texts.size());
        for (size_t j = 0; j < texts.size(); ++j) {
          if (rows[j].values.size() <= *leaf) rows[j].values.resize(*leaf + 1);
          rows[j].values[*leaf] = texts[j];
        }
      }
    }
    if (node.fields.empty() && leaf != nullptr) ++*leaf;
    for (const SapFieldDescription& field : node.fields) {
      addImports(field, path + "." + nameOf(field), values, counts, line, table, leaf);
    }
  }
  bool matches(const Row& row) {
    if (row.condition.empty()) return true;
    if (row.condition[0] == '~') {
      const std::string pattern = imports_[upper(row.condition.substr(1))];
      return !row.values.empty() && fnmatch(pattern.c_str(), row.values[0].c_str(), 0) == 0;
    }
    const std::string::size_type equals = row.condition.find('=');
    return imports_[upper(row.condition.substr(0, equals))] == row.condition.substr(equals + 1);
  }
  const Row* valueRow(const SapFieldDescription* top) {
    for (const Row& row : module_.rows[upper(nameOf(*top))]) {
      if (matches(row)) return &row;
    }
    return nullptr;
  }
  void writeRow(unsigned char* row, const Row* tableRow) {
    uint32_t data = row_.dataOffset;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const Column& column = columns_[i];
      const Row* source = column.inTable ? tableRow : valueRow(column.top);
      std::string text;
      if (source != nullptr && column.leaf < source->values.size()) {
        text = source->values[column.leaf];
      }
      uint32_t length = 0;
      const std::string bytes = encodeValue(*column.record, text, column.width, length);
      std::memcpy(row + data, bytes.data(), column.width);
      const int32_t slot = static_cast<int32_t>(length);
      std::memcpy(row + row_.indicatorOffset + 4 * i, &slot, 4);
      data += column.width;
    }
  }

  std::string name_;
  bool loaded_ = false;
  Module module_;
  std::vector<Column> columns_;
  SapRowDescription row_;
  std::map<std::string, std::string> imports_;
  std::map<std::string, std::vector<Row>> given_;  // rows given to import tables, by name
  std::vector<const Row*> pending_;
  size_t next_ = 0;
};

class StandInConnection : public SapCLIConnection {
 public:
  ~StandInConnection() override {
    if (connected_) logLine("logoff " + system_);
  }
  SapCLIErrorInformation* open() override { return nullptr; }
  SapCLIErrorInformation* connect(const std::string& system, const std::string& client,
                                  const std::string& user,
                                  const std::string& password) override {
    system_ = fromSap(system);
    const std::string clientText = fromSap(client);
    const std::string userText = fromSap(user);
    logLine("logon " + system_ + " " + clientText + " " + userText);
    std::ifstream in(environment("TLVSAP_STANDIN_DIR") + "/users");
    std::string line;
    bool systemKnown = false;
    while (std::getline(in, line)) {
      std::vector<std::string> w = words(line);
      if (w.size() < 4 || upper(w[0]) != upper(system_)) continue;
      systemKnown = true;
      if (w[1] == clientText && w[2] == userText && w[3] == fromSap(password)) {
        connected_ = true;
        return nullptr;
      }
    }
    if (!systemKnown) return failure(1, "partner " + system_ + " not reached", "connect");
    return failure(2, "Name or password is incorrect (repeat logon)", "connect");
  }
  SapCLIErrorInformation* disconnect() override {
    if (connected_) logLine("logoff " + system_);
    connected_ = false;
    return nullptr;
  }
  SapCLIFunction* createFunctionObject(bool) override { return new StandInFunction(); }

 private:
  std::string system_;
  bool connected_ = false;
};

class StandInEnvironment : public SapCLIEnvironment {
 public:
  void startEnvironment() override { started_ = true; }
  int32_t getTextEncoding() override { return kUtf16LE; }
  bool isEnvironmentReady() override { return started_; }
  SapCLIErrorInformation* setConfigurationDirectory(const std::string& directory) override {
    logLine("configuration " + fromSap(directory));
    return nullptr;
  }
  void getConfigurationFileName(std::string& name) override { name = toSap("sapnwrfc.ini"); }
  SapCLIConnection* createConnectionObject() override { return new StandInConnection(); }

 private:
  bool started_ = false;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* getSapCLIEnvironment() {
  return static_cast<SapCLIEnvironment*>(new StandInEnvironment());
}

extern "C" __attribute__((visibility("default"))) void deleteSapCLIEnvironment(void* environment) {
  delete static_cast<SapCLIEnvironment*>(environment);
}
