find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
# Unicode normalisation and character classes behind platform/text.
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(MARIADB REQUIRED IMPORTED_TARGET libmariadb)
pkg_check_modules(ODBC REQUIRED IMPORTED_TARGET odbc)
# Image codecs and PDF libraries behind platform/image and platform/pdf.
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_search_module(PODOFO REQUIRED IMPORTED_TARGET libpodofo09 libpodofo)
pkg_check_modules(POPPLER_CPP REQUIRED IMPORTED_TARGET poppler-cpp)
# The decoders readers use for a PDF's JPEG 2000 and JBIG2 pictures.
pkg_check_modules(OPENJP2 REQUIRED IMPORTED_TARGET libopenjp2)
pkg_check_modules(JBIG2DEC REQUIRED IMPORTED_TARGET jbig2dec)
# qpdf's library decides whether a downloaded PDF is whole.
pkg_check_modules(QPDF REQUIRED IMPORTED_TARGET libqpdf)
# Its headers ask which PointerHolder transition a program is ready for;
# we use std::shared_ptr throughout.
set_property(TARGET PkgConfig::QPDF APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS POINTERHOLDER_TRANSITION=4)
# giflib ships no pkg-config file on every release.
pkg_check_modules(GIF IMPORTED_TARGET libgif)
if(NOT GIF_FOUND)
  find_library(GIF_LIBRARY gif REQUIRED)
  find_path(GIF_INCLUDE_DIR gif_lib.h REQUIRED)
  add_library(PkgConfig::GIF INTERFACE IMPORTED)
  target_link_libraries(PkgConfig::GIF INTERFACE ${GIF_LIBRARY})
  target_include_directories(PkgConfig::GIF INTERFACE ${GIF_INCLUDE_DIR})
endif()
# System font families behind the desktop metrics.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# HTTP client and gzip behind platform/http.
pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
# Whole-buffer Deflate behind the check of a TIFF's Deflate strips.
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
