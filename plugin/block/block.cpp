// The audio block driver: the road from the host's block to the emitted MIDI, with the
// framework entries around it. Its stages, in order, are the list in processBlock; MIDI input
// is in midiin.cpp, the transport, grid and memory chain in transport.cpp.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/deepspec.h"
#include "plugin/processor.h"

namespace {

using namespace tvinne::param;

struct Grans {
    float min, max, def;
};

// Every value is limited where it enters: a host may send anything through patch:Set, and the
// framework lets a NaN through to the raw value (and turns it into garbage in an int one).
inline float limit(float v, const Grans& g) noexcept
{
    if (v != v)
        return g.def;
    return v < g.min ? g.min : (v > g.max ? g.max : v);
}

Grans fran(const GlobalRad& r) { return {r.min, r.max, r.def}; }

Grans global(const char* id)
{
    for (const GlobalRad& r : kFore)
        if (std::strcmp(r.id, id) == 0)
            return fran(r);
    for (const GlobalRad& r : kEfter)
        if (std::strcmp(r.id, id) == 0)
            return fran(r);
    return {0.0f, 0.0f, 0.0f};
}

struct Granser {
    Grans raw[raw::antal];
    Grans deep[kDeepAntal];

    Granser()
    {
        for (int p = 0; p < 8; ++p)
            for (const StegRad& r : kSteg)
                if (std::strcmp(r.prefix, kRawSteg[p]) == 0)
                    for (int s = 0; s < 12; ++s)
                        raw[12 * p + s] = {r.min, r.max, r.def};
        for (int i = 0; i < raw::dest - raw::slapPa; ++i)
            raw[raw::slapPa + i] = global(kRawEnkla[i]);
        for (int u = 0; u < 4; ++u) {
            raw[raw::dest + u] = {0.0f, 4.0f, float(kDestDef[u])};
            raw[raw::cc + u] = {0.0f, 127.0f, float(kCcDef[u])};
        }
        for (int i = 0; i < raw::antal - raw::keyboard; ++i)
            raw[raw::keyboard + i] = global(kRawSena[i]);
        for (int i = 0; i < kDeepAntal; ++i) {
            const tvinne::SpecRow r = tvinne::spec(i);
            deep[i] = {float(r.min), float(r.max), float(r.def)};
        }
    }
};

// Built when the library loads, never on the audio thread.
const Granser kGranser;

inline bool pa(float v) noexcept { return v > 0.5f; }

// The nine engine settings whose change ends the sounding notes.
bool formarNoter(const tvinne::MidiEngine& e, const Blockvarden& u, int32_t baseNote) noexcept
{
    if (e.channel != u.kanal || e.baseNote != baseNote || e.trigChannel != u.trigkanal || e.trigNote != u.trignot
        || e.multi != u.multi || e.pulseNote != u.pulseNote)
        return true;
    for (int i = 0; i < 4; ++i)
        if (e.dest[i] != u.dest[i] || e.cc[i] != u.cc[i])
            return true;
    return false;
}

// Chord A, Microtuning, the step channels and the output channels, extra controllers, formats
// and NRPN numbers: a change of any ends the sounding notes.
bool djupFormarNoter(const int32_t* fore, const int32_t* efter) noexcept
{
    namespace n = tvinne::djupnr;
    if (fore[n::ackordA] != efter[n::ackordA] || fore[n::mikrotoner] != efter[n::mikrotoner])
        return true;
    // The four per-output groups lie side by side.
    static_assert(n::extraCc == n::utKanal + n::kUtgangar && n::format == n::extraCc + n::kUtgangar
                  && n::nrpn == n::format + n::kUtgangar);
    return std::memcmp(fore + n::stegKanal, efter + n::stegKanal, sizeof(int32_t) * n::kSteg) != 0
           || std::memcmp(fore + n::utKanal, efter + n::utKanal, sizeof(int32_t) * 4 * n::kUtgangar) != 0;
}

// What the editor and the clock port read is stored only when it changed: a store orders
// itself against everything, a load does not.
template <class T, class V>
inline void publicera(std::atomic<T>& a, V v) noexcept
{
    if (a.load(std::memory_order_relaxed) != T(v))
        a.store(T(v));
}

} // namespace

