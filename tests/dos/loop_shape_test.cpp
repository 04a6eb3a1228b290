// The edge waits of RASTIMER.COM as built: every status poll must be the
// status read, the bit test and its branch, and the pass counter's decrement
// and its branch, nothing more, since one pass is the time resolution of
// every sample; and the PIT latch command must be the first port access
// after the edge that ends a wait before a sample. A compiler or flag change
// that breaks either fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <set>

#include "code_paths.h"
#include "com_image.h"

namespace {

// The checks that no figure comes from a port without a video signal, from
// a late register write or from a frame no raster has, the register 0x11
// restore and the host check took the program from 16.2 KB to 18.4 KB; the
// spans' agreement, the uncertainties, the waits bounded in time, the
// register reads judged against the BIOS's tables and the break handler to
// 27.5 KB; the whole timing of the mode (the controller's registers and
// tables, the sync widths timed on the signal, the timing line) to 32.7 KB;
// the 8088's faster arithmetic (the quotient by 16-bit digits, the
// formatter's word-wise digits) to 33.8 KB.
constexpr uintmax_t COM_SIZE_GOAL = 36 * 1024;
struct Image {
  std::vector<Symbol> symbols;
  Code code;
  std::vector<Function> functions;   // every sized symbol in the code
  std::vector<Function> span_timer;  // line_span, frame_span and all they call
  std::vector<uint32_t> status_reads;
  std::vector<uint32_t> latch_commands;  // out %al,$0x43 in the span timer
};

// The functions reachable by direct calls from the roots.
std::vector<Function> reachable(const Image& image, std::vector<Function> roots) {
  std::set<uint32_t> seen;
  std::vector<Function> found;
  while (!roots.empty()) {
    Function f = roots.back();
    roots.pop_back();
    if (!seen.insert(f.address).second) continue;
    found.push_back(f);
    for (uint32_t target : call_targets(image.code, f.address, f.size)) {
      for (const Function& g : image.functions) {
        if (g.address == target) roots.push_back(g);
      }
    }
  }
  return found;
}

const Image& image() {
  static const Image loaded = [] {
    Image i;
    i.symbols = read_symbols(RASTIMER_SYM);
    auto code_end = find_symbol(i.symbols, "__text_end");
    if (!code_end) return i;
    i.code = disassemble(OBJDUMP, RASTIMER_COM, code_end->address);
    for (const Symbol& s : i.symbols) {
      if (s.size > 0 && s.address < code_end->address) i.functions.push_back({s.address, s.size});
    }
    std::vector<Function> roots;
    for (const char* name : {"line_span(", "frame_span("}) {
      if (auto s = find_symbol(i.symbols, name)) roots.push_back({s->address, s->size});
    }
    if (roots.size() != 2) return i;
    i.span_timer = reachable(i, roots);
    for (const Function& f : i.span_timer) {
      auto end = i.code.lower_bound(f.address + f.size);
      for (auto it = i.code.lower_bound(f.address); it != end; ++it) {
        if (is_status_read(it->second)) i.status_reads.push_back(it->first);
        if (it->second.mnemonic == "out" && it->second.operands == "%al,$0x43") {
          i.latch_commands.push_back(it->first);
        }
      }
    }
    return i;
  }();
  return loaded;
}

std::string listing(const std::vector<Instruction>& instructions) {
  std::ostringstream out;
  for (const Instruction& i : instructions)
    out << "    " << std::hex << i.address << ": " << i.text() << "\n";
  return out.str();
}

bool is_counter_decrement(const Instruction& i) {
  // A register (a block of passes fits 16 bits), or the count kept in memory.
  return i.mnemonic.rfind("dec", 0) == 0 &&
         (i.operands.rfind("%", 0) == 0 || i.operands.find('(') != std::string::npos);
}

// TEST of AL against an immediate mask or a byte register that holds it.
bool is_bit_test(const Instruction& i) {
  size_t comma = i.operands.find(',');
  if (i.mnemonic != "test" || comma == std::string::npos) return false;
  std::string first = i.operands.substr(0, comma);
  std::string second = i.operands.substr(comma + 1);
  auto byte_register = [](const std::string& r) {
    return r.size() == 3 && r[0] == '%' && r[2] == 'l';
  };
  if (second == "%al") return first.rfind("$0x", 0) == 0 || byte_register(first);
  return first == "%al" && byte_register(second);
}

bool is_zero_branch(const Instruction& i) {
  return i.mnemonic == "je" || i.mnemonic == "jne" || i.mnemonic == "jz" || i.mnemonic == "jnz";
}

// The cycle of a poll rotated to start at its read; the loop the compiler
// laid out may enter it anywhere.
std::vector<Instruction> poll_cycle(uint32_t read) { return shortest_cycle(image().code, read, 8); }

// A status read outside any loop that is the peeled first pass of a block:
// the read, the bit test and its branch, and then the block's count set
// (a MOV of the count) or a loop's own read: nothing else in between.
bool is_first_pass_of_a_block(uint32_t read) {
  const Code& code = image().code;
  auto it = code.find(read);
  std::vector<Instruction> next;
  for (int k = 0; k < 4 && it != code.end(); ++k, ++it) next.push_back(it->second);
  return next.size() == 4 && is_status_read(next[0]) && is_bit_test(next[1]) && is_zero_branch(next[2]) &&
         (next[3].mnemonic == "mov" || is_status_read(next[3]) || next[3].mnemonic.rfind("dec", 0) == 0);
}

// Where the branch on the tested bit leaves the cycle: the edge was seen.
std::optional<uint32_t> edge_exit(const std::vector<Instruction>& cycle) {
  if (cycle.size() < 3) return std::nullopt;
  const Instruction& branch = cycle[2];
  uint32_t next_in_cycle = cycle.size() > 3 ? cycle[3].address : cycle[0].address;
  uint32_t fall = branch.address + branch.length;
  uint32_t target = static_cast<uint32_t>(std::stoul(branch.operands, nullptr, 16));
  return next_in_cycle == fall ? target : fall;
}

bool is_latch_command(const FirstAccess& access) {
  const Instruction& last = access.path.back();
  return last.mnemonic == "out" && last.operands == "%al,$0x43" && access.al == 0;
}

// The paths from each edge that ends a wait before a sample up to the latch
// command; a path that reaches another wait's status read first was not a
// sample's edge and is left out.
struct EdgePaths {
  std::vector<FirstAccess> to_latch;
  std::vector<FirstAccess> wrong;  // not followed to the end, or another port first
};

EdgePaths edge_paths() {
  EdgePaths paths;
  for (uint32_t read : image().status_reads) {
    auto exit = edge_exit(poll_cycle(read));
    if (!exit) continue;
    for (FirstAccess& access :
         first_port_accesses(image().code, *exit, image().functions, image().span_timer)) {
      if (access.problem.empty() && is_status_read(access.path.back())) continue;
      bool latch = access.problem.empty() && is_latch_command(access);
      (latch ? paths.to_latch : paths.wrong).push_back(std::move(access));
    }
  }
  return paths;
}

// What a path executes, without where: the instructions, and for each branch
// whether it was taken.
std::string executed(const FirstAccess& access) {
  std::string text;
  for (size_t k = 0; k < access.path.size(); ++k) {
    const Instruction& i = access.path[k];
    bool branch = i.mnemonic[0] == 'j' || i.mnemonic.rfind("call", 0) == 0;
    if (!branch) {
      text += i.text() + "\n";
      continue;
    }
    bool next_follows =
        k + 1 < access.path.size() && access.path[k + 1].address == i.address + i.length;
    text += i.mnemonic + (next_follows ? " (not taken)\n" : " (taken)\n");
  }
  return text;
}

}  // namespace

