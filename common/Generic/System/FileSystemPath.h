// A file or directory name as text, with the questions callers ask of names: relative or not,
// directory and file name, base name and extension, joining, making absolute, walking component
// by component and folding parent references. Pure text work; it touches no file. A local name
// is separated by "/" and "\", a remote name of the form host:/path by "/" only.
#pragma once

#include <string>

class FileSystemPath {
 public:
  FileSystemPath() = default;
  FileSystemPath(const std::string& text) : text_(text) {}  // NOLINT: a path is its text
  FileSystemPath(const char* text) : text_(text) {}         // NOLINT

  // Byte-wise three-way comparison of the texts.
  int compare(const FileSystemPath& other) const { return text_.compare(other.text_); }
  bool operator==(const FileSystemPath& other) const { return text_ == other.text_; }
  bool operator!=(const FileSystemPath& other) const { return text_ != other.text_; }
  bool operator<(const FileSystemPath& other) const { return text_ < other.text_; }
  std::string toString() const { return text_; }

  // "/" for a remote name, "/\" for any other.
  const char* getSeparators() const;
  // For host:/path (host of two characters or more): true with the host and the path from "/".
  bool splitRemoteHost(std::string& host, std::string& path) const;
  // Network shares and devices are not recognised on this platform: both always false.
  bool splitNetworkShare(std::string& server, std::string& share, std::string& rest) const;
  bool splitDevice(std::string& device, std::string& rest, bool& rooted) const;

  // A remote name is never relative; else true for an empty text or one not starting with a
  // separator.
  bool isRelative() const;
  // The text after the last separator (the whole text when there is none).
  std::string getFileName() const;
  // The file name up to its last "." (unchanged without a "." or when only "." starts it).
  std::string getBaseName() const;
  // The file name after its last "."; empty without one.
  std::string getExtension() const;
  // Directory (up to and including the last separator, one trailing separator not counted) and
  // file name; false for an empty text, a bare name, a name with only a trailing separator or
  // the root.
  bool split(std::string& directory, std::string& fileName) const;
  // The next component from position (leading separators skipped); position moves behind it.
  // An empty component at the end of the text.
  std::string getNextComponent(long& position) const;

  // Appends "/" unless the text ends with "/"; an empty text becomes "/".
  void ensureTrailingSeparator();
  // Joins a component, with "/" first unless the text is empty or ends with a separator.
  void append(const std::string& component);
  // Folds whole ".." components of an absolute name against the component before them; ".."
  // at the root stays at the root ("/a/.." is "/"). A relative name is left as it is.
  void normalize();
  // A relative name joined to the base directory; any other name unchanged. A remote result
  // loses its host and ":".
  FileSystemPath makeAbsolute(const FileSystemPath& base) const;

 private:
  bool isRemote() const;
  bool isSeparator(char c) const;

  std::string text_;
};
