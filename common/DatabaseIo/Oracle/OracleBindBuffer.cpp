// Oracle bind buffers and their large-object locators.
#include "common/DatabaseIo/Oracle/OracleBindBuffer.h"

#include "common/DatabaseIo/BindFieldInformation.h"
#include "common/DatabaseIo/Oracle/Oci8DatabaseConnection.h"
#include "common/DatabaseIo/Oracle/OciServiceContext.h"
#include "common/DatabaseIo/Oracle/OciServiceWrapper.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {
// Adds to the row-wise memory of the base class an array of client locators for the columns of
// type 112, 113 and 114. allocate makes one entry per column, null for ordinary ones;
// allocateLocators then fills the arrays through the connection's service context, and
// freeLocators hands the locators back. reallocateLocators does both and reuses the arrays.
// locatorsAllocated_ guards the order: allocating twice in a row, or freeing when nothing is
// allocated, is an internal error.
const char kOracleBindBufferSource[] =
    "HalvornEngine/implementation/DatabaseIo/Oracle/OracleBindBuffer";

bool isLobType(int32_t type) { return type == 112 || type == 113 || type == 114; }

Oci8DatabaseConnection* oracleConnection(DatabaseConnection* connection) {
  auto* oracle = dynamic_cast<Oci8DatabaseConnection*>(connection);
  if (oracle == nullptr) reportInternalError(kOracleBindBufferSource, 17);
  return oracle;
}
}  // namespace

OracleBindBuffer::~OracleBindBuffer() {
  if (locatorsAllocated_) {
    try {
      freeLocators();
    } catch (...) {
      // The client's locators go with its environment.
    }
  }
  for (auto& column : lobColumns_) {
    if (column != nullptr) delete[] column->locators;
  }
}

void OracleBindBuffer::allocate(DatabaseConnection* connection, const BindFieldList* fields,
                                int32_t rows) {
  if (allocated_ || !lobColumns_.empty()) reportInternalError(kOracleBindBufferSource, 36);
  // Set before the work starts, so that after an exception from the base class a second call is
  // still reported.
  allocated_ = true;
  RowWiseBindBuffer::allocate(connection, fields, rows);
  // Entry 0 of the field list is skipped, so lobColumns_[0] belongs to field 1 and the column
  // numbers taken by getLocatorArray count from 0.
  for (size_t i = 1; i < fields->size(); ++i) {
    const int32_t type = (*fields)[i]->getBindTypeCode();
    if (isLobType(type)) {
      auto column = std::make_unique<LobColumn>();
      column->bindType = type;
      lobColumns_.push_back(std::move(column));
    } else {
      lobColumns_.push_back(nullptr);
    }
  }
}

void OracleBindBuffer::allocateLocators() {
  if (locatorsAllocated_) reportInternalError(kOracleBindBufferSource, 53);
  OciServiceContext* context = oracleConnection(getConnection())->getOciServiceContext();
  for (auto& column : lobColumns_) {
    if (column == nullptr) continue;
    if (column->locators == nullptr) {
      // The trailing parentheses set the slots to null, which is how freeLocators recognises a row
      // without a locator.
      column->locators = new void*[static_cast<size_t>(getRowCapacity())]();
    }
    for (int32_t row = 0; row < getRowCapacity(); ++row) {
      column->locators[row] = column->bindType == 114 ? context->allocateFileLocator(false)
                                                      : context->allocateLobLocator(false);
    }
  }
  locatorsAllocated_ = true;
}

void OracleBindBuffer::freeLocators() {
  if (!locatorsAllocated_) reportInternalError(kOracleBindBufferSource, 70);
  OciServiceContext* context = oracleConnection(getConnection())->getOciServiceContext();
  // Cleared before the first locator is freed: if descriptorFree throws, the destructor does not
  // start freeing again.
  locatorsAllocated_ = false;
  for (auto& column : lobColumns_) {
    if (column == nullptr || column->locators == nullptr) continue;
    const uint32_t type = column->bindType == 114 ? oci::kDescriptorFile : oci::kDescriptorLob;
    for (int32_t row = 0; row < getRowCapacity(); ++row) {
      if (column->locators[row] == nullptr) continue;
      void* locator = column->locators[row];
      column->locators[row] = nullptr;
      context->descriptorFree(locator, type);
    }
  }
}

void OracleBindBuffer::reallocateLocators() {
  if (locatorsAllocated_) freeLocators();
  allocateLocators();
}

void** OracleBindBuffer::getLocatorArray(int32_t column) const {
  if (column < 0 || column >= static_cast<int32_t>(lobColumns_.size())) return nullptr;
  return lobColumns_[column] == nullptr ? nullptr : lobColumns_[column]->locators;
}

bool OracleBindBuffer::getLargeObjectLocation(int32_t column, int32_t row, void*& location,
                                              int32_t& length) {
  void** locators = getLocatorArray(column);
  if (locators == nullptr || row < 0 || row >= getRowCapacity()) return false;
  // Hands out the address of the slot, not the locator in it. The array stays where it is when
  // reallocateLocators renews the locators, so an address given out earlier then leads to the new
  // locator.
  location = &locators[row];
  length = locatorSize_;
  return true;
}
