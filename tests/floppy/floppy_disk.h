// RASTIMER.IMG as the checks handle it: copies to boot, RASTIMER.CFG set
// and RESULTS.TXT read back with mtools, and what a boot changed on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

// A copy of the image at `from` as `to`, with RASTIMER.CFG holding the
// text `config` and a CR LF after it, as a DOS editor ends a file; false
// when mtools failed.
bool prepare_disk(const std::string& from, const std::string& to, const std::string& config);

// RASTIMER.CFG as `mcopy -i` reads it from `image`.
std::optional<std::string> config_of(const std::string& image);

// RESULTS.TXT as `mcopy -i` reads it, or nothing when mtools failed.
std::optional<std::string> results_of(const std::string& image);

// RESULTS.TXT's length as its directory entry states it, read from the
// image's own bytes; -1 when the image holds no such entry.
long results_length(const std::vector<unsigned char>& image);

// The byte offsets where `after` differs from `before` other than in the
// clusters of RESULTS.TXT and the size field of its directory entry.
std::vector<std::size_t> changes_beside_results(const std::vector<unsigned char>& before,
                                                const std::vector<unsigned char>& after);

std::vector<unsigned char> read_bytes(const std::string& path);