float begransaRaw(int i, float v) noexcept { return limit(v, kGranser.raw[i]); }
float begransaDeep(int i, float v) noexcept { return limit(v, kGranser.deep[i]); }

void Emit::operator()(int status, int data1, int data2, int sampleOffset) const noexcept
{
    Capture& c = *p->capture;
    // The nearest tick, halves up (the clock is not negative). An absurd tempo can carry the
    // clock past what a tick holds; such a tick is no time at all. Written out rather than
    // std::round, a library call in every message: below 2^52 the fraction is exact, above it
    // every double is whole.
    const double t = c.clock + double(sampleOffset) * p->ticksPerSample;
    int64_t tick = 0;
    if (t >= 0.0 && t < 0x1p62) {
        tick = int64_t(t);
        if (t - double(tick) >= 0.5)
            ++tick;
    }
    c.logga(Capture::packa(tick, status, data1, data2));
    ++*antal;
    // The framework's buffer sizes an event by its status byte and has no size for a data byte.
    if ((status & 0xFF) < 0x80)
        return;
    const uint8_t b[3] = {uint8_t(status), uint8_t(data1), uint8_t(data2)};
    midi->addEvent(b, 3, sampleOffset);
}

void TvinneProcessor::prepareToPlay(double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // Made once and never freed while the processor lives: the host's buffer may point into it.
    if (tystnad.getNumSamples() == 0 && maximumExpectedSamplesPerBlock > 0)
        tystnad.setSize(std::max(1, std::max(getTotalNumOutputChannels(), getTotalNumInputChannels())),
                        maximumExpectedSamplesPerBlock, false, true);
    // A rate that is no rate keeps the last good one: every step length divides by it.
    if (std::isfinite(newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;
    spareMidi.clear();
    spareMidi.ensureSize(24576);
    motor.sampleRate = sampleRate;
    motor.nollstall();
    transpose = 0;
    swapPending = true;
    nav.openNavMap();
    expectedPpqValid = false;
    hostWasPlaying = false;
    senastePos = {};
    resyncRequested.store(true);
}

void TvinneProcessor::releaseResources()
{
    ports.clockOutRunning.store(false);
    resyncRequested.store(true);
}

void TvinneProcessor::lanaTystnad(juce::AudioBuffer<float>& audio) noexcept
{
    // The framework's wrapper resizes its buffer to every block, keeping the content, and so
    // allocates whenever a block is longer than the one before. Lent storage of the longest
    // block, the buffer only ever shrinks in place. What the host copies out of it is silence:
    // the next block clears what it uses, and the rest was cleared when it was made.
    if (tystnad.getNumSamples() > 0 && audio.getNumChannels() == tystnad.getNumChannels()
        && audio.getNumSamples() <= tystnad.getNumSamples())
        audio.setDataToReferTo(tystnad.getArrayOfWritePointers(), tystnad.getNumChannels(),
                               tystnad.getNumSamples());
}

void TvinneProcessor::kopieraParametrar(Blockvarden& u) noexcept
{
    const Granser& g = kGranser;
    tvinne::Panel& k = parameterPanel;
    Blockvarden& w = parameterVarden;
    int32_t* deep = performance.deep;

    // Only what changed since the last block is read and limited again.
    andringar.ta([&](int i) {
        if (i >= raw::antal) {
            const int d = i - raw::antal;
            deep[d] = int32_t(limit(rawDeep[size_t(d)]->load(), g.deep[d]));
            return;
        }
        const float v = limit(rawParams[size_t(i)]->load(), g.raw[i]);
        const int32_t heltal = int32_t(v);
        if (i < raw::slapPa) {
            const int s = i % 12;
            switch (i / 12) {
            case 0: k.a[s] = v; break;
            case 1: k.b[s] = v; break;
            case 2: k.c[s] = v; break;
            case 3: w.trig[s] = pa(v); break;
            case 4: k.slap[s] = v; break;
            case 5: k.k[s] = heltal; break;
            case 6: k.on[s] = pa(v); break;
            default: k.tid[s] = v; break;
            }
            return;
        }
        if (i >= raw::dest && i < raw::dest + 4) {
            w.dest[i - raw::dest] = heltal;
            return;
        }
        if (i >= raw::cc && i < raw::cc + 4) {
            w.cc[i - raw::cc] = heltal;
            return;
        }
        switch (i) {
        case raw::slapPa: k.slapPa = pa(v); break;
        case raw::nav: w.nav = pa(v); break;
        case raw::vaxelB: k.vaxelB = heltal; break;
        case raw::vaxelC: k.vaxelC = heltal; break;
        case raw::langdB: k.langdB = heltal; break;
        case raw::langdC: k.langdC = heltal; break;
        case raw::kall: k.kall = v; break;
        case raw::tidPa: k.tidPa = pa(v); break;
        case raw::tidLas: k.tidLas = pa(v); break;
        case raw::kryp: k.kryp = v; break;
        case raw::mode: k.mode = heltal; break;
        case raw::reset: k.reset = heltal; break;
        case raw::speed: k.speed = v; break;
        case raw::synk: k.synk = pa(v); break;
        case raw::lin: k.lin = v; break;
        case raw::x2: k.x2 = v; break;
        case raw::d2: k.d2 = v; break;
        case raw::clockSource: k.clockSource = heltal; break;
        case raw::ctill: k.ctill = heltal; break;
        case raw::duty: k.duty = v; break;
        case raw::portA: k.portA = v; break;
        case raw::portB: k.portB = v; break;
        case raw::range5: k.range5 = pa(v); break;
        case raw::vard: w.vard = pa(v); break;
        case raw::midisteg: w.midisteg = pa(v); break;
        case raw::grund: w.grund = heltal; break;
        case raw::kanal: w.kanal = heltal; break;
        case raw::trignot: w.trignot = heltal; break;
        case raw::trigkanal: w.trigkanal = heltal; break;
        case raw::keyboard: w.keyboard = pa(v); break;
        case raw::multi: w.multi = pa(v); break;
        case raw::pulseNote: w.pulseNote = heltal; break;
        case raw::gateC: w.gateC = pa(v); break;
        case raw::fine: k.fine = pa(v); break;
        case raw::clockDepth: k.clockDepth = v; break;
        default: break;
        }
    });

    // The panel's own fields (grid mode, direction, swing, tempo) stay; the rest are the
    // parameters'.
    tvinne::Panel& p = panel;
    const bool gridMode = p.gridMode;
    const int32_t direction = p.direction;
    const float swing = p.swing;
    const double bpm = p.bpm;
    p = k;
    p.gridMode = gridMode;
    p.direction = direction;
    p.swing = swing;
    p.bpm = bpm;
    u = w;
}

void TvinneProcessor::processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    // 1. Denormals flush to zero for the whole call.
    const juce::ScopedNoDenormals utanDenormaler;
    struct Lan {
        TvinneProcessor& p;
        juce::AudioBuffer<float>& a;
        ~Lan() { p.lanaTystnad(a); }
    } const lan{*this, audio};

    // 2. The audio output carries silence.
    audio.clear();

    const int n = audio.getNumSamples();
    const Spelhuvud ph = lasSpelhuvud();
    int32_t antal = 0;
    Emit emit{this, &midi, &antal};

    // 3. An empty block: incoming events are dropped, nothing advances.
    if (n < 1) {
        midi.clear();
        return;
    }

    // 4. Snapshot, all-old or all-new against a multi-parameter update on another thread.
    const uint32_t g0 = stateGeneration.load();
    const tvinne::Panel forra = panel;
    Blockvarden u;
    kopieraParametrar(u);
    if ((g0 & 1u) != 0 || stateGeneration.load() != g0) {
        // The next block takes every parameter afresh.
        andringar.allt();
        panel = forra;
        midi.clear();
        engine.flush(0, emit);
        const double bpm = ph.nyttTempo ? ph.bpm : panel.bpm;
        // The host moved on by this block all the same: a prediction left where it was would
        // read as a relocation next block and restart the motor mid-step.
        if (expectedPpqValid)
            expectedPpq += double(n) * bpm / (60.0 * sampleRate);
        framskrivPosition(ph, n, bpm);
        return;
    }
    const int32_t* d = performance.deep;

    // 5. Play head: a tempo that is no tempo keeps the last good one.
    if (ph.nyttTempo)
        panel.bpm = ph.bpm;

    // 6. Clock in.
    int klockHandelse = 0;
    if (d[tvinne::djupnr::klockaIn] != 0) {
        klockHandelse = ports.transport.load(std::memory_order_relaxed) != 0 ? ports.transport.exchange(0) : 0;
        const double in = ports.inBpm.load();
        if (in > 0.0)
            panel.bpm = in;
    }

    // 7. Capture time.
    ticksPerSample = panel.bpm * 16.0 / sampleRate;
    publicera(ports.clockOutBpm, panel.bpm);

    // 8. Held notes are kept only while the setting is on. Notes are held only in a block
    // whose input holds them, which marks it, so a list never marked is empty already.
    if (d[tvinne::djupnr::foljAckord] == 0 && hallerNoter) {
        std::fill(std::begin(engine.heldNotes), std::end(engine.heldNotes), 0);
        hallerNoter = false;
    }

    // 9. Panic ends the block.
    if (taBegaran(panicPressed)) {
        midi.clear();
        engine.flush(0, emit);
        for (int c = 0; c < 16; ++c) {
            emit(0xB0 + c, 64, 0, 0);
            emit(0xB0 + c, 123, 0, 0);
            emit(0xE0 + c, 0, 64, 0);
        }
        barPending = false;
        motor.nollstall();
        engine.reset();
        std::fill(std::begin(engine.heldNotes), std::end(engine.heldNotes), 0);
        transpose = 0;
        startStopPressed.exchange(false);
        stepPressed.exchange(false);
        resetPressed.exchange(false);
        uiRunning.store(false);
        uiGate.store(false);
        uiStep.store(-1);
        ports.clockOutRunning.store(false);
        expectedPpqValid = false;
        hostWasPlaying = ph.spelar;
        resyncRequested.exchange(false);
        framskrivPosition(ph, n, panel.bpm);
        return;
    }

    // 10. MIDI input; from here the buffer holds only what the engine sends.
    MidiBlock mb = midiIn(midi, n, u);
    if (mb.held)
        hallerNoter = true;

    // 11. Transport.
    Transport t = transport(ph, u, klockHandelse, forra.mode, forra.gridMode, forra.speed);

    // 12. Memory chain at block start, and the base panel.
    minnesKedja(ph, t);

    // 13. Render.
    int32_t djupFore[tvinne::kDeepCount];
    const bool djupSamma = performance.render(panel, engine, djupFore);
    const bool djupAndrat = !djupSamma && djupFormarNoter(djupFore, engine.deep);

    // 14. What the next block expects of the host.
    const double nastaPpq = ph.ppq + double(n) * panel.bpm / (60.0 * sampleRate);
    const bool foljer = d[tvinne::djupnr::klockaIn] == 0 && ph.harPosition && u.vard;
    hostWasPlaying = foljer && ph.spelar;
    expectedPpqValid = foljer && ph.spelar && ph.giltig;
    expectedPpq = nastaPpq;

    // 15. Requests, refresh and the grid lock.
    if (taBegaran(stepPressed))
        motor.stepRequest = true;
    if (taBegaran(homePressed))
        motor.hem();
    motor.refresh(panel);
    if (!t.skipLock)
        rutnatsLas(ph);

    // 16. Engine output settings.
    if (t.restart)
        transpose = 0;
    const int32_t baseNote = u.grund + transpose;
    if (d[tvinne::djupnr::baraA] != 0) {
        for (int i = 1; i < 4; ++i)
            if (u.dest[i] == 1)
                u.dest[i] = 0;
        u.multi = false;
        std::fill(std::begin(u.trig), std::end(u.trig), false);
    }
    const int32_t forraNav = engine.navBehaviour;
    engine.navBehaviour = 0;
    const NavUt nu = nav.followNav(u.nav, d, n, sampleRate);
    engine.navBehaviour = nu.navBehaviour;

    // 17. Flushes, at offset 0.
    const bool formar = formarNoter(engine, u, baseNote);
    // Nothing the engine reads changed since the last block and nothing is flushed: its first
    // sample need not read portamento and the controllers again.
    engine.keepReads = !djupAndrat && !t.event && !nu.navMute && !engine.navMute && !formar && engine.navBehaviour == forraNav
                       && nu.velocityScale == engine.velocityScale && u.gateC == engine.gateC
                       && std::equal(std::begin(u.trig), std::end(u.trig), std::begin(engine.trig))
                       && djupSamma && std::memcmp(&panel, &forra, sizeof panel) == 0;
    if (djupAndrat)
        engine.flush(0, emit);
    if (t.event) {
        engine.reset();
        engine.flush(0, emit);
    } else if (nu.navMute || formar) {
        engine.flush(0, emit);
    }

    // 18. The settings into the engine.
    std::copy(std::begin(u.dest), std::end(u.dest), engine.dest);
    std::copy(std::begin(u.cc), std::end(u.cc), engine.cc);
    std::copy(std::begin(u.trig), std::end(u.trig), engine.trig);
    engine.channel = u.kanal;
    engine.baseNote = baseNote;
    engine.trigChannel = u.trigkanal;
    engine.trigNote = u.trignot;
    engine.velocityScale = nu.velocityScale;
    engine.navMute = nu.navMute;
    engine.multi = u.multi;
    engine.gateC = u.gateC;
    engine.pulseNote = u.pulseNote;

    // 19. Voices of steps switched off, and trigger notes whose switch went off.
    for (int s = 0; s < tvinne::kVoices; ++s) {
        const tvinne::Voice& v = engine.voices[s];
        if (v.note < 0)
            continue;
        const int steg = ((v.step % 12) + 12) % 12;
        if (!panel.on[steg] || (s == 4 && !engine.trig[steg]))
            engine.releaseVoice(s, 0, emit);
    }

    // 20. The samples.
    bool flooded = false;
    const auto tick = [&](int i) {
        if (flooded) {
            motor.tick(panel);
            return;
        }
        engine.tick(motor, panel, sampleRate, i, emit);
        if (antal > 1899) {
            engine.flush(i, emit);
            flooded = true;
        }
    };
    // The bar clock's step, in quarter notes a sample; a bar is always four.
    const double perSampel = ticksPerSample / 960.0;
    tvinne::Performance& pf = performance;
    for (int i = 0; i < n; ++i) {
        if (barPending)
            taktsteg(i, emit, flooded);
        // The next queued note is taken at its sample; the samples before it are like any other.
        const int kommande = mb.pos < mb.antal ? koOffset(noteQueue[size_t(mb.pos)]) : n;
        if (kommande <= i) {
            bool steg = taKo(i, mb);
            tick(i);
            // Several MIDI-step notes at one offset give one tick each.
            while (steg && mb.pos < mb.antal && koOffset(noteQueue[size_t(mb.pos)]) <= i) {
                steg = taKo(i, mb);
                tick(i);
            }
        } else if (!flooded) {
            // Samples that can send nothing go in one run, the bar clock stepping with them;
            // a bar line ends the run, for the next sample to take it. A standing motor's bar
            // clock stands, and no bar line is pending after its samples.
            // The bar clock in a local the loop keeps in a register.
            double takt = pf.barClock;
            const int64_t tyst =
                engine.spanTakt(motor, panel, i, std::min(kommande, n) - i, takt, perSampel, 4.0 - 1e-10);
            if (tyst > 0 && !motor.running) {
                barPending = false;
            } else if (tyst > 0 && !(takt >= 4.0 - 1e-10)) {
                pf.barClock = takt;
            } else if (tyst > 0) {
                barPending = true;
                pf.barClock = takt - 4.0 > 0.0 ? takt - 4.0 : 0.0;
            }
            if (tyst > 0) {
                i += int(tyst) - 1;
                continue;
            }
            // The common sample, written out: no call through the closure.
            engine.tick(motor, panel, sampleRate, i, emit);
            if (antal > 1899) {
                engine.flush(i, emit);
                flooded = true;
            }
        } else {
            motor.tick(panel);
        }
        if (!motor.running) {
            barPending = false;
        } else {
            pf.barClock += perSampel;
            barPending = pf.barClock >= 4.0 - 1e-10;
            if (barPending)
                pf.barClock = pf.barClock - 4.0 > 0.0 ? pf.barClock - 4.0 : 0.0;
        }
    }

    // 21. End of block: capture time and what the editor shows.
    capture->clock += double(n) * ticksPerSample;
    const bool grind = motor.gateRemaining > 0;
    publicera(ports.clockOutRunning, motor.running);
    publicera(uiStep, motor.running || tvinne::runType(panel) == 0 || grind ? motor.step : -1);
    publicera(uiRunning, motor.running);
    publicera(uiGate, grind);
    publicera(uiStepB, panel.vaxelB != 0 && panel.mode <= 2 ? motor.gearIdxB : motor.step % 12);
    publicera(uiStepC, panel.vaxelC != 0 ? motor.gearIdxC : motor.step % 12);
    framskrivPosition(ph, n, panel.bpm);
}

void TvinneProcessor::processBlockBypassed(juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    // Bypassed, the plug-in still owns the notes it started: they end here, and nothing that
    // came in goes out.
    const juce::ScopedNoDenormals utanDenormaler;
    audio.clear();
    midi.clear();
    const Spelhuvud ph = lasSpelhuvud();
    int32_t antal = 0;
    Emit emit{this, &midi, &antal};
    engine.flush(0, emit);
    framskrivPosition(ph, audio.getNumSamples(), ph.nyttTempo ? ph.bpm : panel.bpm);
    lanaTystnad(audio);
}

Spelhuvud TvinneProcessor::lasSpelhuvud() noexcept
{
    Spelhuvud ph;
    if (juce::AudioPlayHead* head = getPlayHead()) {
        if (const auto pos = head->getPosition()) {
            const auto bpm = pos->getBpm();
            if (bpm.hasValue() && std::isfinite(*bpm) && *bpm > 0.0) {
                ph.nyttTempo = true;
                ph.bpm = *bpm;
            }
            const auto ppq = pos->getPpqPosition();
            ph.harPosition = true;
            ph.spelar = pos->getIsPlaying();
            ph.giltig = ppq.hasValue() && std::isfinite(*ppq);
            ph.ppq = ph.giltig ? *ppq : 0.0;
            senastePos = {true, ph.spelar, ph.giltig, ph.ppq, 0.0, 0.0};
            return ph;
        }
    }
    if (senastePos.kand) {
        ph.harPosition = true;
        ph.spelar = senastePos.spelar;
        ph.giltig = senastePos.giltig;
        ph.ppq = senastePos.nu(sampleRate);
    }
    return ph;
}

void TvinneProcessor::framskrivPosition(const Spelhuvud& ph, int n, double bpm) noexcept
{
    SenastePosition& sp = senastePos;
    if (!sp.kand || !sp.spelar || !sp.giltig)
        return;
    if (sp.sedan > 0.0 && bpm != sp.bpm) {
        // A new tempo from here: this block's start is the new anchor.
        sp.ppq = ph.ppq;
        sp.sedan = 0.0;
    }
    sp.bpm = bpm;
    sp.sedan += double(n);
}
