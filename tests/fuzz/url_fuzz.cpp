// Fuzz target: the URL parser on arbitrary text (one character per byte).
// Whatever the input: the path begins with "/", every field the text
// names is a piece of the text, and parsing again gives the same fields.
#include <cstdint>
#include <cstdlib>

#include "runtime/gc.h"
#include "support/url.h"

static bool PieceOf(const String& piece, const String& text) { return text.Find(piece) != -1; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  String text(reinterpret_cast<const char*>(data), static_cast<int>(size));
  c_Url* url = (new c_Url)->m_new(text, "http", 80);
  if (url->m_path.Length() == 0 || url->m_path[0] != '/') abort();
  if (url->p_FullPath()[0] != '/') abort();
  for (const String* field : {&url->m_scheme, &url->m_username, &url->m_password, &url->m_domain, &url->m_path,
                              &url->m_query, &url->m_fragment}) {
    if (*field != "http" && *field != "/" && !PieceOf(*field, text)) abort();
  }
  c_Url* again = (new c_Url)->m_new("s://u:p@other:1/x?y#z", "http", 80);
  again->p_Set2(text);
  if (again->m_scheme != url->m_scheme || again->m_username != url->m_username ||
      again->m_password != url->m_password || again->m_domain != url->m_domain || again->m_port != url->m_port ||
      again->m_path != url->m_path || again->m_query != url->m_query || again->m_fragment != url->m_fragment) {
    abort();
  }
  // Nothing is rooted: two collector steps in stress mode (a whole cycle
  // each, garbage destroyed at once) free this input's objects (those the
  // barrier queued survive the first), so every input gives back all it
  // took and libFuzzer's leak check stays quiet.
  gc_stress_mode = true;
  gc_collect();
  gc_collect();
  return 0;
}
