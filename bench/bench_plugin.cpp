// Real-time ratios of the whole plug-in through lilv, beside the framework's floor: the built
// TVINNE bundle and a plug-in of the same framework with the same 320 parameters and an empty
// block, both instantiated in the headless host at 48 kHz, the host's position in every block,
// at blocks of 64 and 256 frames, the default patch and a busy one (the floor gets the same
// parameter settings), and the default patch standing: with the host's transport stopped (the
// floor stopped too), and with the host playing while the motor stopped itself at its
// START/STOP IN cable. The two run in turns in one process, so the ratio holds on any machine.
// A program to read, not a timed test.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/host/lv2host.h"

namespace {

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock[] = {64, 256};
// The two play in turns, a second of audio each, and the fastest second of each counts: on a
// busy machine a short run is as likely to be disturbed for one as for the other.
constexpr double kBit = 1.0;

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

// The default patch whose third step is patched to START/STOP IN: with the host playing, the
// motor stops itself there within the warm-up and stays stopped.
void halted(tvhost::Host& h) { h.set("k3", 2.0f); }

struct Resultat {
    double sekunder;   // of audio
    double vagg;       // wall-clock seconds
    size_t handelser;  // MIDI events sent
};

// Plays on from the host's frame, so the transport runs on without a jump between the runs;
// a stopped host stays at its frame and says so in every block.
Resultat spela(tvhost::Host& h, uint32_t block, double sekunder, uint64_t& frame, bool spelar = true)
{
    const double perFrame = 120.0 / (60.0 * kRate);
    const auto antal = uint64_t(sekunder * kRate / block);
    size_t handelser = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t b = 0; b < antal; ++b, frame += spelar ? block : 0) {
        tvhost::Position p;
        p.frame = int64_t(frame);
        p.speed = spelar ? 1.0f : 0.0f;
        p.beat = double(frame) * perFrame;
        p.bar = int64_t(*p.beat / 4.0);
        p.beatUnit = 4;
        p.beatsPerBar = 4.0f;
        p.bpm = 120.0f;
        h.position(p);
        handelser += h.runRaw(block);
    }
    const double vagg = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {double(antal * block) / kRate, vagg, handelser};
}

// One patch at one block size: the plug-in and the floor in turns. Alone,
// only the plug-in plays (for a profiler).
int kor(const char* namn, const std::function<void(tvhost::Host&)>& patch, const std::string& uri,
        uint32_t block, double sek, bool ensam, bool spelar = true)
{
    tvhost::Host tv(uri, kRate, block);
    std::unique_ptr<tvhost::Host> golv;
    if (!ensam)
        golv = std::make_unique<tvhost::Host>(TVINNE_GOLV_URI, kRate, block);
    for (const tvhost::Host* h : {&tv, golv.get()})
        if (h != nullptr && !h->ok()) {
            std::fprintf(stderr, "bench_plugin: %s: %s\n", h->uri().c_str(), h->error().c_str());
            return 1;
        }
    if (patch) {
        patch(tv);
        if (golv)
            patch(*golv);
    }
    // Warm up: first blocks, caches, the bank.
    uint64_t tvFrame = 0, golvFrame = 0;
    spela(tv, block, 2.0, tvFrame, spelar);
    if (golv)
        spela(*golv, block, 2.0, golvFrame, spelar);
    // The factors are the fastest second of each; the ratio is the median over the seconds
    // played side by side, which a machine slowing down for a while moves least.
    double bastaTv = 1e300, bastaGolv = 1e300, ljud = 0.0;
    size_t handelser = 0;
    std::vector<double> kvot;
    for (int i = 0; i < int(sek / kBit); ++i) {
        const Resultat r = spela(tv, block, kBit, tvFrame, spelar);
        bastaTv = std::min(bastaTv, r.vagg / r.sekunder);
        handelser += r.handelser;
        ljud += r.sekunder;
        if (golv) {
            const Resultat g = spela(*golv, block, kBit, golvFrame, spelar);
            bastaGolv = std::min(bastaGolv, g.vagg / g.sekunder);
            kvot.push_back((g.vagg / g.sekunder) / (r.vagg / r.sekunder));
        }
    }
    const double tvX = 1.0 / bastaTv, golvX = 1.0 / bastaGolv, perSek = double(handelser) / ljud;
    if (golv) {
        std::nth_element(kvot.begin(), kvot.begin() + kvot.size() / 2, kvot.end());
        std::printf("%-8s %5u %10.0fx %10.0fx %7.3f %10.0f\n", namn, block, tvX, golvX, kvot[kvot.size() / 2], perSek);
    } else {
        std::printf("%-8s %5u %10.0fx %11s %7s %10.0f\n", namn, block, tvX, "-", "-", perSek);
    }
    std::fflush(stdout);
    return 0;
}

