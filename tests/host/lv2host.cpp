/*
 * Loads one LV2 plug-in through lilv, feeds it events block by block and hands back what it
 * produced, with helpers for its presets and saved state. The constructor builds the URID map,
 * buffers and features, then instantiates, connects and activates. Event methods such as midi, set
 * and position only queue forged atoms, and the next run or runRaw turns the queue into an input
 * sequence, empties it and calls the plug-in. State goes either through lilv, as presets and
 * Turtle text, or straight through the plug-in's state interface with store and retrieve as
 * callbacks. The free functions at the end convert and read the binary chunk held in that state.
 */
#include "tests/host/lv2host.h"

#include <algorithm>
#include <cstring>
#include <regex>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

namespace tvhost {

namespace {

// 65536 bytes, the floor for the atom buffers when the caller names no size. An explicit atomBytes
// may go below it.
constexpr uint32_t kMinAtomBuffer = 1u << 16;
// run fills the audio outputs with this before the plug-in is called, so a sample the plug-in
// leaves unwritten still reads 0.25 in the returned block.
constexpr float kMarker = 0.25f;

// One event waiting for the next block. The atom is stored without trailing padding, which the
// forge adds again when the event is copied into the input sequence.
struct Queued {
    uint32_t frame;
    std::vector<uint8_t> atom; // LV2_Atom header and body
};

// Owns a LilvNode and frees it at scope exit, early returns included. Copying is deleted because
// two owners would free the same node twice. The conversion lets it be passed directly to lilv
// calls that take a const node.
struct Node {
    LilvNode* n;
    explicit Node(LilvNode* node) : n(node) {}
    ~Node() { lilv_node_free(n); }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    operator const LilvNode*() const { return n; }
};

} // namespace

// Everything whose address the plug-in or lilv is given: map handles, option values, port buffers
// and control values. It sits on the heap behind impl_, so those addresses stay fixed as long as
// the host lives.
struct Host::Impl {
    // URID tables
    std::map<std::string, uint32_t> ids;
    // Indexed by URID. Slot 0 is taken from the start, so the first mapped URI gets 1 and 0 stays
    // free to mean no URI.
    std::vector<std::string> uris{""};
    LV2_URID_Map mapF{};
    LV2_URID_Unmap unmapF{};

    // The option array points at these four fields, so they must be set before instantiation and
    // keep the exact types the options declare: three 32-bit ints and a float.
    int32_t maxBlock = 0;
    int32_t minBlock = 1;
    int32_t seqSize = 0;
    float rate = 0.0f;
    std::vector<LV2_Options_Option> options;

    LV2_Feature mapFeature{LV2_URID__map, nullptr};
    LV2_Feature unmapFeature{LV2_URID__unmap, nullptr};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, nullptr};
    LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    // Null-terminated, as LV2 requires. Kept after instantiation because the save and restore
    // calls pass the same list again.
    std::vector<const LV2_Feature*> features;

    // ports
    uint32_t atomIn = UINT32_MAX;
    // UINT32_MAX means that no such port was found, and connect then skips it.
    uint32_t atomOut = UINT32_MAX;
    std::vector<uint64_t> inBuf;  // 8-byte aligned, as atoms need
    std::vector<uint64_t> outBuf;
    uint32_t atomCapacity = 0;
    // Each value is the memory its control port is connected to, so writing here is how the
    // plug-in gets a new setting. Entries must not be erased while the instance lives.
    std::map<std::string, float> controls; // by symbol
    std::map<std::string, uint32_t> controlIndex;

    std::vector<Queued> queue;
    // Shared by enqueue and forbered. Each sets its own buffer before forging, which also clears
    // any open frames, so the two uses must not be interleaved.
    LV2_Atom_Forge forge{};

    static LV2_URID doMap(LV2_URID_Map_Handle h, const char* uri)
    {
        // A known URI returns its old number. A new one takes the current length of uris, so with
        // three slots filled the next URID is 3. Both tables must grow together, or doUnmap would
        // return the wrong URI.
        auto* self = static_cast<Impl*>(h);
        auto it = self->ids.find(uri);
        if (it != self->ids.end())
            return it->second;
        const auto id = uint32_t(self->uris.size());
        self->uris.emplace_back(uri);
        self->ids.emplace(uri, id);
        return id;
    }

    static const char* doUnmap(LV2_URID_Unmap_Handle h, LV2_URID urid)
    {
        auto* self = static_cast<Impl*>(h);
        // URID 0 and numbers not yet handed out give null, which Host::unmap turns into an empty
        // string.
        return urid > 0 && urid < self->uris.size() ? self->uris[urid].c_str() : nullptr;
    }

    uint32_t id(const char* uri) { return doMap(this, uri); }

