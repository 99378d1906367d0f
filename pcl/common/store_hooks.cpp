#include "store_hooks.h"

namespace {
StoreHooks g_hooks;
}  // namespace

void SetStoreHooks(const StoreHooks* hooks) { g_hooks = hooks ? *hooks : StoreHooks{}; }

const StoreHooks& GetStoreHooks() { return g_hooks; }
