// Replays saved inputs through a fuzz target without libFuzzer, so that the corpus and the
// crash regressions run as an ordinary test. Arguments: files, or folders read recursively.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<fs::path> entrees;
    for (int i = 1; i < argc; ++i) {
        const fs::path chemin(argv[i]);
        if (fs::is_directory(chemin)) {
            for (const auto& e : fs::recursive_directory_iterator(chemin))
                if (e.is_regular_file())
                    entrees.push_back(e.path());
        } else {
            entrees.push_back(chemin);
        }
    }
    if (entrees.empty()) {
        std::fprintf(stderr, "usage: %s FILE|FOLDER...: no input found\n", argv[0]);
        return 2;
    }
    std::sort(entrees.begin(), entrees.end());
    for (const fs::path& chemin : entrees) {
        std::ifstream f(chemin, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "cannot read %s\n", chemin.c_str());
            return 2;
        }
        const std::vector<std::uint8_t> octets((std::istreambuf_iterator<char>(f)),
                                               std::istreambuf_iterator<char>());
        // A copy of the exact size, so that a read past the end is caught as in libFuzzer.
        std::vector<std::uint8_t> exact(octets);
        exact.shrink_to_fit();
        LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
    }
    std::printf("%zu inputs replayed\n", entrees.size());
    return 0;
}