    // The URIDs of every block, looked up once.
    struct {
        // The initialiser in mapOnce is positional, so a field added or moved here needs the same
        // change there.
        uint32_t midiEvent, chunk, sequence, position, frame, speed, bar, beat, beatUnit, beatsPerBar, bpm;
    } u{};
    // Needs to run before midi, position or a block is used, since they read u directly. The
    // constructor calls it right after the forge is set up.
    void mapOnce()
    {
        u = {id(LV2_MIDI__MidiEvent), id(LV2_ATOM__Chunk),   id(LV2_ATOM__Sequence), id(LV2_TIME__Position),
             id(LV2_TIME__frame),     id(LV2_TIME__speed),   id(LV2_TIME__bar),      id(LV2_TIME__beat),
             id(LV2_TIME__beatUnit),  id(LV2_TIME__beatsPerBar), id(LV2_TIME__beatsPerMinute)};
    }

    // Forges one atom into a queue entry.
    template <typename Fn>
    void enqueue(uint32_t frame, Fn&& fn)
    {
        // The atom must fit in 4096 bytes, header included. The forge keeps pointing at this local
        // buffer after the return, so whoever forges next has to set a buffer first.
        std::vector<uint8_t> buf(4096);
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(buf.data()), buf.size());
        fn();
        const auto* atom = reinterpret_cast<const LV2_Atom*>(buf.data());
        // Cuts the entry to header plus body and drops the padding. A three-byte MIDI message
        // becomes 8 + 3 = 11 bytes.
        buf.resize(sizeof(LV2_Atom) + atom->size);
        queue.push_back({frame, std::move(buf)});
    }

    static const void* getPort(const char* symbol, void* user, uint32_t* size, uint32_t* type)
    {
        // Called by lilv while it builds a state, to read a port's value by symbol. The returned
        // pointer leads into controls, so nothing is copied here.
        auto* self = static_cast<Impl*>(user);
        auto it = self->controls.find(symbol);
        if (it == self->controls.end()) {
            *size = 0;
            *type = 0;
            return nullptr;
        }
        *size = sizeof(float);
        *type = self->id(LV2_ATOM__Float);
        return &it->second;
    }

    static void setPort(const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
    {
        // Called by lilv during a restore. An unknown symbol, or a value that is not a 4-byte
        // Float, is ignored. A match writes into the connected memory, so the plug-in sees it at
        // its next run.
        auto* self = static_cast<Impl*>(user);
        auto it = self->controls.find(symbol);
        if (it != self->controls.end() && size == sizeof(float) && type == self->id(LV2_ATOM__Float))
            std::memcpy(&it->second, value, sizeof(float));
    }

    // Direct state-interface capture.
    std::map<std::string, std::vector<uint8_t>> stored;
    std::map<uint32_t, std::pair<uint32_t, std::vector<uint8_t>>> toRetrieve; // key -> (type, value)

    static LV2_State_Status store(LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t,
                                  uint32_t)
    {
        // Copies the value, since the plug-in's pointer is only good during the call. Entries are
        // keyed by URI, a repeated key replaces the earlier value, and type and flags are not
        // kept.
        auto* self = static_cast<Impl*>(h);
        const auto* p = static_cast<const uint8_t*>(value);
        self->stored[self->uris[key]] = std::vector<uint8_t>(p, p + size);
        return LV2_STATE_SUCCESS;
    }

    static const void* retrieve(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        // Hands out a pointer into toRetrieve, which must stay untouched until the plug-in's
        // restore returns. For an absent key it returns null and leaves the output arguments
        // alone.
        auto* self = static_cast<Impl*>(h);
        auto it = self->toRetrieve.find(key);
        if (it == self->toRetrieve.end())
            return nullptr;
        *size = it->second.second.size();
        *type = it->second.first;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return it->second.second.data();
    }

    const LV2_State_Interface* stateInterface(LilvInstance* inst) const
    {
        return static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(inst, LV2_STATE__interface));
    }
};

// A null world makes the other constructor create, load and later free its own. A world passed in
// by the caller is used as it is and never freed here.
Host::Host(const std::string& pluginUri, double sampleRate, uint32_t maxBlock, uint32_t atomBytes)
    : Host(nullptr, pluginUri, sampleRate, maxBlock, atomBytes)
{
}

