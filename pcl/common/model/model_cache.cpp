// Model databases kept between opens: the bytes of both files as they were
// read, and the contexts closed since, ready for the next open.
#include "model/model_cache.h"

#include <algorithm>
#include <cstdint>
#include <future>
#include <list>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "model/model_hooks.h"
#include "model/model_internal.h"
#include "model/model_system.h"
#include "pclcommon/model/model_cache.h"
#include "pclcommon/model/model_format.h"

namespace {

// Databases kept, the most recently opened first (a module serves a few
// printers' models at once).
constexpr std::size_t kKeptDatabases = 4;
// Closed contexts kept per database: a job keeps one open throughout and
// opens a few more inside it.
constexpr std::size_t kIdleContexts = 4;

struct KeptDatabase {
  std::uint64_t id = 0;
  std::u16string path;
  std::u16string base_path;  // empty when the model names no base file
  model_system::FileStamp model_stamp;
  model_system::FileStamp base_stamp;
  std::vector<std::uint8_t> model_bytes;
  std::vector<std::uint8_t> base_bytes;
  std::vector<ModelContext*> idle;
  // A reference to each resource module the files name: a text read from
  // one loads and frees it, which then costs no mapping of the module.
  std::vector<HMODULE> modules;
};

struct Cache {
  std::uint64_t generation = 0;  // tells a cache made again from the one a read began in
  std::uint64_t next_id = 1;
  std::list<KeptDatabase> databases;
  std::unordered_map<const ModelContext*, std::uint64_t> lent;  // context to the database it came from
  // Paths a thread is reading outside the lock; other opens of them wait
  // for it rather than read the files again.
  std::unordered_map<std::u16string, std::shared_future<void>> reading;
};

// Guards g_cache and all it holds: the PDEVs of several threads open and
// close models while the module's entry may turn keeping off. Recursive, as
// freeing a context forgets it under the same lock. Made at load and never
// destroyed, so it outlives every exit handler.
// Never held while a module is loaded or freed: keeping is turned off from
// a module's detach, with the loader lock held, and loading under this lock
// would take the two locks in the opposite order.
constinit std::recursive_mutex g_lock;
static_assert(std::is_trivially_destructible_v<std::recursive_mutex>);
// Caches made so far, under g_lock.
std::uint64_t g_generations = 0;
// Made when keeping is turned on and freed when it is turned off; no static
// object, as a module may be unloaded after the process's exit handlers
// ran. Null: nothing kept.
Cache* g_cache = nullptr;

void Discard(ModelContext* context) {
  (void)UnloadModelDatabaseFiles(context->model, context->base);
  FreeModelContext(context);
}

// What a dropped database leaves to free outside the lock.
struct Dropped {
  std::vector<ModelContext*> contexts;
  std::vector<HMODULE> modules;
};

void Drop(Cache& cache, std::list<KeptDatabase>::iterator it, Dropped& out) {
  out.contexts.insert(out.contexts.end(), it->idle.begin(), it->idle.end());
  out.modules.insert(out.modules.end(), it->modules.begin(), it->modules.end());
  cache.databases.erase(it);
}

void DiscardAll(const Dropped& dropped) {
  for (ModelContext* c : dropped.contexts) Discard(c);
  for (HMODULE m : dropped.modules) model_system::FreeResourceModule(m);
}

void HoldModules(ModelFile* file, std::vector<HMODULE>& out) {
  std::uint16_t count = 0;
  if (!model_detail::IsLoaded(file) || model_detail::ItemCount(file, model_item::kResourceModules, count) != kPclOk)
    return;
  for (std::uint16_t i = 0; i < count; ++i)
    if (HMODULE m = model_detail::LoadNamedModule(file, i)) out.push_back(m);
}

bool Unchanged(const KeptDatabase& kept, const model_system::FileStamp& model_stamp) {
  if (!(kept.model_stamp == model_stamp)) return false;
  if (kept.base_path.empty()) return true;
  model_system::FileStamp base_stamp;
  return model_system::ReadFileStamp(kept.base_path.c_str(), base_stamp) && base_stamp == kept.base_stamp;
}

std::vector<std::uint8_t> CopyOf(const ModelFile* file) {
  return model_detail::IsLoaded(file) ? std::vector<std::uint8_t>(file->bytes, file->bytes + file->length)
                                      : std::vector<std::uint8_t>();
}

// The database at `path`, read from its files into a new context; `kept`
// is filled when it can be kept: the base file's stamp must still match the
// bytes read.
ModelContext* ReadDatabase(const WCHAR* path, const model_system::FileStamp& stamp, KeptDatabase& kept, bool& keep) {
  keep = false;
  ModelContext* c = CreateModelContext();
  if (!c) return nullptr;
  if (LoadModelDatabaseFiles(path, c->model, c->base) != kPclOk) {
    FreeModelContext(c);
    return nullptr;
  }
  kept.path = path;
  kept.model_stamp = stamp;
  if (model_detail::IsLoaded(c->base)) {
    std::unique_ptr<ModelFileHeader> header;
    if (ReadModelFileHeader(c->model, header) != kPclOk || !header->base_name.present()) return c;
    const std::u16string_view p(path);
    const auto slash = p.find_last_of(u"\\/");
    kept.base_path = std::u16string(slash == std::u16string_view::npos ? std::u16string_view() : p.substr(0, slash + 1));
    kept.base_path += header->base_name.view();
    if (!model_system::ReadFileStamp(kept.base_path.c_str(), kept.base_stamp) ||
        kept.base_stamp.size != c->base->length)
      return c;
    kept.base_bytes = CopyOf(c->base);
  }
  kept.model_bytes = CopyOf(c->model);
  keep = kept.model_stamp.size == c->model->length;
  if (keep) {
    HoldModules(c->model, kept.modules);
    HoldModules(c->base, kept.modules);
  }
  return c;
}

// What an open found under the lock.
enum class Found {
  kNotKept,  // keeping is off or the file's stamp cannot be read
  kContext,  // a context of a kept database
  kRead,     // nothing kept: this open reads the files
  kWait,     // another thread is reading the files
};

Found Lookup(const WCHAR* path, model_system::FileStamp& stamp, ModelContext*& c, Dropped& dropped,
             std::shared_future<void>& other_read, std::promise<void>& our_read, std::uint64_t& generation) {
  if (!g_cache || !path) return Found::kNotKept;
  Cache& cache = *g_cache;
  if (!model_system::ReadFileStamp(path, stamp)) return Found::kNotKept;
  auto it = std::find_if(cache.databases.begin(), cache.databases.end(),
                         [&](const KeptDatabase& d) { return d.path == path; });
  if (it != cache.databases.end() && !Unchanged(*it, stamp)) {
    Drop(cache, it, dropped);
    it = cache.databases.end();
  }
  if (it == cache.databases.end()) {
    if (const auto r = cache.reading.find(path); r != cache.reading.end()) {
      other_read = r->second;
      return Found::kWait;
    }
    cache.reading.emplace(path, our_read.get_future().share());
    generation = cache.generation;
    return Found::kRead;
  }
  cache.databases.splice(cache.databases.begin(), cache.databases, it);
  if (!it->idle.empty()) {
    c = it->idle.back();
    it->idle.pop_back();
    c->model->pos = 0;
    c->base->pos = 0;
    // A resource module missing at an earlier use is tried again, as a
    // new open would.
    if (c->model->shared && !c->model->shared->module1) c->model->shared->references_enabled = 1;
  } else if ((c = CreateModelContext()) != nullptr &&
             LoadModelDatabaseFromBytes(it->model_bytes, it->base_bytes, c->model, c->base) != kPclOk) {
    FreeModelContext(c);
    c = nullptr;
  }
  if (c) cache.lent[c] = it->id;
  return Found::kContext;
}

// Reads the database outside the lock (it loads the resource modules the
// files name) and keeps it when the cache it was begun for is still there.
ModelContext* ReadAndKeep(const WCHAR* path, const model_system::FileStamp& stamp, std::uint64_t generation,
                          Dropped& dropped) {
  KeptDatabase kept;
  bool keep = false;
  ModelContext* c = ReadDatabase(path, stamp, kept, keep);
  std::lock_guard guard(g_lock);
  if (!g_cache || g_cache->generation != generation) keep = false;
  if (g_cache && g_cache->generation == generation) g_cache->reading.erase(path);
  if (!c || !keep) {
    dropped.modules.insert(dropped.modules.end(), kept.modules.begin(), kept.modules.end());
    return c;
  }
  Cache& cache = *g_cache;
  kept.id = cache.next_id++;
  cache.databases.push_front(std::move(kept));
  cache.lent[c] = cache.databases.front().id;
  if (cache.databases.size() > kKeptDatabases) Drop(cache, std::prev(cache.databases.end()), dropped);
  return c;
}

// Takes a lent context back among the idle ones, under the lock; its policy
// goes to `policy` to be freed outside it.
bool Keep(ModelContext* context, PolicyRecord*& policy) {
  if (!g_cache) return false;
  Cache& cache = *g_cache;
  const auto lent = cache.lent.find(context);
  if (lent == cache.lent.end()) return false;
  const std::uint64_t id = lent->second;
  cache.lent.erase(lent);
  const auto it = std::find_if(cache.databases.begin(), cache.databases.end(),
                               [&](const KeptDatabase& d) { return d.id == id; });
  if (it == cache.databases.end() || it->idle.size() >= kIdleContexts || !context->model->shared) return false;
  for (const ModelScratchSlot& slot : context->model->shared->slots)
    if (slot.in_use) return false;
  policy = context->policy;
  context->policy = nullptr;
  it->idle.push_back(context);
  return true;
}

}  // namespace

