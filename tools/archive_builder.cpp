// The archive builder: makes the packed asset archives of a build and their
// manifest from a folder that describes them, scrambling each archive's
// leading bytes with the same routine (and key) the loader descrambles with.
//
//   qx-archive-builder build --in SRC --out OUT [--key KEY] [--store]
//   qx-archive-builder scramble-full --in FILE --out FILE [--key KEY]
//
// build: every folder SRC/<group>/<name>.ab is one archive, named
// "<group>/<name>.ab", written scrambled to OUT/<group>/<name>.ab; the
// manifest archive OUT/ab_local (unscrambled) holds the manifest object with
// each archive's full dependency list, dependencies first. OUT is the archive
// root, the "ab_local" folder of the packaged data. In an archive folder the
// files, in name order, become its entries, named after the file without
// its extension:
//   dependencies.txt   the archive names it depends on directly, one a line
//                      ('#' starts a comment); not an entry
//   *.prefab           an object template (its JSON text form)
//   *.wav              an audio clip (PCM WAV; format and length from its header)
//   *.sheet.json       a sprite sheet: {"width": W, "height": H, "sprites":
//                      [{"name": N, "rect": [x, y, w, h]}]}; the image is
//                      the .png of the same name, when there is one
//   *.atlas.json       a sprite atlas: {"sprites": [...]} as above
//   *.png              an image of its own (size from its header), unless a
//                      sheet uses it
//   *.source.json      a localization source asset: {"key": "text", "lives":
//                      {"type": "int", "value": "3"}}, its values checked
//   anything else      a text asset with the file's bytes
// --store keeps the payloads uncompressed.
//
// scramble-full: scrambles (or descrambles) every byte of a file, as CSV
// files shipped scrambled are.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/ab_define.h"
#include "assets/asset_settings.h"
#include "assets/path_tools.h"
#include "platform/archives/archive_manifest.h"
#include "platform/archives/archive_writer.h"
#include "platform/archives/object_template.h"
#include "platform/mvvm/localization_source_asset.h"

namespace fs = std::filesystem;
using nlohmann::json;
using QXGameFramework::AssetHelper::ABDefine;
using QXGameFramework::AssetHelper::AssetSettings;
using QXGameFramework::AssetHelper::Bytes;
using QXGameFramework::AssetHelper::PathTools;

namespace {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int Usage() {
    std::cerr << "usage:\n"
                 "  qx-archive-builder build --in SRC --out OUT [--key KEY] [--store]\n"
                 "  qx-archive-builder scramble-full --in FILE --out FILE [--key KEY]\n";
    return 2;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Failure("cannot read " + file.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& file, const Bytes& data) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    fs::path temp = file;
    temp += ".temp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()),
                  static_cast<std::streamsize>(data.size()));
        if (!out.flush()) throw Failure("cannot write " + file.string());
    }
    fs::rename(temp, file, ec);
    if (ec) throw Failure("cannot write " + file.string() + ": " + ec.message());
}

bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::uint32_t Le32(const std::string& d, size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 3])) << 24;
}
std::uint32_t Be32(const std::string& d, size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[at + 3]));
}

struct WavInfo {
    int frequency = 0;
    int channels = 0;
    long long samples = 0;
};

// The format and length of a PCM WAV file: its "fmt " and "data" chunks.
WavInfo ReadWav(const std::string& d, const fs::path& file) {
    if (d.size() < 12 || d.compare(0, 4, "RIFF") != 0 || d.compare(8, 4, "WAVE") != 0)
        throw Failure(file.string() + ": not a WAV file");
    WavInfo info;
    int bits = 0;
    bool data = false;
    for (size_t at = 12; at + 8 <= d.size();) {
        std::string id = d.substr(at, 4);
        std::uint64_t size = Le32(d, at + 4);
        size_t body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= d.size()) {
            info.channels = static_cast<unsigned char>(d[body + 2]) |
                            static_cast<unsigned char>(d[body + 3]) << 8;
            info.frequency = static_cast<int>(Le32(d, body + 4));
            bits = static_cast<unsigned char>(d[body + 14]) |
                   static_cast<unsigned char>(d[body + 15]) << 8;
        } else if (id == "data") {
            std::uint64_t bytes = std::min<std::uint64_t>(size, d.size() - body);
            int frame = info.channels * bits / 8;
            if (frame <= 0) throw Failure(file.string() + ": data before its format");
            info.samples = static_cast<long long>(bytes / static_cast<std::uint64_t>(frame));
            data = true;
            break;
        }
        at = body + static_cast<size_t>(size) + (size & 1);
    }
    if (!data || info.frequency <= 0) throw Failure(file.string() + ": no PCM format or data");
    return info;
}

