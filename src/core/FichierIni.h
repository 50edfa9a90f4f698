// The configuration file Zelvane.INI: profile-file reads and writes with Windows semantics,
// every write an atomic replacement of the whole file.
#pragma once

#include "core/Focale.h"

#include <QByteArray>
#include <QString>

#include <span>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace zelvane {

// The low-level file operations the configuration file goes through. The default
// implementation calls the system; tests derive from it to make one step fail.
// Paths are in the file system's encoding. Every "bool" is true on success.
class OperationsFichier {
public:
    virtual ~OperationsFichier() = default;

    // The operations of the running system, shared by every FichierIni that gets none.
    static OperationsFichier& systeme();

    enum class Lecture { Lu, Absent, Echec };
    // The whole content of a regular file of at most tailleMax bytes. Absent when nothing is
    // there; Echec for anything that cannot be read whole (a folder, a read error, too long).
    virtual Lecture lire(const QByteArray& chemin, qint64 tailleMax, QByteArray& contenu);

    struct Etat {
        bool ordinaire = false; // a regular file
        mode_t mode = 0;        // permission bits
        uid_t proprietaire = 0;
        gid_t groupe = 0;
    };
    // Follows symbolic links. False when nothing is there (or it cannot be examined).
    virtual bool etat(const QByteArray& chemin, Etat& etat);
    // Whether this process may write the file (the system's own check).
    virtual bool accesEcriture(const QByteArray& chemin);

    // Creates a new file of the given path, failing when it exists; -1 on failure. The file is
    // a temporary until renamed or removed here: a signal that ends the program removes it
    // (core/Temporaires.h).
    virtual int creer(const QByteArray& chemin);
    // Opens an existing file for writing, without truncating it; -1 on failure.
    virtual int ouvrirEnEcriture(const QByteArray& chemin);
    // Gives a new file the permission bits and, where allowed, the owner of the file it replaces.
    virtual bool copierDroits(int fd, const Etat& modele);
    // Makes room for taille bytes ahead of an in-place write (true where it cannot be done).
    virtual bool reserver(int fd, qint64 taille);
    // Writes every byte at the given offset.
    virtual bool ecrire(int fd, const char* donnees, qint64 taille, qint64 position);
    virtual bool tronquer(int fd, qint64 taille);
    virtual bool synchroniser(int fd);
    virtual bool fermer(int fd);
    virtual bool renommer(const QByteArray& source, const QByteArray& destination);
    virtual void supprimer(const QByteArray& chemin);
    // Makes a rename in this folder durable; failures are of no consequence.
    virtual void synchroniserDossier(const QByteArray& dossier);
};

// Temporary files of whole-file writes are named ".<name>.zelvane-<random>" beside the file:
// ours and nobody else's, whatever the folder. A write holds its temporary locked (flock) from
// creating it to renaming it.
inline constexpr char kMarqueTemporaire[] = ".zelvane-";

// Creates a new temporary file for the file named `base` in the folder (ending in '/', or empty
// for the current one), its path in `temporaire`; -1 when the folder takes none.
int CreerTemporaire(OperationsFichier& operations, const QByteArray& dossier,
                    const QByteArray& base, QByteArray& temporaire);

// Removes the leftovers of killed writes from one folder (ending in '/', or empty for the
// current one): temporaries no running write holds locked, last written a minute ago or more.
// Those of the file named `base` (also in the shape earlier versions gave them, without the
// marker), or every one bearing the marker when `base` is empty. Nothing else is touched.
void NettoyerTemporaires(const QByteArray& dossier, const QByteArray& base = {});

// The configuration file at one path. Opening never fails: a missing or unreadable file reads
// as the callers' defaults. Every read parses the file as it is on disk at that moment; every
// write rewrites the whole file through a temporary file in the same folder, synchronised to
// disk and renamed over the original, or throws Erreur("Ne peut écrire dans <path>") and leaves
// the file as it was.
//
// Text: LF, CRLF or CR line ends are read, CRLF is written. Each line that is valid UTF-8 reads
// as UTF-8, any other as Windows-1252. A write gives every line it leaves alone its bytes back
// as they were; a line it writes goes in UTF-8 in a UTF-8 file (one with a byte order mark or
// a line of UTF-8 beyond ASCII), otherwise in Windows-1252 while it fits and cannot be taken
// for UTF-8, in UTF-8 otherwise. File-name bytes kept as surrogates (CheminFs.h) are written
// as the bytes they stand for.
class FichierIni {
public:
    // `dossierEtat`: where an in-place write keeps the old text (empty: the user's state
    // folder, $XDG_STATE_HOME/zelvane).
    explicit FichierIni(QString chemin,
                        OperationsFichier& operations = OperationsFichier::systeme(),
                        QString dossierEtat = QString());

    QString chemin() const { return chemin_; }

    // Section and key names are matched without regard to letter case; the first matching
    // section, and in it the first matching key, is the one read and written. A value is the
    // text after the first "=", without surrounding blanks nor one pair of enclosing quotes.
    QString ReadString(const QString& section, const QString& cle, const QString& defaut) const;
    int ReadInteger(const QString& section, const QString& cle, int defaut) const;
    // Whether the section holds the key, whatever its value.
    bool ValueExists(const QString& section, const QString& cle) const;

