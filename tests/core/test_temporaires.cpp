// The temporary files of writes under way, as a signal that ends the program removes them:
// those being written go, a file already renamed into place or given up stays.
#include "core/EcritureAtomique.h"
#include "core/Temporaires.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zelvane;

namespace {

QStringList Caches(const QString& dossier) {
    return QDir(dossier)
        .entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot)
        .filter(QRegularExpression(QStringLiteral("^\\.")));
}

// Tests of this process that replace the system's file operations may have left paths
// followed (theirs are never renamed or removed through the followed calls): none from here on.
void Repartir() {
    SupprimerTemporaires();
}

void Creer(const QString& chemin) {
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(Temporaires, CeuxDesEcrituresEnCoursSontSupprimes) {
    Repartir();
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QString fini = dossier.filePath(QStringLiteral("fini.jpg"));
    EcrireAtomique(fini, "a", 1); // renamed into place: no longer followed
    {
        FichierAtomique abandonne(dossier.filePath(QStringLiteral("abandon.jpg")));
    } // its temporary removed when it went
    FichierAtomique enCours(dossier.filePath(QStringLiteral("en-cours.jpg")));
    enCours.ecrire("b", 1);
    ASSERT_EQ(Caches(dossier.path()).size(), 1);

    SupprimerTemporaires();
    EXPECT_EQ(Caches(dossier.path()), QStringList());
    EXPECT_TRUE(QFile::exists(fini));
    EXPECT_FALSE(QFile::exists(dossier.filePath(QStringLiteral("en-cours.jpg"))));
}

TEST(Temporaires, OublieRestePlusLesPlacesLibres) {
    Repartir();
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    // One more than can be followed: the first ones are, and a place given back serves again.
    QStringList chemins;
    for (int i = 0; i <= kTemporairesSuivis; ++i) {
        chemins << dossier.filePath(QStringLiteral(".t%1").arg(i));
        Creer(chemins.last());
        SuivreTemporaire(QFile::encodeName(chemins.last()).constData());
    }
    OublierTemporaire(QFile::encodeName(chemins[0]).constData());
    const QString apres = dossier.filePath(QStringLiteral(".apres"));
    Creer(apres);
    SuivreTemporaire(QFile::encodeName(apres).constData());

    SupprimerTemporaires();
    EXPECT_EQ(Caches(dossier.path()),
              (QStringList{QStringLiteral(".t0"), QStringLiteral(".t%1").arg(kTemporairesSuivis)}));
    // Removed, the places are free again.
    Creer(chemins[0]);
    SuivreTemporaire(QFile::encodeName(chemins[0]).constData());
    SupprimerTemporaires();
    EXPECT_EQ(Caches(dossier.path()), QStringList{QStringLiteral(".t%1").arg(kTemporairesSuivis)});
}

} // namespace
