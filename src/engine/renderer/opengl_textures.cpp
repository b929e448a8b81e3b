// Textures shared by content: upload, sharing through the content-keyed
// table, binding, read-back and frame-buffer capture.

#include "engine/renderer/opengl.h"

#include "engine/gl/share_group.h"
#include "general/sync_objects.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Engine {

namespace {

// Pixel layout of a colour upload by channel count (1 to 4).
unsigned colorLayout(unsigned channels) {
    switch (channels) {
    case 1:
        return GL_LUMINANCE;
    case 2:
        return GL_LUMINANCE_ALPHA;
    case 3:
        return GL_RGB;
    default:
        return GL_RGBA;
    }
}

unsigned targetOfType(int type) {
    switch (type) {
    case Texture1D:
        return GL_TEXTURE_1D;
    case Texture2D:
        return GL_TEXTURE_2D;
    case Texture3D:
        return GL_TEXTURE_3D;
    case TextureCube:
        return GL_TEXTURE_CUBE_MAP;
    default:
        return 0;
    }
}

// Rows of client images are packed without gaps; transfers must not assume
// the default 4-byte row alignment.
class BytePacking {
public:
    BytePacking() {
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        for (unsigned name :
             {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_PACK_ROW_LENGTH,
              GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_UNPACK_IMAGE_HEIGHT, GL_PACK_IMAGE_HEIGHT,
              GL_UNPACK_SKIP_IMAGES, GL_PACK_SKIP_IMAGES})
            glPixelStorei(name, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
        glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    }
    ~BytePacking() { glPopClientAttrib(); }
    BytePacking(const BytePacking&) = delete;
    BytePacking& operator=(const BytePacking&) = delete;
};

// The layout glGetTexImage reads a texture of that internal format in, and
// its bytes per pixel. Sizes are computed from what is actually read, so a
// buffer of that size is never overrun.
void readLayout(int internalFormat, unsigned& format, unsigned& bytes) {
    switch (internalFormat) {
    case 1:
    case GL_LUMINANCE:
    case GL_LUMINANCE4:
    case GL_LUMINANCE8:
    case GL_INTENSITY:
    case GL_INTENSITY4:
    case GL_INTENSITY8:
    case GL_RED:
    case GL_R8:
        format = GL_LUMINANCE;
        bytes = 1;
        return;
    case GL_ALPHA:
    case GL_ALPHA4:
    case GL_ALPHA8:
        format = GL_ALPHA;
        bytes = 1;
        return;
    case 2:
    case GL_LUMINANCE_ALPHA:
    case GL_LUMINANCE4_ALPHA4:
    case GL_LUMINANCE8_ALPHA8:
        format = GL_LUMINANCE_ALPHA;
        bytes = 2;
        return;
    case 3:
    case GL_RGB:
    case GL_RGB4:
    case GL_RGB5:
    case GL_RGB8:
    case GL_R3_G3_B2:
        format = GL_RGB;
        bytes = 3;
        return;
    default:
        format = GL_RGBA;
        bytes = 4;
        return;
    }
}

struct LevelImage {
    unsigned target;
    unsigned width, height, depth;
    unsigned format, bytesPerPixel;
    std::uint64_t bytes() const { return std::uint64_t(width) * height * depth * bytesPerPixel; }
};

// Level-0 images of t's texture (six for a cube map), read with t bound.
std::vector<LevelImage> levelImages(const CGLTextureObject& t) {
    std::vector<LevelImage> images;
    unsigned target = targetOfType(t.type);
    if (!target)
        return images;
    glBindTexture(target, t.effectiveName());
    unsigned faces = t.type == TextureCube ? 6 : 1;
    for (unsigned f = 0; f < faces; ++f) {
        unsigned face = t.type == TextureCube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + f : target;
        GLint width = 0, height = 0, depth = 1, internal = 0;
        glGetTexLevelParameteriv(face, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(face, 0, GL_TEXTURE_HEIGHT, &height);
        if (t.type == Texture3D)
            glGetTexLevelParameteriv(face, 0, GL_TEXTURE_DEPTH, &depth);
        glGetTexLevelParameteriv(face, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        LevelImage image{face,
                         unsigned(std::max(width, 0)),
                         unsigned(std::max(height, 0)),
                         unsigned(std::max(depth, 0)),
                         0,
                         0};
        readLayout(internal, image.format, image.bytesPerPixel);
        images.push_back(image);
    }
    return images;
}

// Uploads one normal-map level as RGBA: normals from rgb, alpha from alpha
// (or opaque without one).
void uploadNormalLevel(unsigned target, bool oneDimensional, int level, const CImage& rgb,
                       const CImage* alpha) {
    unsigned width = rgb.width(), height = rgb.height();
    std::vector<unsigned char> pixels(std::size_t(width) * height * 4);
    const unsigned char* n = rgb.getData();
    const unsigned char* a = alpha ? alpha->getData() : nullptr;
    for (std::size_t i = 0, count = std::size_t(width) * height; i < count; ++i) {
        pixels[i * 4 + 0] = n[i * 3 + 0];
        pixels[i * 4 + 1] = n[i * 3 + 1];
        pixels[i * 4 + 2] = n[i * 3 + 2];
        pixels[i * 4 + 3] = a ? a[i * 4 + 3] : 255;
    }
    if (oneDimensional)
        glTexImage1D(GL_TEXTURE_1D, level, GL_RGBA, width, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    else
        glTexImage2D(target, level, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

// Normal maps bypass the GLU builder: every level is halved as decoded
// vectors and renormalised, which byte averaging would not do.
void loadNormalMap(const CImage& image, bool mipmaps, unsigned target, bool oneDimensional) {
    CImage normals(image);
    normals.setChannels(3, CImage::ChannelCopyLast);
    std::unique_ptr<CImage> alpha;
    if (image.channels() == 4)
        alpha.reset(new CImage(image));
    if (normals.channels() != 3 || normals.size() == 0)
        return;
    uploadNormalLevel(target, oneDimensional, 0, normals, alpha.get());
    if (!mipmaps)
        return;
    for (int level = 1;; ++level) {
        bool x = normals.scaleXHalf();
        bool y = normals.scaleYHalf();
        if (!x && !y)
            break;
        if (alpha) {
            if (x)
                alpha->scaleXHalf();
            if (y)
                alpha->scaleYHalf();
        }
        uploadNormalLevel(target, oneDimensional, level, normals, alpha.get());
    }
}

// The power of two GLU's builder scales a side to (3 goes to 4, 5 to 4,
// 6 to 8), within the device's limit.
unsigned builderSide(unsigned side) {
    unsigned power = 1;
    while (side > 1) {
        if (side == 3) {
            power *= 4;
            break;
        }
        side >>= 1;
        power <<= 1;
    }
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    while (limit > 0 && power > static_cast<unsigned>(limit))
        power >>= 1;
    return power;
}

// Colour images get a full chain from the GLU builder. Sides that are not
// powers of two are scaled here first: the builder's own rescaling of such
// images loses the top row.
void loadColor(const CImage& image, unsigned target, bool oneDimensional, unsigned layout) {
    unsigned width = builderSide(image.width());
    unsigned height = oneDimensional ? 1 : builderSide(image.height());
    unsigned sourceHeight = oneDimensional ? 1 : image.height();
    const unsigned char* pixels = image.getData();
    std::vector<unsigned char> scaled;
    if (width != image.width() || height != sourceHeight) {
        scaled.resize(std::size_t(width) * height * image.channels());
        if (gluScaleImage(layout, image.width(), sourceHeight, GL_UNSIGNED_BYTE, pixels, width, height,
                          GL_UNSIGNED_BYTE, scaled.data()) != 0)
            return;
        pixels = scaled.data();
    }
    if (oneDimensional)
        gluBuild1DMipmaps(GL_TEXTURE_1D, image.channels(), width, layout, GL_UNSIGNED_BYTE, pixels);
    else
        gluBuild2DMipmaps(target, image.channels(), width, height, layout, GL_UNSIGNED_BYTE, pixels);
}

// Binds name to GL_TEXTURE_2D; false when it names a texture of another
// kind. The refused bind leaves the previous texture bound, which must not
// be written, and its error is taken off the context.
bool bind2D(unsigned name) {
    glBindTexture(GL_TEXTURE_2D, name);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (static_cast<unsigned>(bound) == name)
        return true;
    glGetError();
    return false;
}

// Readies the bound 2-D texture to take a width x height capture as a new
// one would: an upload may have left level 0 smaller (the builder stores
// sides as powers of two), without colour or with alpha, and levels below it
// that a mipmap filter would go on reading. Level 0 too small is made anew
// at the capture's size; one large enough keeps the rest of its content.
void readyForCapture(unsigned width, unsigned height) {
    GLint w = 0, h = 0, compressed = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    GLint sizes[6] = {};
    const unsigned channels[6] = {GL_TEXTURE_RED_SIZE,       GL_TEXTURE_GREEN_SIZE,
                                  GL_TEXTURE_BLUE_SIZE,      GL_TEXTURE_ALPHA_SIZE,
                                  GL_TEXTURE_LUMINANCE_SIZE, GL_TEXTURE_INTENSITY_SIZE};
    for (unsigned i = 0; i < 6; ++i)
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, channels[i], &sizes[i]);
    const bool colour = sizes[0] > 0 && sizes[1] > 0 && sizes[2] > 0 && sizes[3] == 0 && sizes[4] == 0 &&
                        sizes[5] == 0 && !compressed;
    if (w < static_cast<GLint>(width) || h < static_cast<GLint>(height)) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    } else if (!colour) {
        // The rest is kept as colour; a grey texture reads its grey only as
        // luminance (as colour it would read red). What cannot be read at
        // all stays black.
        const bool grey = sizes[0] == 0 && (sizes[4] > 0 || sizes[5] > 0);
        const std::size_t texels = std::size_t(w) * h;
        std::vector<unsigned char> rest(texels * 3);
        BytePacking packing;
        glGetTexImage(GL_TEXTURE_2D, 0, grey ? GL_LUMINANCE : GL_RGB, GL_UNSIGNED_BYTE, rest.data());
        if (grey)
            for (std::size_t i = texels; i-- > 0;)
                rest[i * 3] = rest[i * 3 + 1] = rest[i * 3 + 2] = rest[i];
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, rest.data());
    }
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    if (filter == GL_NEAREST_MIPMAP_NEAREST || filter == GL_NEAREST_MIPMAP_LINEAR)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    else if (filter == GL_LINEAR_MIPMAP_NEAREST || filter == GL_LINEAR_MIPMAP_LINEAR)
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

float clampAnisotropy(float anisotropy) {
    float limit = std::max(1.f, gl_extensions.maxAnisotropy);
    if (!(anisotropy >= 1.f)) // NaN as well
        return 1.f;
    return std::min(anisotropy, limit);
}

bool usableFirstImage(const CImage& image) {
    return image.channels() >= 1 && image.channels() <= 4 && image.width() > 0 && image.height() > 0;
}

using TextureEntry = CDataModule<unsigned int>;
using TextureTable = CModularDataTable<unsigned int>;

// A texture belongs to the share group whose context made it: only that
// group's contexts can use it, and another group hands out the same numbers
// for textures of its own. So each group has a table of its own, in which
// content is shared and names are unique: COpenGL::texture_table serves the
// first group to upload while no group holds it, and further groups alive
// at the same time keep tables beside it. A table stays with its group until
// the group ends. Entries whose group ended while texture objects still held
// them left their table (their names mean nothing now) and live, empty,
// until their last holder lets go. A texture released while no context of
// its group is current waits in `unreleased` until one is. Captured textures
// stay outside the tables and are never deleted here. Guarded by vs_mutex.
struct TextureGroups {
    Platform::GLShareGroup primary = 0; // the group texture_table serves
    std::unordered_map<Platform::GLShareGroup, std::unique_ptr<TextureTable>> beside;
    std::unordered_map<const TextureEntry*, Platform::GLShareGroup> group;
    std::unordered_set<TextureEntry*> ended;
    std::unordered_map<Platform::GLShareGroup, std::vector<unsigned>> unreleased;

    ~TextureGroups() {
        for (TextureEntry* entry : ended)
            delete entry;
    }

    // The group's table; null when it has none.
    TextureTable* tableOf(Platform::GLShareGroup owner) {
        if (owner == primary)
            return &COpenGL::texture_table;
        auto found = beside.find(owner);
        return found == beside.end() ? nullptr : found->second.get();
    }

    // The group's table, made when it has none.
    TextureTable& tableFor(Platform::GLShareGroup owner) {
        if (TextureTable* table = tableOf(owner))
            return *table;
        if (primary == 0 && COpenGL::texture_table.count == 0) {
            primary = owner;
            return COpenGL::texture_table;
        }
        std::unique_ptr<TextureTable>& table = beside[owner];
        table.reset(new TextureTable);
        return *table;
    }

    // Deletes the textures of the group released while it was not current;
    // a context of the group is current.
    void deleteUnreleased(Platform::GLShareGroup owner) {
        auto waiting = unreleased.find(owner);
        if (waiting == unreleased.end())
            return;
        glDeleteTextures(static_cast<GLsizei>(waiting->second.size()), waiting->second.data());
        unreleased.erase(waiting);
    }
};

void forgetGroupTextures(Platform::GLShareGroup group);

TextureGroups& textureGroups() {
    static TextureGroups groups;
    static const bool listening = (Platform::addGLShareGroupEndHandler(&forgetGroupTextures), true);
    (void)listening;
    return groups;
}

// The group's textures went with its last context: its entries leave its
// table, so that neither their names nor their content are handed out
// again, and the table goes.
void forgetGroupTextures(Platform::GLShareGroup group) {
    System::CMutexLock lock(CVisualInterface::vs_mutex);
    TextureGroups& groups = textureGroups();
    groups.unreleased.erase(group);
    TextureTable* table = groups.tableOf(group);
    if (!table)
        return;
    for (auto it = groups.group.begin(); it != groups.group.end();) {
        if (it->second != group) {
            ++it;
            continue;
        }
        TextureEntry* entry = const_cast<TextureEntry*>(it->first);
        it = groups.group.erase(it);
        if (table->current == entry)
            table->current = nullptr;
        table->removeNode(entry->contentNode, true);
        table->identIndex.removeNode(entry->identNode, true);
        entry->contentNode = nullptr;
        entry->identNode = nullptr;
        if (entry->references <= 0) {
            delete entry;
            continue;
        }
        // Holders see an empty texture object from now on.
        entry->ident = 0;
        entry->clear();
        groups.ended.insert(entry);
    }
    if (group == groups.primary)
        groups.primary = 0;
    else
        groups.beside.erase(group);
}

// The table holding the entry, with the entry as its current module; null
// when no table holds it.
TextureTable* selectEntry(TextureGroups& groups, const TextureEntry* entry) {
    auto owner = groups.group.find(entry);
    TextureTable* table =
        owner == groups.group.end() ? &COpenGL::texture_table : groups.tableOf(owner->second);
    if (!table || !table->lookupIdent(entry->ident) || table->current != entry)
        return nullptr;
    return table;
}

} // namespace

unsigned COpenGL::sharedTextureCount() {
    System::CMutexLock lock(vs_mutex);
    unsigned count = static_cast<unsigned>(texture_table.count);
    for (const auto& table : textureGroups().beside)
        count += static_cast<unsigned>(table.second->count);
    return count;
}

void COpenGL::releaseEntry(CGLTextureObject& t) {
    if (!t.entry)
        return;
    System::CMutexLock lock(vs_mutex);
    TextureGroups& groups = textureGroups();
    TextureEntry* entry = t.entry;
    t.entry = nullptr;
    auto ended = groups.ended.find(entry);
    if (ended != groups.ended.end()) {
        if (--entry->references <= 0) {
            groups.ended.erase(ended);
            delete entry;
        }
        return;
    }
    const Platform::GLShareGroup current = currentShareGroup();
    groups.deleteUnreleased(current);
    auto owner = groups.group.find(entry);
    const Platform::GLShareGroup group = owner == groups.group.end() ? current : owner->second;
    TextureTable* table = selectEntry(groups, entry);
    unsigned name = entry->ident;
    if (!table || !table->discard(erase_unused_textures))
        return;
    if (owner != groups.group.end())
        groups.group.erase(owner);
    // A name means this texture only in a context of its own group.
    if (group == current)
        glDeleteTextures(1, &name);
    else
        groups.unreleased[group].push_back(name);
}

bool COpenGL::makeTexture(CGLTextureObject& t, const CImage* const* images, unsigned count,
                          VisualEnum::eTextureMode mode, float anisotropy, bool reportCode) {
    const CImage& first = *images[0];
    bool cube = count > 5;
    int type = cube ? TextureCube : (first.height() < 2 ? Texture1D : Texture2D);

    // The key holds each image's shape and content type before its bytes:
    // equal bytes of another shape or meaning must not share a texture.
    std::uint32_t shapes[6][4];
    const Platform::GLShareGroup group = currentShareGroup();
    TextureGroups& groups = textureGroups();
    groups.deleteUnreleased(group);
    TextureTable& table = groups.tableFor(group);
    table.initSequence();
    t.alpha = false;
    for (unsigned i = 0; i < count; ++i) {
        const CImage& image = *images[i];
        shapes[i][0] = image.width();
        shapes[i][1] = image.height();
        shapes[i][2] = image.channels();
        shapes[i][3] = static_cast<std::uint32_t>(image.contentType());
        table.next(shapes[i], sizeof shapes[i]);
        if (image.size() > 0)
            table.next(image.getData(), image.size());
        if (image.channels() == 4)
            t.alpha = true;
    }
    if (t.content_type != CImage::Color)
        t.alpha = false;

    if (table.find()) {
        TextureEntry* found = table.result();
        if (found != t.entry)
            releaseEntry(t);
        else
            // Already this object's entry: keep one reference, not two.
            --found->references;
        t.entry = found;
        if (found->ident == 0) {
            releaseEntry(t);
            QUILL_THROW("bad table entry");
        }
        if (reportCode)
            error_code = ERR_TABLE_ENTRY;
        t.type = type;
        return true;
    }

    // New content: the object lets go of what it shared, so the other users
    // keep their texture unchanged.
    releaseEntry(t);
    // A captured texture takes content of its own shape in its own group;
    // copies of the object name it too and see the content. It stays out of
    // the table, which would share it with other objects and delete it with
    // its last user. Other content goes into a new texture, and a captured
    // one is left to its group (in another group its number names another
    // texture, or none), as is a name that does not bind as a 2-D texture
    // (one the caller made of another kind).
    const bool intoCaptured =
        t.gl_name && (!t.gl_group || t.gl_group == group) && type == Texture2D && bind2D(t.gl_name);
    unsigned name = intoCaptured ? t.gl_name : 0;
    if (!name)
        glGenTextures(1, &name);
    if (!name)
        QUILL_THROW("OpenGL context not properly set up");
    const int previousType = t.type;
    t.type = type;

    std::vector<CImage> aligned;
    const CImage* faces[6] = {};
    for (unsigned i = 0; i < count && i < 6; ++i)
        faces[i] = images[i];
    if (cube && alignableImages(const_cast<const CImage**>(faces), count)) {
        aligned.reserve(count);
        for (unsigned i = 0; i < count; ++i)
            aligned.emplace_back(*images[i]);
        alignImages(aligned.data(), count);
        for (unsigned i = 0; i < count; ++i)
            faces[i] = &aligned[i];
    }

    unsigned target;
    if (cube) {
        target = GL_TEXTURE_CUBE_MAP;
        glBindTexture(target, name);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    } else if (first.height() < 2) {
        target = GL_TEXTURE_1D;
        glBindTexture(target, name);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_REPEAT);
    } else {
        target = GL_TEXTURE_2D;
        glBindTexture(target, name);
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    unsigned layout = colorLayout(faces[0]->channels());
    setMode(mode, target, anisotropy);
    {
        BytePacking packing;
        if (cube)
            for (unsigned i = 0; i < count; ++i)
                loadTexture(*faces[i], mode != 0, layout, static_cast<unsigned char>(i));
        else
            loadTexture(faces[0], mode != 0, layout);
    }

    t.entry = intoCaptured ? nullptr : table.insertSelection(name);
    glBindTexture(GL_TEXTURE_1D, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    if (t.entry) {
        groups.group[t.entry] = group;
        // The table owns the name now; the object refers to it by its entry.
        t.gl_name = 0;
        t.gl_group = 0;
    } else if (!intoCaptured) {
        // The object keeps its captured texture, if it had one.
        glDeleteTextures(1, &name);
        t.type = t.gl_name ? previousType : NoTexture;
        if (reportCode)
            error_code = ERR_GENERAL_FAULT;
        return false;
    }
    if (reportCode)
        error_code = ERR_NO_ERROR;
    return true;
}

bool COpenGL::textureObject(CGLTextureObject& t, const CImage* images, unsigned count,
                            VisualEnum::eTextureMode mode, float anisotropy) {
    if (!images)
        return false;
    anisotropy = clampAnisotropy(anisotropy);
    System::CMutexLock lock(vs_mutex);
    if (count == 0 || count > 6 || !usableFirstImage(images[0])) {
        releaseEntry(t);
        error_code = ERR_BAD_IMAGE;
        return false;
    }
    t.content_type = images[0].contentType();
    const CImage* list[6];
    for (unsigned i = 0; i < count; ++i)
        list[i] = &images[i];
    return makeTexture(t, list, count, mode, anisotropy, true);
}

bool COpenGL::textureObject(CGLTextureObject& t, const CImage** images, unsigned count,
                            VisualEnum::eTextureMode mode, float anisotropy) {
    if (!images)
        return false;
    if (count == 0) {
        releaseEntry(t);
        return true;
    }
    if (count > 6)
        return false;
    for (unsigned i = 0; i < count; ++i)
        if (!images[i] || images[i]->contentType() != images[0]->contentType())
            return false;
    if (!usableFirstImage(*images[0]))
        return false;
    anisotropy = clampAnisotropy(anisotropy);
    System::CMutexLock lock(vs_mutex);
    t.content_type = images[0]->contentType();
    return makeTexture(t, images, count, mode, anisotropy, false);
}

CGLTextureObject COpenGL::textureObject(const CImage* images, unsigned count, VisualEnum::eTextureMode mode,
                                        float anisotropy) {
    CGLTextureObject t;
    textureObject(t, images, count, mode, anisotropy);
    return t;
}

CGLTextureObject COpenGL::textureObject(const CImage** images, unsigned count, VisualEnum::eTextureMode mode,
                                        float anisotropy) {
    CGLTextureObject t;
    textureObject(t, images, count, mode, anisotropy);
    return t;
}

CGLTextureObject COpenGL::textureObject(const CImage& image, VisualEnum::eTextureMode mode,
                                        float anisotropy) {
    CGLTextureObject t;
    textureObject(t, &image, 1, mode, anisotropy);
    return t;
}

bool COpenGL::textureObject(CGLTextureObject& t, const CImage& image, VisualEnum::eTextureMode mode,
                            float anisotropy) {
    return textureObject(t, &image, 1, mode, anisotropy);
}

void COpenGL::setMode(VisualEnum::eTextureMode mode, unsigned target, float anisotropy) {
    switch (mode) {
    case VisualEnum::FilterNearestLinear:
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        break;
    case VisualEnum::FilterNearestMipmap:
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR);
        break;
    case VisualEnum::FilterLinearMipmap:
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR);
        break;
    case VisualEnum::FilterTrilinear:
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        break;
    default:
        break;
    }
    glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
}

void COpenGL::loadTexture(const CImage* image, bool mipmaps, unsigned layout) {
    if (!image || image->size() == 0)
        return;
    BytePacking packing;
    bool oneDimensional = image->height() < 2;
    if (image->contentType() == CImage::Color)
        loadColor(*image, GL_TEXTURE_2D, oneDimensional, layout);
    else
        loadNormalMap(*image, mipmaps, GL_TEXTURE_2D, oneDimensional);
}

void COpenGL::loadTexture(const CImage& image, bool mipmaps, unsigned layout, unsigned char face) {
    if (image.size() == 0 || face > 5)
        return;
    BytePacking packing;
    unsigned target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
    if (image.contentType() == CImage::Color)
        loadColor(image, target, false, layout);
    else
        loadNormalMap(image, mipmaps, target, false);
}

bool COpenGL::useTexture(const CGLTextureObject& t, bool clamp, bool override) {
    return useTexture(&t, clamp, override);
}

bool COpenGL::useTexture(const CGLTextureObject* t, bool clamp, bool override) {
    if (render_state.setup.layerCount != 0 && !override)
        QUILL_THROW("illegal operation");
    const unsigned targets[4] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP};
    if (!t || t->isEmpty()) {
        for (unsigned target : targets)
            glDisable(target);
        return false;
    }
    unsigned target = targetOfType(t->type);
    if (!target)
        return true;
    for (unsigned other : targets)
        if (other != target)
            glDisable(other);
    glEnable(target);
    glBindTexture(target, t->effectiveName());
    GLint wrap = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    switch (t->type) {
    case Texture3D:
        glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
        [[fallthrough]];
    case Texture2D:
        glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
        [[fallthrough]];
    case Texture1D:
        glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
        break;
    default: // cube maps stay clamped to the edge
        break;
    }
    return true;
}

void COpenGL::discardObject(CGLTextureObject& t) {
    releaseEntry(t);
}

void COpenGL::duplicateTexture(const CGLTextureObject& t) {
    if (!t.entry)
        return;
    System::CMutexLock lock(vs_mutex);
    TextureGroups& groups = textureGroups();
    // Each holder releases once, also of an entry whose context has ended.
    if (groups.ended.count(t.entry))
        ++t.entry->references;
    else if (TextureTable* table = selectEntry(groups, t.entry))
        table->increase();
}

bool COpenGL::isValid(const CGLTextureObject& t) {
    return t.isEmpty() || glIsTexture(t.effectiveName()) == GL_TRUE;
}

unsigned COpenGL::resolveObjectSize(const CGLTextureObject& t) {
    if (t.isEmpty() || !targetOfType(t.type))
        return 0;
    glPushAttrib(GL_TEXTURE_BIT);
    std::uint64_t size = 0;
    for (const LevelImage& image : levelImages(t))
        size += image.bytes();
    glPopAttrib();
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(size);
}

int COpenGL::getContent(const CGLTextureObject& t, unsigned char* buffer, unsigned capacity) {
    if (t.isEmpty() || !targetOfType(t.type))
        return 0;
    glPushAttrib(GL_TEXTURE_BIT);
    std::vector<LevelImage> images = levelImages(t);
    std::uint64_t size = 0;
    for (const LevelImage& image : images)
        size += image.bytes();
    if (size > capacity || size > 0x7FFFFFFF || !buffer) {
        glPopAttrib();
        return size == 0 ? 0 : -1;
    }
    {
        BytePacking packing;
        unsigned char* out = buffer;
        for (const LevelImage& image : images) {
            if (image.bytes() == 0)
                continue;
            glGetTexImage(image.target, 0, image.format, GL_UNSIGNED_BYTE, out);
            out += image.bytes();
        }
    }
    glPopAttrib();
    return static_cast<int>(size);
}

void COpenGL::capture(CImage& image) {
    if (image.channels() != 3 && image.channels() != 4)
        image.setChannels(3, CImage::ChannelCopyLast);
    if (image.size() == 0 || (image.channels() != 3 && image.channels() != 4))
        return;
    BytePacking packing;
    glReadPixels(0, 0, image.width(), image.height(), image.channels() == 4 ? GL_RGBA : GL_RGB,
                 GL_UNSIGNED_BYTE, image.getData());
}

void COpenGL::capture(CGLTextureObject& t, unsigned width, unsigned height) {
    if (width == 0 || height == 0)
        return;
    // A shared texture is never written: its other users keep their image.
    if (t.entry)
        releaseEntry(t);
    // Nor is another group's texture of the number captured there: the
    // frame goes into a new texture of this group, and the one captured
    // there stays for copies that name it. Nor is whatever texture is left
    // bound when the object's name does not bind as a 2-D texture (the
    // caller's own of another kind): the frame goes into a new texture.
    const Platform::GLShareGroup group = currentShareGroup();
    const bool foreign = t.gl_name && t.gl_group && t.gl_group != group;
    if (t.gl_name && !foreign && bind2D(t.gl_name)) {
        readyForCapture(width, height);
    } else {
        unsigned name = 0;
        glGenTextures(1, &name);
        if (!name)
            QUILL_THROW("OpenGL context not properly set up");
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        t.gl_name = name;
        t.gl_group = group;
    }
    // Whatever was loaded into it before, the texture holds a frame now.
    t.type = Texture2D;
    t.alpha = false;
    t.content_type = CImage::Color;
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool COpenGL::isValid(const CMaterialObject<COpenGL>& m) {
    for (unsigned i = 0; i < m.layers.length() && i < m.textures.length(); ++i)
        if (!isValid(m.textures[i]))
            return false;
    return true;
}

void COpenGL::discardObject(CMaterialObject<COpenGL>& m) {
    if (m.layers.length() == 0)
        return;
    System::CMutexLock lock(vs_mutex);
    for (unsigned i = 0; i < m.layers.length() && i < m.textures.length(); ++i)
        releaseEntry(m.textures[i]);
    m.resize(0);
}

bool COpenGL::shaderObject(const CMaterialObject<COpenGL>&, bool) {
    return false;
}

void COpenGL::resolveSpecs(unsigned char channels, unsigned& internalFormat, unsigned& format) {
    switch (channels) {
    case 1:
        internalFormat = GL_INTENSITY8;
        format = GL_INTENSITY;
        break;
    case 2:
        internalFormat = GL_INTENSITY16;
        format = GL_INTENSITY;
        break;
    case 3:
        internalFormat = GL_RGB8;
        format = GL_RGB;
        break;
    case 4:
        internalFormat = GL_RGBA8;
        format = GL_RGBA;
        break;
    default:
        break;
    }
}

} // namespace Engine
