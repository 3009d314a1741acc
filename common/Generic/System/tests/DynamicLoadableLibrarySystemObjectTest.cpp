/*
 * Checks the run-time library loader: how names become file names, loading, symbol lookup, error
 * texts, and how long and how widely symbols stay visible. Each test makes its own object, sets a
 * short name or a path, calls load and then looks up symbols. The loading tests need libm.so.6 and
 * the ROZOVAzadov driver where the dynamic loader can find them.
 */
#include "common/Generic/System/DynamicLoadableLibrarySystemObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Library = std::unique_ptr<DynamicLoadableLibrarySystemObject>;

Library newLibrary() { return Library(DynamicLoadableLibrarySystemObject::create()); }

// Returns the text and writes the number through the pointer, which must not be null.
std::string lastErrorText(const SystemObject& object, int* number) {
  std::string text;
  object.getLastError(text, *number);
  return text;
}

TEST(DynamicLoadableLibrarySystemObjectTest, NamesBecomeFileNames) {
  struct Case {
    bool shortName;
    const char* given;
    const char* path;
  } cases[] = {
      {true, "m", "libm.so"},
      {true, "ROZOVAzadov", "libROZOVAzadov.so"},
      {false, "libm.so.6", "libm.so.6"},
      {false, "/opt/x/libclient.so.11.1", "/opt/x/libclient.so.11.1"},
  };
  for (const auto& c : cases) {
    Library library = newLibrary();
    EXPECT_EQ(library->getLibraryPath(), "");
    if (c.shortName)
      library->setLibraryName(c.given);
    else
      library->setLibraryPath(c.given);
    EXPECT_EQ(library->getLibraryPath(), c.path);
  }
}

TEST(DynamicLoadableLibrarySystemObjectTest, LoadsADriverByShortNameAndFindsItsEntryPoints) {
  Library library = newLibrary();
  library->setLibraryName("ROZOVAzadov");
  int number = 0;
  ASSERT_TRUE(library->load()) << lastErrorText(*library, &number);
  EXPECT_NE(library->getSymbol("getIcuWrapperObject"), nullptr);
  EXPECT_NE(library->getSymbol("deleteIcuWrapperObject"), nullptr);
}

TEST(DynamicLoadableLibrarySystemObjectTest, MissingLibraryAndSymbolGiveTheLoadersText) {
  Library library = newLibrary();
  library->setLibraryName("NoSuchDriver_64");
  EXPECT_FALSE(library->load());
  // Starts at -1 so that the 0 below proves getLastError wrote it. The loader's failures are
  // described by the text alone, with number 0.
  int number = -1;
  std::string text = lastErrorText(*library, &number);
  EXPECT_EQ(number, 0);
  EXPECT_NE(text.find("libNoSuchDriver_64.so"), std::string::npos) << text;

  // The same object is used again after its failed load; the new path replaces the short name.
  library->setLibraryPath("libm.so.6");
  ASSERT_TRUE(library->load());
  EXPECT_EQ(library->getSymbol("no_such_entry_point"), nullptr);
  text = lastErrorText(*library, &number);
  EXPECT_EQ(number, 0);
  EXPECT_NE(text.find("no_such_entry_point"), std::string::npos) << text;
}

TEST(DynamicLoadableLibrarySystemObjectTest, EntryPointsOutliveUnloadAndTheObject) {
  Library library = newLibrary();
  EXPECT_TRUE(library->unload());  // nothing loaded yet
  library->setLibraryPath("libm.so.6");
  ASSERT_TRUE(library->load());
  auto cosine = reinterpret_cast<double (*)(double)>(library->getSymbol("cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_TRUE(library->unload());
  library.reset();
  // Calls through the pointer after the unload and after the object is gone, which works only
  // while the library's code is still mapped in the process.
  EXPECT_EQ(cosine(0.0), 1.0);
}

TEST(DynamicLoadableLibrarySystemObjectTest, GlobalSymbolsReachLaterLookups) {
  // Without a loaded handle a lookup searches the process's global scope.
  Library global = newLibrary();

  Library local = newLibrary();
  local->setLibraryName("ROZOVAzadov");
  ASSERT_TRUE(local->load());
  // Has to come before the promotion below: a plain load keeps the symbols out of the global
  // scope, and once they are global this lookup would find them.
  EXPECT_EQ(global->getSymbol("getIcuWrapperObject"), nullptr);

  Library promoted = newLibrary();
  promoted->setLibraryName("ROZOVAzadov");
  promoted->setGlobalSymbols(true);
  ASSERT_TRUE(promoted->load());
  // The library was already loaded through local; loading it again with global symbols must widen
  // the visibility of that same copy, so both lookups give one address.
  EXPECT_EQ(global->getSymbol("getIcuWrapperObject"), local->getSymbol("getIcuWrapperObject"));
}

TEST(DynamicLoadableLibrarySystemObjectDeathTest, ReservedOperationStops) {
  Library library = newLibrary();
  // The call runs in a child process, whose error output must match the text; the test program
  // itself carries on.
  EXPECT_DEATH(library->reservedOperation(1),
               "193 in UnixDLDynamicLoadableLibrarySystemObject");
}

}  // namespace
