// A deflate coder for filtered picture rows that spends its time on nothing but entropy coding:
// every byte is a literal of a Huffman code fitted to its block (a stored block where coding
// would not win). A save's time is mostly this coding, and matches cost more than they gain
// there: on bench_enregistrement's photo, zlib's run-length strategy at level 1 took four times
// the processor time for a file 2 % smaller (level 1 proper: five times, a quarter smaller).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvane::deflate {

// Room enough for the blocks coding `n` bytes (a few bytes per 64 KB beyond them).
std::size_t Borne(std::size_t n);

// Codes the `n` bytes at `donnees` as raw deflate blocks at `sortie` (Borne(n) bytes of room)
// and returns how many bytes it wrote. The blocks end byte-aligned: with the final block when
// `final`, else with an empty stored block, as zlib's sync flush does, so that another call's
// blocks may follow them in the same stream.
std::size_t CoderLitteraux(const std::uint8_t* donnees, std::size_t n, bool final,
                           std::uint8_t* sortie);

} // namespace zelvane::deflate
