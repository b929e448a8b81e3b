// Overlay text on SDL's offscreen context (Mesa llvmpipe).
//
// One 64-character line through the raster font, which skips control bytes
// by drawing each run of printable bytes with its own glCallLists, against
// the bare single glCallLists over the whole line with the same lists; and a
// help text of twelve lines through the text output's line splitting
// against the font called line by line, and against bare GL without the
// flush after each line. Each iteration ends with glFinish.
#include "engine/font.h"
#include "engine/textout.h"
#include "platform/gl_context.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char Line[] = "Left mouse button: Select/deselect skill node, then glide to it";
constexpr char Help[] =
    "Controls:\n Escape: Quit\n Space: Pause simulation\n C: Show skill clusters\n"
    " Return: Re-randomize skill positions\n R: Full reset\n B: Toggle black background\n"
    " Left mouse button: Select/deselect skill node\n Right mouse button: Drag to rotate\n"
    " Mouse wheel: zoom\n Up/Down keys: alternative zoom\n H: hide this list";

// The text output with its font made, on a context made once for the run.
Engine::CTextout<Engine::GLRasterFont>& writer() {
    static Engine::CTextout<Engine::GLRasterFont>* out = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Platform::GLDevice device = Platform::createGLDevice(Platform::GLPixelFormat(), 256, 256, false);
        if (!device || !Platform::createGLContext(device, nullptr)) {
            std::fprintf(stderr, "text_bench: no GL context\n");
            std::exit(1);
        }
        auto* t = new Engine::CTextout<Engine::GLRasterFont>;
        if (!t->getFont().make(device, nullptr, 16, Engine::FontRegular)) {
            std::fprintf(stderr, "text_bench: no font\n");
            std::exit(1);
        }
        glViewport(0, 0, 256, 256);
        glMatrixMode(GL_PROJECTION);
        glOrtho(0, 256, 0, 256, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        t->locate(2, 240, 0);
        // The driver settles its bitmap handling over the first few hundred
        // draws; neither side of a comparison should pay for that.
        for (int i = 0; i < 300; ++i) {
            t->locate(2, 240, 0);
            t->write(Help);
            glFinish();
        }
        t->locate(2, 240, 0);
        return t;
    }();
    return *out;
}

void fontLine(benchmark::State& state) {
    auto& out = writer();
    Engine::GLRasterFont& font = out.getFont();
    for (auto _ : state) {
        font.begin(out.state);
        font.write(Line);
        font.end();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(sizeof Line - 1));
}
BENCHMARK(fontLine);

void bareCallLists(benchmark::State& state) {
    auto& out = writer();
    Engine::GLRasterFont& font = out.getFont();
    for (auto _ : state) {
        font.begin(out.state);
        glCallLists(GLsizei(std::strlen(Line)), GL_UNSIGNED_BYTE, Line);
        font.end();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(sizeof Line - 1));
}
BENCHMARK(bareCallLists);

void textoutHelp(benchmark::State& state) {
    auto& out = writer();
    for (auto _ : state) {
        out.locate(2, 240, 0);
        out.write(Help);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(sizeof Help - 1));
}
BENCHMARK(textoutHelp);

void fontHelpByLine(benchmark::State& state) {
    auto& out = writer();
    Engine::GLRasterFont& font = out.getFont();
    for (auto _ : state) {
        out.locate(2, 240, 0);
        const char* line = Help;
        for (;;) {
            const char* end = std::strchr(line, '\n');
            font.begin(out.state);
            font.write(line, end ? unsigned(end - line) : unsigned(std::strlen(line)));
            font.end();
            if (!end)
                break;
            ++out.state.line;
            line = end + 1;
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(sizeof Help - 1));
}
BENCHMARK(fontHelpByLine);

// The help text line by line in bare GL, without the flush the font's end()
// gives each line: the driver then falls back to drawing glyph by glyph.
void bareHelpUnflushed(benchmark::State& state) {
    auto& out = writer();
    Engine::GLRasterFont& font = out.getFont();
    for (auto _ : state) {
        glListBase(font.listBase - Engine::GLRasterFont::FirstCode);
        const char* line = Help;
        for (float y = 240;; y -= font.getHeight()) {
            const char* end = std::strchr(line, '\n');
            glRasterPos2f(2, y);
            glCallLists(GLsizei(end ? end - line : std::strlen(line)), GL_UNSIGNED_BYTE, line);
            if (!end)
                break;
            line = end + 1;
        }
        glListBase(0);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(sizeof Help - 1));
}
BENCHMARK(bareHelpUnflushed);

} // namespace

BENCHMARK_MAIN();
