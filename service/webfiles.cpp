// The page's files (see webfiles.h).
#include "service/webfiles.h"

#include <algorithm>

const char kIsolationHeaders[] =
    "Cross-Origin-Opener-Policy: same-origin\r\n"
    "Cross-Origin-Embedder-Policy: require-corp\r\n"
    "Cross-Origin-Resource-Policy: same-origin\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Cache-Control: no-cache\r\n";

namespace {

// The page's names when the target is "/", in order of preference.
const char* const kPageNames[] = {"index.html", "huddlewick.html"};

bool NameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// extension | Content-Type
const struct {
  const char* extension;
  const char* type;
} kContentTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript"},
    {".wasm", "application/wasm"},
    {".data", "application/octet-stream"},
    {".css", "text/css"},
    {".json", "application/json"},
    {".png", "image/png"},
    {".ico", "image/x-icon"},
    {".txt", "text/plain; charset=utf-8"},
};

}  // namespace

std::optional<std::string> WebPath(std::string_view target) {
  target = target.substr(0, target.find('?'));
  if (target.empty() || target[0] != '/') return std::nullopt;
  std::string_view rest = target.substr(1);
  if (rest.empty()) return std::string();
  for (size_t start = 0; start <= rest.size();) {
    const size_t slash = std::min(rest.find('/', start), rest.size());
    const std::string_view segment = rest.substr(start, slash - start);
    if (segment.empty() || segment[0] == '.') return std::nullopt;
    for (char c : segment) {
      if (!NameByte(c)) return std::nullopt;
    }
    start = slash + 1;
  }
  return std::string(rest);
}

std::string_view ContentType(std::string_view name) {
  for (const auto& t : kContentTypes) {
    const std::string_view ext = t.extension;
    if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext) return t.type;
  }
  return "application/octet-stream";
}

WebFolder::WebFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::path root = std::filesystem::canonical(folder, ec);
  if (!ec && std::filesystem::is_directory(root, ec)) m_root = std::move(root);
}

std::optional<std::filesystem::path> WebFolder::Resolve(const std::string& relative) const {
  if (relative.empty()) {
    for (const char* page : kPageNames) {
      if (auto found = Resolve(page)) return found;
    }
    return std::nullopt;
  }
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(m_root / relative, ec);
  if (ec || !std::filesystem::is_regular_file(real, ec)) return std::nullopt;
  // Inside the folder: the root's components are a proper prefix of the
  // file's (a symlink may point anywhere, even to a sibling named alike).
  auto r = m_root.begin(), f = real.begin();
  for (; r != m_root.end(); ++r, ++f) {
    if (f == real.end() || *r != *f) return std::nullopt;
  }
  return real;
}
