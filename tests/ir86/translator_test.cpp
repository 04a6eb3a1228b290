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

Translation translate(const std::string& name, const std::string& ir, const std::string& options = "") {
  std::filesystem::create_directories(IR86_WORK_DIR);
  const std::string base = std::string(IR86_WORK_DIR) + "/" + name;
  std::ofstream(base + ".ll") << ir;
  const std::string command =
      std::string(IR86_PROGRAM) + " " + base + ".ll -o " + base + ".asm " + options + " 2>" + base + ".err";
  Translation t;
  int raw = std::system(command.c_str());
  t.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream err(base + ".err");
  std::ostringstream text;
  text << err.rdbuf();
  t.messages = text.str();
  return t;
}

// The NASM source the translation `name` wrote.
std::string translated_text(const std::string& name) {
  std::ifstream in(std::string(IR86_WORK_DIR) + "/" + name + ".asm");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t occurrences(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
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
  const std::string code = translated_text("plain");
  EXPECT_NE(code.find("\nf:\n"), std::string::npos);
  EXPECT_NE(code.find("cpu 8086"), std::string::npos);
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
  const std::string code = translated_text("argument_held");
  auto count = [&](const std::string& what) { return occurrences(code, what); };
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
  const std::string code = translated_text("pointer_argument");
  EXPECT_EQ(occurrences(code, "[bp+"), 1u) << code;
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
    const std::string translation = translated_text(c.name);
    const std::string code = translation.substr(translation.find("\nf:\n"));
    EXPECT_EQ(code.find("lea ") == std::string::npos, c.held) << c.name << code;
    EXPECT_EQ(code.find("[bx") == std::string::npos && code.find("[si") == std::string::npos &&
                  code.find("[di") == std::string::npos,
              c.held)
        << c.name << code;
  }
}

// The function `name`'s code in a translation: from its label to the blank
// line after it, with a jump to a return it shares with another routine
// followed to that routine's RET.
std::string function_code(const std::string& assembly, const std::string& name) {
  const size_t start = assembly.find("\n" + name + ":\n");
  if (start == std::string::npos) return "";
  std::string code = assembly.substr(start + 1, assembly.find("\n\n", start + 1) - start);
  const size_t jump = code.find("    jmp ..@tail");
  if (jump != std::string::npos) {
    const std::string label = code.substr(jump + 8, code.find('\n', jump) - jump - 8);
    const size_t shared = assembly.find("\n" + label + ":\n");
    if (shared != std::string::npos) {
      const size_t end = assembly.find("    ret", shared);
      code = code.substr(0, jump) + assembly.substr(shared + label.size() + 3, assembly.find('\n', end) + 1 - (shared + label.size() + 3));
    }
  }
  return code;
}

bool releases(const std::string& code) {
  return code.find("add sp, ") != std::string::npos || code.find("pop cx") != std::string::npos ||
         code.find("mov sp, bp") != std::string::npos;
}

// A function of the module called directly from several places takes its
// arguments off the stack itself (RET N) and its callers release nothing;
// those the hand-written code names, whose address is taken, that are
// variadic or that are called too seldom for it to pay keep the caller's
// rule, and so does every function when the translator is not told what the
// hand-written files name.
TEST(ir86, lets_a_function_called_only_by_the_module_remove_its_own_arguments) {
  const std::string ir =
      "target datalayout = \"e-m:e-p:16:16-i32:16-i64:16-f32:16-f64:16-a:8-n8:16-S16\"\n"
      "@table = global ptr @taken\n"
      "define void @own(i16 %a, i16 %b) {\n  ret void\n}\n"
      "define void @taken(i16 %a, i16 %b) {\n  ret void\n}\n"
      "define void @named(i16 %a, i16 %b) {\n  ret void\n}\n"
      "define void @once(i16 %a, i16 %b) {\n  ret void\n}\n"
      "define void @varargs(i16 %a, i16 %b, ...) {\n  ret void\n}\n"
      "define void @call_own(i16 %x) {\n"
      "  call void @own(i16 %x, i16 1)\n  call void @own(i16 %x, i16 2)\n  call void @own(i16 %x, i16 3)\n"
      "  ret void\n}\n"
      "define void @call_taken(i16 %x) {\n"
      "  call void @taken(i16 %x, i16 1)\n  call void @taken(i16 %x, i16 2)\n  call void @taken(i16 %x, i16 3)\n"
      "  ret void\n}\n"
      "define void @call_named(i16 %x) {\n"
      "  call void @named(i16 %x, i16 1)\n  call void @named(i16 %x, i16 2)\n  call void @named(i16 %x, i16 3)\n"
      "  ret void\n}\n"
      "define void @call_varargs(i16 %x) {\n"
      "  call void (i16, i16, ...) @varargs(i16 %x, i16 1)\n  call void (i16, i16, ...) @varargs(i16 %x, i16 2)\n"
      "  call void (i16, i16, ...) @varargs(i16 %x, i16 3)\n"
      "  ret void\n}\n"
      "define void @call_once(i16 %x) {\n"
      "  call void @once(i16 %x, i16 1)\n"
      "  ret void\n}\n";
  const std::string hand_written = std::string(IR86_WORK_DIR) + "/removal_hand_written.asm";
  std::ofstream(hand_written) << "    call main\n    push ax\n    call named   ; named(1, 2)\n";
  for (bool told : {true, false}) {
    const std::string name = told ? "removal" : "removal_untold";
    Translation t = translate(name, ir, told ? "--assembly " + hand_written : "");
    ASSERT_EQ(t.status, 0) << t.messages;
    const std::string code = translated_text(name);
    EXPECT_NE(function_code(code, "own").find(told ? "ret 4\n" : "ret\n"), std::string::npos) << code;
    for (const char* keeps : {"taken", "named", "once", "varargs"}) {
      EXPECT_NE(function_code(code, keeps).find("ret\n"), std::string::npos) << keeps << "\n" << code;
      // The caller takes the arguments back: by ADD, POPs or the epilogue's MOV.
      const std::string caller = function_code(code, std::string("call_") + keeps);
      EXPECT_TRUE(releases(caller)) << caller;
    }
    EXPECT_EQ(releases(function_code(code, "call_own")), !told) << code;
  }
}