// The worst case: every output, a chord, ratchets and trigger notes, free-running at the top
// rate in blocks of 4096 frames, so that every block reaches the flood guard. Prints the
// slowest block and the median, beside the block's length in real time.
int flod(const std::string& uri, double sek)
{
    constexpr uint32_t kFlodBlock = 4096;
    tvhost::Host h(uri, kRate, kFlodBlock);
    if (!h.ok()) {
        std::fprintf(stderr, "bench_plugin: %s: %s\n", h.uri().c_str(), h.error().c_str());
        return 1;
    }
    const std::pair<const char*, float> satt[] = {
        {"destB", 1.0f}, {"destC", 2.0f}, {"destAB", 3.0f}, {"tv2_127", 2.0f}, {"tv2_122", 20.0f},
        {"tv2_18", 4.0f}, {"tv2_20", 1.0f}, {"multi", 1.0f}, {"synk", 0.0f}, {"speed", 1.0f}, {"x2", 5.0f},
    };
    for (const auto& [id, v] : satt)
        h.set(id, v);
    for (int n = 1; n <= 12; ++n) {
        h.set("t" + std::to_string(n), 1.0f);
        h.set("tv2_" + std::to_string(45 + n), float(1 + n % 4));
    }
    uint64_t frame = 0;
    spela(h, kFlodBlock, 1.0, frame);
    std::vector<double> tider;
    size_t handelser = 0;
    for (uint64_t b = 0; b < uint64_t(sek * kRate / kFlodBlock); ++b, frame += kFlodBlock) {
        const auto start = std::chrono::steady_clock::now();
        handelser += h.runRaw(kFlodBlock);
        tider.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    if (tider.empty())
        return 0;
    const double varst = *std::max_element(tider.begin(), tider.end());
    std::nth_element(tider.begin(), tider.begin() + tider.size() / 2, tider.end());
    std::printf("flood    %5u  slowest %.0f us, median %.0f us of %.0f us; %.0f MIDI events a block\n", kFlodBlock, varst,
                tider[tider.size() / 2], 1e6 * kFlodBlock / kRate, double(handelser) / double(tider.size()));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // bench_plugin [default|busy|stopped|halted|flood|all] [seconds of audio] [block frames|all] [--alone] [--uri URI]
    std::vector<std::string> pos;
    std::string uri = TVINNE_URI;
    bool ensam = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--alone")
            ensam = true;
        else if (a == "--uri" && i + 1 < argc)
            uri = argv[++i];
        else
            pos.push_back(a);
    }
    const std::string vilka = pos.size() > 0 ? pos[0] : "all";
    const double sek = pos.size() > 1 ? std::atof(pos[1].c_str()) : 100.0;
    std::vector<uint32_t> block(std::begin(kBlock), std::end(kBlock));
    if (pos.size() > 2 && pos[2] != "all")
        block = {uint32_t(std::strtoul(pos[2].c_str(), nullptr, 10))};
    if (!(sek >= kBit) || block[0] < 1 || block[0] > 8192 || (vilka != "all" && vilka != "default" && vilka != "busy" && vilka != "stopped" && vilka != "halted"
            && vilka != "flood")) {
        std::fprintf(stderr, "usage: %s [default|busy|stopped|halted|flood|all] [seconds of audio] [block frames|all] [--alone] "
                             "[--uri URI]\n", argv[0]);
        return 2;
    }

    // The bundle of this build unless LV2_PATH says otherwise; the floor's own folder always,
    // outside the one the plug-in tests load.
    const char* path = std::getenv("LV2_PATH");
    const std::string lv2 = std::string(path != nullptr ? path : TVINNE_LV2_DIR ":/usr/lib/lv2") + ":" TVINNE_GOLV_DIR;
    setenv("LV2_PATH", lv2.c_str(), 1);

    std::printf("%s beside the framework's floor at %.0f Hz: real-time factors of the fastest %g s of %g in turns, "
                "their median ratio\n",
                uri.c_str(), kRate, kBit, sek);
    std::printf("%-8s %5s %11s %11s %7s %10s\n", "patch", "block", "plug-in", "floor", "ratio", "MIDI/s");
    int fel = 0;
    for (const uint32_t b : block) {
        if (vilka == "flood")
            break;
        if (vilka == "all" || vilka == "default")
            fel |= kor("default", nullptr, uri, b, sek, ensam);
        if (vilka == "all" || vilka == "busy")
            fel |= kor("busy", busy, uri, b, sek, ensam);
        if (vilka == "all" || vilka == "stopped")
            fel |= kor("stopped", nullptr, uri, b, sek, ensam, false);
        if (vilka == "all" || vilka == "halted")
            fel |= kor("halted", halted, uri, b, sek, ensam);
    }
    if (vilka == "all" || vilka == "flood")
        fel |= flod(uri, sek);
    return fel;
}
