// The bitmap reader on any bytes: no crash, no hang, every byte of a picture it accepts defined.
#include <cstddef>
#include <cstdint>

#include "Decodage.h"
#include "imaging/lecture/LecteurBmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
    using namespace zelvane;
    fuzz::VerifierDecodage([&](TamponImage& t) { LireBmp(octets, taille, t); });
    return 0;
}
