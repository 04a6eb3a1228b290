// The clock count of a run: the linear addresses of the instructions QEMU
// executed, in order, each decoded from the program's image and costed as a
// 4.77 MHz 8088 runs it (clocks88.h). What the address sequence decides:
// whether a branch went to its target, how often a REP string instruction
// repeated, and where calls begin and return, so that each function named
// gets its clocks with everything it called.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "clocks88.h"
#include "decode86.h"

namespace clock88 {

struct Symbol {
  uint16_t offset;
  std::string name;
};

struct Program {
  std::vector<uint8_t> image;   // the .COM file, loaded at offset 0x100
  uint32_t linear_base = 0;     // the linear address of offset 0 of its segment
  std::vector<Symbol> functions;  // sorted by offset: the map's labels without a '.'
  // The address ranges QEMU logged (linear, inclusive): where the next
  // address is none of a branch's two, the one outside them was taken.
  std::vector<std::pair<uint32_t, uint32_t>> logged;
};

// Where a profiled function's clocks went: by the function each instruction
// run during its calls lies in (itself and everything it called).
struct SelfClocks {
  uint64_t clocks = 0;
  uint64_t calls = 0;  // calls of that function made during the profiled ones
};

struct FunctionClocks {
  uint64_t calls = 0;
  uint64_t clocks = 0;  // with the call and the return
  uint64_t most = 0;    // the longest call
  std::map<std::string, SelfClocks> profile;  // only for a function profiled
};

struct Count {
  uint64_t instructions = 0;
  uint64_t clocks = 0;
  uint64_t outside = 0;        // addresses outside the image: not costed
  uint64_t undecoded = 0;      // no 8086 instruction at the address
  uint64_t by_range = 0;       // branches decided by the logged ranges
  uint64_t unknown_cl = 0;     // shifts by CL whose count was not seen set (costed as 16)
  uint64_t repeated_logs = 0;  // an address logged twice running, not a REP
  std::map<std::string, FunctionClocks> functions;  // the ones asked for
  // Clocks and executions by the instruction's offset in the segment, while
  // the `within` function runs (everywhere without one).
  std::map<uint16_t, std::pair<uint64_t, uint64_t>> by_offset;
  // The clocks between two status reads (IN from the port in DX) with no
  // other port access between them, by gap.
  std::map<uint32_t, uint64_t> read_gaps;
  // The same with other port accesses between: a sample's latch path, a
  // block's look at the PIT.
  std::map<uint32_t, uint64_t> latch_gaps;
  // read_gaps by the function the second read lies in.
  std::map<std::string, std::map<uint32_t, uint64_t>> read_gaps_in;
  uint64_t status_reads = 0;
};

class TraceCounter {
 public:
  // `within`, when not empty, one of `watched`: the others' calls count only
  // while it runs.
  // `profiled`: watched functions whose calls are broken down by the
  // functions their clocks go to (FunctionClocks::profile).
  TraceCounter(const Program& program, const std::vector<std::string>& watched, const std::string& within = "",
               const std::vector<std::string>& profiled = {});
  void step(uint32_t linear);  // the next executed instruction
  void finish();
  const Count& count() const { return count_; }

 private:
  struct Frame {
    uint16_t return_offset;
    int watched;  // index into watched_, or -1
    uint64_t start_clocks;
  };
  void cost_previous(int32_t next_offset);
  bool logged(int32_t offset) const;
  int watched_index(uint16_t offset) const;
  const std::string& function_at(int32_t offset) const;

  const Program& program_;
  std::vector<std::string> watched_;
  std::vector<uint16_t> watched_offsets_;
  int within_ = -1;
  int within_depth_ = 0;
  std::vector<bool> profiled_;       // by index into watched_
  std::vector<int> profile_depth_;   // calls of each running, when profiled
  bool counting() const { return within_ < 0 || within_depth_ > 0; }
  Count count_;
  std::vector<Frame> stack_;
  bool have_previous_ = false;
  int32_t previous_offset_ = 0;
  Instruction previous_;
  uint32_t executions_ = 0;  // of the previous address, running
  int cl_ = -1;              // CL, when an immediate set it
  bool have_read_ = false;
  bool port_between_ = false;
  uint64_t last_read_clocks_ = 0;
};

}  // namespace clock88
