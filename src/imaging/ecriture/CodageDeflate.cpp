#include "imaging/ecriture/CodageDeflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <queue>
#include <utility>
#include <vector>

namespace zelvane::deflate {

namespace {

// Bytes per block: each gets its own code, and fits one stored block when coding loses.
constexpr std::size_t kBloc = 65535;
constexpr int kFinDeBloc = 256;
constexpr int kLitteraux = 257; // the bytes and the end of block; no lengths are ever used
constexpr int kLongueurMax = 15;
constexpr int kLongueurMaxLongueurs = 7; // of the code that codes the code lengths
// The order in which the code lengths' code lengths are sent.
constexpr std::array<int, 19> kOrdre = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

// Bits written least significant first, as deflate packs them, 32 at a time.
class Bits {
public:
    explicit Bits(std::uint8_t* p) : debut_(p), p_(p) {}

    // At most 32 bits at once.
    void Mettre(std::uint64_t valeur, int n) {
        tampon_ |= valeur << n_;
        n_ += n;
        if (n_ >= 32)
            Vider32();
    }

    // Pads the last byte with zeros.
    void Aligner() {
        for (; n_ > 0; n_ -= 8) {
            *p_++ = static_cast<std::uint8_t>(tampon_);
            tampon_ >>= 8;
        }
        n_ = 0;
        tampon_ = 0;
    }

    std::uint8_t* Ici() { return p_; }
    void Avancer(std::size_t n) { p_ += n; }
    int Pendants() const { return n_; }
    std::size_t Ecrits() const { return static_cast<std::size_t>(p_ - debut_); }

    // The literals' loop: two codes of at most 15 bits between checks.
    void MettreDeux(std::uint32_t a, std::uint32_t b) {
        tampon_ |= static_cast<std::uint64_t>(a & 0xFFFF) << n_;
        n_ += static_cast<int>(a >> 16);
        tampon_ |= static_cast<std::uint64_t>(b & 0xFFFF) << n_;
        n_ += static_cast<int>(b >> 16);
        if (n_ >= 32)
            Vider32();
    }

private:
    void Vider32() {
        const auto mot = static_cast<std::uint32_t>(tampon_);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(p_, &mot, 4);
        } else {
            for (int i = 0; i < 4; ++i)
                p_[i] = static_cast<std::uint8_t>(mot >> (8 * i));
        }
        p_ += 4;
        tampon_ >>= 32;
        n_ -= 32;
    }

    std::uint8_t* debut_;
    std::uint8_t* p_;
    std::uint64_t tampon_ = 0;
    int n_ = 0;
};

// Lengths of a Huffman code for the `n` frequencies, none over `limite` bits. Deflate's decoders
// want a complete code: at least two symbols get one, an absent one taking the place of a second
// if need be. A code too long is made again from frequencies halved (none dropping to 0), which
// flattens it; all equal, it is ceil(log2 n) bits long, within every limit used here.
void LongueursHuffman(const std::uint32_t* frequences, int n, int limite, std::uint8_t* longueurs) {
    std::vector<std::uint32_t> f(frequences, frequences + n);
    auto presents = std::count_if(f.begin(), f.end(), [](std::uint32_t v) { return v > 0; });
    for (std::size_t i = 0; presents < 2; ++i) {
        if (f[i] == 0) {
            f[i] = 1;
            ++presents;
        }
    }
    // Nodes 0 .. n - 1 are the symbols, the others the tree's inner nodes.
    std::vector<int> parent(2 * static_cast<std::size_t>(n));
    std::vector<int> profondeur(2 * static_cast<std::size_t>(n));
    using Noeud = std::pair<std::uint64_t, int>; // weight, node
    for (;;) {
        std::priority_queue<Noeud, std::vector<Noeud>, std::greater<>> file;
        for (int i = 0; i < n; ++i)
            if (f[static_cast<std::size_t>(i)] > 0)
                file.emplace(f[static_cast<std::size_t>(i)], i);
        int suivant = n;
        while (file.size() > 1) {
            const Noeud a = file.top();
            file.pop();
            const Noeud b = file.top();
            file.pop();
            parent[static_cast<std::size_t>(a.second)] = suivant;
            parent[static_cast<std::size_t>(b.second)] = suivant;
            file.emplace(a.first + b.first, suivant++);
        }
        // Parents are numbered after their children: depths from the root down.
        const int racine = suivant - 1;
        profondeur[static_cast<std::size_t>(racine)] = 0;
        for (int i = racine - 1; i >= n; --i)
            profondeur[static_cast<std::size_t>(i)] =
                profondeur[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])] + 1;
        int plusLongue = 0;
        for (int i = 0; i < n; ++i) {
            const int l =
                f[static_cast<std::size_t>(i)] == 0
                    ? 0
                    : profondeur[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])] + 1;
            longueurs[i] = static_cast<std::uint8_t>(l);
            plusLongue = std::max(plusLongue, l);
        }
        if (plusLongue <= limite)
            return;
        for (std::uint32_t& v : f)
            v = (v + 1) / 2;
    }
}

