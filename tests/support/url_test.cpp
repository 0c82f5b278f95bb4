// URL parsing: every field of the parsing table, and the full path.
#include "support/url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the parsing table: the input text and what each field or accessor should hold after
// parsing with "http" and 80 as the defaults. The name labels the generated test.
struct UrlCase {
  const char* name;
  const char* text;
  const char* scheme;
  const char* username;
  const char* password;
  const char* domain;
  int port;
  const char* path;
  const char* query;
  const char* fragment;
  const char* fullPath;
};
// Gtest prints a failing parameter through this overload, so a failure shows the case name rather
// than the struct's bytes.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }

class UrlParse : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlParse, SplitsEveryField) {
  const UrlCase& c = GetParam();
  // A text without a scheme gets "http" and one without a port gets 80, as the HostOnly and Empty
  // rows show.
  c_Url* url = (new c_Url)->m_new(c.text, "http", 80);
  EXPECT_EQ(url->m_text.ToUtf8(), c.text);
  EXPECT_EQ(url->m_scheme.ToUtf8(), c.scheme);
  EXPECT_EQ(url->m_username.ToUtf8(), c.username);
  EXPECT_EQ(url->m_password.ToUtf8(), c.password);
  EXPECT_EQ(url->p_Domain().ToUtf8(), c.domain);
  // A port that does not parse as a number yields 0, not the default 80 (PortThatIsNoNumber).
  EXPECT_EQ(url->p_Port(), c.port);
  EXPECT_EQ(url->m_path.ToUtf8(), c.path);
  EXPECT_EQ(url->m_query.ToUtf8(), c.query);
  EXPECT_EQ(url->m_fragment.ToUtf8(), c.fragment);
  // "?query" and "#fragment" are added only when they are non-empty. For example, "/" with
  // "Game=0504" gives "/?Game=0504".
  EXPECT_EQ(url->p_FullPath().ToUtf8(), c.fullPath);
}

// Each instantiation is named after its case, such as Table/UrlParse.Everything.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlParse,
    ::testing::Values(
        UrlCase{"Everything", "http://me:pw:x@host:8080/a/b?x=1#f", "http", "me", "pw:x", "host", 8080, "/a/b",
                "x=1", "f", "/a/b?x=1#f"},
        UrlCase{"HostOnly", "host", "http", "", "", "host", 80, "/", "", "", "/"},
        UrlCase{"ColonInThePath", "host/x:y", "http", "", "", "host", 80, "/x:y", "", "", "/x:y"},
        UrlCase{"QuestionMarkInTheFragment", "h/p#a?b", "http", "", "", "h", 80, "/p", "", "a?b", "/p#a?b"},
        UrlCase{"UserWithoutPassword", "ftp://u@h", "ftp", "u", "", "h", 80, "/", "", "", "/"},
        UrlCase{"SchemeMarkerInTheQuery", "h/p?u=a://b@c:9", "http", "", "", "h", 80, "/p", "u=a://b@c:9", "",
                "/p?u=a://b@c:9"},
        UrlCase{"PortBeforeTheQuery", "127.0.0.1:8504?Game=0504", "http", "", "", "127.0.0.1", 8504, "/",
                "Game=0504", "", "/?Game=0504"},
        UrlCase{"PortThatIsNoNumber", "h:x/p", "http", "", "", "h", 0, "/p", "", "", "/p"},
        UrlCase{"Empty", "", "http", "", "", "", 80, "/", "", "", "/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Url, ParsingAgainResetsEveryField) {
  c_Url* url = (new c_Url)->m_new("s://u:p@h:1/p?q#f", "http", 80);
  // The scheme, user, password, port 1, query and fragment from the first text must not survive.
  // The defaults given at construction take their place.
  url->p_Set2("other");
  EXPECT_EQ(url->m_scheme.ToUtf8(), "http");
  // The sum is zero only if all four fields are empty.
  EXPECT_EQ(url->m_username.Length() + url->m_password.Length() + url->m_query.Length() + url->m_fragment.Length(),
            0);
  EXPECT_EQ(url->p_Port(), 80);
  EXPECT_EQ(url->m_path.ToUtf8(), "/");
  EXPECT_EQ(url->p_Domain().ToUtf8(), "other");
}

}  // namespace
