#pragma once
// GL objects that a cache keeps beyond one call belong to the share group of
// the context that made them (contexts made to share objects form one
// group). Such an object can be used only while a context of its group is
// current, and it ends with the group's last context; its name means nothing
// afterwards, and a later context hands out the same numbers for objects of
// its own. A cache therefore records the group with each object, hands it
// out only within that group, and forgets the group's objects, without
// deleting them, when the group ends (Platform::addGLShareGroupEndHandler).

#include "engine/gl/shader_object.h"
#include "platform/gl_context.h"

#include <functional>

namespace Engine {

// The share group of the calling thread's current context; 0 when none is
// current.
Platform::GLShareGroup currentShareGroup();

// Lets go of the program's GL objects without deleting them, for a program
// whose share group has ended or whose group's context is not current here.
// The object is empty afterwards and is no longer the installed one.
void abandonGLObjects(CGLShaderObject& program);

// For tests only: hook runs once, right before the next taking out of a
// program takes the installation lock: any caller's uninstall() or
// uninstallIfInstalled (the renderer's, clear()'s, a test's), on whichever
// thread it runs, also one that then finds nothing installed. A test ends
// a share group on another thread at that point.
void runBeforeNextUninstall(std::function<void()> hook);

} // namespace Engine
