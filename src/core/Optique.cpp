/*
 * Turns focal texts into numbers, and numbers into angles, reference focal lengths and display
 * text. LireFocale is the shared gate: both the choice of longer focal lengths and the reference
 * line go through it. The format table supplies names and crop factors by the same index. The
 * functions share no changing state, and input that cannot be used gives an empty optional or a
 * neutral factor of 1.
 */
#include "core/Optique.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace zelvane {

namespace {

struct FormatCapteur {
    const char16_t* nom;
    double facteur;
};

// The position in this table is the index the settings store, so inserting or reordering entries
// would change the meaning of saved files; new formats belong at the end.
constexpr std::array<FormatCapteur, 10> kFormats{{
    {u"(aucun)", 1.0},
    {u"24 x 36 (x1)", 1.0},
    {u"APS-C (x1,5)", 1.5},
    {u"APS-C Canon (x1,6)", 1.6},
    {u"Micro 4/3 (x2)", 2.0},
    {u"1 pouce (x2,7)", 2.7},
    {u"moyen format 44 x 33 (x0,79)", 0.79},
    {u"6 x 4,5 (x0,62)", 0.62},
    {u"6 x 6 (x0,55)", 0.55},
    {u"6 x 7 (x0,49)", 0.49},
}};

} // namespace

std::optional<double> LireFocale(QStringView texte) {
    // Digits first: a bare ",5" or "5," is more likely a slip than a focal length.
    static const QRegularExpression forme(
        QStringLiteral(R"(^\s*([0-9]+(?:[.,][0-9]+)?)\s*(?:mm)?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = forme.match(texte.toString());
    if (!m.hasMatch())
        return std::nullopt;
    // QString::toDouble reads the C locale's point whatever the user's locale is.
    bool ok = false;
    const double valeur = m.captured(1).replace(u',', u'.').toDouble(&ok);
    // The pattern lets "0" and "0,0" through, so zero is refused here.
    if (!ok || !std::isfinite(valeur) || valeur <= 0)
        return std::nullopt;
    return valeur;
}

QStringList NomsCapteurs() {
    QStringList noms;
    for (const FormatCapteur& f : kFormats)
        noms.append(QString::fromUtf16(f.nom));
    return noms;
}

double FacteurCapteur(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= kFormats.size())
        return 1.0;
    return kFormats[static_cast<std::size_t>(index)].facteur;
}

std::optional<int> AngleDeChamp(double focale, double facteur) {
    // Written as !(x > 0) so that NaN is refused along with zero and negatives.
    if (!(focale > 0) || !std::isfinite(focale) || !(facteur > 0))
        return std::nullopt;
    const double diagonale = kDiagonale24x36 / facteur;
    // For 50 mm at factor 1: 2 atan(43.27 / 100) is about 46.8 degrees, giving 47; at factor 1.5
    // the diagonal is about 28.85 and the result 32.
    const double degres = 2.0 * std::atan(diagonale / (2.0 * focale)) * 180.0 / std::numbers::pi;
    return static_cast<int>(std::nearbyint(degres));
}

std::optional<double> FocaleReferenceExif(double focale, double focale35, double facteurPhoto,
                                          double facteur, bool formatChoisi) {
    if (!(facteur > 0) || !std::isfinite(facteur))
        return std::nullopt;
    // The 35 mm equivalent comes first as it needs no knowledge of the photo's sensor: 39 on a 1.5
    // format gives 26.
    if (focale35 > 0 && std::isfinite(focale35))
        return focale35 / facteur;
    if (!(focale > 0) || !std::isfinite(focale))
        return std::nullopt;
    // Multiplying by the photo's own factor gives the 35 mm equivalent, and dividing brings it to
    // the chosen format: 4 mm x 6 / 1.5 = 16.
    if (facteurPhoto > 0 && std::isfinite(facteurPhoto))
        return focale * facteurPhoto / facteur;
    if (formatChoisi)
        return focale;
    return std::nullopt;
}

QString TexteFocale(double focale) {
    // Rounding to tenths comes before the whole-number test, so 25.96 becomes 260 tenths and shows
    // as "26", not "26,0".
    const double dixiemes = std::nearbyint(focale * 10.0);
    if (std::fmod(dixiemes, 10.0) == 0.0)
        return QString::number(dixiemes / 10.0, 'f', 0);
    return QString::number(dixiemes / 10.0, 'f', 1).replace(u'.', u',');
}

std::vector<std::size_t> FocalesPlusLongues(double f0, std::span<const TFoc* const> selection) {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < selection.size(); ++i) {
        const std::optional<double> f = LireFocale(selection[i]->Focale);
        // Strictly greater: an entry equal to f0 would repeat the photo itself.
        if (f && *f > f0)
            indices.push_back(i);
    }
    return indices;
}

namespace {

// A number of pixels in megapixels, with a comma: one decimal, halves rounded up ("24,0"), or
// two significant digits where that would show 0,0 ("0,019" for 160 x 120).
QString TexteMegapixels(long long pixels) {
    // Whole tenths of a megapixel in integer arithmetic: 2880 x 1920 = 5,529,600 gives 55, shown
    // as "5,5".
    const long long dixiemes = (pixels + 50000) / 100000;
    if (dixiemes > 0 || pixels <= 0)
        return QStringLiteral("%1,%2").arg(dixiemes / 10).arg(dixiemes % 10);
    // Below 0,05 Mpx (a preview) one decimal would say nothing: two significant digits, as
    // many decimals as they need, halves rounded up.
    long long echelle = 1;
    // Adds decimals until the rounded number has two digits. For 19,200 pixels the successive
    // values are 0, 2 and 19, and padding to three places gives "0,019". The loop ends because
    // pixels is positive here; a single pixel stops at seven decimals.
    for (int decimales = 1;; ++decimales) {
        echelle *= 10;
        const long long arrondi = (pixels * echelle + 500000) / 1000000;
        if (arrondi >= 10)
            return QStringLiteral("0,") + QString::number(arrondi).rightJustified(decimales, u'0');
    }
}

} // namespace

QString TexteReference(bool exif, const QString& focale, int largeur, int hauteur,
                       double focaleSansEquivalent) {
    const std::optional<double> valeur = LireFocale(focale);
    const QString texteFocale = valeur ? TexteFocale(*valeur) : focale.trimmed();
    // Widened before multiplying so that large dimensions do not overflow int; a negative
    // dimension counts as 0.
    const long long pixels = static_cast<long long>(std::max(largeur, 0)) * std::max(hauteur, 0);
    const QString mpx = TexteMegapixels(pixels);
    QString origine = exif ? QStringLiteral("Exif") : QStringLiteral("liste");
    if (!exif && focaleSansEquivalent > 0)
        origine = QCoreApplication::translate("Optique", "liste ; Exif %1 mm sans équivalent 35 mm")
                      .arg(TexteFocale(focaleSansEquivalent));
    return QStringLiteral("%1 : %2 mm (%3) · %4 × %5 · %6 Mpx")
        .arg(exif ? QStringLiteral("Photo") : QStringLiteral("Référence"), texteFocale, origine)
        .arg(largeur)
        .arg(hauteur)
        .arg(mpx);
}

} // namespace zelvane
