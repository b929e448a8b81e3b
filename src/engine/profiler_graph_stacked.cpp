/*
 * Draws a stacked area graph of profiler history. For each sample position it stacks channel or
 * group values into bands, each band a strip of quads with a coloured top line, and scales
 * everything so the tallest stack reaches 0.8 of the height. It then prints a title, group and
 * channel labels and the newest total. update must run before draw to fill vertices, indices,
 * lines and verticalScale. stack holds the running top of each column and row holds the amount
 * waiting to become the next band; when a channel is selected, the graph instead shows that
 * channel's minimum line and then bands up to its history and its maximum.
 */
#include "engine/profiler_graph_stacked.h"

#include "container/exception.h"

namespace Engine {
namespace Profiler {

CTextout<GLRasterFont> Textout<GLRasterFont>::local;
// active starts out pointing at the shared local writer.
CTextout<GLRasterFont>* Textout<GLRasterFont>::active = &Textout<GLRasterFont>::local;

namespace {

TCodeLocation profilerLocation(const char* function, unsigned line) {
    return TCodeLocation("include/engine/profiler.tpl", function, line);
}

// Each history array must hold exactly one value per sample position, and any other length ends in
// fatal naming the array.
void checkLength(const CArray<float>& history, unsigned int n, const char* name, const char* function,
                 unsigned line) {
    if (history.length() != n)
        fatal(profilerLocation(function, line), CString(name) + ".length() == res (with " + name +
                                                    ".length()='" + CString(history.length()) +
                                                    "' and res='" + CString(n) + "') evaluates to false");
}

// a moved a quarter of the way towards b.
void quarterTowards(const float* a, const float* b, float* out) {
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + (b[i] - a[i]) * 0.25f;
}

} // namespace

CStackedGraph<COpenGL, GLRasterFont>::CStackedGraph(CData* data) : CRenderGraph(data, 2) {}

// x spreads the positions evenly over [0, 1], so with n 5 position 2 sits at 0.5. Heights stay
// unscaled here, because update applies verticalScale when copying into lines. With n 3 the calls
// give 1 + 2 + 1 = 4 vertices, which form two segments.
void CStackedGraph<COpenGL, GLRasterFont>::addLine(unsigned int k, float top, const float* rgb) {
    const unsigned int n = stack.length();
    TColorVertex v = {float(k) / float(n - 1), top, 0, 1, rgb[0], rgb[1], rgb[2], 1};
    lineVertices_ << v;
    // Inner points end one segment and start the next.
    if (k > 0 && k + 1 < n)
        lineVertices_ << v;
}

// Emits one band from stack up to a new top, which is row itself when absolute and stack plus row
// otherwise. Afterwards stack holds the new tops and row is zeroed for the next band.
void CStackedGraph<COpenGL, GLRasterFont>::addBand(const float* rgb, bool absolute) {
    const unsigned int n = stack.length();
    if (n < 2)
        return;
    // lo and hi span only positions whose top is positive. If there are none, hi stays 0 and s
    // falls back to 1.
    float lo = 1000000, hi = 0;
    for (unsigned int k = 0; k < n; ++k) {
        const float top = absolute ? row[k] : stack[k] + row[k];
        if (top > 0) {
            hi = top > hi ? top : hi;
            lo = stack[k] < lo ? stack[k] : lo;
        }
    }
    const float s = hi > lo ? 1 / (hi - lo) : 1;
    // base is the number of the first new vertex, because earlier bands already occupy the arrays.
    const unsigned int base = vertices.count() / (dimensions + 4);
    for (unsigned int k = 0; k < n; ++k) {
        const float x = float(k) / float(n - 1);
        const float bottom = stack[k];
        const float top = absolute ? row[k] : stack[k] + row[k];
        // The sixth float is alpha, which grows with x and height: with lo 0, hi 2 (s 0.5), x 0.5
        // and height 1, alpha is 0.5 × (0.4 × 0.5 × 1 + 0.1) = 0.15. Positions toward the left are
        // therefore more transparent.
        const float lower[6] = {x, bottom, rgb[0], rgb[1], rgb[2], x * (0.4f * s * (bottom - lo) + 0.1f)};
        const float upper[6] = {x, top, rgb[0], rgb[1], rgb[2], x * (0.4f * s * (top - lo) + 0.1f)};
        vertices.append(lower, 6);
        vertices.append(upper, 6);
        if (k + 1 < n) {
            // Each quad runs upper k, lower k, lower k+1, upper k+1 through the pairs that this
            // column and the next one append.
            const unsigned int quad[4] = {base + 2 * k + 1, base + 2 * k, base + 2 * k + 2, base + 2 * k + 3};
            indices.append(quad, 4);
        }
        addLine(k, top, rgb);
        stack[k] = top;
        row[k] = 0;
    }
}

void CStackedGraph<COpenGL, GLRasterFont>::addRow(const float* rgb) {
    addBand(rgb, false);
}

void CStackedGraph<COpenGL, GLRasterFont>::addMaxRow(const float* rgb) {
    addBand(rgb, true);
}

// Adds only a top line and no quads. stack still rises to the new top, so later bands start from
// there.
void CStackedGraph<COpenGL, GLRasterFont>::addLineRow(const float* rgb) {
    const unsigned int n = stack.length();
    if (n < 2)
        return;
    for (unsigned int k = 0; k < n; ++k) {
        const float top = stack[k] + row[k];
        addLine(k, top, rgb);
        stack[k] = top;
        row[k] = 0;
    }
}

void CStackedGraph<COpenGL, GLRasterFont>::update() {
    // With no renderer, no data or no group, nothing is cleared and the previous geometry stays.
    if (!getRenderer() || !data || !data->groups())
        return;
    // Clearing comes before the resolution check, so an early return leaves an empty index list
    // and renderGeometry draws nothing.
    beginUpdate();
    lineVertices_.reset();
    const unsigned int n = data->resolution();
    // One position has no x axis (k / (n - 1) would be 0 / 0): nothing to
    // draw but the background, as for none.
    if (n < 2)
        return;
    stack.resize(n);
    row.resize(n);
    stack.fill(0.f, 0, n);
    row.fill(0.f, 0, n);

    // A selection counts only when both indices are non-negative and in range. Otherwise every
    // group is stacked.
    const bool selected = selectedGroup >= 0 && selectedChannel >= 0 &&
                          unsigned(selectedGroup) < data->groups() &&
                          unsigned(selectedChannel) < data->group(unsigned(selectedGroup)).channels();
    if (!selected) {
        float mean[3] = {0, 0, 0};
        for (unsigned int g = 0; g < data->groups(); ++g) {
            const CGroup& group = data->group(g);
            for (unsigned int c = 0; c < group.channels(); ++c) {
                const CChannel& channel = group.channel(c);
                checkLength(channel.history, n, "channel.history", "update", 716);
                // row gathers the channel histories and becomes a band, and is zeroed, only at the
                // rowMode boundary. That boundary is each channel, each group, or once for
                // everything, coloured by the mean group colour.
                for (unsigned int k = 0; k < n; ++k)
                    row[k] += channel.history[k];
                if (rowMode == RowsPerChannel) {
                    float colour[3];
                    // A single-channel group keeps its own colour, because a point moved toward
                    // itself stays put.
                    if (group.channels() < 2)
                        quarterTowards(group.color, group.color, colour);
                    else
                        quarterTowards(group.color, channel.color, colour);
                    addRow(colour);
                }
            }
            if (rowMode == RowsPerGroup)
                addRow(group.color);
            for (int i = 0; i < 3; ++i)
                mean[i] += group.color[i] / float(data->groups());
        }
        if (rowMode == SingleRow)
            addRow(mean);
    } else {
        const CGroup& group = data->group(unsigned(selectedGroup));
        const CChannel& channel = group.channel(unsigned(selectedChannel));
        checkLength(channel.maximum_history, n, "ch.maximum_history", "update", 750);
        checkLength(channel.minimum_history, n, "ch.minimum_history", "update", 751);
        checkLength(channel.history, n, "ch.history", "update", 752);
        // In this branch the values are absolute, not stacked. The line sits at the minimum, the
        // first band runs from minimum to history and the second from history to maximum, because
        // addMaxRow takes row alone as the top.
        for (unsigned int k = 0; k < n; ++k)
            row[k] += channel.minimum_history[k];
        addLineRow(group.color);
        for (unsigned int k = 0; k < n; ++k)
            row[k] += channel.history[k];
        addMaxRow(group.color);
        for (unsigned int k = 0; k < n; ++k)
            row[k] += channel.maximum_history[k];
        addMaxRow(group.color);
    }

    // The tallest stack maps to 0.8 of the height: a maximum of 4 gives verticalScale 0.2, so 4 ×
    // 0.2 = 0.8. An all-zero graph uses 1.
    maximum = 0;
    for (unsigned int k = 0; k < n; ++k)
        if (stack[k] > maximum)
            maximum = stack[k];
    // caption takes the stacked total at the last position.
    caption = stack[n - 1];
    verticalScale = maximum == 0 ? 1 : 1 / (1.25f * maximum);

    const unsigned int stride = dimensions + 4;
    // Starting at 1 and stepping by the stride scales only the y coordinate of each vertex.
    for (unsigned int i = 1; i < vertices.count(); i += stride)
        vertices[i] *= verticalScale;
    for (unsigned int i = 0; i < lineVertices_.count(); ++i) {
        const TColorVertex& v = lineVertices_[i];
        lines.color(v.red, v.green, v.blue, v.alpha);
        lines.vertex(v.x, v.y * verticalScale, v.z, v.w);
    }
    finishUpdate();
}

void CStackedGraph<COpenGL, GLRasterFont>::draw() {
    if (!getRenderer())
        return;
    // Column-major matrix that scales the unit square to the rect's size and moves it to (x0, y0),
    // so geometry built in [0, 1] lands inside rect.
    float unitToRect[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    unitToRect[0] = rect.width();
    unitToRect[5] = rect.height();
    unitToRect[12] = rect.x0;
    unitToRect[13] = rect.y0;
    COpenGL::enterSubSystem(unitToRect);
    renderer->useTexture(static_cast<const CGLTextureObject*>(nullptr), false, false);
    init();
    // Layers are drawn back to front: background, bands, top lines, then overlay.
    renderer->render(background);
    renderGeometry();
    renderer->render(lines);
    renderer->render(overlay);
    COpenGL::exitSubSystem();

    CTextout<GLRasterFont>* w = Textout<GLRasterFont>::get();
    if (!w || !data)
        return;
    w->pushState();
    const float s = w->scaledLength("X");
    const float h = w->activeFont->getHeight() * w->state.scale[1];
    const float left = rect.x0, bottom = rect.y0, right = rect.x1, top = rect.y1;

    // Labels default to a column right of the graph. labelsLeft moves the column left by the
    // widest label, and channel names count their extra indent of s.
    float x = right + s / 2;
    if (labelsLeft) {
        float widest = 0;
        if (rowMode != SingleRow)
            for (unsigned int g = 0; g < data->groups(); ++g) {
                const CGroup& group = data->group(g);
                const float width = w->scaledLength(group.name);
                widest = width > widest ? width : widest;
                if (rowMode == RowsPerChannel && group.channels() > 1)
                    for (unsigned int c = 0; c < group.channels(); ++c) {
                        const float channelWidth = w->scaledLength(group.channel(c).name) + s;
                        widest = channelWidth > widest ? channelWidth : widest;
                    }
            }
        x = left - widest - s / 2;
    }

    w->locate(left + s / 2, top - w->state.scale[1], 0);
    w->color(1, 1, 1);
    w->print(title);

    const CChannel* sel = nullptr;
    if (selectedGroup >= 0 && selectedChannel >= 0 && unsigned(selectedGroup) < data->groups() &&
        unsigned(selectedChannel) < data->group(unsigned(selectedGroup)).channels())
        sel = &data->group(unsigned(selectedGroup)).channel(unsigned(selectedChannel));
    // y climbs from the bottom by one text height per legend entry. v adds up each channel's
    // on-screen height at the newest value, so that inline names sit inside their own band.
    float y = bottom, v = bottom;
    if ((rowMode != SingleRow || sel) && showLabels)
        for (unsigned int g = 0; g < data->groups(); ++g) {
            const CGroup& group = data->group(g);
            // Channel names are indented by one 'X' width and placed below their group's name,
            // which is printed after them at the higher y.
            if (rowMode == RowsPerChannel && group.channels() > 1) {
                x += s;
                for (unsigned int c = 0; c < group.channels(); ++c) {
                    const CChannel& channel = group.channel(c);
                    float colour[3];
                    quarterTowards(group.color, channel.color, colour);
                    w->locate(x, y, 0);
                    // The selected channel stays opaque while the other channels dim to 0.25.
                    w->color3a(colour, !sel || sel == &channel ? 1.f : 0.25f);
                    y += h;
                    w->print(channel.name);
                }
                x -= s;
            }
            if (selectedGroup < 0 || selectedChannel < 0)
                for (unsigned int c = 0; c < group.channels(); ++c) {
                    const CChannel& channel = group.channel(c);
                    const float newest = channel.history.length() ? channel.history.last() : 0;
                    const float b = rect.height() * newest * verticalScale;
                    // A name is printed inside the band only when the band is taller than a text
                    // line. With a rect height of 200, a newest value of 2 and verticalScale 0.2,
                    // b is 80.
                    if (b > h) {
                        float colour[3];
                        quarterTowards(group.color, group.channels() == 1 ? group.color : channel.color,
                                       colour);
                        w->color3a(colour, 0.5f);
                        w->locate(right - w->scaledLength(channel.name), v + 0.65f * b - 0.5f * h, 0);
                        w->print(channel.name);
                    }
                    v += b;
                }
            w->locate(x, y, 0);
            w->color3a(group.color, sel ? 0.25f : 1.f);
            y += h;
            w->print(group.name);
        }

    w->color(1, 1, 1);
    // The newest total is right-aligned one line below the top edge.
    w->locate(right - w->scaledLength(caption) - s / 2, top - h, 0);
    w->print(caption);
    w->popState();
}

} // namespace Profiler
} // namespace Engine