Host::Host(LilvWorld* world, const std::string& pluginUri, double sampleRate, uint32_t maxBlock,
           uint32_t atomBytes)
    : uri_(pluginUri), sampleRate_(sampleRate), maxBlock_(maxBlock), ownsWorld_(world == nullptr),
      impl_(std::make_unique<Impl>())
{
    // The handles must be filled before the forge is initialised, because lv2_atom_forge_init maps
    // its atom types through mapF at once.
    Impl& m = *impl_;
    m.mapF = {&m, &Impl::doMap};
    m.unmapF = {&m, &Impl::doUnmap};
    m.mapFeature.data = &m.mapF;
    m.unmapFeature.data = &m.unmapF;
    lv2_atom_forge_init(&m.forge, &m.mapF);
    m.mapOnce();

    world_ = world;
    if (ownsWorld_) {
        world_ = lilv_world_new();
        lilv_world_load_all(world_);
    }

    Node uriNode(lilv_new_uri(world_, pluginUri.c_str()));
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uriNode);
    if (plugin_ == nullptr) {
        // Failure is reported through error_ and not by an exception. The object can still be
        // used: running, preset and state methods test for a missing instance or plug-in and
        // return an empty or failing result.
        error_ = "plug-in not found: " + pluginUri;
        return;
    }

    // Atom buffers: at least what each port asks for.
    Node minSize(lilv_new_uri(world_, LV2_RESIZE_PORT__minimumSize));
    // The largest integer minimumSize found on any port. One capacity serves both atom buffers, so
    // it has to satisfy the most demanding port.
    uint32_t declared = 0;
    const uint32_t nports = lilv_plugin_get_num_ports(plugin_);
    for (uint32_t i = 0; i < nports; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, i);
        if (LilvNodes* sizes = lilv_port_get_value(plugin_, port, minSize)) {
            LILV_FOREACH (nodes, it, sizes) {
                const LilvNode* n = lilv_nodes_get(sizes, it);
                if (lilv_node_is_int(n))
                    declared = std::max(declared, uint32_t(lilv_node_as_int(n)));
            }
            lilv_nodes_free(sizes);
        }
    }
    declared_ = declared;
    // Without a request the capacity is the larger of 65536 and the declared size. kDeclared takes
    // exactly the declared size, falling back to the default if no port declares one. Any other
    // nonzero atomBytes is used as given, even when it is below what the ports ask for.
    uint32_t capacity = std::max(kMinAtomBuffer, declared);
    if (atomBytes == kDeclared && declared > 0)
        capacity = declared;
    else if (atomBytes != 0 && atomBytes != kDeclared)
        capacity = atomBytes;
    // Rounded up to whole 8-byte words: 100 becomes 104. The buffers then get 104 / 8 + 1 = 14
    // words, and the extra word is never counted in the capacity told to the plug-in.
    m.atomCapacity = (capacity + 7u) & ~7u;
    m.inBuf.assign(m.atomCapacity / 8 + 1, 0);
    m.outBuf.assign(m.atomCapacity / 8 + 1, 0);

    m.maxBlock = int32_t(maxBlock);
    m.seqSize = int32_t(m.atomCapacity);
    m.rate = float(sampleRate);
    const uint32_t intType = m.id(LV2_ATOM__Int);
    // The entries point at Impl fields, not at copies. The last entry, with key 0 and a null
    // value, ends the array.
    m.options = {
        {LV2_OPTIONS_INSTANCE, 0, m.id(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &m.maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, m.id(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType, &m.minBlock},
        {LV2_OPTIONS_INSTANCE, 0, m.id(LV2_BUF_SIZE__sequenceSize), sizeof(int32_t), intType, &m.seqSize},
        {LV2_OPTIONS_INSTANCE, 0, m.id(LV2_PARAMETERS__sampleRate), sizeof(float), m.id(LV2_ATOM__Float), &m.rate},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    // Taken only once the vector is filled, since assigning to it may move its storage.
    m.optionsFeature.data = m.options.data();
    m.features = {&m.mapFeature, &m.unmapFeature, &m.optionsFeature, &m.boundedFeature, nullptr};

    instance_ = lilv_plugin_instantiate(plugin_, sampleRate, m.features.data());
    if (instance_ == nullptr) {
        error_ = "instantiate failed";
        return;
    }
    // Ports are connected before activation, and the instance is activated exactly once, which the
    // destructor relies on when it deactivates.
    connect();
    lilv_instance_activate(instance_);
}

Host::~Host()
{
    // The instance goes before the world it was loaded from. impl_ is destroyed after this body,
    // so buffers and features outlive the instance that points to them.
    if (instance_ != nullptr) {
        lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }
    if (world_ != nullptr && ownsWorld_)
        lilv_world_free(world_);
}

void Host::connect()
{
    Impl& m = *impl_;
    Node audio(lilv_new_uri(world_, LV2_CORE__AudioPort));
    Node control(lilv_new_uri(world_, LV2_CORE__ControlPort));
    Node atom(lilv_new_uri(world_, LV2_ATOM__AtomPort));
    Node input(lilv_new_uri(world_, LV2_CORE__InputPort));
    Node output(lilv_new_uri(world_, LV2_CORE__OutputPort));

    // This pass only collects ports and allocates buffers. Connecting waits until it is done, so
    // that all storage exists before the plug-in gets an address.
    const uint32_t nports = lilv_plugin_get_num_ports(plugin_);
    for (uint32_t i = 0; i < nports; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, i);
        const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin_, port));
        if (lilv_port_is_a(plugin_, port, control)) {
            LilvNode* def = nullptr;
            lilv_port_get_range(plugin_, port, &def, nullptr, nullptr);
            // A port without a declared default starts at 0. The node from lilv_port_get_range
            // belongs to the caller and is freed below.
            m.controls[symbol] = def != nullptr ? lilv_node_as_float(def) : 0.0f;
            m.controlIndex[symbol] = i;
            lilv_node_free(def);
        } else if (lilv_port_is_a(plugin_, port, audio)) {
            if (lilv_port_is_a(plugin_, port, output)) {
                // Sized for the largest block, because the connection is made once and reused for
                // every shorter block.
                audioOut_.emplace_back(maxBlock_, 0.0f);
                audioOutIndex_.push_back(i);
            }
        } else if (lilv_port_is_a(plugin_, port, atom)) {
            if (lilv_port_is_a(plugin_, port, input))
                m.atomIn = i;
            else
                m.atomOut = i;
        }
    }
    // std::map nodes stay put, so the addresses hold for the instance's life.
    for (auto& [symbol, value] : m.controls)
        lilv_instance_connect_port(instance_, m.controlIndex[symbol], &value);
    for (size_t c = 0; c < audioOut_.size(); ++c)
        lilv_instance_connect_port(instance_, audioOutIndex_[c], audioOut_[c].data());
    if (m.atomIn != UINT32_MAX)
        lilv_instance_connect_port(instance_, m.atomIn, m.inBuf.data());
    if (m.atomOut != UINT32_MAX)
        lilv_instance_connect_port(instance_, m.atomOut, m.outBuf.data());
}

