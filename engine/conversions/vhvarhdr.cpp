// The variable-record file header; see vhvarhdr.h.
#include "engine/conversions/vhvarhdr.h"

#include <cstring>

#include "engine/definitions/DefinitionRecords.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/records/vhofxsi.h"
#include "engine/tasks/vhrundate.h"

namespace {

// A value as zero-filled digits through the unsigned-integer-to-digits conversion.
void digits(int32_t value, unsigned char* target, int32_t count) {
  const auto v = static_cast<uint32_t>(value);
  ConversionStatus status{0, -1, -1};
  ConversionRoutine routine = vhcvfix(9, 4, 1, count);
  // A missing routine or a result other than 42 fills the field with '0' characters, so all count
  // bytes hold digits either way.
  if (routine == nullptr || routine(&v, 4, target, count, &status) != 42) {
    std::memset(target, '0', static_cast<size_t>(count));
  }
}

}  // namespace

void vh_variable_file_header(int32_t maximumLength, int32_t minimumLength, unsigned char* h) {
  // Only some offsets are set below, so the rest of the 128 bytes must be cleared here.
  std::memset(h, 0, 128);
  h[0] = 0x30;
  // A limit of 4095 marks byte 1 and 4096 marks byte 3; the other byte stays 0.
  if (maximumLength <= 4095) {
    h[1] = 0x7E;
  } else {
    h[3] = 0x7C;
  }
  // Both lengths are stored as their low 16 bits, high byte first: 4096 becomes 0x10, 0x00.
  h[56] = static_cast<unsigned char>((maximumLength >> 8) & 0xFF);
  h[57] = static_cast<unsigned char>(maximumLength & 0xFF);
  h[60] = static_cast<unsigned char>((minimumLength >> 8) & 0xFF);
  h[61] = static_cast<unsigned char>(minimumLength & 0xFF);
  const RunDate* date = vh_get_run_date();
  unsigned char fourDigits[4];
  digits(date->year, fourDigits, 4);
  // Only the last two of the four year digits are kept, so 2024 gives "24".
  std::memcpy(h + 8, fourDigits + 2, 2);
  digits(date->month + 1, h + 10, 2);
  digits(date->day, h + 12, 2);
  int32_t hour = 0, minute = 0, second = 0, hundredths = 0;
  vh_local_time_of_day(&hour, &minute, &second, &hundredths);
  digits(hour, h + 14, 2);
  digits(minute, h + 16, 2);
  digits(second, h + 18, 2);
  digits(hundredths, h + 20, 2);
  // Bytes 8 to 21 now hold the whole date and time; the copy to 22 to 35 must follow the last
  // digits call.
  std::memcpy(h + 22, h + 8, 14);
  h[37] = 0x3E;
  h[39] = 0x01;
  h[48] = 0x01;
  h[108] = 0x42;
  h[109] = 0x0B;
  h[110] = 0x00;
  h[111] = 0xF2;
}

void vh_write_variable_file_header(const OutputEntry* output, OutputBuffer* buffer) {
  vh_variable_file_header(output->maxRecordLength, output->minRecordLength,
                          reinterpret_cast<unsigned char*>(buffer->start));
  buffer->length = 128;
}
