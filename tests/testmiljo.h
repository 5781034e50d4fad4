#pragma once
// Whoever starts a test program (CTest, or someone running it directly with any filter, order
// or environment), its tests never see the real home or temporary folder, and the plug-in
// tests load the bundle of this build.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace tvtest {

class Testmiljo {
public:
    Testmiljo(int argc, char** argv)
    {
        // A death test's child (the "threadsafe" style runs this program again) keeps the
        // folders of its parent, which removes them.
        bool barn = false;
        for (int i = 1; i < argc; ++i)
            barn = barn || std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0;
        if (!barn) {
            // A fresh folder per process, so that tests run side by side share nothing.
            const char* tmp = std::getenv("TMPDIR");
            std::string mall = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tvinne-test-XXXXXX";
            if (::mkdtemp(mall.data()) == nullptr) {
                mall = "/tmp/tvinne-test-XXXXXX";
                if (::mkdtemp(mall.data()) == nullptr) {
                    std::perror("tvinne tests: no temporary folder");
                    std::exit(1);
                }
            }
            rot_ = mall;
            std::filesystem::create_directory(rot_ + "/home");
            std::filesystem::create_directory(rot_ + "/tmp");
            ::setenv("HOME", (rot_ + "/home").c_str(), 1);
            ::setenv("TMPDIR", (rot_ + "/tmp").c_str(), 1);
        }
#ifdef TVINNE_LV2_DIR
        if (!barn)
            ::setenv("LV2_PATH", (TVINNE_LV2_DIR ":" + systemetsBuntar()).c_str(), 1);
#endif
    }
    ~Testmiljo()
    {
        if (!rot_.empty()) {
            std::error_code fel;
            std::filesystem::remove_all(rot_, fel);
        }
    }
    Testmiljo(const Testmiljo&) = delete;
    Testmiljo& operator=(const Testmiljo&) = delete;

private:
#ifdef TVINNE_LV2_DIR
    // Beside this build's bundle the system's LV2 folder, for the specifications (classes and
    // their labels) and with whatever plug-ins the machine has, but without any bundle that
    // names TVINNE: an installed copy of the same version would have its data merged into this
    // one's, a newer one would replace it, and presets of its own would join the programs.
    // The user's ~/.lv2 is never looked at.
    std::string systemetsBuntar() const
    {
        const std::string mapp = rot_ + "/lv2";
        std::error_code fel;
        std::filesystem::create_directory(mapp, fel);
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/lv2", fel)) {
            std::ifstream in(e.path() / "manifest.ttl", std::ios::binary);
            const std::string manifest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (manifest.find(TVINNE_URI) == std::string::npos)
                std::filesystem::create_directory_symlink(e.path(), mapp + "/" + e.path().filename().string(), fel);
        }
        return mapp;
    }
#endif

    std::string rot_;
};

} // namespace tvtest
