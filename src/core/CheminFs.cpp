#include "core/CheminFs.h"

#include <array>

namespace zelvane {

namespace {

constexpr char16_t kEchappement = 0xDC00;

// Windows-1252 from 0x80 to 0x9F. The five bytes the code page leaves undefined map to the
// control characters of the same value, as Windows does, so that every byte reads and writes back.
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QChar CaractereWindows1252(unsigned char o) {
    return QChar(o >= 0x80 && o < 0xA0 ? kWindows1252[o - 0x80] : char16_t(o));
}

// The code point of the well-formed UTF-8 sequence at `p` and its length, or 0 when the bytes
// there are not one (overlong forms and surrogates included).
int SequenceUtf8(const unsigned char* p, qsizetype reste, char32_t& point) {
    const unsigned char o = p[0];
    int longueur = 0;
    char32_t minimum = 0;
    if (o >= 0xC2 && o <= 0xDF) {
        longueur = 2;
        point = o & 0x1F;
        minimum = 0x80;
    } else if (o >= 0xE0 && o <= 0xEF) {
        longueur = 3;
        point = o & 0x0F;
        minimum = 0x800;
    } else if (o >= 0xF0 && o <= 0xF4) {
        longueur = 4;
        point = o & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (reste < longueur)
        return 0;
    for (int i = 1; i < longueur; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        point = point << 6 | (p[i] & 0x3F);
    }
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return longueur;
}

} // namespace

QString DepuisCheminFs(QByteArrayView octets) {
    QString texte;
    texte.reserve(octets.size());
    const auto* p = reinterpret_cast<const unsigned char*>(octets.data());
    const qsizetype n = octets.size();
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            texte.append(QChar(p[i++]));
            continue;
        }
        char32_t point = 0;
        const int longueur = SequenceUtf8(p + i, n - i, point);
        if (longueur == 0) {
            texte.append(QChar(char16_t(kEchappement + p[i++])));
            continue;
        }
        const char32_t unite[1] = {point};
        texte.append(QString::fromUcs4(unite, 1));
        i += longueur;
    }
    return texte;
}

QByteArray VersCheminFs(const QString& chemin) {
    QByteArray octets;
    octets.reserve(chemin.size());
    const qsizetype n = chemin.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A surrogate pair is met by its first half, so a second half here is alone.
        const char16_t u = chemin[i].unicode();
        if (u >= kEchappement + 0x80 && u <= kEchappement + 0xFF) {
            octets.append(static_cast<char>(u - kEchappement));
            continue;
        }
        // A character, or a surrogate pair, in UTF-8; a lone surrogate of no byte as U+FFFD.
        qsizetype longueur = 1;
        if (QChar::isHighSurrogate(u) && i + 1 < n && chemin[i + 1].isLowSurrogate())
            longueur = 2;
        octets.append(QStringView(chemin).mid(i, longueur).toUtf8());
        i += longueur - 1;
    }
    return octets;
}

QString CheminLisible(const QString& chemin) {
    QString texte = chemin;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const char16_t u = texte[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < texte.size() && texte[i + 1].isLowSurrogate())
            ++i; // a character beyond the first plane, whose second half may look like a byte
        else if (u >= kEchappement + 0x80 && u <= kEchappement + 0xFF)
            texte[i] = CaractereWindows1252(static_cast<unsigned char>(u - kEchappement));
    }
    return texte;
}

QString DepuisWindows1252(QByteArrayView octets) {
    QString texte(octets.size(), Qt::Uninitialized);
    QChar* sortie = texte.data();
    for (const char c : octets)
        *sortie++ = CaractereWindows1252(static_cast<unsigned char>(c));
    return texte;
}

bool VersWindows1252(const QString& texte, QByteArray& octets) {
    octets.resize(texte.size());
    char* sortie = octets.data();
    for (const QChar c : texte) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            *sortie++ = static_cast<char>(u);
            continue;
        }
        int octet = -1;
        for (std::size_t i = 0; i < kWindows1252.size(); ++i) {
            if (kWindows1252[i] == u) {
                octet = static_cast<int>(0x80 + i);
                break;
            }
        }
        if (octet < 0)
            return false;
        *sortie++ = static_cast<char>(octet);
    }
    return true;
}

} // namespace zelvane
