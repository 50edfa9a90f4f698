// Which vector instructions the pixel operations use: the best set the processor offers,
// detected once, under a cap that the tests lower to run every path on the same pictures.
// Every path gives the same bytes as the portable one.
#pragma once

#include <atomic>
#include <cstddef>

// The kernels are compiled for each set with GCC's target pragmas: clang (the fuzz targets' build)
// takes the portable code.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ZELVANE_SIMD_X86 1
#include <immintrin.h>
#endif

namespace zelvane::simd {

// In increasing order: each set holds the ones before it.
enum class Jeu : int {
    Portable = 0, // plain C++ (the compiler may still use SSE2, which every x86-64 has)
    Sse41 = 1,    // SSSE3 and SSE4.1, 16-byte vectors
    Avx2 = 2,     // 32-byte vectors
    Avx512 = 3,   // AVX-512 F, BW, VL, VBMI and VNNI: 64-byte vectors, byte permutations,
                  // byte multiply-adds into 32 bits
};

constexpr Jeu JeuxCroissants[] = {Jeu::Portable, Jeu::Sse41, Jeu::Avx2, Jeu::Avx512};

inline const char* NomJeu(Jeu jeu) {
    switch (jeu) {
    case Jeu::Portable:
        return "portable";
    case Jeu::Sse41:
        return "SSE4.1";
    case Jeu::Avx2:
        return "AVX2";
    case Jeu::Avx512:
        return "AVX-512";
    }
    return "?";
}

// What this processor (and its system, which must save the wider registers) can run.
inline Jeu JeuDuProcesseur() {
#ifdef ZELVANE_SIMD_X86
    static const Jeu jeu = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
            __builtin_cpu_supports("avx512vnni")) {
            return Jeu::Avx512;
        }
        if (__builtin_cpu_supports("avx2")) {
            return Jeu::Avx2;
        }
        if (__builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1")) {
            return Jeu::Sse41;
        }
        return Jeu::Portable;
    }();
    return jeu;
#else
    return Jeu::Portable;
#endif
}

// The highest set the operations may use; only tests lower it.
inline std::atomic<Jeu> plafond{Jeu::Avx512};

inline void Plafonner(Jeu jeu) {
    plafond.store(jeu, std::memory_order_relaxed);
}

// The set the operations use now.
inline Jeu JeuActif() {
    const Jeu processeur = JeuDuProcesseur(), cap = plafond.load(std::memory_order_relaxed);
    return static_cast<int>(cap) < static_cast<int>(processeur) ? cap : processeur;
}

// For tests: the cap for the lifetime of the object, then back to the previous one.
class PlafondTemporaire {
public:
    explicit PlafondTemporaire(Jeu jeu) : ancien_(plafond.load()) { Plafonner(jeu); }
    ~PlafondTemporaire() { Plafonner(ancien_); }
    PlafondTemporaire(const PlafondTemporaire&) = delete;
    PlafondTemporaire& operator=(const PlafondTemporaire&) = delete;

private:
    Jeu ancien_;
};

// Pictures of more bytes than this stream from memory rather than sit in the caches: the pixel
// kernels then start each row's blocks at an aligned address, which costs a block per row. Tests
// lower it to run that path on small pictures.
inline std::atomic<std::size_t> seuilAlignement{std::size_t{32} << 20};

class SeuilAlignementTemporaire {
public:
    explicit SeuilAlignementTemporaire(std::size_t octets) : ancien_(seuilAlignement.load()) {
        seuilAlignement.store(octets);
    }
    ~SeuilAlignementTemporaire() { seuilAlignement.store(ancien_); }
    SeuilAlignementTemporaire(const SeuilAlignementTemporaire&) = delete;
    SeuilAlignementTemporaire& operator=(const SeuilAlignementTemporaire&) = delete;

private:
    std::size_t ancien_;
};

// The sets this processor can run, portable first: the paths a test should compare.
inline int NombreDeJeuxDisponibles() {
    return static_cast<int>(JeuDuProcesseur()) + 1;
}

} // namespace zelvane::simd
