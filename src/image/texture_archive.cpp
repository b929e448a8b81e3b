/*
 * Reads texture archives stored as RIFF files: a version chunk that must match, an optional text
 * chunk, and a tree of folders holding named entries, each with up to MaxFaces image faces.
 * CArchive::open scans the file once. scanFolder builds the folder tree, and every other chunk
 * goes to the overridable handleChunk; the same file is then reopened for direct access.
 * CTextureArchive::handleChunk records where each face's bytes lie and its geometry from an 8-byte
 * header. getData later reads those bytes, decodes the face as raw, colour-map or BZ2 data and
 * caches the image on the face. getFaces, getData and getAll all work on the current entry, which
 * handleChunk sets as entries are read.
 */
#include "image/texture_archive.h"

#include "container/array.h"
#include "image/image_limits.h"
#include "io/bz2.h"
#include "io/riff_format.h"
#include "io/riff_handler.h"
#include "string/message.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// These are four-character chunk tags; the entry tag is padded with two blanks to reach four
// characters.
constexpr std::uint32_t IdVersion = Riff::idOf("VERS");
constexpr std::uint32_t IdContent = Riff::idOf("CONT");
constexpr std::uint32_t IdInfo = Riff::idOf("INFO");
constexpr std::uint32_t IdFolder = Riff::idOf("FLDR");
constexpr std::uint32_t IdEntry = Riff::idOf("ID  ");
constexpr std::uint32_t IdFace = Riff::idOf("FACE");

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The current chunk's data as text, blanks, tabs and line ends trimmed.
CString chunkText(CRiffFile& file) {
    // An empty chunk skips the read and yields empty text, and a short read also yields empty
    // text.
    std::vector<char> bytes(file.getSize());
    if (!bytes.empty() && file.get(bytes.data()) != bytes.size())
        return CString();
    std::size_t begin = 0, end = bytes.size();
    while (begin < end && isBlank(bytes[begin]))
        ++begin;
    while (end > begin && isBlank(bytes[end - 1]))
        --end;
    return CString(bytes.data() + begin, unsigned(end - begin));
}

std::uint32_t sideOf(std::uint8_t exponent) {
    // The exponent is taken mod 32 so the shift stays defined: 8 gives a side of 256, and 40 also
    // gives 256.
    return std::uint32_t(1) << (exponent % 32);
}

} // namespace

// ---------------------------------------------------------------------------
// CArchive

template <typename Entry> CArchive<Entry>::CArchive(std::uint32_t version_) : version(version_) {
    // Level 0 is always the root; deeper slots are filled as folders are entered.
    folderStack[0] = &root;
    for (unsigned int i = 1; i < StackSize; ++i)
        folderStack[i] = nullptr;
}

template <typename Entry> CArchive<Entry>::~CArchive() = default;

template <typename Entry> bool CArchive<Entry>::open(const CString& fileName) {
    CRiffFile file;
    if (!file.open(fileName.c_str())) {
        errorCode = FileNotFound;
        return false;
    }
    std::uint32_t found = 0;
    // The version chunk must hold exactly four bytes, read little-endian. A missing chunk or any
    // other size leaves found at 0 for the comparison below.
    if (file.findFirst(IdVersion) && file.getSize() == 4) {
        unsigned char bytes[4];
        if (file.get(bytes, 4) == 4)
            found = Riff::readLittleEndian(bytes);
    }
    if (found != version) {
        file.close();
        errorCode = VersionMismatch;
        return false;
    }
    // The text comes from the first CONT chunk, or from INFO when there is none. If neither
    // exists, info keeps its previous value.
    if (file.findFirst(IdContent) || file.findFirst(IdInfo))
        info = chunkText(file);

    // The tree is cleared before scanning, so opening another file starts from an empty root.
    root.clear();
    root.entries.clear();
    current = nullptr;
    level = 0;
    folderStack[0] = &root;
    if (file.first())
        scanFolder(file);

    file.close();
    // Set before the reopen so that, if the reopen fails, errorStr reports that cause.
    errorCode = UnableToReopen;
    return CRandomAccessFile::open(fileName.c_str(), DirectAccess);
}

template <typename Entry> void CArchive<Entry>::scanFolder(CRiffFile& file) {
    // A folder chunk names the folder whose contents are in the LIST chunk right after it. Any
    // other chunk in between clears pending, so the name applies to the next sibling only.
    CArchiveFolder<Entry>* pending = nullptr;
    for (bool more = file.first(); more; more = file.next()) {
        const std::uint32_t id = file.getChunk()->id;
        if (id == IdFolder) {
            // The folder is created under the folder at the current depth.
            pending = folderStack[level]->lookupOrCreate(chunkText(file));
        } else if (id == Riff::LIST) {
            // Folders deeper than the stack are skipped with their content.
            if (pending && level + 1u < StackSize && file.enter()) {
                ++level;
                folderStack[level] = pending;
                scanFolder(file);
                // Runs after the recursion so that next continues among the siblings at this
                // level.
                file.dropBack();
                --level;
            }
            pending = nullptr;
        } else {
            pending = nullptr;
            // Entry chunks, face chunks and any other chunks go to handleChunk along with the
            // folder they sit in.
            handleChunk(file, folderStack[level]);
        }
    }
}

// The base archive ignores every chunk that is not a folder or a list.
template <typename Entry> void CArchive<Entry>::handleChunk(CRiffFile&, CArchiveFolder<Entry>*) {}

