// Loads the Unicode-services driver by name, as the engine does, and hands out its wrapper for
// the length of one test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/Generic/System/DynamicLoadableLibrarySystemObject.h"
#include "common/Generic/Utilities/IcuWrapper.h"

class UnicodeDriverTest : public testing::Test {
 protected:
  void SetUp() override {
    library_.reset(DynamicLoadableLibrarySystemObject::create());
    library_->setLibraryName("ROZOVAzadov");
    ASSERT_TRUE(library_->load());
    auto get = reinterpret_cast<GetIcuWrapperObjectFunction>(
        library_->getSymbol("getIcuWrapperObject"));
    destroy_ = reinterpret_cast<DeleteIcuWrapperObjectFunction>(
        library_->getSymbol("deleteIcuWrapperObject"));
    ASSERT_NE(get, nullptr);
    ASSERT_NE(destroy_, nullptr);
    wrapper_ = get();
    ASSERT_NE(wrapper_, nullptr);
  }

  void TearDown() override {
    if (wrapper_ != nullptr) destroy_(wrapper_);
  }

  std::unique_ptr<DynamicLoadableLibrarySystemObject> library_;
  DeleteIcuWrapperObjectFunction destroy_ = nullptr;
  IcuWrapper* wrapper_ = nullptr;
};
