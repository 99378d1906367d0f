// Owners for what vorlui opens of the common library: the model database.
#pragma once

#include <memory>

#include "pclcommon/model/model_context.h"

namespace vorlui {

struct ModelCloser {
  void operator()(ModelContext* context) const noexcept { CloseModelDatabase(context); }
};
// An open model database, closed with the owner.
using UniqueModel = std::unique_ptr<ModelContext, ModelCloser>;

}  // namespace vorlui
