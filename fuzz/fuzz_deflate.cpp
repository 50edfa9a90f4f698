// The PNG writer's deflate coder on any bytes: coded in two pieces (the first ending byte-aligned,
// the second final, as two bands of a picture are), the stream zlib inflates is the input itself,
// within the room the coder promised, and nothing follows its end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <zlib.h>

#include "Commun.h"
#include "imaging/ecriture/CodageDeflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using zelvane::fuzz::Echec;
    namespace deflate = zelvane::deflate;
    // The first byte chooses where the input is cut in two.
    const std::size_t coupure = taille == 0 ? 0 : donnees[0] * (taille - 1) / 255;
    std::vector<std::uint8_t> flux(deflate::Borne(coupure) + deflate::Borne(taille - coupure));
    const std::size_t premier = deflate::CoderLitteraux(donnees, coupure, false, flux.data());
    if (premier > deflate::Borne(coupure))
        Echec("the first piece overflows its room");
    const std::size_t second =
        deflate::CoderLitteraux(donnees + coupure, taille - coupure, true, flux.data() + premier);
    if (second > deflate::Borne(taille - coupure))
        Echec("the second piece overflows its room");

    std::vector<std::uint8_t> relu(taille + 1);
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        Echec("zlib would not start");
    z.next_in = flux.data();
    z.avail_in = static_cast<uInt>(premier + second);
    z.next_out = relu.data();
    z.avail_out = static_cast<uInt>(relu.size());
    const int fin = inflate(&z, Z_FINISH);
    const std::size_t lus = relu.size() - z.avail_out;
    const std::size_t reste = z.avail_in;
    inflateEnd(&z);
    if (fin != Z_STREAM_END)
        Echec("zlib does not read the stream to its end");
    if (reste != 0)
        Echec("bytes follow the stream's end");
    if (lus != taille ||
        !std::equal(relu.begin(), relu.begin() + static_cast<std::ptrdiff_t>(lus), donnees))
        Echec("the stream does not inflate to its input");
    return 0;
}
