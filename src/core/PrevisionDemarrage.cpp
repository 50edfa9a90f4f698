#include "core/PrevisionDemarrage.h"

#include "core/CheminFs.h"
#include "core/FichierIni.h"
#include "core/LigneCommande.h"
#include "core/OptionsOptique.h"

#include <QFileInfo>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace zelvane {

namespace {

// Whether the file starts as every JPEG file does (start of image, then a marker).
bool CommenceCommeJpeg(const QString& chemin) {
    const int fd = ::open(VersCheminFs(chemin).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    unsigned char debut[3] = {};
    const ssize_t lus = ::read(fd, debut, sizeof debut);
    ::close(fd);
    return lus == 3 && debut[0] == 0xFF && debut[1] == 0xD8 && debut[2] == 0xFF;
}

} // namespace

std::optional<PrevisionDemarrage> PrevoirDemarrage(const QStringList& arguments,
                                                   const CandidatsConfiguration& candidats,
                                                   const QString& dossierEtat) {
    const LigneCommande ligne = AnalyserLigneCommande(arguments);
    if (!ligne.demarrer)
        return std::nullopt;
    // The application object takes its own options (-platform, -style...) out of the line
    // before the program reads it.
    if (std::any_of(arguments.begin() + std::min<qsizetype>(1, arguments.size()), arguments.end(),
                    [](const QString& a) { return a.startsWith(u'-'); }))
        return std::nullopt;

    const ChoixConfiguration choix = ChoisirConfiguration(
        candidats, [](const QString& chemin) { return QFileInfo(chemin).isFile(); });
    // The first start's copy would be the installed default, byte for byte.
    const QString cheminIni = choix.action == ChoixConfiguration::Action::CopierDefaut
                                  ? candidats.parDefaut
                                  : choix.chemin;
    if (RepriseEnAttente(cheminIni, OperationsFichier::systeme(), dossierEtat))
        return std::nullopt;
    const FichierIni ini(cheminIni);
    const std::vector<TFoc> focales = LireFocales(ini);
    if (std::count_if(focales.begin(), focales.end(),
                      [](const TFoc& f) { return f.Selection == 1; }) < 2)
        return std::nullopt;

    PrevisionDemarrage prevision;
    prevision.image = ligne.image.isEmpty() ? LireFicImage(ini) : ligne.image;
    if (prevision.image.isEmpty() || !CommenceCommeJpeg(prevision.image))
        return std::nullopt;
    const QString general = QStringLiteral("GENERAL");
    prevision.pyramide = ini.ReadInteger(general, QStringLiteral("nAjuster"), 0) != 0;
    prevision.formats = LireOptionEntiere(ini, QStringLiteral("nFormats")).valeur == 1;
    return prevision;
}

} // namespace zelvane
