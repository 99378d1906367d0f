// The kept model databases behind OpenModelDatabaseFile and
// CloseModelDatabase.
#pragma once

#include "pclcommon/model/model_context.h"

namespace model_cache {

// While keeping is on and the file's stamp can be read: true, with a context
// of the database at `path` in `out` (reused, made from the kept bytes or
// read anew), or null when it cannot be opened. False otherwise: the caller
// then opens it as before.
[[nodiscard]] bool Open(const WCHAR* path, ModelContext*& out);
// Takes back a context that Open gave out; false when it is not kept (the
// caller then closes it as before).
[[nodiscard]] bool Return(ModelContext* context);
// A context freed without Return is no longer lent.
void Forget(const ModelContext* context);

}  // namespace model_cache
