/*
 * Answers the program's desktop requests without opening a window: each request adds a line to the
 * journal, and one needing a reply takes it from the front of a queue or from the dialogue
 * function. Replies are used up in call order, so a test sets them before the action that asks.
 * Nothing here clears the journal.
 */
#include "support/PlateformeTest.h"

#include <QWidget>

namespace zelvane {

namespace {

// The next scripted path, or none (a cancelled dialog).
QString Prochain(std::deque<QString>& script) {
    if (script.empty())
        return {};
    // Copied before pop_front(), which destroys the element.
    QString f = script.front();
    script.pop_front();
    return f;
}

} // namespace

int PlateformeTest::compter(const QString& prefixe) const {
    int n = 0;
    // Matches by prefix: "Curseur: 1" would also count a line "Curseur: 12".
    for (const QString& ligne : journal)
        if (ligne.startsWith(prefixe))
            ++n;
    return n;
}

void PlateformeTest::MessageStop(QWidget*, const QString& texte) {
    journal << QStringLiteral("STOP: ") + texte;
}

bool PlateformeTest::QuestionOuiNon(QWidget*, const QString& titre, const QString& texte) {
    // The caption serves as the prefix, as in "Attention: Sauvegarder les modifications ?".
    journal << titre + QStringLiteral(": ") + texte;
    if (reponsesOuiNon.empty())
        return true;
    const bool r = reponsesOuiNon.front();
    reponsesOuiNon.pop_front();
    return r;
}

void PlateformeTest::ErreurStandard(QWidget*, const QString& texte) {
    journal << QStringLiteral("Erreur: ") + texte;
}

void PlateformeTest::Information(QWidget*, const QString& titre, const QString& texte) {
    journal << QStringLiteral("Information: ") + titre + QStringLiteral(": ") + texte;
}

void PlateformeTest::Bip() {
    journal << QStringLiteral("Bip");
}

QString PlateformeTest::OuvrirImage(QWidget*, const QString&, const QString&,
                                    OptionsLecture options) {
    journal << QStringLiteral("Ouvrir");
    optionsOuverture = options;
    return Prochain(fichiersChoisis);
}

QString PlateformeTest::EnregistrerImage(QWidget*, const QString& dossier, const QString& nom) {
    journal << QStringLiteral("Enregistrer: ") + dossier + u'/' + nom;
    return Prochain(fichiersEnregistres);
}

void PlateformeTest::DefinirCurseur(CurseurApp c) {
    curseur = c;
    journal << QStringLiteral("Curseur: %1").arg(static_cast<int>(c));
}

int PlateformeTest::ExecuterDialogue(QWidget* d) {
    journal << QStringLiteral("Dialogue: ") + d->objectName();
    // Tested first because calling an empty std::function throws.
    return dialogue ? dialogue(d) : 0;
}

} // namespace zelvane
