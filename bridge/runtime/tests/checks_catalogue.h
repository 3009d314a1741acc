// The catalogue fixture of the request-check tests: starts the catalogue from tests/data/checks.cat
// (texts that show their inserts between brackets) with every line collected in the return buffer
// only, and reads back the lines printed since the last read.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/runtime/qrnmsg.h"

namespace checks_test {
class CatalogueTest : public testing::Test {
 protected:
  void SetUp() override {
    msg_term();
    dir_ = testing::TempDir() + "/checks." + std::to_string(::getpid());
    std::filesystem::create_directories(dir_);
    std::string catalogue = std::string(TALVANE_TEST_DATA) + "/checks.cat";
    ASSERT_EQ(msg_init(catalogue.c_str(), (dir_ + "/m.log").c_str(), "MODULE=tlvtest STDERR_MSGCLASS="), 0);
    ASSERT_EQ(msg_buffer_init(), 0);
    msg_buffer_reset();
  }
  void TearDown() override {
    vhdebug = 0;
    msg_buffer_term();
    msg_term();
    msg_setopt("STDERR_MSGCLASS=* BUFFER_MSGCLASS=");
    std::filesystem::remove_all(dir_);
  }
  // The text printed since the last read, whole.
  std::string printed() {
    const char* text = nullptr;
    int length = 0;
    msg_buffer_getinfo(&text, &length);
    std::string out(text ? text : "", static_cast<size_t>(text ? length : 0));
    msg_buffer_reset();
    return out;
  }
  // The lines printed since the last read, each from its module id on: "GEN2122E [x]".
  std::vector<std::string> lines() {
    std::istringstream in(printed());
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
      size_t at = line.find(" QRN");
      if (at != std::string::npos) out.push_back(line.substr(at + 4));
    }
    return out;
  }
  std::string dir_;
};
}  // namespace checks_test
