// HEIF and DNG files made by the tests (and the benchmark): HEIF through libheif's own encoder
// where a transformation or an Exif item must be written, a DNG through libtiff holding a JPEG
// preview in its first directory and the sensor's mosaic in a sub-directory.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>

namespace zelvane::test {

// An 8-bit RGBA picture, rows packed.
struct ImageRgba {
    int largeur = 0;
    int hauteur = 0;
    std::vector<std::uint8_t> pixels;
};

inline bool EcrirePng(const std::string& chemin, const ImageRgba& image, bool alpha) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.largeur);
    png.height = static_cast<png_uint_32>(image.hauteur);
    png.format = PNG_FORMAT_RGBA;
    if (alpha)
        return png_image_write_to_file(&png, chemin.c_str(), 0, image.pixels.data(), 0, nullptr) !=
               0;
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4)
        rgb.insert(rgb.end(), image.pixels.begin() + static_cast<std::ptrdiff_t>(i),
                   image.pixels.begin() + static_cast<std::ptrdiff_t>(i + 3));
    png.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&png, chemin.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// Any PNG as 8-bit RGBA (the format libheif's own tool writes).
inline ImageRgba LirePng(const std::string& chemin) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ImageRgba image;
    if (png_image_begin_read_from_file(&png, chemin.c_str()) == 0)
        return image;
    png.format = PNG_FORMAT_RGBA;
    image.largeur = static_cast<int>(png.width);
    image.hauteur = static_cast<int>(png.height);
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0)
        image = ImageRgba{};
    return image;
}

// Encodes with libheif's HEVC encoder, with an orientation its container applies (irot and
// imir boxes) and an Exif item when given.
inline bool EcrireHeif(const std::string& chemin, const ImageRgba& source, int orientation,
                       const std::vector<std::uint8_t>& exif = {}) {
    heif_context* contexte = heif_context_alloc();
    heif_encoder* encodeur = nullptr;
    heif_image* image = nullptr;
    heif_image_handle* poignee = nullptr;
    heif_encoding_options* options = heif_encoding_options_alloc();
    bool ok =
        heif_context_get_encoder_for_format(contexte, heif_compression_HEVC, &encodeur).code ==
            heif_error_Ok &&
        heif_encoder_set_lossy_quality(encodeur, 90).code == heif_error_Ok &&
        heif_image_create(source.largeur, source.hauteur, heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &image)
                .code == heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, source.largeur, source.hauteur, 8)
                .code == heif_error_Ok;
    if (ok) {
        int pas = 0;
        std::uint8_t* plan = heif_image_get_plane(image, heif_channel_interleaved, &pas);
        for (int y = 0; y < source.hauteur; ++y)
            for (int x = 0; x < source.largeur; ++x)
                std::memcpy(plan + static_cast<std::size_t>(y) * pas + 3 * x,
                            &source.pixels[(static_cast<std::size_t>(y) * source.largeur + x) * 4],
                            3);
        options->image_orientation = static_cast<heif_orientation>(orientation);
        ok = heif_context_encode_image(contexte, image, encodeur, options, &poignee).code ==
                 heif_error_Ok &&
             (exif.empty() || heif_context_add_exif_metadata(contexte, poignee, exif.data(),
                                                             static_cast<int>(exif.size()))
                                      .code == heif_error_Ok) &&
             heif_context_write_to_file(contexte, chemin.c_str()).code == heif_error_Ok;
    }
    heif_encoding_options_free(options);
    if (poignee != nullptr)
        heif_image_handle_release(poignee);
    if (image != nullptr)
        heif_image_release(image);
    if (encodeur != nullptr)
        heif_encoder_release(encodeur);
    heif_context_free(contexte);
    return ok;
}

struct Dng {
    std::vector<std::uint8_t> apercu; // a JPEG stream; empty: no preview at all
    int largeurApercu = 0;
    int hauteurApercu = 0;
    int largeurCapteur = 0;
    int hauteurCapteur = 0;
    int orientation = 1; // TIFF orientation of the file
    double focale = 0;   // FocalLength in the first directory, 0: none
};

inline bool EcrireDng(const std::string& chemin, const Dng& dng) {
    // FocalLength is an Exif tag: libtiff must be told it may stand in the first directory.
    static const TIFFFieldInfo kFocale[] = {
        {37386, 1, 1, TIFF_RATIONAL, FIELD_CUSTOM, 1, 0, const_cast<char*>("FocalLength")}};
    TIFF* tif = TIFFOpen(chemin.c_str(), "w");
    if (tif == nullptr)
        return false;
    TIFFMergeFieldInfo(tif, kFocale, 1);
    static const std::uint8_t kVersion[4] = {1, 4, 0, 0};
    bool ok = true;
    const bool apercu = !dng.apercu.empty();
    auto communs = [&] {
        TIFFSetField(tif, TIFFTAG_DNGVERSION, kVersion);
        TIFFSetField(tif, TIFFTAG_MAKE, "Zelvane");
        TIFFSetField(tif, TIFFTAG_MODEL, "Essai");
        TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Zelvane Essai");
        TIFFSetField(tif, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(dng.orientation));
        if (dng.focale > 0)
            TIFFSetField(tif, 37386, dng.focale);
    };
    if (apercu) {
        // The first directory: the preview, whole JPEG stream in one strip.
        communs();
        std::uint64_t sousRepertoire = 0;
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, dng.largeurApercu);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, dng.hauteurApercu);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, dng.hauteurApercu);
        TIFFSetField(tif, TIFFTAG_SUBIFD, 1, &sousRepertoire);
        ok = TIFFWriteRawStrip(tif, 0, const_cast<std::uint8_t*>(dng.apercu.data()),
                               static_cast<tmsize_t>(dng.apercu.size())) >= 0 &&
             TIFFWriteDirectory(tif) != 0;
    } else {
        communs();
    }
    // The sensor's mosaic: 16-bit, a gentle ramp (its content does not matter here).
    static const std::uint16_t kMotif[2] = {2, 2};
    static const std::uint8_t kCfa[4] = {0, 1, 1, 2};
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, dng.largeurCapteur);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, dng.hauteurCapteur);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 32803);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, dng.hauteurCapteur);
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, kMotif);
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, kCfa);
    std::vector<std::uint16_t> ligne(static_cast<std::size_t>(dng.largeurCapteur));
    for (int y = 0; ok && y < dng.hauteurCapteur; ++y) {
        for (int x = 0; x < dng.largeurCapteur; ++x)
            ligne[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>((x + y) * 16 & 0xFFF);
        ok = TIFFWriteScanline(tif, ligne.data(), static_cast<std::uint32_t>(y), 0) >= 0;
    }
    ok = ok && TIFFWriteDirectory(tif) != 0;
    TIFFClose(tif);
    return ok;
}

} // namespace zelvane::test
