// The translator refuses what it does not handle, naming the instruction and
// its line, so that a later change to the program cannot be translated
// wrongly in silence.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Translation {
  int status = -1;
  std::string messages;
};

Translation translate(const std::string& name, const std::string& ir) {
  std::filesystem::create_directories(IR86_WORK_DIR);
  const std::string base = std::string(IR86_WORK_DIR) + "/" + name;
  std::ofstream(base + ".ll") << ir;
  const std::string command = std::string(IR86_PROGRAM) + " " + base + ".ll -o " + base + ".asm 2>" + base + ".err";
  Translation t;
  int raw = std::system(command.c_str());
  t.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream err(base + ".err");
  std::ostringstream text;
  text << err.rdbuf();
  t.messages = text.str();
  return t;
}

// A function whose fourth line is `body`.
std::string function_with(const std::string& body) {
  return "target datalayout = \"e-m:e-p:16:16-i32:16-i64:16-f32:16-f64:16-a:8-n8:16-S16\"\n"
         "define i16 @f(i16 %a, i16 %b) {\n"
         "bb:\n" +
         body +
         "\n"
         "  ret i16 %a\n"
         "}\n";
}

struct Refused {
  const char* name;
  const char* line;      // the fourth line of the function
  const char* named;     // what the message must name
};

const Refused REFUSED[] = {
    {"float_add", "  %c = fadd double 1.0, 2.0", "fadd"},
    {"phi", "  %c = phi i16 [ 0, %bb ]", "phi"},
    {"switch", "  switch i16 %a, label %bb [ i16 0, label %bb ]", "switch"},
    {"odd_width", "  %c = add i24 1, 2", "i24"},
    {"intrinsic", "  %c = call i16 @llvm.ctpop.i16(i16 %a)", "llvm.ctpop.i16"},
    {"inline_assembly", "  call void asm sideeffect \"cli\", \"\"()", "inline assembly"},
    {"signed_byte_division", "  %c = sdiv i8 1, 2", "'sdiv' of i8"},
    {"boolean_sum", "  %c = add i1 true, true", "'add' of i1"},
    {"ordered_boolean_compare", "  %c = icmp slt i1 true, false", "ordered compare of i1"},
    // Refusals that arise below the instruction name it too.
    {"void_intrinsic", "  call void @llvm.trap()", "llvm.trap"},
    {"sizeless_alloca", "  %c = alloca void, align 2", "alloca void"},
};

}  // namespace

TEST(ir86, refuses_what_it_does_not_handle_with_its_name_and_line) {
  for (const Refused& r : REFUSED) {
    Translation t = translate(r.name, function_with(r.line));
    EXPECT_EQ(t.status, 1) << r.name;
    EXPECT_NE(t.messages.find(r.named), std::string::npos) << r.name << ": " << t.messages;
    EXPECT_NE(t.messages.find("line 4"), std::string::npos) << r.name << ": " << t.messages;
  }
}

TEST(ir86, translates_a_function_it_handles) {
  Translation t = translate("plain", function_with("  %c = add i16 %a, %b"));
  EXPECT_EQ(t.status, 0) << t.messages;
  std::ifstream in(std::string(IR86_WORK_DIR) + "/plain.asm");
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\nf:\n"), std::string::npos);
  EXPECT_NE(text.str().find("cpu 8086"), std::string::npos);
}

// An argument read again and again is read from the caller's words once and
// held in a register the calls keep; an argument read once is read in place.
TEST(ir86, holds_an_argument_read_often_in_a_register) {
  const std::string ir =
      "target datalayout = \"e-m:e-p:16:16-i32:16-i64:16-f32:16-f64:16-a:8-n8:16-S16\"\n"
      "declare void @g(i16)\n"
      "define void @f(i16 %a, i16 %b) {\n"
      "  call void @g(i16 %a)\n  call void @g(i16 %a)\n  call void @g(i16 %a)\n  call void @g(i16 %a)\n"
      "  call void @g(i16 %b)\n"
      "  ret void\n"
      "}\n";
  Translation t = translate("argument_held", ir);
  ASSERT_EQ(t.status, 0) << t.messages;
  std::ifstream in(std::string(IR86_WORK_DIR) + "/argument_held.asm");
  std::ostringstream text;
  text << in.rdbuf();
  const std::string code = text.str();
  auto count = [&](const std::string& s) {
    size_t n = 0;
    for (size_t at = code.find(s); at != std::string::npos; at = code.find(s, at + 1)) ++n;
    return n;
  };
  // Below the saved SI and BP, %a is at [bp+6] and %b at [bp+8].
  EXPECT_EQ(count("[bp+6]"), 1u) << code;
  EXPECT_GE(count("push si"), 4u) << code;  // saved, then the arguments after the first
  EXPECT_EQ(count("push word [bp+8]"), 1u) << code;
}

