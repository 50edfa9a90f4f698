/* Makes the two four-component test pictures, cmyk.jpg and ycck.jpg (61 x 37, odd width on
 * purpose), from a synthetic pattern of inverted ink values as Adobe applications store them.
 * Built and run once by hand; the outputs and their djpeg decodings are committed:
 *   cc -O2 fabriquer_cmyk.c -ljpeg -o /tmp/fabriquer_cmyk && /tmp/fabriquer_cmyk
 *   djpeg -ppm cmyk.jpg > cmyk.ppm && djpeg -ppm ycck.jpg > ycck.ppm
 */
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>

enum { LARGEUR = 61, HAUTEUR = 37 };

static void ecrire(const char* nom, J_COLOR_SPACE espace) {
    struct jpeg_compress_struct cinfo;
    struct jpeg_error_mgr jerr;
    unsigned char ligne[LARGEUR * 4];
    FILE* f = fopen(nom, "wb");
    if (!f) {
        perror(nom);
        exit(1);
    }
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = LARGEUR;
    cinfo.image_height = HAUTEUR;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, espace); /* also asks for the Adobe marker */
    jpeg_set_quality(&cinfo, 92, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < HAUTEUR) {
        const int y = (int)cinfo.next_scanline;
        for (int x = 0; x < LARGEUR; ++x) {
            ligne[4 * x + 0] = (unsigned char)(255 - 4 * x);          /* cyan, inverted */
            ligne[4 * x + 1] = (unsigned char)(255 - 6 * y);          /* magenta */
            ligne[4 * x + 2] = (unsigned char)(128 + 2 * (x - y));    /* yellow */
            ligne[4 * x + 3] = (unsigned char)(x < 30 ? 255 : 160 + y); /* black */
        }
        JSAMPROW rangee = ligne;
        jpeg_write_scanlines(&cinfo, &rangee, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    fclose(f);
}

int main(void) {
    ecrire("cmyk.jpg", JCS_CMYK);
    ecrire("ycck.jpg", JCS_YCCK);
    return 0;
}
