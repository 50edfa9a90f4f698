// A bench for main-window tests: a temporary folder with a configuration file and pictures,
// the recording platform, and helpers to send real mouse and key events.
#pragma once

#include "app/Main_fm.h"
#include "support/PlateformeTest.h"

#include <QEvent>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace zelvane {

struct FocaleBanc {
    int selection;
    QString focale;
    int angle;
};

class Banc {
public:
    Banc();

    QString dossier() const { return dossier_.path(); }
    QString ini() const;
    QString chemin(const QString& nom) const;

    // The configuration file with the given focal lengths and picture; `cles`: further
    // [GENERAL] lines ("nFormats=1\r\n"), after nNbFoc where the new keys go.
    void EcrireIni(const std::vector<FocaleBanc>& focales, const QString& ficImage = QString(),
                   int delai = 50, const QByteArray& cles = QByteArray());
    // Writes a picture whose pixel (x, y) is Motif(x, y, graine); the extension chooses the
    // format (".bmp" 24 bits, ".jpg" JPEG). Returns its path.
    QString EcrireImage(const QString& nom, int largeur, int hauteur, int graine = 0);
    static QRgb Motif(int x, int y, int graine);

    // Creates the main window and runs start-up; the window is shown and its start-up picture
    // in.
    TfmMain& Demarrer();
    TfmMain& fenetre() { return *fenetre_; }

    // A real mouse event on the view, in picture pixels.
    void Souris(QEvent::Type type, Qt::MouseButton bouton, Qt::MouseButtons boutons, int x, int y);
    // The zoom bar moved by the user as with the keyboard.
    void Glisser(int actionCurseur);

    PlateformeTest plateforme;

private:
    QTemporaryDir dossier_;
    std::unique_ptr<TfmMain> fenetre_;
};

} // namespace zelvane