// The address of a local passed to call after call is made once, into a
// register the calls keep, and pushed from there.
TEST(ir86, holds_the_address_of_a_local_passed_to_several_calls_in_a_register) {
  const std::string ir =
      "target datalayout = \"e-m:e-p:16:16-i32:16-i64:16-f32:16-f64:16-a:8-n8:16-S16\"\n"
      "declare void @g(ptr)\n"
      "define void @f() {\n"
      "  %local = alloca [4 x i16], align 2\n"
      "  call void @g(ptr %local)\n  call void @g(ptr %local)\n  call void @g(ptr %local)\n"
      "  call void @g(ptr %local)\n"
      "  ret void\n"
      "}\n";
  Translation t = translate("address_held", ir);
  ASSERT_EQ(t.status, 0) << t.messages;
  const std::string code = translated_text("address_held");
  EXPECT_EQ(occurrences(code, "lea "), 1u) << code;
  EXPECT_GE(occurrences(code, "push si"), 4u) << code;  // saved, then the address for three calls at least
}

// The high byte of an i8 argument or result is extended for the hand-written
// code only: a translated function takes it as undefined, so that a call
// from the module to the module pushes the byte's word as it is, and a
// function that only the module calls returns without extending.
TEST(ir86, extends_bytes_for_the_hand_written_code_only) {
  const std::string ir =
      "target datalayout = \"e-m:e-p:16:16-i32:16-i64:16-f32:16-f64:16-a:8-n8:16-S16\"\n"
      "declare void @outside(i8 zeroext)\n"
      "define zeroext i8 @low(i16 %x) {\n  %t = trunc i16 %x to i8\n  ret i8 %t\n}\n"
      "define void @inner(i8 zeroext %b) {\n  ret void\n}\n"
      "define void @pass(i16 %x) {\n  %t = trunc i16 %x to i8\n  call void @inner(i8 zeroext %t)\n"
      "  call void @outside(i8 zeroext %t)\n  ret void\n}\n";
  const std::string hand_written = std::string(IR86_WORK_DIR) + "/extension_hand_written.asm";
  std::ofstream(hand_written) << "    call pass\n";
  for (bool told : {true, false}) {
    const std::string name = told ? "extension" : "extension_untold";
    Translation t = translate(name, ir, told ? "--assembly " + hand_written : "");
    ASSERT_EQ(t.status, 0) << t.messages;
    const std::string code = translated_text(name);
    auto count = occurrences;
    EXPECT_EQ(count(function_code(code, "low"), "mov ah, 0"), told ? 0u : 1u) << code;
    EXPECT_EQ(count(function_code(code, "pass"), "mov ah, 0"), 1u) << code;  // for `outside` alone
  }
}

// Between translated functions nobody extends a byte: a zeroext argument
// that only the module passes, and a zeroext result that only the module
// reads, have an undefined high byte, so that widening either takes AH to 0.
TEST(ir86, widens_a_byte_that_only_translated_code_passed_or_returned) {
  const std::string ir =
      "target datalayout = \"e-m:e-p:16:16-i32:16-i64:16-f32:16-f64:16-a:8-n8:16-S16\"\n"
      "define i16 @widen(i8 zeroext %b) {\n  %w = zext i8 %b to i16\n  ret i16 %w\n}\n"
      "define zeroext i8 @low(i16 %x) {\n  %t = trunc i16 %x to i8\n  ret i8 %t\n}\n"
      "define i16 @use(i16 %x) {\n  %t = trunc i16 %x to i8\n  %r = call i16 @widen(i8 zeroext %t)\n"
      "  %l = call zeroext i8 @low(i16 %x)\n  %lw = zext i8 %l to i16\n  %s = add i16 %r, %lw\n"
      "  ret i16 %s\n}\n";
  const std::string hand_written = std::string(IR86_WORK_DIR) + "/widen_hand_written.asm";
  std::ofstream(hand_written) << "    call use\n";
  Translation t = translate("widen", ir, "--assembly " + hand_written);
  ASSERT_EQ(t.status, 0) << t.messages;
  const std::string code = translated_text("widen");
  EXPECT_NE(function_code(code, "widen").find("mov ah, 0"), std::string::npos) << code;
  EXPECT_NE(function_code(code, "use").find("mov ah, 0"), std::string::npos) << code;
}
