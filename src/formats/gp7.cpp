// Guitar Pro 7 and 8 files: a zip (read from memory with libzip) holding
// Content/score.gpif.
#include "formats/gpscore.h"

#include <zip.h>

#include <cstring>
#include <memory>

namespace {

struct ZipCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct FileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

bool unzip_gpif(const unsigned char *data, size_t n, std::string &gpif, std::string &error) {
    if (n > GP_FILE_LIMIT) {
        error = "larger than any Guitar Pro file could be";
        return false;
    }
    if (n < 4 || memcmp(data, "PK\3\4", 4) != 0) {
        error = "not a Guitar Pro 7 or 8 file (no zip)";
        return false;
    }
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t *src = zip_source_buffer_create(data, n, 0, &zerr);
    if (!src) {
        zip_error_fini(&zerr);
        error = "cannot be read as a zip";
        return false;
    }
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open_from_source(src, ZIP_RDONLY, &zerr));
    zip_error_fini(&zerr);
    if (!zip) {
        zip_source_free(src);
        error = "a damaged zip";
        return false;
    }
    zip_int64_t at = zip_name_locate(zip.get(), "Content/score.gpif", 0);
    if (at < 0) {
        error = "not a Guitar Pro 7 or 8 file (no Content/score.gpif)";
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip.get(), (zip_uint64_t)at, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        error = "a damaged zip";
        return false;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        error = "the score is encrypted";
        return false;
    }
    if (st.size > GPIF_LIMIT) {
        error = "its score unpacks to more than any Guitar Pro file holds";
        return false;
    }
    std::unique_ptr<zip_file_t, FileCloser> f(zip_fopen_index(zip.get(), (zip_uint64_t)at, 0));
    if (!f) {
        error = "the score in the zip cannot be unpacked";
        return false;
    }
    // One byte more than it says it holds: a zip that lies about the size is
    // refused rather than read past its word.
    gpif.assign((size_t)st.size + 1, '\0');
    size_t got = 0;
    while (got < gpif.size()) {
        zip_int64_t k = zip_fread(f.get(), gpif.data() + got, gpif.size() - got);
        if (k < 0) {
            error = "the score in the zip is damaged";
            return false;
        }
        if (k == 0) break;
        got += (size_t)k;
    }
    if (got != st.size) {
        error = "the score in the zip is damaged";
        return false;
    }
    gpif.resize(got);
    return true;
}

} // namespace

ScoreRead read_gp7(const unsigned char *data, size_t n) {
    std::string gpif, error;
    if (!unzip_gpif(data, n, gpif, error)) {
        ScoreRead r;
        r.error = error;
        return r;
    }
    // Guitar Pro 8 writes the same document; its version says which.
    return read_gpif(gpif.data(), gpif.size(), "Guitar Pro 7");
}