uint32_t Host::map(const std::string& uri) { return impl_->id(uri.c_str()); }

uint32_t Host::atomCapacity() const { return impl_->atomCapacity; }

bool Host::control(const std::string& symbol, float value)
{
    // Looks the symbol up instead of using operator[], which would add an entry that no port is
    // connected to. The value is not clamped to the port's range and takes effect at the next run.
    auto it = impl_->controls.find(symbol);
    if (it == impl_->controls.end())
        return false;
    it->second = value;
    return true;
}

std::string Host::unmap(uint32_t urid) const
{
    const char* s = Impl::doUnmap(impl_.get(), urid);
    return s != nullptr ? s : "";
}

void Host::midi(uint32_t frame, const std::vector<uint8_t>& bytes)
{
    Impl& m = *impl_;
    m.enqueue(frame, [&] {
        lv2_atom_forge_atom(&m.forge, uint32_t(bytes.size()), m.u.midiEvent);
        lv2_atom_forge_write(&m.forge, bytes.data(), uint32_t(bytes.size()));
    });
}

namespace {

// A patch:Set of <uri:id> whose value `varde` forges.
template <typename Fn>
void forgaSet(Host::Impl& m, const std::string& property, uint32_t frame, Fn&& varde)
{
    // The property is mapped before forging starts. The object carries just the property and value
    // keys, and the callback must forge exactly one atom, which becomes the value.
    const uint32_t urid = m.id(property.c_str());
    m.enqueue(frame, [&] {
        LV2_Atom_Forge_Frame f;
        lv2_atom_forge_object(&m.forge, &f, 0, m.id(LV2_PATCH__Set));
        lv2_atom_forge_key(&m.forge, m.id(LV2_PATCH__property));
        lv2_atom_forge_urid(&m.forge, urid);
        lv2_atom_forge_key(&m.forge, m.id(LV2_PATCH__value));
        varde(&m.forge);
        lv2_atom_forge_pop(&m.forge, &f);
    });
}

} // namespace

void Host::set(const std::string& id, float value, uint32_t frame)
{
    // The property URI is the plug-in URI, a colon and the id: plug-in urn:x and id gain give
    // urn:x:gain. run strips the same prefix from the events it reports.
    forgaSet(*impl_, uri_ + ":" + id, frame, [value](LV2_Atom_Forge* f) { lv2_atom_forge_float(f, value); });
}

void Host::setDouble(const std::string& id, double value, uint32_t frame)
{
    // Same message as set, but the value is a Double atom. run reports only Float values, so a
    // Double sent back by the plug-in does not show up in params.
    forgaSet(*impl_, uri_ + ":" + id, frame, [value](LV2_Atom_Forge* f) { lv2_atom_forge_double(f, value); });
}

void Host::position(const Position& pos, uint32_t frame)
{
    Impl& m = *impl_;
    m.enqueue(frame, [&] {
        LV2_Atom_Forge_Frame f;
        lv2_atom_forge_object(&m.forge, &f, 0, m.u.position);
        // A field without a value leaves its key out altogether, so the plug-in can be given a
        // partial position. Each field has a fixed atom type: Long for frame and bar, Double for
        // beat, Int for beatUnit and Float for the rest.
        if (pos.frame) {
            lv2_atom_forge_key(&m.forge, m.u.frame);
            lv2_atom_forge_long(&m.forge, *pos.frame);
        }
        if (pos.speed) {
            lv2_atom_forge_key(&m.forge, m.u.speed);
            lv2_atom_forge_float(&m.forge, *pos.speed);
        }
        if (pos.bar) {
            lv2_atom_forge_key(&m.forge, m.u.bar);
            lv2_atom_forge_long(&m.forge, *pos.bar);
        }
        if (pos.beat) {
            lv2_atom_forge_key(&m.forge, m.u.beat);
            lv2_atom_forge_double(&m.forge, *pos.beat);
        }
        if (pos.beatUnit) {
            lv2_atom_forge_key(&m.forge, m.u.beatUnit);
            lv2_atom_forge_int(&m.forge, *pos.beatUnit);
        }
        if (pos.beatsPerBar) {
            lv2_atom_forge_key(&m.forge, m.u.beatsPerBar);
            lv2_atom_forge_float(&m.forge, *pos.beatsPerBar);
        }
        if (pos.bpm) {
            lv2_atom_forge_key(&m.forge, m.u.bpm);
            lv2_atom_forge_float(&m.forge, *pos.bpm);
        }
        if (pos.barBeat) {
            lv2_atom_forge_key(&m.forge, m.id(LV2_TIME__barBeat));
            lv2_atom_forge_float(&m.forge, *pos.barBeat);
        }
        lv2_atom_forge_pop(&m.forge, &f);
    });
}

