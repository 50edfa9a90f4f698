// Compiles the kernels of the header named by ZELVANE_SIMD_NOYAUX three times, each in its own
// namespace and for its own instruction set: sse41 (16-byte vectors), avx2 (32) and avx512 (64).
// Include it once, inside the operation's namespace, after SimdCibles.h, SimdSelection.h and
// every standard header the kernels use; nothing from it runs unless the dispatch of SimdCibles.h
// chooses it. No include guard, on purpose.
#ifdef ZELVANE_SIMD_X86

#pragma GCC push_options
#pragma GCC target("ssse3,sse4.1")
namespace sse41 {
#define ZELVANE_SIMD_OCTETS 16
#include "imaging/retouche/SimdVecteurs.h"
#include ZELVANE_SIMD_NOYAUX
#undef ZELVANE_SIMD_OCTETS
} // namespace sse41
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
#define ZELVANE_SIMD_OCTETS 32
#include "imaging/retouche/SimdVecteurs.h"
#include ZELVANE_SIMD_NOYAUX
#undef ZELVANE_SIMD_OCTETS
} // namespace avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vnni")
namespace avx512 {
#define ZELVANE_SIMD_OCTETS 64
#include "imaging/retouche/SimdVecteurs.h"
#include ZELVANE_SIMD_NOYAUX
#undef ZELVANE_SIMD_OCTETS
} // namespace avx512
#pragma GCC pop_options

#endif
