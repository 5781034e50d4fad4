// The editor as an LV2 host shows it: the bundle's UI descriptor instantiated with instance
// access and an X window of the host's as parent, driven through the idle interface and resized
// through the UI's resize extension; the editor opened over a settings file that took the
// framework's reader down; and the description step that writes ui.ttl at build time.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <memory>
#include <vector>

#include <zlib.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "tests/barn.h"
#include "tests/host/lv2host.h"
#include "tests/plugin/chunk.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Storlek {
    int b = 0, h = 0;
};

// One UI instance in a parent window of our own; the host's side of ui:resize records what the
// UI asks for.
class Ui {
public:
    // optioner: the host's options for the UI, ending in one without a key and value.
    Ui(tvhost::Host& host, Display* d, Window foralder, const LV2_Options_Option* optioner = nullptr) : host_(host)
    {
        map_.handle = &host_;
        map_.map = [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<tvhost::Host*>(h)->map(uri); };
        resize_.handle = this;
        resize_.ui_resize = [](LV2UI_Feature_Handle h, int b, int hojd) {
            static_cast<Ui*>(h)->begard = {b, hojd};
            ++static_cast<Ui*>(h)->begaran;
            return 0;
        };
        // The list is ours to free; what is kept of it is copied.
        const std::unique_ptr<LilvUIs, void (*)(LilvUIs*)> uis(lilv_plugin_get_uis(host.plugin()), lilv_uis_free);
        const LilvUI* ui = nullptr;
        LILV_FOREACH (uis, i, uis.get())
            ui = lilv_uis_get(uis.get(), i);
        if (ui == nullptr)
            return;
        uiUri_ = lilv_node_as_uri(lilv_ui_get_uri(ui));
        LilvNode* x11 = lilv_new_uri(host.world(), LV2_UI__X11UI);
        x11_ = lilv_ui_is_a(ui, x11);
        lilv_node_free(x11);
        char* bin = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        char* bunt = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
        lib_ = dlopen(bin, RTLD_NOW);
        if (lib_ != nullptr)
            if (auto f = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(lib_, "lv2ui_descriptor")))
                desc_ = f(0);
        if (desc_ != nullptr && uiUri_ == desc_->URI) {
            const LV2_Feature mapF{LV2_URID__map, &map_};
            const LV2_Feature parentF{LV2_UI__parent, reinterpret_cast<void*>(foralder)};
            const LV2_Feature instF{LV2_INSTANCE_ACCESS_URI, host.handle()};
            const LV2_Feature resizeF{LV2_UI__resize, &resize_};
            const LV2_Feature idleF{LV2_UI__idleInterface, nullptr};
            const LV2_Feature optF{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(optioner)};
            const LV2_Feature* features[] = {&mapF, &parentF, &instF, &resizeF, &idleF,
                                             optioner != nullptr ? &optF : nullptr, nullptr};
            handle_ = desc_->instantiate(desc_, host.uri().c_str(), bunt, &Ui::skriv, this, &widget_, features);
            if (desc_->extension_data != nullptr) {
                idle_ = static_cast<const LV2UI_Idle_Interface*>(desc_->extension_data(LV2_UI__idleInterface));
                uiResize_ = static_cast<const LV2UI_Resize*>(desc_->extension_data(LV2_UI__resize));
                optioner_ = static_cast<const LV2_Options_Interface*>(desc_->extension_data(LV2_OPTIONS__interface));
            }
        }
        lilv_free(bin);
        lilv_free(bunt);
        (void)d;
    }
    ~Ui()
    {
        if (handle_ != nullptr)
            desc_->cleanup(handle_);
        if (lib_ != nullptr)
            dlclose(lib_);
    }
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    bool ok() const { return handle_ != nullptr && idle_ != nullptr && uiResize_ != nullptr && x11_; }
    Window fonster() const { return Window(reinterpret_cast<uintptr_t>(widget_)); }
    // The host's loop: the idle interface for a while, every `takt` ms.
    void idla(int ms, int takt = 2)
    {
        const auto slut = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            idle_->idle(handle_);
            std::this_thread::sleep_for(std::chrono::milliseconds(takt));
        } while (std::chrono::steady_clock::now() < slut);
    }
    int storTill(int b, int h) { return uiResize_->ui_resize(handle_, b, h); }
    // The host's options interface: a later option, and what the UI reports for one key.
    uint32_t sattOption(const LV2_Options_Option& o)
    {
        const LV2_Options_Option lista[] = {o, {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        return optioner_->set(handle_, lista);
    }
    LV2_Options_Option lasOption(LV2_URID key)
    {
        LV2_Options_Option lista[] = {{LV2_OPTIONS_INSTANCE, 0, key, 0, 0, nullptr},
                                      {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        optioner_->get(handle_, lista);
        return lista[0];
    }
    bool harOptioner() const { return optioner_ != nullptr && optioner_->get != nullptr && optioner_->set != nullptr; }

    Storlek begard;
    int begaran = 0;

private:
    static void skriv(LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}

    tvhost::Host& host_;
    LV2_URID_Map map_{};
    LV2UI_Resize resize_{};
    std::string uiUri_;
    bool x11_ = false;
    void* lib_ = nullptr;
    const LV2UI_Descriptor* desc_ = nullptr;
    LV2UI_Handle handle_ = nullptr;
    LV2UI_Widget widget_ = nullptr;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    const LV2UI_Resize* uiResize_ = nullptr;
    const LV2_Options_Interface* optioner_ = nullptr;
};

class Lv2Ui : public ::testing::Test {
protected:
    void SetUp() override
    {
        d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        foralder = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 2000, 1200, 0, 0, 0);
        XMapWindow(d, foralder);
        XSync(d, False);
    }
    void TearDown() override
    {
        if (d != nullptr) {
            XDestroyWindow(d, foralder);
            XCloseDisplay(d);
        }
    }

    std::vector<Window> barn()
    {
        XSync(d, False);
        Window rot = 0, far = 0, *lista = nullptr;
        unsigned n = 0;
        std::vector<Window> ut;
        if (XQueryTree(d, foralder, &rot, &far, &lista, &n) != 0) {
            ut.assign(lista, lista + n);
            XFree(lista);
        }
        return ut;
    }

    Storlek storlek(Window w)
    {
        XSync(d, False);
        XWindowAttributes a{};
        XGetWindowAttributes(d, w, &a);
        return {a.width, a.height};
    }

    // The host transport playing at 120 BPM, for blocks of 256 frames; with speed 0 it stands at
    // the block given.
    static void spela(tvhost::Host& h, int block, float speed = 1.0f)
    {
        tvhost::Position p;
        p.speed = speed;
        p.bpm = 120.0f;
        p.beat = double(block) * 256.0 / 24000.0;
        p.frame = int64_t(block) * 256;
        h.position(p);
        h.runRaw(256);
    }

    static std::string skala(tvhost::Host& h)
    {
        const auto a = tvhost::chunkAttributes(h.stateChunk());
        const auto it = a.find("skala");
        return it == a.end() ? "(none)" : it->second;
    }

    Display* d = nullptr;
    Window foralder = 0;
};

} // namespace

TEST_F(Lv2Ui, OpensInTheHostsWindowAtTheStoredScaleAndAResizeStoresIt)
{
    tvhost::Host h(TVINNE_URI);
    ASSERT_TRUE(h.ok()) << h.error();
    for (int i = 0; i < 8; ++i)
        spela(h, i);
    {
        Ui ui(h, d, foralder);
        ASSERT_TRUE(ui.ok());
        ui.idla(100);
        // A fresh instance opens at the default scale and tells the host so.
        EXPECT_EQ(ui.begard.b, 1096);
        EXPECT_EQ(ui.begard.h, 663);
        const auto b = barn();
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0], ui.fonster());
        EXPECT_EQ(storlek(ui.fonster()).b, 1096);
        EXPECT_EQ(storlek(ui.fonster()).h, 663);
        EXPECT_EQ(skala(h), "(none)");

        // The host resizes the window; the editor takes the width and stores its scale.
        EXPECT_EQ(ui.storTill(1290, 780), 0);
        ui.idla(100);
        EXPECT_EQ(storlek(ui.fonster()).b, 1290);
        EXPECT_EQ(storlek(ui.fonster()).h, 780);
        EXPECT_EQ(skala(h), "1.0");
        for (int i = 8; i < 16; ++i)
            spela(h, i);
    }
    EXPECT_TRUE(barn().empty());

    // The next UI opens at the stored scale, and so does one after a restore.
    {
        Ui ui(h, d, foralder);
        ASSERT_TRUE(ui.ok());
        ui.idla(50);
        EXPECT_EQ(ui.begard.b, 1290);
        EXPECT_EQ(ui.begard.h, 780);
    }
    auto chunk = h.stateChunk();
    const std::string text(chunk.begin(), chunk.end());
    const auto at = text.find("skala=\"1.0\"");
    ASSERT_NE(at, std::string::npos);
    chunk[at + 7] = '0';
    chunk[at + 9] = '5';
    ASSERT_TRUE(h.restoreChunk(chunk));
    EXPECT_EQ(skala(h), "0.5");
    {
        Ui ui(h, d, foralder);
        ASSERT_TRUE(ui.ok());
        ui.idla(50);
        EXPECT_EQ(ui.begard.b, 645);
        EXPECT_EQ(ui.begard.h, 390);
        EXPECT_EQ(skala(h), "0.5");
    }
}

