/*
 * Covers the common runtime helpers: file modes and status, path splitting and masking, temporary
 * names, text truncation, the time text and environment settings. Most conversions are checked in
 * both directions, so an error in one half shows up as a failed round trip. Cases that touch the
 * disk work under the test's temporary folder with the process id in the name, which keeps
 * concurrent runs apart. Arrays returned by the path calls are freed one by one, while the split
 * names belong to a list and go with it.
 */
#include "cmake/TestSupport.h"

#include <filesystem>
#include <regex>

#include <sys/stat.h>

#include "bridge/runtime/ms_common.h"
#include "bridge/runtime/ms_list.h"
#include "bridge/runtime/ms_memor.h"

namespace TALVANE_UNITY_ID {

TEST(FileStatus, ModesConvertBothWays) {
  struct Case {
    ulong_vr native, portable;
  };
  // The portable form has one bit for each type and permission. 0100644 gives 0x10 for a regular
  // file, 0x400 and 0x800 for the owner's read and write, 0x4000 for the group's read and 0x20000
  // for the others' read, together 0x24C10.
  const Case cases[] = {{0100644, 0x24C10}, {040755, 0x4 | 0x400 | 0x800 | 0x1000 | 0x4000 | 0x10000 | 0x20000 | 0x80000},
                        {0120777, 0x40 | 0x400 | 0x800 | 0x1000 | 0x4000 | 0x8000 | 0x10000 | 0x20000 | 0x40000 | 0x80000},
                        {0106000, 0x10 | 0x80 | 0x100}, {010001, 0x1 | 0x80000}, {0140000, 0x20}, {060000, 0x8}};
  for (const Case& c : cases) {
    // The 9 in extra shows that the conversion really clears it.
    ulong_vr portable = 0, extra = 9, back = 0;
    ms_gen_mode(nullptr, &portable, &extra, c.native);
    EXPECT_EQ(portable, c.portable) << std::oct << c.native;
    EXPECT_EQ(extra, 0u);
    ms_gen_mode_reverse(portable, &back);
    EXPECT_EQ(back, c.native) << std::oct << c.native;
  }
  std::string path = testing::TempDir() + "/stat." + std::to_string(::getpid());
  std::ofstream(path) << "12345";
  // The mode is given in portable bits and comes back from the status call unchanged, including
  // the 0x10 for a regular file, beside the native 0100644.
  ASSERT_EQ(ms_varn_chmod(path.c_str(), 0x24C10), 0);
  ms_gen_stat_rec record{};
  ASSERT_EQ(ms_varn_stat(path.c_str(), &record), 0);
  EXPECT_EQ(record.mode, 0x24C10u);
  EXPECT_EQ(record.native_mode, 0100644u);
  EXPECT_EQ(record.size.low, 5u);
  struct stat native;
  ms_gen_stat_reverse(&native, &record);
  EXPECT_EQ(native.st_mode, 0100644u);
  EXPECT_EQ(native.st_size, 5);
  // Each call reports a missing file with its own number: 201, 202 and 205.
  EXPECT_EQ(ms_varn_stat((path + ".none").c_str(), &record), 201);
  EXPECT_EQ(ms_varn_lstat((path + ".none").c_str(), &record), 202);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ms_varn_chmod((path + ".none").c_str(), 0x24C10), 205);
  testing::internal::GetCapturedStderr();
  std::remove(path.c_str());
}

TEST(FileStatus, FileSystemNames) {
  EXPECT_EQ(ms_get_osvfs("fat32"), 2);
  EXPECT_EQ(ms_get_osvfs("ext4"), 1);
  EXPECT_EQ(ms_get_osvfs(nullptr), 1);
  EXPECT_STREQ(ms_get_sysfs(4), "NTFS");
  EXPECT_STREQ(ms_get_sysfs(9), "NTFS");
  EXPECT_TRUE(ms_exclude_fs(0x10));
  EXPECT_FALSE(ms_exclude_fs(0x41));
}

