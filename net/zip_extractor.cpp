/*
 * Unpacks a zip archive with libzip in two passes over one open handle. The first pass turns each
 * accepted entry into an Entry record with its index, target path, kind and declared size, and
 * throws at the first one it refuses. The second creates the folders and copies the data of those
 * records block by block. Failures go through Fail, and the unique_ptr handles close the entry and
 * then the archive while the exception unwinds.
 */
#include "net/zip_extractor.h"

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace QXGameFramework::Download {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBlock = 262144;

struct ArchiveCloser {
    // zip_discard closes the archive without trying to write changes back and has no result to
    // check, which suits a deleter.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

// When zip_open fails there is no archive to ask for a message, only a code, so a temporary
// zip_error_t turns it into text. The text is copied before zip_error_fini releases the memory it
// may lie in.
std::string OpenErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

[[noreturn]] void Fail(const fs::path& archive, const std::string& reason) {
    throw std::runtime_error("cannot extract " + archive.string() + ": " + reason);
}

// The entry's path below the folder, or empty when the name would leave it.
fs::path SafeRelativePath(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return {};
    if (name.size() >= 2 && name[1] == ':') return {};  // "C:..." drive prefix
    fs::path relative;
    std::size_t start = 0;
    // Cuts the name at either kind of slash and joins the parts again. "ui//./a.png" has the parts
    // "ui", "", "." and "a.png" and becomes ui/a.png, while "ui\..\a.png" is refused at its second
    // part.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part == "..") return {};
        if (!part.empty() && part != ".") relative /= std::string(part);
        start = end + 1;
    }
    return relative;
}

bool IsSymbolicLink(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
        return false;
    }
    // The upper 16 bits of the attributes hold a Unix mode only for entries made on Unix, so they
    // are not read as one for other systems.
    if (system != ZIP_OPSYS_UNIX) return false;
    return S_ISLNK(static_cast<mode_t>(attributes >> 16));
}

struct Entry {
    zip_uint64_t index = 0;
    fs::path target;
    bool directory = false;
    zip_uint64_t size = 0;  // the size the entry declares
};

}  // namespace

void ZipExtractor::Extract(const fs::path& archive, const fs::path& folder, const Limits& limits) {
    int code = 0;
    ArchivePtr zip(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!zip) Fail(archive, OpenErrorText(code));

    // Check every entry first, so a hostile archive writes nothing at all.
    zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count < 0) Fail(archive, zip_strerror(zip.get()));
    if (static_cast<std::uint64_t>(count) > limits.maxEntries) {
        Fail(archive, std::to_string(count) + " entries, more than the limit of " +
                          std::to_string(limits.maxEntries));
    }
    std::uint64_t declared = 0;
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        const char* raw = zip_get_name(zip.get(), i, ZIP_FL_ENC_RAW);
        if (raw == nullptr) Fail(archive, zip_strerror(zip.get()));
        std::string_view name(raw);
        fs::path relative = SafeRelativePath(name);
        if (relative.empty()) {
            // A name made only of "." parts ("./") names the folder itself.
            if (!name.empty() && name.front() != '/' && name.front() != '\\' &&
                name.find_first_not_of("./\\") == std::string_view::npos &&
                name.find("..") == std::string_view::npos) {
                // Nothing has to be recorded for such an entry, since the folder itself is created
                // before the records are worked through.
                continue;
            }
            Fail(archive, "entry \"" + std::string(name) + "\" leaves the unzip folder");
        }
        if (IsSymbolicLink(zip.get(), i)) {
            Fail(archive, "entry \"" + std::string(name) + "\" is a symbolic link");
        }
        // back() needs a name that is not empty; an empty one gave an empty path and has already
        // failed above.
        bool directory = name.back() == '/' || name.back() == '\\';
        zip_uint64_t size = 0;
        if (!directory) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(zip.get(), i, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
                Fail(archive, "entry \"" + std::string(name) + "\" has no size");
            }
            size = stat.size;
            // With a limit of 100 and 70 declared so far, an entry of 40 fails because 110 is over
            // it. The size is also tested alone, as an enormous one could wrap the 64-bit sum
            // round to a small number.
            if (size > limits.maxBytes || declared + size > limits.maxBytes) {
                Fail(archive, "the entries expand to more than the limit of " +
                                  std::to_string(limits.maxBytes) + " bytes");
            }
            declared += size;
        }
        entries.push_back({i, folder / relative, directory, size});
    }

    fs::create_directories(folder);
    std::vector<char> block(kBlock);
    for (const auto& entry : entries) {
        if (entry.directory) {
            fs::create_directories(entry.target);
            continue;
        }
        // An archive may list a file before its folder, or not list the folder at all, so the
        // parent is created for each file.
        fs::create_directories(entry.target.parent_path());
        EntryPtr file(zip_fopen_index(zip.get(), entry.index, 0));
        if (!file) Fail(archive, zip_strerror(zip.get()));
        std::ofstream out(entry.target, std::ios::binary | std::ios::trunc);
        if (!out) Fail(archive, "cannot write " + entry.target.string());
        zip_uint64_t written = 0;
        while (true) {
            zip_int64_t n = zip_fread(file.get(), block.data(), block.size());
            // libzip compares the CRC when it reaches the end of the data, so a damaged entry can
            // fail here after some blocks have been written.
            if (n < 0) Fail(archive, zip_file_strerror(file.get()));
            if (n == 0) break;
            written += static_cast<zip_uint64_t>(n);
            // The limit on the total rests on declared sizes, so the real data is counted against
            // them. The test stands before the write, which keeps the file from growing past
            // entry.size.
            if (written > entry.size) {
                Fail(archive, "entry " + entry.target.filename().string() +
                                  " holds more than the size it declares");
            }
            out.write(block.data(), static_cast<std::streamsize>(n));
            if (!out) Fail(archive, "cannot write " + entry.target.string());
        }
        // Buffered bytes may reach the disk only on close, so a full disk can show up here;
        // leaving it to the destructor would lose the error.
        out.close();
        if (!out) Fail(archive, "cannot write " + entry.target.string());
    }
}

}  // namespace QXGameFramework::Download
