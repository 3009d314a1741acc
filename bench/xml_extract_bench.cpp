// The XML extraction engine over a file of orders: the program compiled from the orders layout
// (orders of order* with @id, customer and amount) runs over the document read by the XML
// driver's pull reader parsing ahead on a thread of its own, as a run reads a plain file, and
// each record is written as a fixed line: id in 10 bytes, customer in 30, amount in 12, a
// newline. bench/xml_extract.sh compares it with a bare xmlTextReader loop
// and python3's iterparse doing the same extraction.
//
//   xml_extract_bench <document> <output> [driver library]
//
// The driver library defaults to the build's drivers/libZIZOZUziver_64.so beside this program's
// folder. Prints the records and the time of the extraction.
#include <dlfcn.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"
#include "common/XML/Element.h"
#include "common/XML/ElementAttribute.h"
#include "common/XML/ElementChildren.h"
#include "common/XML/ExtractRecordBuffer.h"
#include "common/XML/ExtractScriptBuilder.h"
#include "common/XML/Extractor.h"
#include "common/XML/XMLAPIWrapper.h"
#include "common/XML/XMLDocumentLayout.h"
#include "common/XML/XMLExecutionEnvironment.h"
#include "common/XML/XMLType.h"

namespace {

class Environment : public XMLExecutionEnvironment {
 public:
  explicit Environment(XMLAPIWrapper* wrapper) : wrapper_(wrapper) {}
  XMLAPIWrapper* getXMLAPIWrapper(ExceptionNotifier*) override { return wrapper_; }
  ValueFormatConversionEnvironment* getValueFormatConversionEnvironment() override {
    return nullptr;
  }
  const char* getCenturyWindow() override { return nullptr; }
  const LocaleConventions* getLocaleConventions() override { return nullptr; }