TEST(PathNames, SeparatorsMaskingAndSplitting) {
  short* starts = nullptr;
  short* seps = nullptr;
  short nNames = 0, nSeps = 0;
  // Separators stand at 0, 2 and 3. Names start at 1 and 4 only, since the empty stretch between
  // the two adjoining slashes is no name.
  ASSERT_EQ(init_name_separator_positions("/a//b", &starts, &nNames, &seps, &nSeps, 0, 1), 0);
  EXPECT_EQ(std::vector<short>(seps, seps + nSeps), (std::vector<short>{0, 2, 3}));
  EXPECT_EQ(std::vector<short>(starts, starts + nNames), (std::vector<short>{1, 4}));
  MEM_free(starts);
  MEM_free(seps);
  ASSERT_EQ(init_name_separator_positions("a/b", &starts, &nNames, &seps, &nSeps, 0, 1), 0);
  EXPECT_EQ(std::vector<short>(starts, starts + nNames), (std::vector<short>{0, 2}));
  MEM_free(starts);
  MEM_free(seps);
  EXPECT_EQ(init_name_separator_positions("a", &starts, &nNames, &seps, &nSeps, 0, 99), -1);

  struct Mask {
    const char* text;
    int size;
    int rc;
    const char* masked;
    int escapes;
  };
  // An escape is a bar and two hex digits, so "a/b" needs six bytes with its zero. When room runs
  // out, the code depends on what was being written: -4 for the slash, -3 for the bar, -7 for the
  // bracket and -2 for plain text.
  for (const Mask& m : {Mask{"a/b", 16, 0, "a|2Fb", 1}, Mask{"[x]|\\", 32, 0, "|5Bx|5D|7C|5C", 4},
                        Mask{"a/b", 4, -4, nullptr, 0}, Mask{"ab|", 5, -3, nullptr, 0}, Mask{"abc", 3, -2, nullptr, 0},
                        Mask{"a]", 4, -7, nullptr, 0}}) {
    char out[64];
    int escapes = -1;
    EXPECT_EQ(ms_gen_separator_mask(m.text, out, m.size, &escapes), m.rc) << m.text << " in " << m.size;
    if (m.rc == 0) {
      EXPECT_STREQ(out, m.masked);
      EXPECT_EQ(escapes, m.escapes);
      char back[64];
      EXPECT_EQ(ms_gen_separator_unmask(out, back, sizeof back, &escapes), 0);
      EXPECT_STREQ(back, m.text);
    }
  }
  char out[64];
  int escapes = 0;
  // Hex digits of either case are accepted, but "|41" and "|FF" stay as they stand, as does a bar
  // with nothing after it. Unmasking these is no error.
  for (const auto& [masked, plain] : std::vector<std::pair<const char*, const char*>>{
           {"x|41y", "x|41y"}, {"|e9t|2f", "\xe9t/"}, {"|FF", "|FF"}, {"a|", "a|"}}) {
    ASSERT_EQ(ms_gen_separator_unmask(masked, out, sizeof out, &escapes), 0);
    EXPECT_STREQ(out, plain) << masked;
  }
  EXPECT_EQ(ms_gen_separator_mask(nullptr, out, 8, &escapes), -1);

  short list = list_gethandle();
  char* parts[4] = {};
  int count = 0;
  // Splitting a path leaves a caller's own strtok walk where it was.
  char words[] = "one two";
  ASSERT_STREQ(std::strtok(words, " "), "one");
  // The 1 is the highest index to fill, not a count, so it admits two names; a limit of 0 fails
  // below for the same path.
  ASSERT_EQ(ms_parse_directory_path("/usr//lib", "/", list, parts, 1, 0, &count), 0);
  EXPECT_STREQ(std::strtok(nullptr, " "), "two");
  EXPECT_STREQ(parts[0], "usr");
  EXPECT_STREQ(parts[1], "lib");
  EXPECT_EQ(parts[2], nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ms_parse_directory_path("/usr//lib", "/", list, parts, 0, 0, &count), -3);
  EXPECT_EQ(ms_parse_directory_path("/usr", "/", list, parts, -1, 0, &count), -2);
  // The path is split before the names are unmasked, so the escaped slash ends up inside the first
  // name instead of dividing it.
  ASSERT_EQ(ms_parse_dirpath_to_fs_format("/a|2Fb/c", "/", list, parts, 2), 0);
  EXPECT_STREQ(parts[0], "a/b");
  EXPECT_STREQ(parts[1], "c");
  ASSERT_EQ(ms_parse_dirpath("", "/", list, parts, 2), 0);
  EXPECT_EQ(parts[0], nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ms_parse_dirpath("/a/b/c", "/", list, parts, 1), -1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(MEM_free_list(list), 0);
}

TEST(ProcessServices, TemporaryNamesTruncationAndTime) {
  std::string dir = testing::TempDir() + "/mktemp." + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  std::string tmpl = dir + "/tXXXXXX";
  char* made = varn_mktemp(tmpl.c_str(), "dat");
  ASSERT_NE(made, nullptr);
  std::string first = made;
  // The six X are replaced in place, and the suffix adds four characters, a dot and "dat".
  EXPECT_EQ(first.size(), tmpl.size() + 4);
  EXPECT_EQ(first.substr(first.size() - 4), ".dat");
  struct stat st;
  // The name comes back with its file already created, empty and open to the owner alone, so no
  // other process can take the name in between.
  ASSERT_EQ(::stat(first.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  // Past existing names: the five characters before the suffix count up.
  char name[4096];
  std::string base = dir + "/ab00007";
  std::ofstream{base};
  std::ofstream{dir + "/ab00008"};
  std::snprintf(name, sizeof name, "%s", base.c_str());
  // The name is changed in its own buffer: 00007 and 00008 exist, so 00009 is the first free one.
  ASSERT_TRUE(tessrt::makeTempFrom(name, static_cast<int>(base.size()), nullptr));
  EXPECT_EQ(std::string(name), dir + "/ab00009");
  std::snprintf(name, sizeof name, "%s/zz99999", dir.c_str());
  std::ofstream{name};
  ASSERT_TRUE(tessrt::makeTempFrom(name, static_cast<int>(std::strlen(name)), nullptr));
  // Going from 99999 to 00000 does not carry into the letters before the digits.
  EXPECT_EQ(std::string(name), dir + "/zz00000") << "the count wraps";
  EXPECT_EQ(varn_mktemp((dir + "/short").c_str(), nullptr), nullptr);
  std::filesystem::remove_all(dir);

  std::string long_text(1000, 'a');
  long_text[999] = 'z';
  // Both calls keep 950 of the 1000 characters: the first cuts the tail, the second drops the
  // first 50 so that the final z stays.
  EXPECT_EQ(std::strlen(ms_truncate_string(long_text.c_str())), 950u);
  std::string end = ms_truncate_string_end(long_text.c_str());
  EXPECT_EQ(end, long_text.substr(50));
  EXPECT_STREQ(ms_truncate_string(nullptr), "");

  // The text has 28 characters, as in "Thu Dec 10 12:00:00.000 2026", and the last byte is for the
  // zero.
  char now[29];
  Now(now);
  EXPECT_TRUE(std::regex_match(std::string(now), std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\d{4}")))
      << now;
  char value[256];
  EXPECT_EQ(TOK_getenv("TLV_NO_SUCH_SETTING_HERE", value), 18);
  ::setenv("TLV_SETTING_HERE", "v1", 1);
  EXPECT_EQ(TOK_getenv("TLV_SETTING_HERE", value), 0);
  EXPECT_STREQ(value, "v1");
  ::unsetenv("VHCMSGSIZE");
  // The environment is read again at each call: without the variable the limit is 0, with it the
  // limit is 100 and flag 2 is set.
  cmsg_setopt();
  EXPECT_EQ(tessrt::cmsgSizeLimit(), 0);
  ::setenv("VHCMSGSIZE", "100", 1);
  cmsg_setopt();
  EXPECT_EQ(tessrt::cmsgSizeLimit(), 100);
  EXPECT_EQ(tessrt::cmsgFlags() & 2, 2);
  ::unsetenv("VHCMSGSIZE");
}

}  // namespace TALVANE_UNITY_ID
