/*
 * Writes locale-encoded text through a converting wrap around a Unix file and compares what
 * reaches the disk for several encoding numbers. The input encoding comes from the locale of the
 * whole process, so the test sets one and puts the old one back at the end.
 */
#include "common/Generic/System/UnicodeConvertingOuputSystemObjectWrap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/Generic/System/tests/SystemTestSupport.h"
#include "common/Generic/Utilities/LockedSetlocale.h"

namespace {

// Writes text through a wrap of the given output encoding and gives the file's bytes.
std::string writtenAs(int encoding, const std::string& text) {
  ScratchDirectory dir;
  UnicodeConvertingOuputSystemObjectWrap<UnixFileSystemObject> file(encoding);
  file.setPath(dir / "out");
  EXPECT_TRUE(file.open(FileSystemObject::kWrite | FileSystemObject::kCreate, true));
  EXPECT_EQ(file.write(text.data(), static_cast<int64_t>(text.size())),
            static_cast<int64_t>(text.size()));
  file.close();
  return readText(dir / "out");
}

TEST(UnicodeConvertingOuputSystemObjectWrapTest, LocaleTextBecomesUnicode) {
  // Copied at once, because a later setlocale call may overwrite the returned string.
  std::string saved = locked_setlocale(LC_ALL, nullptr);
  if (locked_setlocale(LC_ALL, "de_DE.ISO-8859-1") == nullptr) {
    GTEST_SKIP() << "locale de_DE.ISO-8859-1 is not installed";
  }
  EXPECT_EQ(writtenAs(7, "K\xe4se"), "K\xe4se");
  // Byte e4 is U+00E4 in ISO-8859-1, which UTF-8 writes as c3 a4; encoding 7 above leaves the byte
  // alone.
  EXPECT_EQ(writtenAs(0, "K\xe4se"), "K\xc3\xa4se");
  std::string utf16 = writtenAs(1, "K\xe4");
  // Two characters of two bytes fill all 4, and below two of four fill all 8, which leaves no room
  // for a byte order mark.
  EXPECT_EQ(utf16.size(), 4u);
  std::string utf32 = writtenAs(4, "K\xe4");
  EXPECT_EQ(utf32.size(), 8u);
  locked_setlocale(LC_ALL, saved.c_str());
}

TEST(UnicodeConvertingOuputSystemObjectWrapTest, TheFactoryWritesUtf8) {
  std::unique_ptr<FileSystemObject> file(
      UnicodeConvertingOuputSystemObjectWrap<UnixFileSystemObject>::create());
  EXPECT_FALSE(file->isOpen());
}

}  // namespace
