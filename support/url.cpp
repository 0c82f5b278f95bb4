// URL parsing; the rules are tabled in url.h.
#include "support/url.h"

// Stores the defaults first, because p_Set2 resets every field from them before parsing.
c_Url* c_Url::m_new(String url, String defaultScheme, int defaultPort) {
  m_defaultScheme = defaultScheme;
  m_defaultPort = defaultPort;
  p_Set2(url);
  return this;
}

void c_Url::p_Set2(String url) {
  m_text = url;
  m_scheme = m_defaultScheme;
  m_username = "";
  m_password = "";
  m_domain = "";
  m_port = m_defaultPort;
  m_path = "/";
  m_query = "";
  m_fragment = "";

  int q = url.Find("?");
  int h = url.Find("#");
  if (q != -1 && h != -1 && h < q) q = -1;  // that "?" belongs to the fragment
  int end = q != -1 ? q : h != -1 ? h : url.Length();
  // Only a found position ahead of end counts, so separators inside the query or fragment are
  // ignored; in "a.com?x=b@c" end is 5 and the "@" at 9 gives no user info.
  auto before = [end](int i) { return i != -1 && i < end; };

  int start = 0;
  int i = url.Find("://");
  if (before(i)) {
    m_scheme = url.Slice(0, i);
    start = i + 3;
  }

  int at = url.Find("@", start);
  if (before(at)) {
    int colon = url.Find(":", start);
    if (colon != -1 && colon < at) {
      m_username = url.Slice(start, colon);
      m_password = url.Slice(colon + 1, at);
    } else {
      m_username = url.Slice(start, at);
    }
    start = at + 1;
  }

  int colon = url.Find(":", start);
  int slash = url.Find("/", start);
  int hostEnd = before(slash) ? slash : end;
  if (before(colon) && (!before(slash) || colon < slash)) {
    m_domain = url.Slice(start, colon);
    // For "h:81/p" the colon at 1 lies before the slash at 4, so domain is "h", port is 81 and
    // path is "/p".
    m_port = url.Slice(colon + 1, hostEnd).ToInt();
  } else {
    m_domain = url.Slice(start, hostEnd);
  }
  if (before(slash)) m_path = url.Slice(slash, end);

  // Since q was dropped when "#" came first, any h here lies after q.
  if (q != -1) m_query = url.Slice(q + 1, h != -1 ? h : url.Length());
  if (h != -1) m_fragment = url.Slice(h + 1);
}

String c_Url::p_FullPath() {
  String path = m_path;
  // An empty query or fragment adds no separator, so "x?#" yields only the path.
  if (m_query.Length()) path += String("?") + m_query;
  if (m_fragment.Length()) path += String("#") + m_fragment;
  return path;
}
