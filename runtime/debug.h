// Console output, runtime errors, fatal signals and the stop protocol.
//
// bbPrint is the only log: UTF-8 text and a newline on stdout, flushed.
// bbError("") is how the application ends itself (status 0, at once);
// bbError with a message is a runtime error: "Kavrin Runtime Error : " and
// the message on stdout, then the stop protocol on stderr/stdin. Without a
// debugger stdin is empty and the process ends with status -1 (255).
//
// The stop protocol (dbg_stop): writes "{{~~" + position + "~~}}" to stderr
// and reads command lines from stdin: "?" reads again, "@<address>" prints
// an object's debug() text, "e" "l" "r" "s" return (the error is reported
// again), "q" ends with status 0; anything else, end of input or a line cut
// at 255 characters ends with status -1.
#pragma once

#include "runtime/string.h"

class Object;

extern const char* dbg_info;  // current debug position; never set here, so null
extern String dbg_exstack;    // stack text of the last dbg_throw

int bbPrint(const String& text);
int bbDebugLog(const String& text);
[[noreturn]] void bbError(const String& message);
[[noreturn]] void dbg_error(const char* message);
void dbg_stop();
int bbDebugStop();
void dbg_print(const String& text);
String dbg_stacktrace();
[[noreturn]] void dbg_throw(const char* message);
void dbg_callstack();
void sighandler(int signal);

// Texts for a debugger's variable display.
String dbg_type(bool*);
String dbg_type(int*);
String dbg_type(float*);
String dbg_type(String*);
String dbg_value(bool value);
String dbg_value(int value);
String dbg_value(float value);
String dbg_value(const String& value);
String dbg_ptr_value(const void* p);
