// 3 x 3 filter kernels for one vector width, compiled once per instruction set by
// SimdPourChaqueJeu.h (no include guard, on purpose).
//
// Every byte's neighbours are the bytes 3 before and 3 after it (the same channel of the pixels on
// either side), so a vector of output bytes is computed from nine unaligned loads, with no
// shuffle: 16-bit arithmetic on the low and high halves of each lane, packed back with
// saturation, which is also the clamp to 0..255.

// Writes output bytes debut .. fin - 1 of a row (at least one vector of them). The last vector
// overlaps the one before it: its bytes come again from the same inputs, which the pass never
// writes while filtering this row, so they are written again with the same values.
template <class Calcul>
void FiltrerLigne(const uint8_t* dessus, const uint8_t* courante, const uint8_t* dessous,
                  uint8_t* sortie, std::size_t debut, std::size_t fin, const Calcul& calcul) {
    for (std::size_t i = debut;; i += sizeof(V)) {
        if (i > fin - sizeof(V)) {
            i = fin - sizeof(V);
        }
        Stocker(sortie + i, calcul(dessus + i, courante + i, dessous + i));
        if (i == fin - sizeof(V)) {
            return;
        }
    }
}

// True when a row has at least one vector of bytes to filter.
inline bool LargeurSuffisante(int largeur) {
    return 3 * static_cast<std::size_t>(largeur) >= sizeof(V) + 6;
}

// The pass over the rows, top to bottom, as the portable one does it: a copy of the row itself,
// the row above read as it stands (already filtered), the row below not filtered yet. Only the
// bytes of pixels 1 .. largeur - 2 are written. Needs LargeurSuffisante(largeur) and
// hauteur >= 3.
template <class Calcul>
void Passe(int largeur, int hauteur, int octetsParLigne, uint8_t* octets, const Calcul& calcul) {
    const std::size_t pas = static_cast<std::size_t>(octetsParLigne);
    const std::size_t octetsPixels = 3 * static_cast<std::size_t>(largeur);
    std::vector<uint8_t> courante(octetsPixels);
    for (int y = 1; y < hauteur - 1; ++y) {
        uint8_t* ligne = octets + static_cast<std::size_t>(y) * pas;
        std::memcpy(courante.data(), ligne, octetsPixels);
        FiltrerLigne(ligne - pas, courante.data(), ligne + pas, ligne, 3, octetsPixels - 3, calcul);
    }
}

// Blur: the sum of the five bytes (at most 1275) divided by 5 as (s x 13108) >> 16, exact up to
// 1275.
inline void FiltreFlou(int largeur, int hauteur, int octetsParLigne, uint8_t* octets) {
    const V zero = Zero(), magique = Repeter16(13108);
    Passe(largeur, hauteur, octetsParLigne, octets,
          [&](const uint8_t* dessus, const uint8_t* courante, const uint8_t* dessous) {
              const V haut = Charger(dessus), gauche = Charger(courante - 3),
                      centre = Charger(courante), droite = Charger(courante + 3),
                      bas = Charger(dessous);
              const V bas16 =
                  Ajouter16(Ajouter16(Ajouter16(Bas8(haut, zero), Bas8(gauche, zero)),
                                      Ajouter16(Bas8(centre, zero), Bas8(droite, zero))),
                            Bas8(bas, zero));
              const V haut16 =
                  Ajouter16(Ajouter16(Ajouter16(Haut8(haut, zero), Haut8(gauche, zero)),
                                      Ajouter16(Haut8(centre, zero), Haut8(droite, zero))),
                            Haut8(bas, zero));
              return PaquetU16(MulHaut16(bas16, magique), MulHaut16(haut16, magique));
          });
}

// Sharpen: 7 x the centre less the four others; a negative sum gives 0 whatever the division, so
// the subtraction saturates at 0, and the rest (at most 1785) is divided by 3 as
// (s x 21846) >> 16, exact up to 1785.
inline void FiltreNet(int largeur, int hauteur, int octetsParLigne, uint8_t* octets) {
    const V zero = Zero(), sept = Repeter16(7), magique = Repeter16(21846);
    Passe(largeur, hauteur, octetsParLigne, octets,
          [&](const uint8_t* dessus, const uint8_t* courante, const uint8_t* dessous) {
              const V haut = Charger(dessus), gauche = Charger(courante - 3),
                      centre = Charger(courante), droite = Charger(courante + 3),
                      bas = Charger(dessous);
              const V autresBas = Ajouter16(Ajouter16(Bas8(haut, zero), Bas8(gauche, zero)),
                                            Ajouter16(Bas8(droite, zero), Bas8(bas, zero)));
              const V autresHaut = Ajouter16(Ajouter16(Haut8(haut, zero), Haut8(gauche, zero)),
                                             Ajouter16(Haut8(droite, zero), Haut8(bas, zero)));
              const V bas16 = SoustraireSat16(MulBas16(Bas8(centre, zero), sept), autresBas);
              const V haut16 = SoustraireSat16(MulBas16(Haut8(centre, zero), sept), autresHaut);
              return PaquetU16(MulHaut16(bas16, magique), MulHaut16(haut16, magique));
          });
}

// Any kernel within NoyauVectoriel's bounds: the taps in five pairs, each pair's weighted sum
// (at most 32767 in size) by one multiply-add of bytes, added to the bias in 16 bits, which
// wrap but end exact since S + biais lies within 0..65535. Taking the bias off with saturation
// gives max(S, 0): a negative S gives 0 whatever the (positive) divisor. Then the division, and
// 255 at most before packing (packing reads 16-bit lanes as signed).
inline void FiltrePerso(int largeur, int hauteur, int octetsParLigne, uint8_t* octets,
                        const NoyauVectoriel& noyau) {
    V paires[5];
    for (int k = 0; k < 5; ++k) {
        paires[k] = Repeter16(noyau.paires[k]);
    }
    const V zero = Zero(), biais = Repeter16(noyau.biais), max255 = Repeter16(255);
    const V multiplicateur = Repeter16(noyau.diviseur.multiplicateur);
    const __m128i decalage1 = _mm_cvtsi32_si128(noyau.diviseur.decalage1);
    const __m128i decalage2 = _mm_cvtsi32_si128(noyau.diviseur.decalage2);
    const auto diviser = [&](V n) {
        const V t = MulHaut16(n, multiplicateur);
        return Min16(DecalerD16(Ajouter16(t, DecalerD16(Soustraire16(n, t), decalage1)), decalage2),
                     max255);
    };
    Passe(largeur, hauteur, octetsParLigne, octets,
          [&](const uint8_t* dessus, const uint8_t* courante, const uint8_t* dessous) {
              // NO NN, NE OO, Ct EE, SO SS, SE and nothing.
              const V t[10] = {Charger(dessus - 3),  Charger(dessus),
                               Charger(dessus + 3),  Charger(courante - 3),
                               Charger(courante),    Charger(courante + 3),
                               Charger(dessous - 3), Charger(dessous),
                               Charger(dessous + 3), zero};
              V bas16 = biais, haut16 = biais;
              for (int k = 0; k < 5; ++k) {
                  bas16 = Ajouter16(bas16, MaddUbs(Bas8(t[2 * k], t[2 * k + 1]), paires[k]));
                  haut16 = Ajouter16(haut16, MaddUbs(Haut8(t[2 * k], t[2 * k + 1]), paires[k]));
              }
              return PaquetU16(diviser(SoustraireSat16(bas16, biais)),
                               diviser(SoustraireSat16(haut16, biais)));
          });
}
