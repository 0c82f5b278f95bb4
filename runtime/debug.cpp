// Console output, runtime errors, fatal signals and the stop protocol.
#include "runtime/debug.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/object.h"

// Null until some other code sets it; dbg_stop then prints "(null)" as the position and
// dbg_stacktrace returns an empty string.
const char* dbg_info = nullptr;
String dbg_exstack;

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

int bbPrint(const String& text) {
  // One buffer for the program's life; the text goes through a C string, so
  // output stops at a code unit 0.
  static std::string buffer;
  // Reusing one static buffer keeps its capacity between calls, so repeated prints do not allocate
  // again once it has grown.
  buffer = text.ToUtf8();
  buffer += '\n';
  fputs(buffer.c_str(), stdout);
  fflush(stdout);
  return 0;
}

int bbDebugLog(const String& text) { return bbPrint(text); }

// Unlike bbPrint, this writes with fwrite on the buffer's size, so a zero byte in the Latin-1 text
// does not cut the output.
void dbg_print(const String& text) {
  static std::string buffer;
  buffer = text.ToLatin1();
  buffer += '\n';
  fwrite(buffer.data(), 1, buffer.size(), stderr);
  fflush(stderr);
}

String dbg_stacktrace() {
  if (!dbg_info || !*dbg_info) return String();
  return String(dbg_info) + String("\n");
}

void dbg_callstack() {}

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------

void bbError(const String& message) {
  // An empty message is the application's own exit: status 0, with no error text.
  if (message.Length() == 0) exit(0);
  dbg_error(message.ToLatin1().c_str());
}

void dbg_error(const char* message) {
  // dbg_stop returns on the commands e, l, r and s, so the error and stack are printed again and
  // the protocol restarts; the loop is what keeps this function from returning.
  for (;;) {
    bbPrint(String("Kavrin Runtime Error : ") + String(message));
    bbPrint(dbg_stacktrace());
    dbg_stop();
  }
}

void dbg_stop() {
  // The position is never recorded in this program; the marker says so.
  fprintf(stderr, "{{~~%s~~}}\n", dbg_info ? dbg_info : "(null)");
  // An empty string makes dbg_print write a single newline to stderr after the marker.
  dbg_print(String());
  for (;;) {
    char line[256];
    if (!fgets(line, sizeof line, stdin)) exit(-1);
    char* nl = strchr(line, '\n');
    // A line without its newline was cut at 255 characters, or input ended mid-line; both end the
    // process with -1.
    if (!nl) exit(-1);  // cut at 255 characters
    *nl = 0;
    switch (line[0]) {
      case '?':
        continue;
      case '@': {
        void* p = nullptr;
        // If sscanf cannot parse an address, p stays null and only an empty line is printed.
        sscanf(line + 1, "%p", &p);
        dbg_print(p ? static_cast<Object*>(p)->debug() : String());
        continue;
      }
      case 'e':
      case 'l':
      case 'r':
      case 's':
        return;
      case 'q':
        exit(0);
      default:
        printf("????? %s ?????", line);
        fflush(stdout);
        exit(-1);
    }
  }
}

int bbDebugStop() {
  dbg_stop();
  return 0;
}

void dbg_throw(const char* message) {
  // The stack text is saved before the throw; the thrown value is the message pointer itself.
  dbg_exstack = dbg_stacktrace();
  throw message;
}

// Each case calls dbg_error, which never returns, so no case falls through to the next.
void sighandler(int sig) {
  switch (sig) {
    case SIGILL:
      dbg_error("Illegal instruction");
    case SIGFPE:
      dbg_error("Floating point exception");
    case SIGSEGV:
      dbg_error("Memory access violation");
    default:
      dbg_error("Unknown signal");
  }
}

// ---------------------------------------------------------------------------
// Debugger value texts
// ---------------------------------------------------------------------------

String dbg_type(bool*) { return "Bool"; }
String dbg_type(int*) { return "Int"; }
String dbg_type(float*) { return "Float"; }
String dbg_type(String*) { return "String"; }

String dbg_value(bool value) { return value ? "True" : "False"; }

String dbg_value(int value) { return String(value); }

String dbg_value(float value) {
  char buf[64];
  snprintf(buf, sizeof buf, "%.17lg", static_cast<double>(value));
  // Whole values get ".0" so they read as floats: 3.0f prints "3" and becomes "3.0", while 0.5f
  // stays "0.5".
  if (!strchr(buf, '.') && !strchr(buf, 'e')) strcat(buf, ".0");
  return buf;
}

String dbg_value(const String& value) {
  String s = value;
  // The cut to 100 code units comes before escaping, so each escaped character can push the result
  // past 105 characters.
  if (s.Length() > 100) s = s.Slice(0, 100) + String("...");
  s = s.Replace("\"", "~q").Replace("\t", "~t").Replace("\n", "~n").Replace("\r", "~r");
  return String("\"") + s + String("\"");
}

String dbg_ptr_value(const void* p) {
  char buf[32];
  snprintf(buf, sizeof buf, "%p", p);
  const char* s = buf;
  // Drops a leading "0x" where the C library writes one, so the address text is bare hex.
  if (s[0] == '0' && s[1] == 'x') s += 2;
  return s;
}