void Host::position(const std::vector<Falt>& falt, uint32_t frame)
{
    Impl& m = *impl_;
    m.enqueue(frame, [&] {
        LV2_Atom_Forge_Frame f;
        lv2_atom_forge_object(&m.forge, &f, 0, m.u.position);
        // Here the caller picks both key and atom type, so a property can be sent with a type
        // other than the one the overload above uses. A type that is not Int, Long, Bool or Float
        // is forged as Double, and Int and Long drop the fraction: 3.7 becomes 3.
        for (const Falt& x : falt) {
            lv2_atom_forge_key(&m.forge, m.id(x.key.c_str()));
            if (x.type == LV2_ATOM__Int)
                lv2_atom_forge_int(&m.forge, int32_t(x.value));
            else if (x.type == LV2_ATOM__Long)
                lv2_atom_forge_long(&m.forge, int64_t(x.value));
            else if (x.type == LV2_ATOM__Bool)
                lv2_atom_forge_bool(&m.forge, x.value != 0.0);
            else if (x.type == LV2_ATOM__Float)
                lv2_atom_forge_float(&m.forge, float(x.value));
            else
                lv2_atom_forge_double(&m.forge, x.value);
        }
        lv2_atom_forge_pop(&m.forge, &f);
    });
}

namespace {

// The input sequence of the queued events, an empty output chunk, the marker in the audio.
void forbered(Host::Impl& m, uint32_t frames);

} // namespace

Block Host::run(uint32_t frames)
{
    Impl& m = *impl_;
    Block out;
    out.frames = frames;
    // A block longer than the connected audio buffers is refused. The queued events are dropped,
    // so they cannot turn up in a later block, and the result has frames set but no audio.
    if (instance_ == nullptr || frames > maxBlock_) {
        m.queue.clear();
        return out;
    }
    forbered(m, frames);
    // Fills the whole buffer, not just this block's frames. runRaw leaves this out, so its audio
    // buffers keep their earlier content.
    for (auto& ch : audioOut_)
        std::fill(ch.begin(), ch.end(), kMarker);

    // The optional hook is called with true just before the plug-in's run and with false just
    // after, so the preparation and the reading of results fall outside it.
    if (aroundRun != nullptr)
        aroundRun(true);
    lilv_instance_run(instance_, frames);
    if (aroundRun != nullptr)
        aroundRun(false);

    for (auto& ch : audioOut_)
        out.audio.emplace_back(ch.begin(), ch.begin() + frames);

    auto* outSeq = reinterpret_cast<LV2_Atom_Sequence*>(m.outBuf.data());
    const uint32_t midiType = m.id(LV2_MIDI__MidiEvent);
    const uint32_t objectType = m.id(LV2_ATOM__Object);
    const uint32_t blankType = m.id(LV2_ATOM__Blank);
    const uint32_t patchSet = m.id(LV2_PATCH__Set);
    const uint32_t stateChanged = m.id(LV2_STATE__StateChanged);
    // The type is still Chunk if the plug-in wrote no sequence or has no atom output. The block
    // then carries audio only.
    if (outSeq->atom.type != m.id(LV2_ATOM__Sequence))
        return out;
    LV2_ATOM_SEQUENCE_FOREACH (outSeq, ev) {
        const auto frame = uint32_t(ev->time.frames);
        if (ev->body.type == midiType) {
            const auto* p = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body));
            // Copied out, because the next block overwrites the output buffer.
            out.midi.push_back({frame, std::vector<uint8_t>(p, p + ev->body.size)});
        } else if (ev->body.type == objectType || ev->body.type == blankType) {
            const auto* obj = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
            if (obj->body.otype == patchSet) {
                // lv2_atom_object_get leaves a pointer untouched when its key is missing, so both
                // must start as null for the test below to work.
                const LV2_Atom* property = nullptr;
                const LV2_Atom* value = nullptr;
                lv2_atom_object_get(obj, m.id(LV2_PATCH__property), &property, m.id(LV2_PATCH__value), &value, 0);
                if (property != nullptr && property->type == m.id(LV2_ATOM__URID) && value != nullptr
                    && value->type == m.id(LV2_ATOM__Float)) {
                    ParamEvent pe;
                    pe.frame = frame;
                    pe.property = unmap(reinterpret_cast<const LV2_Atom_URID*>(property)->body);
                    const std::string prefix = uri_ + ":";
                    // rfind with position 0 matches only at the very start. With plug-in urn:x,
                    // urn:x:gain gives the id gain, while a property outside that prefix keeps its
                    // full URI as id.
                    pe.id = pe.property.rfind(prefix, 0) == 0 ? pe.property.substr(prefix.size()) : pe.property;
                    pe.value = reinterpret_cast<const LV2_Atom_Float*>(value)->body;
                    out.params.push_back(std::move(pe));
                }
            } else if (obj->body.otype == stateChanged) {
                ++out.stateChanged;
            }
        }
    }
    return out;
}