 private:
  XMLAPIWrapper* wrapper_;
};

class PrintingNotifier : public ExceptionNotifier {
 public:
  void notify(BasicExceptionMessage* message) override {
    std::fprintf(stderr, "message %d\n", message->getMessageNumber());
    ++count;
  }
  void notifyException(BasicExceptionMessage* message, bool) override { notify(message); }
  int count = 0;
};

struct Input {
  std::FILE* file;
  Extractor* extractor;
  bool first = true;
  static int read(void* context, char* buffer, int length) {
    auto* input = static_cast<Input*>(context);
    const size_t n = std::fread(buffer, 1, static_cast<size_t>(length), input->file);
    if (input->first) {
      input->first = false;
      input->extractor->detectEncoding(reinterpret_cast<const unsigned char*>(buffer),
                                       static_cast<int>(n));
    }
    return static_cast<int>(n);
  }
};

Element* text(const char* name) {
  auto* element = new Element(name, false, nullptr);
  element->setContentKind(kContentText);
  element->setType(new XMLType(kXmlTypeString));
  return element;
}

Element* ordersLayout() {
  auto* order = new Element("order", false, nullptr);
  order->setContentKind(kContentElements);
  order->setChildren(new ElementChildren(new ElementChildren(text("customer")),
                                         new ElementChildren(text("amount")), kGroupSequence));
  auto* id = new ElementAttribute("id", false, false, "", "", false);
  id->setType(new XMLType(kXmlTypeString));
  order->addAttribute(id);
  auto* orders = new Element("orders", false, nullptr);
  orders->setContentKind(kContentElements);
  orders->setChildren(ElementChildren::makeZeroOrMore(new ElementChildren(order)));
  return orders;
}

void includeAll(XMLDocumentField* field) {
  if (!field->hasChildren()) {
    field->include(field->isRepetitive());
    return;
  }
  for (int i = 0; i < field->getChildCount(); ++i) includeAll(field->getChild(i));
}

// Writes the set-of-values records of the area as fixed lines (three variable values each).
void writeFixed(const unsigned char* area, uint64_t length, std::FILE* out, uint64_t* records) {
  static const uint32_t widths[3] = {10, 30, 12};
  char line[53];
  uint64_t at = 0;
  while (at < length) {
    const unsigned char* r = area + at;
    const uint32_t size = static_cast<uint32_t>(r[0] << 8 | r[1]) + 2;
    uint16_t offsets[3];
    std::memcpy(offsets, r + 2, sizeof offsets);
    char* cursor = line;
    for (int v = 0; v < 3; ++v) {
      const uint32_t start = offsets[v];
      const uint32_t end = v < 2 ? offsets[v + 1] : size;
      const uint32_t n = start == 0 ? 0 : std::min(end - start, widths[v]);
      std::memcpy(cursor, r + start, n);
      std::memset(cursor + n, ' ', widths[v] - n);
      cursor += widths[v];
    }
    *cursor++ = '\n';
    std::fwrite(line, 1, static_cast<size_t>(cursor - line), out);
    ++*records;
    at += size;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: xml_extract_bench <document> <output> [driver library]\n");
    return 2;
  }
  std::string driver = argc > 3 ? argv[3] : "";
  if (driver.empty()) {
    std::string self = argv[0];
    driver = self.substr(0, self.rfind('/') + 1) + "../drivers/libZIZOZUziver_64.so";
  }
  void* library = dlopen(driver.c_str(), RTLD_NOW);
  auto entry = library != nullptr ? reinterpret_cast<GetXMLAPIWrapperObjectFunction>(
                                        dlsym(library, "getXMLAPIWrapperObject"))
                                  : nullptr;
  if (entry == nullptr) {
    std::fprintf(stderr, "no XML driver at %s\n", driver.c_str());
    return 2;
  }
  XMLAPIWrapper* wrapper = entry();
  wrapper->initialize();
  Environment environment(wrapper);
  PrintingNotifier notifier;

  XMLDocumentLayoutImp layout(&environment, false);
  Element* root = ordersLayout();
  layout.buildFromElementTree(root);
  includeAll(&layout);
  root->refreshSelection();
  std::unique_ptr<RecordDescriptor> descriptor(newSetOfValuesRecordDescriptor());
  auto* set = dynamic_cast<SetOfValuesRecordDescriptor*>(descriptor.get());
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  for (int32_t v = 1; v <= 3; ++v) {
    creator->designateVariableChar(200, kEncodingUtf8);
    std::unique_ptr<ValueFormat> format(creator->getValueFormat());
    set->addValue(CustomValueId(v), format.get());
  }

  const auto start = std::chrono::steady_clock::now();
  Extractor extractor(&environment);
  Input input{std::fopen(argv[1], "rb"), &extractor};
  std::FILE* out = std::fopen(argv[2], "wb");
  // The document is read in blocks of 256 KiB, as the engine's XML sources read it; the lines
  // are written so too. (Given no buffer of its own, glibc keeps its 4 KiB one whatever the size.)
  static char inBlock[256 * 1024];
  static char outBlock[256 * 1024];
  if (input.file != nullptr) std::setvbuf(input.file, inBlock, _IOFBF, sizeof inBlock);
  if (out != nullptr) std::setvbuf(out, outBlock, _IOFBF, sizeof outBlock);
  if (input.file == nullptr || out == nullptr) {
    std::fprintf(stderr, "cannot open %s: %s\n", input.file == nullptr ? argv[1] : argv[2],
                 std::strerror(errno));
    return 2;
  }
  // As a run reads a plain file: the document is opened and recognised, closed, and read again
  // by a reader that parses on a thread of its own ahead of the extraction (the read callback
  // then runs there; the encoding was detected by the first reading).
  extractor.open(&Input::read, &input, wrapper, argv[1], true);
  if (!extractor.isReaderOk()) {
    std::fprintf(stderr, "not a well-formed document\n");
    return 1;
  }
  std::unique_ptr<ExtractScriptBuilder> program(
      layout.createExtractionProgram(extractor.isRootElement()));
  extractor.close();
  if (std::fseek(input.file, 0, SEEK_SET) != 0) {
    std::fprintf(stderr, "cannot read %s again: %s\n", argv[1], std::strerror(errno));
    return 2;
  }
  extractor.setReadAhead(true);
  extractor.reopen();
  auto* values = new NewFieldValue[3]();
  auto* converters = new ValueFormatConverter*[3]();
  auto* spill = new ExtractOutputBuffer{new unsigned char[65543], 65543, 0};
  extractor.setUp(program.get(),
                  new ExtractRecordBuffer(3, 0, {false, false, false}, set, values, converters,
                                          spill),
                  argv[1], static_cast<int32_t>(std::strlen(argv[1])), 1);
  std::vector<unsigned char> area(1 << 20);
  uint64_t records = 0;
  for (;;) {
    ExtractOutputBuffer buffer{area.data(), area.size(), 0};
    const int before = notifier.count;
    const uint64_t used = extractor.extractRecords(&buffer, &notifier);
    writeFixed(area.data(), used, out, &records);
    if (used == 0 || notifier.count != before) break;
  }
  const bool written = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "cannot write %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }
  std::fclose(input.file);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("records %llu seconds %.3f\n", static_cast<unsigned long long>(records), seconds);
  return notifier.count == 0 ? 0 : 1;
}
