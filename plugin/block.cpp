// The audio block driver: the road from the host's block to the emitted MIDI, with the
// framework entries around it. Its stages, in order, are the list in processBlock; MIDI input
// is in midiin.cpp, the transport, grid and memory chain in transport.cpp.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugin/deepspec.h"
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
    if (fore[18] != efter[18] || fore[20] != efter[20])
        return true;
    for (int i = 82; i <= 93; ++i)
        if (fore[i] != efter[i])
            return true;
    for (int i = 118; i <= 133; ++i)
        if (fore[i] != efter[i])
            return true;
    return false;
}

} // namespace

float begransaRaw(int i, float v) noexcept { return limit(v, kGranser.raw[i]); }
float begransaDeep(int i, float v) noexcept { return limit(v, kGranser.deep[i]); }

void Emit::operator()(int status, int data1, int data2, int sampleOffset) const noexcept
{
    Capture& c = *p->capture;
    // An absurd tempo can carry the clock past what a tick holds; such a tick is no time at all.
    const double t = std::round(c.clock + double(sampleOffset) * p->ticksPerSample);
    const int64_t tick = (t >= 0.0 && t < 0x1p62) ? int64_t(t) : 0;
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
    const auto v = [this, &g](int i) { return limit(rawParams[size_t(i)]->load(), g.raw[i]); };
    const auto heltal = [&v](int i) { return int32_t(v(i)); };

    tvinne::Panel& p = panel;
    for (int s = 0; s < 12; ++s) {
        p.a[s] = v(raw::a + s);
        p.b[s] = v(raw::b + s);
        p.c[s] = v(raw::c + s);
        p.slap[s] = v(raw::slap + s);
        p.k[s] = heltal(raw::k + s);
        p.on[s] = pa(v(raw::on + s));
        p.tid[s] = v(raw::tid + s);
        u.trig[s] = pa(v(raw::t + s));
    }
    p.tidPa = pa(v(raw::tidPa));
    p.tidLas = pa(v(raw::tidLas));
    p.kryp = v(raw::kryp);
    p.kall = v(raw::kall);
    p.vaxelB = heltal(raw::vaxelB);
    p.vaxelC = heltal(raw::vaxelC);
    p.langdB = heltal(raw::langdB);
    p.langdC = heltal(raw::langdC);
    p.slapPa = pa(v(raw::slapPa));
    p.mode = heltal(raw::mode);
    p.reset = heltal(raw::reset);
    p.speed = v(raw::speed);
    p.synk = pa(v(raw::synk));
    p.lin = v(raw::lin);
    p.x2 = v(raw::x2);
    p.d2 = v(raw::d2);
    p.clockDepth = v(raw::clockDepth);
    p.fine = pa(v(raw::fine));
    p.clockSource = heltal(raw::clockSource);
    p.ctill = heltal(raw::ctill);
    p.duty = v(raw::duty);
    p.portA = v(raw::portA);
    p.portB = v(raw::portB);
    p.range5 = pa(v(raw::range5));

    for (int i = 0; i < kDeepAntal; ++i)
        performance.deep[i] = int32_t(limit(rawDeep[size_t(i)]->load(), g.deep[i]));

    // Read with the panel, so the generation check covers them too.
    u.vard = pa(v(raw::vard));
    u.nav = pa(v(raw::nav));
    u.keyboard = pa(v(raw::keyboard));
    u.midisteg = pa(v(raw::midisteg));
    u.multi = pa(v(raw::multi));
    u.gateC = pa(v(raw::gateC));
    u.grund = heltal(raw::grund);
    u.kanal = heltal(raw::kanal);
    u.trignot = heltal(raw::trignot);
    u.trigkanal = heltal(raw::trigkanal);
    u.pulseNote = heltal(raw::pulseNote);
    for (int i = 0; i < 4; ++i) {
        u.dest[i] = heltal(raw::dest + i);
        u.cc[i] = heltal(raw::cc + i);
    }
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
    if (d[23] != 0) {
        klockHandelse = ports.transport.exchange(0);
        const double in = ports.inBpm.load();
        if (in > 0.0)
            panel.bpm = in;
    }

    // 7. Capture time.
    ticksPerSample = panel.bpm * 16.0 / sampleRate;
    ports.clockOutBpm.store(panel.bpm);

    // 8. Held notes are kept only while the setting is on.
    if (d[19] == 0)
        std::fill(std::begin(engine.heldNotes), std::end(engine.heldNotes), 0);

    // 9. Panic ends the block.
    if (panicPressed.exchange(false)) {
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

    // 11. Transport.
    Transport t = transport(ph, u, klockHandelse, forra.mode, forra.gridMode, forra.speed);

    // 12. Memory chain at block start, and the base panel.
    minnesKedja(ph, t);

    // 13. Render.
    int32_t djupFore[tvinne::kDeepCount];
    std::copy(std::begin(engine.deep), std::end(engine.deep), djupFore);
    performance.render(panel, engine);
    const bool djupAndrat = djupFormarNoter(djupFore, engine.deep);

    // 14. What the next block expects of the host.
    const double nastaPpq = ph.ppq + double(n) * panel.bpm / (60.0 * sampleRate);
    const bool foljer = d[23] == 0 && ph.harPosition && u.vard;
    hostWasPlaying = foljer && ph.spelar;
    expectedPpqValid = foljer && ph.spelar && ph.giltig;
    expectedPpq = nastaPpq;

    // 15. Requests, refresh and the grid lock.
    if (stepPressed.exchange(false))
        motor.stepRequest = true;
    if (homePressed.exchange(false))
        motor.hem();
    motor.refresh(panel);
    if (!t.skipLock)
        rutnatsLas(ph);

    // 16. Engine output settings.
    if (t.restart)
        transpose = 0;
    const int32_t baseNote = u.grund + transpose;
    if (d[180] != 0) {
        for (int i = 1; i < 4; ++i)
            if (u.dest[i] == 1)
                u.dest[i] = 0;
        u.multi = false;
        std::fill(std::begin(u.trig), std::end(u.trig), false);
    }
    engine.navBehaviour = 0;
    const NavUt nu = nav.followNav(u.nav, d, n, sampleRate);
    engine.navBehaviour = nu.navBehaviour;

    // 17. Flushes, at offset 0.
    if (djupAndrat)
        engine.flush(0, emit);
    if (t.event) {
        engine.reset();
        engine.flush(0, emit);
    } else if (nu.navMute || formarNoter(engine, u, baseNote)) {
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
        if (mb.pos < mb.antal) {
            bool steg = taKo(i, mb);
            tick(i);
            // Several MIDI-step notes at one offset give one tick each.
            while (steg && mb.pos < mb.antal && koOffset(noteQueue[size_t(mb.pos)]) <= i) {
                steg = taKo(i, mb);
                tick(i);
            }
        } else if (!flooded) {
            // Samples that can send nothing go in one run, the bar clock stepping with them;
            // a bar line ends the run, for the next sample to take it.
            const int64_t tyst = engine.span(motor, panel, i, n - i, [&pf, perSampel, this] {
                pf.barClock += perSampel;
                barPending = pf.barClock >= 4.0 - 1e-10;
                if (barPending)
                    pf.barClock = pf.barClock - 4.0 > 0.0 ? pf.barClock - 4.0 : 0.0;
                return !barPending;
            });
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
    ports.clockOutRunning.store(motor.running);
    const bool grind = motor.gateRemaining > 0;
    uiStep.store(motor.running || tvinne::runType(panel) == 0 || grind ? motor.step : -1);
    uiRunning.store(motor.running);
    uiGate.store(grind);
    uiStepB.store(panel.vaxelB != 0 && panel.mode <= 2 ? motor.gearIdxB : motor.step % 12);
    uiStepC.store(panel.vaxelC != 0 ? motor.gearIdxC : motor.step % 12);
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
