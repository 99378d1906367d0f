// Loading the job-attribute library named by the model database.
#include "jobheader/job_attribute_library.h"

#include <string>

#include "pclcommon/base/module_setup.h"
#include "pclcommon/base/utilities.h"
#include "pclcommon/model/model_query.h"
#include "pclcommon/pjl/pjl_vocabulary.h"

namespace {

template <typename Fn>
Fn Bind(HMODULE module, const char* name) {
  // An entry the library does not export becomes null. The step through void (*)() avoids a
  // compiler warning about casting between unlike function types.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

JobAttributeLibrary::~JobAttributeLibrary() {
  // The bound entries point into this module and must not be called afterwards.
  if (module_) FreeLibrary(module_);
}

bool JobAttributeLibrary::Load(ModelFile* model) {
  if (tried_) return loaded();
  // Set before the first check, so a failed attempt is not repeated either.
  tried_ = true;
  const ModelText name = GetModelString(model, pjl_item::kJobAttributeLibrary, 0);
  // The name comes from model data: it must stay a file of the driver
  // directory.
  if (!name.present() || !IsPlainFileName(name.view())) return false;
  WCHAR directory[MAX_PATH] = {};
  if (!GetModuleDirectory(directory, sizeof directory)) return false;
  // No separator is added, so the directory has to end with one.
  const std::u16string path = std::u16string(directory) + std::u16string(name.view());
  // At most 259 characters pass, leaving room for the terminator within MAX_PATH (260).
  if (path.size() >= MAX_PATH) return false;
  module_ = LoadLibraryW(path.c_str());
  if (!module_) return false;
  nup = Bind<PFN_PKGetVJCLStringOfNup>(module_, kPkNupName);
  host_address = Bind<PFN_PKGetVJCLStringOfHostAddress>(module_, kPkHostAddressName);
  owner_from_input = Bind<PFN_PKGetVJCLStringOfJobOwnerFromInputA>(module_, kPkOwnerFromInputAName);
  owner_from_user_host = Bind<PFN_PKGetVJCLStringOfJobOwnerStringFromUserHostName>(module_, kPkOwnerFromUserHostName);
  host_name = Bind<PFN_PKGetVJCLStringOfHostNameEx>(module_, kPkHostNameExName);
  // True speaks for the module only; each entry needs its own null test before a call.
  return true;
}
