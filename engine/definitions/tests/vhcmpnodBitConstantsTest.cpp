// Conditions over bit fields against bit constants, and a one-bit field alone, run end to end
// through the command program against the same predicates computed here bit by bit.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace {

class BitConstantConditions : public TalvaneDirectoryTest {
 protected:
  // The line numbers of the records the condition includes, in input order.
  std::string included(const std::string& condition) {
    const std::string task =
        "/INFILE in.dat FIXED 7\n/FIELDS f 1 b3 4 BITS, t 1 b7 1 BITS, s 1 b8 1 BITS, n 2 CHARACTER 6\n/CONDITION w " +
        condition + "\n/KEYS n\n/INCLUDE w\n/OUTFILE out.dat FIXED 7\n";
    writeFile(dir_ + "/job.task", task);
    shell("rm -f '" + dir_ + "/out.dat'");
    EXPECT_EQ(shell("cd '" + dir_ + "' && '" + program_ + "' < job.task > job.log 2>&1"), 0)
        << task << readFile(dir_ + "/job.log");
    const std::string output = readFile(dir_ + "/out.dat");
    std::string numbers;
    for (size_t at = 0; at + 7 <= output.size(); at += 7) numbers += output.substr(at + 1, 6) + " ";
    return numbers;
  }
};

// The four bits of f (from the third bit of the byte), the bit of s (the last) and the bit of t
// (the one before), as a text of "0" and "1".
std::string bitsOf(unsigned char byte) {
  std::string bits;
  for (int i = 2; i < 6; ++i) bits += ((byte >> (7 - i)) & 1) != 0 ? '1' : '0';
  return bits + ((byte & 1) != 0 ? '1' : '0') + ((byte & 2) != 0 ? '1' : '0');
}

TEST_F(BitConstantConditions, BitFieldsCompareWithConstantsAndAOneBitFieldStandsAlone) {
  std::mt19937 rng(5);
  std::vector<unsigned char> bytes;
  std::string data;
  for (int i = 0; i < 256; ++i) {
    bytes.push_back(static_cast<unsigned char>(rng()));
    char number[16];
    std::snprintf(number, sizeof number, "%06d", i);
    data += static_cast<char>(bytes.back());
    data += number;
  }
  writeFile(dir_ + "/in.dat", data);
  struct Case {
    const char* condition;
    std::function<bool(const std::string&)> holds;  // over f's four bits, s's and t's bit
  };
  const std::vector<Case> cases = {
      // A one-bit field alone holds when its bit is set.
      {"s", [](const std::string& b) { return b[4] == '1'; }},
      // One-bit fields that do not start their byte compare as the bits they hold.
      {"s EQ t", [](const std::string& b) { return b[4] == b[5]; }},
      {"t GT s", [](const std::string& b) { return b[5] > b[4]; }},
      {"f EQ B\"0101\"", [](const std::string& b) { return b.substr(0, 4) == "0101"; }},
      // A shorter constant is filled with zero bits.
      {"f GT B\"01\"", [](const std::string& b) { return b.substr(0, 4) > "0100"; }},
      {"f LE B\"1\"", [](const std::string& b) { return b.substr(0, 4) <= "1000"; }},
      {"f NE 2 B\"01\"", [](const std::string& b) { return b.substr(0, 4) != "0101"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    std::string want;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (!c.holds(bitsOf(bytes[i]))) continue;
      char number[16];
      std::snprintf(number, sizeof number, "%06zu ", i);
      want += number;
    }
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(included(c.condition), want);
  }
}

}  // namespace
