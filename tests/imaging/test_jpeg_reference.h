// The yardstick of the JPEG writer's tests: plain libjpeg with its memory destination and its
// defaults at a given quality, from BGR rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace zelvane::test {

inline std::vector<std::uint8_t> JpegDeReference(const std::uint8_t* premier, std::ptrdiff_t pas,
                                                 int largeur, int hauteur, int qualite) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr erreurs{};
    cinfo.err = jpeg_std_error(&erreurs);
    jpeg_create_compress(&cinfo);
    unsigned char* tampon = nullptr;
    unsigned long taille = 0;
    jpeg_mem_dest(&cinfo, &tampon, &taille);
    cinfo.image_width = static_cast<JDIMENSION>(largeur);
    cinfo.image_height = static_cast<JDIMENSION>(hauteur);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, qualite, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < hauteur; ++y) {
        JSAMPROW rang = const_cast<JSAMPROW>(premier + y * pas);
        jpeg_write_scanlines(&cinfo, &rang, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<std::uint8_t> octets(tampon, tampon + taille);
    std::free(tampon);
    return octets;
}

} // namespace zelvane::test
