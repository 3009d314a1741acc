// What the XML tests share: a notifier that keeps the messages, an execution environment that
// hands out the XML driver's wrapper from the build's driver folder (or none), value formats,
// records of a set of values, and a sink for the written bytes.
#pragma once

#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/ValueId.h"
#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatCreator.h"
#include "common/XML/XMLAPIWrapper.h"
#include "common/XML/XMLExecutionEnvironment.h"

namespace xmltest {

// The number and arguments are copied out of the message when it arrives, so a test can check them
// after the message object itself is gone.
struct Message {
  int number;
  std::vector<std::string> arguments;
};

class KeepingNotifier : public ExceptionNotifier {
 public:
  void notify(BasicExceptionMessage* message) override {
    messages.push_back({message->getMessageNumber(), message->getArguments()});
  }
  // The flag is dropped, so exceptions and plain messages end up in the same list, in the order
  // they arrived.
  void notifyException(BasicExceptionMessage* message, bool) override { notify(message); }
  std::vector<int> numbers() const {
    std::vector<int> result;
    for (const Message& m : messages) result.push_back(m.number);
    return result;
  }
  std::vector<Message> messages;
};

// The XML driver of the build, loaded once for the test program.
inline XMLAPIWrapper* driverWrapper() {
  // The static local runs the lambda at the first call and keeps its answer. A null from a failed
  // load is kept as well, so there is no second attempt. The library handle is not closed, because
  // the wrapper's code has to stay mapped until the program ends.
  static XMLAPIWrapper* wrapper = [] {
    const std::string path = std::string(TALVANE_BINARY_DIR) + "/drivers/libZIZOZUziver_64.so";
    void* library = dlopen(path.c_str(), RTLD_NOW);
    if (library == nullptr) return static_cast<XMLAPIWrapper*>(nullptr);
    auto entry = reinterpret_cast<GetXMLAPIWrapperObjectFunction>(
        dlsym(library, "getXMLAPIWrapperObject"));
    XMLAPIWrapper* made = entry != nullptr ? entry() : nullptr;
    if (made != nullptr) made->initialize();
    return made;
  }();
  return wrapper;
}

// Environments made with true share the one wrapper of driverWrapper, and that can still be null
// when the library did not load. Those made with false give null without touching the library.
class Environment : public XMLExecutionEnvironment {
 public:
  explicit Environment(bool withDriver) : withDriver_(withDriver) {}
  XMLAPIWrapper* getXMLAPIWrapper(ExceptionNotifier*) override {
    return withDriver_ ? driverWrapper() : nullptr;
  }
  ValueFormatConversionEnvironment* getValueFormatConversionEnvironment() override {
    return nullptr;
  }
  const char* getCenturyWindow() override { return nullptr; }
  const LocaleConventions* getLocaleConventions() override { return nullptr; }

 private:
  bool withDriver_;
};

// The creator is freed on return, while the format goes to the caller, who has to delete it, as
// Records does through a unique_ptr.
inline ValueFormat* textFormat(uint32_t length = 100, EncodingEnum encoding = kEncodingUtf8) {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateVariableChar(length, encoding);
  return creator->getValueFormat();
}

inline ValueFormat* numberFormat() {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  EditedNumericFormattingOptionsImp options(".", "");
  creator->designateVariableEditedNumeric(options, 30, kEncodingDefaultAscii);
  return creator->getValueFormat();
}

inline ValueFormat* indicatorFormat() {
  std::unique_ptr<ValueFormatCreator> creator(newValueFormatCreator());
  creator->designateFixedChar(1, kEncodingDefaultAscii);
  return creator->getValueFormat();
}

// Records of values 1..n (ids CustomValueId(1) ...): fixed one-byte indicators where asked, the
// rest variable texts.
class Records {
 public:
  // Each character of kinds stands for one value: "IT" makes id 1 an indicator and id 2 a text of
  // length 200. Any character other than 'I' gives a text.
  explicit Records(const std::string& kinds) : kinds_(kinds) {
    for (size_t i = 0; i < kinds.size(); ++i) {
      std::unique_ptr<ValueFormat> format(kinds[i] == 'I' ? indicatorFormat() : textFormat(200));
      set().addValue(CustomValueId(static_cast<int32_t>(i) + 1), format.get());
    }
  }
  SetOfValuesRecordDescriptor& set() {
    return dynamic_cast<SetOfValuesRecordDescriptor&>(*descriptor);
  }
  // Appends one record; an indicator value is "\0" for null, "1" otherwise.
  void add(const std::vector<std::string>& values) {
    // The fields point into the caller's strings without copying them, so the strings must stay
    // unchanged until buildRecord returns. Values are matched to ids by position.
    std::vector<NewFieldValue> fields;
    for (const std::string& v : values) {
      fields.push_back({reinterpret_cast<const unsigned char*>(v.data()),
                        static_cast<uint32_t>(v.size()), true});
    }
    // One built record has to fit into these 4096 bytes. buildRecord moves out.position from 0 to
    // the record's end, and that many bytes are appended, so the records lie back to back in
    // buffer.
    std::vector<unsigned char> area(4096);
    RecordOutputArea out{area.data(), area.size(), 0};
    set().buildRecord(fields.data(), nullptr, nullptr, out);
    buffer.append(reinterpret_cast<const char*>(area.data()), out.position);
  }

  // The initializer runs before the constructor body, which already needs the descriptor through
  // set().
  std::unique_ptr<RecordDescriptor> descriptor{newSetOfValuesRecordDescriptor()};
  std::string buffer;

 private:
  std::string kinds_;
};

struct Sink {
  std::string bytes;
  int failAfter = -1;  // hand-overs before the callback fails; -1 never
  static int take(void* context, const char* data, int length) {
    auto* sink = static_cast<Sink*>(context);
    // With failAfter 2, two calls append their data and count down to 0; the third and later calls
    // return -1 and append nothing.
    if (sink->failAfter == 0) return -1;
    if (sink->failAfter > 0) --sink->failAfter;
    sink->bytes.append(data, static_cast<size_t>(length));
    return length;
  }
};

}  // namespace xmltest