// The host's wrapper sets the opening size once more through the constrainer, whose height from
// the width can differ by a pixel from the stored scale's: that is no resize of the user's.
TEST_F(Lv2Ui, OpeningAtAStoredScaleLeavesTheSavedStateByteForByte)
{
    // (stored text, the opening size); all but 0.7 get a height one pixel off from the wrapper.
    struct Fall {
        const char* skala;
        int b, h;
    };
    for (const Fall f : {Fall{"0.50039", 646, 390}, Fall{"0.93", 1200, 725}, Fall{"1.23", 1587, 959},
                         Fall{"1.37", 1767, 1069}, Fall{"0.7", 903, 546}}) {
        tvhost::Host h(TVINNE_URI);
        ASSERT_TRUE(h.ok()) << h.error();
        ASSERT_TRUE(h.restoreChunk(tvtest::chunkAv(tvtest::medAttribut(tvtest::xmlAv(h.stateChunk()), "skala", f.skala))))
            << f.skala;
        const auto fore = h.stateChunk();
        ASSERT_EQ(skala(h), f.skala);
        {
            Ui ui(h, d, foralder);
            ASSERT_TRUE(ui.ok());
            ui.idla(100);
            EXPECT_EQ(ui.begard.b, f.b) << f.skala;
            // The wrapper's height from the width, one off from the stored scale's but for 0.7.
            EXPECT_NEAR(ui.begard.h, f.h, 1) << f.skala;
            EXPECT_EQ(h.stateChunk(), fore) << f.skala;
        }
        EXPECT_EQ(h.stateChunk(), fore) << f.skala;
        // A new width is a new scale.
        Ui ui(h, d, foralder);
        ASSERT_TRUE(ui.ok());
        ui.idla(50);
        EXPECT_EQ(ui.storTill(1290, 780), 0);
        ui.idla(50);
        EXPECT_EQ(skala(h), "1.0") << f.skala;
    }
}

