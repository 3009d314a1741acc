/*
 * Checks the binary stream and the in-memory archive together: exact bytes, round trips, shared
 * and cyclic references, error codes and buffer changes. The save helper runs a lambda on a saving
 * stream and returns the bytes, while loadFailure feeds bytes to a loading stream and turns a
 * thrown exception into its code. Since the same serialize calls serve both directions, a round
 * trip repeats on the loading side the order used for saving.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/Generic/Serialization/BinarySerializationStream.h"
#include "common/Generic/Serialization/SerializableInterface.h"
#include "common/Generic/Serialization/SerializableObjectFactory.h"
#include "common/Generic/Serialization/SerializationException.h"
#include "common/Generic/Serialization/SerializationUnsupportedException.h"
#include "common/Generic/Serialization/StringBufferSerializationArchive.h"

namespace {

// A node of a small graph: a name, a value and two references.
class Node : public SerializableInterface {
 public:
  // The order of these four calls is the format of a node. Because the references come last, name
  // and value are already loaded when a nested node refers back to this one.
  void serialize(SerializationStream& stream) override {
    stream.serializeText(name);
    stream.serializeInt32(value);
    stream.serializeObject(left);
    stream.serializeObject(right);
  }
  void getClassName(std::string& className) const override { className = "Node"; }
  std::string name;
  int32_t value = 0;
  SerializableInterface* left = nullptr;
  SerializableInterface* right = nullptr;
};

class NodeFactory : public SerializableObjectFactory {
 public:
  SerializableInterface* create(const std::string& className) override {
    // Null for other names is what makes the stream throw code 2.
    return className == "Node" ? new Node : nullptr;
  }
};

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The unsigned type keeps bytes from 0x80 up from becoming negative indexes into digits.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Runs body on a saving stream and gives the bytes written.
template <typename Body>
std::string save(Body body, int32_t version = 0, bool writeVersion = false) {
  // The archive is declared before the stream that borrows it, so it is destroyed after it.
  StringBufferSerializationArchive archive;
  BinarySerializationStream stream;
  stream.startSaving(&archive, version, writeVersion);
  body(stream);
  std::string contents;
  archive.getContents(contents);
  return contents;
}

// The code of the SerializationException that loading bytes with body throws; -1 for none.
template <typename Body>
int loadFailure(const std::string& bytes, Body body) {
  StringBufferSerializationArchive archive;
  archive.setContents(bytes);
  BinarySerializationStream stream;
  NodeFactory factory;
  // The version is given from outside, so the test bytes start directly with the value under test.
  stream.startLoadingVersion(&archive, 1, &factory);
  try {
    body(stream);
  } catch (SerializationException* e) {
    int code = e->getCode();
    // The exception was thrown as a pointer, so the catcher has to delete it once the code is
    // copied.
    delete e;
    return code;
  }
  return -1;
}

// Pins the format byte by byte, which a round trip alone cannot do, since a change made to both
// directions would go unnoticed there. For 1.0, frexp gives 0.5 and exponent 1, and 0.5 times 2^63
// is 2^62, hence 40 followed by zeros and a final 01. For -0.75 the exponent is 0 and the mantissa
// is -0.75 times 2^63, which starts with a0 in two's complement.
TEST(BinarySerializationStreamTest, ValuesHaveTheirExactBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"int32", save([](SerializationStream& s) { int32_t v = -2; s.serializeInt32(v); }),
       "fffffffe"},
      {"int64", save([](SerializationStream& s) { int64_t v = 0x0102030405060708; s.serializeInt64(v); }),
       "0102030405060708"},
      {"bools", save([](SerializationStream& s) { bool t = true, f = false; s.serializeBool(t); s.serializeBool(f); }),
       "3130"},
      {"empty bytes", save([](SerializationStream& s) { std::string e; s.serializeBytes(e); }),
       "00000000"},
      {"double 0", save([](SerializationStream& s) { double d = 0.0; s.serializeDouble(d); }),
       "000000000000000000000000"},
      {"double 1", save([](SerializationStream& s) { double d = 1.0; s.serializeDouble(d); }),
       "400000000000000000000001"},
      {"double -0.75", save([](SerializationStream& s) { double d = -0.75; s.serializeDouble(d); }),
       "a00000000000000000000000"},
      {"version first", save([](SerializationStream&) {}, 7, true), "00000007"},
      {"C string", save([](SerializationStream& s) { char t[] = "ab"; char* p = t; s.serializeCString(p); }),
       "616200"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(c.bytes), c.expected) << c.what;
}

TEST(BinarySerializationStreamTest, ValuesComeBackAsWritten) {
  std::vector<double> doubles = {0.0, 1.0, -0.75, 3.141592653589793, 1e-300, -1e300,
                                 INFINITY, -INFINITY};
  // The explicit length 5 keeps the leading zero byte, which would otherwise end the literal at
  // once; it shows that byte strings go by their length and not by a terminator.
  std::vector<std::string> list = {"one", "", std::string("\0zwei", 5)};
  std::set<int64_t> set = {5, -3, 1LL << 40};
  std::string bytes = save([&](SerializationStream& s) {
    for (double& d : doubles) s.serializeDouble(d);
    s.serializeTextList(list, false);
    s.serializeInt64Set(set);
    uint64_t big = UINT64_MAX;
    s.serializeUInt64(big);
  });
  StringBufferSerializationArchive archive;
  archive.setContents(bytes);
  BinarySerializationStream stream;
  // No factory is needed because no object references are loaded.
  stream.startLoadingVersion(&archive, 0, nullptr);
  for (double expected : doubles) {
    double d = 0;
    stream.serializeDouble(d);
    EXPECT_EQ(d, expected);
  }
  // Starts with more elements than the saved list has, so leftovers would show if loading did not
  // clear it first.
  std::vector<std::string> listBack = {"to be replaced", "x", "y", "z"};
  stream.serializeTextList(listBack, false);
  EXPECT_EQ(listBack, list);
  std::set<int64_t> setBack;
  stream.serializeInt64Set(setBack);
  EXPECT_EQ(setBack, set);
  uint64_t big = 0;
  stream.serializeUInt64(big);
  EXPECT_EQ(big, UINT64_MAX);
  // Nothing left over means that loading consumed exactly the bytes that saving produced.
  EXPECT_EQ(archive.remaining(), 0);
}

// The root gets number 1 and the shared node 2. Saving root.left writes the shared node in full,
// including the bare 1 that closes the cycle, and root.right then adds only the number 2.
TEST(BinarySerializationStreamTest, SharedReferencesAndCyclesComeBackAsOneObject) {
  Node root, shared;
  root.name = "root";
  shared.name = "shared";
  shared.value = 42;
  root.left = &shared;
  root.right = &shared;
  shared.left = &root;  // a cycle back to the root
  SerializableInterface* start = &root;
  std::string bytes = save([&](SerializationStream& s) { s.serializeObject(start); }, 1, true);
  // The shared node is written once: its name appears once.
  EXPECT_EQ(bytes.find("shared"), bytes.rfind("shared"));

  StringBufferSerializationArchive archive;
  archive.setContents(bytes);
  NodeFactory factory;
  BinarySerializationStream stream;
  // Reads the version from the front of the bytes, which matches the true passed to save above.
  stream.startLoading(&archive, &factory);
  EXPECT_EQ(stream.getVersion(), 1);
  SerializableInterface* loaded = nullptr;
  stream.serializeObject(loaded);
  auto* back = dynamic_cast<Node*>(loaded);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->name, "root");
  ASSERT_NE(back->left, nullptr);
  EXPECT_EQ(back->left, back->right);
  auto* sharedBack = dynamic_cast<Node*>(back->left);
  EXPECT_EQ(sharedBack->value, 42);
  // The root was registered before its contents were loaded, so the number 1 inside the shared
  // node already leads to it.
  EXPECT_EQ(sharedBack->left, back);
  EXPECT_EQ(sharedBack->right, nullptr);
  // The loading stream owns what it made: the sanitizer build sees a leak or double free.
}

TEST(BinarySerializationStreamTest, DamagedInputThrowsItsCode) {
  auto readBytes = [](SerializationStream& s) {
    std::string b;
    s.serializeBytes(b);
  };
  auto readObject = [](SerializationStream& s) {
    SerializableInterface* o = nullptr;
    s.serializeObject(o);
  };
  auto readBool = [](SerializationStream& s) {
    bool b;
    s.serializeBool(b);
  };
  // Number 1 in eight bytes, length 3 in four, then the name: 15 bytes in all. The literal is
  // split because F is a hex digit and would otherwise be taken into the \x03 escape.
  std::string unknownClass = std::string("\0\0\0\0\0\0\0\x01\0\0\0\x03" "Foo", 15);
  struct Case {
    const char* what;
    std::string bytes;
    int code;
    int which;  // 0 bytes, 1 object, 2 bool
  } cases[] = {
      {"length beyond the data", std::string("\x7f\xff\xff\xf0" "abc", 7), 0, 0},
      {"negative length", std::string("\xff\xff\xff\xff", 4), 0, 0},
      {"length cut short", std::string("\0\0", 2), 0, 0},
      {"object number ahead", std::string("\0\0\0\0\0\0\0\x05", 8), 1, 1},
      {"unknown class", unknownClass, 2, 1},
      {"bool byte 2", "2", 3, 2},
  };
  for (const auto& c : cases) {
    // Each lambda has a type of its own, so the table stores an index and the call is chosen here.
    int code = c.which == 0   ? loadFailure(c.bytes, readBytes)
               : c.which == 1 ? loadFailure(c.bytes, readObject)
                              : loadFailure(c.bytes, readBool);
    EXPECT_EQ(code, c.code) << c.what;
  }
}

TEST(BinarySerializationStreamTest, AnOlderVersionThanAClassNeedsIsUnsupported) {
  StringBufferSerializationArchive archive;
  BinarySerializationStream stream;
  // requireVersion looks only at the version and not at the mode, so a saving stream serves as
  // well as a loading one.
  stream.startSaving(&archive, 1, false);
  EXPECT_EQ(stream.requireVersion(1), 1);
  try {
    stream.requireVersion(2);
    // FAIL returns from the test, so the handler below runs only for a thrown exception.
    FAIL() << "no exception";
  } catch (SerializationException* e) {
    EXPECT_NE(dynamic_cast<SerializationUnsupportedException*>(e), nullptr);
    EXPECT_EQ(e->getCode(), 5);
    delete e;
  }
}

TEST(StringBufferSerializationArchiveTest, BytesWrittenOneByOneComeBackInOrderOverBuffers) {
  StringBufferSerializationArchive archive;
  std::string expected;
  for (int i = 0; i < 25000; ++i) {
    // The product repeats every 256 bytes, and adding i / 256 shifts each round by one, so a lost
    // or swapped stretch of 256 bytes would show.
    char c = static_cast<char>(i * 7 + i / 256);
    archive.writeBytes(&c, 1);
    expected += c;
  }
  std::string contents;
  archive.getContents(contents);
  EXPECT_EQ(contents, expected);
  // A large write crosses a buffer boundary too.
  std::string block(30000, 'q');
  // At 30000 bytes the block exceeds what a buffer started by one-byte writes is reserved for, so
  // it has to be split between the current buffer and a new one.
  archive.writeBytes(block.data(), static_cast<int>(block.size()));
  archive.getContents(contents);
  EXPECT_EQ(contents, expected + block);
}

}  // namespace
