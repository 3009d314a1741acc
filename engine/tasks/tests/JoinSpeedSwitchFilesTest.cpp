// TLV_HIGH_SPEED_JOIN through the command program: which ways a join may take, seen in the
// order of its output. The hash join writes its records in the order of the big side's input, as
// awk's hash join does; the merge join writes them in key order.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// Left "key|payload" records in shuffled order, unique keys; right records with unique keys,
// every third left key missing among them and right keys of their own, fewer than the left's:
// the right side is the small one.
const char* const kGenerator = R"(
import random
random.seed(62)
left = list(range(0, 30000))
random.shuffle(left)
right = [k for k in range(0, 40000) if k % 3 != 0]
random.shuffle(right)
with open('l.txt', 'w') as f:
    for k in left:
        f.write('%010d|L%019d\n' % (k * 7, random.randrange(10 ** 18)))
with open('r.txt', 'w') as f:
    for k in right:
        f.write('%010d|R%019d\n' % (k * 7, random.randrange(10 ** 18)))
)";

class JoinSpeedSwitch : public TalvaneDirectoryTest {};

TEST_F(JoinSpeedSwitch, OnlyTheSettingsThatAllowTheHashJoinWriteInTheBigSidesOrder) {
  writeFile(dir_ + "/gen.py", kGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py && "
                  "awk -F'|' 'NR==FNR{r[$1]=substr($0,11);next} ($1 in r){print $0 r[$1]}' "
                  "r.txt l.txt > input_order.want && "
                  "LC_ALL=C sort -t'|' -k1,1 input_order.want > key_order.want"),
            0);
  const std::string inputOrder = readFile(dir_ + "/input_order.want");
  const std::string keyOrder = readFile(dir_ + "/key_order.want");
  ASSERT_NE(inputOrder, keyOrder);
  struct Case {
    const char* setting;  // TLV_HIGH_SPEED_JOIN, or none
    bool notSorted;       // /NOTSORTEDOUTPUT
    bool inputOrder;      // the hash join ran
  };
  const Case cases[] = {
      {nullptr, true, true}, {"1", true, true},   {"3", true, true},   {"2", true, false},
      {"7", true, false},    {"0", true, false},  {nullptr, false, false}, {"3", false, false},
  };
  const std::string task =
      "/INFILE l.txt STREAM LF\n/FIELDS lk 1 CHARACTER 10, whole 1 CHARACTER 31\n/JOINKEYS lk\n"
      "/INFILE r.txt STREAM LF\n/FIELDS rk 1 CHARACTER 10, rest 11 CHARACTER 21\n/JOINKEYS rk\n";
  for (const Case& c : cases) {
    const std::string environment =
        (c.setting != nullptr ? std::string("TLV_HIGH_SPEED_JOIN=") + c.setting
                              : std::string("env -u TLV_HIGH_SPEED_JOIN"));
    SCOPED_TRACE(environment + (c.notSorted ? " /NOTSORTEDOUTPUT" : ""));
    std::string log;
    ASSERT_EQ(run(task + (c.notSorted ? "/NOTSORTEDOUTPUT\n" : "") +
                      "/OUTFILE out.txt STREAM LF OVERWRITE\n"
                      "/REFORMAT LEFTSIDE:whole, RIGHTSIDE:rest\n",
                  &log, environment),
              0)
        << log;
    const std::string got = readFile(dir_ + "/out.txt");
    EXPECT_TRUE(got == (c.inputOrder ? inputOrder : keyOrder))
        << "not in " << (c.inputOrder ? "the left input's" : "key") << " order (" << got.size()
        << " bytes, awk " << inputOrder.size() << ")";
  }
}

}  // namespace TALVANE_UNITY_ID
