// Mapped layouts end to end through the command program: source fields mapped onto the fields
// of an existing record layout are written in its bytes, converted to its types and lengths
// (checked against python3), and the faults of mappings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

class MappedLayoutFiles : public TalvaneDirectoryTest {
 protected:
  static std::string task(const std::string& layout, const std::string& mappings) {
    return "/INFILE in.txt STREAM LF\n/FIELDS a 1 CHARACTER 8, n 10 EN 4, b 15 CHARACTER 3\n" +
           layout + "\n/COPY\n/OUTFILE o STREAM LF\n/REFORMAT LAYOUT tgt " + mappings + "\n";
  }
};

TEST_F(MappedLayoutFiles, MappedFieldsAreWrittenInTheTargetsBytes) {
  // Lines of an 8-letter word, a blank, a number of at most four characters right-aligned in
  // 4 bytes, a blank and a 3-letter word.
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c \"import random\nrandom.seed(3)\n"
                  "L='abcdefghijklmnopqrstuvwxyz'\n"
                  "w=lambda k: ''.join(random.choice(L) for _ in range(k))\n"
                  "with open('in.txt','w') as f, open('oracle','w') as g:\n"
                  "  for i in range(2000):\n"
                  "    a, n, b = w(8), random.randint(-999, 9999), w(3)\n"
                  "    f.write(a + ' ' + str(n).rjust(4) + ' ' + b + '\\\\n')\n"
                  "    g.write(a[:5] + str(n).rjust(6) + b + '\\\\n')\""),
            0);
  std::string log;
  ASSERT_EQ(run(task("/RECORDLAYOUT tgt { x 5, y 6 EN, z 3 }",
                     "MAPPINGS tgt.x EQ a, tgt.y EQ n, tgt.z EQ b"),
                &log),
            0)
      << log;
  EXPECT_TRUE(readFile(dir_ + "/o") == readFile(dir_ + "/oracle")) << readFile(dir_ + "/o");
}

TEST_F(MappedLayoutFiles, UnmappedFieldsAreNullWhenTheyMayBeAndFaultsStopTheTask) {
  writeFile(dir_ + "/in.txt", "abcdefgh  123 xyz\nABCDEFGH  -45 XYZ\n");
  struct Case {
    const char* layout;
    const char* mappings;
    int status;  // warnings of the options leave the run's status at 0
    std::vector<std::string> messages;  // in the order of the log
    const char* written;                // null: no output
  };
  const char* plain = "/RECORDLAYOUT tgt { x 5, y 6 EN, z 3 }";
  const Case cases[] = {
      {plain, "MAPPINGS tgt.x EQ a, tgt.y EQ n, tgt.x EQ b", 2,
       {"(RMAPMULT) target field \"tgt.x\" has already been mapped"}, nullptr},
      {plain, "MAPPINGS tgt.x EQ a, tgt.y EQ n", 2,
       {"(RMAPMISS) reformat has no mapping specified for the target field \"z\""}, nullptr},
      {"/RECORDLAYOUT tgt { x 5, y 6 EN, z 3 NULLIFEMPTY }", "MAPPINGS tgt.x EQ a, tgt.y EQ n",
       0, {"(RMAPNULL) reformat has no mapping specified for the target field \"z\", NULL will"},
       "abcde   123   \nABCDE   -45   \n"},
      {plain, "MAPPINGS tgt.x EQ a, tgt.q EQ b, tgt.y EQ n, tgt.z EQ b", 0,
       {"(RMAPIGNR) unable to locate target field \"tgt.q\"",
        "(FLND) the referenced field \"tgt.q\" is not defined"},
       "abcde   123xyz\nABCDE   -45XYZ\n"},
      {"/RECORDLAYOUT src { skip 14, e 3 NULLIFEMPTY }\n/RECORDLAYOUT tgt { x 5, y 6 EN, z 3 }",
       "MAPPINGS tgt.x EQ a, tgt.y EQ n, tgt.z EQ src.e", 0,
       {"(RMAPNLST) nullable field \"src.e\" is mapped to non-nullable field \"tgt.z\""},
       "abcde   123xyz\nABCDE   -45XYZ\n"},
      {plain, "COMPRESSED MAPPINGS tgt.x EQ a, tgt.y EQ n, tgt.z EQ b", 2,
       {"(CMPRSNVL) compression cannot be specified for positional layout \"tgt\""}, nullptr},
      {"/RECORDLAYOUT tgt { x 5, g { y 6 EN, z 3 } }", "MAPPINGS tgt.x EQ a, tgt.g EQ n", 2,
       {"(RMAPCMFL) cannot map to composite target field \"tgt.g\""}, nullptr},
      // The target must be a record layout, named once.
      {"/RECORDLAYOUT other { x 5 }", "MAPPINGS tgt.x EQ a", 2,
       {"(FLND) the referenced field \"tgt\" is not defined"}, nullptr},
      {"/RECORDLAYOUT other { tgt 5 }", "MAPPINGS tgt.x EQ a", 2,
       {"(FLND) the referenced field \"tgt\" is not defined"}, nullptr},
      {"/FIELDS tgt 1 CHARACTER 5", "MAPPINGS tgt.x EQ a", 2,
       {"(FLND) the referenced field \"tgt\" is not defined"}, nullptr},
      {"/RECORDLAYOUT tgt { x 5 }\n/RECORDLAYOUT tgt { x 5 }", "MAPPINGS tgt.x EQ a", 2,
       {"(DUPNM) field \"tgt\" has been defined more than once"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.messages.front());
    shell("rm -f '" + dir_ + "/o'");
    std::string log;
    EXPECT_EQ(run(task(c.layout, c.mappings), &log), c.status) << log;
    size_t at = 0;
    for (const std::string& message : c.messages) {
      at = log.find(message, at);
      ASSERT_NE(at, std::string::npos) << message << "\n" << log;
    }
    if (c.written != nullptr) {
      EXPECT_EQ(readFile(dir_ + "/o"), c.written);
    } else {
      EXPECT_FALSE(exists(dir_ + "/o"));
    }
  }
}

}  // namespace TALVANE_UNITY_ID
