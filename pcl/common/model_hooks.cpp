// The hooks through which the model database reader reaches the rest of the
// common library.
#include "model_hooks.h"

namespace {

ModelHooks& Hooks() {
  static ModelHooks hooks;
  return hooks;
}

}  // namespace

void SetModelHooks(const ModelHooks* hooks) { Hooks() = hooks ? *hooks : ModelHooks{}; }

const ModelHooks& GetModelHooks() { return Hooks(); }

void ModelTrace(const char* line) {
  if (Hooks().trace) Hooks().trace(line);
}
