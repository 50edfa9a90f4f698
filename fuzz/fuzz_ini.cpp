// The configuration file on any bytes: the reads, then one write and the exit save, each read
// back. The first byte of the input chooses a step of the disk that fails once (or none), the
// value written and whether the file exists; the rest is the file. The file lives in memory
// behind the file-operations seam: no disk access, and every step can be watched.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include "Commun.h"
#include "base/Erreur.h"
#include "core/FichierIni.h"

namespace {

using namespace zelvane;

enum class Etape {
    Creer,
    OuvrirEnEcriture,
    Reserver,
    Ecrire,
    Tronquer,
    Synchroniser,
    Fermer,
    Renommer,
    Aucune
};

// A disk of one folder in memory. A failed write writes half of its bytes first, as a full
// disk does; the chosen step fails at its first use only.
class DisqueEnMemoire : public OperationsFichier {
public:
    std::map<QByteArray, QByteArray> fichiers;
    std::map<int, QByteArray> ouverts; // descriptor -> path
    Etape panne = Etape::Aucune;

    Lecture lire(const QByteArray& chemin, qint64 tailleMax, QByteArray& contenu) override {
        contenu.clear();
        const auto it = fichiers.find(chemin);
        if (it == fichiers.end())
            return Lecture::Absent;
        if (it->second.size() > tailleMax)
            return Lecture::Echec;
        contenu = it->second;
        return Lecture::Lu;
    }
    bool etat(const QByteArray& chemin, Etat& resultat) override {
        if (!fichiers.contains(chemin))
            return false;
        resultat = Etat{true, 0640, 0, 0};
        return true;
    }
    bool accesEcriture(const QByteArray& chemin) override { return fichiers.contains(chemin); }
    int creer(const QByteArray& chemin) override {
        if (Echoue(Etape::Creer, EACCES))
            return -1;
        if (fichiers.contains(chemin)) {
            errno = EEXIST;
            return -1;
        }
        fichiers[chemin];
        return Ouvrir(chemin);
    }
    int ouvrirEnEcriture(const QByteArray& chemin) override {
        if (Echoue(Etape::OuvrirEnEcriture, EACCES) || !fichiers.contains(chemin))
            return -1;
        return Ouvrir(chemin);
    }
    bool copierDroits(int fd, const Etat&) override { return ouverts.contains(fd); }
    bool reserver(int fd, qint64) override {
        return !Echoue(Etape::Reserver, ENOSPC) && ouverts.contains(fd);
    }
    bool ecrire(int fd, const char* donnees, qint64 taille, qint64 position) override {
        const auto it = ouverts.find(fd);
        if (it == ouverts.end())
            fuzz::Echec("write to a closed descriptor");
        const bool echoue = Echoue(Etape::Ecrire, ENOSPC);
        if (echoue)
            taille /= 2;
        QByteArray& f = fichiers[it->second];
        if (f.size() < position + taille)
            f.resize(static_cast<qsizetype>(position + taille), '\0');
        std::copy(donnees, donnees + taille, f.begin() + position);
        return !echoue;
    }
    bool tronquer(int fd, qint64 taille) override {
        const auto it = ouverts.find(fd);
        if (Echoue(Etape::Tronquer, EIO) || it == ouverts.end())
            return false;
        fichiers[it->second].resize(static_cast<qsizetype>(taille), '\0');
        return true;
    }
    bool synchroniser(int fd) override {
        return !Echoue(Etape::Synchroniser, EIO) && ouverts.contains(fd);
    }
    bool fermer(int fd) override {
        if (ouverts.erase(fd) == 0)
            fuzz::Echec("closing a descriptor twice");
        return !Echoue(Etape::Fermer, EIO);
    }
    bool renommer(const QByteArray& source, const QByteArray& destination) override {
        if (Echoue(Etape::Renommer, EXDEV) || !fichiers.contains(source))
            return false;
        QByteArray contenu = std::move(fichiers[source]);
        fichiers.erase(source);
        fichiers[destination] = std::move(contenu);
        return true;
    }
    void supprimer(const QByteArray& chemin) override { fichiers.erase(chemin); }
    void synchroniserDossier(const QByteArray&) override {}

private:
    int Ouvrir(const QByteArray& chemin) {
        const int fd = prochain_++;
        ouverts[fd] = chemin;
        return fd;
    }
    bool Echoue(Etape etape, int erreur) {
        if (panne != etape)
            return false;
        panne = Etape::Aucune;
        errno = erreur;
        return true;
    }
    int prochain_ = 3;
};

// A path that exists nowhere on the real disk: the symbolic-link check finds nothing there.
const QString kChemin = QStringLiteral("/zelvane-fuzz-inexistant/Zelvane.INI");
const QByteArray kCheminOctets = kChemin.toUtf8();

bool EstBlanc(QChar c) {
    return c == u' ' || c == u'\t';
}
bool SansBlancsAutour(const QString& t) {
    return !t.isEmpty() && !EstBlanc(t.front()) && !EstBlanc(t.back());
}
bool FinDeLigne(const QString& t) {
    return t.contains(u'\n') || t.contains(u'\r');
}
// The names and values the file can hold as they are.
bool SectionPossible(const QString& s) {
    return SansBlancsAutour(s) && !FinDeLigne(s) && !s.contains(u']');
}
bool ClePossible(const QString& c) {
    return SansBlancsAutour(c) && !FinDeLigne(c) && !c.contains(u'=') && !c.startsWith(u'[');
}

bool MemeNom(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct Cle {
    QString section;
    QString cle;
};

// A rough reading of the lines, for names to read and write: sections and the keys after them.
std::vector<Cle> ClesDuTexte(const QStringList& lignes) {
    std::vector<Cle> cles;
    QString section;
    for (const QString& brute : lignes) {
        const QString ligne = brute.trimmed();
        if (ligne.startsWith(u'[')) {
            const qsizetype fin = ligne.indexOf(u']');
            section = ligne.mid(1, fin < 0 ? -1 : fin - 1).trimmed();
            continue;
        }
        const qsizetype egal = ligne.indexOf(u'=');
        if (egal > 0 && !section.isEmpty())
            cles.push_back({section, ligne.left(egal).trimmed()});
        if (cles.size() >= 6)
            break;
    }
    return cles;
}

const QString kAbsent = QStringLiteral("\x01absent\x01");

std::vector<QString> Lectures(const FichierIni& ini, const std::vector<Cle>& cles) {
    std::vector<QString> valeurs;
    for (const Cle& c : cles)
        valeurs.push_back(ini.ReadString(c.section, c.cle, kAbsent));
    return valeurs;
}

void VerifierDisque(const DisqueEnMemoire& disque, bool present) {
    if (!disque.ouverts.empty())
        fuzz::Echec("a descriptor is left open");
    if (disque.fichiers.size() != (present ? 1u : 0u))
        fuzz::Echec("a temporary file is left behind");
}

// Runs one write. False when it was refused, which only a failing step may cause; the file is
// then byte for byte what it was, with the message the user sees.
template <typename Ecriture>
bool Ecrire(DisqueEnMemoire& disque, Etape panne, bool possible, Ecriture ecriture) {
    const auto avant = disque.fichiers;
    disque.panne = panne;
    try {
        ecriture();
    } catch (const Erreur& e) {
        if (std::string(e.what()) != "Ne peut écrire dans " + kChemin.toStdString())
            fuzz::Echec(std::string("unexpected message: ") + e.what());
        if (disque.fichiers != avant)
            fuzz::Echec("a refused write changed the file");
        if (possible && panne == Etape::Aucune)
            fuzz::Echec("a write refused with nothing failing");
        VerifierDisque(disque, !avant.empty());
        return false;
    }
    VerifierDisque(disque, true);
    if (!possible)
        fuzz::Echec("a write the file cannot hold was accepted");
    return true;
}

QString Valeur(int choix, const QStringList& lignes, const QByteArray& brut) {
    static const QString kValeurs[] = {
        QString(),
        QStringLiteral("a b"),
        QStringLiteral(" devant"),
        QStringLiteral("derrière "),
        QStringLiteral("\"entre guillemets\""),
        QStringLiteral("'x'"),
        QStringLiteral("\""),
        QStringLiteral("a=b"),
        QStringLiteral("/photos/été/IMG_1.JPG"),
        QStringLiteral("Ã©"),
        QStringLiteral("猫.jpg"),
        QStringLiteral("€ \u0081"),
        QString(1100, u'x'),
    };
    const QString derniere = lignes.isEmpty() ? QString() : lignes.back();
    switch (choix) {
    case 0: // the last line's bytes, one character each
        return QString::fromLatin1(brut.mid(brut.lastIndexOf('\n') + 1)).remove(u'\r');
    case 1:
        return derniere;
    default:
        return kValeurs[static_cast<std::size_t>(brut.size() + choix) % std::size(kValeurs)];
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
    if (taille == 0)
        return 0;
    const std::uint8_t options = octets[0];
    const auto panne = static_cast<Etape>(std::min<int>(options & 0x0F, int(Etape::Aucune)));
    const bool absent = (options & 0x10) != 0;
    const QByteArray brut(reinterpret_cast<const char*>(octets + 1),
                          static_cast<qsizetype>(taille - 1));

    DisqueEnMemoire disque;
    if (!absent)
        disque.fichiers[kCheminOctets] = brut;
    FichierIni ini(kChemin, disque);

    // Every read, on whatever the file holds.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texte = utf8.decode(brut);
    if (utf8.hasError())
        texte = QString::fromLatin1(brut);
    const QStringList lignes = absent ? QStringList() : texte.split(u'\n');
    std::vector<Cle> cles = ClesDuTexte(lignes);
    cles.push_back({QStringLiteral("GENERAL"), QStringLiteral("cFicImage")});
    cles.push_back({QStringLiteral("GENERAL"), QStringLiteral("nNbFoc")});
    cles.push_back({QStringLiteral("SPECIFICATIONS"), QStringLiteral("cFoc1")});
    const std::vector<QString> avant = Lectures(ini, cles);
    (void)ini.ReadInteger(QStringLiteral("GENERAL"), QStringLiteral("nDelaiAnim"), 50);
    std::vector<TFoc> focales = LireFocales(ini);
    if (Lectures(ini, cles) != avant)
        fuzz::Echec("two readings of the same file differ");

    // One write of a key the file has (or a fixed one), read back; the other keys stay.
    const Cle cible = cles.front();
    const QString valeur = Valeur(options >> 5, lignes, brut);
    const bool possible =
        SectionPossible(cible.section) && ClePossible(cible.cle) && !FinDeLigne(valeur);
    if (Ecrire(disque, panne, possible,
               [&] { ini.WriteString(cible.section, cible.cle, valeur); })) {
        if (ini.ReadString(cible.section, cible.cle, kAbsent) !=
            valeur.left(FichierIni::kLongueurMaxValeur))
            fuzz::Echec("the value written does not read back");
        const std::vector<QString> apres = Lectures(ini, cles);
        for (std::size_t i = 0; i < cles.size(); ++i)
            if (!(MemeNom(cles[i].section, cible.section) && MemeNom(cles[i].cle, cible.cle)) &&
                apres[i] != avant[i])
                fuzz::Echec("writing one key changed another");
        focales = LireFocales(ini);
    }

    // The exit save of the list as read, with one more record, read back.
    if (focales.size() < static_cast<std::size_t>(kNbFocMax))
        focales.push_back({1, valeur, -7, 0, 0});
    const bool focalesPossibles = std::none_of(focales.begin(), focales.end(),
                                               [](const TFoc& f) { return FinDeLigne(f.Focale); });
    const QString image = Valeur((options >> 5) ^ 1, lignes, brut);
    // A picture path the file cannot hold is left out, the former one kept, the rest saved.
    const QString imageAvant =
        ini.ReadString(QStringLiteral("GENERAL"), QStringLiteral("cFicImage"), kAbsent);
    bool imageEcrite = true;
    if (Ecrire(disque, panne, focalesPossibles, [&] {
            imageEcrite = EnregistrerConfiguration(ini, image, 255, 16777215, 50, focales);
        })) {
        if (imageEcrite == FinDeLigne(image))
            fuzz::Echec("the exit save misjudged the picture path");
        const std::vector<TFoc> relues = LireFocales(ini);
        if (relues.size() != focales.size())
            fuzz::Echec("the exit save does not read back: count");
        for (std::size_t i = 0; i < focales.size(); ++i)
            if (relues[i].Selection != focales[i].Selection ||
                relues[i].Focale != focales[i].Focale.left(FichierIni::kLongueurMaxValeur) ||
                relues[i].Angle != focales[i].Angle)
                fuzz::Echec("the exit save does not read back: record " + std::to_string(i + 1));
        if (ini.ReadString(QStringLiteral("GENERAL"), QStringLiteral("cFicImage"), kAbsent) !=
            (imageEcrite ? image.left(FichierIni::kLongueurMaxValeur) : imageAvant))
            fuzz::Echec("the exit save does not read back: cFicImage");
    }
    return 0;
}
