// Console output and the ways a runtime error ends the process, watched
// from outside through runtime_child.
#include <gtest/gtest.h>

#include "runtime/array.h"
#include "runtime/debug.h"
#include "tests/fixtures/child_process.h"

namespace {

struct ErrorCase {
  const char* name;
  std::vector<std::string> args;
  const char* stdinText;  // nullptr: stdin closed
  int status;
  const char* out;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// The expected stdout for the message "Oops": the report prefix, the message, then a blank line.
const char kOops[] = "Kavrin Runtime Error : Oops\n\n";

class ErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// The child's path comes first in argv, followed by the case's own arguments. The timeout is
// asserted fatally before anything else, so a child left waiting on stdin fails here and never has
// its status compared.
TEST_P(ErrorTest, EndsWithStatusAndOutput) {
  const ErrorCase& c = GetParam();
  std::vector<std::string> argv = {TestBinDir() + "/runtime_child"};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  ChildResult r = RunChild(argv, c.stdinText, 20);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, c.status);
  EXPECT_EQ(r.out, c.out);
}

// With stdin closed or ending mid-line, the child ends 255 after the report. An answer of q ends
// it with 0. An answer of ? or @0 reads another line, and e prints the report again. Any other
// answer is echoed between question marks and the child ends with 255. Signals 11, 8 and 4 each
// get their own message. The name generator turns each case name into its test name, so every name
// must be unique and usable as an identifier.
INSTANTIATE_TEST_SUITE_P(
    Runtime, ErrorTest,
    ::testing::Values(
        ErrorCase{"EmptyMessageEndsQuietly", {"error", ""}, nullptr, 0, ""},
        ErrorCase{"NoDebugger", {"error", "Oops"}, nullptr, 255, kOops},
        ErrorCase{"QuitAnswer", {"error", "Oops"}, "q\n", 0, kOops},
        ErrorCase{"QuestionReadsAgain", {"error", "Oops"}, "?\nq\n", 0, kOops},
        ErrorCase{"NullObjectAddress", {"error", "Oops"}, "@0\nq\n", 0, kOops},
        ErrorCase{"ErrorAnswerReportsAgain", {"error", "Oops"}, "e\nq\n", 0,
                  "Kavrin Runtime Error : Oops\n\nKavrin Runtime Error : Oops\n\n"},
        ErrorCase{"UnknownAnswer", {"error", "Oops"}, "x\n", 255,
                  "Kavrin Runtime Error : Oops\n\n????? x ?????"},
        ErrorCase{"LineWithoutNewline", {"error", "Oops"}, "q", 255, kOops},
        ErrorCase{"SegmentationFault", {"signal", "11"}, nullptr, 255,
                  "Kavrin Runtime Error : Memory access violation\n\n"},
        ErrorCase{"FloatingPoint", {"signal", "8"}, nullptr, 255,
                  "Kavrin Runtime Error : Floating point exception\n\n"},
        ErrorCase{"IllegalInstruction", {"signal", "4"}, nullptr, 255,
                  "Kavrin Runtime Error : Illegal instruction\n\n"},
        ErrorCase{"PrintIsUtf8", {"print"}, nullptr, 0, "caf\xc3\xa9\n"}),
    [](const ::testing::TestParamInfo<ErrorCase>& i) { return i.param.name; });

// Even with stdin closed, the error path writes this stop marker and a blank line to stderr, apart
// from the stdout report.
TEST(Debug, StopMarkerGoesToStderr) {
  ChildResult r = RunChild({TestBinDir() + "/runtime_child", "error", "Oops"}, nullptr, 20);
  EXPECT_EQ(r.err, "{{~~(null)~~}}\n\n");
}

#ifdef HW_CHECKS
// Built only under HW_CHECKS: index 3 of a three-element array must end the child like any other
// runtime error.
TEST(Debug, ArrayIndexOutOfRangeIsARuntimeError) {
  ChildResult r = RunChild({TestBinDir() + "/runtime_child", "index", "3"}, nullptr, 20);
  EXPECT_EQ(r.exitStatus, 255);
  EXPECT_EQ(r.out, "Kavrin Runtime Error : Array index out of range\n\n");
}
#endif

// Floats always show a fractional part or an exponent, so 2.0f prints as "2.0". Strings are
// quoted, and the quote, tab, newline and carriage return are written as tilde escapes.
TEST(Debug, ValueTexts) {
  EXPECT_EQ(dbg_value(true), String("True"));
  EXPECT_EQ(dbg_value(-7), String("-7"));
  EXPECT_EQ(dbg_value(2.0f), String("2.0"));
  EXPECT_EQ(dbg_value(0.5f), String("0.5"));
  EXPECT_EQ(dbg_value(1e20f), String("1.0000000200408773e+20"));
  EXPECT_EQ(dbg_value(String("a\"b\tc\nd\re")), String("\"a~qb~tc~nd~re\""));
  // Joining with "x" over 102 empty strings puts an x between each pair, 101 in all.
  String longText = String("x").Join(Array<String>(102));  // 101 x's
  // A 101-unit string gives 105 units: 100 units of text, three more, and the two quotes.
  EXPECT_EQ(dbg_value(longText).Length(), 100 + 3 + 2);
  // Pointers print in hexadecimal without a prefix.
  EXPECT_EQ(dbg_ptr_value(reinterpret_cast<void*>(0x1234)), String("1234"));
}

}  // namespace
