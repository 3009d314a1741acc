// The XML environment of an invocation: the XML driver loaded on first use, and a driver that
// cannot be loaded (or that lacks its entry point) reported with 2650 and the loader's text
// (2231), tried again next time.
#include "engine/execution/XMLExecutionEnvironmentImp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"
#include "common/XML/XMLAPIWrapper.h"

namespace TALVANE_UNITY_ID {

class KeepingNotifier : public ExceptionNotifier {
 public:
  void notify(BasicExceptionMessage* message) override {
    std::vector<int> numbers{message->getMessageNumber(), message->getSeverity()};
    for (int i = 0; i < message->getChainedMessageCount(); ++i) {
      numbers.push_back(message->getChainedMessage(i)->getMessageNumber());
      chainedText = message->getChainedMessage(i)->getArgument(0);
    }
    reports.push_back(numbers);
    firstArgument = message->getArgument(0);
  }
  void notifyException(BasicExceptionMessage* message, bool) override { notify(message); }
  std::vector<std::vector<int>> reports;
  std::string firstArgument;
  std::string chainedText;
};

TEST(XMLExecutionEnvironment, AMissingDriverIsReportedAndTriedAgain) {
  XMLExecutionEnvironmentImp environment(nullptr, "tlvNoSuchXmlDriver_64");
  KeepingNotifier notifier;
  EXPECT_EQ(environment.getXMLAPIWrapper(&notifier), nullptr);
  EXPECT_EQ(environment.getXMLAPIWrapper(&notifier), nullptr);
  // Terminating (3), with the loader's text chained.
  const std::vector<int> expected{2650, 3, 2231};
  EXPECT_EQ(notifier.reports, (std::vector<std::vector<int>>{expected, expected}));
  EXPECT_EQ(notifier.firstArgument, "tlvNoSuchXmlDriver_64");
  EXPECT_NE(notifier.chainedText.find("tlvNoSuchXmlDriver_64"), std::string::npos)
      << notifier.chainedText;
}

// A library that loads but does not export the driver's entry point (libxml2 itself) is
// reported as a missing driver and let go, each time it is asked for.
TEST(XMLExecutionEnvironment, ALibraryWithoutTheEntryPointIsReportedAndLetGo) {
  XMLExecutionEnvironmentImp environment(nullptr, "xml2");
  KeepingNotifier notifier;
  EXPECT_EQ(environment.getXMLAPIWrapper(&notifier), nullptr);
  EXPECT_EQ(environment.getXMLAPIWrapper(&notifier), nullptr);
  const std::vector<int> expected{2650, 3, 2231};
  EXPECT_EQ(notifier.reports, (std::vector<std::vector<int>>{expected, expected}));
  EXPECT_NE(notifier.chainedText.find("getXMLAPIWrapperObject"), std::string::npos)
      << notifier.chainedText;
  EXPECT_NE(notifier.chainedText.find("libxml2.so"), std::string::npos) << notifier.chainedText;
}

TEST(XMLExecutionEnvironment, TheDriverIsLoadedOnceAndChecksXmlText) {
  KeepingNotifier notifier;
  XMLExecutionEnvironmentImp first(nullptr);
  XMLAPIWrapper* wrapper = first.getXMLAPIWrapper(&notifier);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(first.getXMLAPIWrapper(&notifier), wrapper);
  EXPECT_TRUE(notifier.reports.empty());
  {
    // A second invocation's environment holds a wrapper of its own.
    XMLExecutionEnvironmentImp second(nullptr);
    XMLAPIWrapper* other = second.getXMLAPIWrapper(&notifier);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, wrapper);
  }
  struct Case {
    std::string text;
    bool valid;
  };
  const std::vector<Case> cases = {{"A&B <c>", true},
                                   {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
                                   {std::string("a\0b", 3), false},
                                   {"\x01", false},
                                   {"\xC3", false},
                                   {"\xFF\xFE", false},
                                   {"\xED\xA0\x80", false},  // a surrogate
                                   {"", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(wrapper->isXMLCharacterData(c.text.data(), static_cast<int>(c.text.size())), c.valid)
        << c.text;
  }
  for (const auto& [name, valid] : std::vector<std::pair<std::string, bool>>{
           {"order", true}, {"_x.y-1", true}, {"1a", false}, {"a b", false}, {"", false}}) {
    void* canonical = wrapper->makeCanonicalName(name.data(), static_cast<int>(name.size()));
    const char* text = wrapper->readCanonicalName(canonical);
    EXPECT_EQ(text != nullptr && name == text, valid) << name;
    wrapper->releaseCanonicalName(canonical);
  }
}

}  // namespace TALVANE_UNITY_ID