TEST_F(Lv2Ui, OpensAndClosesTenTimesWhileTheSequenceRuns)
{
    tvhost::Host h(TVINNE_URI);
    ASSERT_TRUE(h.ok()) << h.error();
    int block = 0;
    for (int n = 0; n < 10; ++n) {
        Ui ui(h, d, foralder);
        ASSERT_TRUE(ui.ok()) << n;
        for (int i = 0; i < 10; ++i) {
            spela(h, block++);
            ui.idla(5);
        }
        EXPECT_EQ(ui.storTill(645 + 129 * n, 390 + 78 * n), 0);
        ui.idla(20);
        EXPECT_EQ(storlek(ui.fonster()).b, 645 + 129 * n) << n;
        EXPECT_EQ(barn().size(), 1u) << n;
    }
    EXPECT_TRUE(barn().empty());
    // The plug-in plays on after its last editor is gone.
    for (int i = 0; i < 8; ++i)
        spela(h, block++);
    EXPECT_EQ(std::stod(skala(h)), double(1806.0f / 1290.0f));
}

// The editor's share of one core while the sequence runs, against its idle floor in the same
// run: the UI thread driving the idle interface and every thread of the framework's, that is the
// whole process less the audio thread, which plays in real time beside it. At each scale the
// floor is measured first, the host stopped and nothing changing, then the sequence runs at the
// default 1/16 and 120 BPM. The host calls idle every 16 ms, as a 60 Hz host such as jalv.gtk3
// does (TVINNE_UI_TAKT sets another period in ms, TVINNE_UI_SEKUNDER the seconds of each
// measurement; the loop of the other tests calls it every 2 ms). Run by hand:
//   tvinne_ui_tests --gtest_also_run_disabled_tests --gtest_filter='*EditorCpu*'
TEST_F(Lv2Ui, DISABLED_EditorCpuWhileTheSequenceRunsAgainstItsIdleFloor)
{
    tvhost::Host h(TVINNE_URI, 48000.0, 256);
    ASSERT_TRUE(h.ok()) << h.error();
    Ui ui(h, d, foralder);
    ASSERT_TRUE(ui.ok());
    const char* s = std::getenv("TVINNE_UI_SEKUNDER");
    const double sekunder = s != nullptr ? std::atof(s) : 10.0;
    const char* t = std::getenv("TVINNE_UI_TAKT");
    const int takt = t != nullptr ? std::max(1, std::atoi(t)) : 16;

    const auto cpu = [](int vem) {
        rusage r{};
        getrusage(vem, &r);
        return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
    };
    int block = 0;
    // The editor's per cent of one core while the audio thread plays or stands.
    const auto matning = [&](bool spelar) {
        std::atomic<bool> klar{false};
        double ljud = 0.0;
        std::thread audio([&] {
            const double fore = cpu(RUSAGE_THREAD);
            auto nasta = std::chrono::steady_clock::now();
            while (!klar.load()) {
                if (spelar)
                    spela(h, block++);
                else
                    spela(h, block, 0.0f);
                nasta += std::chrono::microseconds(5333);
                std::this_thread::sleep_until(nasta);
            }
            ljud = cpu(RUSAGE_THREAD) - fore;
        });
        const double fore = cpu(RUSAGE_SELF);
        const auto t0 = std::chrono::steady_clock::now();
        const auto slut = t0 + std::chrono::duration<double>(sekunder);
        while (std::chrono::steady_clock::now() < slut)
            ui.idla(33, takt);
        klar = true;
        audio.join();
        const double vagg = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return 100.0 * (cpu(RUSAGE_SELF) - fore - ljud) / vagg;
    };
    for (const auto& [skala, b, hojd] : {std::tuple{"1.0", 1290, 780}, std::tuple{"1.5", 1935, 1170}}) {
        ui.storTill(b, hojd);
        ui.idla(300, takt);
        const double golv = matning(false);
        const double igang = matning(true);
        const double kvot = igang / golv;
        std::printf("scale %s: editor %.2f %% of one core running, %.2f %% idle floor, ratio %.2f (idle every %d ms, "
                    "%.1f s each)\n",
                    skala, igang, golv, kvot, takt, sekunder);
        RecordProperty(std::string("editor_cpu_percent_") + skala, std::to_string(igang));
        RecordProperty(std::string("editor_idle_floor_percent_") + skala, std::to_string(golv));
        EXPECT_LE(kvot, 1.5) << "at scale " << skala;
    }
}