// The canonical codes of these lengths, bit-reversed for deflate's order; code | length << 16.
void Codes(const std::uint8_t* longueurs, int n, std::uint32_t* codes) {
    std::array<int, kLongueurMax + 2> nombre{};
    for (int i = 0; i < n; ++i)
        ++nombre[longueurs[i]];
    nombre[0] = 0;
    std::array<std::uint32_t, kLongueurMax + 2> prochain{};
    std::uint32_t code = 0;
    for (int l = 1; l <= kLongueurMax; ++l) {
        code = (code + static_cast<std::uint32_t>(nombre[static_cast<std::size_t>(l - 1)])) << 1;
        prochain[static_cast<std::size_t>(l)] = code;
    }
    for (int i = 0; i < n; ++i) {
        const int l = longueurs[i];
        std::uint32_t c = l == 0 ? 0 : prochain[static_cast<std::size_t>(l)]++;
        std::uint32_t inverse = 0;
        for (int b = 0; b < l; ++b, c >>= 1)
            inverse = inverse << 1 | (c & 1);
        codes[i] = inverse | static_cast<std::uint32_t>(l) << 16;
    }
}

// A code length sequence as the code lengths' alphabet has it: a length (0 to 15), 16 (the
// previous one 3 to 6 times more), 17 (3 to 10 zeros), 18 (11 to 138 zeros), with their extra
// bits.
struct Symbole {
    int symbole;
    int extra;
};

void AjouterSuite(const std::uint8_t* longueurs, int n, std::vector<Symbole>& suite) {
    for (int i = 0; i < n;) {
        const int l = longueurs[i];
        int fois = 1;
        while (i + fois < n && longueurs[i + fois] == l)
            ++fois;
        i += fois;
        if (l == 0) {
            for (; fois >= 11; fois -= std::min(fois, 138))
                suite.push_back({18, std::min(fois, 138) - 11});
            if (fois >= 3) {
                suite.push_back({17, fois - 3});
                fois = 0;
            }
        } else {
            suite.push_back({l, 0});
            --fois;
            for (; fois >= 3; fois -= std::min(fois, 6))
                suite.push_back({16, std::min(fois, 6) - 3});
        }
        for (; fois > 0; --fois)
            suite.push_back({l, 0});
    }
}

int BitsExtra(int symbole) {
    return symbole == 16 ? 2 : symbole == 17 ? 3 : symbole == 18 ? 7 : 0;
}

// The bytes as they are (at most kBloc of them).
void Stocker(const std::uint8_t* donnees, std::size_t n, bool final, Bits& bits) {
    bits.Mettre(final ? 1 : 0, 3);
    bits.Aligner();
    const auto longueur = static_cast<std::uint16_t>(n);
    const std::uint8_t entete[4] = {
        static_cast<std::uint8_t>(longueur), static_cast<std::uint8_t>(longueur >> 8),
        static_cast<std::uint8_t>(~longueur), static_cast<std::uint8_t>(~longueur >> 8)};
    std::memcpy(bits.Ici(), entete, 4);
    if (n > 0)
        std::memcpy(bits.Ici() + 4, donnees, n);
    bits.Avancer(4 + n);
}

