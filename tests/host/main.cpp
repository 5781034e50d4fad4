// tvinne-host: plays the plug-in for a few bars against a host transport and prints the MIDI it
// sent, one line per event.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/lv2host.h"

namespace {

// Only prints. The callers choose the exit code, so the same text serves a request for help and a
// bad command line.
void usage()
{
    std::puts(
        "usage: tvinne-host [options]\n"
        "  --uri URI          plug-in URI (default https://quarnvik.se/lv2/TviD)\n"
        "  --rate HZ          sample rate (48000)\n"
        "  --block N          block length in frames (512)\n"
        "  --bpm BPM          host tempo (120)\n"
        "  --bars N           bars of 4/4 to play (4)\n"
        "  --stopped          keep the host transport stopped\n"
        "  --preset N|URI     apply a preset first: N counts the bundle's presets from 1\n"
        "  --set ID=VALUE     set a parameter before the first block (repeatable)\n"
        "  --state-in FILE    restore a state saved with --state-out before playing\n"
        "  --state-out FILE   save the state (Turtle) after playing\n"
        "  --params           also print the parameter changes the plug-in reports\n"
        "  --list-presets     print the presets and exit\n"
        "LV2_PATH selects where bundles are looked for.");
}

// Turns one message into text by its status nibble. The three-byte kinds are matched only when the
// size allows reading b[1] and b[2]; a shorter message or another status becomes "other", and an
// empty one an empty string.
std::string describe(const std::vector<uint8_t>& b)
{
    if (b.empty())
        return "";
    const int s = b[0] & 0xF0;
    // Channels are 0..15 on the wire and shown as 1..16, so 0x89 is a note-off on channel 10.
    const int ch = (b[0] & 0x0F) + 1;
    char buf[96];
    if (s == 0x90 && b.size() >= 3)
        std::snprintf(buf, sizeof buf, "note-on  ch %2d note %3d vel %3d", ch, b[1], b[2]);
    else if (s == 0x80 && b.size() >= 3)
        std::snprintf(buf, sizeof buf, "note-off ch %2d note %3d vel %3d", ch, b[1], b[2]);
    else if (s == 0xB0 && b.size() >= 3)
        std::snprintf(buf, sizeof buf, "control  ch %2d cc %3d value %3d", ch, b[1], b[2]);
    else if (s == 0xE0 && b.size() >= 3)
        std::snprintf(buf, sizeof buf, "bend     ch %2d value %5d", ch, (b[1] | b[2] << 7) - 8192);
    else
        std::snprintf(buf, sizeof buf, "other");
    return buf;
}

} // namespace

