// The records of an XML source in both forms: a document python3 generates (texts with markup
// and two-byte characters, empty and blank-only texts, texts of up to 240 bytes, nil and absent
// nillable elements, absent numbers, hexBinary values) is extracted once into fixed records and
// once into records of varying length. Every value read through each descriptor's read plan
// lies where the descriptor's places say, the varying values are what xml.etree reads (a null
// indicator is the byte 1 or 0), and the fixed records hold the same values at their places.
// A text of the offset table read from a varying record as the engine holds it (without its
// length word) is the fixed record's text, whole records and cut ones alike.
#include "common/XML/XmlSourceRecordDescriptor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/ValueDescriptor.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/ValueHandling/ValueArchitecture.h"
#include "common/XML/Element.h"
#include "common/XML/ExtractRecordBuffer.h"
#include "common/XML/XMLDocument.h"
#include "common/XML/XMLDocumentField.h"
#include "common/XML/XMLDocumentLayout.h"
#include "common/XML/tests/ExtractorTestSupport.h"
#include "common/XML/tests/XmlTestSupport.h"

namespace TALVANE_UNITY_ID {

struct Bytes {
  std::string bytes;
  size_t at = 0;
  XMLDocument* document = nullptr;
  static int read(void* context, char* buffer, int length) {
    auto* source = static_cast<Bytes*>(context);
    if (source->at == 0) {
      source->document->detectEncoding(source->bytes.data(),
                                       static_cast<int>(source->bytes.size()));
    }
    const size_t n = std::min(static_cast<size_t>(length), source->bytes.size() - source->at);
    std::memcpy(buffer, source->bytes.data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
  }
};

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string unhex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

void includeEveryLeaf(XMLDocumentField* field) {
  if (!field->hasChildren()) {
    field->include(true);
    field->createValueFormat(kEncodingUtf8);
    return;
  }
  for (int i = 0; i < field->getChildCount(); ++i) includeEveryLeaf(field->getChild(i));
}

// Called with each record extracted, whole, and the descriptor that laid it out.
using EachRecord =
    std::function<void(const XmlSourceRecordDescriptor&, const unsigned char*, uint32_t)>;

// The records of the document in the form: each record's values in the descriptor's order.
std::vector<std::vector<std::string>> extract(const std::string& text, XmlRecordForm form,
                                              std::vector<XmlSourceRecordDescriptor::Place>*
                                                  places,
                                              const EachRecord& each = nullptr) {
  std::vector<std::vector<std::string>> records;
  xmltest::Environment environment(true);
  XMLDocumentImp document(&environment);
  Bytes source{text, 0, &document};
  xmltest::KeepingNotifier notifier;
  EXPECT_TRUE(document.openForReading(&Bytes::read, &source, "orders.xml", &notifier, true));
  std::vector<XMLDocumentLayout*> layouts = document.getLayouts(&notifier);
  EXPECT_FALSE(layouts.empty());
  if (layouts.empty()) return records;
  std::unique_ptr<XMLDocumentLayout> layout(layouts[0]);
  for (size_t i = 1; i < layouts.size(); ++i) delete layouts[i];
  auto* imp = dynamic_cast<XMLDocumentLayoutImp*>(layout.get());
  includeEveryLeaf(imp);
  imp->getElementTree()->refreshSelection();
  XmlSourceRecordDescriptor made(imp, kEncodingUtf8, form);
  std::unique_ptr<SetOfValuesRecordDescriptor> descriptor(made.takeDescriptor());
  *places = made.places();
  document.closeReader();
  source.at = 0;
  document.prepareExtraction(descriptor.get(), layout.get(), true);
  const SetOfValuesReadPlan& plan = descriptor->getReadPlan();
  std::vector<unsigned char> area(1 << 16);
  std::vector<ValueSlice> values(plan.valueCount());
  std::vector<int> answers(plan.valueCount());
  for (;;) {
    ExtractOutputBuffer out{area.data(), area.size(), 0};
    const int used = document.extractRecord(&out, &notifier);
    if (used <= 0) break;
    for (int at = 0; at < used;) {
      const unsigned char* r = area.data() + at;
      uint32_t size = made.maximumLength();
      if (form == XmlRecordForm::kVarying) size = readLengthWord(r) + 2;
      EXPECT_GE(size, made.minimumLength());
      EXPECT_LE(size, made.maximumLength());
      plan.read(r, size, values.data(), answers.data());
      std::vector<std::string> record;
      for (const ValueSlice& v : values) {
        record.emplace_back(reinterpret_cast<const char*>(v.data), v.length);
      }
      // Each place says where the plan found the value.
      size_t k = 0;
      for (const XmlSourceRecordDescriptor::Place& place : *places) {
        if (place.indicatorOffset >= 0) {
          EXPECT_EQ(values[k].data, r + place.indicatorOffset);
          ++k;
        }
        if (place.offset >= 0) {
          EXPECT_EQ(values[k].data, r + place.offset);
        } else if (values[k].length != 0) {
          // (An empty value may be answered at the record's start.)
          uint16_t entry = 0;
          std::memcpy(&entry, r + place.tableEntry, sizeof entry);
          EXPECT_EQ(values[k].data, r + entry);
          if (place.nextTableEntry >= 0) {
            std::memcpy(&entry, r + place.nextTableEntry, sizeof entry);
            EXPECT_EQ(values[k].data + values[k].length, r + entry);
          } else {
            EXPECT_EQ(values[k].data + values[k].length, r + size);
          }
        }
        ++k;
      }
      records.push_back(record);
      if (each) each(made, r, size);
      at += static_cast<int>(size);
    }
  }
  EXPECT_TRUE(notifier.messages.empty());
  return records;
}

// Writes the generated document (and beside it what xml.etree reads of each order, as hex
// texts) and answers its path. The files are named after the process: the shards of this
// program run side by side in one folder, and two cases that write them meet there.
std::string generatedDocument() {
  const std::string forms = "forms-" + std::to_string(::getpid());
  const std::string schema = xmltest::writeTestFile(
      forms + ".xsd",
      "<?xml version='1.0'?>\n<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n"
      "<xs:element name='orders'><xs:complexType><xs:sequence>\n"
      "<xs:element name='order' minOccurs='0' maxOccurs='unbounded'><xs:complexType>\n"
      "<xs:sequence><xs:element name='customer' type='xs:string'/>\n"
      "<xs:element name='note' type='xs:string' nillable='true' minOccurs='0'/>\n"
      "<xs:element name='amount' type='xs:decimal' minOccurs='0'/>\n"
      "<xs:element name='data' type='xs:hexBinary' minOccurs='0'/></xs:sequence>\n"
      "<xs:attribute name='id' type='xs:string' use='required'/>\n"
      "</xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element>\n"
      "</xs:schema>\n");
  const std::string make = xmltest::writeTestFile(
      forms + ".py",
      "import random, sys\n"
      "import xml.etree.ElementTree as E\n"
      "from xml.sax.saxutils import escape\n"
      "random.seed(62)\n"
      "schema, path = sys.argv[1], sys.argv[2]\n"
      "def text():\n"
      "    k = random.choice([0, 0, 1, 3, 40, 120])\n"
      "    return ''.join(random.choice('a\\u00e9<&> z') for _ in range(k))\n"
      "out = ['<?xml version=\"1.0\" encoding=\"UTF-8\"?>\\n<orders '\n"
      "       'xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" '\n"
      "       'xsi:noNamespaceSchemaLocation=\"%s\">\\n' % schema]\n"
      "for i in range(400):\n"
      "    c = text()\n"
      "    c = random.choice(['<customer>%s</customer>' % escape(c), '<customer/>',\n"
      "                       '<customer>   </customer>'])\n"
      "    n = random.choice(['', '<note xsi:nil=\"true\"/>',\n"
      "                       '<note>%s</note>' % escape(text())])\n"
      "    a = random.choice(['', '<amount>%d.%02d</amount>' % (random.randrange(99999),\n"
      "                                                       random.randrange(100))])\n"
      "    d = random.choice(['', '<data></data>',\n"
      "                       '<data>%s</data>' % bytes(random.randrange(256)\n"
      "                           for _ in range(random.randint(1, 120))).hex().upper()])\n"
      "    out.append('<order id=\"%s\">%s%s%s%s</order>\\n'\n"
      "               % (escape(text() or str(i), {'\"': '&quot;'}), c, n, a, d))\n"
      "out.append('</orders>\\n')\n"
      "open(path, 'w', encoding='utf-8').write(''.join(out))\n"
      "NIL = '{http://www.w3.org/2001/XMLSchema-instance}nil'\n"
      "with open(path + '.want', 'w') as want:\n"
      "    for o in E.parse(path).getroot():\n"
      "        note = o.find('note')\n"
      "        nil = note is None or note.get(NIL) == 'true'\n"
      "        data = bytes.fromhex(o.findtext('data') or '')\n"
      "        row = [o.get('id'), o.findtext('customer') or '', '0' if nil else '1',\n"
      "               '' if nil else note.text or '']\n"
      "        want.write(' '.join([v.encode().hex() for v in row] + [data.hex()]) + '\\n')\n");
  const std::string document = xmltest::testDir() + "/" + forms + ".xml";
  EXPECT_EQ(std::system(("python3 " + make + " " + schema + " " + document).c_str()), 0);
  EXPECT_TRUE(xmltest::xmllintAccepts("--schema " + schema + " " + document));
  return document;
}

// The files generatedDocument wrote, removed when the case is done with them.
struct GeneratedDocument {
  std::string path;
  ~GeneratedDocument() {
    const std::string stem = path.substr(0, path.size() - 4);
    for (const char* suffix : {".xml", ".xml.want", ".xsd", ".py"}) {
      std::remove((stem + suffix).c_str());
    }
  }
};

TEST(XmlSourceRecordDescriptor, BothFormsHoldTheValuesXmlEtreeReads) {
  if (xmltest::driverWrapper() == nullptr) GTEST_SKIP() << "no XML driver built";
  const GeneratedDocument generated{generatedDocument()};
  const std::string& document = generated.path;
  const std::string text = fileText(document);

  std::vector<XmlSourceRecordDescriptor::Place> fixedPlaces;
  std::vector<XmlSourceRecordDescriptor::Place> varyingPlaces;
  const auto fixed = extract(text, XmlRecordForm::kFixed, &fixedPlaces);
  const auto varying = extract(text, XmlRecordForm::kVarying, &varyingPlaces);
  ASSERT_EQ(fixed.size(), 400u);
  ASSERT_EQ(varying.size(), fixed.size());
  // id, customer, the note's indicator and the note, amount, data.
  ASSERT_EQ(fixed[0].size(), 6u);
  // The fixed form has no table; the varying one reaches its texts and binary values through it
  // and keeps numbers and indicators at fixed places.
  for (const auto& place : fixedPlaces) EXPECT_LT(place.tableEntry, 0);
  ASSERT_EQ(varyingPlaces.size(), 5u);
  const bool throughTable[] = {true, true, true, false, true};
  for (size_t i = 0; i < varyingPlaces.size(); ++i) {
    EXPECT_EQ(varyingPlaces[i].tableEntry >= 0, throughTable[i]) << i;
  }

  std::istringstream want(fileText(document + ".want"));
  for (size_t r = 0; r < fixed.size(); ++r) {
    SCOPED_TRACE("record " + std::to_string(r + 1));
    std::string line;
    std::getline(want, line);
    std::vector<std::string> expected;
    std::istringstream hexes(line);
    for (std::string hex; std::getline(hexes, hex, ' ');) expected.push_back(unhex(hex));
    if (!line.empty() && line.back() == ' ') expected.emplace_back();
    ASSERT_EQ(expected.size(), 5u);
    const std::vector<std::string>& v = varying[r];
    EXPECT_EQ(v[0], expected[0]);
    EXPECT_EQ(v[1], expected[1]);
    EXPECT_EQ(v[2], std::string(1, static_cast<char>(expected[2] == "1")));
    EXPECT_EQ(v[3], expected[3]);
    EXPECT_EQ(v[5], expected[4]);
    // The fixed record holds the same values at places of 256 bytes, the amount alike.
    EXPECT_EQ(fixed[r][0], v[0] + std::string(256 - v[0].size(), ' '));
    EXPECT_EQ(fixed[r][1], v[1] + std::string(256 - v[1].size(), ' '));
    EXPECT_EQ(fixed[r][2], v[2]);
    EXPECT_EQ(fixed[r][3], v[3] + std::string(256 - v[3].size(), ' '));
    EXPECT_EQ(fixed[r][4], v[4]);
    EXPECT_EQ(fixed[r][5], v[5] + std::string(256 - v[5].size(), '\0'));
  }
}

// The texts of the offset table (id, customer, note) and its binary value read from each varying
// record as the engine holds it, after its length word, are the fixed record's values at their
// places: 256 bytes filled with blanks (a binary value with zero bytes), an absent or nil text
// all blanks. The same record with the entries
// of its empty values 0 (values absent, as a set-of-values record may mark them) reads alike: a
// value ends where the next present one begins. A record cut anywhere (held in a block of
// exactly its bytes, so that a read past it shows under the sanitizers) still gives 256 bytes:
// the part of the value it holds, else its fill.
TEST(XmlSourceRecordDescriptor, TableTextsReadAfterTheLengthWordAsTheFixedFormHoldsThem) {
  if (xmltest::driverWrapper() == nullptr) GTEST_SKIP() << "no XML driver built";
  const GeneratedDocument generated{generatedDocument()};
  const std::string text = fileText(generated.path);
  std::vector<XmlSourceRecordDescriptor::Place> places;
  const auto fixed = extract(text, XmlRecordForm::kFixed, &places);
  const size_t texts[] = {0, 1, 3, 5};  // the fixed records' values of the texts, the binary
  size_t r = 0;
  size_t cutChecked = 0;
  size_t absentChecked = 0;
  auto each = [&](const XmlSourceRecordDescriptor& made, const unsigned char* whole,
                  uint32_t size) {
    ASSERT_LT(r, fixed.size());
    SCOPED_TRACE("record " + std::to_string(r + 1));
    // Every other record with its empty values' entries 0.
    std::vector<unsigned char> copy(whole, whole + size);
    if (r % 2 == 1) {
      const std::vector<XmlSourceRecordDescriptor::Place>& all = made.places();
      for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].tableEntry < 0) continue;
        uint16_t start = 0;
        uint16_t end = static_cast<uint16_t>(size);
        std::memcpy(&start, whole + all[i].tableEntry, sizeof start);
        if (all[i].nextTableEntry >= 0) {
          std::memcpy(&end, whole + all[i].nextTableEntry, sizeof end);
        }
        if (start == end) {
          std::memset(copy.data() + all[i].tableEntry, 0, 2);
          ++absentChecked;
        }
      }
    }
    const unsigned char* record = copy.data();
    size_t k = 0;
    for (const XmlSourceRecordDescriptor::Place& place : made.places()) {
      if (place.tableEntry < 0) continue;
      const char fill = getValueType(*place.format) == kValueTypeRaw ? '\0' : ' ';
      std::unique_ptr<ValueDescriptor> value(made.newTableValue(place));
      const std::string want = fixed[r][texts[k++]];
      unsigned char work[256];
      for (int64_t cut = size - 2; cut >= 0; --cut) {
        const auto held = static_cast<uint32_t>(cut);
        const std::vector<unsigned char> engine(record + 2, record + 2 + held);
        ValueSlice slice{work, 4};
        ValueSlice got{nullptr, 0};
        ValueExtractionInformation information{};
        int answer = value->extractValue(engine.data(), held, nullptr, slice, got, information);
        if (answer == ValueDescriptor::kWorkTooSmall) {
          EXPECT_EQ(slice.length, 256u);
          slice = ValueSlice{work, sizeof work};
          answer = value->extractValue(engine.data(), held, nullptr, slice, got, information);
        }
        ASSERT_EQ(answer, ValueDescriptor::kFound);
        ASSERT_EQ(got.length, 256u);
        const std::string read(reinterpret_cast<const char*>(got.data), got.length);
        if (held == size - 2) {
          EXPECT_EQ(read, want) << "text " << k;
        } else {
          // A cut record holds a head of the value at most, then its fill.
          const size_t kept = read.find_last_not_of(fill) + 1;
          EXPECT_EQ(read.substr(0, kept), want.substr(0, kept)) << "text " << k << " " << held;
          ++cutChecked;
        }
        if (r % 50 != 0) break;  // records cut at every length: one in 50
      }
    }
    EXPECT_EQ(k, 4u);
    ++r;
  };
  const auto varying = extract(text, XmlRecordForm::kVarying, &places, each);
  EXPECT_EQ(r, fixed.size());
  EXPECT_GT(cutChecked, 0u);
  EXPECT_GT(absentChecked, 0u);
}

