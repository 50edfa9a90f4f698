// How a read that fails leaves its store and says so: the readers' messages say what is wrong,
// the file's path is put before them here, once for every kind.
#pragma once

#include <new>
#include <string>

#include "base/Erreur.h"
#include "imaging/TamponImage.h"
#include "imaging/lecture/SourceOctets.h"

namespace zelvane {

// A message that names the file already: passed on as it is.
struct ErreurNommee : Erreur {
    using Erreur::Erreur;
};

// Runs `lire`, which fills `destination` from the file `chemin`. On any failure the store is
// released (half filled, nobody may use it); an Erreur comes out as "<chemin> : <message>", a
// lack of memory as "<chemin> : mémoire insuffisante", and an ErreurNommee or a decode given up
// (DecodageInterrompu) as they are.
template <typename Lecture>
void NommerEchecs(const std::string& chemin, TamponImage& destination, Lecture&& lire) {
    try {
        lire();
    } catch (const ErreurNommee&) {
        destination.liberer();
        throw;
    } catch (const Erreur& e) {
        destination.liberer();
        throw Erreur(chemin + " : " + e.what());
    } catch (const std::bad_alloc&) {
        destination.liberer();
        throw Erreur(chemin + " : mémoire insuffisante");
    } catch (const DecodageInterrompu&) {
        destination.liberer();
        throw;
    }
}

} // namespace zelvane