void CoderBloc(const std::uint8_t* donnees, std::size_t n, bool final, Bits& bits) {
    if (n == 0) {
        Stocker(donnees, 0, final, bits);
        return;
    }
    // Four counts, so that equal bytes in a row do not wait on one another.
    std::array<std::array<std::uint32_t, 256>, 4> comptes{};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        ++comptes[0][donnees[i]];
        ++comptes[1][donnees[i + 1]];
        ++comptes[2][donnees[i + 2]];
        ++comptes[3][donnees[i + 3]];
    }
    for (; i < n; ++i)
        ++comptes[0][donnees[i]];
    std::array<std::uint32_t, kLitteraux> frequences{};
    for (int b = 0; b < 256; ++b)
        frequences[static_cast<std::size_t>(b)] =
            comptes[0][static_cast<std::size_t>(b)] + comptes[1][static_cast<std::size_t>(b)] +
            comptes[2][static_cast<std::size_t>(b)] + comptes[3][static_cast<std::size_t>(b)];
    frequences[kFinDeBloc] = 1;

    // The literals' code, and the distances' (never used, two codes of one bit as zlib sends).
    std::array<std::uint8_t, kLitteraux + 2> longueurs{};
    LongueursHuffman(frequences.data(), kLitteraux, kLongueurMax, longueurs.data());
    longueurs[kLitteraux] = 1;
    longueurs[kLitteraux + 1] = 1;
    std::vector<Symbole> suite;
    AjouterSuite(longueurs.data(), kLitteraux, suite);
    AjouterSuite(longueurs.data() + kLitteraux, 2, suite);
    std::array<std::uint32_t, 19> frequencesLongueurs{};
    for (const Symbole& s : suite)
        ++frequencesLongueurs[static_cast<std::size_t>(s.symbole)];
    std::array<std::uint8_t, 19> longueursLongueurs{};
    LongueursHuffman(frequencesLongueurs.data(), 19, kLongueurMaxLongueurs,
                     longueursLongueurs.data());
    int envoyees = 19; // the code lengths' code lengths sent, trailing zeros left out
    while (envoyees > 4 && longueursLongueurs[static_cast<std::size_t>(
                               kOrdre[static_cast<std::size_t>(envoyees - 1)])] == 0)
        --envoyees;

    // Which block is smaller: this code's, or the bytes stored.
    std::uint64_t taille = 3 + 5 + 5 + 4 + 3 * static_cast<std::uint64_t>(envoyees);
    for (const Symbole& s : suite)
        taille += longueursLongueurs[static_cast<std::size_t>(s.symbole)] +
                  static_cast<std::uint64_t>(BitsExtra(s.symbole));
    for (int b = 0; b < kLitteraux; ++b)
        taille += std::uint64_t{frequences[static_cast<std::size_t>(b)]} *
                  longueurs[static_cast<std::size_t>(b)];
    const std::uint64_t stockee =
        3 + static_cast<std::uint64_t>((8 - (bits.Pendants() + 3) % 8) % 8) + 32 + 8 * n;
    if (stockee <= taille) {
        Stocker(donnees, n, final, bits);
        return;
    }

    bits.Mettre(final ? 1 : 0, 1);
    bits.Mettre(2, 2);                // a block with codes of its own
    bits.Mettre(kLitteraux - 257, 5); // literal/length codes sent
    bits.Mettre(2 - 1, 5);            // distance codes sent
    bits.Mettre(static_cast<std::uint64_t>(envoyees - 4), 4);
    for (int k = 0; k < envoyees; ++k)
        bits.Mettre(
            longueursLongueurs[static_cast<std::size_t>(kOrdre[static_cast<std::size_t>(k)])], 3);
    std::array<std::uint32_t, 19> codesLongueurs{};
    Codes(longueursLongueurs.data(), 19, codesLongueurs.data());
    for (const Symbole& s : suite) {
        const std::uint32_t c = codesLongueurs[static_cast<std::size_t>(s.symbole)];
        bits.Mettre(c & 0xFFFF, static_cast<int>(c >> 16));
        bits.Mettre(static_cast<std::uint64_t>(s.extra), BitsExtra(s.symbole));
    }
    std::array<std::uint32_t, kLitteraux> codes{};
    Codes(longueurs.data(), kLitteraux, codes.data());
    for (i = 0; i + 2 <= n; i += 2)
        bits.MettreDeux(codes[donnees[i]], codes[donnees[i + 1]]);
    if (i < n)
        bits.MettreDeux(codes[donnees[i]], 0);
    bits.MettreDeux(codes[kFinDeBloc], 0);
}

} // namespace

std::size_t Borne(std::size_t n) {
    // Per block at most the stored form: 3 bits, the padding, 4 bytes of lengths. Then the
    // flush's empty block, and the 4 bytes the bit writer may store beyond its end.
    return n + 6 * (n / kBloc + 1) + 6 + 4;
}

std::size_t CoderLitteraux(const std::uint8_t* donnees, std::size_t n, bool final,
                           std::uint8_t* sortie) {
    Bits bits(sortie);
    for (std::size_t debut = 0; debut < n; debut += kBloc) {
        const std::size_t taille = std::min(kBloc, n - debut);
        CoderBloc(donnees + debut, taille, final && debut + taille == n, bits);
    }
    if (n == 0 || !final)
        CoderBloc(donnees, 0, final, bits); // an empty stored block
    bits.Aligner();
    return bits.Ecrits();
}

} // namespace zelvane::deflate