// A record of three texts of the table as the engine holds it, after its length word: the
// three entries, a two-byte value at a fixed place, the present texts in table order (an absent
// one's entry 0).
std::string tableRecord(const std::vector<const char*>& texts) {
  std::string record(6, '\0');
  record += "NN";
  for (size_t k = 0; k < texts.size(); ++k) {
    if (texts[k] == nullptr) continue;
    const auto word = static_cast<uint16_t>(record.size() + 2);
    std::memcpy(&record[2 * k], &word, sizeof word);
    record += texts[k];
  }
  return record;
}

// One text of a record replaced where tableTextPlace puts it (an absent one where a text put in
// would lie), as the summary's rebuild does, and the table set again by relayTableTexts: the
// record the replaced texts make, entries and all.
TEST(XmlSourceRecordDescriptor, ATextReplacedAtItsPlaceMovesTheTextsBehindIt) {
  struct Case {
    std::vector<const char*> texts;
    size_t replaced;
    const char* by;
    bool present;  // the replaced text was present
  };
  const Case cases[] = {
      {{"ab", "cd", "ef"}, 1, "xyz12", true},
      {{"abcd", "e", ""}, 0, "", true},
      {{"ab", nullptr, "ef"}, 1, "Q", false},
      {{nullptr, "", "ef"}, 0, "ZZ", false},
      {{nullptr, nullptr, nullptr}, 2, "k", false},
      {{"", "", "x"}, 1, "yy", true},
      {{"a", "bc", nullptr}, 2, "", false},
  };
  constexpr int32_t kLastEntry = 6;
  for (const Case& c : cases) {
    std::string record = tableRecord(c.texts);
    SCOPED_TRACE(std::to_string(&c - cases));
    const auto entry = static_cast<int32_t>(2 + 2 * c.replaced);
    uint32_t start = 0;
    uint32_t length = 0;
    EXPECT_EQ(XmlSourceRecordDescriptor::tableTextPlace(
                  reinterpret_cast<const unsigned char*>(record.data()),
                  static_cast<uint32_t>(record.size()), entry, kLastEntry, &start, &length),
              c.present);
    const auto old = static_cast<uint32_t>(record.size());
    record.replace(start, length, c.by);
    int32_t widths[3] = {-1, -1, -1};
    widths[c.replaced] = static_cast<int32_t>(std::strlen(c.by));
    XmlSourceRecordDescriptor::relayTableTexts(reinterpret_cast<unsigned char*>(&record[0]), old,
                                               kLastEntry, widths);
    std::vector<const char*> want = c.texts;
    want[c.replaced] = c.by;
    EXPECT_EQ(record, tableRecord(want));
  }
}

}  // namespace TALVANE_UNITY_ID