// The build writes ui.ttl by constructing an editor inside the framework's helper program: that
// must work without a display and leave nothing behind but the bundle's description files.
// A host that sent values no parameter can take, as numbers of every kind: the editor opens on
// that instance, every knob's text drawn, and each idle call of the host's returns at once.
TEST_F(Lv2Ui, OpensAndIdlesAfterTheHostSentValuesThatAreNoNumbers)
{
    tvhost::Host h(TVINNE_URI);
    ASSERT_TRUE(h.ok()) << h.error();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const char* id : {"speed", "slap1", "a1", "c1", "tid1", "x2", "t1", "synk", "langdB", "mode", "vaxelB",
                           "tv2_46"}) {
        // Each block's last value would be the one kept: a NaN, once as each type.
        for (double v : {1e300, -1e39, inf, -inf, nan}) {
            h.setDouble(id, v);
            h.set(id, float(v));
        }
        h.runRaw(64);
        h.setDouble(id, nan);
    }
    h.runRaw(256);
    for (int i = 0; i < 4; ++i)
        spela(h, i);
    Ui ui(h, d, foralder);
    ASSERT_TRUE(ui.ok());
    double langsammast = 0.0;
    for (int i = 0; i < 40; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ui.idla(0, 0);
        langsammast = std::max(langsammast, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        spela(h, 4 + i);
    }
    EXPECT_LT(langsammast, 2.0);
    EXPECT_EQ(storlek(ui.fonster()).b, 1096);
}

