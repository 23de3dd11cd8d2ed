// The module packer: prepares game-module files the way the bootstrap expects
// them.
//
//   qx-module-packer pack --in libGameMain.so --out GameMain_25.dll.bytes [--key KEY]
//       scrambles a module image with the module key and prints the SHA-512
//       of the scrambled file (the digest the configuration and the records use).
//   qx-module-packer zip --in libGameMain.so --entry GameMain_25.dll.bytes --out GameMain.zip
//                        --key-row GameMain_25 --url URL [--percent 100] [--nextuse 1] [--country
//                        ALL]
//       scrambles the image, stores it as the archive's one entry, and prints
//       the configuration row "key,Url,SHA,Percent,NextUse,Country".
//   qx-module-packer metadata --out DIR [ASSEMBLY...]
//       writes a supplementary-metadata image DIR/<assembly>.bytes for each
//       assembly (by default the seven the bootstrap loads).

#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "hotupdate/hot_update_info.h"
#include "hotupdate/hot_update_manager.h"
#include "platform/modules/metadata_loader.h"

using TOLVANE::HotUpdate::Bytes;
using TOLVANE::HotUpdate::HotUpdateInfo;
using TOLVANE::HotUpdate::HotUpdateManager;

namespace {

int Usage() {
    std::cerr
        << "usage:\n"
           "  qx-module-packer pack --in IMAGE --out FILE [--key KEY]\n"
           "  qx-module-packer zip --in IMAGE --entry NAME --out ZIP --key-row KEY --url URL\n"
           "                       [--percent N] [--nextuse N] [--country CODES] [--key KEY]\n"
           "  qx-module-packer metadata --out DIR [ASSEMBLY...]\n";
    return 2;
}

bool ReadAll(const std::filesystem::path& file, Bytes& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteAll(const std::filesystem::path& file, const Bytes& data) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out.flush());
}

struct Args {
    std::string in, out, key, entry, row, url, percent = "100", nextuse = "1", country = "ALL";
    std::vector<std::string> rest;
};

bool Parse(int argc, char** argv, Args& a) {
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--in") {
            if (!value(a.in)) return false;
        } else if (arg == "--out") {
            if (!value(a.out)) return false;
        } else if (arg == "--key") {
            if (!value(a.key)) return false;
        } else if (arg == "--entry") {
            if (!value(a.entry)) return false;
        } else if (arg == "--key-row") {
            if (!value(a.row)) return false;
        } else if (arg == "--url") {
            if (!value(a.url)) return false;
        } else if (arg == "--percent") {
            if (!value(a.percent)) return false;
        } else if (arg == "--nextuse") {
            if (!value(a.nextuse)) return false;
        } else if (arg == "--country") {
            if (!value(a.country)) return false;
        } else if (arg.rfind("--", 0) == 0) {
            return false;
        } else {
            a.rest.push_back(arg);
        }
    }
    return true;
}

// Reads and scrambles the input image; false (with a message) on failure.
bool ScrambledImage(const Args& a, Bytes& out) {
    if (!a.key.empty()) {
        if (!HotUpdateInfo::IsValidModuleKey(a.key)) {
            std::cerr << "qx-module-packer: the key must be 16 ASCII characters\n";
            return 2;
        }
        HotUpdateInfo::moduleKey = a.key;
    }
    auto image = std::make_shared<Bytes>();
    if (!ReadAll(a.in, *image)) {
        std::cerr << "qx-module-packer: cannot read " << a.in << "\n";
        return false;
    }
    HotUpdateManager::Encrypt(image, false);
    out = std::move(*image);
    return true;
}

int Pack(const Args& a) {
    if (a.in.empty() || a.out.empty()) return Usage();
    Bytes image;
    if (!ScrambledImage(a, image)) return 2;
    if (!WriteAll(a.out, image)) {
        std::cerr << "qx-module-packer: cannot write " << a.out << "\n";
        return 1;
    }
    std::cout << HotUpdateManager::GetSHA(image) << "\n";
    return 0;
}

int Zip(const Args& a) {
    if (a.in.empty() || a.out.empty() || a.entry.empty() || a.row.empty() || a.url.empty())
        return Usage();
    Bytes image;
    if (!ScrambledImage(a, image)) return 2;
    std::error_code ec;
    std::filesystem::path out(a.out);
    if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path(), ec);
    int error = 0;
    zip_t* archive = zip_open(a.out.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        std::cerr << "qx-module-packer: cannot create " << a.out << "\n";
        return 1;
    }
    zip_source_t* source = zip_source_buffer(archive, image.data(), image.size(), 0);
    if (!source || zip_file_add(archive, a.entry.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
        if (source) zip_source_free(source);
        zip_discard(archive);
        std::cerr << "qx-module-packer: cannot add " << a.entry << "\n";
        return 1;
    }
    if (zip_close(archive) < 0) {
        std::cerr << "qx-module-packer: cannot write " << a.out << ": " << zip_strerror(archive)
                  << "\n";
        zip_discard(archive);
        return 1;
    }
    std::cout << a.row << "," << a.url << "," << HotUpdateManager::GetSHA(image) << "," << a.percent
              << "," << a.nextuse << "," << a.country << "\n";
    return 0;
}

int Metadata(const Args& a) {
    if (a.out.empty()) return Usage();
    auto names = a.rest.empty() ? HotUpdateInfo::aotMetadataAssemblies : a.rest;
    for (auto& name : names) {
        auto image = platform::MetadataLoader::MakeMetadataImage(name);
        if (!WriteAll(std::filesystem::path(a.out) / (name + ".bytes"),
                      Bytes(image.begin(), image.end()))) {
            std::cerr << "qx-module-packer: cannot write metadata for " << name << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    Args a;
    if (!Parse(argc, argv, a)) return Usage();
    std::string command = argv[1];
    if (command == "pack") return Pack(a);
    if (command == "zip") return Zip(a);
    if (command == "metadata") return Metadata(a);
    return Usage();
}
