// Conditional colour kernels for one vector width, compiled once per instruction set by
// SimdPourChaqueJeu.h (no include guard, on purpose). A block is split into its blue, green and
// red planes, the test gives a mask of the matching pixels, the transformation new planes, and
// a blend keeps the others as they were.

// Zero in the lanes where a - b is at least the precision p (0..255). With the saturating
// differences u = a -. b and w = b -. a, a - b is u - w and one of the two is 0, so a - b >= p
// exactly when w is 0 and p -. u is 0.
inline V Ecart(V a, V b, V precision) {
    return Ou(SoustraireSat8(b, a), SoustraireSat8(precision, SoustraireSat8(a, b)));
}

// Grey of every pixel: 30 R + 60 G + 10 B in 16 bits (at most 25500), divided by 100 as
// (s x 41944) >> 22, exact up to 25500.
inline void Gris(const V x[3], V n[3]) {
    const V zero = Zero(), magique = Repeter16(41944);
    V g[2];
    for (int h = 0; h < 2; ++h) {
        const V b = h == 0 ? Bas8(x[0], zero) : Haut8(x[0], zero);
        const V v = h == 0 ? Bas8(x[1], zero) : Haut8(x[1], zero);
        const V r = h == 0 ? Bas8(x[2], zero) : Haut8(x[2], zero);
        const V s = Ajouter16(Ajouter16(MulBas16(r, Repeter16(30)), MulBas16(v, Repeter16(60))),
                              MulBas16(b, Repeter16(10)));
        g[h] = DecalerD16<6>(MulHaut16(s, magique));
    }
    n[0] = n[1] = n[2] = PaquetU16(g[0], g[1]);
}

// The composed colour. Each plane widened to 16 bits and paired, red with green, blue with 0, in
// 32-bit lanes, so that one multiply-add per pair gives the weighted sums in 32 bits. The sum S
// (whose size stays far below 2^21 within the weights' bounds) is exact as a float; multiplied by
// the float just above 0.01 and truncated, it gives S / 100 truncated toward zero: an exact
// quotient k comes out at least k, and any other stays, after rounding, within 10^-4 of S / 100,
// which lies at least 0.01 from the next whole number. Then the constant, in 16 bits, and the
// clamp of the packing.
class Composee {
public:
    explicit Composee(const ComposeeVectorielle& c) {
        for (int k = 0; k < 3; ++k) {
            rougeVert_[k] = Repeter32(static_cast<std::int32_t>(c.rougeVert[k]));
            bleu_[k] = Repeter32(static_cast<std::int32_t>(c.bleu[k]));
            constante_[k] = Repeter16(static_cast<uint16_t>(c.constante[k]));
        }
    }
    void operator()(const V x[3], V n[3]) const {
        const V zero = Zero();
        const F centieme = RepeterF(CentiemeParExces);
        V rv[4], b[4];
        for (int h = 0; h < 2; ++h) {
            const V b16 = h == 0 ? Bas8(x[0], zero) : Haut8(x[0], zero);
            const V v16 = h == 0 ? Bas8(x[1], zero) : Haut8(x[1], zero);
            const V r16 = h == 0 ? Bas8(x[2], zero) : Haut8(x[2], zero);
            rv[2 * h] = Bas16(r16, v16);
            rv[2 * h + 1] = Haut16(r16, v16);
            b[2 * h] = Bas16(b16, zero);
            b[2 * h + 1] = Haut16(b16, zero);
        }
        for (int k = 0; k < 3; ++k) {
            V q[4];
            for (int g = 0; g < 4; ++g) {
                const V s = Ajouter32(Madd16(rv[g], rougeVert_[k]), Madd16(b[g], bleu_[k]));
                q[g] = TronquerF(MulF(VersFlottants(s), centieme));
            }
            n[k] = PaquetU16(Ajouter16(PaquetS32(q[0], q[1]), constante_[k]),
                             Ajouter16(PaquetS32(q[2], q[3]), constante_[k]));
        }
    }

private:
    V rougeVert_[3], bleu_[3], constante_[3];
};

// A colour turned into another: each result plane is a plane of the pixel or the larger of two.
class EnCouleur {
public:
    explicit EnCouleur(const CouleurVectorielle& c) : c_(c) {}
    void operator()(const V x[3], V n[3]) const {
        for (int k = 0; k < 3; ++k) {
            n[k] = Max8(x[c_.sources[k][0]], x[c_.sources[k][1]]);
        }
    }

private:
    CouleurVectorielle c_;
};

template <class Transformer>
void AffecterSi(int largeur, int hauteur, int octetsParLigne, uint8_t* octets,
                const TestVectoriel& test, const Transformer& transformer) {
    const Plans plans;
    const V zero = Zero(), precision = Repeter8(test.precision);
    ParBlocs(largeur, hauteur, octetsParLigne, octets, [&](uint8_t* p) {
        V x[3], n[3];
        plans.Lire(p, x);
        const V passe = Egal8(
            Ou(Ecart(x[test.a1], x[test.b1], precision), Ecart(x[test.a2], x[test.b2], precision)),
            zero);
        transformer(x, n);
        for (int k = 0; k < 3; ++k) {
            n[k] = Choisir(passe, x[k], n[k]);
        }
        plans.Ecrire(p, n);
    });
}

inline void AffecterSi(int largeur, int hauteur, int octetsParLigne, uint8_t* octets,
                       const AffectationVectorielle& a) {
    switch (a.transformation) {
    case Transformation::NoirEtBlanc:
        AffecterSi(largeur, hauteur, octetsParLigne, octets, a.test, Gris);
        break;
    case Transformation::CouleurComposee:
        AffecterSi(largeur, hauteur, octetsParLigne, octets, a.test, Composee(a.composee));
        break;
    default:
        AffecterSi(largeur, hauteur, octetsParLigne, octets, a.test, EnCouleur(a.couleur));
        break;
    }
}
