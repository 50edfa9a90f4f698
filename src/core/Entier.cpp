/*
 * Parses in one pass: blanks, sign, optional "$", then digits accumulated in 64 bits against a
 * limit that depends on the sign and base. ConvertirEntierIni only rewrites its extra prefix and
 * hands over to ConvertirEntier.
 */
#include "core/Entier.h"

#include <QString>

#include <cstdint>

namespace zelvane {

namespace {

int ValeurHexa(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

std::optional<int> ConvertirEntier(QStringView texte) {
    qsizetype i = 0;
    const qsizetype n = texte.size();
    while (i < n && (texte[i] == u' ' || texte[i] == u'\t'))
        ++i;
    bool negatif = false;
    if (i < n && (texte[i] == u'-' || texte[i] == u'+')) {
        negatif = texte[i] == u'-';
        ++i;
    }
    const bool hexa = i < n && texte[i] == u'$';
    if (hexa)
        ++i;
    // Catches "", "-" and "$", which would otherwise read as 0.
    if (i == n)
        return std::nullopt; // no digit at all

    // Accumulate in 64 bits and stop as soon as the value leaves the range: the text may be long.
    const std::int64_t limite = hexa ? 0xFFFFFFFFLL : (negatif ? 0x80000000LL : 0x7FFFFFFFLL);
    std::int64_t valeur = 0;
    for (; i < n; ++i) {
        const int chiffre =
            hexa ? ValeurHexa(texte[i])
                 : (texte[i] >= u'0' && texte[i] <= u'9' ? texte[i].unicode() - u'0' : -1);
        if (chiffre < 0)
            return std::nullopt;
        // valeur is at most 0xFFFFFFFF before this step, so the product cannot overflow 64 bits.
        // "2147483648" passes the limit only after a "-".
        valeur = valeur * (hexa ? 16 : 10) + chiffre;
        if (valeur > limite)
            return std::nullopt;
    }
    if (hexa) {
        // A 32-bit pattern: the sign negates it modulo 2^32.
        std::uint32_t motif = static_cast<std::uint32_t>(valeur);
        // "-$1" gives 0 - 1 = 0xFFFFFFFF, returned as -1; unsigned arithmetic makes the wrap well
        // defined.
        if (negatif)
            motif = 0u - motif;
        return static_cast<int>(static_cast<std::int32_t>(motif));
    }
    // Negated while still 64 bits wide, since 2147483648 does not fit an int until it is negative.
    return static_cast<int>(negatif ? -valeur : valeur);
}

std::optional<int> ConvertirEntierIni(QStringView texte) {
    // "0x1F" becomes "$1F", that is 31. The prefix must come first: "-0x10" goes on unchanged and
    // is refused at the "x".
    if (texte.size() > 2 && texte[0] == u'0' && (texte[1] == u'x' || texte[1] == u'X'))
        return ConvertirEntier(QString(u'$').append(texte.mid(2)));
    return ConvertirEntier(texte);
}

} // namespace zelvane