template <typename Entry> CString CArchive<Entry>::errorStr() const {
    switch (errorCode) {
    case FileNotFound:
        return "ARCHIVE_ERROR_FILE_NOT_FOUND";
    case VersionMismatch:
        return "ARCHIVE_ERROR_VERSION_MISMATCH";
    case UnableToReopen:
        return "ARCHIVE_ERROR_UNABLE_TO_REOPEN";
    default:
        return "undefined archive-error";
    }
}

template class CArchive<STAentry>;

// ---------------------------------------------------------------------------
// CTextureArchive

CTextureArchive::CTextureArchive() : CArchive<STAentry>(Version) {}

CTextureArchive::CTextureArchive(const CString& fileName) : CArchive<STAentry>(Version) {
    open(fileName);
}

CTextureArchive::~CTextureArchive() = default;

void CTextureArchive::handleChunk(CRiffFile& file, CArchiveFolder<STAentry>* folder) {
    const std::uint32_t id = file.getChunk()->id;
    if (id == IdEntry) {
        // Each face chunk that follows attaches to this entry until the next entry chunk.
        current = folder->entries.lookupOrCreate(chunkText(file));
        current->faceCount = 0;
        current->reserved1 = 0;
        return;
    }
    // A face needs its 8-byte header; an entry keeps at most MaxFaces.
    if (id != IdFace || !current || current->faceCount >= STAentry::MaxFaces || file.getSize() < 8)
        return;
    unsigned char header[8];
    if (file.get(header, 8) < 8)
        return;
    STAface& face = current->faces[current->faceCount++];
    // Only the location and size are kept here; getData reads the bytes, header included, again
    // later.
    face.offset = file.getAddr();
    face.size = file.getSize();
    face.width = sideOf(header[4]);
    face.height = sideOf(header[5]);
    face.channels = header[6];
    // The low six bits of the flags byte are the codec, while the whole byte goes to
    // getContentType.
    face.codec = header[7] & 0x3F;
    CImage::THeader fields{};
    fields.flags = header[7];
    face.contentType = CImage::getContentType(fields);
}

std::uint8_t CTextureArchive::getFaces() const {
    return current ? current->faceCount : 0;
}

const CImage* CTextureArchive::getData(unsigned char index) {
    if (!current || index >= current->faceCount)
        return nullptr;
    STAface& face = current->faces[index];
    // A face is decoded on its first request and the image kept on the face, so later calls return
    // the same image.
    if (face.image)
        return face.image;
    // A face without channels has no pixel to decode.
    if (face.channels == 0) {
        ErrMessage("TextureArchive: face without channels");
        return nullptr;
    }
    // Checked before anything is allocated: a tiny face may claim a huge image.
    if (!ImageFormatLimits::fits(face.width, face.height, face.channels)) {
        ErrMessage("TextureArchive: " + ImageFormatLimits::tooLarge(face.width, face.height));
        return nullptr;
    }
    // face.size is at least 8, because handleChunk only records faces with an 8-byte header, so
    // the payload arithmetic below cannot underflow.
    std::vector<unsigned char> buffer(face.size);
    if (!extract(face.offset, buffer.data(), face.size))
        return nullptr;
    const unsigned char* payload = buffer.data() + 8;
    const unsigned int payloadLength = face.size - 8;
    // Computed in 64 bits, because for example 65536 * 65536 * 4 overflows 32 bits.
    const std::uint64_t bytes = std::uint64_t(face.width) * face.height * face.channels;
    // A raw face may carry extra bytes after the image; only a shortfall is refused.
    if (face.codec == 0 && payloadLength < bytes) {
        ErrMessage("TextureArchive: raw face shorter than its image");
        return nullptr;
    }
    if (face.codec > 2) {
        CString text("TextureArchive: unexpected codec: ");
        text += CString(unsigned(face.codec));
        ErrMessage(text);
        return nullptr;
    }
    std::unique_ptr<CImage> image(new CImage());
    // The size check refuses an image whose buffer does not come out at the byte count computed
    // above.
    if (!image->setDimensions(face.width, face.height, face.channels) || image->size() != bytes) {
        ErrMessage("TextureArchive: " + ImageFormatLimits::tooLarge(face.width, face.height));
        return nullptr;
    }
    image->setContentType(face.contentType);
    // Only a face decoded whole is kept; a failed one is decoded (and
    // refused) again on the next request.
    switch (face.codec) {
    case 0:
        // Reads the image's bytes from payload, which the raw check above guarantees are present.
        image->read(payload);
        break;
    case 1:
        if (!image->decompress(payload, payloadLength))
            return nullptr; // the decoder has shown why
        break;
    default: {
        const unsigned int written = BZ2::decompress(payload, payloadLength, image->getData(), image->size());
        if (written != image->size()) {
            CString text("TextureArchive: BZ2-decompression failed (");
            // A nonzero short count means the stream ended early. Zero means BZ2 itself failed, so
            // its own error text is shown.
            text += written ? CString("stream shorter than the image") : BZ2::errorStr();
            text += ")";
            ErrMessage(text);
            return nullptr;
        }
    }
    }
    // The face takes the decoded image, and the unique_ptr no longer owns it.
    face.image = image.release();
    return face.image;
}

std::uint8_t CTextureArchive::getAll(const CImage** images) {
    if (!current)
        return 0;
    // images must have room for faceCount pointers. A face that fails to decode leaves a null
    // pointer in its slot.
    for (unsigned char i = 0; i < current->faceCount; ++i)
        images[i] = getData(i);
    return current->faceCount;
}

bool CTextureArchive::getRaw(const STAface& face, CArray<unsigned char>& field) {
    // Copies the face's stored bytes, 8-byte header included, without decoding them.
    field.resize(face.size);
    return extract(face.offset, field.data, face.size);
}
