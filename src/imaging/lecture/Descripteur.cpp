/*
 * Turns an errno value into a short French reason, with codes that tell the user the same thing
 * sharing one wording. A value with no case of its own still gets a reason, built from the
 * strerror text.
 */
#include "imaging/lecture/Descripteur.h"

#include <cerrno>
#include <cstring>

namespace zelvane {

// The value comes in as a parameter: take it from errno before another call can change it.
std::string RaisonSysteme(int numero) {
    switch (numero) {
    case ENOENT:
    case ENOTDIR:
        return "fichier introuvable";
    case EACCES:
    case EPERM:
        return "accès refusé";
    case EIO:
        return "erreur d'entrée-sortie";
    case ENOMEM:
        return "mémoire insuffisante";
    case ELOOP:
        return "trop de liens symboliques à suivre";
    case ENAMETOOLONG:
        return "nom trop long";
    case EISDIR:
        return "c'est un dossier";
    case EMFILE:
    case ENFILE:
        return "trop de fichiers ouverts";
    case ENXIO:
    case ENODEV:
        return "périphérique absent";
    case ETXTBSY:
    case EBUSY:
        return "fichier occupé";
    default:
        // The system's own words, in its language, are a detail at most.
        return std::string("erreur du système (") + std::strerror(numero) + ")";
    }
}

} // namespace zelvane
