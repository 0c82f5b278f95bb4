// The online scoreboard's framework side: what a score request carries and
// where it goes, how the service's reply fills the online board, the two
// score panels of the main menu's difficulty page and the in-game score
// line. The exchange itself (one HTTP GET at a time, its reply delivered
// during the update's asynchronous-event step) is the application's:
// c_MyGame::p_SendScores, p_GetURL, p_OnHttpRequestComplete and
// p_ManageOnline build on the functions here.
//
// Request. GET http://<host>/Scores.php?Game=0504&Score=<value>, where the
// value is the payload below, scrambled (bb_quor_Scramble) and then escaped
// with the markers of gamekit/scoreescape.h. Payload items, each followed
// by "{":
//
//   item | content
//   -----+------------------------------------------------------------------
//   1    | the user id, 17 digits
//   2    | the name, 13 characters, a "{" in it sent as a space
//   3    | the game number, four digits ("0504")
//   4    | bb_quor_QUOR_GameVersion, four digits
//   5    | the mode, four digits (always 0 here)
//   6..  | mode 0 only: per game type t = 1..Levels, the best score (slot
//        | 20t) and slot 20t + 10 (never written by the framework: 0 unless
//        | a save text carried something else), both decimal
//   last | "QUOR"
//
// Reply. Items separated by "{": item 0 is "OnlineScores", then one block
// of REPLY_BLOCK items per game type t = 1..Levels, starting at item
// 22(t - 1) + 1. Within a block (1-based): item 2 + 4k is the name of rank
// k (0..4), item 3 + 4k its score (leading decimal integer, as atoi); the
// other items are not read. A reply with fewer than 1 + 22 * Levels items
// is ignored as a whole: the board keeps what it had.
//
// Panels. The local panel (best five, and the latest five as a strip of
// stars whose height is the result over the best) stands at (x, y); the
// online panel is its mirror image at (jscrw - x, y), drawn only once a
// board has arrived. The main menu puts them on either side of the
// difficulty list, below the title logo (game/menus.cpp).
//
// Main thread only. The online arrays keep the last board for the rest of
// the run; nothing here is saved.
#pragma once

#include "runtime/array.h"
#include "runtime/string.h"

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------

const int ONLINE_SLOTS = 10000;    // indexed like the local score slots: 20t + rank
const int REPLY_BLOCK = 22;        // reply items per game type
const int REPLY_ITEM_NAME = 2;     // name of rank k: block item 2 + 4k (1-based)
const int REPLY_ITEM_SCORE = 3;    // score of rank k: block item 3 + 4k
const int REPLY_ITEMS_PER_RANK = 4;
const int ONLINE_TYPES_MAX = (ONLINE_SLOTS - 20) / 20;  // the most game types the arrays hold
const int SCORE_UNWRITTEN = 10;    // slot 20t + 10: sent beside the best, never written

enum QuorWebQueue {
  WEB_IDLE = 0,      // nothing issued yet
  WEB_ISSUED = 1,    // a request is outstanding
  WEB_ANSWERED = 2,  // the last request's reply has arrived
};

extern int bb_quor_QUOR_OnlineBoard;            // 1 once a board has arrived; 0 at start
extern int bb_quor_QUOR_OnScore[ONLINE_SLOTS];  // online scores, 20t + rank
extern Array<String> bb_quor_QUOR_OnName;       // online names, 20t + rank
extern int bb_quor_QUOR_Levels;                 // game types in the exchange (3)
extern int bb_quor_QUOR_GameVersion;            // version sent with the scores (1)
extern int bb_quor_QUOR_LastRank;               // local row to highlight; nothing sets it
extern int bb_quor_QUOR_LastPlay;               // game type of that row; 0: none
extern int bb_quor_QUOR_WebQueue;               // QuorWebQueue
extern String bb_quor_QUOR_WebReceived;         // "N/A" while outstanding, then the reply text

// ---------------------------------------------------------------------------
// Request
// ---------------------------------------------------------------------------

// The payload of a score request (see the table above), not yet scrambled.
String bb_quor_ScorePayload(int mode);
// Every character of the escape table replaced by its marker.
String bb_quor_EscapeScore(const String& text);
// "http://" + host + "/Scores.php?Game=" + four-digit game number + "&Score=".
String bb_quor_ScoreURL(const String& host);

// ---------------------------------------------------------------------------
// Reply
// ---------------------------------------------------------------------------

// Reads a reply that starts with "OnlineScores" into the online board.
// Item 0 other than exactly "OnlineScores" clears bb_quor_QUOR_OnlineBoard;
// a short reply changes nothing; otherwise ranks 0..4 of every game type
// are filled and the board is shown. Returns 1 when the board was filled.
int bb_quor_ReadBoard(const String& reply);

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

// The local panel of the game type under the difficulty cursor at (x, y),
// and the mirrored online panel at (jscrw - x, y) once a board has arrived.
// Rows are drawn only while the cursor is on an item of the list.
int bb_quor_Draw_Scoreboard(float x, float y);
// The in-game score line: one column per player (p2..p5 > 0 add columns),
// lives as icons when showLives is 1. Nothing in screenshot mode.
int bb_quor_ShowScores(int showLives, int p1, int p2, int p3, int p4, int p5);
