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
  *error = "unknown store \"" + StoreUrlForLog(url) + "\" (expected sqlite:PATH or postgresql://...)";
  return nullptr;
}

std::string StoreUrlForLog(const std::string& url) {
  static const std::string kHidden = "***";
  std::string out = url;
  // The user part ends at the last "@" before the path; the password is
  // what follows the first ":" within it.
  const size_t scheme = out.find("://");
  if (scheme != std::string::npos) {
    const size_t start = scheme + 3;
    const size_t pathAt = out.find_first_of("/?", start);
    const size_t at = out.rfind('@', pathAt == std::string::npos ? std::string::npos : pathAt - 1);
    if (at != std::string::npos && at >= start) {
      const size_t colon = out.find(':', start);
      if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, kHidden);
    }
  }
  // Query parameters: "password=..." up to the next "&".
  const size_t query = out.find('?');
  for (size_t key = query; key != std::string::npos; key = out.find('&', key + 1)) {
    static const std::string kKey = "password=";
    if (out.compare(key + 1, kKey.size(), kKey) != 0) continue;
    const size_t value = key + 1 + kKey.size();
    const size_t end = out.find('&', value);
    out.replace(value, (end == std::string::npos ? out.size() : end) - value, kHidden);
  }
  return out;
}
