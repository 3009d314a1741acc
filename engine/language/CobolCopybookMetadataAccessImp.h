// The reader of a COBOL copybook named as a data dictionary: it parses the copybook in its
// linked invocation in the dialect it was made for (1 COBOL, 2 VS COBOL, 3 ACUCOBOL), so that the
// linked task holds the copybook's records, conditions and RENAMES fields.
#pragma once

#include <cstdint>

#include "engine/files/ExternalMetadataAccessInterface.h"

struct TextLineBuffer;

class CobolCopybookMetadataAccessImp : public ExternalMetadataAccessInterface {
 public:
  // A reader registered with the invocation's object collector, which deletes it at tear-down.
  static CobolCopybookMetadataAccessImp* create(const NameRecord& file, int32_t dialect,
                                                int32_t dialectOption, int32_t reservedWord);

  CobolCopybookMetadataAccessImp(const NameRecord& file, int32_t dialect, int32_t dialectOption,
                                 int32_t reservedWord)
      : ExternalMetadataAccessInterface(file),
        dialect(dialect),
        dialectOption(dialectOption),
        reservedWord(reservedWord) {}

  // Parses the copybook in the linked invocation (message 2160 when the file cannot be read)
  // and leaves that invocation defined; returns the linked call's result word. Only bomSetting
  // of the arguments is used.
  int read(void* reader, int importAll, void* layoutNames, int bomSetting) override;
  // The copybook's lines when they were fetched already (a copybook on a server), else none.
  void useLines(TextLineBuffer* lines) { lines_ = lines; }

  const int32_t dialect;        // 1 COBOL, 2 VS COBOL, 3 ACUCOBOL
  const int32_t dialectOption;  // handed to the linked task's COBOL settings
  const int32_t reservedWord;   // kept and passed on

 private:
  TextLineBuffer* lines_ = nullptr;
};
