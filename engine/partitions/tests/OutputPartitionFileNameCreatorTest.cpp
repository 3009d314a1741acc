// Partition file names made from key values: invalid pieces in hexadecimal, repeated names
// numbered on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/partitions/OutputPartitionFileNameCreator.h"

namespace TALVANE_UNITY_ID {

TEST(OutputPartitionFileNameCreator, NamesFromValues) {
  struct Step {
    std::vector<std::string> parts;
    int32_t counter;
    std::string name;
    int32_t counterAfter;
  };
  const Step steps[] = {
      {{"A/B"}, 0, "out_X412F42.dat", 0},
      {{"AB"}, 0, "out_AB.dat", 0},
      // The same values again: the next free counter.
      {{"AB"}, 0, "out_AB_1.dat", 1},
      {{"AB"}, 0, "out_AB_2.dat", 2},
      // A follow-on file of a key group continues the numbering it is given.
      {{"C"}, 1, "out_C_1.dat", 1},
      // A null value is an empty part: two separators in a row.
      {{"D", "", "E"}, 0, "out_D__E.dat", 0},
  };
  OutputPartitionFileNameCreator creator(false);
  for (const Step& s : steps) {
    int32_t counter = s.counter;
    EXPECT_EQ(creator.makeName("out", ".dat", s.parts, &counter, "_"), s.name);
    EXPECT_EQ(counter, s.counterAfter) << s.name;
  }
}

}  // namespace TALVANE_UNITY_ID
