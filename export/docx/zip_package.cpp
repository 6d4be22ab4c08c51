#include "export/docx/zip_package.h"

#include <zip.h>

#include <filesystem>
#include <system_error>

#include "core/io/native_path.h"

namespace quild::docx {

namespace {

// The reason as the system words it ("No such file or directory (os error 2)") when the failure
// came from the system, else libzip's own description.
Error describe(zip_error_t* error) {
    if (zip_error_system_type(error) == ZIP_ET_SYS) {
        const int code = zip_error_code_system(error);
        return Error::io(std::error_code(code, std::generic_category()).message() + " (os error " +
                         std::to_string(code) + ")");
    }
    return Error{zip_error_strerror(error)};
}

// Deflate level for XML parts: level 1 already shrinks the repetitive markup more than tenfold,
// and the higher levels cost several times the time for a few percent.
constexpr zip_uint32_t kDeflateLevel = 1;

}  // namespace

Result<PackageWritten> writePackage(const std::vector<PackagePart>& parts, const std::string& path) {
    // The archive is written through a source this program names itself: on Windows by its wide
    // path, since libzip would read a narrow one in the ANSI code page and lose Japanese folder
    // names. The source writes to a temporary file beside `path` and renames it over `path` when
    // the archive is closed; ZIP_TRUNCATE makes it ignore whatever the old file holds.
    zip_error_t error;
    zip_error_init(&error);
    const std::filesystem::path target = pathFromUtf8(path);
#if defined(_WIN32)
    zip_source_t* file = zip_source_win32w_create(target.c_str(), 0, -1, &error);
#else
    zip_source_t* file = zip_source_file_create(target.c_str(), 0, -1, &error);
#endif
    zip_t* archive = file ? zip_open_from_source(file, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
    if (!archive) {
        if (file) zip_source_free(file);
        Error e = describe(&error);
        zip_error_fini(&error);
        return e;
    }
    zip_error_fini(&error);
    auto fail = [&]() {
        Error e = describe(zip_get_error(archive));
        zip_discard(archive);
        return e;
    };

    // The fragment lists must stay put until zip_close has read them.
    std::vector<std::vector<zip_buffer_fragment_t>> fragments(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const PackagePart& part = parts[i];
        for (const std::string& piece : part.pieces)
            if (!piece.empty())
                fragments[i].push_back(
                    {reinterpret_cast<zip_uint8_t*>(const_cast<char*>(piece.data())), piece.size()});
        zip_source_t* source =
            zip_source_buffer_fragment(archive, fragments[i].data(), fragments[i].size(), 0);
        if (!source) return fail();
        const zip_int64_t index = zip_file_add(archive, part.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return fail();
        }
        const auto at = static_cast<zip_uint64_t>(index);
        const int set = part.compress ? zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, kDeflateLevel)
                                      : zip_set_file_compression(archive, at, ZIP_CM_STORE, 0);
        if (set != 0) return fail();
    }
    if (zip_close(archive) != 0) return fail();
    return PackageWritten{};
}

}  // namespace quild::docx
