// The viewer's whole frame on SDL's offscreen context (Mesa llvmpipe) at
// 1280 x 1024 with the sample document (447 skills in 20 groups): the frame
// function with and without node shadows and clusters, against an empty
// frame (the camera and overlay picked, the buffers cleared, nothing drawn)
// in the same run. Also the drawing alone (simulation paused), the layout
// step alone, the hull rebuild of every group, and the start-up from the
// document load to the first finished frame. Each frame ends with glFinish
// and a clear, as the display's frame end does.
#include "app/frame.h"
#include "app/layout.h"
#include "app/skill_document.h"
#include "app/startup.h"
#include "app/viewer_globals.h"
#include "engine/profiler.h"
#include "image/image.h"
#include "image/img_generators.h"
#include "image/magic.h"
#include "platform/gl_context.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int Width = 1280;
constexpr int Height = 1024;

// From the build, not from __FILE__, which a compiler cache may make
// relative to the build folder.
const std::string data_folder = QUILL_APP_DATA_DIR "/";

// What the viewer's start-up does after its window exists, up to the frame
// loop.
void startScene() {
    using Viewer::camera;
    using Viewer::display;
    using Viewer::fps_graph;
    using Viewer::hud;
    using Viewer::marker;
    using Viewer::shadow;
    using Viewer::skill_graph;
    using Viewer::textout;
    skill_graph.clear();
    loadSkillTree((data_folder + "SkillTree.xml").c_str(), skill_graph, Viewer::random);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    if (!textout.getFont().isMade())
        textout.getFont().make(display.getDC(), nullptr, 16, Engine::FontRegular);
    textout.setScale(1.0f / Width, 1.0f / Height);
    camera.make(display.pixelAspect, 0.1f, 1000, 45);
    camera.offset[2] = -100;
    camera.build();
    hud.make(0, 0, 1, 1, -1, 1);
    hud.build();
    CImage image;
    if (Magic::loadFromFile(image, (data_folder + "marker.png").c_str(), nullptr))
        display.textureObject(marker, image, Engine::VisualEnum::FilterTrilinear, 1);
    image.setSize(256, 256, 4);
    igRadial(image, CGColor(1, 1, 1, 1), CGColor(1, 1, 1, 0), true);
    display.textureObject(shadow, image, Engine::VisualEnum::FilterTrilinear, 1);
    Engine::Profiler::Textout<Engine::GLRasterFont>::set(&textout);
    fps_graph.rect = Math::CRect<float>(0.8f, 0.85f, 1, 1);
    fps_graph.install();
}

void endFrame() {
    glFinish();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// The display on an offscreen context, with the scene started once.
void ensureScene() {
    static const bool ready = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Platform::GLDevice device = Platform::createGLDevice(Platform::GLPixelFormat(), Width, Height, false);
        if (!device || !Platform::createGLContext(device, nullptr)) {
            std::fprintf(stderr, "viewer_frame_bench: no GL context\n");
            std::exit(1);
        }
        Viewer::display.adoptCurrentContext();
        Viewer::display.initDefaultExtensions();
        Engine::COpenGL::initGL();
        Viewer::display.clientDims[0] = Width;
        Viewer::display.clientDims[1] = Height;
        Viewer::display.pixelAspect = float(Height) / float(Width);
        glClearColor(0.9f, 0.9f, 0.9f, 0);
        startScene();
        return true;
    }();
    (void)ready;
}

// A scene that has run this many frames: the layout is past its first
// chaotic steps, as the user sees it most of the time.
void settle(unsigned frames) {
    static unsigned done = 0;
    for (; done < frames; ++done) {
        Viewer::loop();
        endFrame();
    }
}

void emptyFrame(benchmark::State& state) {
    ensureScene();
    for (auto _ : state) {
        Viewer::display.pick(Viewer::camera);
        Viewer::display.pick(Viewer::hud);
        endFrame();
    }
}
BENCHMARK(emptyFrame)->Unit(benchmark::kMillisecond);

// Arguments: node shadows, clusters shown, simulation paused.
void wholeFrame(benchmark::State& state) {
    ensureScene();
    settle(60);
    Viewer::shadows = state.range(0) != 0;
    Viewer::show_clusters = state.range(1) != 0;
    Viewer::freeze = state.range(2) != 0;
    for (auto _ : state) {
        Viewer::loop();
        endFrame();
    }
    Viewer::shadows = true;
    Viewer::show_clusters = false;
    Viewer::freeze = false;
    state.SetLabel(std::string(state.range(0) ? "shadows" : "no shadows") +
                   (state.range(1) ? ", clusters" : ", no clusters") + (state.range(2) ? ", paused" : ""));
}
BENCHMARK(wholeFrame)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Unit(benchmark::kMillisecond);

void layoutStepAlone(benchmark::State& state) {
    ensureScene();
    for (auto _ : state)
        Viewer::layoutStep(Viewer::skill_graph, Viewer::layout_parameters);
}
BENCHMARK(layoutStepAlone)->Unit(benchmark::kMillisecond);

void hullRebuild(benchmark::State& state) {
    ensureScene();
    settle(60);
    ObjectMath::CConvexHullBuilder<float> builder;
    for (auto _ : state)
        Viewer::rebuildHulls(Viewer::skill_graph, builder);
}
BENCHMARK(hullRebuild)->Unit(benchmark::kMillisecond);

// From the document load to the first finished frame (the window and its
// context exist before; the font is made once).
void startupToFirstFrame(benchmark::State& state) {
    ensureScene();
    for (auto _ : state) {
        Viewer::fps_graph.uninstall();
        startScene();
        Viewer::loop();
        endFrame();
    }
}
BENCHMARK(startupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
