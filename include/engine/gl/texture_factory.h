#pragma once
// Renders into fresh textures: one frame buffer with a depth render buffer of
// a fixed size and format, and a new colour texture for each pass, owned by
// the caller once the pass ends. A pass saves the caller's frame-buffer
// binding, viewport and clear colour and restores them at its end. Needs the
// frame-buffer entry points (group 0x2000) and the context it was created in.

namespace Engine {

class CGLTextureFactory {
public:
    CGLTextureFactory() = default;
    // Creates at once; isCreated() tells the outcome.
    CGLTextureFactory(unsigned width, unsigned height, bool alpha);
    CGLTextureFactory(const CGLTextureFactory&) = delete;
    CGLTextureFactory& operator=(const CGLTextureFactory&) = delete;
    // Deletes the frame buffer and depth buffer; the texture of an
    // unfinished pass is not deleted.
    virtual ~CGLTextureFactory();

    void clear();
    // (Re)creates the frame buffer for textures of that size and format;
    // false without the entry points or when the driver cannot render into
    // such a texture.
    bool create(unsigned width, unsigned height, bool alpha);
    // True at once for the stored size and format, otherwise create().
    bool checkFormat(unsigned width, unsigned height, bool alpha);
    // Starts a pass into a new texture; false when none can be made.
    bool begin();
    // Ends the pass and hands over its texture (mip levels built); 0 when no
    // pass is active.
    unsigned end();
    // Ends the pass and deletes its texture; nothing when none is active.
    void abort();
    // A trial pass into the test texture of the current context's share
    // group, made at the group's first call with the factory's size and
    // format and kept until the group's last context ends.
    void test();

    bool isActive() const { return texture != 0; }
    bool isCreated() const { return frameBuffer != 0; }

private:
    void saveState();
    void restoreState();

    int savedFrameBuffer = 0;
    int savedViewport[4] = {0, 0, 0, 0};
    unsigned frameBuffer = 0;
    unsigned texture = 0;
    unsigned depthBuffer = 0;
    float savedClearColor[4] = {0, 0, 0, 0};
    unsigned width = 0;
    unsigned height = 0;
    bool alpha = false;
};

} // namespace Engine
