// Reading one value of a record through a record descriptor, for tests of the descriptors the
// engine builds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/FieldHandling/ValueDescriptor.h"

// The value of an id in a record, "<missing>" when the record lacks it, "<unknown>" when the
// descriptor has no such id.
inline std::string descriptorValueOf(RecordDescriptor* d, const ValueId& id,
                                     const std::string& record) {
  const ValueDescriptor* value = d->getFieldValue(id);
  if (value == nullptr) return "<unknown>";
  std::unique_ptr<ProcessedRecordInformation> info(d->newProcessedRecordInformation());
  const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
  info->processRecord(bytes, static_cast<uint32_t>(record.size()));
  ValueSlice work{nullptr, 0};
  ValueSlice out{};
  ValueExtractionInformation how{};
  if (value->extractValue(bytes, static_cast<uint32_t>(record.size()), info.get(), work, out,
                          how) != ValueDescriptor::kFound) {
    return "<missing>";
  }
  return std::string(reinterpret_cast<const char*>(out.data), out.length);
}
