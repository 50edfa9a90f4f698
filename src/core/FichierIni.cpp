#include "core/FichierIni.h"

#include "base/Erreur.h"
#include "core/CheminFs.h"
#include "core/Entier.h"
#include "core/Temporaires.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvane {

// ---------------------------------------------------------------------------------------------
// The system's file operations

OperationsFichier& OperationsFichier::systeme() {
    static OperationsFichier instance;
    return instance;
}

OperationsFichier::Lecture OperationsFichier::lire(const QByteArray& chemin, qint64 tailleMax,
                                                   QByteArray& contenu) {
    contenu.clear();
    // O_NONBLOCK: a named pipe in the file's place must not hold start-up waiting for a writer.
    const int fd = ::open(chemin.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? Lecture::Absent : Lecture::Echec;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return Lecture::Echec;
    }
    if (!S_ISREG(st.st_mode)) {
        // A pipe, a device or a folder is no configuration file: read as none, never written.
        ::close(fd);
        return Lecture::Absent;
    }
    // Read up to one byte past the limit, whatever the size claims: the file may be growing.
    QByteArray octets;
    octets.resize(static_cast<qsizetype>(std::min<qint64>(st.st_size, tailleMax) + 1));
    qint64 lus = 0;
    while (lus < octets.size()) {
        const ssize_t n = ::read(fd, octets.data() + lus, static_cast<size_t>(octets.size() - lus));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return Lecture::Echec;
        }
        if (n == 0)
            break;
        lus += n;
        if (lus == octets.size() && lus <= tailleMax)
            octets.resize(static_cast<qsizetype>(std::min<qint64>(lus * 2, tailleMax + 1)));
    }
    ::close(fd);
    if (lus > tailleMax)
        return Lecture::Echec;
    octets.resize(static_cast<qsizetype>(lus));
    contenu = octets;
    return Lecture::Lu;
}

bool OperationsFichier::etat(const QByteArray& chemin, Etat& resultat) {
    struct stat st {};
    if (::stat(chemin.constData(), &st) != 0)
        return false;
    resultat.ordinaire = S_ISREG(st.st_mode);
    resultat.mode = st.st_mode & 07777;
    resultat.proprietaire = st.st_uid;
    resultat.groupe = st.st_gid;
    return true;
}

bool OperationsFichier::accesEcriture(const QByteArray& chemin) {
    return ::access(chemin.constData(), W_OK) == 0;
}

int OperationsFichier::creer(const QByteArray& chemin) {
    // Followed from before it exists, so that a signal ending the program removes it wherever
    // it comes; the name is random, so another file of that name is no concern.
    SuivreTemporaire(chemin.constData());
    // 0666: the process's umask and the folder's default permissions apply, as for any new file.
    const int fd = ::open(chemin.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        OublierTemporaire(chemin.constData());
    // Locked for as long as it is open: a temporary no process holds is a leftover of a save
    // that was killed, which the next start removes.
    if (fd >= 0)
        (void)::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

int OperationsFichier::ouvrirEnEcriture(const QByteArray& chemin) {
    // O_NONBLOCK: opening a named pipe for writing must not wait for a reader.
    return ::open(chemin.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
}

bool OperationsFichier::copierDroits(int fd, const Etat& modele) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    // Keep the owner where we may (a privileged process replacing another user's file), else at
    // least the group; an ordinary user replacing a file of its own has nothing to change.
    if (st.st_uid != modele.proprietaire || st.st_gid != modele.groupe) {
        if (::fchown(fd, modele.proprietaire, modele.groupe) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), modele.groupe) != 0) {
            // Neither: the file keeps the owner and group a new file gets, as a copy would.
        }
    }
    return ::fchmod(fd, modele.mode) == 0;
}

bool OperationsFichier::reserver(int fd, qint64 taille) {
    const int erreur = ::posix_fallocate(fd, 0, static_cast<off_t>(taille));
    return erreur == 0 || erreur == EOPNOTSUPP || erreur == EINVAL;
}

bool OperationsFichier::ecrire(int fd, const char* donnees, qint64 taille, qint64 position) {
    while (taille > 0) {
        const ssize_t n = ::pwrite(fd, donnees, static_cast<size_t>(taille), position);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        donnees += n;
        taille -= n;
        position += n;
    }
    return true;
}

bool OperationsFichier::tronquer(int fd, qint64 taille) {
    return ::ftruncate(fd, static_cast<off_t>(taille)) == 0;
}

bool OperationsFichier::synchroniser(int fd) {
    return ::fsync(fd) == 0;
}