    // An existing key keeps its place (and its spelling), a new key goes at the end of its
    // section, a new section at the end of the file; a missing file is created. A value that
    // would not read back as written (surrounding blanks, enclosing quotes) is quoted.
    void WriteString(const QString& section, const QString& cle, const QString& valeur);
    void WriteInteger(const QString& section, const QString& cle, int valeur);
    // Removes every section of that name: the section line and all lines up to the next one.
    void EraseSection(const QString& section);
    // Every write is already on disk when it returns, so there is nothing left to do.
    void Flush() {}

    // Writes gathered and applied to the file in one replacement: all of them or none.
    class Lot;

    // Longest value a read returns; the rest is cut off.
    static constexpr qsizetype kLongueurMaxValeur = 1023;
    // Larger files are not read (and so never rewritten).
    static constexpr qint64 kTailleMaxFichier = 16 * 1024 * 1024;

private:
    friend class Lot;
    friend std::vector<TFoc> LireFocales(const FichierIni& fichier);
    friend QString LireFicImage(const FichierIni& fichier);

    // Whether a picture path can be a value of the file: one holding a line break cannot (it would
    // read back cut, the rest as a line of its own).
    bool CheminEnregistrable(const QString& chemin);

    struct Operation {
        enum class Genre { Ecrire, Effacer, Remplacer } genre;
        QString section;
        QString cle;
        QString valeur;
        std::vector<std::pair<QString, QString>> cles; // Remplacer: keys and values, in order
    };
    struct Document;

    Document lireDocument() const;
    void appliquer(const std::vector<Operation>& operations);
    void ecrireFichier(const QByteArray& octets, const QByteArray& ancien, bool existait);
    [[noreturn]] void echec() const;

    QString chemin_;
    OperationsFichier* operations_;
    QString dossierEtat_;
};

class FichierIni::Lot {
public:
    explicit Lot(FichierIni& fichier) : fichier_(fichier) {}

    void WriteString(const QString& section, const QString& cle, const QString& valeur);
    void WriteInteger(const QString& section, const QString& cle, int valeur);
    void EraseSection(const QString& section);
    // EraseSection, then WriteString of each key in order (the keys all differ): the section
    // comes back at the end of the file. One pass however many keys: the exit save's list can
    // hold thousands of records.
    void RemplacerSection(const QString& section, std::vector<std::pair<QString, QString>> cles);

    // Applies the gathered writes, in order, to the file as it is now and replaces it once.
    // On failure throws Erreur("Ne peut écrire dans <path>") and the file is unchanged.
    // The writes are kept: a retry applies them again.
    void Enregistrer();

private:
    FichierIni& fichier_;
    std::vector<Operation> operations_;
};

// GENERAL's cFicImage as a path (empty when absent). A value that is not valid UTF-8 is either a
// file name's own bytes (a Latin-1 name written back by the exit save) or Windows-1252 text:
// the bytes when they name a file, the text otherwise.
QString LireFicImage(const FichierIni& fichier);

// Whether a picture path can be a value of the file: one holding a line break cannot (it would
// read back cut, the rest as a line of its own).
bool CheminEnregistrable(const QString& chemin);

// At start, before the file is read: undoes or completes what a save killed part-way left. An
// in-place write that did not finish is undone from the copy of the old text in the state
// folder (unless the new text is there whole), and temporaries (".<name>.<random>", beside the
// file or in the state folder) that no running instance holds locked and that were last
// written a minute ago or more are removed.
void ReprendreFichierIni(const QString& chemin,
                         OperationsFichier& operations = OperationsFichier::systeme(),
                         const QString& dossierEtat = QString());

// Whether ReprendreFichierIni has text to put back into this file: the copy of an in-place
// write that did not finish waits in the state folder. Changes nothing.
bool RepriseEnAttente(const QString& chemin,
                      OperationsFichier& operations = OperationsFichier::systeme(),
                      const QString& dossierEtat = QString());

// Most focal-length records read from one file; a larger nNbFoc is read as this many.
inline constexpr int kNbFocMax = 9999;

// The focal-length list as start-up and the settings dialog's restore read it: nNbFoc of
// GENERAL, then nSelect%d, cFoc%d and nAngle%d of SPECIFICATIONS for each record from 1
// (defaults 0, empty, 0). Records beyond nNbFoc are never read. Margins are left at 0.
std::vector<TFoc> LireFocales(const FichierIni& fichier);

// Keys of GENERAL beyond the original ones, with their values, written by the exit save.
using ClesSupplementaires = std::span<const std::pair<QString, QString>>;

// The exit save, as one replacement of the file: GENERAL's cFicImage, nCoulCourCadre,
// nCoulAutrCadre, nDelaiAnim and nNbFoc, then the extra GENERAL keys in order (each where the
// file has it, else at the end of GENERAL), then SPECIFICATIONS erased and rewritten with
// nSelect%d, cFoc%d and nAngle%d for each record, then a flush. Throws Erreur on failure,
// leaving the file as it was. Without extra keys the file is written as it always was.
// A picture path the file cannot hold (CheminEnregistrable) leaves cFicImage as it was and the
// rest is saved: false then.
bool EnregistrerConfiguration(FichierIni& fichier, const QString& ficImage, int coulCour,
                              int coulAutr, int delai, std::span<const TFoc* const> focales,
                              ClesSupplementaires supplementaires = {});
bool EnregistrerConfiguration(FichierIni& fichier, const QString& ficImage, int coulCour,
                              int coulAutr, int delai, std::span<const TFoc> focales,
                              ClesSupplementaires supplementaires = {});

} // namespace zelvane
