// Enciphers a CSV table the way the resource update deciphers it (AES-CBC
// with PKCS#7 padding under the system's key and IV, no header), or
// deciphers one back. Prints the MD5 of what it wrote when asked, for the
// Md5 column of the table that lists it.
//
//   qx-csv-encipher --in TABLE.csv --out TABLE.enc [--decipher] [--md5]
//                   [--key KEY --iv IV]

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "core/aes_helper.h"
#include "net/md5_stream.h"

namespace {

using QXGameFramework::Core::AesHelper;
using QXGameFramework::Core::AesSettings;

int Usage() {
    std::cerr << "usage: qx-csv-encipher --in FILE --out FILE [--decipher] [--md5] "
                 "[--key KEY --iv IV]\n"
                 "  the key and IV default to the system's built-in AES settings\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string in, out;
    bool decipher = false, md5 = false;
    AesSettings settings = AesHelper::Settings();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--decipher") {
            decipher = true;
        } else if (arg == "--md5") {
            md5 = true;
        } else if ((arg == "--in" || arg == "--out" || arg == "--key" || arg == "--iv") &&
                   (v = value())) {
            if (arg == "--in") in = v;
            if (arg == "--out") out = v;
            if (arg == "--key") settings.key = v;
            if (arg == "--iv") settings.iv = v;
        } else {
            return Usage();
        }
    }
    if (in.empty() || out.empty()) return Usage();
    try {
        AesHelper::SetSettings(settings);
    } catch (const std::exception& e) {
        std::cerr << "qx-csv-encipher: " << e.what() << "\n";
        return 2;
    }
    std::ifstream input(in, std::ios::binary);
    if (!input) {
        std::cerr << "qx-csv-encipher: cannot read " << in << "\n";
        return 1;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(input)),
                                          std::istreambuf_iterator<char>());
    auto result = decipher ? AesHelper::Decrypt(bytes) : AesHelper::Encrypt(bytes);
    if (!result) {
        std::cerr << "qx-csv-encipher: " << (decipher ? "cannot decipher " : "cannot encipher ")
                  << in << "\n";
        return 1;
    }
    std::ofstream output(out, std::ios::binary | std::ios::trunc);
    output.write(reinterpret_cast<const char*>(result->data()),
                 static_cast<std::streamsize>(result->size()));
    if (!output.flush()) {
        std::cerr << "qx-csv-encipher: cannot write " << out << "\n";
        return 1;
    }
    output.close();
    if (md5) std::cout << QXGameFramework::Download::Md5Stream::OfFile(out) << "\n";
    return 0;
}
