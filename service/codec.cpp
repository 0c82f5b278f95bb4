// The score service's wire format (see codec.h for the layouts).
#include "service/codec.h"

#include <charconv>

#include "gamekit/scoreescape.h"

// ---------------------------------------------------------------------------
// Scramble and escape
// ---------------------------------------------------------------------------

ScrambleTable MakeScrambleTable(std::string_view keyword, int game) {
  // Entry i adds the keyword's byte at i mod length, read unsigned so bytes above 127 stay
  // positive, to i and the game number, mod 92. For example, a keyword starting with 'A' (65) and
  // game 1234 gives entry 0 = 1299 mod 92 = 11. The keyword must not be empty, since i % 0 is
  // undefined.
  ScrambleTable table{};
  for (int i = 0; i < SCRAMBLE_TABLE_SIZE; ++i) {
    const int key = static_cast<unsigned char>(keyword[i % keyword.size()]);
    table[i] = (key + i + game) % SCRAMBLE_RANGE;
  }
  return table;
}

std::string Unscramble(std::string_view text, const ScrambleTable& table) {
  std::string out(text.size(), ' ');
  // Rebuilds the running offset one position at a time, so each character depends on every table
  // entry before it, and the table repeats every 64 characters.
  int a = 0;  // the running offset the scramble added at this position
  for (size_t i = 0; i < text.size(); ++i) {
    a = (a + table[i % SCRAMBLE_TABLE_SIZE]) % SCRAMBLE_RANGE;
    // The character minus 32 and the offset a both lie in 0..91, so their difference lies in
    // -91..91. Adding 184 keeps it positive before the modulo. For example, 'C' (67) with a = 11
    // gives (35 - 11 + 184) mod 92 = 24, which is written as character 56.
    const int v = (static_cast<unsigned char>(text[i]) - 32 - a + 2 * SCRAMBLE_RANGE) % SCRAMBLE_RANGE;
    out[i] = static_cast<char>(v + 32);
  }
  return out;
}

namespace {

// Every marker is "*!", one letter, "!*": the letter alone tells which.
constexpr bool MarkersShareOneForm() {
  // Requires every marker to be exactly "*!", an uppercase letter, "!*" and a terminating zero.
  // The static_assert below then stops the build if any marker changes shape, which lets Unescape
  // test the fixed pattern instead of comparing each marker string.
  for (const QuorScoreEscape& e : kQuorScoreEscapes) {
    const char* m = e.marker;
    if (m[0] != '*' || m[1] != '!' || m[2] < 'A' || m[2] > 'Z' || m[3] != '!' || m[4] != '*' || m[5]) return false;
  }
  return true;
}
static_assert(MarkersShareOneForm());
const size_t kMarkerLength = 5;

// The character each marker letter stands for; 0 for letters no marker uses.
struct MarkerLetters {
  char plain[26] = {};
  constexpr MarkerLetters() {
    // Filled at compile time and indexed by letter - 'A'. If two markers share a letter, the later
    // one in the list wins.
    for (const QuorScoreEscape& e : kQuorScoreEscapes) plain[e.marker[2] - 'A'] = e.plain;
  }
};
constexpr MarkerLetters kMarkerLetters;

}  // namespace

