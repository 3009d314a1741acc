// The command line as the task runner reads it.
#include "engine/sort/vhgoapl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "talvane/vhutil.h"

namespace {

class CommandText : public InvocationTest {};

TEST_F(CommandText, TheArgumentsAfterTheProgramEachEndInOneBlank) {
  struct Case {
    std::vector<std::string> arguments;
    std::string text;
  };
  const Case cases[] = {
      {{"talvane"}, ""},
      {{"talvane", "/INFILE", "a b.dat", "80"}, "/INFILE a b.dat 80 "},
      {{"talvane", ""}, " "},
  };
  for (const auto& c : cases) {
    // The pointers handed over must be writable char*, so they point into this copy, which has to
    // outlive both calls below; the closing null mirrors argv[argc] and is not counted in the size
    // passed on.
    std::vector<std::string> copies = c.arguments;
    std::vector<char*> vector;
    for (auto& a : copies) vector.push_back(a.data());
    vector.push_back(nullptr);
    vhclargi(static_cast<int>(copies.size()), vector.data());
    char* text = nullptr;
    int length = -1;
    vhgoapl_command_text(&text, &length);
    EXPECT_EQ(std::string(text, length), c.text);
    // The length leaves out the terminator: one empty argument gives length 1, the program name
    // alone 0.
    EXPECT_EQ(text[length], '\0');
  }
}

}  // namespace
