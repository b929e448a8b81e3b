#pragma once
// Frame-by-frame measurements for the on-screen graphs. A channel collects,
// per frame, ticks of the performance timer between a start and a stop, or
// values added to it, or both. At every record point (once per record
// interval) each channel appends the period's mean per frame, its smallest
// and its largest frame to three histories of fixed length, oldest first.
// Channels live in groups, groups in data sets.
//
// All state is process-wide and unsynchronised: GUI thread only. Indices
// given to group() and channel() are not checked; the opening operations
// create whatever is missing and may move existing channels in memory, so
// pointers to channels stay valid only until the next opening that adds
// channels to their group.

#include "container/array.h"
#include "container/vector.h"
#include "geometry/simple_geometry.h"
#include "string/str_class.h"

#include <cstdint>

namespace Engine {
namespace Profiler {

namespace Config {
// History length of new channels and data sets (64 at start).
unsigned channelResolution();
// Stores n and resizes the histories of both global data sets.
void setChannelResolution(unsigned n);
// Seconds between record points (0.5 at start); read at the next frame
// step. An interval of 0 or less records once per frame step.
float recordInterval();
void setRecordInterval(float seconds);
} // namespace Config

class CChannel {
public:
    std::uint64_t startCount = 0;
    std::uint64_t periodTicks = 0;
    std::uint64_t minimumTicks = 0;
    std::uint64_t maximumTicks = 0;
    std::uint64_t frameTicks = 0;
    float periodValue = 0;
    float minimumValue = 0;
    float maximumValue = 0;
    float frameValue = 0;
    std::uint32_t frames = 0;
    // Set until the first advance(), which records zeros.
    bool fresh = true;
    float color[3] = {0, 0, 0};
    CString name;
    // Oldest first, newest last; all three have the same length.
    CArray<float> history;
    CArray<float> minimum_history;
    CArray<float> maximum_history;

    // Histories of channelResolution() zeros, named "[unnamed]".
    CChannel();

    void setColor(float r, float g, float b);
    // Dark grey for odd i, white for even i.
    void generateColor(unsigned i);
    bool isActive() const;

    // Charges the running channel (when recording), then runs this one.
    void start();
    // Charges this channel (when recording); afterwards no channel runs.
    void stop();
    void accumulate(float x);
    void accumulatei(const std::uint64_t& ticks);
    // Closes the current frame into the period's minimum and maximum.
    void nextFrame(float unused = 0);
    // Closes the record period and appends one sample to each history.
    void advance();
    // Changes the history length. Growing keeps every sample and appends
    // zeros; shrinking keeps the newest n samples. The all-ones value
    // changes nothing.
    void setResolution(unsigned n);
    // Takes over other's histories (other is left with none) and name and
    // copies its counters and colour; fresh stays as it was.
    void adoptFrom(CChannel& other);

private:
    void charge();
};

class CGroup : public CArray<CChannel> {
public:
    unsigned resolution;
    float color[3];
    CString name;

    // No channels; takes the next colour of the profiler's colour cycle.
    CGroup();

    void setResolution(unsigned n);
    // Takes over other's channels and name and copies its colour; the own
    // channels are destroyed first and the own resolution stays.
    void adoptFrom(CGroup& other);

    CChannel& channel(unsigned i) { return (*this)[i]; }
    const CChannel& channel(unsigned i) const { return (*this)[i]; }
    unsigned channels() const { return count(); }
};

class CData : public CArray<CGroup> {
public:
    CData();

    // Makes sure that group g and its channel c exist and returns the
    // channel; never shrinks anything. Adding channels to a group moves its
    // channels in memory: a running one among them is stopped (and charged)
    // first.
    CChannel* openChannel(unsigned g, unsigned c);
    // openChannel, then Profiler::start on the result.
    CChannel* activate(unsigned g, unsigned c);
    // Closes the frame of every channel.
    void update(float unused = 0);
    // Closes the record period of every channel.
    void advance();
    void setResolution(unsigned n);
    unsigned countChannels() const;

    CGroup& group(unsigned i) { return (*this)[i]; }
    const CGroup& group(unsigned i) const { return (*this)[i]; }
    unsigned groups() const { return count(); }
    unsigned resolution() const { return resolution_; }

private:
    unsigned resolution_;
};

// A graph drawn from profiler data. The lists below do not own their graphs;
// a graph must be uninstalled before it is destroyed. The graph does not own
// its data set.
class CGraph {
public:
    // Drawn at the graph's top left.
    CString title;
    // How rows are formed: 0 one per channel, 1 one per group, 2 one in all.
    unsigned int rowMode = 0;
    CData* data;
    Engine::CSimpleGeometry outline;
    bool showLabels = true;
    // The selected channel; -1 for none.
    int selectedGroup = -1;
    int selectedChannel = -1;

    explicit CGraph(CData* shown = nullptr) : data(shown) {}
    // Virtual because the graph lists are vectors that could delete.
    virtual ~CGraph() = default;
    virtual void draw() = 0;
    virtual void update() = 0;
    virtual void install() = 0;
    virtual void uninstall() = 0;
};

// The frame rate, filled by the frame step itself.
extern CData fps_data;
// Timing channels opened by group and channel number.
extern CData time_data;
extern CChannel* active_channel;
// Set at the first record point; before it nothing is charged.
extern bool record;
extern float current_time;
extern std::uint64_t last_change;
extern CReferenceVector<CGraph> orthographic_graphs;
extern CReferenceVector<CGraph> perspective_graphs;

// Copies the next of 11 cycling colours into rgb.
void pickColor(float* rgb);

// The frame step: adds the frame clock's rate to the frame-rate channel,
// closes every channel's frame, adds elapsed to current_time and records
// once per record interval passed; after a record the installed graphs
// rebuild.
void update(float elapsed);
// update() with the frame clock's step.
void update();
// Stops the running channel, opens the timing channel and runs it.
CChannel* start(unsigned g, unsigned c);
// Stops the running channel and opens the timing channel.
CChannel* openChannel(unsigned g, unsigned c);
// Charges the running channel (when recording); afterwards none runs.
void stop();
// Runs channel, stopping and charging another running one; returns the
// channel that ran before (null for none).
CChannel* start(CChannel* channel);
CChannel* activeChannel();
std::uint64_t& lastChange();
void renderOrthographic();
void renderPerspective();

} // namespace Profiler
} // namespace Engine