std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A match needs a full five-character window, the fixed punctuation, an uppercase letter, and
    // a letter that some marker uses. Otherwise the '*' is copied as is. Matches never overlap,
    // and a replaced character is never examined again.
    if (text[i] == '*' && i + kMarkerLength <= text.size() && text[i + 1] == '!' && text[i + 3] == '!' &&
        text[i + 4] == '*' && text[i + 2] >= 'A' && text[i + 2] <= 'Z' && kMarkerLetters.plain[text[i + 2] - 'A']) {
      out += kMarkerLetters.plain[text[i + 2] - 'A'];
      // The loop's own increment supplies the fifth step past the marker.
      i += kMarkerLength - 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Request
// ---------------------------------------------------------------------------

namespace {

// Indexed by Reject value, so the order must follow the enum. The static_assert checks only the
// count, not the order.
const char* const kRejectNames[] = {
    /* REJECT_NONE    */ "none",
    /* REJECT_PATH    */ "path",
    /* REJECT_QUERY   */ "query",
    /* REJECT_GAME    */ "game",
    /* REJECT_PAYLOAD */ "payload",
    /* REJECT_ID      */ "user-id",
    /* REJECT_FIELD   */ "field",
    /* REJECT_SCORE   */ "score",
};
static_assert(sizeof(kRejectNames) / sizeof(kRejectNames[0]) == REJECT_COUNT);

// Fixed widths, so the id and the name are taken by position rather than split on "{".
const int ID_LENGTH = 17;
const int NAME_LENGTH = 13;

bool AllDigits(std::string_view s) {
  // Empty text is refused, so an empty item never passes as a number.
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Exactly four digits, as the game writes its numbers.
bool FourDigits(std::string_view s, int* out) {
  // Leading zeros are allowed here, so "0042" gives 42. After the digit check, from_chars cannot
  // fail.
  if (s.size() != 4 || !AllDigits(s)) return false;
  std::from_chars(s.data(), s.data() + 4, *out);
  return true;
}

// A decimal integer as the game writes one: an optional "-" (only when
// `sign`), no leading zero, within [lo, hi].
bool Decimal(std::string_view s, bool sign, long long lo, long long hi, long long* out) {
  // A '-' is stripped only when a sign is allowed; otherwise it fails the digit check. At most 10
  // digits keeps the value well inside long long. A leading zero is refused except in "0" itself.
  std::string_view digits = sign && !s.empty() && s[0] == '-' ? s.substr(1) : s;
  if (!AllDigits(digits) || digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) return false;
  if (digits.size() != s.size() && digits == "0") return false;  // "-0"
  long long v = 0;
  // Parses the whole text, sign included, so "-123" gives -123 before the range check.
  std::from_chars(s.data(), s.data() + s.size(), v);
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Gregorian rule: 2000 and 2024 are leap years, 2100 is not.
bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// YYYYMMDDHHMMSSrrr: a real calendar date from 2000 to `latestDate` and a
// real time of day; rrr is any number.
bool PlausibleId(std::string_view id, int latestDate) {
  if (id.size() != ID_LENGTH || !AllDigits(id)) return false;
  auto num = [&](size_t at, size_t n) {
    int v = 0;
    std::from_chars(id.data() + at, id.data() + at + n, v);
    return v;
  };
  const int year = num(0, 4), month = num(4, 2), day = num(6, 2);
  const int hour = num(8, 2), minute = num(10, 2), second = num(12, 2);
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes kDays.
  if (year < 2000 || month < 1 || month > 12 || day < 1) return false;
  const int days = kDays[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
  // num(0, 8) reads YYYYMMDD as one integer for the comparison. For example, 20240229 passes the
  // day check because 2024 is a leap year, while 20230229 fails it. The rrr digits are never
  // checked.
  if (day > days || num(0, 8) > latestDate) return false;
  return hour < 24 && minute < 60 && second < 60;
}

// The raw query's value of `key` when the query holds exactly "Game" and
// "Score", each once.
bool SplitQuery(std::string_view query, std::string_view* game, std::string_view* score) {
  bool haveGame = false, haveScore = false;
  while (true) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const size_t eq = pair.find('=');
    // A pair without "=" refuses the whole query. This includes an empty query and the empty pair
    // after a trailing "&".
    if (eq == std::string_view::npos) return false;
    // Splits at the first "=" only, so "Score=a=b" gives the value "a=b".
    const std::string_view key = pair.substr(0, eq), value = pair.substr(eq + 1);
    if (key == "Game" && !haveGame) {
      *game = value;
      haveGame = true;
    } else if (key == "Score" && !haveScore) {
      *score = value;
      haveScore = true;
    } else {
      return false;
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return haveGame && haveScore;
}

// Splits the items after the name: each is followed by "{".
std::vector<std::string_view> SplitItems(std::string_view text) {
  std::vector<std::string_view> items;
  items.reserve(16);  // a game of up to five types needs no second allocation
  size_t start = 0, brace;
  // Returns one piece more than there are "{". For example, "a{b{" gives "a", "b", "". The views
  // point into `text`, which must outlive them.
  while ((brace = text.find('{', start)) != std::string_view::npos) {
    items.push_back(text.substr(start, brace - start));
    start = brace + 1;
  }
  items.push_back(text.substr(start));  // after the last "{": must be empty
  return items;
}

}  // namespace

// `r` must be below REJECT_COUNT.
const char* RejectName(Reject r) { return kRejectNames[r]; }

std::vector<GameCodec> MakeGameCodecs(std::span<const GameConfig> games) {
  std::vector<GameCodec> codecs;
  // Each table is built once here, so decoding a request only looks one up.
  for (const GameConfig& g : games) codecs.push_back({g, MakeScrambleTable(g.keyword, g.number)});
  return codecs;
}

Reject DecodeTarget(std::string_view target, std::span<const GameCodec> games, int latestDate,
                    Submission* out) {
  static constexpr std::string_view kPath = "/Scores.php";
  const size_t question = target.find('?');
  // With no "?", substr(0, npos) is the whole target, so a bare "/Scores.php" passes this check
  // and is refused as a query instead.
  if (target.substr(0, question) != kPath) return REJECT_PATH;
  if (question == std::string_view::npos) return REJECT_QUERY;

  std::string_view gameText, scoreText;
  if (!SplitQuery(target.substr(question + 1), &gameText, &scoreText)) return REJECT_QUERY;
  int gameNumber = 0;
  if (!FourDigits(gameText, &gameNumber)) return REJECT_GAME;
  const GameCodec* game = nullptr;
  for (const GameCodec& g : games) {
    // If several games share a number, the last one wins.
    if (g.config.number == gameNumber) game = &g;
  }
  if (!game) return REJECT_GAME;

  const std::string scrambled = Unescape(scoreText);
  // Tested after unescaping, so a character produced by a marker must also lie in 32..123 ('{' is
  // 123).
  for (char c : scrambled) {
    if (c < 32 || c > 123) return REJECT_PAYLOAD;  // the scramble never writes these
  }
  const std::string payload = Unscramble(scrambled, game->table);

  // id "{" name "{" by position, then the "{"-separated items.
  const size_t head = ID_LENGTH + 1 + NAME_LENGTH + 1;
  // head is 32: the id fills 0..16, "{" sits at 17, the name fills 18..30, and "{" sits at 31.
  if (payload.size() < head || payload[ID_LENGTH] != '{' || payload[head - 1] != '{') {
    return REJECT_PAYLOAD;
  }
  const std::vector<std::string_view> items = SplitItems(std::string_view(payload).substr(head));
  enum { ITEM_GAME, ITEM_VERSION, ITEM_MODE, ITEM_SCORES };
  const int types = game->config.types;
  // The expected count is the three fixed items, then two per type, then "QUOR", then the empty
  // tail. For T = 2 that is 9 items, with "QUOR" at index 7.
  if (static_cast<int>(items.size()) != ITEM_SCORES + 2 * types + 2 ||
      items[ITEM_SCORES + 2 * types] != "QUOR" || !items.back().empty()) {
    return REJECT_PAYLOAD;
  }

  const std::string_view id = std::string_view(payload).substr(0, ID_LENGTH);
  // The checks run in this order, so a payload with both a bad layout and a bad id reports
  // REJECT_PAYLOAD.
  if (!PlausibleId(id, latestDate)) return REJECT_ID;
  int itemGame = 0, version = 0, mode = 0;
  if (!FourDigits(items[ITEM_GAME], &itemGame) || itemGame != gameNumber ||
      !FourDigits(items[ITEM_VERSION], &version) || version < 1 ||
      !FourDigits(items[ITEM_MODE], &mode) || mode != 0) {
    return REJECT_FIELD;
  }
  // Each score must be unsigned and at most the game's maxScore. Each extra may be any 32-bit
  // integer.
  std::vector<SubmittedScore> scores(types);
  for (int t = 0; t < types; ++t) {
    long long score = 0, extra = 0;
    if (!Decimal(items[ITEM_SCORES + 2 * t], false, 0, game->config.maxScore, &score) ||
        !Decimal(items[ITEM_SCORES + 2 * t + 1], true, INT32_MIN, INT32_MAX, &extra)) {
      return REJECT_SCORE;
    }
    scores[t] = {score, extra};
  }

  // Every refusal returns before this point, so *out is written only on success.
  out->game = gameNumber;
  out->userId = std::string(id);
  // Taken by position, so a "{" inside the name is kept.
  out->name = payload.substr(ID_LENGTH + 1, NAME_LENGTH);
  out->version = version;
  out->mode = mode;
  out->scores = std::move(scores);
  return REJECT_NONE;
}

// ---------------------------------------------------------------------------
// Reply
// ---------------------------------------------------------------------------

std::string EncodeReply(std::span<const std::vector<BoardEntry>> boards) {
  std::string body = "OnlineScores{";
  int type = 1;
  for (const std::vector<BoardEntry>& board : boards) {
    body += std::to_string(type++) + '{';
    // Each rank writes four items: name, score, rank and an empty item. A missing rank writes an
    // empty name with score 0.
    for (int k = 0; k < BOARD_SHOWN; ++k) {
      if (k < static_cast<int>(board.size())) {
        // A copy, so the board itself keeps the original name.
        std::string name = board[k].name;
        for (char& c : name) {
          if (c == '{') c = '(';  // the client splits the reply on "{"
        }
        body += name + '{' + std::to_string(board[k].score) + '{';
      } else {
        body += "{0{";
      }
      body += std::to_string(k + 1) + "{{";
    }
    // Closes the block with its 22nd, empty item: 1 + 5 × 4 + 1. For example, type 1 with one
    // entry "Ann" scoring 50 starts "1{Ann{50{1{{{0{2{{".
    body += '{';
  }
  return body;
}