bool OperationsFichier::fermer(int fd) {
    return ::close(fd) == 0;
}

bool OperationsFichier::renommer(const QByteArray& source, const QByteArray& destination) {
    const bool renomme = ::rename(source.constData(), destination.constData()) == 0;
    if (renomme)
        OublierTemporaire(source.constData());
    return renomme;
}

void OperationsFichier::supprimer(const QByteArray& chemin) {
    ::unlink(chemin.constData());
    OublierTemporaire(chemin.constData());
}

void OperationsFichier::synchroniserDossier(const QByteArray& dossier) {
    const int fd = ::open(dossier.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

// ---------------------------------------------------------------------------------------------
// Text: encodings and lines

namespace {

const QByteArray kMarqueUtf8("\xEF\xBB\xBF");

bool EstUtf8(QByteArrayView octets) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texte = utf8.decode(octets); // the decoding happens on conversion only
    return !utf8.hasError();
}

bool EstAscii(QByteArrayView octets) {
    return std::all_of(octets.begin(), octets.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether a reading takes these bytes for UTF-8. Windows-1252 text such as "Ã©" gives bytes
// that do (C3 A9) and would read back as other characters: such a text is written in UTF-8.
bool LuCommeUtf8(QByteArrayView octets) {
    return !EstAscii(octets) && EstUtf8(octets); // ASCII reads the same either way
}

bool EstBlanc(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringView SansBlancs(QStringView texte) {
    qsizetype debut = 0;
    qsizetype fin = texte.size();
    while (debut < fin && EstBlanc(texte[debut]))
        ++debut;
    while (fin > debut && EstBlanc(texte[fin - 1]))
        --fin;
    return texte.mid(debut, fin - debut);
}

bool EstGuillemet(QChar c) {
    return c == u'"' || c == u'\'';
}

// One line as the profile reader sees it.
struct Analyse {
    enum class Genre { Autre, Section, Cle } genre = Genre::Autre;
    QStringView nom;    // section or key name, without surrounding blanks
    QStringView valeur; // a key's value, without surrounding blanks nor enclosing quotes
};

Analyse Analyser(QStringView ligne) {
    Analyse a;
    const QStringView texte = SansBlancs(ligne);
    if (texte.startsWith(u'[')) {
        qsizetype fin = texte.indexOf(u']');
        if (fin < 0)
            fin = texte.size();
        a.genre = Analyse::Genre::Section;
        a.nom = SansBlancs(texte.mid(1, fin - 1));
        return a;
    }
    const qsizetype egal = texte.indexOf(u'=');
    if (egal <= 0)
        return a;
    a.nom = SansBlancs(texte.left(egal));
    if (a.nom.isEmpty())
        return a;
    a.genre = Analyse::Genre::Cle;
    QStringView valeur = SansBlancs(texte.mid(egal + 1));
    if (valeur.size() >= 2 && EstGuillemet(valeur.front()) && valeur.back() == valeur.front())
        valeur = valeur.mid(1, valeur.size() - 2);
    a.valeur = valeur;
    return a;
}

bool MemeNom(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool EstSection(const QString& ligne, QStringView nom) {
    const Analyse a = Analyser(ligne);
    return a.genre == Analyse::Genre::Section && MemeNom(a.nom, nom);
}

qsizetype ChercherSection(const QStringList& lignes, QStringView section, qsizetype depuis = 0) {
    for (qsizetype i = depuis; i < lignes.size(); ++i) {
        if (EstSection(lignes[i], section))
            return i;
    }
    return -1;
}

// The line after the last one of the section that starts at debut.
qsizetype FinSection(const QStringList& lignes, qsizetype debut) {
    qsizetype i = debut + 1;
    while (i < lignes.size() && Analyser(lignes[i]).genre != Analyse::Genre::Section)
        ++i;
    return i;
}

qsizetype ChercherCle(const QStringList& lignes, qsizetype debut, qsizetype fin, QStringView cle) {
    for (qsizetype i = debut + 1; i < fin; ++i) {
        const Analyse a = Analyser(lignes[i]);
        if (a.genre == Analyse::Genre::Cle && MemeNom(a.nom, cle))
            return i;
    }
    return -1;
}

bool ContientFinDeLigne(const QString& texte) {
    return texte.contains(u'\n') || texte.contains(u'\r');
}

// Names the file could not hold as they are: they would read back as something else.
bool SectionValide(const QString& section) {
    return !section.isEmpty() && !ContientFinDeLigne(section) && !section.contains(u']') &&
           SansBlancs(section).size() == section.size();
}

bool CleValide(const QString& cle) {
    return !cle.isEmpty() && !ContientFinDeLigne(cle) && !cle.contains(u'=') &&
           !cle.startsWith(u'[') && SansBlancs(cle).size() == cle.size();
}

// The value as stored: quoted when the reader would otherwise take something off it.
QString ValeurStockee(const QString& valeur) {
    const bool blancs = SansBlancs(valeur).size() != valeur.size();
    const bool guillemets =
        valeur.size() >= 2 && EstGuillemet(valeur.front()) && valeur.back() == valeur.front();
    if (blancs || guillemets)
        return u'"' + valeur + u'"';
    return valeur;
}

// The lines of the file's bytes: LF, CRLF or CR end a line.
QList<QByteArrayView> DecouperLignes(QByteArrayView octets) {
    QList<QByteArrayView> lignes;
    qsizetype debut = 0;
    const qsizetype n = octets.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (octets[i] == '\n' || octets[i] == '\r') {
            lignes.append(octets.sliced(debut, i - debut));
            if (octets[i] == '\r' && i + 1 < n && octets[i + 1] == '\n')
                ++i;
            debut = i + 1;
        }
    }
    if (debut < n)
        lignes.append(octets.sliced(debut));
    return lignes;
}

// A line written anew: in UTF-8 in a UTF-8 file; otherwise in Windows-1252 while it fits and
// cannot be taken for UTF-8 when read back. Bytes of file names kept as surrogates go out as
// they came in.
QByteArray EncoderLigne(const QString& ligne, bool utf8) {
    QByteArray octets;
    if (!utf8 && VersWindows1252(ligne, octets) && !LuCommeUtf8(octets))
        return octets;
    return VersCheminFs(ligne);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The file

struct FichierIni::Document {
    OperationsFichier::Lecture lecture = OperationsFichier::Lecture::Absent;
    QByteArray octets; // as read
    QStringList lignes;
    // Each line's bytes as read, by its text: a line a write leaves as it was goes back byte
    // for byte, whatever its encoding.
    QHash<QString, QByteArray> originaux;
    bool utf8 = false; // the file holds UTF-8 beyond ASCII: new lines are written so
    bool marque = false;

    QString Valeur(QStringView section, QStringView cle) const {
        const qsizetype debut = ChercherSection(lignes, section);
        if (debut < 0)
            return {};
        const qsizetype i = ChercherCle(lignes, debut, FinSection(lignes, debut), cle);
        if (i < 0)
            return {};
        return Analyser(lignes[i]).valeur.left(kLongueurMaxValeur).toString();
    }

    bool Contient(QStringView section, QStringView cle) const {
        const qsizetype debut = ChercherSection(lignes, section);
        return debut >= 0 && ChercherCle(lignes, debut, FinSection(lignes, debut), cle) >= 0;
    }
};

FichierIni::FichierIni(QString chemin, OperationsFichier& operations, QString dossierEtat)
    : chemin_(std::move(chemin)), operations_(&operations), dossierEtat_(std::move(dossierEtat)) {}

FichierIni::Document FichierIni::lireDocument() const {
    Document doc;
    doc.lecture = operations_->lire(VersCheminFs(chemin_), kTailleMaxFichier, doc.octets);
    if (doc.lecture != OperationsFichier::Lecture::Lu)
        return doc;

    QByteArrayView corps = doc.octets;
    doc.marque = corps.startsWith(kMarqueUtf8);
    if (doc.marque)
        corps = corps.sliced(kMarqueUtf8.size());
    doc.utf8 = doc.marque;
    // Line by line: a line that is valid UTF-8 reads as UTF-8, any other as Windows-1252, so
    // that one stray byte in a comment does not change how the rest reads.
    const QList<QByteArrayView> lignes = DecouperLignes(corps);
    doc.lignes.reserve(lignes.size());
    for (const QByteArrayView ligne : lignes) {
        QString texte;
        if (EstAscii(ligne)) {
            texte = QString::fromLatin1(ligne);
        } else if (EstUtf8(ligne)) {
            texte = QString::fromUtf8(ligne);
            doc.utf8 = true;
        } else {
            texte = DepuisWindows1252(ligne);
        }
        doc.originaux.insert(texte, ligne.toByteArray());
        doc.lignes.append(std::move(texte));
    }
    return doc;
}

QString FichierIni::ReadString(const QString& section, const QString& cle,
                               const QString& defaut) const {
    const Document doc = lireDocument();
    return doc.Contient(section, cle) ? doc.Valeur(section, cle) : defaut;
}

int FichierIni::ReadInteger(const QString& section, const QString& cle, int defaut) const {
    const Document doc = lireDocument();
    if (!doc.Contient(section, cle))
        return defaut;
    return ConvertirEntierIni(doc.Valeur(section, cle)).value_or(defaut);
}

bool FichierIni::ValueExists(const QString& section, const QString& cle) const {
    return lireDocument().Contient(section, cle);
}

void FichierIni::WriteString(const QString& section, const QString& cle, const QString& valeur) {
    Lot lot(*this);
    lot.WriteString(section, cle, valeur);
    lot.Enregistrer();
}

void FichierIni::WriteInteger(const QString& section, const QString& cle, int valeur) {
    Lot lot(*this);
    lot.WriteInteger(section, cle, valeur);
    lot.Enregistrer();
}

void FichierIni::EraseSection(const QString& section) {
    Lot lot(*this);
    lot.EraseSection(section);
    lot.Enregistrer();
}

void FichierIni::echec() const {
    throw Erreur(QStringLiteral("Ne peut écrire dans %1").arg(chemin_).toStdString());
}

void FichierIni::appliquer(const std::vector<Operation>& operations) {
    Document doc = lireDocument();
    // Rewriting a file we could not read whole would lose what we could not read.
    if (doc.lecture == OperationsFichier::Lecture::Echec)
        echec();

    QStringList& lignes = doc.lignes;
    for (const Operation& op : operations) {
        if (!SectionValide(op.section))
            echec();
        if (op.genre != Operation::Genre::Ecrire) {
            for (qsizetype debut = ChercherSection(lignes, op.section); debut >= 0;
                 debut = ChercherSection(lignes, op.section, debut)) {
                lignes.remove(debut, FinSection(lignes, debut) - debut);
            }
            // The section now being absent, each key would go at the end of the file, after
            // the previous one: append them all at once.
            if (!op.cles.empty())
                lignes.append(u'[' + op.section + u']');
            for (const auto& [cle, valeur] : op.cles) {
                if (!CleValide(cle) || ContientFinDeLigne(valeur))
                    echec();
                lignes.append(cle + u'=' + ValeurStockee(valeur));
            }
            continue;
        }
        if (!CleValide(op.cle) || ContientFinDeLigne(op.valeur))
            echec();
        const QString valeur = ValeurStockee(op.valeur);
        const qsizetype debut = ChercherSection(lignes, op.section);
        if (debut < 0) {
            lignes.append(u'[' + op.section + u']');
            lignes.append(op.cle + u'=' + valeur);
            continue;
        }
        const qsizetype fin = FinSection(lignes, debut);
        const qsizetype i = ChercherCle(lignes, debut, fin, op.cle);
        if (i >= 0) {
            lignes[i] = Analyser(lignes[i]).nom.toString() + u'=' + valeur;
            continue;
        }
        // After the section's last line that is not blank, so a blank separator stays last.
        qsizetype position = fin;
        while (position - 1 > debut && SansBlancs(lignes[position - 1]).isEmpty())
            --position;
        lignes.insert(position, op.cle + u'=' + valeur);
    }

    QByteArray octets;
    if (doc.marque)
        octets = kMarqueUtf8;
    for (const QString& ligne : lignes) {
        const auto original = doc.originaux.constFind(ligne);
        octets += original != doc.originaux.constEnd() ? *original : EncoderLigne(ligne, doc.utf8);
        octets += "\r\n";
    }
    ecrireFichier(octets, doc.octets, doc.lecture == OperationsFichier::Lecture::Lu);
}

namespace {

// The file a path finally names, following symbolic links, so that a link is written through.
bool ResoudreLiens(QByteArray chemin, QByteArray& cible) {
    for (int sauts = 0; sauts < 40; ++sauts) {
        struct stat st {};
        if (::lstat(chemin.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            cible = chemin;
            return true;
        }
        std::array<char, PATH_MAX> tampon{};
        const ssize_t n = ::readlink(chemin.constData(), tampon.data(), tampon.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= tampon.size())
            return false;
        QByteArray lien(tampon.data(), n);
        if (!lien.startsWith('/')) {
            const qsizetype barre = chemin.lastIndexOf('/');
            lien.prepend(barre < 0 ? QByteArray() : chemin.left(barre + 1));
        }
        chemin = lien;
    }
    return false; // a loop of links
}

} // namespace

namespace {

constexpr int kAgeMinimalTemporaire = 60; // seconds

// ---------------------------------------------------------------------------------------------
// The in-place write's copy: before a file is rewritten in place (its folder taking no
// temporary file), its old text is kept in the user's state folder with what the new one will
// be; the next start puts the old text back unless the new one is there whole.

constexpr char kMagieCopie[] = "Zelvane, ecriture en place 1\n";

QByteArray NomCopie(const QByteArray& cible) {
    return "en-place-" +
           QCryptographicHash::hash(cible, QCryptographicHash::Sha256).toHex().left(24);
}

struct Copie {
    QByteArray cible;
    QByteArray ancien;
    qint64 tailleNouveau = 0;
    QByteArray empreinteNouveau;
};

QByteArray Empreinte(const QByteArray& octets) {
    return QCryptographicHash::hash(octets, QCryptographicHash::Sha256).toHex();
}

QByteArray EcrireCopie(const Copie& c) {
    return kMagieCopie + QByteArray::number(c.cible.size()) + ' ' +
           QByteArray::number(c.ancien.size()) + ' ' + QByteArray::number(c.tailleNouveau) + ' ' +
           c.empreinteNouveau + '\n' + c.cible + c.ancien;
}

bool LireCopie(const QByteArray& octets, Copie& c) {
    if (!octets.startsWith(kMagieCopie))
        return false;
    const qsizetype debut = qstrlen(kMagieCopie);
    const qsizetype fin = octets.indexOf('\n', debut);
    if (fin < 0)
        return false;
    const QList<QByteArray> champs = octets.mid(debut, fin - debut).split(' ');
    if (champs.size() != 4)
        return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    const qint64 tailleCible = champs[0].toLongLong(&ok1);
    const qint64 tailleAncien = champs[1].toLongLong(&ok2);
    c.tailleNouveau = champs[2].toLongLong(&ok3);
    c.empreinteNouveau = champs[3];
    if (!ok1 || !ok2 || !ok3 || tailleCible < 0 || tailleAncien < 0 ||
        fin + 1 + tailleCible + tailleAncien != octets.size())
        return false;
    c.cible = octets.mid(fin + 1, tailleCible);
    c.ancien = octets.mid(fin + 1 + tailleCible);
    return true;
}

// Writes the copy whole under its name through a temporary file and a rename; the copy's path,
// or empty on failure (nothing left behind).
QByteArray GarderCopie(OperationsFichier& ops, const QByteArray& dossierEtat, const Copie& c) {
    QDir().mkpath(DepuisCheminFs(dossierEtat));
    const QByteArray nom = NomCopie(c.cible);
    QByteArray temporaire;
    const int fd = CreerTemporaire(ops, dossierEtat, nom, temporaire);
    if (fd < 0)
        return {};
    const QByteArray contenu = EcrireCopie(c);
    const bool ok = ops.ecrire(fd, contenu.constData(), contenu.size(), 0) && ops.synchroniser(fd);
    ops.fermer(fd); // once synchronised the copy is on disk, whatever closing reports
    if (!ok || !ops.renommer(temporaire, dossierEtat + nom)) {
        ops.supprimer(temporaire);
        return {};
    }
    ops.synchroniserDossier(dossierEtat);
    return dossierEtat + nom;
}

// Puts the old text back unless the new one is there whole; the copy goes once the file is
// one or the other, and stays for the next start otherwise.
void RestaurerCopie(OperationsFichier& ops, const QByteArray& chemin) {
    QByteArray octets;
    if (ops.lire(chemin, 2 * FichierIni::kTailleMaxFichier + 4096, octets) !=
        OperationsFichier::Lecture::Lu)
        return;
    Copie c;
    if (!LireCopie(octets, c)) {
        ops.supprimer(chemin); // never written by us whole: it cannot be trusted
        return;
    }
    QByteArray actuel;
    const auto lecture = ops.lire(c.cible, FichierIni::kTailleMaxFichier, actuel);
    if (lecture == OperationsFichier::Lecture::Absent ||
        (lecture == OperationsFichier::Lecture::Lu && actuel.size() == c.tailleNouveau &&
         Empreinte(actuel) == c.empreinteNouveau)) {
        ops.supprimer(chemin); // the write finished, or the file is gone
        return;
    }
    const int fd = ops.ouvrirEnEcriture(c.cible);
    if (fd < 0)
        return;
    const bool ok = ops.ecrire(fd, c.ancien.constData(), c.ancien.size(), 0) &&
                    ops.tronquer(fd, c.ancien.size()) && ops.synchroniser(fd);
    ops.fermer(fd);
    if (ok)
        ops.supprimer(chemin);
}

} // namespace

int CreerTemporaire(OperationsFichier& ops, const QByteArray& dossier, const QByteArray& base,
                    QByteArray& temporaire) {
    int fd = -1;
    for (int essai = 0; essai < 16 && fd < 0; ++essai) {
        temporaire = dossier + '.' + base + kMarqueTemporaire +
                     QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ops.creer(temporaire);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    return fd;
}

namespace {

bool Base36(QByteArrayView texte) {
    if (texte.isEmpty())
        return false;
    for (const char c : texte)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

// Whether a name is one of our temporaries: "." base ".zelvane-" and the random part in base 36
// (any base when `base` is empty); for a given base, also the shape without the marker that
// earlier versions gave them.
bool EstTemporaireDe(const char* nom, const QByteArray& base) {
    const QByteArrayView n(nom);
    if (base.isEmpty()) {
        const qsizetype marque = n.lastIndexOf(kMarqueTemporaire);
        return n.startsWith('.') && marque > 1 &&
               Base36(n.sliced(marque + qsizetype(sizeof kMarqueTemporaire) - 1));
    }
    const QByteArray prefixe = '.' + base;
    if (!n.startsWith(prefixe))
        return false;
    const QByteArrayView reste = n.sliced(prefixe.size());
    if (reste.startsWith(kMarqueTemporaire))
        return Base36(reste.sliced(qsizetype(sizeof kMarqueTemporaire) - 1));
    return reste.startsWith('.') && Base36(reste.sliced(1));
}

} // namespace

void NettoyerTemporaires(const QByteArray& dossier, const QByteArray& base) {
    DIR* rep = ::opendir(dossier.isEmpty() ? "." : dossier.constData());
    if (rep == nullptr)
        return;
    const int fdDossier = ::dirfd(rep);
    const time_t maintenant = ::time(nullptr);
    while (const dirent* entree = ::readdir(rep)) {
        if (!EstTemporaireDe(entree->d_name, base))
            continue;
        const int fd =
            ::openat(fdDossier, entree->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            maintenant - st.st_mtime >= kAgeMinimalTemporaire &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(fdDossier, entree->d_name, 0);
        ::close(fd);
    }
    ::closedir(rep);
}

QByteArray DossierEtatParDefaut() {
    QByteArray base = qgetenv("XDG_STATE_HOME");
    if (!base.startsWith('/'))
        base = VersCheminFs(QStandardPaths::writableLocation(QStandardPaths::HomeLocation)) +
               "/.local/state";
    return base + "/zelvane/";
}

namespace {

// The file the configuration file's path leads to, and the state folder its copy goes in
// (ending in '/'); false when the path leads nowhere.
bool CibleEtDossierEtat(const QString& chemin, const QString& dossierEtat, QByteArray& cible,
                        QByteArray& etat) {
    if (chemin.isEmpty() || !ResoudreLiens(VersCheminFs(chemin), cible))
        return false;
    etat = dossierEtat.isEmpty() ? DossierEtatParDefaut() : VersCheminFs(dossierEtat) + '/';
    return true;
}

} // namespace

void ReprendreFichierIni(const QString& chemin, OperationsFichier& operations,
                         const QString& dossierEtat) {
    QByteArray cible, etat;
    if (!CibleEtDossierEtat(chemin, dossierEtat, cible, etat))
        return;
    const QByteArray nom = NomCopie(cible);
    RestaurerCopie(operations, etat + nom);
    NettoyerTemporaires(etat, nom);
    const qsizetype barre = cible.lastIndexOf('/');
    NettoyerTemporaires(barre < 0 ? QByteArray() : cible.left(barre + 1), cible.mid(barre + 1));
}

bool RepriseEnAttente(const QString& chemin, OperationsFichier& operations,
                      const QString& dossierEtat) {
    QByteArray cible, etat;
    OperationsFichier::Etat e;
    return CibleEtDossierEtat(chemin, dossierEtat, cible, etat) &&
           operations.etat(etat + NomCopie(cible), e);
}

void FichierIni::ecrireFichier(const QByteArray& octets, const QByteArray& ancien, bool existait) {
    OperationsFichier& ops = *operations_;
    QByteArray cible;
    if (chemin_.isEmpty() || !ResoudreLiens(VersCheminFs(chemin_), cible))
        echec();

    OperationsFichier::Etat etat;
    const bool present = ops.etat(cible, etat);
    if (present != existait)
        echec(); // the file came or went since it was read
    if (present && !etat.ordinaire)
        echec(); // a pipe or a device is never written to
    if (present) {
        // A read-only file stays so: renaming over it would replace it all the same, and a
        // privileged process would not be stopped by the permissions either.
        if ((etat.mode & 0222) == 0 || !ops.accesEcriture(cible))
            echec();
    } else {
        etat.mode = 0;
    }

    const qsizetype barre = cible.lastIndexOf('/');
    const QByteArray dossier = barre < 0 ? QByteArray(".") : cible.left(barre + 1);
    const QByteArray base = cible.mid(barre + 1);

    QByteArray temporaire;
    int fd = CreerTemporaire(ops, barre < 0 ? QByteArray() : dossier, base, temporaire);

    if (fd < 0) {
        // The folder takes no new file, but the file itself may be writable: write it in place,
        // putting the old content back if that fails part-way. The old content is kept in the
        // state folder first, so that a kill part-way is undone at the next start.
        if (!present)
            echec();
        const QByteArray copie = GarderCopie(
            ops, dossierEtat_.isEmpty() ? DossierEtatParDefaut() : VersCheminFs(dossierEtat_) + '/',
            {cible, ancien, octets.size(), Empreinte(octets)});
        if (copie.isEmpty())
            echec();
        fd = ops.ouvrirEnEcriture(cible);
        if (fd < 0) {
            ops.supprimer(copie);
            echec();
        }
        const qint64 taille = octets.size();
        const bool ok = (taille <= ancien.size() || ops.reserver(fd, taille)) &&
                        ops.ecrire(fd, octets.constData(), taille, 0) && ops.tronquer(fd, taille) &&
                        ops.synchroniser(fd);
        const bool entier = ok || (ops.ecrire(fd, ancien.constData(), ancien.size(), 0) &&
                                   ops.tronquer(fd, ancien.size()) && ops.synchroniser(fd));
        // Once synchronised the content is on disk, whatever closing reports.
        ops.fermer(fd);
        if (entier)
            ops.supprimer(copie); // else the next start puts the old text back
        if (!ok)
            echec();
        return;
    }

    bool ok = (!present || ops.copierDroits(fd, etat)) &&
              ops.ecrire(fd, octets.constData(), octets.size(), 0) && ops.synchroniser(fd);
    ok = ops.fermer(fd) && ok;
    if (!ok || !ops.renommer(temporaire, cible)) {
        ops.supprimer(temporaire);
        echec();
    }
    ops.synchroniserDossier(dossier);
}

// ---------------------------------------------------------------------------------------------
// Batches

void FichierIni::Lot::WriteString(const QString& section, const QString& cle,
                                  const QString& valeur) {
    operations_.push_back({Operation::Genre::Ecrire, section, cle, valeur, {}});
}

void FichierIni::Lot::WriteInteger(const QString& section, const QString& cle, int valeur) {
    WriteString(section, cle, QString::number(valeur));
}

void FichierIni::Lot::EraseSection(const QString& section) {
    operations_.push_back({Operation::Genre::Effacer, section, {}, {}, {}});
}

void FichierIni::Lot::RemplacerSection(const QString& section,
                                       std::vector<std::pair<QString, QString>> cles) {
    operations_.push_back({Operation::Genre::Remplacer, section, {}, {}, std::move(cles)});
}

void FichierIni::Lot::Enregistrer() {
    fichier_.appliquer(operations_);
}

// ---------------------------------------------------------------------------------------------
// The focal-length list

std::vector<TFoc> LireFocales(const FichierIni& fichier) {
    // One reading of the file for the whole list, with the keys indexed: a hand-edited nNbFoc
    // may be large.
    const FichierIni::Document doc = fichier.lireDocument();
    const auto entier = [](const QString& texte, int defaut) {
        return ConvertirEntierIni(texte).value_or(defaut);
    };
    const int nombre = doc.Contient(u"GENERAL", u"nNbFoc")
                           ? std::min(entier(doc.Valeur(u"GENERAL", u"nNbFoc"), 0), kNbFocMax)
                           : 0;
    std::vector<TFoc> focales;
    if (nombre <= 0)
        return focales;

    QHash<QString, QString> cles; // case-folded name -> value, the first of each name
    const qsizetype debut = ChercherSection(doc.lignes, u"SPECIFICATIONS");
    if (debut >= 0) {
        const qsizetype fin = FinSection(doc.lignes, debut);
        for (qsizetype i = debut + 1; i < fin; ++i) {
            const Analyse a = Analyser(doc.lignes[i]);
            if (a.genre != Analyse::Genre::Cle)
                continue;
            const QString nom = a.nom.toString().toCaseFolded();
            if (!cles.contains(nom))
                cles.insert(nom, a.valeur.left(FichierIni::kLongueurMaxValeur).toString());
        }
    }
    const auto valeur = [&cles](const char* format, int i) -> const QString* {
        const auto it = cles.constFind(QString::asprintf(format, i).toCaseFolded());
        return it == cles.constEnd() ? nullptr : &it.value();
    };
    focales.reserve(static_cast<std::size_t>(nombre));
    for (int i = 1; i <= nombre; ++i) {
        TFoc foc;
        if (const QString* v = valeur("nSelect%d", i))
            foc.Selection = entier(*v, 0);
        if (const QString* v = valeur("cFoc%d", i))
            foc.Focale = *v;
        if (const QString* v = valeur("nAngle%d", i))
            foc.Angle = entier(*v, 0);
        focales.push_back(foc);
    }
    return focales;
}

bool CheminEnregistrable(const QString& chemin) {
    return !ContientFinDeLigne(chemin);
}

QString LireFicImage(const FichierIni& fichier) {
    const FichierIni::Document doc = fichier.lireDocument();
    const QString valeur = doc.Valeur(u"GENERAL", u"cFicImage");
    const qsizetype debut = ChercherSection(doc.lignes, u"GENERAL");
    if (debut < 0)
        return valeur;
    const qsizetype i = ChercherCle(doc.lignes, debut, FinSection(doc.lignes, debut), u"cFicImage");
    if (i < 0 || EstUtf8(doc.originaux.value(doc.lignes[i])))
        return valeur;
    QByteArray octets;
    if (VersWindows1252(valeur, octets) && ::access(octets.constData(), F_OK) == 0)
        return DepuisCheminFs(octets);
    return valeur;
}

namespace {

template <typename Acces>
bool Enregistrer(FichierIni& fichier, const QString& ficImage, int coulCour, int coulAutr,
                 int delai, std::size_t nombre, Acces foc, ClesSupplementaires supplementaires) {
    FichierIni::Lot lot(fichier);
    // A name the file cannot hold would make the whole save fail: the former one stays.
    const bool image = CheminEnregistrable(ficImage);
    if (image)
        lot.WriteString(QStringLiteral("GENERAL"), QStringLiteral("cFicImage"), ficImage);
    lot.WriteInteger(QStringLiteral("GENERAL"), QStringLiteral("nCoulCourCadre"), coulCour);
    lot.WriteInteger(QStringLiteral("GENERAL"), QStringLiteral("nCoulAutrCadre"), coulAutr);
    lot.WriteInteger(QStringLiteral("GENERAL"), QStringLiteral("nDelaiAnim"), delai);
    lot.WriteInteger(QStringLiteral("GENERAL"), QStringLiteral("nNbFoc"), static_cast<int>(nombre));
    for (const auto& [cle, valeur] : supplementaires)
        lot.WriteString(QStringLiteral("GENERAL"), cle, valeur);
    // Erased as a whole, so that no key of a longer former list survives.
    std::vector<std::pair<QString, QString>> cles;
    cles.reserve(3 * nombre);
    for (std::size_t i = 0; i < nombre; ++i) {
        const TFoc& r = foc(i);
        const int numero = static_cast<int>(i + 1);
        cles.emplace_back(QString::asprintf("nSelect%d", numero), QString::number(r.Selection));
        cles.emplace_back(QString::asprintf("cFoc%d", numero), r.Focale);
        cles.emplace_back(QString::asprintf("nAngle%d", numero), QString::number(r.Angle));
    }
    lot.RemplacerSection(QStringLiteral("SPECIFICATIONS"), std::move(cles));
    lot.Enregistrer();
    fichier.Flush();
    return image;
}

} // namespace

bool EnregistrerConfiguration(FichierIni& fichier, const QString& ficImage, int coulCour,
                              int coulAutr, int delai, std::span<const TFoc* const> focales,
                              ClesSupplementaires supplementaires) {
    return Enregistrer(
        fichier, ficImage, coulCour, coulAutr, delai, focales.size(),
        [&focales](std::size_t i) -> const TFoc& { return *focales[i]; }, supplementaires);
}

bool EnregistrerConfiguration(FichierIni& fichier, const QString& ficImage, int coulCour,
                              int coulAutr, int delai, std::span<const TFoc> focales,
                              ClesSupplementaires supplementaires) {
    return Enregistrer(
        fichier, ficImage, coulCour, coulAutr, delai, focales.size(),
        [&focales](std::size_t i) -> const TFoc& { return focales[i]; }, supplementaires);
}

} // namespace zelvane
