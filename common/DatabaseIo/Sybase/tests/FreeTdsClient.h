// The project's FreeTDS wrapper library as the Sybase tests load it from the build's driver
// folder (on the test program's run path), with an initialised context of its own.
#pragma once

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/DatabaseIo/Sybase/SybaseDatabaseDriver.h"
#include "common/DatabaseIo/Sybase/SybaseServiceWrapper.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace sybtest {

// The FreeTDS wrapper library of the build, with an initialised context.
class FreeTdsClient {
 public:
  FreeTdsClient() {
    library_ = dlopen("libVHSybase15xDriver_64.so", RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) return;
    auto entry = reinterpret_cast<GetSybaseServiceWrapperObject>(
        dlsym(library_, "getSybaseServiceWrapperObject"));
    wrapper_.reset(entry());
    context_ = std::make_unique<SybaseContext>(wrapper_.get());
    try {
      context_->initialize();
    } catch (const ExceptionWithStatus& e) {
      ADD_FAILURE() << "the context did not start: " << e.getStatusMessage().getMessageId();
    }
  }
  ~FreeTdsClient() {
    context_.reset();
    wrapper_.reset();
    if (library_ != nullptr) dlclose(library_);
  }
  bool loaded() const { return library_ != nullptr; }
  SybaseServiceWrapper* wrapper() const { return wrapper_.get(); }
  void* context() const { return context_->getContextHandle(); }
  // What cs_convert makes of a text for the target format.
  std::vector<unsigned char> direct(const std::string& text, int32_t type, int32_t length,
                                    int32_t precision, int32_t scale) {
    SybaseDataFormat from;
    std::memset(&from, 0, sizeof from);
    from.dataType = sybase::kChar;
    from.maximumLength = static_cast<int32_t>(text.size());
    SybaseDataFormat to;
    std::memset(&to, 0, sizeof to);
    to.dataType = type;
    to.maximumLength = length;
    to.precision = precision;
    to.scale = scale;
    to.format = sybase::kUnused;
    std::vector<unsigned char> out(static_cast<size_t>(length), 0);
    EXPECT_EQ(wrapper_->convert(context(), &from, text.data(), &to, out.data(), nullptr), 1);
    return out;
  }

 private:
  void* library_ = nullptr;
  std::unique_ptr<SybaseServiceWrapper> wrapper_;
  std::unique_ptr<SybaseContext> context_;
};

}  // namespace sybtest
