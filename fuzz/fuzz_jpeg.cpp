// The JPEG reader on any bytes: no crash, no hang, every byte of a picture it accepts defined.
#include <cstddef>
#include <cstdint>

#include "Decodage.h"
#include "imaging/LecteurJpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
    using namespace zelvane;
    if (fuzz::TropCouteuxJpeg(octets, taille))
        return -1; // not kept in the corpus
    fuzz::VerifierDecodage([&](TamponImage& t) { LireJpeg(octets, taille, t); });
    return 0;
}
