// The installed program is state of the process that two threads touch: the
// rendering thread installs and uninstalls programs, and whichever thread
// ends the last context of a share group forgets an installation made in
// that group. Run under ThreadSanitizer as well.

#include "engine/gl/extensions.h"
#include "engine/gl/shader_object.h"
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