// Width and height from a PNG header.
std::pair<int, int> PngSize(const std::string& d, const fs::path& file) {
    static const std::string kSignature = "\x89PNG\r\n\x1a\n";
    if (d.size() < 24 || d.compare(0, 8, kSignature) != 0 || d.compare(12, 4, "IHDR") != 0)
        throw Failure(file.string() + ": not a PNG file");
    return {static_cast<int>(Be32(d, 16)), static_cast<int>(Be32(d, 20))};
}

std::vector<platform::ArchiveWriter::SpriteSpec> Sprites(const json& doc, const fs::path& file) {
    std::vector<platform::ArchiveWriter::SpriteSpec> out;
    auto list = doc.find("sprites");
    if (list == doc.end()) return out;
    if (!list->is_array()) throw Failure(file.string() + ": \"sprites\" is not a list");
    for (const auto& s : *list) {
        auto rect = s.find("rect");
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || rect == s.end() ||
            !rect->is_array() || rect->size() != 4)
            throw Failure(file.string() + ": a sprite needs a name and a rect [x, y, w, h]");
        for (const auto& v : *rect)
            if (!v.is_number()) throw Failure(file.string() + ": a rect holds numbers");
        out.push_back({s["name"].get<std::string>(),
                       {(*rect)[0].get<float>(), (*rect)[1].get<float>(), (*rect)[2].get<float>(),
                        (*rect)[3].get<float>()}});
    }
    return out;
}

json ReadJson(const fs::path& file) {
    auto doc = json::parse(ReadAll(file), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        throw Failure(file.string() + ": not a JSON object");
    return doc;
}

// The values of a localization source file, refused here when a value would
// not load.
std::vector<platform::mvvm::LocalizationSourceValue> SourceValues(const json& doc,
                                                                  const fs::path& file) {
    try {
        platform::mvvm::LocalizationSource::FromJson(doc, file.string());
    } catch (const std::exception& e) {
        throw Failure(file.string() + ": " + e.what());
    }
    std::vector<platform::mvvm::LocalizationSourceValue> out;
    for (const auto& [key, v] : doc.items()) {
        if (v.is_string())
            out.push_back({key, v.get<std::string>(), {}});
        else
            out.push_back({key, v["value"].get<std::string>(), v["type"].get<std::string>()});
    }
    return out;
}

struct Archive {
    std::string name;  // "<group>/<file>.ab"
    fs::path folder;
    std::vector<std::string> direct;
};

std::vector<std::string> ReadDependencies(const fs::path& file) {
    std::vector<std::string> out;
    std::istringstream in(ReadAll(file));
    for (std::string line; std::getline(in, line);) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        auto last = line.find_last_not_of(" \t\r");
        std::string name = line.substr(first, last - first + 1);
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    }
    return out;
}

// The entries of one archive folder, in file-name order.
platform::ArchiveWriter Entries(const Archive& a) {
    platform::ArchiveWriter w(a.name);
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(a.folder))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::set<std::string> sheetImages;
    for (const auto& f : files) {
        std::string n = f.filename().string();
        if (EndsWith(n, ".sheet.json")) sheetImages.insert(n.substr(0, n.size() - 11) + ".png");
    }
    std::set<std::pair<std::string, std::string>> seen;
    auto claim = [&](const std::string& entry, const std::string& kind, const fs::path& f) {
        if (!seen.insert({entry, kind}).second)
            throw Failure(f.string() + ": a second " + kind + " named " + entry + " in " + a.name);
    };
    for (const auto& f : files) {
        std::string n = f.filename().string();
        if (n == "dependencies.txt" || sheetImages.contains(n)) continue;
        if (EndsWith(n, ".sheet.json")) {
            std::string entry = n.substr(0, n.size() - 11);
            claim(entry, "texture", f);
            auto doc = ReadJson(f);
            fs::path image = f.parent_path() / (entry + ".png");
            std::string data = fs::exists(image) ? ReadAll(image) : std::string();
            w.AddTexture(entry, doc.value("width", 0), doc.value("height", 0), Sprites(doc, f),
                         std::move(data));
        } else if (EndsWith(n, ".atlas.json")) {
            std::string entry = n.substr(0, n.size() - 11);
            claim(entry, "atlas", f);
            w.AddAtlas(entry, Sprites(ReadJson(f), f));
        } else if (EndsWith(n, ".source.json")) {
            std::string entry = n.substr(0, n.size() - 12);
            claim(entry, "localization source", f);
            w.AddLocalizationSource(entry, SourceValues(ReadJson(f), f));
        } else if (f.extension() == ".prefab") {
            std::string entry = f.stem().string();
            claim(entry, "template", f);
            auto tmpl = platform::ObjectTemplate::FromJson(ReadAll(f));
            if (!tmpl) throw Failure(f.string() + ": not an object template");
            w.AddTemplate(entry, tmpl->root());
        } else if (f.extension() == ".wav") {
            std::string entry = f.stem().string();
            claim(entry, "audio", f);
            std::string data = ReadAll(f);
            auto info = ReadWav(data, f);
            w.AddAudio(entry, info.frequency, info.channels, info.samples, std::move(data));
        } else if (f.extension() == ".png") {
            std::string entry = f.stem().string();
            claim(entry, "texture", f);
            std::string data = ReadAll(f);
            auto [width, height] = PngSize(data, f);
            w.AddTexture(entry, width, height, {}, std::move(data));
        } else {
            std::string entry = f.stem().string();
            claim(entry, "text", f);
            w.AddText(entry, ReadAll(f));
        }
    }
    return w;
}