TEST(ir86, loads_a_pointer_argument_once_for_the_stores_through_it) {
  // Stores through %p between which nothing else changes BX: the pointer,
  // an argument no store can reach, is loaded for the first alone.
  const std::string ir =
      "target datalayout = \"e-m:e-p:16:16-i32:16-i64:16-f32:16-f64:16-a:8-n8:16-S16\"\n"
      "define void @f(i16* %p) {\n"
      "  store i16 0, i16* %p, align 2\n"
      "  %q = getelementptr inbounds i16, i16* %p, i16 1\n"
      "  store i16 7, i16* %q, align 2\n"
      "  %r = getelementptr inbounds i16, i16* %p, i16 2\n"
      "  store i16 0, i16* %r, align 2\n"
      "  ret void\n"
      "}\n";
  Translation t = translate("pointer_argument", ir);
  ASSERT_EQ(t.status, 0) << t.messages;
  std::ifstream in(std::string(IR86_WORK_DIR) + "/pointer_argument.asm");
  std::ostringstream text;
  text << in.rdbuf();
  const std::string code = text.str();
  size_t loads = 0;
  for (size_t at = code.find("[bp+"); at != std::string::npos; at = code.find("[bp+", at + 1)) ++loads;
  EXPECT_EQ(loads, 1u) << code;
}

// reg2mem keeps a value used in other blocks in an alloca of its own. When
// every store there stores one frame address, the loads are that address:
// the array is reached off BP at once and nothing is stored. Two stored
// addresses keep the alloca and its loads, and so does a volatile access.
TEST(ir86, makes_an_address_an_alloca_only_ever_holds_where_it_is_loaded) {
  auto program = [](const std::string& second_store) {
    return "target datalayout = \"e-m:e-p:16:16-i32:16-i64:16-f32:16-f64:16-a:8-n8:16-S16\"\n"
           "define i16 @f(i16 %v, i1 %c) {\n"
           "bb:\n"
           "  %buf = alloca [4 x i16], align 2\n"
           "  %p.reg2mem = alloca i16*, align 2\n"
           "  %p = getelementptr inbounds [4 x i16], [4 x i16]* %buf, i16 0, i16 1\n"
           "  %q = getelementptr inbounds [4 x i16], [4 x i16]* %buf, i16 0, i16 3\n"
           "  store i16* %p, i16** %p.reg2mem, align 2\n"
           "  br i1 %c, label %other, label %use\n"
           "other:\n  " +
           second_store +
           ", i16** %p.reg2mem, align 2\n"
           "  br label %use\n"
           "use:\n"
           "  %r = load i16*, i16** %p.reg2mem, align 2\n"
           "  store i16 %v, i16* %r, align 2\n"
           "  %w = load i16, i16* %r, align 2\n"
           "  ret i16 %w\n"
           "}\n";
  };
  struct Case {
    const char* name;
    const char* second_store;
    bool held;
  } cases[] = {{"one_address", "store i16* %p", true},
               {"two_addresses", "store i16* %q", false},
               {"a_volatile_store", "store volatile i16* %p", false}};
  for (const Case& c : cases) {
    Translation t = translate(c.name, program(c.second_store));
    ASSERT_EQ(t.status, 0) << t.messages;
    std::ifstream in(std::string(IR86_WORK_DIR) + "/" + c.name + ".asm");
    std::ostringstream text;
    text << in.rdbuf();
    const std::string code = text.str().substr(text.str().find("\nf:\n"));
    EXPECT_EQ(code.find("lea ") == std::string::npos, c.held) << c.name << code;
    EXPECT_EQ(code.find("[bx") == std::string::npos && code.find("[si") == std::string::npos &&
                  code.find("[di") == std::string::npos,
              c.held)
        << c.name << code;
  }
}