namespace {


// The framework's compressed form of a properties file: "CPRP" and a zlib stream of the key
// count, then "sprak" and a value of 128 MiB, made a piece at a time.
std::string komprimerad()
{
    std::string ut = "CPRP";
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK)
        return {};
    const auto mata = [&](const void* data, size_t n, int flush) {
        z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        z.avail_in = uInt(n);
        int r = Z_OK;
        do {
            unsigned char buf[1 << 16];
            z.next_out = buf;
            z.avail_out = sizeof buf;
            r = deflate(&z, flush);
            ut.append(reinterpret_cast<char*>(buf), sizeof buf - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END && r != Z_STREAM_ERROR));
    };
    const char huvud[] = {1, 0, 0, 0, 's', 'p', 'r', 'a', 'k', 0};
    mata(huvud, sizeof huvud, Z_NO_FLUSH);
    const std::string bit(1 << 20, 'A');
    for (int i = 0; i < 128; ++i)
        mata(bit.data(), bit.size(), Z_NO_FLUSH);
    mata("", 1, Z_FINISH);
    deflateEnd(&z);
    return ut;
}

// The settings file of each case, in the child's home.
std::string installning(const std::string& fall, const std::string& hem)
{
    const std::string huvud = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
    if (fall == "vanlig")
        return huvud + "<PROPERTIES>\r\n  <VALUE name=\"druv.tema\" val=\"natt\"/>\r\n"
                       "  <VALUE name=\"sprak\" val=\"en\"/>\r\n</PROPERTIES>\r\n";
    if (fall == "djup") {
        std::string s = huvud + "<PROPERTIES><VALUE name=\"sprak\" val=\"en\"/>";
        for (int i = 0; i < 330000; ++i)
            s += "<a>";
        return s;
    }
    if (fall == "dtd") {
        const std::string ror = hem + "/ror";
        if (::mkfifo(ror.c_str(), 0600) != 0)
            return {};
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE PROPERTIES SYSTEM \"" + ror
            + "\">\n<PROPERTIES><VALUE name=\"sprak\" val=\"&e;\"/></PROPERTIES>\n";
    }
    if (fall == "komprimerad")
        return komprimerad();
    return {};
}

} // namespace

// The editor opened over the settings file that TVINNE_UI_INSTALLNING names; only as a child of
// the test below.
TEST_F(Lv2Ui, ChildOpensOverItsSettingsFile)
{
    const char* fall = std::getenv("TVINNE_UI_INSTALLNING");
    if (fall == nullptr)
        GTEST_SKIP() << "runs as a child of Lv2Ui.ASettingsFileThatTookTheFrameworksReaderDownLeavesTheEditorOpening";
    const std::string hem = std::getenv("HOME");
    const fs::path fil = fs::path(hem) / ".config/Quarnvik/ORMSLINGAN.settings";
    fs::create_directories(fil.parent_path());
    const std::string text = installning(fall, hem);
    ASSERT_FALSE(text.empty()) << fall;
    ASSERT_LT(text.size(), size_t(1) << 20) << "within the bound of the file layer's read";
    std::ofstream(fil, std::ios::binary).write(text.data(), std::streamsize(text.size()));
    struct stat fore {};
    ASSERT_EQ(::stat(fil.c_str(), &fore), 0);

    tvhost::Host h(TVINNE_URI);
    ASSERT_TRUE(h.ok()) << h.error();
    for (int i = 0; i < 4; ++i)
        spela(h, i);
    {
        Ui ui(h, d, foralder);
        ASSERT_TRUE(ui.ok());
        for (int i = 4; i < 12; ++i) {
            spela(h, i);
            ui.idla(10);
        }
        EXPECT_EQ(barn().size(), 1u);
        EXPECT_EQ(storlek(ui.fonster()).b, 1096);
    }
    std::ifstream in(fil, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), text);
    struct stat efter {};
    ASSERT_EQ(::stat(fil.c_str(), &efter), 0);
    EXPECT_EQ(efter.st_ino, fore.st_ino);
}

