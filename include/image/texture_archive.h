#pragma once
// Texture archives: RIFF files holding named textures in a tree of named
// folders. Each texture (entry) has up to 255 faces; a face is a texture
// field (image/texture_compression.h).
//
// Opening reads the folder tree, the entries and each face's position and
// header, never pixels; a face is decoded on its first request and kept.
// The archive file stays open for those reads until the archive is opened
// again or destroyed. An archive is used by one thread at a time.
//
// Limits of the tree: an entry keeps at most 255 faces (later "FACE"
// chunks of it are ignored) and folders nest at most 255 levels deep
// (deeper folder contents are skipped).

#include "container/sort.h"
#include "container/vector.h"
#include "image/image.h"
#include "io/random_access_file.h"
#include "string/str_class.h"

#include <cstdint>

class CRiffFile;
template <typename T> class CArray;

// One face of an entry: where its field lies in the file and what its
// header says. Owns its decoded image.
struct STAface {
    std::uint32_t size = 0;   // byte length of the texture field
    std::uint32_t offset = 0; // file offset of the field
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t reserved1 = 0;
    std::uint8_t channels = 0;
    std::uint8_t codec = 0;
    CImage::ContentType contentType = CImage::Color;
    CImage* image = nullptr; // null until decoded

    STAface() = default;
    STAface(const STAface&) = delete;
    STAface& operator=(const STAface&) = delete;
    virtual ~STAface() { delete image; }
};

struct STAentry {
    static constexpr unsigned MaxFaces = 255;

    CString name;
    STAface faces[MaxFaces];
    std::uint8_t faceCount = 0;
    std::uint32_t reserved1 = 0;
};

// A folder: its subfolders (the base, owned, in ascending name order), its
// name and its entries (owned, in ascending name order).
template <typename Entry> class CArchiveFolder : public CNamed<CVector<CArchiveFolder<Entry>>> {
public:
    CString name;
    CNamed<CVector<Entry>> entries;

    CArchiveFolder() = default;
    ~CArchiveFolder() override = default;
};

template <typename Entry> class CArchive : public CRandomAccessFile {
public:
    static constexpr unsigned StackSize = 256;
    enum ErrorCode : std::int32_t {
        FileNotFound = -1,
        VersionMismatch = -2,
        UnableToReopen = -3,
    };

    // Empty and unopened; accepts archives of this version.
    explicit CArchive(std::uint32_t version);
    ~CArchive() override;

    // Reads the archive's tree. A file that cannot be read as RIFF or whose
    // version differs fails (errorCode -1 or -2) and keeps the previous tree.
    // Otherwise the tree is replaced and the result says whether the file
    // could be opened again for face reads (errorCode stays -3).
    bool open(const CString& fileName);
    // Reads the chunks of the file's current container into the folder at
    // folderStack[level].
    void scanFolder(CRiffFile& file);
    // Called for every chunk but "FLDR" and "LIST" of a folder being read.
    virtual void handleChunk(CRiffFile& file, CArchiveFolder<Entry>* folder);
    virtual CString errorStr() const;

    Entry* current = nullptr; // not owned; the entry named last
    CString info;
    CArchiveFolder<Entry> root;
    CArchiveFolder<Entry>* folderStack[StackSize];
    CString levelNames[StackSize];
    std::uint8_t level = 0;
    std::uint32_t version;
    std::int32_t errorCode = 0;
};

class CTextureArchive : public CArchive<STAentry> {
public:
    static constexpr std::uint32_t Version = 259;

    CTextureArchive();
    // Opens at once; ask errorStr() or getFaces() for the outcome.
    explicit CTextureArchive(const CString& fileName);
    ~CTextureArchive() override;

    void handleChunk(CRiffFile& file, CArchiveFolder<STAentry>* folder) override;

    // Face count of the current entry; 0 without one.
    std::uint8_t getFaces() const;
    // Face index of the current entry decoded (raw, colour-map and bzip2
    // faces), owned by the archive and kept; null when there is no such face,
    // its bytes cannot be read, or it cannot be decoded whole (with a
    // message; a face beyond the size limit of image/image_limits.h is
    // refused before anything is allocated). A face that failed is not kept,
    // so every later request fails the same way.
    const CImage* getData(unsigned char index);
    // Stores getData(i) for every face of the current entry; returns the count.
    std::uint8_t getAll(const CImage** images);
    // The face's stored texture field; false when it cannot be read whole.
    bool getRaw(const STAface& face, CArray<unsigned char>& field);
};
