// The literal-only deflate coder read back by zlib: data whose codes are coded, stored, or too
// long for deflate as Huffman would make them; pieces chained into one stream as the PNG writer
// chains its bands.
#include "imaging/ecriture/CodageDeflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zelvane {
namespace {

using Octets = std::vector<std::uint8_t>;

// The pieces coded one after the other (the last one final) after a zlib header, with the
// Adler-32 after them, as one zlib stream.
Octets FluxZlib(const Octets& donnees, const std::vector<std::size_t>& coupures) {
    Octets flux(2 + deflate::Borne(donnees.size()) * (coupures.size() + 1) + 4);
    flux[0] = 0x78;
    flux[1] = 0x01;
    std::size_t fin = 2;
    std::size_t debut = 0;
    for (std::size_t i = 0; i <= coupures.size(); ++i) {
        const std::size_t jusque = i < coupures.size() ? coupures[i] : donnees.size();
        fin += deflate::CoderLitteraux(donnees.data() + debut, jusque - debut, i == coupures.size(),
                                       flux.data() + fin);
        debut = jusque;
    }
    const uLong adler = adler32_z(adler32(0, nullptr, 0), donnees.data(), donnees.size());
    for (int k = 3; k >= 0; --k)
        flux[fin++] = static_cast<std::uint8_t>(adler >> (8 * k));
    flux.resize(fin);
    return flux;
}

// zlib's inflater, which refuses incomplete or oversubscribed codes and a wrong Adler-32; the
// stream must end exactly at its last byte.
Octets Inflater(const Octets& flux, std::size_t attendus) {
    Octets sortie(attendus + 1);
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    z.next_in = const_cast<std::uint8_t*>(flux.data());
    z.avail_in = static_cast<uInt>(flux.size());
    z.next_out = sortie.data();
    z.avail_out = static_cast<uInt>(sortie.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << (z.msg != nullptr ? z.msg : "");
    EXPECT_EQ(z.avail_in, 0u);
    sortie.resize(z.total_out);
    inflateEnd(&z);
    return sortie;
}

Octets Aleatoires(std::size_t n, const std::function<std::uint8_t(std::mt19937&)>& tirage) {
    std::mt19937 alea(3);
    Octets o(n);
    for (std::uint8_t& b : o)
        b = tirage(alea);
    return o;
}

// Symbol k (k < 23) Fibonacci(k) times, shuffled: Huffman would give the rarest 22 bits.
Octets Fibonacci() {
    Octets o;
    std::uint32_t a = 1;
    std::uint32_t b = 1;
    for (int k = 0; k < 23; ++k) {
        o.insert(o.end(), a, static_cast<std::uint8_t>(k));
        b = std::exchange(a, b) + b;
    }
    std::shuffle(o.begin(), o.end(), std::mt19937(5));
    return o;
}

struct CasDeflate {
    const char* nom;
    Octets donnees;
    // Coded at most this size (the stored form and its headers when it cannot shrink).
    double rapportMax;
};

class CoderLitteraux : public testing::TestWithParam<CasDeflate> {};

TEST_P(CoderLitteraux, ZlibRelitLesOctetsEnUnOuPlusieursMorceaux) {
    const CasDeflate& c = GetParam();
    const std::size_t n = c.donnees.size();
    for (const std::vector<std::size_t>& coupures :
         {std::vector<std::size_t>{}, std::vector<std::size_t>{n / 3, n / 3, n - n / 7}}) {
        const Octets flux = FluxZlib(c.donnees, coupures);
        EXPECT_EQ(Inflater(flux, n), c.donnees) << coupures.size() << " cuts";
        EXPECT_LE(flux.size(), deflate::Borne(n) * (coupures.size() + 1) + 6);
        if (coupures.empty()) {
            EXPECT_LE(static_cast<double>(flux.size()), c.rapportMax * static_cast<double>(n) + 64)
                << flux.size();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cas, CoderLitteraux,
    testing::Values(
        CasDeflate{"Rien", {}, 1}, CasDeflate{"UnOctet", {42}, 1},
        CasDeflate{"UnSeulOctetRepete", Octets(100000, 7), 0.13},
        // Noise does not shrink: stored blocks, a few bytes each beyond the data.
        CasDeflate{"Bruit", Aleatoires(300000, [](std::mt19937& a) { return a() >> 24; }), 1.001},
        // Around a block's size of 65535 bytes.
        CasDeflate{"UnBlocPlein", Aleatoires(65535, [](std::mt19937& a) { return a() % 3; }), 0.25},
        CasDeflate{"UnBlocEtUnOctet",
                   Aleatoires(65536, [](std::mt19937& a) { return a() % 3 * 100; }), 0.25},
        // Mostly small differences, as filtered photos are; every value appears.
        CasDeflate{"Biaise",
                   Aleatoires(3 * 65535 + 17,
                              [](std::mt19937& a) {
                                  const std::uint32_t e = a() % 100;
                                  return static_cast<std::uint8_t>(e < 50   ? 0
                                                                   : e < 75 ? 1
                                                                   : e < 88 ? 255
                                                                            : a() >> 24);
                              }),
                   0.45},
        CasDeflate{"CodeTropLong", Fibonacci(), 0.35}),
    [](const testing::TestParamInfo<CasDeflate>& cas) { return std::string(cas.param.nom); });

} // namespace
} // namespace zelvane
