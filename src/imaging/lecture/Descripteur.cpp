#include "imaging/lecture/Descripteur.h"

#include <cerrno>
#include <cstring>

namespace zelvane {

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
    default:
        return std::strerror(numero);
    }
}

} // namespace zelvane