// Every archive's full dependency list, dependencies first, each name once.
std::map<std::string, std::vector<std::string>> FullDependencies(
    const std::map<std::string, Archive>& archives) {
    std::map<std::string, std::vector<std::string>> full;
    std::set<std::string> visiting;
    std::function<const std::vector<std::string>&(const std::string&)> visit =
        [&](const std::string& name) -> const std::vector<std::string>& {
        if (auto it = full.find(name); it != full.end()) return it->second;
        if (!visiting.insert(name).second) throw Failure("dependency cycle through " + name);
        std::vector<std::string> list;
        auto add = [&](const std::string& n) {
            if (n != name && std::find(list.begin(), list.end(), n) == list.end())
                list.push_back(n);
        };
        for (const auto& dep : archives.at(name).direct) {
            if (!archives.contains(dep))
                throw Failure(name + " depends on " + dep + ", which is not in the build");
            for (const auto& d : visit(dep)) add(d);
            add(dep);
        }
        visiting.erase(name);
        return full[name] = std::move(list);
    };
    for (const auto& [name, a] : archives) visit(name);
    return full;
}

int Build(const fs::path& in, const fs::path& out, bool compress) {
    std::map<std::string, Archive> archives;
    for (const auto& group : fs::directory_iterator(in)) {
        if (!group.is_directory()) continue;
        for (const auto& folder : fs::directory_iterator(group.path())) {
            if (!folder.is_directory() || folder.path().extension() != ".ab") continue;
            Archive a;
            a.name = group.path().filename().string() + "/" + folder.path().filename().string();
            a.folder = folder.path();
            fs::path deps = folder.path() / "dependencies.txt";
            if (fs::exists(deps)) a.direct = ReadDependencies(deps);
            archives.emplace(a.name, std::move(a));
        }
    }
    if (archives.empty()) throw Failure("no archive folders (<group>/<name>.ab) in " + in.string());
    auto full = FullDependencies(archives);
    std::vector<platform::ManifestEntry> manifest;
    for (const auto& [name, a] : archives) {
        Bytes bytes = Entries(a).Build(compress);
        PathTools::DecryptAB(bytes);  // the scramble is its own inverse
        WriteAll(out / name, bytes);
        manifest.push_back({name, full[name], a.direct});
        std::cout << name << " " << bytes.size() << " bytes";
        if (!full[name].empty()) {
            std::cout << ", after";
            for (const auto& d : full[name]) std::cout << " " << d;
        }
        std::cout << "\n";
    }
    std::string manifestName = PathTools::GetBuildABName();
    platform::ArchiveWriter w(manifestName);
    w.AddManifest(std::string(ABDefine::ASSETBUNDLE_MANIFEST), manifest);
    WriteAll(out / manifestName, w.Build(compress));
    std::cout << manifestName << ": manifest of " << manifest.size() << " archives\n";
    return 0;
}

int ScrambleFull(const fs::path& in, const fs::path& out) {
    std::string text = ReadAll(in);
    Bytes bytes(text.begin(), text.end());
    PathTools::DecryptFull(bytes);
    WriteAll(out, bytes);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    fs::path in, out;
    std::string key;
    bool compress = true;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--in" && hasValue) {
            in = argv[++i];
        } else if (arg == "--out" && hasValue) {
            out = argv[++i];
        } else if (arg == "--key" && hasValue) {
            key = argv[++i];
        } else if (arg == "--store") {
            compress = false;
        } else {
            return Usage();
        }
    }
    if (in.empty() || out.empty()) return Usage();
    if (!key.empty()) {
        if (!AssetSettings::IsValidKey(key)) {
            std::cerr << "qx-archive-builder: the key must be ASCII letters and digits\n";
            return 2;
        }
        AssetSettings::archiveKey = key;
    }
    try {
        if (command == "build") return Build(in, out, compress);
        if (command == "scramble-full") return ScrambleFull(in, out);
    } catch (const std::exception& e) {
        std::cerr << "qx-archive-builder: " << e.what() << "\n";
        return 1;
    }
    return Usage();
}
