# Copies the shipped configuration file beside the executable unless one is there already,
# pointing its picture at the sample picture when that exists (or, with SAMPLE_FINAL, where it
# will be once installed).
if(EXISTS "${DST}")
    return()
endif()
file(READ "${SRC}" contenu)
if(SAMPLE AND (SAMPLE_FINAL OR EXISTS "${SAMPLE}"))
    string(REPLACE "cFicImage=" "cFicImage=${SAMPLE}" contenu "${contenu}")
endif()
file(WRITE "${DST}" "${contenu}")
