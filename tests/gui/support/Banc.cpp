/*
 * Builds a disposable set-up on disk, then drives the real main window against it. The window is
 * handed nothing but the path of the configuration file, so that file and the pictures it names
 * are written before Demarrer. Souris and Glisser act on the window Demarrer creates and must come
 * after it.
 */
#include "support/Banc.h"
#include "support/Controles.h"

#include "app/VueImage.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>

namespace zelvane {

Banc::Banc() = default;

QString Banc::ini() const {
    return dossier_.filePath(QStringLiteral("Zelvane.INI"));
}

QString Banc::chemin(const QString& nom) const {
    return dossier_.filePath(nom);
}

void Banc::EcrireIni(const std::vector<FocaleBanc>& focales, const QString& ficImage, int delai,
                     const QByteArray& cles) {
    QByteArray texte = "[GENERAL]\r\ncFicImage=" + ficImage.toUtf8() +
                       "\r\nnCoulCourCadre=255\r\nnCoulAutrCadre=16777215\r\nnDelaiAnim=" +
                       QByteArray::number(delai) +
                       "\r\nnNbFoc=" + QByteArray::number(static_cast<int>(focales.size())) +
                       "\r\n" + cles + "[SPECIFICATIONS]\r\n";
    // Keys count from 1, and one number serves all three: the second entry gives nSelect2, cFoc2
    // and nAngle2.
    int i = 1;
    for (const FocaleBanc& f : focales) {
        const QByteArray n = QByteArray::number(i++);
        texte += "nSelect" + n + "=" + QByteArray::number(f.selection) + "\r\ncFoc" + n + "=" +
                 f.focale.toUtf8() + "\r\nnAngle" + n + "=" + QByteArray::number(f.angle) + "\r\n";
    }
    QFile fichier(ini());
    if (fichier.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fichier.write(texte);
}

// Each channel wraps at 256, and the seed shifts red and green only: Motif(10, 20, 1) is red 70 +
// 50 = 120, green 100 + 30 = 130, blue 30 ^ 220 = 194.
QRgb Banc::Motif(int x, int y, int graine) {
    return qRgb((x * 7 + graine * 50) & 0xFF, (y * 5 + graine * 30) & 0xFF,
                (x * 3 ^ y * 11) & 0xFF);
}

QString Banc::EcrireImage(const QString& nom, int largeur, int hauteur, int graine) {
    QImage image(largeur, hauteur, QImage::Format_RGB888);
    for (int y = 0; y < hauteur; ++y)
        for (int x = 0; x < largeur; ++x)
            image.setPixel(x, y, Motif(x, y, graine));
    const QString c = chemin(nom);
    // JPEG is lossy even at quality 95, so only a BMP gives back Motif exactly.
    const bool jpeg = nom.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive);
    image.save(c, jpeg ? "JPG" : "BMP", 95);
    return c;
}

// When FormCreate returns false the window stays hidden, but the reference is still valid; the
// bench owns it.
TfmMain& Banc::Demarrer() {
    fenetre_ = std::make_unique<TfmMain>(ini());
    // The start-up picture arrives from the worker: tests begin once it is in, with the tool
    // window made before the main window shows, so that the main window is the active one.
    if (fenetre_->FormCreate()) {
        fenetre_->AttendreImageDemarrage();
        fenetre_->show();
    }
    return *fenetre_;
}

void Banc::Souris(QEvent::Type type, Qt::MouseButton bouton, Qt::MouseButtons boutons, int x,
                  int y) {
    VueImage* vue = imDst(*fenetre_);
    // Qt wants logical coordinates: at a ratio of 2, picture pixel 100 is sent as 50.
    const QPointF local(x / vue->devicePixelRatioF(), y / vue->devicePixelRatioF());
    QMouseEvent evenement(type, local, vue->mapToGlobal(local), bouton, boutons, Qt::NoModifier);
    // Delivered synchronously: the view has handled the event on return.
    QApplication::sendEvent(vue, &evenement);
}

void Banc::Glisser(int actionCurseur) {
    tbZoom(*fenetre_)->triggerAction(static_cast<QAbstractSlider::SliderAction>(actionCurseur));
    // The zoom bar's handler runs once the move is applied.
    QCoreApplication::processEvents();
}

} // namespace zelvane
