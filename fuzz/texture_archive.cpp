// Opens hostile texture archives (written to a scratch file in the working
// directory), walks every folder and entry and decodes every face, both
// through the archive and through the texture field decoder. Faces of any
// declared size are decoded (the decoders' size limit bounds each one); each
// decoded face is dropped again, so that a run holds one at a time.
#include "image/texture_archive.h"
#include "image/texture_compression.h"
#include "platform/message_box.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

void decodeEntries(CTextureArchive& archive, CArchiveFolder<STAentry>& folder) {
    for (unsigned int i = 0; i < folder.entries.count(); ++i) {
        archive.current = folder.entries[i];
        for (unsigned char f = 0; f < archive.getFaces(); ++f) {
            STAface& face = archive.current->faces[f];
            archive.getData(f);
            delete face.image;
            face.image = nullptr;
            CArray<unsigned char> field;
            if (archive.getRaw(face, field))
                std::unique_ptr<CImage>(TextureCompression::decompress(field));
        }
    }
    // Folders nest at most 256 deep, so the walk's recursion is bounded.
    for (unsigned int i = 0; i < folder.count(); ++i)
        decodeEntries(archive, *folder[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool captured = (Platform::installMessageCapture(), true);
    (void)captured;
    const char* name = "texture_archive_input.riff";
    std::FILE* file = std::fopen(name, "wb");
    if (!file)
        return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (!written)
        return 0;
    CTextureArchive archive;
    if (archive.open(name))
        decodeEntries(archive, archive.root);
    archive.errorStr();
    Platform::clearCapturedMessages();
    return 0;
}