namespace model_cache {

bool Open(const WCHAR* path, ModelContext*& out) {
  out = nullptr;
  ModelContext* c = nullptr;
  Dropped dropped;
  Found found = Found::kWait;
  while (found == Found::kWait) {
    model_system::FileStamp stamp;
    std::shared_future<void> other_read;
    // Broken or kept, it lets the waiting opens go once this one is done.
    std::promise<void> our_read;
    std::uint64_t generation = 0;
    {
      std::lock_guard guard(g_lock);
      found = Lookup(path, stamp, c, dropped, other_read, our_read, generation);
    }
    if (found == Found::kWait) {
      other_read.wait();
    } else if (found == Found::kRead) {
      c = ReadAndKeep(path, stamp, generation, dropped);
      our_read.set_value();
    }
  }
  DiscardAll(dropped);
  if (found == Found::kNotKept) return false;
  if (c && GetModelHooks().load_policy) c->policy = GetModelHooks().load_policy(c);
  out = c;
  return true;
}

bool Return(ModelContext* context) {
  PolicyRecord* policy = nullptr;
  {
    std::lock_guard guard(g_lock);
    if (!Keep(context, policy)) return false;
  }
  // The policy file is read again at each open, as it was before keeping.
  if (policy && GetModelHooks().free_policy) GetModelHooks().free_policy(policy);
  return true;
}

void Forget(const ModelContext* context) {
  std::lock_guard guard(g_lock);
  if (g_cache) g_cache->lent.erase(context);
}

}  // namespace model_cache

void KeepModelDatabases(bool keep) {
  Dropped dropped;
  {
    std::lock_guard guard(g_lock);
    if (keep) {
      if (!g_cache && (g_cache = new (std::nothrow) Cache) != nullptr) g_cache->generation = ++g_generations;
      return;
    }
    if (!g_cache) return;
    while (!g_cache->databases.empty()) Drop(*g_cache, g_cache->databases.begin(), dropped);
    delete g_cache;
    g_cache = nullptr;
  }
  DiscardAll(dropped);
}
