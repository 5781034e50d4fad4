// Real-time ratios of the whole plug-in through lilv: the built bundle instantiated in the
// headless host at 48 kHz, blocks of 256 frames with the host's position in every block, the
// default patch and a busy one. A program to read, not a timed test.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/host/lv2host.h"

namespace {

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;

// A memory of twelve steps in the saved-state text: the length, then ten values a step.
std::string minne(float a0, float da, float b0, float db, float c0, float dc, int ratchet)
{
    std::string s = "12";
    char buf[160];
    for (int i = 0; i < 12; ++i) {
        std::snprintf(buf, sizeof buf, ",%f,%f,%f,0.1,0.5,1,90,%d,1,0", a0 + da * float(i), b0 + db * float(i),
                      c0 + dc * float(i), 1 + (i + ratchet) % 4);
        s += buf;
    }
    return s;
}

// Everything at once: six modules on both LFOs, a morph between two memories, ratchets, a
// four-note chord with microtuning, creep, gears on rows B and C, 14-bit and NRPN controllers
// with an extra controller, drum and pulse notes, SPEED at "1/32".
void busy(tvhost::Host& h)
{
    std::vector<uint8_t> chunk = h.stateChunk();
    std::string xml(chunk.begin() + 8, chunk.end());
    const std::pair<const char*, std::string> minnen[] = {
        {"memory0", minne(0.3f, 0.04f, 0.8f, -0.05f, 0.4f, 0.03f, 0)},
        {"memory1", minne(0.7f, -0.03f, 0.2f, 0.06f, 0.9f, -0.04f, 1)},
    };
    for (const auto& [namn, varde] : minnen)
        xml = std::regex_replace(xml, std::regex(std::string(namn) + "=\"[^\"]*\""),
                                 std::string(namn) + "=\"" + varde + "\"");
    std::string ny = "VC2!";
    for (int i = 0; i < 4; ++i)
        ny += char(uint8_t(xml.size() >> (8 * i)));
    ny += xml;
    h.restoreChunk(std::vector<uint8_t>(ny.begin(), ny.end()));

    for (int i = 0; i < 12; ++i) {
        const std::string n = std::to_string(i + 1);
        h.set("a" + n, 0.2f + 0.05f * float(i));
        h.set("b" + n, 0.9f - 0.06f * float(i));
        h.set("c" + n, 0.3f + 0.04f * float(i));
        h.set("tid" + n, 0.3f + 0.035f * float(i));
    }
    const std::pair<const char*, float> panel[] = {
        {"speed", 1.0f}, {"kryp", 1.0f}, {"kall", 1.0f}, {"vaxelB", 7.0f}, {"vaxelC", 8.0f}, {"langdC", 5.0f},
        {"portA", 0.2f}, {"portB", 0.3f}, {"duty", 0.6f}, {"tidPa", 1.0f}, {"destB", 2.0f}, {"destC", 2.0f},
        {"destAB", 1.0f}, {"t1", 1.0f}, {"t5", 1.0f}, {"t9", 1.0f}, {"t11", 1.0f}, {"multi", 1.0f},
    };
    for (const auto& [id, v] : panel)
        h.set(id, v);
    const int moduler[6][5] = {
        {7, 0, 13, 3, -40}, {1, 5, 14, 1, 30}, {6, 10, 3, 2, -30},
        {5, 3, 8, 7, 60},   {10, 2, 12, 4, 20}, {4, 8, 11, 5, 15},
    };
    for (int m = 0; m < 6; ++m)
        for (int k = 0; k < 5; ++k)
            h.set("tv2_" + std::to_string(148 + 5 * m + k), float(moduler[m][k]));
    const int djup[][2] = {
        {15, 4321}, {5, 30},  {13, 10}, {14, 4},  {6, 10},  {8, 40},  {9, 20},    {11, 10},  {12, 30},
        {16, 2},    {18, 5},  {20, 1},  {21, 9},  {22, 13}, {26, 1},  {27, 2},    {28, 50},  {31, 20},
        {2, 1},     {10, 30}, {120, 3}, {127, 1}, {123, 11}, {128, 2}, {132, 300}, {107, 20}, {111, -35},
    };
    for (const auto& kv : djup)
        h.set("tv2_" + std::to_string(kv[0]), float(kv[1]));
}

struct Resultat {
    double sekunder;   // of audio
    double vagg;       // wall-clock seconds
    size_t handelser;  // MIDI events sent
};

Resultat spela(tvhost::Host& h, double sekunder)
{
    const double perFrame = 120.0 / (60.0 * kRate);
    const auto block = uint64_t(sekunder * kRate / kBlock);
    size_t handelser = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t b = 0; b < block; ++b) {
        tvhost::Position p;
        p.frame = int64_t(b * kBlock);
        p.speed = 1.0f;
        p.beat = double(b * kBlock) * perFrame;
        p.bar = int64_t(*p.beat / 4.0);
        p.beatUnit = 4;
        p.beatsPerBar = 4.0f;
        p.bpm = 120.0f;
        h.position(p);
        handelser += h.runRaw(kBlock);
    }
    const double vagg = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {double(block * kBlock) / kRate, vagg, handelser};
}

int kor(const char* namn, const std::function<void(tvhost::Host&)>& patch, const std::string& uri, double sek)
{
    tvhost::Host h(uri, kRate, kBlock);
    if (!h.ok()) {
        std::fprintf(stderr, "bench_plugin: %s\n", h.error().c_str());
        return 1;
    }
    if (patch)
        patch(h);
    spela(h, 2.0); // warm up: first blocks, caches, the bank
    double basta = 1e300;
    Resultat r{};
    for (int i = 0; i < 5; ++i) {
        r = spela(h, sek);
        basta = std::min(basta, r.vagg);
    }
    std::printf("%-8s %7.1f s of audio in %8.2f ms: %8.0fx real time (%zu MIDI events, block %u, %.0f Hz)\n", namn,
                r.sekunder, basta * 1e3, r.sekunder / basta, r.handelser, kBlock, kRate);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The bundle of this build unless LV2_PATH says otherwise.
    if (std::getenv("LV2_PATH") == nullptr)
        setenv("LV2_PATH", TVINNE_LV2_DIR ":/usr/lib/lv2", 1);
    // bench_plugin [default|busy|all] [seconds of audio] [plug-in URI]
    const std::string vilka = argc > 1 ? argv[1] : "all";
    const double sek = argc > 2 ? std::atof(argv[2]) : 60.0;
    const std::string uri = argc > 3 ? argv[3] : TVINNE_URI;
    int fel = 0;
    if (vilka == "all" || vilka == "default")
        fel |= kor("default", nullptr, uri, sek);
    if (vilka == "all" || vilka == "busy")
        fel |= kor("busy", busy, uri, sek);
    return fel;
}