namespace {

// Shared first step of run and runRaw. It consumes the queue, so each event reaches the plug-in in
// one block only. The stable sort keeps events on the same frame in the order they were queued.
void forbered(Host::Impl& m, uint32_t frames)
{
    // Input sequence, events in frame order.
    std::stable_sort(m.queue.begin(), m.queue.end(),
                     [](const Queued& a, const Queued& b) { return a.frame < b.frame; });
    lv2_atom_forge_set_buffer(&m.forge, reinterpret_cast<uint8_t*>(m.inBuf.data()), m.atomCapacity);
    LV2_Atom_Forge_Frame seq;
    lv2_atom_forge_sequence_head(&m.forge, &seq, 0);
    for (const Queued& q : m.queue) {
        // Late events are moved to the last frame: frame 700 in a block of 512 lands on 511. With
        // zero frames everything goes to 0. Clamping after the sort cannot break the order.
        lv2_atom_forge_frame_time(&m.forge, frames > 0 ? std::min(q.frame, frames - 1) : 0);
        // Writes the stored header and body as one piece and pads to 8 bytes. An 11-byte MIDI atom
        // takes 16 bytes after its 8-byte time stamp.
        lv2_atom_forge_write(&m.forge, q.atom.data(), uint32_t(q.atom.size()));
    }
    lv2_atom_forge_pop(&m.forge, &seq);
    m.queue.clear();

    // Output: an empty chunk as large as the buffer.
    auto* outSeq = reinterpret_cast<LV2_Atom_Sequence*>(m.outBuf.data());
    // Must be redone for every block, since the plug-in replaces this header with its own. The
    // size tells it how much room there is for the body, so the 8 header bytes are taken off.
    outSeq->atom.type = m.u.chunk;
    outSeq->atom.size = m.atomCapacity - uint32_t(sizeof(LV2_Atom));
}

} // namespace

size_t Host::runRaw(uint32_t frames)
{
    Impl& m = *impl_;
    if (instance_ == nullptr || frames > maxBlock_) {
        m.queue.clear();
        return 0;
    }
    forbered(m, frames);
    if (aroundRun != nullptr)
        aroundRun(true);
    lilv_instance_run(instance_, frames);
    if (aroundRun != nullptr)
        aroundRun(false);
    // Only counts the MIDI events and copies nothing out. 0 is also the answer when the block was
    // refused or the plug-in wrote no sequence.
    const auto* outSeq = reinterpret_cast<const LV2_Atom_Sequence*>(m.outBuf.data());
    if (outSeq->atom.type != m.u.sequence)
        return 0;
    const uint32_t midiType = m.u.midiEvent;
    size_t n = 0;
    LV2_ATOM_SEQUENCE_FOREACH (outSeq, ev)
        n += ev->body.type == midiType ? 1 : 0;
    return n;
}

std::vector<Preset> Host::presets() const
{
    std::vector<Preset> result;
    if (plugin_ == nullptr)
        return result;
    Node presetClass(lilv_new_uri(world_, LV2_PRESETS__Preset));
    Node label(lilv_new_uri(world_, LILV_NS_RDFS "label"));
    LilvNodes* related = lilv_plugin_get_related(plugin_, presetClass);
    LILV_FOREACH (nodes, it, related) {
        const LilvNode* p = lilv_nodes_get(related, it);
        // Has to come before the label lookup, because a preset's own data is not in the world
        // until its resource is loaded.
        lilv_world_load_resource(world_, p);
        Preset pr;
        pr.uri = lilv_node_as_uri(p);
        if (LilvNodes* labels = lilv_world_find_nodes(world_, p, label, nullptr)) {
            if (lilv_nodes_size(labels) > 0)
                pr.label = lilv_node_as_string(lilv_nodes_get_first(labels));
            lilv_nodes_free(labels);
        }
        result.push_back(std::move(pr));
    }
    lilv_nodes_free(related);
    // "preset2" before "preset10"
    std::sort(result.begin(), result.end(), [](const Preset& a, const Preset& b) {
        // Shorter URIs come first and equal lengths compare as text. That gives numeric order as
        // long as the URIs differ only in an unpadded number at the end.
        return a.uri.size() != b.uri.size() ? a.uri.size() < b.uri.size() : a.uri < b.uri;
    });
    return result;
}

bool Host::applyPreset(const std::string& presetUri)
{
    if (instance_ == nullptr)
        return false;
    Node p(lilv_new_uri(world_, presetUri.c_str()));
    lilv_world_load_resource(world_, p);
    // Uses the host's own map, so the type numbers in the state are the ones setPort compares
    // with.
    LilvState* state = lilv_state_new_from_world(world_, &impl_->mapF, p);
    if (state == nullptr)
        return false;
    // Restores both parts of a state: properties go to the plug-in's restore, and port values come
    // back through setPort into controls.
    lilv_state_restore(state, instance_, &Impl::setPort, impl_.get(), 0, impl_->features.data());
    lilv_state_free(state);
    return true;
}

