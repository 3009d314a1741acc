// Key=value file reader; see ConfigurationFileReader.h.
#include "common/Generic/Utilities/ConfigurationFileReader.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"

namespace {
constexpr size_t kLineLimit = 1024;  // bytes of a line with its terminator
}

ConfigurationFileReader::ConfigurationFileReader(const std::string& fileName)
    : fileName_(fileName) {}

bool ConfigurationFileReader::open() {
  if (fileName_.empty()) reportInternalError(__FILE__, __LINE__);
  stream_ = std::make_unique<std::ifstream>(fileName_, std::ios::binary);
  if (!stream_->is_open()) {
    stream_.reset();
    return false;
  }
  return true;
}

bool ConfigurationFileReader::readEntry(std::string& key, std::string& value) {
  if (stream_ == nullptr) reportInternalError(__FILE__, __LINE__);
  char line[kLineLimit];
  for (;;) {
    stream_->getline(line, kLineLimit);
    // A line that did not fit sets failbit with no end of file: it ends the reading.
    if (stream_->fail() && !(stream_->eof() && stream_->gcount() > 0)) return false;
    std::string text(line);
    size_t equals = text.find('=');
    if (equals != std::string::npos) {
      key = StringHelper::trimBlanks(text.substr(0, equals));
      value = StringHelper::trimBlanks(text.substr(equals + 1));
      return true;
    }
    if (stream_->eof()) return false;
  }
}

void ConfigurationFileReader::close() {
  if (stream_ == nullptr) reportInternalError(__FILE__, __LINE__);
  stream_->close();
}

bool ConfigurationFileReader::hasEntry(const std::string& key, const std::string& value) {
  if (!open()) return false;
  std::string k, v;
  bool found = false;
  while (readEntry(k, v)) {
    if (found) break;  // one more entry is read after the match
    found = StringHelper::compareIgnoringCase(k, key) == 0 &&
            StringHelper::compareIgnoringCase(v, value) == 0;
  }
  close();
  return found;
}