// Settings files of the maker's products as a damaged or hostile one may be, each within the
// bound of the file layer's read: 330000 elements left open overflowed the stack in the
// framework's recursive reader; a DTD naming a FIFO held the host's thread in the open for ever;
// the compressed form was inflated without a bound, half a gigabyte for this one. The editor
// now opens over each as over a file that did not parse, in the time and memory it takes over
// an ordinary file, and leaves it as it was.
TEST_F(Lv2Ui, ASettingsFileThatTookTheFrameworksReaderDownLeavesTheEditorOpening)
{
    if (std::getenv("TVINNE_UI_INSTALLNING") != nullptr)
        GTEST_SKIP();
    const auto kor = [](const char* fall) {
        return tvtest::korBarn("Lv2Ui.ChildOpensOverItsSettingsFile", {{"TVINNE_UI_INSTALLNING", fall}}, 60);
    };
    const tvtest::Barn vanlig = kor("vanlig");
    ASSERT_EQ(vanlig.status, 0) << "over an ordinary file";
    for (const char* fall : {"djup", "dtd", "komprimerad"}) {
        const tvtest::Barn b = kor(fall);
        EXPECT_FALSE(b.dodad) << fall << ": the editor did not open within 60 s";
        EXPECT_EQ(b.status, 0) << fall;
        std::printf("%s: peak %ld MiB, over an ordinary file %ld MiB\n", fall, b.maxKiB / 1024, vanlig.maxKiB / 1024);
        EXPECT_LT(b.maxKiB, vanlig.maxKiB + 64 * 1024) << fall;
    }
}