std::string Host::saveState()
{
    if (instance_ == nullptr)
        return {};
    Impl& m = *impl_;
    // Port values are read through getPort, the rest from the plug-in's own save. An empty string
    // is returned if lilv cannot build or write the state.
    LilvState* state = lilv_state_new_from_instance(plugin_, instance_, &m.mapF, nullptr, nullptr, nullptr, nullptr,
                                                    &Impl::getPort, &m, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                                    m.features.data());
    if (state == nullptr)
        return {};
    char* text = lilv_state_to_string(world_, &m.mapF, &m.unmapF, state, "urn:tvinne:test:state", nullptr);
    std::string result = text != nullptr ? text : "";
    lilv_free(text);
    lilv_state_free(state);
    return result;
}

bool Host::restoreState(const std::string& turtle)
{
    if (instance_ == nullptr)
        return false;
    LilvState* state = lilv_state_new_from_string(world_, &impl_->mapF, turtle.c_str());
    if (state == nullptr)
        return false;
    lilv_state_restore(state, instance_, &Impl::setPort, impl_.get(), 0, impl_->features.data());
    lilv_state_free(state);
    return true;
}

std::map<std::string, std::vector<uint8_t>> Host::stateProperties()
{
    Impl& m = *impl_;
    // Cleared first, so properties from an earlier save cannot linger when the plug-in now stores
    // fewer or cannot save at all.
    m.stored.clear();
    if (instance_ == nullptr)
        return {};
    const LV2_State_Interface* si = m.stateInterface(instance_);
    if (si == nullptr || si->save == nullptr)
        return {};
    si->save(lilv_instance_get_handle(instance_), &Impl::store, &m, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
             m.features.data());
    return m.stored;
}

std::vector<uint8_t> Host::stateChunk()
{
    const auto props = stateProperties();
    const auto it = props.find(uri_ + ":StateString");
    if (it == props.end())
        return {};
    // An LV2 string value normally counts its terminating null, so one is removed before decoding.
    // A missing property and undecodable text both give an empty vector, the same as an empty
    // chunk.
    std::string text(it->second.begin(), it->second.end());
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return fromJuceBase64(text).value_or(std::vector<uint8_t>{});
}

bool Host::restoreChunk(const std::vector<uint8_t>& chunk)
{
    const std::string text = juceBase64(chunk);
    std::vector<uint8_t> value(text.begin(), text.end());
    // The counterpart of stateChunk: the terminator is part of an atom String's size and must be
    // added.
    value.push_back(0);
    return restoreProperties({{uri_ + ":StateString", LV2_ATOM__String, std::move(value)}});
}

bool Host::restoreProgram(int32_t index)
{
    // The four bytes of the int in the machine's own byte order, which is how an atom Int is laid
    // out.
    std::vector<uint8_t> value(sizeof index);
    std::memcpy(value.data(), &index, sizeof index);
    return restoreProperties({{uri_ + ":Program", LV2_ATOM__Int, std::move(value)}});
}

bool Host::restoreProperties(const std::vector<Property>& props) { return restoreStatus(props) == LV2_STATE_SUCCESS; }

int Host::restoreStatus(const std::vector<Property>& props)
{
    Impl& m = *impl_;
    // -1 means that restore was never called, for want of an instance or a state interface.
    // Otherwise the plug-in's own status is returned, where LV2_STATE_SUCCESS is 0.
    if (instance_ == nullptr)
        return -1;
    const LV2_State_Interface* si = m.stateInterface(instance_);
    if (si == nullptr || si->restore == nullptr)
        return -1;
    // Filled before the call because retrieve answers from it, and emptied only after restore has
    // returned. If a key is given twice, the last one counts.
    m.toRetrieve.clear();
    for (const Property& p : props)
        m.toRetrieve[m.id(p.key.c_str())] = {m.id(p.type.c_str()), p.value};
    const auto status = si->restore(lilv_instance_get_handle(instance_), &Impl::retrieve, &m,
                                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, m.features.data());
    m.toRetrieve.clear();
    return int(status);
}

namespace {
// The position of a character is its 6-bit value: the dot is 0, A is 1 and the plus sign is 63.
const char kAlfabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
}

std::string juceBase64(const std::vector<uint8_t>& bytes)
{
    // Bits divided by 6, rounded up: one byte needs (8 + 5) / 6 = 2 characters. The byte count
    // goes first in decimal, since the characters alone do not show where the last byte ends.
    const size_t chars = (bytes.size() * 8 + 5) / 6;
    std::string s = std::to_string(bytes.size()) + ".";
    // bit k of the stream is bit k % 8 of byte k / 8
    for (size_t i = 0; i < chars; ++i) {
        int v = 0;
        for (int b = 0; b < 6; ++b) {
            const size_t bit = i * 6 + size_t(b);
            // Bits past the last byte count as 0. For the single byte 0xFF the first character
            // takes six ones, 63 or plus, and the second the remaining two, 3 or C, which gives
            // 1.+C as the text.
            if (bit / 8 < bytes.size() && ((bytes[bit / 8] >> (bit % 8)) & 1))
                v |= 1 << b;
        }
        s += kAlfabet[v];
    }
    return s;
}