TEST(rastimer_com, fits_the_size_goal) {
  uintmax_t size = std::filesystem::file_size(RASTIMER_COM);
  std::cout << std::filesystem::path(RASTIMER_COM).filename().string() << ": " << size << " bytes\n";
  EXPECT_LE(size, COM_SIZE_GOAL);
}

TEST(edge_wait, every_status_poll_is_read_test_branch_count_branch) {
  ASSERT_FALSE(image().code.empty()) << "objdump gave no code for " << RASTIMER_COM;
  ASSERT_FALSE(image().span_timer.empty())
      << "line_span and frame_span not both in " << RASTIMER_SYM;
  // A rising and a falling wait: at least two polls, one for each level. One
  // read alone is a port_in that was not inlined.
  ASSERT_GE(image().status_reads.size(), 2u) << "the status reads are not inside the wait loops";
  size_t cycles = 0;
  for (uint32_t read : image().status_reads) {
    std::vector<Instruction> cycle = poll_cycle(read);
    // The compiler may peel the first pass of a block of passes out of the
    // loop: a read, the test and the branch on its own, followed by the loop.
    if (cycle.empty() && is_first_pass_of_a_block(read)) continue;
    ++cycles;
    ASSERT_EQ(cycle.size(), 5u) << "the poll at " << std::hex << read
                                << " is not a 5-instruction loop:\n"
                                << listing(cycle);
    EXPECT_TRUE(is_status_read(cycle[0]) && is_bit_test(cycle[1]) && is_zero_branch(cycle[2]) &&
                is_counter_decrement(cycle[3]) && is_zero_branch(cycle[4]))
        << listing(cycle);
    std::cout << "poll loop:\n" << listing(cycle);
  }
  EXPECT_GE(cycles, 2u) << "no poll loop for one of the levels";
}

TEST(edge_wait, latch_command_is_the_first_port_access_after_the_edge) {
  ASSERT_GE(image().status_reads.size(), 2u);
  ASSERT_FALSE(image().latch_commands.empty());
  EdgePaths paths = edge_paths();
  for (const FirstAccess& wrong : paths.wrong) {
    ADD_FAILURE() << (wrong.problem.empty() ? "the first port access after an edge is not the latch"
                                            : wrong.problem)
                  << ":\n"
                  << listing(wrong.path);
  }
  // Every latch command of the span timer follows an edge.
  std::set<uint32_t> reached;
  std::set<std::string> shown;
  for (const FirstAccess& access : paths.to_latch) {
    reached.insert(access.path.back().address);
    std::string path = listing(access.path);
    if (shown.insert(path).second) std::cout << "edge to latch:\n" << path;
  }
  for (uint32_t latch : image().latch_commands) {
    EXPECT_EQ(reached.count(latch), 1u) << "no edge leads to the latch at " << std::hex << latch;
  }
}

// An offset between the edge and the latch cancels in a span value only when
// all four samples carry the same one: every sample of line_span and
// frame_span goes from its edge to the latch through one out-of-line routine,
// and this holds that no sample takes another way.
TEST(edge_wait, all_samples_take_the_same_path_from_edge_to_latch) {
  EdgePaths paths = edge_paths();
  ASSERT_FALSE(paths.to_latch.empty());
  // The samples of one kind of span leave the same wait, at the same place.
  std::map<uint32_t, std::string> first_from;
  for (const FirstAccess& access : paths.to_latch) {
    std::string path = executed(access);
    auto [first, inserted] = first_from.emplace(access.path.front().address, path);
    if (!inserted) {
      EXPECT_EQ(path, first->second) << listing(access.path);
    }
  }
}
