#pragma once
// A headless LV2 host on lilv, small enough to drive one plug-in instance block by block from a
// test or from the command line: it loads the bundles on LV2_PATH, offers URID map and unmap,
// options and bounded block length, connects every port, forges MIDI, patch:Set and
// time:Position into the input sequence, decodes MIDI, patch:Set and state-changed atoms from
// the output, applies presets and saves and restores state through lilv.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <lilv/lilv.h>

namespace tvhost {

struct MidiEvent {
    uint32_t frame = 0;
    std::vector<uint8_t> bytes;
};

struct ParamEvent {
    uint32_t frame = 0;
    std::string property; // the full URI
    std::string id;       // the part after "<plugin URI>:", or the full URI for another subject
    float value = 0.0f;
};

// What one run() produced.
struct Block {
    uint32_t frames = 0;
    std::vector<MidiEvent> midi;
    std::vector<ParamEvent> params;
    int stateChanged = 0;
    std::vector<std::vector<float>> audio; // one vector per audio output, frames long
};

// A time:Position; unset fields are left out of the object.
struct Position {
    std::optional<int64_t> frame;
    std::optional<float> speed;       // 0 stopped, 1 playing
    std::optional<int64_t> bar;
    std::optional<double> beat;       // song position in beats
    std::optional<int32_t> beatUnit;
    std::optional<float> beatsPerBar;
    std::optional<float> bpm;
    std::optional<float> barBeat;     // beats since the bar's start
};

struct Preset {
    std::string uri;
    std::string label;
};

class Host {
public:
    // Loads every bundle on LV2_PATH (or lilv's default path) and instantiates the plug-in.
    // ok() tells whether it worked and error() why not. The atom buffers hold atomBytes; 0
    // means at least 64 KiB and what the ports ask for, kDeclared exactly what the ports ask
    // for, as a lean host gives.
    static constexpr uint32_t kDeclared = 0xFFFFFFFFu;
    explicit Host(const std::string& pluginUri, double sampleRate = 48000.0, uint32_t maxBlock = 1024,
                  uint32_t atomBytes = 0);
    // The same in a world whose bundles the caller has loaded and keeps beyond the host: many
    // instances made one after another without parsing the bundles for each.
    Host(LilvWorld* world, const std::string& pluginUri, double sampleRate = 48000.0, uint32_t maxBlock = 1024,
         uint32_t atomBytes = 0);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    bool ok() const { return instance_ != nullptr; }
    const std::string& error() const { return error_; }
    const std::string& uri() const { return uri_; }
    double sampleRate() const { return sampleRate_; }
    uint32_t maxBlock() const { return maxBlock_; }
    size_t audioOutputs() const { return audioOut_.size(); }
    // Bytes of each atom buffer, and the largest rsz:minimumSize the ports declare.
    uint32_t atomCapacity() const;
    uint32_t declaredAtomSize() const { return declared_; }

    uint32_t map(const std::string& uri);
    std::string unmap(uint32_t urid) const;

    // Events for the next run(), placed at a frame of that block; several at one frame keep
    // the order in which they were added.
    void midi(uint32_t frame, const std::vector<uint8_t>& bytes);
    void set(const std::string& id, float value, uint32_t frame = 0); // patch:Set of <uri:id>
    void setDouble(const std::string& id, double value, uint32_t frame = 0); // the same, an atom:Double
    void position(const Position& pos, uint32_t frame = 0);
    // A time:Position of any fields: each a key URI and a value forged as the atom type given
    // (LV2_ATOM__Int, __Long, __Float, __Double or __Bool), in this order.
    struct Falt {
        std::string key;
        std::string type;
        double value = 0.0;
    };
    void position(const std::vector<Falt>& falt, uint32_t frame = 0);
    // A control input port by symbol (e.g. "enabled"); false when there is none.
    bool control(const std::string& symbol, float value);

    // One block of frames (0 .. maxBlock). The audio outputs are filled with a marker value
    // before the call, so a plug-in that does not write them shows it.
    Block run(uint32_t frames);
    // The same block without decoding what came out: for timing the plug-in rather than the
    // host. Returns the number of MIDI events in the output.
    size_t runRaw(uint32_t frames);

    // The plug-in's presets, ordered by URI, shorter first (so "preset2" before "preset10").
    std::vector<Preset> presets() const;
    bool applyPreset(const std::string& presetUri);

    // The whole state as Turtle through lilv, and back.
    std::string saveState();
    bool restoreState(const std::string& turtle);

    // The state properties as the plug-in stores them (key URI to value bytes), straight
    // through its state interface.
    std::map<std::string, std::vector<uint8_t>> stateProperties();
    // The state chunk behind a framework "StateString" property (its Base64 decoded), and
    // restoring from a chunk the same way.
    std::vector<uint8_t> stateChunk();
    bool restoreChunk(const std::vector<uint8_t>& chunk);
    // Restores from the given properties only, straight through the state interface.
    struct Property {
        std::string key;
        std::string type; // an atom type URI, e.g. LV2_ATOM__Int
        std::vector<uint8_t> value;
    };
    bool restoreProperties(const std::vector<Property>& props);
    // The same, giving the LV2_State_Status the plug-in's restore returned (-1 without one).
    int restoreStatus(const std::vector<Property>& props);
    // A program preset's one property: the program index under "<plug-in URI>:Program".
    bool restoreProgram(int32_t index);

    // Called with true right before the plug-in's run callback and with false right after it,
    // on the thread that runs the blocks; nothing of the host itself happens in between.
    void (*aroundRun)(bool entering) = nullptr;

    LilvWorld* world() const { return world_; }
    // The plug-in's instance handle, as a UI gets it through instance access.
    void* handle() const { return instance_ != nullptr ? lilv_instance_get_handle(instance_) : nullptr; }
    const LilvPlugin* plugin() const { return plugin_; }

    struct Impl;

private:
    void connect();

    std::string uri_;
    double sampleRate_;
    uint32_t maxBlock_;
    uint32_t declared_ = 0;
    std::string error_;
    LilvWorld* world_ = nullptr;
    bool ownsWorld_ = true;
    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    std::unique_ptr<Impl> impl_;
    std::vector<std::vector<float>> audioOut_;
    std::vector<uint32_t> audioOutIndex_;
};

// The framework's Base64 flavour ("<size>.<characters>", its own alphabet and bit order).
std::string juceBase64(const std::vector<uint8_t>& bytes);
std::optional<std::vector<uint8_t>> fromJuceBase64(const std::string& text);

// The parameter values of a state chunk: "VC2!", length, XML with <PARAM id=".." value=".."/>.
std::map<std::string, double> chunkParams(const std::vector<uint8_t>& chunk);
// The root element's attributes of a state chunk's XML.
std::map<std::string, std::string> chunkAttributes(const std::vector<uint8_t>& chunk);

} // namespace tvhost
