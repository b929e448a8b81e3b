// The installed program is state of the process that two threads touch: the
// rendering thread installs and uninstalls programs, and whichever thread
// ends the last context of a share group forgets an installation made in
// that group. Run under ThreadSanitizer as well.

#include "engine/gl/extensions.h"
#include "engine/gl/shader_object.h"
#include "engine/gl/share_group.h"
#include "support/gl_context.h"

#include <atomic>
#include <future>
#include <thread>

using namespace Engine;

namespace {

using ShaderInstallationThreadsTest = GLContextTest;

const char* const vertexText = "void main() { gl_Position = ftransform(); }\n";
const char* const fragmentText = "void main() { gl_FragColor = vec4(1.0); }\n";

} // namespace

TEST_F(ShaderInstallationThreadsTest, GroupsEndingOnAWorkerLeaveTheRenderersInstallation) {
    gl_extensions.initialize(device);
    ASSERT_TRUE(gl_extensions.init(0x40));
    CGLShaderObject program;
    ASSERT_TRUE(program.load("", vertexText, fragmentText, "", GL_TRIANGLES, GL_TRIANGLE_STRIP, 12))
        << program.report().c_str();

    // The first installation registers for the ends of share groups.
    ASSERT_TRUE(program.install());
    program.uninstall();

    // A worker makes groups of its own while the renderer installs; each of
    // them ends with its only context, on the worker.
    const int groups = 4;
    std::promise<void> rendering;
    std::atomic<bool> workerDone{false};
    int ended = 0;
    std::thread worker([&] {
        rendering.get_future().wait();
        for (int i = 0; i < groups; ++i) {
            Platform::GLContext own = Platform::createGLContext(device, nullptr);
            if (!own || !Platform::deleteGLContext(own))
                break;
            ++ended;
        }
        workerDone = true;
    });
    rendering.set_value();
    unsigned installs = 0, refused = 0, lost = 0;
    do {
        if (!program.install()) {
            ++refused;
            continue;
        }
        ++installs;
        if (CGLShaderObject::installed_object != &program)
            ++lost;
        program.uninstall();
    } while (!workerDone);
    worker.join();

    EXPECT_EQ(ended, groups);
    EXPECT_GT(installs, 0u);
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(lost, 0u) << "a group ending elsewhere took the renderer's installation";
    EXPECT_EQ(CGLShaderObject::installed_object, nullptr);
}

// A group ends on a worker while the rendering thread keeps using the
// program installed in it, from a context of another group: the worker's end
// handler records the end, clearing the program's installed flag, while the
// renderer reads the flag, installs, uninstalls and clears, and so lets the
// installation go. Both ways the renderer meets the installation run: a
// uniform's setter, and clearing programs.
TEST_F(ShaderInstallationThreadsTest, AGroupEndingOnAWorkerForgetsTheProgramTheRendererUses) {
    gl_extensions.initialize(device);
    ASSERT_TRUE(gl_extensions.init(0x40));
    const char* const uniformFragment = "uniform float level;\nvoid main() { gl_FragColor = vec4(level); }\n";
    for (bool clearing : {false, true}) {
        SCOPED_TRACE(clearing ? "clear" : "setf");
        Platform::GLContext ending = Platform::createGLContext(device, nullptr);
        ASSERT_NE(ending, nullptr);
        CGLShaderObject program;
        ASSERT_TRUE(program.load("", vertexText, uniformFragment, "", GL_TRIANGLES, GL_TRIANGLE_STRIP, 12))
            << program.report().c_str();
        CGLShaderObject::disableFailureWarning();
        CGLShaderVariable level = program.locate("level");
        ASSERT_NE(level.location, -1);
        ASSERT_TRUE(program.install());

        // Another group's context on this thread: the program stays the
        // installed one until its own group ends. A program of this group
        // is what the renderer clears meanwhile.
        Platform::GLContext other = Platform::createGLContext(device, nullptr);
        ASSERT_NE(other, nullptr);
        ASSERT_NE(Platform::glShareGroup(other), Platform::glShareGroup(ending));
        ASSERT_EQ(CGLShaderObject::installed_object, &program);
        CGLShaderObject cleared;

        std::promise<void> rendering;
        std::atomic<bool> workerDone{false};
        bool ended = false;
        std::thread worker([&] {
            rendering.get_future().wait();
            ended = Platform::deleteGLContext(ending);
            workerDone = true;
        });
        rendering.set_value();
        unsigned rounds = 0, seenInstalled = 0;
        auto render = [&] {
            // The rendering thread reads the public pointer without a
            // lock, as a user of the library may.
            if (CGLShaderObject::installed_object == &program)
                ++seenInstalled;
            if (clearing) {
                ASSERT_TRUE(
                    cleared.load("", vertexText, uniformFragment, "", GL_TRIANGLES, GL_TRIANGLE_STRIP, 12));
                cleared.clear();
            } else {
                level.setf(0.5f);
            }
            ++rounds;
        };
        do
            render();
        while (!workerDone && !HasFatalFailure());
        worker.join();

        ASSERT_TRUE(ended);
        EXPECT_GT(rounds, 0u);
        EXPECT_GT(seenInstalled, 0u);
        EXPECT_FALSE(program.installed) << "the end of its group was recorded";
        // The program's group has ended: the next round lets it go, and
        // nothing of it is bound or written here.
        render();
        EXPECT_EQ(CGLShaderObject::installed_object, nullptr);
        EXPECT_FALSE(level.setf(0.5f));
        EXPECT_EQ(OpenGLExtPointer::glGetHandle(GL_PROGRAM_OBJECT_ARB), 0u);
        abandonGLObjects(program); // its GL objects went with its group
        ASSERT_TRUE(Platform::deleteGLContext(other));
        CGLShaderObject::enableFailureWarning();
    }
}
