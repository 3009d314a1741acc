// The row-wise bind memory of an Oracle statement: per row one 2-byte indicator per column,
// then each column's slot of its bind length, the row rounded to an even length; and for every
// large-object column one locator per row, kept outside the rows. The locator arrays are made
// once; the locators are renewed before every fetch.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/DatabaseIo/BindBuffer.h"

class OracleBindBuffer : public RowWiseBindBuffer {
 public:
  explicit OracleBindBuffer(int32_t columnAlignment) : columnAlignment_(columnAlignment) {}
  // Frees the locators when they are allocated.
  ~OracleBindBuffer() override;

  bool sharesLengthsWithIndicators() const override { return false; }
  // Allocating twice is an internal error.
  void allocate(DatabaseConnection* connection, const BindFieldList* fields,
                int32_t rows) override;
  bool alignsColumns() const override { return columnAlignment_ != 0; }
  int32_t getColumnAlignment() const { return columnAlignment_; }
  // The address of the row's locator and its size (8); false for ordinary columns.
  bool getLargeObjectLocation(int32_t column, int32_t row, void*& location,
                              int32_t& length) override;

  void allocateLocators();
  void freeLocators();
  void reallocateLocators();
  // Column i from 0; null for ordinary columns.
  void** getLocatorArray(int32_t column) const;
  bool hasLocators() const { return locatorsAllocated_; }

 private:
  struct LobColumn {
    int32_t bindType;
    void** locators = nullptr;  // owned array; the locators are the client's
  };

  int32_t columnAlignment_;
  std::vector<std::unique_ptr<LobColumn>> lobColumns_;
  bool allocated_ = false;
  bool locatorsAllocated_ = false;
  int32_t locatorSize_ = 8;
};