std::optional<std::vector<uint8_t>> fromJuceBase64(const std::string& text)
{
    // Only the first dot separates, as later ones are data characters with value 0. The text is
    // rejected when the dot or the size is missing, or when the size has anything but digits.
    const auto dot = text.find('.');
    if (dot == std::string::npos || dot == 0)
        return std::nullopt;
    size_t size = 0;
    for (size_t i = 0; i < dot; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        size = size * 10 + size_t(text[i] - '0');
    }
    // The stated size decides the length of the result. Data that ends early leaves zeros, and
    // bits beyond the size are ignored.
    std::vector<uint8_t> out(size, 0);
    size_t pos = 0;
    for (size_t i = dot + 1; i < text.size(); ++i) {
        const char* hit = std::strchr(kAlfabet, text[i]);
        // strchr also finds the terminator when asked for a null character, hence the second test.
        // Characters outside the alphabet are skipped without moving pos, so a line break in the
        // text does no harm.
        if (hit == nullptr || *hit == '\0')
            continue;
        const int v = int(hit - kAlfabet);
        // pos advances by six for every accepted character, even when its bits are 0 or out of
        // range. For 1.+C the plus sets bits 0 to 5 and the C bits 6 and 7, giving 0xFF.
        for (int b = 0; b < 6; ++b, ++pos)
            if (pos / 8 < out.size() && ((v >> b) & 1))
                out[pos / 8] = uint8_t(out[pos / 8] | (1u << (pos % 8)));
    }
    return out;
}

namespace {

std::string chunkXml(const std::vector<uint8_t>& chunk)
{
    // The layout is the four-byte mark, a 32-bit little-endian length and then the XML. A chunk
    // with another mark, or with nothing after the header, gives an empty string.
    if (chunk.size() <= 8 || std::memcmp(chunk.data(), "VC2!", 4) != 0)
        return {};
    // Put together byte by byte, so the machine's byte order does not matter: 10 01 00 00 in hex
    // is 16 + 256 = 272.
    const uint32_t n = uint32_t(chunk[4]) | uint32_t(chunk[5]) << 8 | uint32_t(chunk[6]) << 16
        | uint32_t(chunk[7]) << 24;
    // A length larger than the data is cut to what is there, and bytes after the stated length are
    // left out.
    const size_t len = std::min<size_t>(n, chunk.size() - 8);
    return std::string(reinterpret_cast<const char*>(chunk.data()) + 8, len);
}

std::string unescape(std::string s)
{
    // The ampersand entity must come last. Otherwise &amp;lt; would first become &lt; and then be
    // decoded a second time to a bare less-than sign.
    const std::pair<const char*, const char*> ents[] = {
        {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
    for (const auto& [from, to] : ents) {
        size_t p = 0;
        while ((p = s.find(from, p)) != std::string::npos) {
            s.replace(p, std::strlen(from), to);
            // Continues after the inserted text, so &amp;amp; is decoded one level only, to &amp;.
            p += std::strlen(to);
        }
    }
    return s;
}

} // namespace

std::map<std::string, double> chunkParams(const std::vector<uint8_t>& chunk)
{
    std::map<std::string, double> out;
    const std::string xml = chunkXml(chunk);
    // Matches just this spelling: id before value, single spaces and no space before the closing
    // slash. Elements written otherwise are passed over.
    static const std::regex param(R"re(<PARAM id="([^"]*)" value="([^"]*)"/>)re");
    // A repeated id keeps the last value, and text that does not start with a number becomes 0.
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), param); it != std::sregex_iterator(); ++it)
        out[unescape((*it)[1].str())] = std::strtod((*it)[2].str().c_str(), nullptr);
    return out;
}

std::map<std::string, std::string> chunkAttributes(const std::vector<uint8_t>& chunk)
{
    std::map<std::string, std::string> out;
    const std::string xml = chunkXml(chunk);
    auto start = xml.find('<');
    // Steps past an XML declaration to the first real element. If the declaration is never closed,
    // both searches give npos and the result is empty.
    if (start != std::string::npos && xml.compare(start, 2, "<?") == 0)
        start = xml.find('<', xml.find("?>", start));
    if (start == std::string::npos)
        return out;
    const auto end = xml.find('>', start);
    // Only the first element's opening tag is searched, so attributes of nested elements are not
    // mixed in. Without a closing bracket the tag runs to the end of the text.
    const std::string tag = xml.substr(start, end - start);
    static const std::regex attr(R"re(([A-Za-z_][A-Za-z0-9_]*)="([^"]*)")re");
    for (auto it = std::sregex_iterator(tag.begin(), tag.end(), attr); it != std::sregex_iterator(); ++it)
        out[(*it)[1].str()] = unescape((*it)[2].str());
    return out;
}

} // namespace tvhost
