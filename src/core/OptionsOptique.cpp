/*
 * Reads the optics settings from the configuration, interprets them, and lists the ones to write
 * back. Each value travels with its aEcrire flag, set here from the key's presence, which
 * ClesOptique later uses to filter its output.
 */
#include "core/OptionsOptique.h"

#include "core/Optique.h"

namespace zelvane {

namespace {

const QString kGeneral = QStringLiteral("GENERAL");
const QString kCadresExacts = QStringLiteral("nCadresExacts");
const QString kFocaleExif = QStringLiteral("nFocaleExif");
const QString kCapteur = QStringLiteral("nCapteur");

} // namespace

OptionEntiere LireOptionEntiere(const FichierIni& fichier, const QString& cle) {
    OptionEntiere option;
    // Presence is asked separately because a missing key and a stored 0 both read as 0.
    option.aEcrire = fichier.ValueExists(kGeneral, cle);
    option.valeur = fichier.ReadInteger(kGeneral, cle, 0);
    return option;
}

ModeCadres OptionsOptique::Mode() const {
    // Any value other than 1 means Angles.
    return cadresExacts.valeur == 1 ? ModeCadres::Optique : ModeCadres::Angles;
}

double OptionsOptique::Facteur() const {
    return FacteurCapteur(capteur.valeur);
}

OptionsOptique LireOptionsOptique(const FichierIni& fichier) {
    OptionsOptique options;
    options.cadresExacts = LireOptionEntiere(fichier, kCadresExacts);
    options.focaleExif = LireOptionEntiere(fichier, kFocaleExif);
    options.capteur = LireOptionEntiere(fichier, kCapteur);
    // Only the value is reset, not aEcrire: with ten formats, a stored 12 becomes 0 and is written
    // back as "0".
    if (options.capteur.valeur < 0 || options.capteur.valeur >= NomsCapteurs().size())
        options.capteur.valeur = 0;
    return options;
}

std::vector<std::pair<QString, QString>> ClesOptique(const OptionsOptique& options) {
    std::vector<std::pair<QString, QString>> cles;
    const auto ajouter = [&cles](const QString& cle, const OptionEntiere& option) {
        if (option.aEcrire)
            cles.emplace_back(cle, QString::number(option.valeur));
    };
    ajouter(kCadresExacts, options.cadresExacts);
    ajouter(kFocaleExif, options.focaleExif);
    ajouter(kCapteur, options.capteur);
    return cles;
}

} // namespace zelvane
