// The maker's job-attribute library as the PJL job header uses it: loaded
// from the driver module's directory under the file name that the model
// database gives (header item 20), with its entries bound by name. A missing
// library, or a name that is not a plain file name, leaves every entry
// unbound. The library is held for one header and freed with this object.
#pragma once

#include "pclcommon/model/model_file.h"
#include "qelpk/qelpk_api.h"
#include "vplat/windows.h"

class JobAttributeLibrary {
 public:
  JobAttributeLibrary() = default;
  ~JobAttributeLibrary();
  JobAttributeLibrary(const JobAttributeLibrary&) = delete;
  JobAttributeLibrary& operator=(const JobAttributeLibrary&) = delete;

  // Loads the library that `model` names, once; later calls answer what the
  // first one found. True when it is loaded.
  [[nodiscard]] bool Load(ModelFile* model);
  bool loaded() const { return module_ != nullptr; }

  PFN_PKGetVJCLStringOfNup nup = nullptr;
  PFN_PKGetVJCLStringOfHostAddress host_address = nullptr;
  PFN_PKGetVJCLStringOfJobOwnerFromInputA owner_from_input = nullptr;
  PFN_PKGetVJCLStringOfJobOwnerStringFromUserHostName owner_from_user_host = nullptr;
  PFN_PKGetVJCLStringOfHostNameEx host_name = nullptr;

 private:
  bool tried_ = false;
  HMODULE module_ = nullptr;
};
