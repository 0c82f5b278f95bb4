// URLs: c_Url splits a URL text into scheme, user name, password, domain,
// port, path, query and fragment.
//
// Parsing (p_Set2), positions 0-based, every search from the left:
//   Q  first "?"; it does not count when a "#" comes before it
//   H  first "#"
//   E  end of the part before query and fragment: Q if it counts, else H,
//      else the text's end
//   scheme    text before the first "://" when that lies before E
//   user info text up to the first "@" before E, split at its first ":"
//             into user name and password
//   domain    up to the first ":" or "/" before E; a ":" ahead of the "/"
//             starts the port (its integer value, to the "/" or E)
//   path      from the first "/" before E up to E, "/" when there is none
//   query     after Q up to H (or the end); fragment after H
// Fields the text does not name keep their defaults (table in c_Url).
//
// Main thread; no limits beyond the text's length.
#pragma once

#include "runtime/object.h"

class c_Url : public Object {
 public:
  String m_defaultScheme;  // used when the text names no scheme
  int m_defaultPort = 0;   // used when the text names no port
  String m_text;           // the text last parsed; ""
  String m_scheme;         // m_defaultScheme
  String m_username;       // ""
  String m_password;       // ""
  String m_domain;         // ""
  int m_port = 0;          // m_defaultPort
  String m_path;           // "/"; always begins with "/"
  String m_query;          // "" (without the "?")
  String m_fragment;       // "" (without the "#")

  c_Url* m_new(String url, String defaultScheme, int defaultPort);
  void p_Set2(String url);
  String p_Domain() { return m_domain; }
  int p_Port() { return m_port; }
  // The path, then "?" + query and "#" + fragment when they are not empty.
  String p_FullPath();
};
