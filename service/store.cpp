// The ranking order shared by every store and the in-memory boards, and the
// choice of a store by its URL's scheme.
#include "service/store.h"

#include "service/pgstore.h"
#include "service/sqlitestore.h"

bool RanksBefore(const BoardEntry& a, const BoardEntry& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.achieved != b.achieved) return a.achieved < b.achieved;
  return a.userId < b.userId;
}

namespace {

// The kinds of store, by the prefix their URLs start with. `rest` is the
// URL without the prefix when `keepPrefix` is false, else the whole URL.
struct StoreKind {
  const char* prefix;
  bool        keepPrefix;
  std::unique_ptr<ScoreStore> (*make)(const std::string& rest);
};

const StoreKind kStoreKinds[] = {
    {"sqlite:", false, MakeSqliteStore},
    {"postgresql://", true, MakePostgresStore},
    {"postgres://", true, MakePostgresStore},
};

}  // namespace

std::unique_ptr<ScoreStore> OpenStore(const std::string& url, std::string* error) {
  for (const StoreKind& kind : kStoreKinds) {
    const std::string prefix = kind.prefix;
    if (url.compare(0, prefix.size(), prefix) != 0) continue;
    std::unique_ptr<ScoreStore> store = kind.make(kind.keepPrefix ? url : url.substr(prefix.size()));
    if (!store->Open(error)) return nullptr;
    return store;
  }
  *error = "unknown store \"" + url + "\" (expected sqlite:PATH or postgresql://...)";
  return nullptr;
}