// Exit codes: 2 for a command line that cannot be used, 1 when the plug-in, a preset or a state
// file fails, 0 otherwise.
int main(int argc, char** argv)
{
    std::string uri = "https://quarnvik.se/lv2/TviD";
    double rate = 48000.0;
    uint32_t block = 512;
    double bpm = 120.0;
    double bars = 4.0;
    bool playing = true;
    bool showParams = false;
    bool listPresets = false;
    std::string preset, stateIn, stateOut;
    std::vector<std::pair<std::string, float>> sets;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Captures i by reference and steps it past the value, so the loop doesn't read that value
        // as an option. An option that ends the line without its value exits with 2.
        const auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--uri") uri = next();
        else if (a == "--rate") rate = std::atof(next().c_str());
        else if (a == "--block") block = uint32_t(std::atoi(next().c_str()));
        else if (a == "--bpm") bpm = std::atof(next().c_str());
        else if (a == "--bars") bars = std::atof(next().c_str());
        else if (a == "--stopped") playing = false;
        else if (a == "--preset") preset = next();
        else if (a == "--state-in") stateIn = next();
        else if (a == "--state-out") stateOut = next();
        else if (a == "--params") showParams = true;
        else if (a == "--list-presets") listPresets = true;
        else if (a == "--set") {
            // Splits at the first '=': "on2=0" gives id "on2" and value 0. Text that is no number
            // also becomes 0 through atof.
            const std::string kv = next();
            const auto eq = kv.find('=');
            if (eq == std::string::npos) {
                usage();
                return 2;
            }
            sets.emplace_back(kv.substr(0, eq), float(std::atof(kv.c_str() + eq + 1)));
        } else {
            usage();
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    // Tempo and rate are divisors below. atof gives 0 for text that is no number, so "--bpm fast"
    // stops here too. Zero bars is allowed.
    if (rate <= 0.0 || block == 0 || bpm <= 0.0 || bars < 0.0) {
        usage();
        return 2;
    }

    tvhost::Host host(uri, rate, block);
    if (!host.ok()) {
        std::fprintf(stderr, "tvinne-host: %s\n", host.error().c_str());
        return 1;
    }

    const auto presets = host.presets();
    if (listPresets) {
        for (const auto& p : presets)
            std::printf("%s\t%s\n", p.uri.c_str(), p.label.c_str());
        return 0;
    }
    // State first, then preset, then single parameters, so the more specific choice lands on top.
    if (!stateIn.empty()) {
        std::ifstream f(stateIn);
        std::stringstream ss;
        ss << f.rdbuf();
        if (!f || !host.restoreState(ss.str())) {
            std::fprintf(stderr, "tvinne-host: cannot restore %s\n", stateIn.c_str());
            return 1;
        }
    }
    if (!preset.empty()) {
        std::string presetUri = preset;
        // Without a colon it is a number: "3" becomes the plug-in URI followed by ":preset3". With
        // one it is taken as a whole URI.
        if (preset.find(':') == std::string::npos)
            presetUri = uri + ":preset" + preset;
        if (!host.applyPreset(presetUri)) {
            std::fprintf(stderr, "tvinne-host: no preset %s\n", presetUri.c_str());
            return 1;
        }
    }
    // These are queued at frame 0 and reach the plug-in with the first block, ahead of its
    // position.
    for (const auto& [id, v] : sets)
        host.set(id, v);

    // At 48000 Hz and 120 BPM a beat is 24000 frames, so four bars are 384000 frames, or 750
    // blocks of 512.
    const double framesPerBeat = rate * 60.0 / bpm;
    const auto total = uint64_t(std::llround(bars * 4.0 * framesPerBeat));
    uint64_t pos = 0;
    size_t events = 0;
    // The body runs at least once: with zero bars one full block is still played, which delivers
    // the queued parameters before the state is saved.
    do {
        // The last block is cut to what remains, so playing ends exactly at total.
        const auto n = uint32_t(std::min<uint64_t>(block, total - pos > 0 ? total - pos : block));
        // Worked out from the frame count each time rather than summed, so rounding does not build
        // up over the blocks.
        const double beat = double(pos) / framesPerBeat;
        tvhost::Position p;
        p.frame = int64_t(pos);
        p.speed = playing ? 1.0f : 0.0f;
        // Bars count from 0 here, while the printout counts from 1.
        p.bar = int64_t(beat / 4.0);
        p.beat = beat;
        p.beatUnit = 4;
        p.beatsPerBar = 4.0f;
        p.bpm = float(bpm);
        host.position(p);
        const tvhost::Block out = host.run(n == 0 ? 1 : n);
        for (const auto& ev : out.midi) {
            // Event frames count from the start of their block.
            const uint64_t at = pos + ev.frame;
            // Printed as bar.beat.thousandths: frame 54000 at 24000 a beat is beat 2.25, shown as
            // 1.3.250.
            const double b = double(at) / framesPerBeat;
            std::printf("%3d.%d.%03d  %10.6f s ", int(b / 4.0) + 1, int(std::fmod(b, 4.0)) + 1,
                        int(std::fmod(b, 1.0) * 1000.0), double(at) / rate);
            // Pads short messages to three columns to keep the text aligned; bytes past the third
            // are not shown.
            for (size_t k = 0; k < 3; ++k)
                k < ev.bytes.size() ? std::printf(" %02X", ev.bytes[k]) : std::printf("   ");
            std::printf("  %s\n", describe(ev.bytes).c_str());
            ++events;
        }
        if (showParams)
            for (const auto& pe : out.params)
                std::printf("# %s = %g\n", pe.id.c_str(), double(pe.value));
        pos += out.frames;
    } while (pos < total);
    std::printf("# %zu MIDI events in %.3f s\n", events, double(total) / rate);

    if (!stateOut.empty()) {
        std::ofstream f(stateOut);
        f << host.saveState();
        // A file that could not be opened also shows up here, since the stream stays failed
        // through the write.
        if (!f) {
            std::fprintf(stderr, "tvinne-host: cannot write %s\n", stateOut.c_str());
            return 1;
        }
    }
    return 0;
}
