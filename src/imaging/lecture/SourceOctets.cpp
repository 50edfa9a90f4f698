/*
 * Serves reads by position from memory, an open descriptor or a part of another source, each
 * clipped to the source's length, with the count returned telling how much arrived.
 */
#include "imaging/lecture/SourceOctets.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace zelvane {

std::size_t SourceMemoire::lire(std::uint64_t position, std::uint8_t* destination, std::size_t n) {
    if (position >= taille_)
        return 0;
    // The test above keeps this subtraction from wrapping below zero.
    const std::size_t copies =
        static_cast<std::size_t>(std::min<std::uint64_t>(n, taille_ - position));
    std::memcpy(destination, octets_ + position, copies);
    return copies;
}

std::size_t SourceDescripteur::lire(std::uint64_t position, std::uint8_t* destination,
                                    std::size_t n) {
    if (position >= taille_)
        return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, taille_ - position));
    std::size_t lus = 0;
    // pread may return less than asked before the end, so the rest is asked for again.
    while (lus < n) {
        const ssize_t r =
            ::pread(fd_, destination + lus, n - lus, static_cast<off_t>(position + lus));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break; // the file shrank or cannot be read: the reader decodes what it has
        lus += static_cast<std::size_t>(r);
    }
    return lus;
}

std::size_t SourcePartielle::lire(std::uint64_t position, std::uint8_t* destination,
                                  std::size_t n) {
    if (position >= taille_)
        return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, taille_ - position));
    // With debut_ 100 and taille_ 50, 20 bytes asked at 40 become 10 read at the base's 140.
    return base_.lire(debut_ + position, destination, n);
}

} // namespace zelvane
