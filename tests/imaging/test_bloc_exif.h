// An Exif block made by the tests: the TIFF structure that follows "Exif\0\0" in a JPEG's
// APP1 marker, or that a HEIF file carries as its Exif item.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zelvane::test {

// A TIFF structure as cameras write it, in either byte order: IFD0 with the orientation and a
// pointer to the Exif IFD, which holds FocalLength (a rational) and FocalLengthIn35mmFilm.
class BlocExif {
public:
    explicit BlocExif(bool grosBoutiste = false) : gros_(grosBoutiste) {
        octets_ = gros_ ? std::vector<std::uint8_t>{'M', 'M', 0, 42}
                        : std::vector<std::uint8_t>{'I', 'I', 42, 0};
        Mot32(8);
    }

    // IFD0: Orientation (SHORT), and the Exif IFD when focal lengths are given (0 = absent).
    std::vector<std::uint8_t> Construire(int orientation, std::uint32_t focaleMm = 0,
                                         int focale35 = 0) {
        const bool focales = focaleMm != 0 || focale35 != 0;
        Mot16(focales ? 2 : 1);
        Entree(0x0112, 3, 1, static_cast<std::uint32_t>(orientation));
        const std::uint32_t ifdExif = 8 + 2 + 2 * 12 + 4;
        if (focales)
            Entree(0x8769, 4, 1, ifdExif);
        Mot32(0);
        if (focales) {
            const std::uint32_t rationnel = ifdExif + 2 + 2 * 12 + 4;
            Mot16(2);
            Entree(0x920A, 5, 1, rationnel);
            Entree(0xA405, 3, 1, static_cast<std::uint32_t>(focale35));
            Mot32(0);
            Mot32(focaleMm * 10);
            Mot32(10);
        }
        return octets_;
    }

    // IFD0 (orientation 1) and an Exif IFD whose one entry, FocalLength, has any type: `donnees`
    // are its value's bytes, stored after the directory (in the block's byte order already).
    std::vector<std::uint8_t> ConstruireFocale(std::uint32_t type, std::uint32_t nombre,
                                               const std::vector<std::uint8_t>& donnees) {
        Mot16(2);
        Entree(0x0112, 3, 1, 1);
        const std::uint32_t ifdExif = 8 + 2 + 2 * 12 + 4;
        Entree(0x8769, 4, 1, ifdExif);
        Mot32(0);
        Mot16(1);
        Mot16(0x920A);
        Mot16(type);
        Mot32(nombre);
        Mot32(ifdExif + 2 + 12 + 4);
        Mot32(0);
        octets_.insert(octets_.end(), donnees.begin(), donnees.end());
        return octets_;
    }

    // A camera without the 35 mm tag: FocalLength, the pixel dimensions it wrote and the focal
    // plane tags (resolutions as numerator / denominator, the unit as its Exif code).
    std::vector<std::uint8_t> ConstruirePlanFocal(std::uint32_t focaleDixiemes,
                                                  std::uint32_t pixelsX, std::uint32_t pixelsY,
                                                  std::uint32_t resXNum, std::uint32_t resXDen,
                                                  std::uint32_t resYNum, std::uint32_t resYDen,
                                                  std::uint32_t unite) {
        Mot16(1);
        const std::uint32_t ifdExif = 8 + 2 + 12 + 4;
        Entree(0x8769, 4, 1, ifdExif);
        Mot32(0);
        const std::uint32_t donnees = ifdExif + 2 + 6 * 12 + 4;
        Mot16(6);
        Entree(0x920A, 5, 1, donnees);
        Entree(0xA002, 4, 1, pixelsX);
        Entree(0xA003, 4, 1, pixelsY);
        Entree(0xA20E, 5, 1, donnees + 8);
        Entree(0xA20F, 5, 1, donnees + 16);
        Entree(0xA210, 3, 1, unite);
        Mot32(0);
        for (const std::uint32_t v : {focaleDixiemes, 10u, resXNum, resXDen, resYNum, resYDen})
            Mot32(v);
        return octets_;
    }

private:
    void Mot16(std::uint32_t v) {
        const std::uint8_t a = v & 0xFF, b = (v >> 8) & 0xFF;
        octets_.insert(octets_.end(), gros_ ? std::initializer_list<std::uint8_t>{b, a}
                                            : std::initializer_list<std::uint8_t>{a, b});
    }
    void Mot32(std::uint32_t v) {
        if (gros_) {
            Mot16(v >> 16);
            Mot16(v & 0xFFFF);
        } else {
            Mot16(v & 0xFFFF);
            Mot16(v >> 16);
        }
    }
    // A SHORT's value sits in the first two bytes of the value field.
    void Entree(std::uint32_t tag, std::uint32_t type, std::uint32_t nombre, std::uint32_t valeur) {
        Mot16(tag);
        Mot16(type);
        Mot32(nombre);
        if (type == 3) {
            Mot16(valeur);
            Mot16(0);
        } else {
            Mot32(valeur);
        }
    }

    bool gros_;
    std::vector<std::uint8_t> octets_;
};

} // namespace zelvane::test
