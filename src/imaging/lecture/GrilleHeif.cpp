/*
 * Walks a HEIF file's nested boxes to describe its primary picture when that is a grid, then
 * judges the description without decoding a pixel. The primary item's number, read first, leads to
 * its type, its tile references and the few bytes holding its rows, columns and output size; the
 * first tile's number then leads to the tile size. All parsing goes through one bounded reader
 * whose failure flag stays set. A description that was obtained is not yet an accepted one:
 * GrilleAcceptable makes the consistency checks.
 */
#include "imaging/lecture/GrilleHeif.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace zelvane {

namespace {

// A run of bytes read big-endian, every read checked against its end.
class Lecture {
public:
    Lecture(const std::uint8_t* debut, std::size_t taille) : p_(debut), fin_(debut + taille) {}
    bool reste(std::size_t n) const { return static_cast<std::size_t>(fin_ - p_) >= n; }
    // Bytes 01 02 give 258. A short read moves to the end, sets the failure flag for good and
    // returns 0, so callers may read several fields and test echec() once. Asking for 0 bytes
    // gives 0 without failing, which Etendue relies on for absent fields.
    std::uint64_t nombre(std::size_t n) {
        if (!reste(n)) {
            p_ = fin_;
            echec_ = true;
            return 0;
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v = v << 8 | *p_++;
        return v;
    }
    void sauter(std::size_t n) {
        // The flag is set before the move, while the bytes left can still be compared with n.
        echec_ = echec_ || !reste(n);
        p_ += std::min(n, restant());
    }
    const std::uint8_t* ici() const { return p_; }
    std::size_t restant() const { return static_cast<std::size_t>(fin_ - p_); }
    bool echec() const { return echec_; }

private:
    const std::uint8_t* p_;
    const std::uint8_t* fin_;
    bool echec_ = false;
};

// Points into the caller's bytes without copying them, so it is valid only as long as they are.
// The size leaves out the box header.
struct Boite {
    char genre[4];
    const std::uint8_t* contenu;
    std::size_t taille;
};

// The boxes lying in [octets, octets + taille), in order.
std::vector<Boite> Boites(const std::uint8_t* octets, std::size_t taille) {
    std::vector<Boite> boites;
    Lecture o(octets, taille);
    // The cap on the count bounds the work and memory a file made of tiny boxes can ask for.
    while (o.reste(8) && boites.size() < 10'000) {
        const std::uint8_t* debut = o.ici();
        std::uint64_t longueur = o.nombre(4);
        Boite b{};
        std::memcpy(b.genre, o.ici(), 4);
        o.sauter(4);
        std::size_t entete = 8;
        // A length of 1 announces a 64-bit length after the type, hence a 16-byte header; 0 means
        // the box runs to the end of the range.
        if (longueur == 1) {
            longueur = o.nombre(8);
            entete = 16;
        } else if (longueur == 0) {
            longueur = static_cast<std::uint64_t>(octets + taille - debut);
        }
        // A length below the header's would wrap round in the subtraction below. A bad box ends
        // the walk, but those found before it are kept.
        if (longueur < entete || longueur > static_cast<std::uint64_t>(octets + taille - debut))
            break;
        b.contenu = debut + entete;
        b.taille = static_cast<std::size_t>(longueur) - entete;
        boites.push_back(b);
        o.sauter(b.taille);
    }
    return boites;
}

// The first match wins. The pointer goes into the vector, which must outlive it.
const Boite* Trouver(const std::vector<Boite>& boites, const char* genre) {
    for (const Boite& b : boites)
        if (std::memcmp(b.genre, genre, 4) == 0)
            return &b;
    return nullptr;
}

// Where an item's data lies (its first extent), from the iloc box: in the file, or in idat.
std::optional<std::pair<std::uint64_t, std::uint64_t>> Etendue(const Boite& iloc, std::uint32_t id,
                                                               bool& dansIdat) {
    Lecture o(iloc.contenu, iloc.taille);
    const auto version = static_cast<unsigned>(o.nombre(1));
    o.sauter(3);
    const auto tailles = o.nombre(1), autres = o.nombre(1);
    // Each byte packs two field widths: 0x44 means 4-byte offsets and 4-byte lengths.
    const std::size_t tDecalage = tailles >> 4, tLongueur = tailles & 15, tBase = autres >> 4;
    const std::size_t tIndex = version == 1 || version == 2 ? (autres & 15) : 0;
    const std::uint64_t articles = o.nombre(version < 2 ? 2 : 4);
    // Entries vary in size, so those of other items must be read through, extents included, to
    // reach the next one.
    for (std::uint64_t a = 0; a < articles && !o.echec(); ++a) {
        const std::uint64_t article = o.nombre(version < 2 ? 2 : 4);
        const std::uint64_t methode = version == 1 || version == 2 ? o.nombre(2) & 15 : 0;
        o.sauter(2);
        const std::uint64_t base = o.nombre(tBase);
        const std::uint64_t etendues = o.nombre(2);
        std::optional<std::pair<std::uint64_t, std::uint64_t>> premiere;
        for (std::uint64_t e = 0; e < etendues && !o.echec(); ++e) {
            o.sauter(tIndex);
            const std::uint64_t decalage = o.nombre(tDecalage);
            const std::uint64_t longueur = o.nombre(tLongueur);
            if (e == 0)
                premiere = std::make_pair(base + decalage, longueur);
        }
        if (article == id) {
            dansIdat = methode == 1;
            // Method 0 counts from the start of the file and 1 from idat; other methods are not
            // followed. An item with no extent gives nothing either.
            return methode <= 1 ? premiere : std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<GrilleHeif> GrillePrincipale(const std::uint8_t* octets, std::size_t taille) {
    const std::vector<Boite> fichier = Boites(octets, taille);
    const Boite* meta = Trouver(fichier, "meta");
    if (meta == nullptr || meta->taille < 4)
        return std::nullopt;
    // The meta box starts with 4 bytes of version and flags before its children; the size test
    // above keeps the subtraction from wrapping.
    const std::vector<Boite> boites = Boites(meta->contenu + 4, meta->taille - 4);
    const Boite* pitm = Trouver(boites, "pitm");
    const Boite* iinf = Trouver(boites, "iinf");
    const Boite* iref = Trouver(boites, "iref");
    const Boite* iloc = Trouver(boites, "iloc");
    const Boite* iprp = Trouver(boites, "iprp");
    if (pitm == nullptr || iinf == nullptr || iref == nullptr || iloc == nullptr || iprp == nullptr)
        return std::nullopt;
    Lecture p(pitm->contenu, pitm->taille);
    const std::size_t tPrimaire = p.nombre(1) == 0 ? 2 : 4;
    p.sauter(3);
    const std::uint64_t primaire = p.nombre(tPrimaire);
    // The primary item's type.
    Lecture i(iinf->contenu, iinf->taille);
    const std::size_t tNombre = i.nombre(1) == 0 ? 2 : 4;
    i.sauter(3);
    i.sauter(tNombre);
    bool grille = false;
    for (const Boite& infe : Boites(i.ici(), i.restant())) {
        Lecture e(infe.contenu, infe.taille);
        const auto version = e.nombre(1);
        e.sauter(3);
        // Entries before version 2 carry no four-character item type to compare.
        if (version < 2)
            continue;
        const std::uint64_t id = e.nombre(version == 2 ? 2 : 4);
        e.sauter(2);
        if (id == primaire && e.reste(4))
            grille = std::memcmp(e.ici(), "grid", 4) == 0;
    }
    if (!grille)
        return std::nullopt;

    GrilleHeif g;
    // Its tiles.
    Lecture r(iref->contenu, iref->taille);
    const std::size_t tId = r.nombre(1) == 0 ? 2 : 4;
    r.sauter(3);
    for (const Boite& ref : Boites(r.ici(), r.restant())) {
        Lecture d(ref.contenu, ref.taille);
        // The item number is read only for a dimg box, which leaves the reader on the reference
        // count when it matches.
        if (std::memcmp(ref.genre, "dimg", 4) != 0 || d.nombre(tId) != primaire)
            continue;
        const std::uint64_t n = d.nombre(2);
        for (std::uint64_t k = 0; k < n && !d.echec(); ++k)
            g.tuiles.push_back(static_cast<std::uint32_t>(d.nombre(tId)));
        if (d.echec())
            return std::nullopt;
        break;
    }
    if (g.tuiles.empty())
        return std::nullopt;
    // Its description: rows, columns and output size.
    bool dansIdat = false;
    const auto etendue = Etendue(*iloc, static_cast<std::uint32_t>(primaire), dansIdat);
    if (!etendue)
        return std::nullopt;
    const std::uint8_t* base = octets;
    std::size_t borne = taille;
    if (dansIdat) {
        const Boite* idat = Trouver(boites, "idat");
        if (idat == nullptr)
            return std::nullopt;
        base = idat->contenu;
        borne = idat->taille;
    }
    // Compared by subtraction so that a huge offset plus length cannot wrap: with 120 bytes and an
    // offset of 100, a length of 20 passes and 21 does not.
    if (etendue->first > borne || etendue->second > borne - etendue->first)
        return std::nullopt;
    Lecture d(base + etendue->first, static_cast<std::size_t>(etendue->second));
    d.sauter(1);
    const std::size_t tSortie = (d.nombre(1) & 1) != 0 ? 4 : 2;
    // Rows and columns are stored less one: a byte of 7 means 8, and neither count can be 0.
    g.lignes = static_cast<std::uint32_t>(d.nombre(1)) + 1;
    g.colonnes = static_cast<std::uint32_t>(d.nombre(1)) + 1;
    g.largeur = static_cast<std::uint32_t>(d.nombre(tSortie));
    g.hauteur = static_cast<std::uint32_t>(d.nombre(tSortie));
    if (d.echec())
        return std::nullopt;
    // The first tile's size: its ispe among the properties ipma gives it.
    const std::vector<Boite> proprietes = Boites(iprp->contenu, iprp->taille);
    const Boite* ipco = Trouver(proprietes, "ipco");
    const Boite* ipma = Trouver(proprietes, "ipma");
    if (ipco == nullptr || ipma == nullptr)
        return std::nullopt;
    const std::vector<Boite> liste = Boites(ipco->contenu, ipco->taille);
    Lecture a(ipma->contenu, ipma->taille);
    const auto version = a.nombre(1);
    const bool large = (a.nombre(3) & 1) != 0;
    const std::uint64_t entrees = a.nombre(4);
    for (std::uint64_t e = 0; e < entrees && !a.echec(); ++e) {
        const std::uint64_t id = a.nombre(version < 1 ? 2 : 4);
        const std::uint64_t n = a.nombre(1);
        for (std::uint64_t k = 0; k < n && !a.echec(); ++k) {
            // The top bit is a flag, not part of the index: 0x83 names property 3. Indexes start
            // at 1, and 0 names none.
            const std::uint64_t index = a.nombre(large ? 2 : 1) & (large ? 0x7FFF : 0x7F);
            if (id != g.tuiles.front() || index == 0 || index > liste.size())
                continue;
            const Boite& propriete = liste[static_cast<std::size_t>(index - 1)];
            Lecture s(propriete.contenu, propriete.taille);
            if (std::memcmp(propriete.genre, "ispe", 4) == 0 && s.reste(12)) {
                s.sauter(4);
                g.largeurTuile = static_cast<std::uint32_t>(s.nombre(4));
                g.hauteurTuile = static_cast<std::uint32_t>(s.nombre(4));
            }
        }
    }
    // Without a readable ispe the tile size is still 0, which GrilleAcceptable refuses.
    return g;
}

bool GrilleAcceptable(const GrilleHeif& g) {
    // Widened to 64 bits so the products below cannot overflow.
    const std::uint64_t l = g.largeurTuile, h = g.hauteurTuile;
    if (g.lignes == 0 || g.colonnes == 0 ||
        g.tuiles.size() != std::uint64_t{g.lignes} * g.colonnes || l == 0 || h == 0)
        return false;
    // A 4032 x 3024 output in 512-pixel tiles needs 8 columns (4096 covers it, 3584 does not) and
    // 6 rows (3072 against 2560). An output side of 0 fails the strict comparisons.
    const bool couvre = g.colonnes * l >= g.largeur && (g.colonnes - 1) * l < g.largeur &&
                        g.lignes * h >= g.hauteur && (g.lignes - 1) * h < g.hauteur;
    if (!couvre)
        return false;
    std::map<std::uint32_t, std::size_t> fois;
    // The 16th mention of a tile passes, the 17th refuses the grid.
    for (const std::uint32_t t : g.tuiles)
        if (++fois[t] > kRepetitionsMaxTuile)
            return false;
    return true;
}

} // namespace zelvane