// The host's scale, given when the UI opens or later through its options interface: a factor
// past what a screen can mean is limited to 4, one that is no positive number is as none (the
// framework's 1) and, given later, is refused and changes nothing. The window the UI asks for
// is the editor's size at the scale it took.
TEST_F(Lv2Ui, TheHostsScaleIsLimitedToWhatAScreenCanMean)
{
    tvhost::Host h(TVINNE_URI);
    ASSERT_TRUE(h.ok()) << h.error();
    const LV2_URID nyckel = h.map(LV2_UI__scaleFactor), flyt = h.map(LV2_ATOM__Float),
                   dubbel = h.map(LV2_ATOM__Double), hel = h.map(LV2_ATOM__Int);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // 1096 x 663 at the default scale, as the host's window at factor f.
    const auto vid = [](double f) { return Storlek{int(std::lround(1096 * f)), int(std::lround(663 * f))}; };
    struct Fall {
        const char* namn;
        LV2_URID typ;
        double varde;
        double tagen; // the factor the UI takes
    };
    const Fall fall[] = {
        {"1.5", flyt, 1.5, 1.5},       {"4", flyt, 4, 4},          {"32", flyt, 32, 4},
        {"1000", flyt, 1000, 4},       {"infinity", flyt, inf, 4}, {"NaN", flyt, nan, 1},
        {"0", flyt, 0, 1},             {"-2", flyt, -2, 1},        {"-infinity", flyt, -inf, 1},
        {"32 as a double", dubbel, 32, 4}, {"NaN as a double", dubbel, nan, 1}, {"64 as an int", hel, 64, 4},
        {"2 as an int", hel, 2, 2},
    };
    for (const Fall& f : fall) {
        SCOPED_TRACE(f.namn);
        float fv = float(f.varde);
        double dv = f.varde;
        int32_t iv = int32_t(f.varde);
        const void* v = f.typ == flyt ? static_cast<const void*>(&fv) : f.typ == dubbel ? static_cast<const void*>(&dv) : &iv;
        const uint32_t bytes = f.typ == dubbel ? 8 : 4;
        const LV2_Options_Option optioner[] = {{LV2_OPTIONS_INSTANCE, 0, nyckel, bytes, f.typ, v},
                                               {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        Ui ui(h, d, foralder, optioner);
        ASSERT_TRUE(ui.ok());
        ASSERT_TRUE(ui.harOptioner());
        ui.idla(60);
        EXPECT_EQ(ui.begard.b, vid(f.tagen).b);
        EXPECT_EQ(ui.begard.h, vid(f.tagen).h);
        EXPECT_EQ(storlek(ui.fonster()).b, vid(f.tagen).b);
    }

    // Later, through the options interface: taken limited, or refused.
    Ui ui(h, d, foralder);
    ASSERT_TRUE(ui.ok());
    ui.idla(50);
    struct Senare {
        float varde;
        uint32_t svar;
        double tagen; // the factor in force afterwards
    };
    const Senare senare[] = {{2.0f, LV2_OPTIONS_SUCCESS, 2},   {32.0f, LV2_OPTIONS_SUCCESS, 4},
                             {nan, LV2_OPTIONS_ERR_BAD_VALUE, 4}, {0.0f, LV2_OPTIONS_ERR_BAD_VALUE, 4},
                             {-1.0f, LV2_OPTIONS_ERR_BAD_VALUE, 4}, {1e30f, LV2_OPTIONS_SUCCESS, 4},
                             {1.25f, LV2_OPTIONS_SUCCESS, 1.25}};
    for (const Senare& s : senare) {
        SCOPED_TRACE(s.varde);
        float v = s.varde;
        EXPECT_EQ(ui.sattOption({LV2_OPTIONS_INSTANCE, 0, nyckel, sizeof v, flyt, &v}), s.svar);
        ui.idla(60);
        EXPECT_EQ(ui.begard.b, vid(s.tagen).b);
        EXPECT_EQ(storlek(ui.fonster()).b, vid(s.tagen).b);
        const LV2_Options_Option las = ui.lasOption(nyckel);
        ASSERT_EQ(las.type, flyt);
        ASSERT_NE(las.value, nullptr);
        EXPECT_EQ(*static_cast<const float*>(las.value), float(s.tagen));
    }
    // The editor's own scale is the window's width at the host's factor, and was never stored
    // by the host's factor alone.
    EXPECT_EQ(skala(h), "(none)");
}

TEST(Beskrivning, TheDescriptionStepNeedsNoDisplayAndWritesOnlyTheBundleFiles)
{
    const char* tmp = std::getenv("TMPDIR");
    ASSERT_NE(tmp, nullptr);
    const fs::path rot = fs::path(tmp) / "beskrivning";
    fs::remove_all(rot);
    const fs::path bunt = rot / "bunt", hem = rot / "hem", tom = rot / "tmp";
    for (const auto& p : {bunt, hem, tom})
        fs::create_directories(p);
    const fs::path so = bunt / "libTVINNE.so";
    fs::copy_file(fs::path(TVINNE_BUNDLE) / "libTVINNE.so", so);

    // The framework's desktop asks /usr/bin/gsettings for the theme whenever a component is
    // made, and dconf would leave its cache in an empty home; kept in memory here, so that the
    // home shows what the plug-in itself writes.
    std::vector<std::string> miljo{"HOME=" + hem.string(), "TMPDIR=" + tom.string(), "PATH=/usr/bin:/bin",
                                   "GSETTINGS_BACKEND=memory"};
    std::vector<char*> env;
    for (auto& m : miljo)
        env.push_back(m.data());
    env.push_back(nullptr);
    std::string helper = TVINNE_LV2_HELPER, arg = so.string();
    char* argv[] = {helper.data(), arg.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, helper.c_str(), nullptr, nullptr, argv, env.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::set<std::string> filer;
    for (const auto& e : fs::directory_iterator(bunt))
        filer.insert(e.path().filename().string());
    // The presets are described in dsp.ttl.
    EXPECT_EQ(filer, (std::set<std::string>{"libTVINNE.so", "manifest.ttl", "dsp.ttl", "ui.ttl"}));
    for (const auto& tomt : {hem, tom})
        for (const auto& e : fs::recursive_directory_iterator(tomt))
            ADD_FAILURE() << "written: " << e.path();
    std::ifstream in(bunt / "ui.ttl");
    const std::string ui((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(ui.find("ui:resize ,"), std::string::npos) << ui;
    EXPECT_NE(ui.find("instance-access"), std::string::npos);
    fs::remove_all(rot);
}
