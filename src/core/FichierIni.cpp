#include "core/FichierIni.h"

#include "core/Entier.h"
#include "core/Erreur.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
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
    const int fd = ::open(chemin.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Lecture::Absent : Lecture::Echec;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Lecture::Echec;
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
    // 0666: the process's umask and the folder's default permissions apply, as for any new file.
    return ::open(chemin.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int OperationsFichier::ouvrirEnEcriture(const QByteArray& chemin) {
    return ::open(chemin.constData(), O_WRONLY | O_CLOEXEC);
}

bool OperationsFichier::copierDroits(int fd, const Etat& modele) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    // Keep the owner where we may (a privileged process replacing another user's file), else at
    // least the group; an ordinary user replacing a file of its own has nothing to change.
    if (st.st_uid != modele.proprietaire || st.st_gid != modele.groupe) {
        if (::fchown(fd, modele.proprietaire, modele.groupe) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), modele.groupe);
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
    return ::rename(source.constData(), destination.constData()) == 0;
}

void OperationsFichier::supprimer(const QByteArray& chemin) {
    ::unlink(chemin.constData());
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

// Windows-1252 from 0x80 to 0x9F. The five bytes the code page leaves undefined map to the
// control characters of the same value, as Windows does, so that every byte reads and writes back.
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString DepuisWindows1252(QByteArrayView octets) {
    QString texte(octets.size(), Qt::Uninitialized);
    QChar* sortie = texte.data();
    for (const char c : octets) {
        const auto o = static_cast<unsigned char>(c);
        *sortie++ = QChar(o >= 0x80 && o < 0xA0 ? kWindows1252[o - 0x80] : char16_t(o));
    }
    return texte;
}

// The text in Windows-1252, or false when a character does not fit.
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

const QByteArray kMarqueUtf8("\xEF\xBB\xBF");

// Whether a reading takes these bytes for UTF-8. Windows-1252 text such as "Ã©" gives bytes
// that do (C3 A9) and would read back as other characters: such a text is written in UTF-8.
bool LuCommeUtf8(QByteArrayView octets) {
    if (std::all_of(octets.begin(), octets.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return false; // ASCII reads the same either way
    if (octets.startsWith(kMarqueUtf8))
        octets = octets.sliced(kMarqueUtf8.size());
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString texte = utf8.decode(octets); // the decoding happens on conversion only
    return !utf8.hasError();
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

QStringList DecouperLignes(const QString& texte) {
    QStringList lignes;
    qsizetype debut = 0;
    const qsizetype n = texte.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (texte[i] == u'\n' || texte[i] == u'\r') {
            lignes.append(texte.mid(debut, i - debut));
            if (texte[i] == u'\r' && i + 1 < n && texte[i + 1] == u'\n')
                ++i;
            debut = i + 1;
        }
    }
    if (debut < n)
        lignes.append(texte.mid(debut));
    return lignes;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The file

struct FichierIni::Document {
    OperationsFichier::Lecture lecture = OperationsFichier::Lecture::Absent;
    QByteArray octets; // as read
    QStringList lignes;
    bool utf8 = false; // the file is UTF-8 and must stay so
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

FichierIni::FichierIni(QString chemin, OperationsFichier& operations)
    : chemin_(std::move(chemin)), operations_(&operations) {}

FichierIni::Document FichierIni::lireDocument() const {
    Document doc;
    doc.lecture = operations_->lire(QFile::encodeName(chemin_), kTailleMaxFichier, doc.octets);
    if (doc.lecture != OperationsFichier::Lecture::Lu)
        return doc;

    QByteArrayView corps = doc.octets;
    doc.marque = corps.startsWith(kMarqueUtf8);
    if (doc.marque)
        corps = corps.sliced(kMarqueUtf8.size());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString texte = utf8.decode(corps);
    if (utf8.hasError()) {
        doc.marque = false;
        texte = DepuisWindows1252(doc.octets);
    } else {
        doc.utf8 = doc.marque || std::any_of(corps.begin(), corps.end(), [](char c) {
                       return static_cast<unsigned char>(c) >= 0x80;
                   });
    }
    doc.lignes = DecouperLignes(texte);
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

    QString texte;
    for (const QString& ligne : lignes) {
        texte += ligne;
        texte += u"\r\n";
    }
    QByteArray octets;
    if (doc.utf8 || !VersWindows1252(texte, octets) || LuCommeUtf8(octets)) {
        QStringEncoder utf8(QStringEncoder::Utf8);
        octets = utf8.encode(texte);
        if (doc.marque)
            octets.prepend(kMarqueUtf8);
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

void FichierIni::ecrireFichier(const QByteArray& octets, const QByteArray& ancien, bool existait) {
    OperationsFichier& ops = *operations_;
    QByteArray cible;
    if (chemin_.isEmpty() || !ResoudreLiens(QFile::encodeName(chemin_), cible))
        echec();

    OperationsFichier::Etat etat;
    const bool present = ops.etat(cible, etat);
    if (present != existait)
        echec(); // the file came or went since it was read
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
    int fd = -1;
    for (int essai = 0; essai < 16 && fd < 0; ++essai) {
        temporaire = (barre < 0 ? QByteArray() : dossier) + '.' + base + '.' +
                     QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ops.creer(temporaire);
        if (fd < 0 && errno != EEXIST)
            break;
    }

    if (fd < 0) {
        // The folder takes no new file, but the file itself may be writable: write it in place,
        // putting the old content back if that fails part-way.
        if (!present)
            echec();
        fd = ops.ouvrirEnEcriture(cible);
        if (fd < 0)
            echec();
        const qint64 taille = octets.size();
        bool ok = (taille <= ancien.size() || ops.reserver(fd, taille)) &&
                  ops.ecrire(fd, octets.constData(), taille, 0) && ops.tronquer(fd, taille) &&
                  ops.synchroniser(fd);
        if (!ok) {
            ops.ecrire(fd, ancien.constData(), ancien.size(), 0);
            ops.tronquer(fd, ancien.size());
            ops.synchroniser(fd);
        }
        // Once synchronised the new content is on disk, whatever closing reports.
        ops.fermer(fd);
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

namespace {

template <typename Acces>
void Enregistrer(FichierIni& fichier, const QString& ficImage, int coulCour, int coulAutr,
                 int delai, std::size_t nombre, Acces foc, ClesSupplementaires supplementaires) {
    FichierIni::Lot lot(fichier);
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
}

} // namespace

void EnregistrerConfiguration(FichierIni& fichier, const QString& ficImage, int coulCour,
                              int coulAutr, int delai, std::span<const TFoc* const> focales,
                              ClesSupplementaires supplementaires) {
    Enregistrer(
        fichier, ficImage, coulCour, coulAutr, delai, focales.size(),
        [&focales](std::size_t i) -> const TFoc& { return *focales[i]; }, supplementaires);
}

void EnregistrerConfiguration(FichierIni& fichier, const QString& ficImage, int coulCour,
                              int coulAutr, int delai, std::span<const TFoc> focales,
                              ClesSupplementaires supplementaires) {
    Enregistrer(
        fichier, ficImage, coulCour, coulAutr, delai, focales.size(),
        [&focales](std::size_t i) -> const TFoc& { return focales[i]; }, supplementaires);
}

} // namespace zelvane
