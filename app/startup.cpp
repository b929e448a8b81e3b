/*
 * Starts the viewer. runViewer reads config.ini into settings, sizes and creates the window, full
 * screen only when the settings match the screen, and turns on smoothing. runScene then loads
 * SkillTree.xml and sets up the camera, the unit-square HUD, the font, key bindings, sprite
 * textures and the frame-rate graph. It hands loop to the display until that returns. Teardown
 * happens in runScene on a normal exit, and in runViewer's handler when a CException is thrown.
 */
#include "app/startup.h"

#include "app/controls.h"
#include "app/frame.h"
#include "app/skill_document.h"
#include "app/viewer_globals.h"
#include "app/viewer_settings.h"
#include "container/exception.h"
#include "engine/interface/input_map.h"
#include "engine/interface/mouse.h"
#include "engine/profiler.h"
#include "image/image.h"
#include "image/img_generators.h"
#include "image/magic.h"
#include "io/config/container.h"
#include "string/message.h"

#include <GL/gl.h>

#include <cstdint>

namespace Viewer {

// Shared with the frame and overlay code through the viewer headers.
Engine::CDisplay<Engine::COpenGL> display;
Engine::CTextout<Engine::GLRasterFont> textout;
Engine::Profiler::CStackedGraph<Engine::COpenGL, Engine::GLRasterFont> fps_graph(&Engine::Profiler::fps_data);

namespace {

const char* const window_title = "Quillmere";

// Passes the wheel's 16-bit delta on; wheelZoomFactor clamps to that same range.
void wheelHandler(std::int16_t delta) {
    wheelAction(delta);
}

void mouseDown() {
    // pickSkill maps these from 0..1 to -1..1, so positions are expected in that range.
    selectAt(Engine::mouse.position[0], Engine::mouse.position[1]);
}

void bindControls() {
    Engine::input.bind(Key::Name(38), zoomIn);
    Engine::input.bind(Key::Name(40), zoomOut);
    Engine::input.bind(Key::Name(32), togglePause);
    Engine::input.bind(Key::Name(72), toggleExtendedHelp);
    Engine::input.bind(Key::mouseButton(0), mouseDown);
    // randomize is overloaded, so the cast picks the no-argument version for binding; two keys
    // share it.
    Engine::input.bind(Key::Name(13), static_cast<void (*)()>(randomize));
    Engine::input.bind(Key::Name(108), static_cast<void (*)()>(randomize));
    Engine::input.bind(Key::Name(82), reset);
    Engine::input.bind(Key::Name(67), toggleShowClusters);
    Engine::input.bind(Key::Name(66), toggleDarkBackground);
    Engine::mouse.bindWheel(wheelHandler);
}

// The node sprite from marker.png (none when it cannot be read: the
// sprites are then plain squares) and the soft shadow spot, generated.
void loadSprites(CImage& image) {
    // If marker.png cannot be loaded, the marker texture is never filled.
    if (Magic::loadFromFile(image, "marker.png", nullptr))
        display.textureObject(marker, image, Engine::VisualEnum::FilterTrilinear, 1);
    // The image is reused at 256 by 256 with 4 channels and filled with a radial fade from opaque
    // white to clear.
    image.setSize(256, 256, 4);
    igRadial(image, CGColor(1, 1, 1, 1), CGColor(1, 1, 1, 0), true);
    display.textureObject(shadow, image, Engine::VisualEnum::FilterTrilinear, 1);
}

// Steps after the window exists; the configuration is released by the
// caller once they have run.
void setDrawingState(const TViewerSettings& settings) {
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_POLYGON_SMOOTH);
    glLineWidth(settings.line_width);
}

void runScene() {
    glClearColor(0.9f, 0.9f, 0.9f, 0);
    // The tree loads after the window exists; any load failure ends the program through fatal.
    loadSkillTree("SkillTree.xml", skill_graph, random);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);

    textout.getFont().make(display.getDC(), nullptr, 16, Engine::FontRegular);
    // Scaling by the inverse client size maps pixels onto the unit HUD.
    textout.setScale(1.0f / float(display.clientWidth()), 1.0f / float(display.clientHeight()));

    // The camera starts 100 units back, the same distance reset restores.
    camera.make(display.pixelAspect, 0.1f, 1000, 45);
    camera.offset[2] = -100;
    camera.build();
    // The HUD spans 0..1 on both axes, the space used by textout and the frame-rate graph.
    hud.make(0, 0, 1, 1, -1, 1);
    hud.build();

    bindControls();

    CImage image;
    loadSprites(image);
    Engine::Profiler::Textout<Engine::GLRasterFont>::set(&textout);
    // The graph occupies x from 0.8 to 1 and y from 0.85 to 1 of the HUD.
    fps_graph.rect = Math::CRect<float>(0.8f, 0.85f, 1, 1);
    fps_graph.install();

    display.assign(loop);
    display.execute();
    // The graph lists do not own their graphs, and the font's lists need the
    // context: both go before the window does.
    fps_graph.uninstall();
    textout.getFont().unmake();
    display.terminate();
}

} // namespace

int runViewer() {
    try {
        TViewerSettings settings;
        {
            // The configuration is scoped, so it is gone before runScene starts.
            Config::CContainer config;
            loadViewerConfiguration(config, "config.ini");
            unsigned screenWidth = 0, screenHeight = 0;
            display.getScreenSize(screenWidth, screenHeight);
            settings = readViewerSettings(config, screenWidth, screenHeight);
            applyViewerSettings(settings);
            display.bufferConfig.colorBits = settings.bpp;
            display.setSize(int(settings.width), int(settings.height));

            // Full screen only on an exact match of both width and height.
            const bool fullScreen = settings.width == screenWidth && settings.height == screenHeight;
            const bool created = fullScreen ? display.create(window_title, true)
                                            : display.createIconed(window_title, "icon.ico");
            if (!created) {
                ErrMessage(CString("unable to create display\n") + display.errorStr());
                // No window was made, so there is nothing to tear down.
                return 1;
            }
            setDrawingState(settings);
        }
        runScene();
    } catch (CException* error) {
        ErrMessage(error->toString());
        // Exceptions arrive as heap pointers and are deleted here.
        delete error;
        // The window may still be open when the frame loop threw.
        fps_graph.uninstall();
        textout.getFont().unmake();
        display.terminate();
        return 1;
    }
    return 0;
}

} // namespace Viewer
