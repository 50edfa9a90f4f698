// What the tests of the retouching dialogs share: a configuration file in a temporary folder,
// a dialog run by a scenario in place of its modal loop, the user's clicks and choices, and a
// check that every caption fits its control.
#pragma once

#include "base/Erreur.h"
#include "core/FichierIni.h"
#include "support/PlateformeTest.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMultiMap>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace zelvane {

inline QByteArray LireFichier(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Zelvane.INI in a folder of its own, with the given content (none: no file at all).
struct Configuration {
    QTemporaryDir dossier;
    QString chemin = dossier.filePath(QStringLiteral("Zelvane.INI"));
    FichierIni ini{chemin};

    explicit Configuration(const QByteArray& contenu = {}) {
        if (contenu.isEmpty())
            return;
        QFile f(chemin);
        if (!f.open(QIODevice::WriteOnly) || f.write(contenu) != contenu.size())
            qFatal("cannot write the configuration file");
    }
    QByteArray contenu() const { return LireFichier(chemin); }
    bool LectureSeule() const {
        return QFile::setPermissions(chemin, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    }
    // The key's text, or "absente" when the file does not have it.
    QString Cle(const QString& section, const QString& cle) const {
        return ini.ReadString(section, cle, QStringLiteral("absente"));
    }
};

// The next dialog that the program runs is shown, handed to the scenario, and gives the result
// the scenario left (cancelled when it closed nothing).
template <typename D>
void Jouer(PlateformeTest& plateforme, const std::function<void(D&)>& scenario) {
    plateforme.dialogue = [scenario](QWidget* w) {
        auto* d = qobject_cast<D*>(w);
        if (d == nullptr) {
            qWarning("unexpected dialog %s", qPrintable(w->objectName()));
            return 0;
        }
        d->show();
        if (!QTest::qWaitForWindowExposed(d))
            qWarning("the dialog was not shown");
        scenario(*d);
        return d->result();
    };
}

// A click of the mouse where the user clicks: on a radio button its circle.
inline void Cliquer(QAbstractButton* bouton) {
    const QPoint ou = qobject_cast<QRadioButton*>(bouton) != nullptr
                          ? QPoint(6, bouton->height() / 2)
                          : bouton->rect().center();
    QTest::mouseClick(bouton, Qt::LeftButton, Qt::NoModifier, ou);
}

// Opens the list, moves to the item and takes it with Enter, as the user does; taking the item
// already shown counts as a choice too.
inline void Choisir(QComboBox* liste, int indice) {
    liste->showPopup();
    QAbstractItemView* vue = liste->view();
    vue->setCurrentIndex(liste->model()->index(indice, 0));
    QTest::keyClick(vue, Qt::Key_Return);
}

// Replaces a field's text as typed: everything selected, then the new text.
inline void Taper(QWidget* champ, const QString& texte) {
    champ->setFocus();
    QTest::keyClick(champ, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(champ, Qt::Key_Backspace);
    QTest::keyClicks(champ, texte);
}

// The error a call throws, empty when it throws none.
inline QString ErreurDe(const std::function<void()>& appel) {
    try {
        appel();
    } catch (const Erreur& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The access keys of a window's buttons, labels and group boxes, lower case, each with the
// control whose caption shows it (a key shown twice appears twice).
inline QMultiMap<QString, const QWidget*> TouchesAcces(const QWidget& fenetre) {
    QMultiMap<QString, const QWidget*> touches;
    static const QRegularExpression cle(QStringLiteral("&([^&])"));
    for (const QWidget* w : fenetre.findChildren<QWidget*>()) {
        QString texte;
        if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            texte = b->text();
        else if (const auto* l = qobject_cast<const QLabel*>(w))
            texte = l->text();
        else if (const auto* g = qobject_cast<const QGroupBox*>(w))
            texte = g->title();
        const auto t = cle.match(texte);
        if (t.hasMatch())
            touches.insert(t.captured(1).toLower(), w);
    }
    return touches;
}

// Every caption of the dialog fits its control in the font in use. With ZELVANE_CAPTURES set to
// a folder, the dialog's picture goes there too, to be looked at.
inline void VerifierLegendes(QDialog& dialogue) {
    dialogue.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialogue));
    const QString dossier = qEnvironmentVariable("ZELVANE_CAPTURES");
    if (!dossier.isEmpty())
        QVERIFY(dialogue.grab().save(dossier + QLatin1Char('/') + dialogue.objectName() +
                                     QStringLiteral(".png")));
    const auto largeurTexte = [](const QWidget* w, const QString& texte) {
        return w->fontMetrics().size(Qt::TextShowMnemonic, texte).width();
    };
    for (const QWidget* w : dialogue.findChildren<QWidget*>()) {
        const QString nom = w->objectName();
        if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
            QVERIFY2(largeurTexte(g, g->title()) + 16 <= g->width(), qPrintable(nom));
        } else if (const auto* r = qobject_cast<const QRadioButton*>(w)) {
            QVERIFY2(r->sizeHint().width() <= r->width(), qPrintable(nom));
        } else if (const auto* t = qobject_cast<const QToolButton*>(w)) {
            const bool dessous = t->toolButtonStyle() == Qt::ToolButtonTextUnderIcon;
            const int picto = t->icon().isNull() || dessous ? 0 : t->iconSize().width() + 3;
            QVERIFY2(picto + largeurTexte(t, t->text()) + 4 <= t->width(), qPrintable(nom));
        } else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
            QVERIFY2(largeurTexte(b, b->text()) + 8 <= b->width(), qPrintable(nom));
        } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
            QVERIFY2(l->sizeHint().width() <= l->width(), qPrintable(nom));
            QVERIFY2(l->sizeHint().height() <= l->height() + 2, qPrintable(nom));
        }
    }
}

} // namespace zelvane
