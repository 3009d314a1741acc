// A fixture for engine-file tests: one invocation and a fresh directory under /tmp, removed with
// all it holds afterwards; helpers to make files and to read them back.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfiledef.h"

class EngineFileTest : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    char pattern[] = "/tmp/enginefileXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    InvocationTest::TearDown();
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  static void writeFile(const std::string& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
  }

  static std::string readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  static bool exists(const std::string& file) { return access(file.c_str(), F_OK) == 0; }

  // A completed definition of a named file (the name is kept by the definition).
  FileDefinition* definitionOf(const std::string& file) {
    int32_t isDirectory = 0;
    void* made = nullptr;
    vhfiledef_build(0, file.data(), static_cast<int32_t>(file.size()), file.data(),
                    static_cast<int32_t>(file.size()), -1, nullptr, &isDirectory, &made);
    return static_cast<FileDefinition*>(made);
  }

  std::string dir_;
};
