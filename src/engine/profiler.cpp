/*
 * Collects timing and value samples per channel, in two data sets of groups: fps_data for frame
 * rate and time_data for timed sections. Each frame, update closes every channel's frame. Each
 * time record_interval of elapsed time passes, every history gains one averaged sample with its
 * minimum and maximum. At most one channel is active: starting records the tick count, and
 * stopping or switching charges the elapsed ticks to it once recording has begun. Resizing the
 * resolution through Config resizes every history, keeping the newest samples. Graphs registered
 * in the two vectors are refreshed after each record and drawn by the render calls.
 */
#include "engine/profiler.h"

#include "engine/timing.h"
#include "general/timer.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace Engine {
namespace Profiler {

namespace {

// Constant-initialised, so data sets built during start-up read them safely.
unsigned channel_resolution = 64;
// The number of seconds of elapsed time that make up one recorded sample.
float record_interval = 0.5f;

// Eleven group colours, handed out in turn by pickColor.
const float colors[11][3] = {
    {0, 1, 0},    {1, 1, 0},    {0, 0, 1},    {0, 1, 1}, {1, 0, 0}, {0, 1, 0.5f},
    {0.5f, 1, 0}, {0, 0.5f, 1}, {1, 0.5f, 0}, {1, 1, 1}, {0, 0, 0},
};
unsigned color_at = 0;

float seconds(std::uint64_t ticks) {
    return timer().toSecondsf(ticks);
}

// Returns n zeros, so a new history reads as silence until real samples arrive.
CArray<float> zeros(unsigned n) {
    CArray<float> values(n);
    values.fill(0.0f, 0, n);
    return values;
}

// Gives history n entries. Growing appends zeros after every sample;
// shrinking keeps the newest n samples, so nothing real is overwritten.
void resizeHistory(CArray<float>& history, unsigned n) {
    const unsigned length = history.length();
    if (length == n)
        return;
    CArray<float> resized = zeros(n);
    if (n == 0) {
        history.free();
        return;
    }
    // Example: [a, b, c, d] resized to 2 gives [c, d]; resized to 6 it gives [a, b, c, d, 0, 0].
    if (n < length)
        std::memcpy(resized.pointer(), history.pointer() + (length - n), n * sizeof(float));
    else if (length)
        std::memcpy(resized.pointer(), history.pointer(), length * sizeof(float));
    history.adoptFrom(resized);
}

// Drops the oldest sample. The last entry keeps its old value until advance overwrites it.
void shiftLeft(CArray<float>& history) {
    const unsigned length = history.length();
    if (length > 1)
        std::memmove(history.pointer(), history.pointer() + 1, (length - 1) * sizeof(float));
}

} // namespace

namespace Config {
unsigned channelResolution() {
    return channel_resolution;
}
// Resizes the histories of both global data sets at once. A new record interval takes effect at
// the next update.
void setChannelResolution(unsigned n) {
    channel_resolution = n;
    fps_data.setResolution(n);
    time_data.setResolution(n);
}
float recordInterval() {
    return record_interval;
}
void setRecordInterval(float seconds) {
    record_interval = seconds;
}
} // namespace Config

CData fps_data;
CData time_data;
CChannel* active_channel = nullptr;
// False until the first interval passes, so channel time is not charged before then.
bool record = false;
// Elapsed time not yet turned into a record; it carries over between updates.
float current_time = 0;
// Timer ticks at the last update that wrote records.
std::uint64_t last_change = 0;
CReferenceVector<CGraph> orthographic_graphs;
CReferenceVector<CGraph> perspective_graphs;

void pickColor(float* rgb) {
    rgb[0] = colors[color_at][0];
    rgb[1] = colors[color_at][1];
    rgb[2] = colors[color_at][2];
    // Wraps after the eleventh colour, so the twelfth group repeats the first.
    color_at = (color_at + 1) % 11;
}

// ---- CChannel

CChannel::CChannel()
    : name("[unnamed]"), history(zeros(channel_resolution)), minimum_history(zeros(channel_resolution)),
      maximum_history(zeros(channel_resolution)) {}

void CChannel::setColor(float r, float g, float b) {
    color[0] = r;
    color[1] = g;
    color[2] = b;
}

// Alternates by index: odd channels are dark grey, even channels white.
void CChannel::generateColor(unsigned i) {
    if (i % 2)
        setColor(0.2f, 0.2f, 0.2f);
    else
        setColor(1, 1, 1);
}

bool CChannel::isActive() const {
    return active_channel == this;
}

// Adds the ticks since startCount to both the period total and the frame total. startCount itself
// is not reset.
void CChannel::charge() {
    const std::uint64_t elapsed = timer().now() - startCount;
    periodTicks += elapsed;
    frameTicks += elapsed;
}

// The previously active channel is charged before the switch, but only once recording has begun.
void CChannel::start() {
    if (active_channel && record)
        active_channel->charge();
    active_channel = this;
    startCount = timer().now();
}

void CChannel::stop() {
    if (record)
        charge();
    active_channel = nullptr;
}

void CChannel::accumulate(float x) {
    periodValue += x;
    frameValue += x;
}

void CChannel::accumulatei(const std::uint64_t& ticks) {
    periodTicks += ticks;
    frameTicks += ticks;
}

// The first frame of a period sets both minimum and maximum; later frames widen them. Frame totals
// then reset for the next frame.
void CChannel::nextFrame(float) {
    if (frames == 0) {
        minimumValue = maximumValue = frameValue;
        minimumTicks = maximumTicks = frameTicks;
    } else {
        if (!(maximumValue > frameValue))
            maximumValue = frameValue;
        if (frameValue <= minimumValue)
            minimumValue = frameValue;
        if (frameTicks >= maximumTicks)
            maximumTicks = frameTicks;
        if (frameTicks <= minimumTicks)
            minimumTicks = frameTicks;
    }
    frameTicks = 0;
    frameValue = 0;
    ++frames;
}

void CChannel::advance() {
    if (history.length() == 0)
        return;
    shiftLeft(history);
    shiftLeft(minimum_history);
    shiftLeft(maximum_history);
    // A period with no closed frame is averaged over one frame instead of dividing by zero.
    if (frames == 0)
        frames = 1;
    if (fresh) {
        periodTicks = 0;
        periodValue = 0;
        minimumTicks = 0;
        maximumTicks = 0;
    }
    // Average per frame: for example, 0.1 s of ticks over 5 frames stores 0.02.
    history.last() = (seconds(periodTicks) + periodValue) / float(frames);
    float lowest, highest;
    // Minimum and maximum come from ticks alone when no value was added, from values alone when no
    // ticks were charged, and from both together otherwise.
    if (periodValue <= 0) {
        lowest = seconds(minimumTicks);
        highest = seconds(maximumTicks);
    } else if (periodTicks == 0) {
        lowest = minimumValue;
        highest = maximumValue;
    } else {
        const float lowTicks = seconds(minimumTicks), highTicks = seconds(maximumTicks);
        lowest = minimumValue < lowTicks ? minimumValue : lowTicks;
        highest = maximumValue > highTicks ? maximumValue : highTicks;
    }
    if (minimum_history.length())
        minimum_history.last() = lowest;
    if (maximum_history.length())
        maximum_history.last() = highest;
    // Every sum is cleared, so the next period starts from zero.
    periodTicks = minimumTicks = maximumTicks = frameTicks = 0;
    periodValue = minimumValue = maximumValue = frameValue = 0;
    frames = 0;
    fresh = false;
}

void CChannel::setResolution(unsigned n) {
    // The all-ones value is ignored, as is the current length.
    if (n == history.length() || n == 0xFFFFFFFFu)
        return;
    resizeHistory(history, n);
    resizeHistory(minimum_history, n);
    resizeHistory(maximum_history, n);
}

// Takes over the other channel's three histories through CArray::adoptFrom and copies its sums,
// name and colour.
void CChannel::adoptFrom(CChannel& other) {
    if (&other == this)
        return;
    history.adoptFrom(other.history);
    minimum_history.adoptFrom(other.minimum_history);
    maximum_history.adoptFrom(other.maximum_history);
    name = other.name;
    startCount = other.startCount;
    periodTicks = other.periodTicks;
    minimumTicks = other.minimumTicks;
    maximumTicks = other.maximumTicks;
    frameTicks = other.frameTicks;
    periodValue = other.periodValue;
    minimumValue = other.minimumValue;
    maximumValue = other.maximumValue;
    frameValue = other.frameValue;
    frames = other.frames;
    std::memcpy(color, other.color, sizeof color);
}

// ---- CGroup

CGroup::CGroup() : resolution(channel_resolution), name("[unnamed]") {
    pickColor(color);
}

void CGroup::setResolution(unsigned n) {
    if (n == resolution)
        return;
    for (unsigned i = 0; i < channels(); ++i)
        channel(i).setResolution(n);
    resolution = n;
}

void CGroup::adoptFrom(CGroup& other) {
    if (&other == this)
        return;
    CArray<CChannel>::adoptFrom(other);
    name = other.name;
    std::memcpy(color, other.color, sizeof color);
}

// ---- CData

CData::CData() : resolution_(channel_resolution) {}

// Grows the group array to g + 1 when needed, carrying existing groups over and giving new ones
// this set's resolution. It then grows the target group to c + 1 channels, and new channels get
// the resolution and alternating colours. The returned pointer refers into the group's channel
// array.
CChannel* CData::openChannel(unsigned g, unsigned c) {
    if (g >= groups()) {
        const unsigned old = groups();
        CArray<CGroup> grown(g + 1);
        for (unsigned i = 0; i < old; ++i)
            grown[i].adoptFrom(group(i));
        CArray<CGroup>::adoptFrom(grown);
        for (unsigned i = old; i <= g; ++i)
            if (group(i).resolution != resolution_)
                group(i).setResolution(resolution_);
    }
    CGroup& target = group(g);
    if (c >= target.channels()) {
        const unsigned old = target.channels();
        // The group's channels move; the running one must not dangle.
        const std::less<const CChannel*> before;
        // std::less gives a total order for pointers, so a running channel elsewhere is not
        // mistaken for one in this group.
        if (old && active_channel && !before(active_channel, target.pointer()) &&
            before(active_channel, target.pointer() + old))
            Profiler::stop();
        CArray<CChannel> grown(c + 1);
        for (unsigned i = 0; i < old; ++i)
            grown[i].adoptFrom(target.channel(i));
        target.CArray<CChannel>::adoptFrom(grown);
        for (unsigned k = old; k <= c; ++k) {
            target.channel(k).setResolution(resolution_);
            target.channel(k).generateColor(k);
        }
    }
    return &target.channel(c);
}

// Profiler::start stops whichever channel was running before timing the opened one.
CChannel* CData::activate(unsigned g, unsigned c) {
    CChannel* opened = openChannel(g, c);
    Profiler::start(opened);
    return opened;
}

// Closes the current frame on every channel of this set.
void CData::update(float) {
    for (unsigned g = 0; g < groups(); ++g)
        for (unsigned c = 0; c < group(g).channels(); ++c)
            group(g).channel(c).nextFrame(0);
}

void CData::advance() {
    for (unsigned g = 0; g < groups(); ++g)
        for (unsigned c = 0; c < group(g).channels(); ++c)
            group(g).channel(c).advance();
}

void CData::setResolution(unsigned n) {
    if (n == resolution_)
        return;
    for (unsigned g = 0; g < groups(); ++g)
        if (group(g).resolution != n)
            group(g).setResolution(n);
    resolution_ = n;
}

unsigned CData::countChannels() const {
    unsigned total = 0;
    for (unsigned g = 0; g < groups(); ++g)
        total += group(g).channels();
    return total;
}

// ---- the frame step and the running channel

void update(float elapsed) {
    // The first update creates group 0, channel 0 of fps_data as the frame-rate channel and sets
    // its name and colour.
    const bool first = fps_data.groups() == 0;
    CChannel* rate = fps_data.openChannel(0, 0);
    if (first) {
        CGroup& group = fps_data.group(0);
        group.name = "FPS";
        group.color[0] = 0.8f;
        group.color[1] = 0.85f;
        group.color[2] = 1.0f;
        rate->name = "FPS";
        rate->setColor(0.8f, 0.85f, 1.0f);
    }
    const float step = timing.delta;
    // Adds the frame rate as a value: a delta of 0.016 adds 62.5. A zero delta adds nothing.
    if (step > 0)
        rate->accumulate(1 / step);
    time_data.update(0);
    fps_data.update(0);

    current_time += elapsed;
    const float interval = record_interval;
    // The running channel is stopped before a record is made, so its time lands in the record
    // being written. It is not restarted.
    if (current_time > interval && active_channel)
        stop();
    unsigned records = 0;
    // With a positive interval, each full interval writes one record. For example, interval 0.5
    // and elapsed 1.2 give two records and leave 0.2 behind.
    if (!(interval > 0)) {
        // Without a positive interval the loop below would never end.
        if (current_time > interval) {
            record = true;
            current_time = 0;
            time_data.advance();
            fps_data.advance();
            records = 1;
        }
    } else {
        // Beyond a full history of records every further one only writes
        // zeros, so a huge step is cut short (float subtraction would also
        // stop making progress).
        const unsigned limit = 1 + (fps_data.resolution() > time_data.resolution() ? fps_data.resolution()
                                                                                   : time_data.resolution());
        // The limit is one more than the larger history length.
        while (current_time > interval) {
            record = true;
            current_time -= interval;
            time_data.advance();
            fps_data.advance();
            if (++records > limit) {
                current_time = std::fmod(current_time, interval);
                break;
            }
        }
    }
    // Graphs are refreshed and last_change stamped only when at least one record was written.
    if (records) {
        last_change = timer().now();
        for (unsigned i = 0; i < orthographic_graphs.count(); ++i)
            orthographic_graphs[i]->update();
        for (unsigned i = 0; i < perspective_graphs.count(); ++i)
            perspective_graphs[i]->update();
    }
}

void update() {
    update(timing.delta);
}

// Delegates to the channel, which charges its time once recording has begun and clears the active
// channel.
void stop() {
    if (!active_channel)
        return;
    active_channel->stop();
}

// Opens the channel in time_data and times it from now, after stopping and charging any running
// channel.
CChannel* start(unsigned g, unsigned c) {
    stop();
    CChannel* opened = time_data.openChannel(g, c);
    active_channel = opened;
    opened->startCount = timer().now();
    return opened;
}

// Stops the running channel first, because opening may move the channels of its group.
CChannel* openChannel(unsigned g, unsigned c) {
    stop();
    return time_data.openChannel(g, c);
}

// Returns the previously active channel so a caller can restore it. Passing the active channel
// changes nothing, and passing null only stops.
CChannel* start(CChannel* channel) {
    CChannel* previous = active_channel;
    if (channel == previous)
        return previous;
    if (previous)
        stop();
    active_channel = channel;
    if (channel)
        channel->startCount = timer().now();
    return previous;
}

CChannel* activeChannel() {
    return active_channel;
}

// Returned by reference, so callers can read or reset the stamp.
std::uint64_t& lastChange() {
    return last_change;
}

void renderOrthographic() {
    for (unsigned i = 0; i < orthographic_graphs.count(); ++i)
        orthographic_graphs[i]->draw();
}

void renderPerspective() {
    for (unsigned i = 0; i < perspective_graphs.count(); ++i)
        perspective_graphs[i]->draw();
}

} // namespace Profiler
} // namespace Engine
