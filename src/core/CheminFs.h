// File names are bytes, Qt's text is UTF-16: the one reversible passage between the two, used
// wherever a path goes to the file system or comes from it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace zelvane {

// Bytes that form valid UTF-8 read as their characters; every other byte b (0x80 to 0xFF, such
// as a Latin-1 letter from an old camera card) becomes the lone surrogate U+DC00 + b, which no
// valid text holds. VersCheminFs gives those bytes back, so every name survives the round trip;
// other text goes out in UTF-8.
QString DepuisCheminFs(QByteArrayView octets);
QByteArray VersCheminFs(const QString& chemin);

// The path as a person reads it: each byte kept as a surrogate shown as its Windows-1252
// character (a Latin-1 é stays an é).
QString CheminLisible(const QString& chemin);

// Windows-1252, every byte one character (the five the code page leaves undefined are the
// control characters of the same value), both ways. VersWindows1252 is false when a character
// does not fit.
QString DepuisWindows1252(QByteArrayView octets);
bool VersWindows1252(const QString& texte, QByteArray& octets);

} // namespace zelvane
