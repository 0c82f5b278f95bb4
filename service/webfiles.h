// The page's files, served when the service is started with --web DIR: the
// web build of the game (its page, script, WebAssembly and data bundle)
// from one folder, so that one process serves the game and its scoreboard
// on one port. Pure functions and a read-only folder: callable from any
// network thread.
//
// Which targets name a file (WebPath): origin form only ("/..."), the
// query dropped; every segment made of letters, digits, ".", "_" and "-",
// not starting with "." (so no "..", no hidden files) and not empty. A
// percent sign (an encoded dot or slash), a backslash, "//", an absolute
// URL or any other byte is refused as it stands, never decoded: the build's
// file names need none of them. "/" is the page: index.html, or else
// huddlewick.html (the name the web build gives it).
//
// A name that resolves, through symlinks, outside the folder or to anything
// but a regular file is not found (WebFolder::Resolve).
//
// Every file goes out with the headers that make the page cross-origin
// isolated (kIsolationHeaders): a page that runs threads needs them, and
// any other page is unaffected.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Header lines sent with every file, each ending in CRLF.
extern const char kIsolationHeaders[];

// The file `target` names, relative to the folder ("" for the page), or
// nothing when the target is refused.
std::optional<std::string> WebPath(std::string_view target);

// The Content-Type of a file, by its extension (application/octet-stream
// for any other).
std::string_view ContentType(std::string_view name);

class WebFolder {
 public:
  // The folder as given; Valid tells whether it exists as a folder.
  explicit WebFolder(const std::string& folder);
  bool Valid() const { return !m_root.empty(); }

  // The real path of the regular file `relative` (from WebPath) names
  // inside the folder, or nothing.
  std::optional<std::filesystem::path> Resolve(const std::string& relative) const;

 private:
  std::filesystem::path m_root;  // canonical; empty when the folder is missing
};
