// XML sources end to end through the command program: the records a source delivers to a target
// that takes them as they are (no reformat). A line-feed stream and a fixed file hold the values
// at their places (texts of 256 bytes filled with blanks, numbers of 32 right-aligned), never a
// record's inner form: its binary words may hold a line feed and split a line. python3's
// xml.etree reads the same document for the expected records.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

class XmlSourceFiles : public TalvaneDirectoryTest {
 protected:
  // orders.xml over orders.xsd: ids of one to three digits, customers of 1 to 40 characters
  // with escaped markup, amounts with two decimals or none; want.lf and want.fix hold the
  // records xml.etree reads, as lines and as fixed records. Short values put small numbers,
  // 10 (a line feed) among them, into any table of value offsets a record could carry.
  void generate(int count) {
    writeFile(dir_ + "/orders.xsd",
              "<?xml version=\"1.0\"?>\n"
              "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
              "<xs:element name=\"orders\"><xs:complexType><xs:sequence>\n"
              "<xs:element name=\"order\" minOccurs=\"0\" maxOccurs=\"unbounded\">\n"
              "<xs:complexType><xs:sequence>\n"
              "<xs:element name=\"customer\" type=\"xs:string\"/>\n"
              "<xs:element name=\"amount\" type=\"xs:decimal\" minOccurs=\"0\"/>\n"
              "</xs:sequence>\n"
              "<xs:attribute name=\"id\" type=\"xs:string\" use=\"required\"/>\n"
              "</xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element>\n"
              "</xs:schema>\n");
    writeFile(dir_ + "/make.py",
              "import random, sys\n"
              "import xml.etree.ElementTree as E\n"
              "random.seed(62)\n"
              "out = ['<?xml version=\"1.0\"?>\\n<orders xmlns:xsi=\"http://www.w3.org/2001/'\n"
              "       'XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"orders.xsd\">\\n']\n"
              "for i in range(int(sys.argv[1])):\n"
              "    c = ''.join(random.choice('ab<&> z') for _ in range(random.randint(1, 40)))\n"
              "    c = c.replace('&', '&amp;').replace('<', '&lt;')\n"
              "    a = random.choice(['', '<amount>%d.%02d</amount>' % (random.randrange(9999),\n"
              "                                                       random.randrange(100))])\n"
              "    out.append('<order id=\"%d\"><customer>%s</customer>%s</order>\\n'\n"
              "               % (random.randrange(1000), c, a))\n"
              "out.append('</orders>\\n')\n"
              "open('orders.xml', 'w').write(''.join(out))\n"
              "rows = [o.get('id').ljust(256) + o.findtext('customer').ljust(256)\n"
              "        + (o.findtext('amount') or '0').rjust(32)\n"
              "        for o in E.parse('orders.xml').getroot()]\n"
              "open('want.lf', 'w').write(''.join(r + '\\n' for r in rows))\n"
              "open('want.fix', 'w').write(''.join(rows))\n");
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 make.py " + std::to_string(count)), 0);
    ASSERT_EQ(shell("cd '" + dir_ + "' && xmllint --noout --schema orders.xsd orders.xml 2>&1 |"
                    " grep -qx 'orders.xml validates'"),
              0);
  }
};

TEST_F(XmlSourceFiles, ACopyWithoutReformatHoldsTheValuesAtTheirPlacesInTextAndFixedTargets) {
  generate(3000);
  struct Case {
    const char* name;
    const char* target;
    const char* expected;
  };
  const Case cases[] = {
      {"a line-feed stream", "STREAM LF", "want.lf"},
      {"a fixed file of the records' length", "544 FIXED", "want.fix"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shell("rm -f '" + dir_ + "/out'");
    std::string log;
    EXPECT_EQ(run("/COPY\n/INFILE orders.xml XML\n/OUTFILE out OVERWRITE " +
                      std::string(c.target) + "\n/END\n",
                  &log),
              0)
        << log;
    const std::string got = readFile(dir_ + "/out");
    const std::string want = readFile(dir_ + "/" + c.expected);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << got.substr(0, 600);
  }
}

}  // namespace TALVANE_UNITY_ID
